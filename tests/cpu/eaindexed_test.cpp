/*
 * Runs 68020 indexed addressing through two decoders, m68k_ea_indexed and m68k_ea_indexed_fast,
 * over one shared table of extension words. The fixture plants a different long at each place an
 * indirection may read, so a wrong pointer shows up as a wrong address. A table row also gives the
 * number of words consumed, checked on regs.pc or regs.pc_host, and the cycle-exact time.
 */
#include "cpu/eaindexed.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "cpu/memaccess.h"
#include "memory.h"
#include "support/cpucore.h"

namespace {

constexpr uint32_t CODE = 0x010000;  // the extension words
constexpr uint32_t TABLE = 0x020000; // memory-indirect pointers

class EaIndexed : public CpuCoreTest {
protected:
	void SetUp() override
	{
		CpuCoreTest::SetUp();
		current_cpu_config.cpu_model = 68020;
		m68k_select_access_funcs();
		// A0 = 0x20000, D1 = 0x10 (0xFFFF8004 as a sign-extended word: D2)
		regs.regs[8] = TABLE;
		regs.regs[1] = 0x10;
		// The upper half 0x1234 must not reach a word index: 0x8004 alone is sign-extended to
		// -0x7FFC, giving 0x20000 - 0x7FFC = 0x18004.
		regs.regs[2] = 0x12348004;
		// Scaled by 8 in the A7 row, this gives the 0x18000 added to the base.
		regs.regs[15] = 0x3000;
		Memory_StoreBE32(AtariMemory + TABLE, 0x00040000);        // (A0)
		Memory_StoreBE32(AtariMemory + TABLE + 0x10, 0x00050000); // (A0 + D1)
		// No row expects 0x60000: it is what the pre-indexed long-base row would fetch if the
		// decoder left out D1. With D1 the pointer comes from 0x20000 + 0x1234 + 0x10.
		Memory_StoreBE32(AtariMemory + TABLE + 0x1234, 0x00060000);
		Memory_StoreBE32(AtariMemory + TABLE + 0x1244, 0x00070000);
		Memory_StoreBE32(AtariMemory + 0x2000, 0x00080000);
	}
	static void Words(std::initializer_list<uint16_t> words)
	{
		uint32_t a = CODE;
		for (const uint16_t w : words) {
			Memory_StoreBE16(AtariMemory + a, w);
			a += 2;
		}
	}
};

struct Case {
	const char *form;
	uint16_t words[5];
	int count;       // words of the extension
	uint32_t address;
	uint32_t steps;  // cycle-exact time of m68k_ea_indexed, in cycles
};

// Index D1.L = 0x10 or D2.W = -0x7FFC; base A0 = 0x20000.
constexpr Case cases[] = {
	{"brief d8 -2, D1.L*4", {0x1CFE}, 1, TABLE - 2 + 0x40, 0},
	{"brief D2.W*1 sign-extended", {0x2000}, 1, TABLE - 0x7FFC, 0},
	{"brief A7.L*8 is the active stack pointer", {0xFE00}, 1, TABLE + 0x18000, 0},
	{"full, base and index suppressed, nothing else", {0x19C0}, 1, 0, 1},
	{"full, word base displacement, no indirection", {0x1920, 0x1234}, 2, TABLE + 0x1234 + 0x10, 2},
	{"full, long base displacement, index suppressed", {0x1970, 0x0001, 0x0000}, 3, TABLE + 0x10000, 2},
	{"full, pre-indexed indirect, no outer", {0x1911}, 1, 0x00050000, 2},
	{"full, pre-indexed, long base, word outer", {0x1932, 0x0000, 0x1234, 0x0008}, 4, 0x00070000 + 8, 4},
	{"full, post-indexed, word outer", {0x1916, 0xFFFC}, 2, 0x00040000 + 0x10 - 4, 3},
	{"full, post-indexed, long outer", {0x1917, 0x0001, 0x0000}, 3, 0x00040000 + 0x10 + 0x10000, 3},
	{"full, base suppressed, post-indexed indirect on the displacement", {0x19A5, 0x2000}, 2, 0x00080000 + 0x10, 3},
};

TEST_F(EaIndexed, EveryFormatGivesItsAddressAndConsumesItsWords)
{
	for (const bool cycle_exact : {false, true}) {
		current_cpu_config.cycle_exact = cycle_exact;
		for (const Case &c : cases) {
			SCOPED_TRACE(c.form);
			// Words a row leaves out are zero, so five words are rewritten and nothing of the
			// previous row remains.
			Words({c.words[0], c.words[1], c.words[2], c.words[3], c.words[4]});
			regs.pc = CODE;
			ce_cycle_counter = 0;
			EXPECT_EQ(m68k_ea_indexed(TABLE, 0), c.address);
			EXPECT_EQ(regs.pc, CODE + 2u * c.count);
			// The counter runs in 1/256 cycles, so 4 steps read as 1024.
			EXPECT_EQ(ce_cycle_counter, cycle_exact ? c.steps * 256 : 0);
		}
	}
}

TEST_F(EaIndexed, FastVariantReadsThroughTheHostPointer)
{
	for (const Case &c : cases) {
		SCOPED_TRACE(c.form);
		Words({c.words[0], c.words[1], c.words[2], c.words[3], c.words[4]});
		regs.pc_host = AtariMemory + CODE;
		ce_cycle_counter = 0;
		EXPECT_EQ(m68k_ea_indexed_fast(TABLE), c.address);
		EXPECT_EQ(regs.pc_host, AtariMemory + CODE + 2 * c.count);
		EXPECT_EQ(ce_cycle_counter, 0u);
	}
}

} // namespace
