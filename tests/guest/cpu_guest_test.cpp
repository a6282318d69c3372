// Programs of the 68020 and later on the machine, in the fast CPU mode:
// the FPU's results on a 68030 with a 68882 and on a 68040, CMP2 and CHK2
// on a 68030, LPSTOP on a 68060; MOVEM lists that end at the end of RAM
// in the fast and the 68040/68060 cache tables; code overwriting the words
// ahead of it in the 68030's pipeline, with and without its MMU; code
// patched while the 68020's or the 68030's instruction cache is off;
// instruction fetches of the 68040 and 68060 that fault. Each program
// reports through RAM.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "configuration.h"
#include "support/guestmachine.h"

namespace {

constexpr uint32_t RESULTS = 0x1000, TRAPS = 0x0F00, DONE = 0x0F04;

// Boots the ROM program on CPU level `level` with FPU `fpu` in the fast
// mode (or the prefetch or cycle-exact one) and runs it to its end.
void RunProgram(GuestMachine &machine, const char *rom, int level, int fpu, bool prefetch = false,
                bool cycle_exact = false, bool mmu = false)
{
	machine.Cfg().System.nCpuLevel = level;
	machine.Cfg().System.bMMU = mmu;
	machine.Cfg().System.bAddressSpace24 = !mmu;
	machine.Cfg().System.n_FPUType = fpu;
	machine.Cfg().System.bCompatibleCpu = prefetch || cycle_exact;
	machine.Cfg().System.bCycleExactCpu = cycle_exact;
	ASSERT_TRUE(machine.BootRom(rom));
	machine.RunVbls(4);
	ASSERT_EQ(machine.ReadLong(DONE), 0x600DF00Du) << "the program did not reach its end";
}

struct Expected {
	uint32_t offset;
	std::vector<uint32_t> longs;
	const char *what;
};

void ExpectLongs(const GuestMachine &machine, const Expected &e)
{
	SCOPED_TRACE(e.what);
	for (size_t i = 0; i < e.longs.size(); i++)
		EXPECT_EQ(machine.ReadLong(RESULTS + e.offset + 4 * static_cast<uint32_t>(i)), e.longs[i])
		    << std::hex << "offset 0x" << e.offset << " long " << i;
}

// FPSR's bytes, the condition codes and rounding: the same on the 68882
// and the 68040 (tests/guest/fpuops_rom.s gives the offsets).
const Expected BOTH[] = {
	{0x00, {0x0000FEF8}, "FPSR written, saved and restored keeps its exception byte"},
	{0x04, {0x02000410}, "1/0: I, DZ, accrued DZ"},
	{0x08, {0x02000010}, "an exact FADD clears DZ from the exception byte, not from the accrued one"},
	{0x0C, {0x04000010}, "FCMP of equal values: Z, the accrued byte kept"},
	{0x10, {0x01008080}, "FSGT of a NaN: BSUN and accrued IOP"},
	{0x14, {0x0C000000}, "FTST of -0: N and Z"},
	{0x18, {0x0A000000}, "FTST of minus infinity: N and I"},
	{0x1C, {2, 0xFFFFFFFE}, "FMOVE.L of 2.5 and -2.5 to nearest: 2 and -2"},
	{0x24, {0x08000208}, "the store's own INEX2, accrued INEX"},
};

TEST(CpuGuest, FpuResultsOfThe68882)
{
	GuestMachine machine;
	RunProgram(machine, "fpuops_rom", 3, FPU_68882);
	for (const Expected &e : BOTH)
		ExpectLongs(machine, e);
	const Expected only_6888x[] = {
		{0x28, {0x7E700000, 0}, "FSCALE of 1.0 by 1000: 2^1000 exactly"},
		{0x30, {0x40080000, 0}, "FLOG2 of 8: 3.0"},
		{0x38, {0x3BC79CA1, 0x0C924223}, "FLOGNP1 of 1E-20: 1E-20"},
		{0x40, {0x3BC79CA1, 0x0C924223}, "FETOXM1 of 1E-20: 1E-20"},
		{0x48, {0x01002080}, "FGETEXP of infinity: a NaN and OPERR"},
		{0x54, {0x01000000}, "FGETMAN of a NaN: a NaN, no exception"},
		{0x58, {2}, "FINT of 2.5: 2"},
		{0x5C, {1, 0x00020000}, "FREM 5 by 2: 1, quotient 2"},
		{0x64, {0xFFFFFFFF, 0x08830000}, "FMOD -7 by 2: -1, quotient -3"},
		{0x6C, {0x40030001, 0x23000000, 0}, "0.001234567 packed with k = -5: 1.23E-3"},
		{0x78, {0x00000003, 0x14159265, 0x35897931}, "pi packed with k = 17: 17 digits"},
	};
	for (const Expected &e : only_6888x)
		ExpectLongs(machine, e);
	const uint32_t nan_high = machine.ReadLong(RESULTS + 0x4C), nan_low = machine.ReadLong(RESULTS + 0x50);
	EXPECT_EQ(nan_high & 0x7FF00000, 0x7FF00000u) << "FGETEXP of infinity stored as a double";
	EXPECT_NE((nan_high & 0x000FFFFF) | nan_low, 0u);
	EXPECT_EQ(machine.ReadLong(TRAPS), 0u);
}

TEST(CpuGuest, FpuResultsOfThe68040)
{
	GuestMachine machine;
	RunProgram(machine, "fpuops_rom", 4, FPU_CPU);
	for (const Expected &e : BOTH)
		ExpectLongs(machine, e);
	// FSCALE, FLOG2, FLOGNP1, FETOXM1, FGETEXP, FGETMAN, FINT, FREM, FMOD,
	// FMOVECR and the two packed stores are left to software.
	EXPECT_EQ(machine.ReadLong(TRAPS), 12u);
}

TEST(CpuGuest, Cmp2AndChk2TakeUnsignedBoundPairs)
{
	GuestMachine machine;
	RunProgram(machine, "bounds_rom", 3, FPU_NONE);
	constexpr uint16_t Z = 0x04, C = 0x01;
	const struct {
		uint32_t offset;
		uint16_t ccr;
		const char *what;
	} cases[] = {
		{0x00, 0, "byte 0x80 within 0x10..0xF0"},
		{0x02, C, "byte 0x05 below 0x10..0xF0"},
		{0x04, C, "byte 0xF8 above 0x10..0xF0"},
		{0x06, Z, "byte 0xF0 on the upper bound"},
		{0x08, 0, "word 0x8000 within 0x0010..0xFFF0"},
		{0x0A, 0, "A1 0x90000000 within 0x10000000..0xF0000000"},
		{0x0C, Z, "signed pair: -128 on the lower bound of -128..127"},
		{0x0E, 6, "CHK2 of 0xF8 against 0x10..0xF0 traps"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(machine.ReadWord(RESULTS + c.offset), c.ccr) << c.what;
	EXPECT_EQ(machine.ReadLong(RESULTS + 0x10), machine.ReadLong(RESULTS + 0x14) + 6)
	    << "the trap's frame holds the next instruction";
}

TEST(CpuGuest, LpstopChecksItsWordsThenStopsUntilAnInterrupt)
{
	GuestMachine machine;
	RunProgram(machine, "lpstop_rom", 5, FPU_CPU);
	EXPECT_EQ(machine.ReadLong(RESULTS + 0x00), 4u) << "a second word other than 0x01C0";
	EXPECT_EQ(machine.ReadLong(RESULTS + 0x04), machine.ReadLong(RESULTS + 0x08)) << "at the LPSTOP";
	EXPECT_EQ(machine.ReadLong(RESULTS + 0x0C), 8u) << "a new SR without S";
	EXPECT_EQ(machine.ReadLong(RESULTS + 0x10), machine.ReadLong(RESULTS + 0x14)) << "at the LPSTOP";
	EXPECT_EQ(machine.ReadLong(RESULTS + 0x18), 1u) << "the VBL that ended the stop";
	EXPECT_EQ(machine.ReadWord(RESULTS + 0x1C), 0x2300u);
}

// MOVEM.L (A0),D0-D3 and MOVEM.W (A0)+,D4-D7 with lists ending at the last
// byte of 4 MB of ST RAM, where the bus-error region begins: the fast
// 68030 and the 68040/68060 cache tables take one access per register and
// no bus error; the cycle-exact 68000 reads the word after each list, as
// the chip does, and takes two.
TEST(CpuGuest, MovemListEndingAtTheEndOfRamReadsNothingAfterIt)
{
	const struct {
		int level;
		bool prefetch, cycle_exact;
		uint32_t bus_errors;
	} cases[] = {{3, false, false, 0}, {4, true, false, 0}, {5, true, false, 0}, {0, false, true, 2}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.level);
		GuestMachine machine;
		machine.Cfg().Memory.nMemorySize = 4;
		RunProgram(machine, "movemend_rom", c.level, FPU_NONE, c.prefetch, c.cycle_exact);
		EXPECT_EQ(machine.ReadLong(RESULTS), c.bus_errors) << "bus errors";
		if (c.bus_errors != 0)
			continue;
		ExpectLongs(machine, {0x04, {0x11112222, 0x33334444, 0x55556666, 0x77778888}, "MOVEM.L (A0),D0-D3"});
		ExpectLongs(machine, {0x14, {0x5555, 0x6666, 0x7777, 0xFFFF8888, 0x400000}, "MOVEM.W (A0)+,D4-D7 and A0"});
	}
}

// The 68040's and the 68060's instruction cache keeps no line whose read
// from memory ended in a bus error: an instruction whose immediate lies past
// the end of RAM faults each time it runs with the cache on, and a jump past
// the end each time with the cache off (tests/guest/fetchfault040_rom.s).
TEST(CpuGuest, The68040FaultsAgainWhereAnInstructionFetchFaulted)
{
	constexpr uint32_t END = 0x400000;
	for (const int level : {4, 5})
		for (const bool cycle_exact : {false, true}) {
			SCOPED_TRACE(std::string(level == 4 ? "68040, " : "68060, ") + (cycle_exact ? "cycle-exact" : "prefetch"));
			GuestMachine machine;
			machine.Cfg().Memory.nMemorySize = 4;
			RunProgram(machine, "fetchfault040_rom", level, FPU_NONE, true, cycle_exact);
			ExpectLongs(machine, {0x00, {END - 2, END - 2, END, END, 0}, "the PC of each fault"});
		}
}

// The 68030's pipeline in the prefetch and cycle-exact modes, in the tables
// without MMU and in the MMU table (translation off): code that overwrites
// the words just ahead of it runs what the pipeline read before the write
// (tests/guest/pipeline030_rom.s says which). With the MMU, code that maps
// its own page elsewhere runs on through the new mapping past the longs the
// pipeline holds.
TEST(CpuGuest, The68030RunsTheCodeItsPipelineReadBeforeAWrite)
{
	for (const bool mmu : {false, true})
		for (const bool cycle_exact : {false, true}) {
			SCOPED_TRACE(std::string(mmu ? "MMU table, " : "") + (cycle_exact ? "cycle-exact" : "prefetch"));
			GuestMachine machine;
			RunProgram(machine, "pipeline030_rom", 3, FPU_NONE, true, cycle_exact, mmu);
			EXPECT_EQ(machine.ReadLong(RESULTS), 0u) << "the loop's bytes after its DBRA (-8 inverted, 7 half)";
			EXPECT_EQ(machine.ReadLong(RESULTS + 4), 0x11u) << "the byte written 6 bytes ahead (0x55 as written)";
			EXPECT_EQ(machine.ReadLong(RESULTS + 8), 0x55u) << "MOVEM over the code 6 bytes ahead (0x11 as it was)";
			EXPECT_EQ(machine.ReadLong(RESULTS + 12), 0x55u) << "BFINS into the code 6 bytes ahead (0x11 as it was)";
			if (!mmu)
				continue;
			GuestMachine remapped;
			RunProgram(remapped, "remap030_rom", 3, FPU_NONE, true, cycle_exact, true);
			EXPECT_EQ(remapped.ReadLong(RESULTS), 2u) << "the code 0x40 bytes past a remap of its page (1 unmapped)";
		}
}

// The 68020 and the 68030 do not look their instruction cache up while
// CACR's enable bit is clear, and keep its lines: a routine patched after a
// cached run runs patched with the cache off, and as cached once the cache
// is on again, until CACR clears it (tests/guest/cacheoff_rom.s). The fast
// mode has no cache. The 68030 runs it in the tables without MMU and in the
// MMU table.
TEST(CpuGuest, ADisabledInstructionCacheIsNotLookedUpAndKeepsItsLines)
{
	const uint32_t cached[] = {0x11111111, 0x22222222, 0x11111111, 0x22222222};
	const uint32_t uncached[] = {0x11111111, 0x22222222, 0x22222222, 0x22222222};
	const struct {
		int level;
		bool prefetch, cycle_exact, mmu;
		const char *what;
	} cases[] = {
		{2, true, false, false, "68020, prefetch"},
		{2, true, true, false, "68020, cycle-exact"},
		{3, true, false, false, "68030, prefetch"},
		{3, true, true, false, "68030, cycle-exact"},
		{3, true, false, true, "68030, MMU table, prefetch"},
		{3, true, true, true, "68030, MMU table, cycle-exact"},
		{2, false, false, false, "68020, fast"},
		{3, false, false, false, "68030, fast"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		GuestMachine machine;
		RunProgram(machine, "cacheoff_rom", c.level, FPU_NONE, c.prefetch, c.cycle_exact, c.mmu);
		for (uint32_t i = 0; i < 4; i++)
			EXPECT_EQ(machine.ReadLong(RESULTS + 4 * i), c.prefetch ? cached[i] : uncached[i])
			    << std::hex << "call " << i;
	}
}

} // namespace
