// The 68020/68030 instruction stream (prefetch buffer, pipeline tracker,
// decode time) and the caches of the 68020, 68030 and 68040/68060.
#include "cpu/caches.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/cpustart.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "m68000.h"
#include "memory.h"

namespace {

constexpr uint32_t TT = 0x01000000;  // TT RAM: a plain 32-bit bank (class 0), cacheable
constexpr uint32_t ST = 0x00010000;  // ST RAM: the chip bus (class 1)

uint32_t Long(uint32_t a) { return get_long(a); }
void PutLong(uint32_t a, uint32_t v) { put_long(a, v); }

class Caches : public testing::Test {
protected:
	void SetUp() override
	{
		saved_config = current_cpu_config;
		saved_regs = regs;
		std::memcpy(saved_info, opcode_info_table, sizeof saved_info);
		current_cpu_config = CpuConfig{};
		current_cpu_config.address_24bit = 0;
		Memory_InitMap(0x100000, 0x100000, 0xE00000);
		regs = CpuRegFile{};
		regs.s = 1;
		regs.cycleunit = 256;
		regs.pc_access_mode = 1;
		regs.cache_holding_addr = regs.prefetch020_addr2 = 0xFFFFFFFFu;
		for (uint32_t i = 0; i < 0x100; i += 4) {
			PutLong(TT + i, 0x10000000u + i);
			PutLong(ST + i, 0x20000000u + i);
		}
		std::memset(icache020, 0, sizeof icache020);
		std::memset(icache030, 0, sizeof icache030);
		std::memset(dcache030, 0, sizeof dcache030);
		std::memset(icache040, 0, sizeof icache040);
		cpu_cache_counters = {};
		ce_cycle_counter = 0;
	}
	void TearDown() override
	{
		std::memcpy(opcode_info_table, saved_info, sizeof saved_info);
		current_cpu_config = saved_config;
		regs = saved_regs;
		Memory_InitMap(0x100000, 0, 0xE00000);
		m68k_select_access_funcs();
	}
	static void Select(uint32_t model, bool cycle_exact, bool memory_cycle_exact)
	{
		current_cpu_config.cpu_model = model;
		current_cpu_config.cycle_exact = cycle_exact;
		current_cpu_config.memory_cycle_exact = memory_cycle_exact;
		current_cpu_config.prefetch = 1;
		m68k_select_access_funcs();
	}
	static uint32_t Cycles() { return ce_cycle_counter / 256; }
	CpuConfig saved_config{};
	CpuRegFile saved_regs{};
	OpcodeInfo saved_info[65536];
};

TEST_F(Caches, The020BufferRefillsOnlyWhenItsFirstLongIsUsedUp)
{
	Select(68020, false, false);
	regs.cacr = 1;
	regs.pc = TT;
	m68k_refill_prefetch_020();
	EXPECT_EQ(regs.prefetch020[0], 0x10000000u);
	EXPECT_EQ(regs.prefetch020[1], 0x10000004u);
	EXPECT_EQ(regs.irc, 0x1000);
	// A long-aligned word comes from the buffer and never asks the cache.
	regs.cache_holding_addr = 0xFFFFFFFFu;
	EXPECT_EQ(m68k_iword_020(0), 0x1000u);
	EXPECT_EQ(regs.cache_holding_addr, 0xFFFFFFFFu);
	// The low half moves the second long up and fetches the next one.
	EXPECT_EQ(m68k_iword_020(2), 0x0000u);
	EXPECT_EQ(regs.prefetch020[0], 0x10000004u);
	EXPECT_EQ(regs.prefetch020[1], 0x10000008u);
	EXPECT_EQ(regs.cache_holding_addr, TT + 8);
	EXPECT_TRUE(icache020[2].valid);
}

TEST_F(Caches, The020FrozenCacheFillsNothingButStillDelivers)
{
	Select(68020, false, false);
	regs.cacr = 0x03;
	m68k_icache020_fetch(TT + 0x20, [](uint32_t a) { return Long(a); });
	EXPECT_EQ(regs.cache_holding_data, 0x10000020u);
	EXPECT_FALSE(icache020[8].valid);
	// Enabled and not frozen the entry fills, under the S bit's tag.
	regs.cacr = 0x01;
	regs.cache_holding_addr = 0xFFFFFFFFu;
	m68k_icache020_fetch(TT + 0x20, [](uint32_t a) { return Long(a); });
	EXPECT_TRUE(icache020[8].valid);
	EXPECT_EQ(icache020[8].tag, TT | 1);
}

// With CACR's enable bit clear the 68020's and the 68030's instruction
// cache is neither looked up nor filled: a long it holds comes from memory,
// and neither that read nor one of another tag at the same place changes
// what the cache holds.
TEST_F(Caches, A020Or030CacheSwitchedOffIsNotLookedUpAndKeepsItsLines)
{
	for (const uint32_t model : {68020u, 68030u}) {
		SCOPED_TRACE(model);
		Select(model, false, false);
		const auto fetch = [model](uint32_t a) {
			regs.cache_holding_addr = 0xFFFFFFFFu;
			if (model == 68020)
				m68k_icache020_fetch(a, [](uint32_t at) { return Long(at); });
			else
				m68k_icache030_fetch(a);
			return regs.cache_holding_data;
		};
		const auto held = [model] {
			return model == 68020 ? icache020[8].data : icache030[2].data[0];
		};
		std::memset(icache020, 0, sizeof icache020);
		std::memset(icache030, 0, sizeof icache030);
		regs.cacr = 0x01;
		EXPECT_EQ(fetch(TT + 0x20), 0x10000020u);
		PutLong(TT + 0x20, 0xCAFEF00D);
		regs.cacr = 0;
		EXPECT_EQ(fetch(TT + 0x20), 0xCAFEF00Du);
		PutLong(TT + 0x120, 0x12345678);
		EXPECT_EQ(fetch(TT + 0x120), 0x12345678u) << "another tag at the same place";
		EXPECT_EQ(held(), 0x10000020u);
		regs.cacr = 0x01;
		EXPECT_EQ(fetch(TT + 0x20), 0x10000020u) << "the line kept while the cache was off";
		PutLong(TT + 0x20, 0x10000020u);
	}
}

TEST_F(Caches, TrackerStopsPrefetchAfterABranchAndCountsFullExtensions)
{
	// BRA.B (one word, a branch); a two-word instruction with an indexed
	// extension word at its second word.
	opcode_info_table[0x6002] = OpcodeInfo{2, 0, 0, 1, 0};
	opcode_info_table[0x2070] = OpcodeInfo{4, 2, 0, 0, 0};
	regs.pipeline_remaining = 0;
	regs.pipeline_branch = 0;
	m68k_pipeline_track_word(0x6002);
	EXPECT_EQ(regs.pipeline_branch, 1);
	m68k_pipeline_track_word(0x4E71); // the word after the branch: prefetch stops
	EXPECT_EQ(regs.pipeline_branch, -1);

	regs.pipeline_remaining = 0;
	regs.pipeline_branch = 0;
	m68k_pipeline_track_word(0x2070);
	EXPECT_EQ(regs.pipeline_remaining, 4);
	m68k_pipeline_track_word(0x2000);
	EXPECT_EQ(regs.pipeline_remaining, 2);
	// Full format, long base displacement, word outer displacement: 6 bytes more.
	m68k_pipeline_track_word(0x0132);
	EXPECT_EQ(regs.pipeline_remaining, 8);
	EXPECT_EQ(regs.pipeline_ext1, 0);
}

TEST_F(Caches, The020DecodeTimeIsAbsorbedByTheBusTimeAlreadySpent)
{
	Select(68020, true, true);
	regs.pc = TT;
	m68k_refill_prefetch_020();
	// A 6-cycle data access (an unaligned long on the 32-bit bank) leaves 6
	// cycles of balance; the next word's 2 cycles of decode cost nothing.
	mem_timed_get_long(TT + 0x41);
	EXPECT_EQ(regs.memory_cycle_balance, 6 * 256);
	const uint32_t before = ce_cycle_counter;
	m68k_iword_020_ce(0);
	EXPECT_EQ(ce_cycle_counter, before);
	EXPECT_EQ(regs.memory_cycle_balance, 4 * 256);
}

TEST_F(Caches, The030BurstFillsAnEmptyLineOnlyFromAPlainBank)
{
	Select(68030, false, false);
	regs.cacr = 0x11; // enabled, instruction burst
	m68k_icache030_fetch(TT + 0x40);
	const Cache030Line &line = icache030[4];
	EXPECT_TRUE(line.valid[0] && line.valid[1] && line.valid[2] && line.valid[3]);
	EXPECT_EQ(line.data[3], 0x1000004Cu);
	// A second long of a line never bursts; the chip bus never does.
	m68k_icache030_fetch(TT + 0x54);
	EXPECT_FALSE(icache030[5].valid[0]);
	m68k_icache030_fetch(ST + 0x80);
	EXPECT_TRUE(icache030[8].valid[0]);
	EXPECT_FALSE(icache030[8].valid[1]);
}

TEST_F(Caches, The030DataCacheHitsBurstsMergesAndRetags)
{
	Select(68030, false, true);
	regs.cacr = 0x1100; // data cache on, data burst
	// A long at the start of a line on the plain bank fills the line once
	// and costs 6 cycles more than the read itself.
	EXPECT_EQ(m68k_dcache030_read(TT + 0x40, DCACHE_LONG), 0x10000040u);
	EXPECT_EQ(Cycles(), 3u + 6u);
	EXPECT_EQ(m68k_dcache030_read(TT + 0x44, DCACHE_LONG), 0x10000044u);
	EXPECT_EQ(Cycles(), 9u); // a hit
	EXPECT_EQ(cpu_cache_counters.dcache_misses, 1u);
	EXPECT_EQ(cpu_cache_counters.dcache_hits, 1u);
	// A byte write at offset 1 replaces bits 23-16 of the cached long.
	m68k_dcache030_write(TT + 0x45, 0xAB, DCACHE_BYTE);
	EXPECT_EQ(dcache030[4].data[1], 0x10AB0044u);
	EXPECT_EQ(Long(TT + 0x44), 0x10AB0044u);
	// A word at byte offset 3 combines two longs.
	EXPECT_EQ(m68k_dcache030_read(TT + 0x47, DCACHE_WORD), 0x4410u);
	// A user-mode read of the same line is another tag: it retags the line
	// and drops the other three longs.
	regs.s = 0;
	EXPECT_EQ(m68k_dcache030_read(TT + 0x48, DCACHE_LONG), 0x10000048u);
	EXPECT_EQ(dcache030[4].tag, TT | 0);
	EXPECT_FALSE(dcache030[4].valid[0]);
	EXPECT_TRUE(dcache030[4].valid[2]);
}

TEST_F(Caches, The040LineReadsAndReplacement)
{
	Select(68040, false, false);
	// Cache off: a second read of the same line costs nothing, another line
	// reloads four longs for 4 cycles.
	regs.cacr = 0;
	EXPECT_EQ(m68k_icache040_read(TT + 0x10), 0x10000010u);
	EXPECT_EQ(Cycles(), 4u);
	EXPECT_EQ(m68k_icache040_read(TT + 0x1C), 0x1000001Cu);
	EXPECT_EQ(Cycles(), 4u);
	m68k_icache040_read(TT + 0x20);
	EXPECT_EQ(Cycles(), 8u);
	// Cache on: five lines of one set; the fifth replaces way (hits >> 1) & 3,
	// also once the hits have counted past 2^31 (minutes of running without
	// a CINV or CPUSH): the count wraps.
	regs.cacr = 0x8000;
	PutLong(TT + 0x1000, 0xCAFEF00D);
	for (const uint32_t hits : {0u, 0x7FFFFFFEu, 0xFFFFFFFEu}) {
		SCOPED_TRACE(hits);
		std::memset(icache040, 0, sizeof icache040);
		for (uint32_t i = 0; i < 4; i++)
			m68k_icache040_read(TT + 0x400 * i);
		icache040_replacement = hits;
		for (int i = 0; i < 5; i++)
			m68k_icache040_read(TT); // five hits
		EXPECT_EQ(m68k_icache040_read(TT + 0x1000), 0xCAFEF00Du);
		EXPECT_EQ(icache040[0][((hits + 5) >> 1) & 3].tag, (TT + 0x1000) | 1);
	}
}

// A line whose fill ends in a bus error is not held, with the cache on or
// off: the next read there reads memory, and faults, again.
TEST_F(Caches, The040HoldsNoLineWhoseFillFaulted)
{
	Select(68040, false, false);
	static MemoryBank faulting;
	faulting = *MemoryBankMap[TT >> 16];
	faulting.lgeti = [](uint32_t) -> uint32_t { throw CpuFault{CPU_FAULT_VALUE}; };
	faulting.direct = 0;
	MemoryBankMap[(TT + 0x10000) >> 16] = &faulting;
	for (const uint32_t cacr : {0x8000u, 0u}) {
		regs.cacr = cacr;
		for (int read = 0; read < 2; read++) {
			bool faulted = false;
			try {
				m68k_icache040_read(TT + 0x10020);
			} catch (const CpuFault &) {
				faulted = true;
			}
			EXPECT_TRUE(faulted) << "CACR " << cacr << ", read " << read;
		}
	}
}

// The 68020/68030 buffer reads its longs ahead of the instructions: a bus
// error on one is held until a word of it is taken. Refilled outside the
// run loop (as a snapshot's restore refills) at the last long before a
// hole, the refill asks the loop for no bus error; the next opcode carries
// the fault to its instruction, which takes it with the record of the read
// (a supervisor stage B fetch of the hole's long), an instruction's own
// word takes it at once, and a refill elsewhere drops it. Every model and
// stream mode, where the fault returns to the read (a hole) and where it
// leaves the read at once (an I/O register's, whose access goes no further).
TEST_F(Caches, The020And030BuffersHoldABusErrorUntilItsWordIsTaken)
{
	constexpr uint32_t HOLE = TT + 0x10000;
	static MemoryBank hole;
	static int went_on;
	for (const uint32_t flags : {BANK_RAM, BANK_IO}) {
		SCOPED_TRACE(flags == BANK_IO ? "I/O" : "hole");
		hole = *MemoryBankMap[TT >> 16];
		hole.flags = flags;
		hole.lgeti = [](uint32_t a) -> uint32_t {
			const uint32_t value = static_cast<uint32_t>(m68k_bus_error(a, 1, 4, 2));
			went_on++;
			return value;
		};
		hole.direct = 0;
		went_on = 0;
		MemoryBankMap[HOLE >> 16] = &hole;
		PutLong(HOLE - 4, 0x52805280u);
		using Word = uint32_t (*)(int);
		const struct {
			uint32_t model;
			bool ce;
			Word word, irc;
		} streams[] = {
			{68020, false, m68k_iword_020, m68k_irc_020}, {68020, true, m68k_iword_020_ce, m68k_irc_020_ce},
			{68030, false, m68k_iword_030, m68k_irc_030}, {68030, true, m68k_iword_030_ce, m68k_irc_030_ce},
		};
		const auto faults = [](auto take) {
			mmu_try_push();
			bool faulted = false;
			try {
				take();
			} catch (const CpuFault &) {
				faulted = true;
			}
			mmu_try_pop();
			return faulted;
		};
		for (const auto &s : streams) {
			SCOPED_TRACE(std::to_string(s.model) + (s.ce ? " cycle-exact" : " prefetch"));
			Select(s.model, s.ce, s.ce);
			regs.SpecialFlags = 0;
			regs.pc = HOLE - 4;
			m68k_resync_prefetch();
			EXPECT_EQ(regs.SpecialFlags & SPCFLAG_BUSERROR, 0u);
			EXPECT_EQ(regs.irc, 0x5280);
			EXPECT_EQ(regs.prefetch020_faulted, PREFETCH020_LONG1_FAULTED);
			// The instruction at HOLE - 4 takes the opcode at HOLE - 2, the one
			// there the opcode at HOLE: both held.
			EXPECT_FALSE(faults([&] { regs.irc = static_cast<uint16_t>(s.irc(2)); }));
			regs.pc = HOLE - 2;
			EXPECT_FALSE(faults([&] { regs.irc = static_cast<uint16_t>(s.irc(2)); }));
			EXPECT_TRUE(regs.prefetch020_faulted & PREFETCH020_IRC_FAULTED);
			AddressErrorInfo = {};
			regs.mmu_ssw = 0;
			regs.pc = HOLE;
			EXPECT_TRUE(faults([] { m68k_take_held_opcode_fault(); }));
			EXPECT_EQ(AddressErrorInfo.fault_e3, HOLE);
			EXPECT_EQ(AddressErrorInfo.instruction_access, 1);
			EXPECT_EQ(regs.mmu_ssw, 0x5046);
			// An instruction at HOLE - 2 whose extension word lies at HOLE.
			regs.pc = HOLE - 2;
			EXPECT_TRUE(faults([&] { s.word(2); }));
			regs.pc = TT;
			m68k_resync_prefetch();
			EXPECT_EQ(regs.prefetch020_faulted, 0);
		}
		EXPECT_EQ(regs.SpecialFlags & SPCFLAG_BUSERROR, 0u);
		if (flags == BANK_IO)
			EXPECT_EQ(went_on, 0) << "an I/O access went on past its fault";
		else
			EXPECT_GT(went_on, 0);
	}
}

// A long read ahead where nothing answers (past the 1 MB of TT RAM), read
// again from the same place, holds the record the read makes now: an
// instruction that takes it finds the opcode, data bus and mode of the
// read that held it, not those of the read before (here the same refill
// from another state).
TEST_F(Caches, The020And030HoldTheRecordOfEachReadIntoAHole)
{
	constexpr uint32_t HOLE = TT + 0x100000;
	PutLong(TT + 0xFFFFC, 0x52805280u);
	struct State {
		uint16_t opcode, data_bus;
		uint8_t s;
		uint16_t ssw;
	};
	constexpr State before = {0x1111, 0xAAAA, 1, 0x5046};
	const State reads[] = {before, {0x2222, 0xAAAA, 1, 0x5046}, {0x1111, 0x5555, 1, 0x5046}, {0x1111, 0xAAAA, 0, 0x5042}};
	const auto refill_in = [](const State &state) {
		regs.opcode = state.opcode;
		regs.data_bus = state.data_bus;
		regs.s = state.s;
		regs.pc = HOLE - 4;
		m68k_resync_prefetch();
	};
	for (const uint32_t model : {68020u, 68030u}) {
		Select(model, false, false);
		uint32_t (*const irc)(int) = model == 68020 ? m68k_irc_020 : m68k_irc_030;
		for (const State &r : reads) {
			SCOPED_TRACE(std::to_string(model) + " opcode " + std::to_string(r.opcode) + ", data bus " +
			             std::to_string(r.data_bus) + ", S " + std::to_string(r.s));
			refill_in(before);
			refill_in(r);
			ASSERT_EQ(regs.prefetch020_faulted, PREFETCH020_LONG1_FAULTED);
			regs.irc = static_cast<uint16_t>(irc(2));
			regs.pc = HOLE - 2;
			regs.irc = static_cast<uint16_t>(irc(2)); // the opcode at HOLE, held
			AddressErrorInfo = {};
			mmu_try_push();
			bool faulted = false;
			try {
				m68k_take_held_opcode_fault();
			} catch (const CpuFault &) {
				faulted = true;
			}
			mmu_try_pop();
			ASSERT_TRUE(faulted);
			EXPECT_EQ(AddressErrorInfo.fault_e3, HOLE);
			EXPECT_EQ(AddressErrorInfo.op_e3, r.opcode);
			EXPECT_EQ(AddressErrorInfo.data_output, r.data_bus);
			EXPECT_EQ(regs.mmu_ssw, r.ssw);
		}
	}
	// Memory that answers there since: the long is read, from the same state
	// as the read that held its fault.
	MemoryBank *const nothing = MemoryBankMap[HOLE >> 16];
	static MemoryBank answering;
	answering = *MemoryBankMap[TT >> 16];
	answering.lgeti = answering.lget = [](uint32_t) -> uint32_t { return 0x4E714E71u; };
	answering.direct = 0;
	for (const uint32_t model : {68020u, 68030u}) {
		SCOPED_TRACE(std::to_string(model) + ", memory at the hole");
		Select(model, false, false);
		MemoryBankMap[HOLE >> 16] = nothing;
		refill_in(before);
		refill_in(before);
		ASSERT_EQ(regs.prefetch020_faulted, PREFETCH020_LONG1_FAULTED);
		MemoryBankMap[HOLE >> 16] = &answering;
		refill_in(before);
		EXPECT_EQ(regs.prefetch020_faulted, 0);
		EXPECT_EQ(regs.prefetch020[1], 0x4E714E71u);
	}
	MemoryBankMap[HOLE >> 16] = nothing;
	regs.s = 1;
}

// The line after the one the CPU runs in is read ahead of need, by the
// opcode fetch and by the refill after a change of flow, in the run loop
// or outside it. Where the memory
// signals a bus error there, the fault is held: it is neither taken nor
// reported nor recorded, and the line stays unread; the fetch that needs
// the line reads it and takes the fault with its own record.
TEST_F(Caches, The040HoldsTheBusErrorOfALineReadAhead)
{
	Select(68040, false, false);
	static int reads, reported;
	static MemoryBank hole;
	hole = *MemoryBankMap[TT >> 16];
	hole.direct = 0;
	hole.lgeti = [](uint32_t a) -> uint32_t {
		reads++;
		M68000_ReportBusError(a, true, 4, M68000_FC_DATA);
		return 0;
	};
	constexpr uint32_t HOLE = TT + 0x10000;
	MemoryBankMap[HOLE >> 16] = &hole;
	M68000_BusErrorHook = [](uint32_t, bool, int) { reported++; };
	for (const uint32_t cacr : {0x8000u, 0u}) {
		SCOPED_TRACE(cacr);
		regs.cacr = cacr;
		reads = reported = 0;
		AddressErrorInfo.fault_e3 = 0;
		regs.pc = HOLE - 0x10;
		regs.SpecialFlags = 0;
		// Outside the run loop too (a snapshot's restore, the debugger):
		// no bus error is asked for before the next instruction.
		m68k_refill_prefetch();
		EXPECT_EQ(regs.SpecialFlags & SPCFLAG_BUSERROR, 0u);
		m68k_icache040_read_ahead(HOLE + 4);
		EXPECT_EQ(reads, 2) << "each read ahead asks the memory";
		EXPECT_EQ(reported, 0);
		EXPECT_EQ(AddressErrorInfo.fault_e3, 0u) << "no record";
		mmu_try_push();
		bool faulted = false;
		try {
			m68k_icache040_read(HOLE + 8);
		} catch (const CpuFault &) {
			faulted = true;
		}
		mmu_try_pop();
		EXPECT_TRUE(faulted) << "the fetch that needs the line";
		EXPECT_EQ(reads, 3);
		EXPECT_EQ(reported, 1);
		// (The fault of the fetch of the long it needs, not of the line's
		// first long.)
		EXPECT_EQ(AddressErrorInfo.fault_e3, HOLE + 8);
		EXPECT_EQ(AddressErrorInfo.instruction_access, 1);
	}
	M68000_BusErrorHook = nullptr;
}

// A line read ahead where nothing answers (past the 1 MB of TT RAM)
// changes the 68040's cache as its fill would, whichever way the read ahead
// goes about it: with the set full it frees the way the replacement picks,
// then nothing more at each read ahead but a miss, until a fill takes that
// way again and the next read ahead frees one more.
TEST_F(Caches, The040ReadAheadIntoAHoleFreesAWayAsItsFillWould)
{
	constexpr uint32_t HOLE = TT + 0x100000 + 0x30;
	const ICache040Way(&set)[ICACHE040_WAYS] = icache040[(HOLE >> 4) & 63];
	const auto valid_ways = [&] {
		int n = 0;
		for (const ICache040Way &way : set)
			n += way.valid;
		return n;
	};
	for (const bool cycle_exact : {false, true}) {
		SCOPED_TRACE(cycle_exact ? "cycle-exact" : "prefetch");
		Select(68040, cycle_exact, cycle_exact);
		regs.cacr = 0x8000;
		m68k_flush_icache();
		for (uint32_t k = 0; k < ICACHE040_WAYS; k++)
			m68k_icache040_read(TT + 0x30 + 0x400 * k); // the same set, four tags
		ASSERT_EQ(valid_ways(), 4);
		cpu_cache_counters = {};
		for (const int ways : {3, 3, 3}) {
			m68k_icache040_read_ahead(HOLE);
			EXPECT_EQ(valid_ways(), ways);
		}
		EXPECT_EQ(cpu_cache_counters.icache_misses, 3u);
		m68k_icache040_read(TT + 0x30 + 0x400 * 4);
		EXPECT_EQ(valid_ways(), 4) << "the fill takes the free way";
		m68k_icache040_read_ahead(HOLE);
		EXPECT_EQ(valid_ways(), 3) << "the next read ahead frees one again";
	}
}

TEST_F(Caches, FlushesOnlyWithPrefetchOrCycleExactTiming)
{
	Select(68030, false, false);
	current_cpu_config.prefetch = 0;
	icache030[3].valid[1] = 1;
	m68k_flush_icache();
	EXPECT_TRUE(icache030[3].valid[1]);
	current_cpu_config.prefetch = 1;
	m68k_flush_icache();
	EXPECT_FALSE(icache030[3].valid[1]);
	// The CACR commands: the entry clear drops one slot and reads back as 0.
	icache030[3].valid[1] = 1;
	regs.caar = 0x34;
	regs.cacr = 0x0004;
	m68k_flush_caches(0);
	EXPECT_FALSE(icache030[3].valid[1]);
	EXPECT_EQ(regs.cacr, 0u);
}

} // namespace
