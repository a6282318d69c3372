// The cycle-exact 68020's cycles: every handler of its table run at the
// fastest speed against the counts its timing tables give (ce_counts.h).
#include "ce020_handlers.h"
#include "ce_counts.h"

namespace {

class Ce020Counts : public CeCounts {
protected:
	Ce020Counts() : CeCounts(68020, handler_table_ce020_68020) {}
};

TEST_F(Ce020Counts, EveryFormCountsAsTheTablesGive) { ExpectEveryForm(); }

} // namespace
