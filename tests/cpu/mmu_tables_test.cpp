// The 68040 and 68060 MMU tables on the vector runner's plain-RAM machine:
// MOVEM to -(An) with An in the list stores An less the size, as the
// 68020 and later processors do.
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu/handlertable.h"
#include "vectorrun.h"

namespace {

uint32_t WordWritten(const VectorOutcome &o, uint32_t address)
{
	for (const VectorRamWord &w : o.written)
		if (w.address == address)
			return w.value;
	ADD_FAILURE() << std::hex << "nothing written at " << address;
	return 0;
}

TEST(MmuTables, MovemToPredecrementStoresTheListedAddressRegisterLessTheSize)
{
	constexpr uint32_t A2 = 0x2000, CODE = 0x1000;
	for (const uint32_t model : {68040u, 68060u})
		for (const bool is_long : {false, true}) {
			SCOPED_TRACE(std::to_string(model) + (is_long ? " MOVEM.L D0/A2,-(A2)" : " MOVEM.W D0/A2,-(A2)"));
			VectorRun_Begin(handler_table_matrix, VectorFamily::Mmu, model);
			VectorTest test{};
			VectorState &s = test.initial;
			s.d[0] = 0x11112222;
			s.a[2] = A2;
			s.ssp = 0x8000;
			s.sr = 0x2700;
			s.pc = CODE + 4;
			s.prefetch[0] = is_long ? 0x48E2 : 0x48A2;
			s.prefetch[1] = 0x8020; // D0 and A2 in the reversed mask
			VectorOutcome o;
			VectorRun_Execute(test, o);
			VectorRun_End();
			const uint32_t size = is_long ? 4 : 2;
			EXPECT_EQ(o.pc, CODE + 4);
			EXPECT_EQ(o.a[2], A2 - 2 * size);
			if (is_long) {
				EXPECT_EQ((WordWritten(o, A2 - 4) << 16) | WordWritten(o, A2 - 2), A2 - 4);
				EXPECT_EQ((WordWritten(o, A2 - 8) << 16) | WordWritten(o, A2 - 6), 0x11112222u);
			} else {
				EXPECT_EQ(WordWritten(o, A2 - 2), A2 - 2);
				EXPECT_EQ(WordWritten(o, A2 - 4), 0x2222u);
			}
		}
}

} // namespace
