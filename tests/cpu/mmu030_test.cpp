// The 68030 MMU: TC and root-pointer validation by PMOVE, the table search
// (descriptor formats, early termination, limits, write protection, the
// used and modified bits, function-code lookup, indirect descriptors),
// transparent translation, the ATC and its flushes, PTEST's status, PLOAD,
// and the fault record of the access functions. The translation trees are
// built in ST RAM; the MMU instructions go through mmu_op30 as a handler
// calls it.
#include "cpu/mmu/mmu030.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <string>

#include "cpu/cpuconfig.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/mmuop.h"
#include "cpu/mmu/physical.h"
#include "fault_bank.h"
#include "memory.h"
#include "support/capture.h"
#include "support/cpucore.h"

namespace {

constexpr uint32_t RAM_SIZE = 0x100000; // the ST RAM of the bare core
constexpr uint32_t PC = 0x1000;
constexpr uint32_t OPERAND = 0x2000;   // PMOVE's memory operand
constexpr uint32_t LINE_F_HANDLER = 0x3000;
constexpr uint32_t ILLEGAL_HANDLER = 0x3100;
constexpr uint32_t CONFIG_HANDLER = 0x3200; // MMU configuration error, vector 56
constexpr uint32_t STACK = 0x8000;

// Tree tables
constexpr uint32_t TABLE_A = 0x10000, TABLE_B = 0x11000, TABLE_C = 0x12000, TABLE_FC = 0x13000;

// TC: E, PS 12 (4 KB pages), IS 8, TIA 4, TIB 8: a two-level tree over 24
// bits. TC3: the same with TIA 4, TIB 4, TIC 4 (three levels).
constexpr uint32_t TC_2LEVEL = 0x80C84800;
constexpr uint32_t TC_3LEVEL = 0x80C84440;
constexpr uint32_t TC_FCL = 0x01000000;

constexpr uint32_t PMOVE_A0 = 0xF010; // PMOVE (A0)
uint32_t ToRegister(uint32_t reg, bool fd = false) { return (reg << 10) | (fd ? 0x100u : 0); }
uint32_t ToMemory(uint32_t reg) { return (reg << 10) | 0x200u; }

uint32_t Ram(uint32_t a) { return Memory_LoadBE32(AtariMemory + a); }
void SetRam(uint32_t a, uint32_t v) { Memory_StoreBE32(AtariMemory + a, v); }

class Mmu030 : public CpuCoreTest {
protected:
	void SetUp() override
	{
		CpuCoreTest::SetUp();
		saved_regs_ = mmu030_regs;
		saved_state_ = mmu030_state;
		for (int i = 0; i < MMU030_ATC_ENTRIES; i++)
			saved_atc_[i] = mmu030_atc[i];
		current_cpu_config.cpu_model = 68030;
		current_cpu_config.cpu_level = 3;
		current_cpu_config.mmu_model = 68030;
		current_cpu_config.address_24bit = 0;
		// Trees and pages of earlier tests must not show through.
		std::fill(AtariMemory, AtariMemory + RAM_SIZE, 0);
		regs.s = 1;
		regs.regs[15] = STACK;
		regs.pc = PC + 4;
		mmu030_regs = {};
		mmu030_state = Mmu030Derived{};
		mmu030_state.fake_prefetch = -1;
		mmu030_flush_atc_all();
		for (Mmu030AtcEntry &e : mmu030_atc)
			e = {};
		saved_recently_used_ = mmu030_atc_recently_used;
		mmu030_atc_recently_used = 0;
		m68k_select_access_funcs();
		SetVector(11, LINE_F_HANDLER);
		SetVector(4, ILLEGAL_HANDLER);
		SetVector(56, CONFIG_HANDLER);
	}
	void TearDown() override
	{
		mmu030_regs = saved_regs_;
		mmu030_state = saved_state_;
		for (int i = 0; i < MMU030_ATC_ENTRIES; i++)
			mmu030_atc[i] = saved_atc_[i];
		mmu030_atc_recently_used = saved_recently_used_;
		Memory_InitMap(0x100000, 0, 0xE00000);
		CpuCoreTest::TearDown();
	}

	// An MMU instruction as the handler hands it over. Its operand and any
	// exception frame go to physical memory here, so the trees a test
	// builds need not map them.
	int Op(uint32_t ext, uint32_t ea = OPERAND, uint32_t opcode = PMOVE_A0)
	{
		regs.pc = PC + 4;
		const MemoryReadFunc gw = x_get_word, gl = x_get_long;
		const MemoryWriteFunc pw = x_put_word, pl = x_put_long;
		x_get_word = phys_bank_get_word;
		x_get_long = phys_bank_get_long;
		x_put_word = phys_bank_put_word;
		x_put_long = phys_bank_put_long;
		const int result = mmu_op30(PC, opcode, ext, ea);
		x_get_word = gw;
		x_get_long = gl;
		x_put_word = pw;
		x_put_long = pl;
		return result;
	}
	int LoadTc(uint32_t tc)
	{
		SetRam(OPERAND, tc);
		return Op(ToRegister(16));
	}
	int LoadRoot(uint32_t reg, uint32_t upper, uint32_t lower, bool fd = false)
	{
		SetRam(OPERAND, upper);
		SetRam(OPERAND + 4, lower);
		return Op(ToRegister(reg, fd));
	}
	int LoadTt(int n, uint32_t tt, bool fd = false)
	{
		SetRam(OPERAND, tt);
		return Op(ToRegister(n == 0 ? 2 : 3, fd));
	}
	// PTEST fc (immediate), ea, #level, with An when areg >= 0.
	uint16_t Ptest(uint32_t address, uint32_t fc, int level, bool read = true, int areg = -1)
	{
		uint32_t ext = 0x8000 | (static_cast<uint32_t>(level) << 10) | (read ? 0x200u : 0) | 0x10 | fc;
		if (areg >= 0)
			ext |= 0x100 | (static_cast<uint32_t>(areg) << 5);
		Op(ext, address);
		return mmu030_regs.mmusr;
	}

	// Runs an access under a recovery point: true when it faulted.
	static bool Faults(const std::function<void()> &access)
	{
		mmu_try_push();
		try {
			access();
			mmu_try_pop();
		} catch (const CpuFault &) {
			mmu_try_pop();
			return true;
		}
		return false;
	}

	// The two-level tree: logical $1xxxxx -> table B; page $23 of it at
	// physical $40000 (short descriptors throughout).
	void TwoLevelTree(uint32_t a_flags = 0, uint32_t page_flags = 0)
	{
		ASSERT_EQ(LoadRoot(19, 0x7FFF0002, TABLE_A), 0); // CRP: short entries, no limit
		SetRam(TABLE_A + 1 * 4, TABLE_B | 2 | a_flags);
		SetRam(TABLE_B + 0x23 * 4, 0x40000 | 1 | page_flags);
		ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	}
	bool TookException(uint32_t handler) const { return regs.pc == handler; }

private:
	Mmu030RegisterCopies saved_regs_{};
	Mmu030Derived saved_state_{};
	Mmu030AtcEntry saved_atc_[MMU030_ATC_ENTRIES]{};
	uint32_t saved_recently_used_ = 0;
};

// Registers and PMOVE

TEST_F(Mmu030, TcDecodingAndItsConfigurationErrors)
{
	const struct {
		const char *what;
		uint32_t tc;
		bool exception;
		int last_level;
		uint8_t shifts[3];
		const char *message;
	} cases[] = {
		{"PS 12, IS 0, TIA 7, TIB 7, TIC 6", 0x80C07760, false, 2, {25, 18, 12},
		 "68030 MMU enabled. Page size = 4096 PC=00001004\n"},
		{"PS 12, IS 8, TIA 4, TIB 8", TC_2LEVEL, false, 1, {20, 12, 0}, ""},
		{"PS 8 (256 bytes), IS 0, TIA 12, TIB 12", 0x8080CC00, false, 1, {20, 8, 0}, ""},
		{"PS 7: page size below 256 bytes", 0x80707760, true, 0, {},
		 "68030 MMU enabled. Page size = 128 PC=00001004\n"
		 "MMU Configuration Exception: Bad value in TC register! (bad page size: 128 byte)\n"},
		{"widths adding up to 31", 0x80C07750, true, 0, {},
		 "MMU Configuration Exception: Bad value in TC register! (bad sum)\n"},
		{"widths adding up to 33", 0x80C07770, true, 0, {}, "(bad sum)"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		mmu030_state.enabled = 0;
		FileCapture log{stderr};
		const int result = LoadTc(c.tc);
		EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
		EXPECT_EQ(result, c.exception ? 1 : 0);
		EXPECT_EQ(TookException(CONFIG_HANDLER), c.exception);
		// The value stays in TC either way.
		EXPECT_EQ(mmu030_regs.tc, c.tc);
		if (!c.exception) {
			EXPECT_EQ(mmu030_state.last_level, c.last_level);
			for (int i = 0; i <= c.last_level; i++)
				EXPECT_EQ(mmu030_state.levels[i].shift, c.shifts[i]) << "level " << i;
			EXPECT_EQ(regs.mmu_page_size, 1u << ((c.tc >> 20) & 15));
		}
		regs.regs[15] = STACK;
	}
	// TC with E clear disables translation and keeps the level table.
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	ASSERT_EQ(LoadTc(TC_2LEVEL & ~0x80000000u), 0);
	EXPECT_EQ(mmu030_state.enabled, 0);
	EXPECT_EQ(mmu030_state.levels[0].shift, 20);
}

TEST_F(Mmu030, AfterABadTcTranslationIsTheIdentity)
{
	SetRam(0x5000, 0x11223344);
	ASSERT_EQ(LoadTc(0x80707760), 1);
	regs.regs[15] = STACK;
	EXPECT_EQ(mmu030_get_long(0x5000, 5), 0x11223344u);
}

TEST_F(Mmu030, PmoveValidationAndWhatItFlushes)
{
	// A root pointer with DT 0 raises the configuration error and stays.
	EXPECT_EQ(LoadRoot(18, 0x00000000, TABLE_A), 1);
	EXPECT_TRUE(TookException(CONFIG_HANDLER));
	EXPECT_EQ(mmu030_regs.srp, static_cast<uint64_t>(TABLE_A));
	regs.regs[15] = STACK;
	// A register select outside the 68030's and a register operand take
	// the illegal-instruction path with the instruction's address stacked.
	const struct {
		const char *what;
		uint32_t opcode, ext;
	} refused[] = {
		{"68851 register 28", PMOVE_A0, ToRegister(28)},
		{"register 0", PMOVE_A0, ToRegister(0)},
		{"TC from D0", 0xF000, ToRegister(16)},
		{"TC to A1", 0xF009, ToMemory(16)},
	};
	for (const auto &r : refused) {
		SCOPED_TRACE(r.what);
		regs.regs[15] = STACK;
		EXPECT_EQ(Op(r.ext, OPERAND, r.opcode), 1);
		EXPECT_TRUE(TookException(LINE_F_HANDLER) || TookException(ILLEGAL_HANDLER));
		EXPECT_EQ(Ram(regs.regs[15] + 2), PC);
	}
	regs.regs[15] = STACK;

	// Which moves empty the ATC.
	TwoLevelTree();
	const struct {
		const char *what;
		std::function<int()> move;
		bool flushes;
	} moves[] = {
		{"TT0 with FD", [&] { return LoadTt(0, 0, true); }, false},
		{"TT0 without FD", [&] { return LoadTt(0, 0); }, true},
		{"CRP with FD", [&] { return LoadRoot(19, 0x7FFF0002, TABLE_A, true); }, false},
		{"MMUSR to memory", [&] { return Op(ToMemory(24)); }, false},
		{"MMUSR from memory", [&] { return Op(ToRegister(24)); }, false},
		{"TC to memory", [&] { return Op(ToMemory(16)); }, false},
		{"TC from memory", [&] { return LoadTc(TC_2LEVEL); }, true},
	};
	for (const auto &m : moves) {
		SCOPED_TRACE(m.what);
		mmu030_get_byte(0x123456, 5);
		ASSERT_GE(mmu030_find_atc(0x123456, 5, false), 0);
		ASSERT_EQ(m.move(), 0);
		bool any = false;
		for (const Mmu030AtcEntry &e : mmu030_atc)
			any = any || e.valid;
		EXPECT_EQ(any, !m.flushes);
	}
	// Register to memory: the root pointer's upper long first.
	ASSERT_EQ(LoadRoot(18, 0x80030003, 0x00012340), 0);
	SetRam(OPERAND, 0);
	SetRam(OPERAND + 4, 0);
	ASSERT_EQ(Op(ToMemory(18)), 0);
	EXPECT_EQ(Ram(OPERAND), 0x80030003u);
	EXPECT_EQ(Ram(OPERAND + 4), 0x00012340u);
}

TEST_F(Mmu030, ResetClearsTheEnableBitsAndKeepsTheAtc)
{
	TwoLevelTree();
	ASSERT_EQ(LoadTt(1, 0xFE008507), 0);
	mmu030_get_byte(0x123456, 5);
	mmu030_regs.mmusr = 0x0400;
	mmu030_reset();
	EXPECT_EQ(mmu030_regs.tc, TC_2LEVEL & ~0x80000000u);
	EXPECT_EQ(mmu030_regs.tt1, 0xFE000507u);
	EXPECT_EQ(mmu030_regs.mmusr, 0x0400u);
	EXPECT_EQ(mmu030_regs.crp, 0x7FFF000200000000ull | TABLE_A);
	EXPECT_EQ(regs.mmu_page_size, 0u);
	// Translation is off until a TC with E set comes, which finds the
	// entry it left when FD keeps the ATC.
	SetRam(0x5000, 0xA5A5A5A5);
	EXPECT_EQ(mmu030_get_byte(0x5000, 5), 0xA5u);
	SetRam(OPERAND, TC_2LEVEL);
	ASSERT_EQ(Op(ToRegister(16, true)), 0);
	EXPECT_GE(mmu030_find_atc(0x123456, 5, false), 0);
}

// Transparent translation

TEST_F(Mmu030, TransparentTranslationMatch)
{
	const struct {
		const char *what;
		uint32_t tt0, tt1, address, fc;
		bool write;
		int expected;
	} cases[] = {
		{"RWM, any function code", 0x00FF8107, 0, 0x00FF8800, 1, true, 2},
		{"RWM, address outside the base", 0x00008107, 0, 0x01000000, 5, false, 0},
		{"address mask ignores bits 31-24", 0x00FF8107, 0, 0xAB000000, 6, false, 2},
		{"disabled register", 0x00FF0107, 0, 0x00000000, 5, false, 0},
		{"R/W 1 matches reads", 0x0000820F & ~0x8u, 0, 0x00100000, 5, false, 2},
		{"R/W 1 refuses writes", 0x00008207, 0, 0x00100000, 5, true, 0},
		{"R/W 0 matches writes", 0x00008007, 0, 0x00100000, 5, true, 2},
		{"R/W 0 refuses reads", 0x00008007, 0, 0x00100000, 5, false, 0},
		{"FC base 4 mask 3: supervisor spaces only", 0x00008143, 0, 0x100, 5, false, 2},
		{"FC base 4 mask 3, user data", 0x00008143, 0, 0x100, 1, false, 0},
		{"TT1 when TT0 does not apply", 0x80008107, 0x00008107, 0x00001000, 1, false, 2},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		ASSERT_EQ(LoadTt(0, c.tt0), 0);
		ASSERT_EQ(LoadTt(1, c.tt1), 0);
		EXPECT_EQ(mmu030_match_ttr(c.address, c.fc, c.write), c.expected);
	}
}

TEST_F(Mmu030, TransparentAndCpuSpaceAccessesBypassTheTree)
{
	// No tree: every translated access faults.
	ASSERT_EQ(LoadRoot(19, 0x7FFF0002, TABLE_A), 0);
	SetRam(TABLE_A, 0); // invalid
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	SetRam(0x6000, 0x12345678);
	EXPECT_TRUE(Faults([] { mmu030_get_long(0x6000, 5); }));
	uint32_t v = 0;
	EXPECT_FALSE(Faults([&] { v = mmu030_get_long(0x6000, 7); }));
	EXPECT_EQ(v, 0x12345678u);
	ASSERT_EQ(LoadTt(0, 0x00008107), 0); // $00xxxxxx transparent, any access
	EXPECT_FALSE(Faults([&] { v = mmu030_get_long(0x6000, 5); }));
	EXPECT_EQ(v, 0x12345678u);
	// A write-only register leaves reads translated.
	ASSERT_EQ(LoadTt(0, 0x00008007), 0);
	EXPECT_TRUE(Faults([] { mmu030_get_long(0x6000, 5); }));
	EXPECT_FALSE(Faults([] { mmu030_put_long(0x6000, 1, 5); }));
	// A locked read takes only a register with RWM: R/W 1 alone does not.
	ASSERT_EQ(LoadTt(0, 0x00008207), 0);
	EXPECT_FALSE(Faults([] { mmu030_get_byte(0x6000, 5); }));
	EXPECT_TRUE(Faults([] { mmu030_get_locked(0x6000, 0); }));
	ASSERT_EQ(LoadTt(0, 0x00008107), 0);
	EXPECT_FALSE(Faults([] { mmu030_get_locked(0x6000, 0); }));
}

// Table search

TEST_F(Mmu030, TwoLevelShortTreeSetsUsedOnReadAndModifiedOnWrite)
{
	TwoLevelTree();
	SetRam(0x40454, 0x0000AB00);
	EXPECT_EQ(mmu030_get_word(0x123456, 5), 0xAB00u);
	EXPECT_EQ(Ram(TABLE_A + 4), TABLE_B | 2 | 0x08);       // U
	EXPECT_EQ(Ram(TABLE_B + 0x23 * 4), 0x40000u | 1 | 0x08); // U, not M
	mmu030_put_word(0x123456, 0x1234, 5);
	EXPECT_EQ(Memory_LoadBE16(AtariMemory + 0x40456), 0x1234u);
	EXPECT_EQ(Ram(TABLE_B + 0x23 * 4), 0x40000u | 1 | 0x18); // U and M
	// The entry now allows writes without another search: a descriptor
	// changed in memory is not read again.
	SetRam(TABLE_B + 0x23 * 4, 0x50000 | 1);
	mmu030_put_byte(0x123000, 0x77, 5);
	EXPECT_EQ(AtariMemory[0x40000], 0x77);
	EXPECT_EQ(Ram(TABLE_B + 0x23 * 4), 0x50000u | 1);
}

TEST_F(Mmu030, WriteProtectedTableDescriptor)
{
	TwoLevelTree(0x04); // WP on the table descriptor
	bool faulted = Faults([] { mmu030_put_word(0x123456, 0x1234, 5); });
	EXPECT_TRUE(faulted);
	EXPECT_EQ(regs.mmu_ssw, 0x0325u); // data, word write, supervisor data
	EXPECT_EQ(regs.mmu_fault_addr, 0x123456u);
	EXPECT_EQ(mmu030_fault_read, 0u);
	EXPECT_EQ(Memory_LoadBE16(AtariMemory + 0x40456), 0u);
	EXPECT_EQ(Ram(TABLE_B + 0x23 * 4), 0x40000u | 1 | 0x08); // U, not M
	const int i = mmu030_find_atc(0x123456, 5, true);
	ASSERT_GE(i, 0);
	EXPECT_TRUE(mmu030_atc[i].write_protected);
	// Reads still pass.
	EXPECT_FALSE(Faults([] { mmu030_get_word(0x123456, 5); }));
}

TEST_F(Mmu030, LongDescriptorsSupervisorOnlyAndLimits)
{
	// CRP: long entries. Table A entry 1: a long table descriptor with S;
	// entry 2: limit 3 (L/U clear) over short page descriptors.
	ASSERT_EQ(LoadRoot(19, 0x7FFF0003, TABLE_A), 0);
	SetRam(TABLE_A + 8 * 1, 0x7FFF0000 | 0x100 | 2);
	SetRam(TABLE_A + 8 * 1 + 4, TABLE_B);
	SetRam(TABLE_A + 8 * 2, 0x00030000 | 2);
	SetRam(TABLE_A + 8 * 2 + 4, TABLE_C);
	for (uint32_t i = 0; i < 256; i++) {
		SetRam(TABLE_B + 4 * i, (0x40000 + (i << 12)) | 1);
		SetRam(TABLE_C + 4 * i, (0x60000 + (i << 12)) | 1);
	}
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	const struct {
		const char *what;
		uint32_t address, fc;
		bool faults;
		uint32_t physical;
	} cases[] = {
		{"supervisor through S", 0x105000, 5, false, 0x45000},
		{"user through S", 0x106000, 1, true, 0},
		{"index 3 within the limit", 0x203010, 1, false, 0x63010},
		{"index 4 beyond the limit", 0x204010, 1, true, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		SetRam(c.physical, 0xC0DE0000 | c.address >> 8);
		uint32_t v = 0;
		EXPECT_EQ(Faults([&] { v = mmu030_get_long(c.address, c.fc); }), c.faults);
		if (!c.faults) {
			EXPECT_EQ(v, 0xC0DE0000u | c.address >> 8);
		}
	}
	// The user access wrote no U from the S descriptor on.
	EXPECT_EQ(Ram(TABLE_B + 4 * 6), (0x40000u + (6 << 12)) | 1);
	EXPECT_EQ(Ptest(0x106000, 1, 7) & 0xE400, 0x2000 | 0x0000); // S, not I
	EXPECT_EQ(Ptest(0x204010, 1, 7), 0x4400 | 1);              // L, I after one descriptor
}

TEST_F(Mmu030, RootPointerLimitAndEarlyTermination)
{
	// A limit of 3 with L/U clear on the root pointer.
	ASSERT_EQ(LoadRoot(19, 0x00030002, TABLE_A), 0);
	SetRam(TABLE_A + 4 * 3, 0x00300000 | 1); // early termination: $3xxxxx -> $300000
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	EXPECT_EQ(Ptest(0x412345, 5, 7), 0x4400);
	EXPECT_EQ(Ptest(0x312345, 5, 7), 0x0001);
	// The early-termination page maps all of level B's bits straight.
	EXPECT_EQ(mmu030_translate(0x3ABCDE, true, true, false), 0x3ABCDEu);
	// A root pointer that is itself a page descriptor maps everything at
	// its page address.
	ASSERT_EQ(LoadRoot(19, 0x7FFF0001, 0x00080000), 0);
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	EXPECT_EQ(mmu030_translate(0x012345, true, true, false), 0x092345u);
	// Writes go through it too: the ATC entry its search fills is modified.
	EXPECT_FALSE(Faults([] { mmu030_put_byte(0x012345, 0xA5, 5); }));
	EXPECT_EQ(AtariMemory[0x092345], 0xA5);
}

TEST_F(Mmu030, EarlyTerminationAtTheSecondOfThreeLevels)
{
	ASSERT_EQ(LoadRoot(19, 0x7FFF0002, TABLE_A), 0);
	SetRam(TABLE_A + 4 * 1, TABLE_B | 2);
	SetRam(TABLE_B + 4 * 2, 0x80000 | 1); // $12xxxx -> $80000 + bits 15-0
	ASSERT_EQ(LoadTc(TC_3LEVEL), 0);
	EXPECT_EQ(mmu030_translate(0x12ABCD, true, true, false), 0x8ABCDu);
	// PTEST level 2 stops there with two descriptors and the second's address.
	regs.regs[8 + 3] = 0xFFFFFFFF;
	EXPECT_EQ(Ptest(0x12ABCD, 5, 2, true, 3) & 7, 2);
	EXPECT_EQ(regs.regs[8 + 3], TABLE_B + 4 * 2);
	// Level 1 stops after the first.
	EXPECT_EQ(Ptest(0x12ABCD, 5, 1, true, 3) & 7, 1);
	EXPECT_EQ(regs.regs[8 + 3], TABLE_A + 4 * 1);
}

TEST_F(Mmu030, FunctionCodeLookupAndIndirectDescriptors)
{
	// FCL: the function code indexes the first table; fc 5 takes the sixth
	// entry. Its table's last level ends in an indirect descriptor.
	ASSERT_EQ(LoadRoot(19, 0x7FFF0002, TABLE_FC), 0);
	for (uint32_t fc = 0; fc < 8; fc++)
		SetRam(TABLE_FC + 4 * fc, 0); // invalid
	SetRam(TABLE_FC + 4 * 5, TABLE_A | 2);
	SetRam(TABLE_A + 4 * 1, TABLE_B | 2);
	SetRam(TABLE_B + 4 * 0x23, 0x14000 | 2); // indirect: points at a short page descriptor
	SetRam(0x14000, 0x70000 | 1);
	ASSERT_EQ(LoadTc(TC_2LEVEL | TC_FCL), 0);
	EXPECT_EQ(mmu030_translate(0x123456, true, true, false), 0x70456u);
	EXPECT_EQ(Ram(0x14000), 0x70000u | 1 | 0x08); // U set on the page descriptor
	EXPECT_EQ(Ram(TABLE_B + 4 * 0x23), 0x14000u | 2); // the indirect one untouched
	// Four descriptors: FC table, A, B, the page descriptor.
	EXPECT_EQ(Ptest(0x123456, 5, 7, true, 0), 4);
	EXPECT_EQ(regs.regs[8], 0x14000u);
	// User data has an invalid function-code entry.
	EXPECT_EQ(Ptest(0x123456, 1, 7) & 0x0407, 0x0401);
}

TEST_F(Mmu030, SupervisorRootPointer)
{
	// SRE: supervisor accesses use SRP, user accesses CRP.
	ASSERT_EQ(LoadRoot(19, 0x7FFF0001, 0x00020000), 0); // CRP: all at $20000
	ASSERT_EQ(LoadRoot(18, 0x7FFF0001, 0x00030000), 0); // SRP: all at $30000
	ASSERT_EQ(LoadTc(TC_2LEVEL | 0x02000000), 0);
	EXPECT_EQ(mmu030_translate(0x000123, true, true, false), 0x30123u);
	EXPECT_EQ(mmu030_translate(0x000123, false, true, false), 0x20123u);
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	EXPECT_EQ(mmu030_translate(0x000123, true, true, false), 0x20123u);
}

TEST_F(Mmu030, BusErrorWhileReadingADescriptor)
{
	ASSERT_EQ(LoadRoot(19, 0x7FFF0002, 0x00090000), 0); // table A in bank 9
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	fault_bank::Install(9, fault_bank::Faults::Both);
	EXPECT_EQ(Ptest(0x123456, 5, 7) & 0xFC00, 0x8400);
	// An access through it faults with its own record, not the descriptor's.
	EXPECT_TRUE(Faults([] { mmu030_get_long(0x123456, 5); }));
	EXPECT_EQ(regs.mmu_fault_addr, 0x123456u);
	EXPECT_EQ(regs.mmu_ssw, 0x0345u);
	EXPECT_EQ(mmu_try_depth(), 0);
}

// ATC

TEST_F(Mmu030, AtcReplacementByTheRecentlyUsedBits)
{
	// Root page descriptor: every page valid, identity-offset at $0.
	ASSERT_EQ(LoadRoot(19, 0x7FFF0001, 0), 0);
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	for (uint32_t page = 0; page < 22; page++)
		mmu030_get_byte(page << 12, 5);
	// All 22 bits were set by the 22nd: cleared but for the newest.
	EXPECT_EQ(std::popcount(mmu030_atc_recently_used), 1);
	const int newest = mmu030_find_atc(21 << 12, 5, false);
	ASSERT_GE(newest, 0);
	// Touch pages 0 and 1, then a 23rd page evicts the first entry whose
	// bit is clear (page 2's).
	mmu030_get_byte(0, 5);
	mmu030_get_byte(1 << 12, 5);
	mmu030_get_byte(22 << 12, 5);
	EXPECT_GE(mmu030_find_atc(0, 5, false), 0);
	EXPECT_GE(mmu030_find_atc(1 << 12, 5, false), 0);
	EXPECT_LT(mmu030_find_atc(2 << 12, 5, false), 0);
	EXPECT_GE(mmu030_find_atc(22 << 12, 5, false), 0);
}

// The entry each access takes, and the recently-used bits after it, over a
// long run of hits, misses and flushes of single pages: the same as the
// rule read entry by entry (each entry its own bit; a victim is the first
// invalid entry, else the first whose bit is clear; when a hit or a fill
// sets the last clear bit, only that entry's stays set).
TEST_F(Mmu030, AtcVictimsFollowTheRecentlyUsedRule)
{
	ASSERT_EQ(LoadRoot(19, 0x7FFF0001, 0), 0);
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	struct Entry {
		bool valid = false, used = false;
		uint32_t page = 0, fc = 0;
	} model[MMU030_ATC_ENTRIES];
	const auto mark = [&model](int index) {
		model[index].used = true;
		if (std::all_of(std::begin(model), std::end(model), [](const Entry &e) { return e.used; })) {
			for (Entry &e : model)
				e.used = false;
			model[index].used = true;
		}
	};
	uint32_t seed = 12345;
	const auto next = [&seed](uint32_t n) {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 16) % n;
	};
	for (int step = 0; step < 3000; step++) {
		SCOPED_TRACE("step " + std::to_string(step));
		// Mostly a few hot pages (hits), now and then one of 40 (misses).
		const uint32_t page = (next(4) == 0 ? next(40) : next(6)) << 12;
		const uint32_t fc = next(2) == 0 ? 5 : 6;
		if (next(9) == 0) {
			EXPECT_EQ(Op(0x3800 | (7 << 5) | 0x10 | fc, page), 0); // PFLUSH #fc,#7,(page)
			for (Entry &e : model)
				if (e.valid && e.fc == fc && e.page == page)
					e.valid = false;
		} else {
			mmu030_get_byte(page, fc);
			int index = -1;
			for (int i = 0; i < MMU030_ATC_ENTRIES && index < 0; i++)
				if (model[i].valid && model[i].page == page && model[i].fc == fc)
					index = i;
			for (int i = 0; i < MMU030_ATC_ENTRIES && index < 0; i++)
				if (!model[i].valid)
					index = i;
			for (int i = 0; i < MMU030_ATC_ENTRIES && index < 0; i++)
				if (!model[i].used)
					index = i;
			mark(index);
			model[index] = {true, model[index].used, page, fc};
		}
		for (int i = 0; i < MMU030_ATC_ENTRIES; i++) {
			const Mmu030AtcEntry &e = mmu030_atc[i];
			ASSERT_EQ(e.valid != 0, model[i].valid) << "entry " << i;
			ASSERT_EQ(((mmu030_atc_recently_used >> i) & 1) != 0, model[i].used) << "entry " << i;
			if (e.valid) {
				ASSERT_EQ(e.logical_page, model[i].page) << "entry " << i;
				ASSERT_EQ(e.function_code, model[i].fc) << "entry " << i;
			}
		}
	}
}

TEST_F(Mmu030, PflushForms)
{
	ASSERT_EQ(LoadRoot(19, 0x7FFF0001, 0), 0);
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	auto load = [] {
		for (uint32_t fc : {1u, 2u, 5u, 6u})
			for (uint32_t page : {0x1000u, 0x2000u})
				mmu030_get_byte(page, fc);
	};
	auto valid = [](uint32_t page, uint32_t fc) {
		for (const Mmu030AtcEntry &e : mmu030_atc)
			if (e.valid && e.function_code == fc && e.logical_page == page)
				return true;
		return false;
	};
	const struct {
		const char *what;
		uint32_t ext, ea;
		bool kept[8]; // fc 1, 2, 5, 6 x page $1000, $2000
	} cases[] = {
		{"PFLUSHA", 0x2400, 0, {false, false, false, false, false, false, false, false}},
		{"PFLUSH #5,#7", 0x3000 | (7 << 5) | 0x10 | 5, 0, {true, true, true, true, false, false, true, true}},
		{"PFLUSH #4,#4: supervisor spaces", 0x3000 | (4 << 5) | 0x10 | 4, 0,
		 {true, true, true, true, false, false, false, false}},
		{"PFLUSH #0,#0: every space", 0x3000 | 0x10, 0, {false, false, false, false, false, false, false, false}},
		{"PFLUSH #1,#7,$1000", 0x3800 | (7 << 5) | 0x10 | 1, 0x1234,
		 {false, true, true, true, true, true, true, true}},
		{"PFLUSH mode 2: logged only", 0x2800, 0, {true, true, true, true, true, true, true, true}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		mmu030_flush_atc_all();
		load();
		EXPECT_EQ(Op(c.ext, c.ea), 0);
		int k = 0;
		for (uint32_t fc : {1u, 2u, 5u, 6u})
			for (uint32_t page : {0x1000u, 0x2000u})
				EXPECT_EQ(valid(page, fc), c.kept[k++]) << "fc " << fc << " page " << page;
	}
	// The function code from D2 and from SFC/DFC.
	mmu030_flush_atc_all();
	load();
	regs.regs[2] = 0xFFFFFF02;
	regs.dfc = 6;
	EXPECT_EQ(Op(0x3000 | (7 << 5) | 0x08 | 2), 0); // fc = D2
	EXPECT_EQ(Op(0x3000 | (7 << 5) | 0x01), 0);     // fc = DFC
	EXPECT_FALSE(valid(0x1000, 2));
	EXPECT_FALSE(valid(0x1000, 6));
	EXPECT_TRUE(valid(0x1000, 5));
}

TEST_F(Mmu030, PloadReadAndWrite)
{
	TwoLevelTree();
	EXPECT_EQ(Op(0x2200 | 0x10 | 5, 0x123456), 0); // PLOADR #5
	EXPECT_EQ(Ram(TABLE_B + 0x23 * 4), 0x40000u | 1 | 0x08);
	const int r = mmu030_find_atc(0x123456, 5, false);
	ASSERT_GE(r, 0);
	EXPECT_FALSE(mmu030_atc[r].modified);
	EXPECT_EQ(Op(0x2000 | 0x10 | 5, 0x123456), 0); // PLOADW #5
	EXPECT_EQ(Ram(TABLE_B + 0x23 * 4), 0x40000u | 1 | 0x18);
	int entries = 0;
	for (const Mmu030AtcEntry &e : mmu030_atc)
		entries += (e.valid && e.logical_page == 0x123000) ? 1 : 0;
	EXPECT_EQ(entries, 1);
}

// PTEST

TEST_F(Mmu030, PtestResults)
{
	TwoLevelTree(0, 0x04); // write-protected page
	// Level 0 looks in the ATC only: nothing there yet.
	EXPECT_EQ(Ptest(0x123456, 5, 0), 0x0400);
	mmu030_get_byte(0x123000, 5);
	// Found from an address in the middle of the page.
	EXPECT_EQ(Ptest(0x123ABC, 5, 0), 0x0800);
	EXPECT_EQ(Ptest(0x123ABC, 1, 0), 0x0400); // another function code
	// Level 7: the whole walk, W and N = 2; the ATC is not changed.
	mmu030_flush_atc_all();
	EXPECT_EQ(Ptest(0x123ABC, 5, 7), 0x0800 | 2);
	EXPECT_LT(mmu030_find_atc(0x123ABC, 5, false), 0);
	// An invalid entry in table A after one descriptor.
	EXPECT_EQ(Ptest(0x223ABC, 5, 7), 0x0400 | 1);
	// Transparent: level 0 reports T, a level above 0 clears An.
	ASSERT_EQ(LoadTt(0, 0x00008107), 0);
	EXPECT_EQ(Ptest(0x123ABC, 5, 0), 0x0040);
	regs.regs[8 + 2] = 0x1234;
	EXPECT_EQ(Ptest(0x123ABC, 5, 3, true, 2), 0);
	EXPECT_EQ(regs.regs[8 + 2], 0u);
	// Level 0 with the A bit is a line-F exception whose frame holds the
	// instruction's address.
	regs.regs[15] = STACK;
	Ptest(0x123ABC, 5, 0, true, 1);
	EXPECT_TRUE(TookException(LINE_F_HANDLER));
	EXPECT_EQ(Ram(regs.regs[15] + 2), PC);
}

// Access functions: the fault record

TEST_F(Mmu030, SpecialStatusWordOfEachAccess)
{
	// Nothing mapped: every translated access faults.
	ASSERT_EQ(LoadRoot(19, 0x7FFF0002, TABLE_A), 0);
	SetRam(TABLE_A, 0);
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	const struct {
		const char *what;
		std::function<void()> access;
		uint16_t ssw;
		uint32_t read;
	} cases[] = {
		{"user data long write", [] { mmu030_put_long(0x1000, 0, 1); }, 0x0301, 0},
		{"supervisor data byte read", [] { mmu030_get_byte(0x1000, 5); }, 0x0355, 1},
		// The 68030 reads the instruction stream in longs: a word of it too.
		{"user program word read", [] { mmu030_get_iword(0x1000, 2); }, 0x5042, 1},
		{"supervisor program long read", [] { mmu030_get_ilong(0x1000, 6); }, 0x5046, 1},
		{"supervisor data word write", [] { mmu030_put_word(0x1000, 0, 5); }, 0x0325, 0},
		{"user data byte write", [] { mmu030_put_byte(0x1000, 0, 1); }, 0x0311, 0},
		{"user data word read", [] { mmu030_get_word(0x1000, 1); }, 0x0361, 1},
		// An operand cycle in program space (a MOVES with SFC or DFC 2 or 6)
		// is a data cycle: DF, not a fault of the instruction stream.
		{"MOVES long read, user program space", [] { mmu030_get_long(0x1000, 2); }, 0x0342, 1},
		{"MOVES word write, supervisor program space", [] { mmu030_put_word(0x1000, 0, 6); }, 0x0326, 0},
		{"MOVES byte write, user program space", [] { mmu030_put_byte(0x1000, 0, 2); }, 0x0312, 0},
		{"locked byte read, table search ran", [] { mmu030_get_locked(0x1000, 0); }, 0x03D5, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		mmu030_flush_atc_all();
		EXPECT_TRUE(Faults(c.access));
		EXPECT_EQ(regs.mmu_ssw, c.ssw);
		EXPECT_EQ(regs.mmu_fault_addr, 0x1000u);
		EXPECT_EQ(mmu030_data_fault_address, 0x1000u);
		EXPECT_EQ(mmu030_fault_read, c.read);
	}
	// A locked access whose entry is already in the ATC reports SIZE 00.
	EXPECT_TRUE(Faults([] { mmu030_get_locked(0x1000, 1); }));
	EXPECT_EQ(regs.mmu_ssw, 0x03C5u);
	// Without a recovery point a faulting read gives 0 and a write is not made.
	EXPECT_EQ(mmu030_get_long(0x1000, 5), 0u);
	EXPECT_EQ(mmu_try_depth(), 0);
}

TEST_F(Mmu030, PageCrossingAccesses)
{
	// Page $122 valid (at $40000), page $123 invalid.
	ASSERT_EQ(LoadRoot(19, 0x7FFF0002, TABLE_A), 0);
	SetRam(TABLE_A + 4, TABLE_B | 2);
	SetRam(TABLE_B + 4 * 0x22, 0x40000 | 1);
	SetRam(TABLE_B + 4 * 0x23, 0);
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	m68k_select_access_funcs();
	// A long read whose second word lies in the invalid page reports the
	// second word's address.
	EXPECT_TRUE(Faults([] { x_get_long(0x122FFE); }));
	EXPECT_EQ(regs.mmu_fault_addr, 0x123000u);
	EXPECT_EQ(regs.mmu_ssw & 0x0340, 0x0340);
	// An odd long: four bytes, the second byte faults.
	EXPECT_TRUE(Faults([] { x_get_long(0x122FFF); }));
	EXPECT_EQ(regs.mmu_fault_addr, 0x123000u);
	// A write keeps the whole value for the frame; its first part is made.
	regs.wb3_data = 0;
	EXPECT_TRUE(Faults([] { x_put_long(0x122FFE, 0xCAFEBABE); }));
	EXPECT_EQ(regs.wb3_data, 0xCAFEBABEu);
	EXPECT_EQ(Memory_LoadBE16(AtariMemory + 0x40FFE), 0xCAFEu);
	EXPECT_EQ(mmu_try_depth(), 0);
	// Within one page nothing crosses.
	SetRam(0x40FF0, 0x01020304);
	EXPECT_EQ(x_get_long(0x122FF0), 0x01020304u);
	EXPECT_EQ(x_get_word(0x122FF1), 0x0203u);
}

TEST_F(Mmu030, LockedReadOnAWriteProtectedPageFaultsBeforeReading)
{
	TwoLevelTree(0, 0x04);
	AtariMemory[0x40456] = 0x12;
	regs.s = 1;
	EXPECT_TRUE(Faults([] { mmu030_get_locked(0x123456, 0); }));
	EXPECT_EQ(regs.mmu_ssw & 0x80, 0x80);  // RM
	EXPECT_EQ(regs.mmu_ssw & 0x40, 0x40);  // the read
	EXPECT_EQ(AtariMemory[0x40456], 0x12); // nothing written
	// A plain read passes.
	EXPECT_EQ(mmu030_get_byte(0x123456, 5), 0x12u);
}

// A bank's bus error outside an access of the MMU: the CPU's mode with the
// bank's space, at the bank's address.
TEST_F(Mmu030, BusErrorFromAMemoryBank)
{
	mmu_note_access(0x1000, 0x1000); // another page
	regs.s = 0;
	EXPECT_TRUE(Faults([] { m68k_bus_error(0x90004, 1, 2, 1); }));
	EXPECT_EQ(regs.mmu_ssw, 0x0361u); // data read, word, user data
	EXPECT_EQ(regs.mmu_fault_addr, 0x90004u);
	regs.s = 1;
	EXPECT_TRUE(Faults([] { m68k_bus_error(0x90008, 0, 3, 6); }));
	EXPECT_EQ(regs.mmu_ssw, 0x5006u); // program write, long, supervisor program
	EXPECT_EQ(mmu030_fault_read, 0u);
}

// A bank's bus error on an access through a page that maps onto the
// bus-error space: the logical address the program used, with the
// access's function code and space (a MOVES with SFC 1, a fetch).
TEST_F(Mmu030, BusErrorOfATranslatedAccessNamesTheLogicalAddress)
{
	ASSERT_EQ(LoadRoot(19, 0x7FFF0001, 0x00080000), 0); // everything at +$80000
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	ASSERT_TRUE(memory_region_bus_error(0x500000));
	EXPECT_TRUE(Faults([] { mmu030_get_word(0x480010, 1); }));
	EXPECT_EQ(regs.mmu_fault_addr, 0x480010u);
	EXPECT_EQ(mmu030_data_fault_address, 0x480010u);
	EXPECT_EQ(regs.mmu_ssw, 0x0361u); // data read, word, user data
	EXPECT_TRUE(Faults([] { mmu030_put_long(0x480020, 0, 5); }));
	EXPECT_EQ(regs.mmu_fault_addr, 0x480020u);
	EXPECT_EQ(regs.mmu_ssw, 0x0305u); // data write, long, supervisor data
	EXPECT_TRUE(Faults([] { mmu030_get_iword(0x480030, 6); }));
	EXPECT_EQ(regs.mmu_fault_addr, 0x480030u);
	EXPECT_EQ(regs.mmu_ssw, 0x5046u); // stage B, read, long (the fetch's), supervisor program
}

// The prefetch across a change of TC's enable bit

TEST_F(Mmu030, TcEnableKeepsTheWordPrefetchedUnderTheOldMapping)
{
	ASSERT_EQ(LoadRoot(19, 0x7FFF0001, 0x00080000), 0); // everything at +$80000
	const struct {
		const char *what;
		uint16_t first, second, expected;
	} cases[] = {
		{"the next word", 0x7001, 0x7002, 0x7001},
		{"a NOP is skipped", 0x4E71, 0x7002, 0x7002},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		mmu030_state.enabled = 0;
		Memory_StoreBE16(AtariMemory + PC + 4, c.first);
		Memory_StoreBE16(AtariMemory + PC + 6, c.second);
		ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
		EXPECT_EQ(mmu030_state.fake_prefetch, c.expected);
		EXPECT_EQ(mmu030_state.fake_prefetch_physical, PC + 4);
		// Under the new mapping the instruction's page lies elsewhere: the
		// next opcode is that word, once.
		uint32_t opcode = 0;
		EXPECT_TRUE(mmu030_take_fake_prefetch(PC + 4, opcode));
		EXPECT_EQ(opcode, c.expected);
		EXPECT_FALSE(mmu030_take_fake_prefetch(PC + 4, opcode));
	}
	// A mapping that leaves the instruction where it was fetches anew.
	mmu030_state.enabled = 0;
	ASSERT_EQ(LoadRoot(19, 0x7FFF0001, 0), 0);
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	ASSERT_GE(mmu030_state.fake_prefetch, 0);
	uint32_t opcode = 0;
	EXPECT_FALSE(mmu030_take_fake_prefetch(PC + 4, opcode));
	EXPECT_LT(mmu030_state.fake_prefetch, 0);
	ASSERT_EQ(LoadRoot(19, 0x7FFF0001, 0x00080000), 0);
	ASSERT_EQ(LoadTc(TC_2LEVEL), 0);
	// Turning translation off refreshes it under the mapping still on.
	ASSERT_EQ(LoadTc(0), 0);
	EXPECT_EQ(mmu030_state.fake_prefetch_physical, PC + 4 + 0x80000);
}

} // namespace
