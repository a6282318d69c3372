// The 68060 MMU table's access operations: the ATC lookup (ways, victims,
// the write check), the transparent-translation path and the page-crossing
// test, on the vector runner's plain-RAM 68060 with its MMU configured;
// every physical access the operations make is logged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/mmu040.h"
#include "cpu/mmu060.h"
#include "cpu/handlertable.h"
#include "mmu060_handlers.h"
#include "vectorrun.h"

namespace {

std::vector<std::string> physical_log;
MmuPhysicalAccess plain;

void Log(const char *what, uint32_t address)
{
	char line[32];
	snprintf(line, sizeof line, "%s %X", what, address);
	physical_log.push_back(line);
}
uint32_t LogILong(uint32_t a) { Log("il", a); return plain.phys_get_ilong(a); }
uint32_t LogIWord(uint32_t a) { Log("iw", a); return plain.phys_get_iword(a); }
uint32_t LogLong(uint32_t a) { Log("rl", a); return plain.phys_get_long(a); }
uint32_t LogWord(uint32_t a) { Log("rw", a); return plain.phys_get_word(a); }
uint32_t LogByte(uint32_t a) { Log("rb", a); return plain.phys_get_byte(a); }
void LogPutLong(uint32_t a, uint32_t v) { Log("wl", a); plain.phys_put_long(a, v); }
void LogPutWord(uint32_t a, uint32_t v) { Log("ww", a); plain.phys_put_word(a, v); }
void LogPutByte(uint32_t a, uint32_t v) { Log("wb", a); plain.phys_put_byte(a, v); }

using Log_t = std::vector<std::string>;

// The tables: the first 1 MB mapped 1:1 with 4K pages, the page at
// 0x40000 to 0x80000 (one page, so two logical pages share a frame).
constexpr uint32_t ROOT = 0x80000, POINTERS = 0x80200, PAGES = 0x80400;

class Mmu060Access : public testing::Test {
protected:
	void SetUp() override
	{
		VectorRun_Begin(handler_table_matrix, VectorFamily::Mmu, 68060);
		for (uint32_t i = 0; i < 128; i++)
			put_long(ROOT + 4 * i, i == 0 ? POINTERS | 2 : 0);
		for (uint32_t i = 0; i < 128; i++)
			put_long(POINTERS + 4 * i, i < 4 ? (PAGES + 0x100 * i) | 2 : 0);
		for (uint32_t page = 0; page < 256; page++)
			put_long(PAGES + 4 * page, (page << 12) | 1);
		regs.srp = regs.urp = ROOT;
		regs.itt0 = regs.itt1 = regs.dtt0 = regs.dtt1 = 0;
		mmu_update_tt_enabled();
		regs.s = 1;
		mmu_set_super(true);
		plain = mmu_physical;
		mmu_physical = {LogILong, LogIWord, LogLong, LogWord, LogByte, LogPutLong, LogPutWord, LogPutByte};
		physical_log.clear();
		depth_ = mmu_try_depth();
		mmu_try_push(); // a fault leaves the access by an exception
	}
	int depth_ = 0;
	void TearDown() override
	{
		EXPECT_EQ(mmu_try_depth(), depth_ + 1);
		mmu_try_pop();
		mmu_physical = plain;
		mmu_write_tc(0);
		VectorRun_End();
	}
	static void Translate(bool on)
	{
		regs.tc = on ? 0x8000 : 0;
		mmu_write_tc(regs.tc);
	}
	static Log_t Taken()
	{
		Log_t log = physical_log;
		physical_log.clear();
		return log;
	}
};

TEST_F(Mmu060Access, ThePageCrossingTestHoldsWithTheMmuOff)
{
	Translate(false);
	put_long(0xFFC, 0x11223344);
	put_long(0x1000, 0x55667788);
	EXPECT_EQ(mmu060_get_long(0xFFE), 0x33445566u);
	EXPECT_EQ(Taken(), (Log_t{"rw FFE", "rw 1000"}));
	EXPECT_EQ(mmu060_get_long(0xFFC), 0x11223344u);
	EXPECT_EQ(Taken(), (Log_t{"rl FFC"}));
	// A word at an odd address inside one page is one access.
	mmu060_put_word(0x2001, 0xABCD);
	EXPECT_EQ(Taken(), (Log_t{"ww 2001"}));
	mmu060_put_word(0x2FFF, 0xABCD);
	EXPECT_EQ(Taken(), (Log_t{"wb 2FFF", "wb 3000"}));
}

TEST_F(Mmu060Access, AWriteNeedsTheModifiedBitOfItsEntry)
{
	Translate(true);
	put_long(0x5000, 0x12345678);
	EXPECT_EQ(mmu060_get_long(0x5000), 0x12345678u); // the walk caches the page unmodified
	Mmu040AtcEntry *e = nullptr;
	EXPECT_TRUE(mmu060_atc_lookup(0x5000, MMU_ATC_DATA, false, e));
	EXPECT_FALSE(mmu060_atc_lookup(0x5000, MMU_ATC_DATA, true, e)) << "M is clear";
	mmu060_put_long(0x5004, 1); // the miss path walks again and sets M
	EXPECT_TRUE(get_long(PAGES + 4 * 5) & 0x10) << "M in the descriptor";
	EXPECT_TRUE(mmu060_atc_lookup(0x5000, MMU_ATC_DATA, true, e));
	Taken();
	mmu060_put_long(0x5008, 2);
	EXPECT_EQ(Taken(), (Log_t{"wl 5008"}));
}

TEST_F(Mmu060Access, SupervisorAndUserHaveEntriesOfTheirOwn)
{
	Translate(true);
	mmu060_get_word(0x6000);
	mmu_set_super(false);
	Mmu040AtcEntry *e = nullptr;
	EXPECT_FALSE(mmu060_atc_lookup(0x6000, MMU_ATC_DATA, false, e));
	mmu_set_super(true);
	EXPECT_TRUE(mmu060_atc_lookup(0x6000, MMU_ATC_DATA, false, e));
}

// A miss leaves the way tried first as it was and takes the victim the
// counter names; a hit in another way makes that way the first one tried.
TEST_F(Mmu060Access, WaysAndVictims)
{
	Translate(true);
	mmu040.last_way = 2;
	mmu060_victim_counter = 1;
	Mmu040AtcEntry *e = nullptr;
	EXPECT_FALSE(mmu060_atc_lookup(0x7000, MMU_ATC_DATA, false, e));
	EXPECT_EQ(e, &mmu040.atc[MMU_ATC_DATA][1][7]);
	EXPECT_EQ(mmu040.last_way, 2u);
	EXPECT_EQ(mmu060_victim_counter, 2u);
	e->status |= MMU_ATC_VALID; // as a walk leaves it
	EXPECT_TRUE(mmu060_atc_lookup(0x7000, MMU_ATC_DATA, false, e));
	EXPECT_EQ(mmu040.last_way, 1u);
	// The instruction cache shares the way tried first.
	EXPECT_FALSE(mmu060_atc_lookup(0x7000, MMU_ATC_INSTRUCTION, false, e));
	EXPECT_EQ(e, &mmu040.atc[MMU_ATC_INSTRUCTION][2][7]);
	EXPECT_EQ(mmu040.last_way, 1u);
}

// A write into a transparent region whose W bit is set faults as a write
// of a protected region (FSLW TTR); the region reads normally.
TEST_F(Mmu060Access, AWriteProtectedTransparentRegion)
{
	Translate(true);
	regs.dtt0 = 0x0000E004; // base 0, both modes, write-protected
	mmu_update_tt_enabled();
	put_word(0x9000, 0x4E71);
	EXPECT_EQ(mmu060_get_word(0x9000), 0x4E71u);
	EXPECT_EQ(Taken(), (Log_t{"rw 9000"}));
	bool faulted = false;
	try {
		mmu060_put_word(0x9000, 0);
	} catch (const CpuFault &) {
		faulted = true;
	}
	EXPECT_TRUE(faulted);
	EXPECT_TRUE(Taken().empty()) << "nothing written";
	EXPECT_EQ(regs.fslw & MMU_FSLW_TTR, MMU_FSLW_TTR);
	EXPECT_EQ(regs.mmu_fault_addr, 0x9000u);
	EXPECT_EQ(get_word(0x9000), 0x4E71u);
}

// The read-modify-write forms report RW = 11 when they fault.
TEST_F(Mmu060Access, TheReadModifyWriteMark)
{
	Translate(true);
	put_long(PAGES + 4 * 0x0A, 0); // page 0xA000 not resident
	bool faulted = false;
	try {
		mmu060_get_word_rmw(0xA000);
	} catch (const CpuFault &) {
		faulted = true;
	}
	EXPECT_TRUE(faulted);
	EXPECT_EQ(regs.fslw & 0x01800000u, 0x01800000u);
	EXPECT_EQ(regs.fslw & MMU_FSLW_PF, MMU_FSLW_PF);
}

} // namespace
