// The 68040/68060 MMU over real page tables in ST RAM: the table search
// (descriptor types, write protection, used/modified write-back, 4 KB and
// 8 KB pages), transparent translation, both ATCs and the PFLUSH forms,
// PTEST and PLPA, and the fault reports of the 68040 (SSW, write-back
// status) and the 68060 (FSLW), including the page-crossing, MOVES, locked
// and stack accesses.
#include "cpu/mmu040.h"

#include <gtest/gtest.h>

#include <functional>

#include "cpu/cpuconfig.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/mmuop.h"
#include "cpu/runloop.h"
#include "cpu/exceptions.h"
#include "fault_bank.h"
#include "memory.h"
#include "support/cpucore.h"

namespace {

// Table memory: root, pointer and page tables, and the page frames
constexpr uint32_t ROOT = 0x10000;     // 128 root descriptors, 512 bytes
constexpr uint32_t POINTERS = 0x10200; // 128 pointer descriptors
constexpr uint32_t PAGES = 0x10400;    // 64 (4 KB) or 32 (8 KB) page descriptors
constexpr uint32_t USER_ROOT = 0x11000;
constexpr uint32_t FRAME_A = 0x40000;  // physical pages
constexpr uint32_t FRAME_B = 0x42000;

// Descriptor bits
constexpr uint32_t RESIDENT = 3, W = 4, U = 8, M = 0x10, S = 0x80, G = 0x400;

uint32_t Peek(uint32_t a) { return Memory_LoadBE32(AtariMemory + a); }
void Poke(uint32_t a, uint32_t v) { Memory_StoreBE32(AtariMemory + a, v); }

class Mmu040 : public CpuCoreTest {
protected:
	void SetUp() override
	{
		CpuCoreTest::SetUp();
		saved_mmu_ = mmu040;
		// 24-bit banks: every logical address below has physical memory.
		Memory_InitMap(0x100000, 0, 0xE00000);
		Configure(68040);
		for (uint32_t a = ROOT; a < 0x12000; a += 4)
			Poke(a, 0);
	}
	void TearDown() override
	{
		mmu040 = saved_mmu_;
		CpuCoreTest::TearDown();
		mmu_bind_physical_access();
	}
	void Configure(uint32_t model)
	{
		current_cpu_config.cpu_model = model;
		current_cpu_config.cpu_level = model == 68060 ? 5 : 4;
		current_cpu_config.mmu_model = model;
		m68k_select_access_funcs();
		mmu_reset();
		regs.srp = ROOT;
		regs.urp = USER_ROOT;
		regs.s = 1;
		mmu_set_super(true);
	}
	static void Enable(bool page8k = false)
	{
		regs.tc = page8k ? 0xC000 : 0x8000;
		mmu_write_tc(regs.tc);
	}
	// Maps the page of `logical` to `physical` in the tree at `root` with
	// the page descriptor's extra bits; root and pointer flags on request.
	static void Map(uint32_t logical, uint32_t physical, uint32_t page_bits, uint32_t root = ROOT,
	                uint32_t root_bits = RESIDENT, uint32_t pointer_bits = RESIDENT)
	{
		const uint32_t pointers = root == ROOT ? POINTERS : POINTERS + 0x1000;
		const uint32_t pages = root == ROOT ? PAGES : PAGES + 0x1000;
		Poke(root + ((logical >> 23) & 0x1FC), pointers | root_bits);
		Poke(pointers + ((logical >> 16) & 0x1FC), pages | pointer_bits);
		Poke(PageDescriptor(logical, pages), physical | page_bits);
	}
	static uint32_t PageDescriptor(uint32_t logical, uint32_t pages = PAGES)
	{
		return mmu040.page8k ? pages + ((logical >> 11) & 0x7C) : pages + ((logical >> 10) & 0xFC);
	}
	// Runs `work` under a recovery point; true when it faulted.
	static bool Faults(const std::function<void()> &work)
	{
		const int depth = mmu_try_depth();
		bool faulted = false;
		mmu_try_push();
		try {
			work();
			mmu_try_pop();
		} catch (const CpuFault &) {
			mmu_try_pop();
			faulted = true;
		}
		EXPECT_EQ(mmu_try_depth(), depth);
		return faulted;
	}
	static void InUserMode()
	{
		regs.s = 0;
		mmu_set_super(false);
	}
	Mmu040State saved_mmu_{};
};

constexpr uint32_t LOGICAL = 0x00345000; // root 0, pointer 13, page 5 (4 KB)

TEST_F(Mmu040, DisabledTranslatesEveryAddressToItselfWithoutConsultingTt)
{
	regs.dtt0 = 0x0000C004; // would write-protect everything if consulted
	mmu_update_tt_enabled();
	Poke(0x1234, 0x11223344);
	EXPECT_EQ(x_get_long(0x1234), 0x11223344u);
	EXPECT_FALSE(Faults([] { x_put_long(0x1234, 0x55667788); }));
	EXPECT_EQ(Peek(0x1234), 0x55667788u);
}

// The table search: what a first access finds and writes back.
TEST_F(Mmu040, TableSearchByDescriptorKind)
{
	struct Case {
		const char *name;
		uint32_t root_bits, pointer_bits, page_bits;
		bool write, user;
		uint32_t status;    // 0: the access succeeds
		uint32_t page_after; // page descriptor's flag bits in memory afterwards
	} cases[] = {
		{"read sets U only", RESIDENT, RESIDENT, 1, false, false, 0, 1 | U},
		{"write sets U and M", RESIDENT, RESIDENT, 1, true, false, 0, 1 | U | M},
		{"resident type 11", RESIDENT, RESIDENT, 3, false, false, 0, 3 | U},
		{"page invalid", RESIDENT, RESIDENT, 0, false, false, MMU_FSLW_PF, 0},
		{"pointer not resident", RESIDENT, 0, 1, false, false, MMU_FSLW_PTB, 1},
		{"root not resident", 0, RESIDENT, 1, false, false, MMU_FSLW_PTA, 1},
		{"write-protected page", RESIDENT, RESIDENT, 1 | W, true, false, MMU_FSLW_WP, 1 | W | U},
		{"W in the pointer protects the page below", RESIDENT, RESIDENT | W, 1, true, false, MMU_FSLW_WP, 1 | U},
		{"W in the root protects the page below", RESIDENT | W, RESIDENT, 1, true, false, MMU_FSLW_WP, 1 | U},
		{"W in the pointer lets reads through", RESIDENT, RESIDENT | W, 1, false, false, 0, 1 | U},
		{"user access to a supervisor page", RESIDENT, RESIDENT, 1 | S, false, true, MMU_FSLW_SP, 1 | S | U},
		{"supervisor access to a supervisor page", RESIDENT, RESIDENT, 1 | S, false, false, 0, 1 | S | U},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		mmu_reset();
		Enable();
		const uint32_t root = c.user ? USER_ROOT : ROOT;
		Map(LOGICAL, FRAME_A, c.page_bits, root, c.root_bits, c.pointer_bits);
		if (c.user)
			InUserMode();
		else
			mmu_set_super(true);
		Poke(FRAME_A + 0x10, 0xCAFEF00D);
		uint32_t value = 0;
		const bool faulted = Faults([&] {
			if (c.write)
				x_put_long(LOGICAL + 0x10, 0x12345678);
			else
				value = x_get_long(LOGICAL + 0x10);
		});
		EXPECT_EQ(faulted, c.status != 0);
		if (c.status == 0) {
			EXPECT_EQ(c.write ? Peek(FRAME_A + 0x10) : value, c.write ? 0x12345678u : 0xCAFEF00Du);
		} else {
			EXPECT_EQ(regs.mmu_ssw & MMU_SSW_ATC, MMU_SSW_ATC);
			EXPECT_EQ(regs.mmu_fault_addr, LOGICAL + 0x10);
			// The status bits of the search, in the 68060 report
			Configure(68060);
			Enable();
			if (c.user)
				InUserMode();
			EXPECT_TRUE(Faults([&] {
				if (c.write)
					x_put_long(LOGICAL + 0x10, 0);
				else
					x_get_long(LOGICAL + 0x10);
			}));
			EXPECT_EQ(regs.fslw & 0x1FC0, c.status);
			Configure(68040);
		}
		const uint32_t pages = c.user ? PAGES + 0x1000 : PAGES;
		EXPECT_EQ(Peek(PageDescriptor(LOGICAL, pages)) & 0xFFF, c.page_after);
		regs.s = 1;
	}
}

TEST_F(Mmu040, WriteCachesModifiedSoTheNextWriteHitsWithoutSearch)
{
	Enable();
	Map(LOGICAL, FRAME_A, 1);
	ASSERT_FALSE(Faults([] { x_put_word(LOGICAL, 0x1111); }));
	// The tables go away; the ATC entry still allows the write.
	Poke(PageDescriptor(LOGICAL), 0);
	EXPECT_FALSE(Faults([] { x_put_word(LOGICAL + 2, 0x2222); }));
	EXPECT_EQ(Peek(FRAME_A), 0x11112222u);
}

TEST_F(Mmu040, ReadThenWriteSearchesOnceMoreToSetModified)
{
	Enable();
	Map(LOGICAL, FRAME_A, 1);
	ASSERT_FALSE(Faults([] { x_get_word(LOGICAL); }));
	EXPECT_EQ(Peek(PageDescriptor(LOGICAL)) & (U | M), U);
	ASSERT_FALSE(Faults([] { x_put_word(LOGICAL, 0x3333); }));
	EXPECT_EQ(Peek(PageDescriptor(LOGICAL)) & (U | M), U | M);
	// Root and pointer descriptors got U on the first search.
	EXPECT_EQ(Peek(ROOT) & U, U);
	EXPECT_EQ(Peek(POINTERS + ((LOGICAL >> 16) & 0x1FC)) & U, U);
}

TEST_F(Mmu040, IndirectPageDescriptors)
{
	constexpr uint32_t TARGET = 0x11800;
	struct Case {
		uint32_t target; // descriptor the indirect one points to
		uint32_t status;
	} cases[] = {
		{FRAME_B | 1, 0},
		{0x11900 | 2, MMU_FSLW_IL},
		{FRAME_B, MMU_FSLW_PF},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.target);
		Configure(68060);
		Enable();
		Map(LOGICAL, TARGET, 2); // indirect: bits 31-2 address the real descriptor
		Poke(TARGET, c.target);
		Poke(FRAME_B + 4, 0xABCD0123);
		uint32_t value = 0;
		EXPECT_EQ(Faults([&] { value = x_get_long(LOGICAL + 4); }), c.status != 0);
		if (c.status == 0) {
			EXPECT_EQ(value, 0xABCD0123u);
			EXPECT_EQ(Peek(TARGET) & U, U); // the write-back goes to the real descriptor
		} else {
			EXPECT_EQ(regs.fslw & 0x1FC0, c.status);
		}
	}
}

TEST_F(Mmu040, EightKilobytePages)
{
	Enable(true);
	// Address bits 17-13 index the page table: pages 0x2000 apart use
	// consecutive descriptors, and the offset keeps bit 12.
	Map(0x00346000, FRAME_A, 1);
	Map(0x00348000, FRAME_B, 1);
	EXPECT_EQ(PageDescriptor(0x00348000) - PageDescriptor(0x00346000), 4u);
	Poke(FRAME_A + 0x1004, 0xA1A2A3A4);
	Poke(FRAME_B + 0x1004, 0xB1B2B3B4);
	EXPECT_EQ(x_get_long(0x00347004), 0xA1A2A3A4u);
	EXPECT_EQ(x_get_long(0x00349004), 0xB1B2B3B4u);
	// Set index from bits 16-13
	EXPECT_EQ(mmu_atc_set(0x00346000), 3u);
	EXPECT_EQ(mmu_atc_set(0x00347FFF), 3u);
}

TEST_F(Mmu040, TransparentTranslationMatching)
{
	struct Case {
		uint32_t tt;
		uint32_t address;
		bool super;
		bool matches;
	} cases[] = {
		{0x0000C000, 0x00045000, true, true},   // base 0, both modes
		{0x0000C000, 0x01045000, true, false},  // address bit 24 differs
		{0x0001C000, 0x01045000, true, true},   // ... but masked
		{0x12008000, 0x12045000, false, true},  // user only
		{0x12008000, 0x12045000, true, false},
		{0x1200A000, 0x12045000, true, true},   // supervisor only
		{0x1200A000, 0x12045000, false, false},
		{0x12004000, 0x12045000, true, false},  // E clear
		{0x100FC000, 0x1F045000, false, true},  // low nibble masked
		{0x100FC000, 0x2F045000, false, false},
	};
	Enable(); // no tables: a translated access would fault
	for (const Case &c : cases) {
		SCOPED_TRACE(c.tt);
		regs.dtt0 = 0;
		regs.dtt1 = c.tt; // DTT1 is consulted after DTT0
		mmu_update_tt_enabled();
		mmu_set_super(c.super);
		Poke(c.address & 0xFFFFFF, 0x600DF00D);
		uint32_t value = 0;
		const bool faulted = Faults([&] { value = x_get_long(c.address); });
		EXPECT_EQ(faulted, !c.matches);
		if (c.matches) {
			EXPECT_EQ(value, 0x600DF00Du);
		}
		// PTEST reports the match as T and R
		regs.dfc = c.super ? 5 : 1;
		m68k_areg(0) = c.address;
		mmu_execute_op(0xF568); // PTESTR (A0)
		EXPECT_EQ(regs.mmusr == 3, c.matches);
	}
}

TEST_F(Mmu040, WriteThroughWriteProtectedTransparentRegion)
{
	regs.dtt0 = 0x0000C004;
	mmu_update_tt_enabled();
	Enable();
	EXPECT_FALSE(Faults([] { x_get_word(0x2000); }));
	EXPECT_TRUE(Faults([] { x_put_word(0x2000, 0xBEEF); }));
	EXPECT_EQ(regs.wb3_data, 0xBEEFu);
	EXPECT_EQ(regs.mmu_ssw, MMU_SSW_ATC | 0x40 | 5);
	// The instruction TT registers do not cover data.
	regs.dtt0 = 0;
	regs.itt0 = 0x0000C000;
	mmu_update_tt_enabled();
	EXPECT_TRUE(Faults([] { x_get_word(0x2000); }));
	Configure(68060);
	regs.dtt0 = 0x0000C004;
	mmu_update_tt_enabled();
	Enable();
	EXPECT_TRUE(Faults([] { x_put_byte(0x2001, 1); }));
	EXPECT_EQ(regs.fslw, 0x00A50000u | MMU_FSLW_TTR);
}

TEST_F(Mmu040, SupervisorAndUserTranslationsOccupyDifferentEntries)
{
	Enable();
	Map(LOGICAL, FRAME_A, 1);
	Map(LOGICAL, FRAME_B, 1, USER_ROOT);
	Poke(FRAME_A, 0xAAAAAAAA);
	Poke(FRAME_B, 0xBBBBBBBB);
	EXPECT_EQ(x_get_long(LOGICAL), 0xAAAAAAAAu);
	InUserMode();
	EXPECT_EQ(x_get_long(LOGICAL), 0xBBBBBBBBu);
	mmu_set_super(true);
	EXPECT_EQ(x_get_long(LOGICAL), 0xAAAAAAAAu);
	EXPECT_NE(mmu_atc_probe(LOGICAL, MMU_ATC_DATA, 0), nullptr);
	EXPECT_NE(mmu_atc_probe(LOGICAL, MMU_ATC_DATA, 0x80000000u), nullptr);
	EXPECT_EQ(mmu_atc_probe(LOGICAL, MMU_ATC_INSTRUCTION, 0x80000000u), nullptr);
}

TEST_F(Mmu040, ReplacementFillsTheFourWaysInTurn)
{
	Enable();
	// Five pages of one set (64 KB apart with 4 KB pages)
	for (uint32_t i = 0; i < 5; i++)
		Map(LOGICAL + i * 0x10000, FRAME_A, 1);
	for (uint32_t i = 0; i < 4; i++)
		x_get_long(LOGICAL + i * 0x10000);
	for (uint32_t i = 0; i < 4; i++)
		EXPECT_NE(mmu_atc_probe(LOGICAL + i * 0x10000, MMU_ATC_DATA, 0x80000000u), nullptr);
	x_get_long(LOGICAL + 4 * 0x10000); // replaces the first filled way
	EXPECT_EQ(mmu_atc_probe(LOGICAL, MMU_ATC_DATA, 0x80000000u), nullptr);
	EXPECT_NE(mmu_atc_probe(LOGICAL + 0x10000, MMU_ATC_DATA, 0x80000000u), nullptr);
}

TEST_F(Mmu040, PflushForms)
{
	constexpr uint32_t OTHER = LOGICAL + 0x1000;
	struct Case {
		const char *name;
		uint32_t opcode;
		bool global_kept, other_kept;
	} cases[] = {
		{"PFLUSHN (A0)", 0xF500, true, true},
		{"PFLUSH (A0)", 0xF508, false, true},
		{"PFLUSHAN", 0xF510, true, false},
		{"PFLUSHA", 0xF518, false, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		mmu_reset();
		Enable();
		Map(LOGICAL, FRAME_A, 1 | G);
		Map(OTHER, FRAME_B, 1);
		// The global page in the data ATC, the same page's user translation
		// (not global) and another page
		x_get_long(LOGICAL);
		x_get_long(OTHER);
		Map(LOGICAL, FRAME_A, 1, USER_ROOT);
		InUserMode();
		x_get_long(LOGICAL);
		mmu_set_super(true);
		regs.dfc = 5;
		m68k_areg(0) = LOGICAL;
		mmu_execute_op(c.opcode);
		EXPECT_EQ(mmu_atc_probe(LOGICAL, MMU_ATC_DATA, 0x80000000u) != nullptr, c.global_kept);
		EXPECT_EQ(mmu_atc_probe(OTHER, MMU_ATC_DATA, 0x80000000u) != nullptr, c.other_kept);
		// The user entry is another privilege: only the PFLUSHA forms reach it
		const bool user_kept = c.opcode < 0xF510;
		EXPECT_EQ(mmu_atc_probe(LOGICAL, MMU_ATC_DATA, 0) != nullptr, user_kept);
	}
}

TEST_F(Mmu040, TcWriteWithTheSameValueEmptiesTheAtcs)
{
	Enable();
	Map(LOGICAL, FRAME_A, 1);
	x_get_long(LOGICAL);
	ASSERT_NE(mmu_atc_probe(LOGICAL, MMU_ATC_DATA, 0x80000000u), nullptr);
	mmu_write_tc(regs.tc);
	EXPECT_EQ(mmu_atc_probe(LOGICAL, MMU_ATC_DATA, 0x80000000u), nullptr);
}

TEST_F(Mmu040, PtestResults)
{
	Enable();
	struct Case {
		const char *name;
		uint32_t page_bits;
		uint32_t opcode; // PTESTW/PTESTR (A0)
		uint32_t dfc;
		uint32_t mmusr;
	} cases[] = {
		{"resident page, read", 1 | G | S, 0xF568, 5, FRAME_A | G | S | 1},
		{"resident page, write sets M", 1, 0xF548, 5, FRAME_A | M | 1},
		{"write-protected page", 1 | W, 0xF548, 5, FRAME_A | W | 1},
		{"supervisor page tested for the user: resident, S", 1 | S, 0xF568, 1, FRAME_A | S | 1},
		{"invalid page: neither resident nor a bus error", 0, 0xF568, 5, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Map(LOGICAL, FRAME_A, c.page_bits);
		Map(LOGICAL, FRAME_A, c.page_bits, USER_ROOT);
		regs.dfc = c.dfc;
		m68k_areg(0) = LOGICAL + 0x123;
		mmu_execute_op(c.opcode);
		EXPECT_EQ(regs.mmusr, c.mmusr);
	}
	// A root descriptor that is not resident: no B either.
	regs.dfc = 5;
	Poke(ROOT + ((LOGICAL >> 23) & 0x1FC), 0);
	mmu_execute_op(0xF568);
	EXPECT_EQ(regs.mmusr, 0u);
	// A bus error in the search: MMUSR 0x800, nothing unwinds.
	regs.srp = 0x200000;
	fault_bank::Install(0x20, fault_bank::Faults::Reads);
	m68k_areg(0) = LOGICAL;
	EXPECT_FALSE(Faults([] { mmu_execute_op(0xF568); }));
	EXPECT_EQ(regs.mmusr, 0x800u);
	Memory_InitMap(0x100000, 0, 0xE00000);
}

TEST_F(Mmu040, BusErrorDuringTheSearchIsTwe)
{
	for (uint32_t model : {68040u, 68060u}) {
		SCOPED_TRACE(model);
		Configure(model);
		Enable();
		regs.srp = 0x200000;
		fault_bank::Install(0x20, fault_bank::Faults::Reads);
		EXPECT_TRUE(Faults([] { x_get_long(LOGICAL); }));
		if (model == 68060)
			EXPECT_EQ(regs.fslw & 0xFFFF, MMU_FSLW_TWE);
		else
			EXPECT_EQ(regs.mmu_ssw & MMU_SSW_ATC, MMU_SSW_ATC);
		EXPECT_EQ(regs.mmu_fault_addr, LOGICAL);
		Memory_InitMap(0x100000, 0, 0xE00000);
	}
}

TEST_F(Mmu040, PlpaTranslatesAnOrFaults)
{
	Configure(68060);
	Enable();
	Map(LOGICAL, FRAME_A, 1 | W);
	regs.dfc = 5;
	m68k_areg(1) = LOGICAL + 0x234;
	mmu_execute_op(0xF5C9); // PLPAR (A1)
	EXPECT_EQ(m68k_areg(1), FRAME_A + 0x234);
	m68k_areg(1) = LOGICAL + 0x234;
	EXPECT_TRUE(Faults([] { mmu_execute_op(0xF589); })); // PLPAW (A1): write-protected
	EXPECT_EQ(m68k_areg(1), LOGICAL + 0x234u);
	EXPECT_EQ(regs.fslw, 0x00850000u | 0x00200000u | MMU_FSLW_WP); // write, byte, TM 5
	// Inside a TT region An stays as it is.
	regs.dtt0 = 0x0000C000;
	mmu_update_tt_enabled();
	m68k_areg(1) = 0x00777000;
	mmu_execute_op(0xF5C9);
	EXPECT_EQ(m68k_areg(1), 0x00777000u);
}

TEST_F(Mmu040, Fault040ReportsOfDataWrites)
{
	Enable(); // no tables
	struct Case {
		bool super;
		uint16_t ssw;
		uint8_t wb3s;
	} cases[] = {{false, 0x0441, 0xC1}, {true, 0x0445, 0xC5}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.super);
		Map(LOGICAL, FRAME_A, 0, c.super ? ROOT : USER_ROOT);
		mmu_set_super(c.super);
		EXPECT_TRUE(Faults([] { x_put_word(LOGICAL + 6, 0x1234); }));
		EXPECT_EQ(regs.mmu_ssw, c.ssw);
		EXPECT_EQ(regs.wb3_status, c.wb3s);
		EXPECT_EQ(regs.wb2_status, 0);
		EXPECT_EQ(regs.wb3_data, 0x1234u);
		EXPECT_EQ(regs.mmu_fault_addr, LOGICAL + 6);
	}
	// A read: RW, no write-back
	mmu_set_super(true);
	EXPECT_TRUE(Faults([] { x_get_byte(LOGICAL + 1); }));
	EXPECT_EQ(regs.mmu_ssw, MMU_SSW_ATC | MMU_SSW_RW | 0x20 | 5);
	EXPECT_EQ(regs.wb3_status, 0);
}

TEST_F(Mmu040, Fault040LockedAndMoves)
{
	Enable();
	Map(LOGICAL, FRAME_A, 0);
	Map(LOGICAL, FRAME_A, 0, USER_ROOT);
	// A locked read: LK set, and a read (RW)
	EXPECT_TRUE(Faults([] { mmu_get_locked(LOGICAL, 2); }));
	EXPECT_EQ(regs.mmu_ssw, MMU_SSW_ATC | MMU_SSW_LK | MMU_SSW_RW | 5);
	EXPECT_EQ(mmu040.locked, 0);
	// MOVES: TT and TM from SFC
	struct Case {
		uint32_t sfc;
		uint16_t tt_tm;
	} cases[] = {{2, 0x00}, {3, 0x13}, {1, 0x01}, {5, 0x05}, {7, 0x17}, {0, 0x10}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.sfc);
		regs.sfc = c.sfc;
		EXPECT_TRUE(Faults([] { mmu_moves_get_byte(LOGICAL); }));
		EXPECT_EQ(regs.mmu_ssw & 0x1F, c.tt_tm);
		EXPECT_EQ(cpu_alternate_fc, -1);
	}
	// Afterwards an ordinary fault has its own function code.
	EXPECT_TRUE(Faults([] { x_get_byte(LOGICAL); }));
	EXPECT_EQ(regs.mmu_ssw & 0x1F, 0x05);
	// MOVES with SFC = 2 used the user tables of the data ATC.
	Map(LOGICAL, FRAME_B, 1, USER_ROOT);
	Poke(FRAME_B, 0x5A000000);
	regs.sfc = 2;
	EXPECT_EQ(mmu_moves_get_byte(LOGICAL), 0x5Au);
	EXPECT_NE(mmu_atc_probe(LOGICAL, MMU_ATC_DATA, 0), nullptr);
}

TEST_F(Mmu040, Fault060Reports)
{
	Configure(68060);
	Enable();
	Map(LOGICAL, FRAME_A, 1 | W);
	struct Case {
		const char *name;
		std::function<void()> access;
		uint32_t fslw;
	} cases[] = {
		{"long read", [] { x_get_long(LOGICAL + 0x1000); }, 0x01050000u | MMU_FSLW_PF},
		{"word write", [] { x_put_word(LOGICAL, 1); }, 0x00C50000u | MMU_FSLW_WP},
		{"byte write", [] { x_put_byte(LOGICAL, 1); }, 0x00A50000u | MMU_FSLW_WP},
		{"TAS write", [] { mmu_put_locked(LOGICAL, 0x80, 0); },
		 0x01A50000u | MMU_FSLW_LK | MMU_FSLW_WP}, // RW = 11, LK
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_TRUE(Faults(c.access));
		EXPECT_EQ(regs.fslw, c.fslw);
	}
}

TEST_F(Mmu040, Fault060InstructionFetchReportsTheInstruction)
{
	Configure(68060);
	Enable();
	// The opcode word itself: IO without MA, a long (the 68060 reads the
	// instruction stream in longs)
	regs.instr_pc = LOGICAL;
	regs.pc = LOGICAL;
	EXPECT_TRUE(Faults([] { x_prefetch_word(0); }));
	EXPECT_EQ(regs.fslw, 0x01068000u | MMU_FSLW_PTA);
	EXPECT_EQ(regs.mmu_fault_addr, LOGICAL);
	// An extension word in the page after the opcode's: IO and MA (a later
	// fetch of the instruction), still the instruction's address
	regs.instr_pc = LOGICAL - 2;
	EXPECT_TRUE(Faults([] { x_fetch_next_word(); }));
	EXPECT_EQ(regs.fslw, 0x01068000u | MMU_FSLW_PTA | MMU_FSLW_MA);
	EXPECT_EQ(regs.mmu_fault_addr, LOGICAL - 2);
	EXPECT_EQ(regs.pc, LOGICAL);
}

// A long at a page's last two bytes, the next page unmapped.
TEST_F(Mmu040, PageCrossingAccesses)
{
	constexpr uint32_t LAST = LOGICAL + 0xFFE;
	for (uint32_t model : {68040u, 68060u}) {
		SCOPED_TRACE(model);
		Configure(model);
		Enable();
		Map(LOGICAL, FRAME_A, 1);
		Poke(PageDescriptor(LOGICAL + 0x1000), 0);
		auto ma = [model] {
			return model == 68040 ? (regs.mmu_ssw & MMU_SSW_MA) != 0 : (regs.fslw & MMU_FSLW_MA) != 0;
		};
		// The second word faults: the whole long's address and MA
		EXPECT_TRUE(Faults([] { x_get_long(LAST); }));
		EXPECT_EQ(regs.mmu_fault_addr, LAST);
		EXPECT_TRUE(ma());
		// The first word faults (the next page mapped, this one not): plain
		Poke(PageDescriptor(LOGICAL), 0);
		Map(LOGICAL + 0x1000, FRAME_B, 1);
		mmu_write_tc(regs.tc);
		EXPECT_TRUE(Faults([] { x_get_long(LAST); }));
		EXPECT_EQ(regs.mmu_fault_addr, LAST);
		EXPECT_FALSE(ma());
		// A write whose first word succeeds and second faults: the first
		// word stays written, WB3D holds the whole long, MA set.
		Map(LOGICAL, FRAME_A, 1);
		Poke(PageDescriptor(LOGICAL + 0x1000), 0);
		mmu_write_tc(regs.tc);
		Poke(FRAME_A + 0xFFC, 0);
		EXPECT_TRUE(Faults([] { x_put_long(LAST, 0x11223344); }));
		EXPECT_EQ(Peek(FRAME_A + 0xFFC), 0x00001122u);
		EXPECT_EQ(regs.wb3_data, 0x11223344u);
		EXPECT_EQ(regs.mmu_fault_addr, LAST);
		EXPECT_TRUE(ma());
		// Mapped on both sides: the bytes join across the frames.
		Map(LOGICAL + 0x1000, FRAME_B, 1);
		mmu_write_tc(regs.tc);
		Poke(FRAME_B, 0x55667788);
		Memory_StoreBE16(AtariMemory + FRAME_A + 0xFFE, 0x1122);
		EXPECT_EQ(x_get_long(LAST), 0x11225566u);
		EXPECT_EQ(x_get_long(LAST + 1), 0x22556677u);
		EXPECT_EQ(x_get_word(LOGICAL + 0xFFF), 0x2255u);
	}
}

TEST_F(Mmu040, RtsAndBsrLeaveA7AndPcWhenTheStackFaults)
{
	Enable();
	Map(LOGICAL, FRAME_A, 1);
	Poke(FRAME_A + 0x100, 0x00123456);
	m68k_areg(7) = LOGICAL + 0x100;
	regs.pc = 0x4000;
	mmu_rts_040();
	EXPECT_EQ(regs.pc, 0x00123456u);
	EXPECT_EQ(m68k_areg(7), LOGICAL + 0x104);
	m68k_areg(7) = LOGICAL + 0x2000; // unmapped
	EXPECT_TRUE(Faults([] { mmu_rts_060(); }));
	EXPECT_EQ(m68k_areg(7), LOGICAL + 0x2000u);
	EXPECT_EQ(regs.pc, 0x00123456u);
	EXPECT_TRUE(Faults([] { mmu_bsr_040(0x4002, 0x100); }));
	EXPECT_EQ(m68k_areg(7), LOGICAL + 0x2000u);
	EXPECT_EQ(regs.pc, 0x00123456u);
	m68k_areg(7) = LOGICAL + 0x104;
	mmu_bsr_060(0x4002, 0x100);
	EXPECT_EQ(m68k_areg(7), LOGICAL + 0x100u);
	EXPECT_EQ(Peek(FRAME_A + 0x100), 0x4002u);
	EXPECT_EQ(regs.pc, 0x00123556u);
}

// A 3- or 5-byte bit field whose trailing byte lies on a protected page:
// nothing is written, so a restarted BFCHG sees the field unchanged.
TEST_F(Mmu040, BitfieldWriteChecksBothPartsFirst)
{
	Configure(68060);
	Enable();
	Map(LOGICAL, FRAME_A, 1);
	Map(LOGICAL + 0x1000, FRAME_B, 1 | W);
	struct Case {
		uint32_t address;
		int32_t offset;
		int width;
	} cases[] = {{LOGICAL + 0xFFE, 4, 16}, {LOGICAL + 0xFFC, 4, 32}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.width);
		Poke(FRAME_A + 0xFFC, 0x12345678);
		Poke(FRAME_B, 0x9ABCDEF0);
		BitfieldNeighbours n{};
		const uint32_t field = mmu_get_bitfield_rmw(c.address, n, c.offset, c.width);
		const uint32_t inverted = ~(field >> (32 - c.width)) & (c.width == 32 ? 0xFFFFFFFFu : (1u << c.width) - 1);
		EXPECT_TRUE(Faults([&] { mmu_put_bitfield_rmw(c.address, n, inverted, c.offset, c.width); }));
		EXPECT_EQ(Peek(FRAME_A + 0xFFC), 0x12345678u);
		EXPECT_EQ(Peek(FRAME_B), 0x9ABCDEF0u);
		EXPECT_NE(regs.fslw & MMU_FSLW_WP, 0u);
	}
	// Writable on both sides: the field is inverted in place.
	Map(LOGICAL + 0x1000, FRAME_B, 1);
	mmu_write_tc(regs.tc);
	Poke(FRAME_A + 0xFFC, 0x12345678);
	Poke(FRAME_B, 0x9ABCDEF0);
	BitfieldNeighbours n{};
	const uint32_t field = mmu_get_bitfield_rmw(LOGICAL + 0xFFE, n, 4, 16);
	EXPECT_EQ(field >> 16, 0x6789u);
	mmu_put_bitfield_rmw(LOGICAL + 0xFFE, n, 0x9876, 4, 16);
	EXPECT_EQ(Peek(FRAME_A + 0xFFC), 0x12345987u);
	EXPECT_EQ(Peek(FRAME_B), 0x6ABCDEF0u);
}

TEST_F(Mmu040, MovemContinuationFromRteAndReset)
{
	Enable();
	Map(LOGICAL, FRAME_A, 1);
	// An access error frame (format 7) on the stack with CM and CT set
	constexpr uint32_t FRAME = LOGICAL + 0x200;
	for (uint32_t i = 0; i < 72; i += 4)
		Poke(FRAME_A + 0x200 + i, 0xEEEEEEEE);
	Poke(FRAME_A + 0x208, 0x00ABC000); // EA
	Poke(FRAME_A + 0x202, 0x00012340); // PC: the MOVEM
	Memory_StoreBE16(AtariMemory + FRAME_A + 0x20C, MMU_SSW_CM | MMU_SSW_CT);
	regs.SpecialFlags = 0;
	mmu_rte_040(FRAME);
	// The continuation is for the MOVEM at the frame's PC.
	EXPECT_EQ(mmu040.movem_resume, 1u);
	EXPECT_EQ(mmu040.movem_resume_address, 0x00ABC000u);
	EXPECT_EQ(mmu040.movem_resume_pc, 0x00012340u);
	// CT asks for the pending trace; nothing past the 60-byte frame is written.
	EXPECT_NE(regs.SpecialFlags & SPCFLAG_DOTRACE, 0u);
	for (uint32_t i = 60; i < 72; i += 4)
		EXPECT_EQ(Peek(FRAME_A + 0x200 + i), 0xEEEEEEEEu);
	// A fault outside a MOVEM reports no continuation; one inside reports
	// the MOVEM's address as EA.
	EXPECT_TRUE(Faults([] { x_get_word(LOGICAL + 0x3000); }));
	EXPECT_EQ(regs.mmu_ssw & MMU_SSW_CM, 0);
	mmu040.movem_continue = 1;
	mmu040.movem_address = 0x00ABC000;
	EXPECT_TRUE(Faults([] { x_get_word(LOGICAL + 0x3000); }));
	EXPECT_EQ(regs.mmu_ssw & MMU_SSW_CM, MMU_SSW_CM);
	EXPECT_EQ(regs.mmu_effective_addr, 0x00ABC000u);
	EXPECT_EQ(mmu040.movem_continue, 0u);
	// A reset clears a continuation left set.
	ASSERT_EQ(mmu040.movem_resume, 1u);
	mmu_reset();
	EXPECT_EQ(mmu040.movem_resume, 0u);
}

TEST_F(Mmu040, Move16LinesAndTheirFaults)
{
	Enable();
	Map(LOGICAL, FRAME_A, 1);
	for (uint32_t i = 0; i < 4; i++)
		Poke(FRAME_A + 0x40 + 4 * i, 0x10101010u * (i + 1));
	mmu_move16_read_line(LOGICAL + 0x4C, mmu_move16_line, true, MMU_SIZE_LINE);
	EXPECT_EQ(mmu_move16_line[0], 0x10101010u);
	EXPECT_EQ(mmu_move16_line[3], 0x40404040u);
	mmu_move16_write_line(LOGICAL + 0x80, mmu_move16_line, true, MMU_SIZE_LINE);
	EXPECT_EQ(Peek(FRAME_A + 0x8C), 0x40404040u);
	// A line write to an unmapped page: the 68040 line-write report
	EXPECT_TRUE(Faults([] { mmu_move16_write_line(LOGICAL + 0x1008, mmu_move16_line, true, MMU_SIZE_LINE); }));
	EXPECT_EQ(regs.mmu_ssw, MMU_SSW_ATC | 0x68 | 5);
	EXPECT_EQ(regs.wb3_status, 0x05);
	EXPECT_EQ(regs.wb2_status, 0xED);
	EXPECT_EQ(regs.wb2_address, LOGICAL + 0x1000u);
	EXPECT_EQ(regs.wb3_data, 0x10101010u);
	// ... and the 68040 access error frame carries the line as PD0-PD3.
	regs.vbr = 0;
	Memory_StoreBE32(AtariMemory + 8, 0x6000);
	regs.regs[15] = 0x8000;
	regs.isp = 0x8000;
	mmu_write_tc(0);
	m68k_take_exception(2);
	const uint32_t frame = m68k_areg(7);
	EXPECT_EQ(frame, 0x8000u - 60);
	EXPECT_EQ(Memory_LoadBE16(AtariMemory + frame + 12), static_cast<uint32_t>(MMU_SSW_ATC | 0x68 | 5));
	EXPECT_EQ(Peek(frame + 44), 0x10101010u);
	EXPECT_EQ(Peek(frame + 56), 0x40404040u);
}

// MOVEC and CPU reset keep the derived state: TC through mmu_write_tc, the
// TT flag recomputed.
TEST_F(Mmu040, MovecAndResetDriveTheTranslationState)
{
	uint32_t value = 0xC000;
	ASSERT_TRUE(m68k_movec_write(0x003, &value));
	EXPECT_EQ(mmu040.enabled, 1u);
	EXPECT_EQ(mmu040.page_size, 8192u);
	value = 0x0000C000;
	ASSERT_TRUE(m68k_movec_write(0x006, &value)); // DTT0
	EXPECT_EQ(mmu040.tt_enabled, 1);
	value = 0;
	ASSERT_TRUE(m68k_movec_write(0x006, &value));
	EXPECT_EQ(mmu040.tt_enabled, 0);
	// The MMU instructions reach the MMU with it configured.
	Enable();
	Map(LOGICAL, FRAME_A, 1);
	x_get_long(LOGICAL);
	regs.dfc = 5;
	m68k_areg(0) = LOGICAL;
	mmu_op(0xF518, 0); // PFLUSHA
	EXPECT_EQ(mmu_atc_probe(LOGICAL, MMU_ATC_DATA, 0x80000000u), nullptr);
	// A CPU reset turns translation off, empties the ATCs and drops the
	// flags of accesses in progress: a MOVEM continuation left set would
	// otherwise mark the next fault and misdirect the next MOVEM.
	x_get_long(LOGICAL);
	mmu040.movem_continue = mmu040.movem_resume = 1;
	mmu040.movem_address = 0x1234;
	regs.dtt0 = 0x0000C000;
	mmu_update_tt_enabled();
	m68k_cpu_reset();
	EXPECT_EQ(mmu040.enabled, 0u);
	EXPECT_EQ(mmu040.tt_enabled, 0);
	EXPECT_EQ(mmu040.movem_continue, 0u);
	EXPECT_EQ(mmu040.movem_resume, 0u);
	EXPECT_EQ(mmu040.super_key, 0x80000000u);
	EXPECT_EQ(mmu_atc_probe(LOGICAL, MMU_ATC_DATA, 0x80000000u), nullptr);
}

} // namespace
