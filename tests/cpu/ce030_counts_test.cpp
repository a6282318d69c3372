// The cycle-exact 68030's cycles: every handler of its table run at the
// fastest speed against the counts its timing tables give (ce_counts.h).
#include "ce030_handlers.h"
#include "ce_counts.h"

namespace {

class Ce030Counts : public CeCounts {
protected:
	Ce030Counts() : CeCounts(68030, handler_table_ce030_68030) {}
};

TEST_F(Ce030Counts, EveryFormCountsAsTheTablesGive) { ExpectEveryForm(); }

} // namespace
