// The 68040/68060 instruction cache, the 68030 data cache's reads and
// writes, the memory-cycle-exact accesses, the cache flushes and the refill
// of the pipeline after a change of flow.
#include "caches.h"

#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/cpustart.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/memaccess.h"
#include "cpu/mmu/mmu030.h"
#include "log.h"
#include "memory.h"

ICache040Way icache040[ICACHE040_SETS][ICACHE040_WAYS];
ICache040Line icache040_uncached = {{0, 0, 0, 0}, 0xFFFFFFFFu};
uint32_t icache040_hole_line = 0xFFFFFFFFu;
uint32_t icache040_replacement = 0;

namespace {

constexpr uint32_t NO_ADDRESS = 0xFFFFFFFFu;
constexpr uint32_t CACR_DATA_ENABLE = 0x0100;       // 68030
constexpr uint32_t CACR_DATA_BURST = 0x1000;        // 68030
constexpr uint32_t CACR_040_DATA = 0x80000000u;     // 68040/68060 data cache on
// 68020/68030 cache commands
constexpr uint32_t CACR_CLEAR_ENTRY = 0x0004;
constexpr uint32_t CACR_CLEAR_CACHE = 0x0008;
constexpr uint32_t CACR_CLEAR_DATA_ENTRY = 0x0400;
constexpr uint32_t CACR_CLEAR_DATA_CACHE = 0x0800;
constexpr int CE_SIZE_BYTE = 0, CE_SIZE_WORD = 1, CE_SIZE_LONG = -1;

inline uint8_t TimingClass(uint32_t address) { return BankTimingClass[address >> 16]; }

inline void AdvancePc(uint32_t bytes)
{
	if (regs.pc_access_mode <= 0)
		regs.pc_host += bytes;
	else
		regs.pc += bytes;
}

// A timed access: restarts the balance with the bus time it spends itself.
template <class Access>
uint32_t Timed(Access access)
{
	regs.memory_cycle_balance = 0;
	regs.memory_access_done = 1;
	const uint32_t start = ce_cycle_counter;
	const uint32_t value = access();
	regs.memory_cycle_balance = static_cast<int32_t>(ce_cycle_counter - start);
	return value;
}

uint32_t Join(uint32_t high, uint32_t low, int low_bits) { return (high << low_bits) | low; }

// The first bus cycle of an access that the bus splits into smaller ones:
// a bus error there reports the whole access's `bytes` (cpu/faults.h).
template <class Cycle>
auto FirstCycle(int bytes, Cycle cycle)
{
	const CpuFirstCycleScope first(bytes);
	return cycle();
}

// The 16 bytes of a 68040 line from their aligned start. `Ahead`: a read
// ahead of need, which a bus error held on a long ends there.
template <bool Ahead>
void FillLine040(uint32_t data[4], uint32_t line_address)
{
	const CpuFetchScope fetching;
	if (current_cpu_config.memory_cycle_exact) {
		for (int i = 0; i < 4; i++) {
			data[i] = Ahead ? m68k_fetch_long_timed_ahead(line_address + 4u * i)
			                : m68k_fetch_long_timed(line_address + 4u * i);
			if (Ahead && cpu_read_ahead_faulted)
				return;
		}
		return;
	}
	// A line never crosses a bank. A bank read in place (RAM, ROM) gives
	// its instruction reads straight from its storage.
	const MemoryBank *bank = Memory_GetBank(line_address);
	if (bank->direct & BANK_DIRECT_READ) {
		const uint8_t *line = Memory_DirectPointer(bank, line_address);
		for (int i = 0; i < 4; i++)
			data[i] = Memory_LoadBE32(line + 4 * i);
	} else {
		for (int i = 0; i < 4; i++) {
			data[i] = bank->lgeti(line_address + 4u * i);
			if (Ahead && cpu_read_ahead_faulted)
				return;
		}
	}
	x_cycles_entry(m68k_cycle_units(4));
}

// The long at an aligned address through the 68030 data cache, filled on a miss.
uint32_t DataCacheLong(uint32_t a)
{
	Cache030Line &line = dcache030[(a >> 4) & 15];
	const int slot = static_cast<int>((a >> 2) & 3);
	const uint32_t tag = m68k_data_cache_tag(a);
	if (line.valid[slot] && line.tag == tag) {
		cpu_cache_counters.dcache_hits++;
		return line.data[slot];
	}
	cpu_cache_counters.dcache_misses++;
	const uint32_t value = current_cpu_config.memory_cycle_exact ? mem_timed_get_long(a) : get_long(a);
	if (line.tag != tag) {
		line.Invalidate();
		line.tag = tag;
	}
	line.data[slot] = value;
	line.valid[slot] = 1;
	return value;
}

// A data burst loads the rest of a line whose first long was read alone.
void DataBurst(uint32_t a)
{
	Cache030Line &line = dcache030[(a >> 4) & 15];
	if ((regs.cacr & (CACR_DATA_BURST | CACR_DATA_ENABLE)) != (CACR_DATA_BURST | CACR_DATA_ENABLE) || (a & 0xC) != 0 ||
	    line.valid[1] || line.valid[2] || line.valid[3] || TimingClass(a) != 0)
		return;
	for (int i = 1; i < 4; i++) {
		line.data[i] = get_long(a + 4u * i);
		line.valid[i] = 1;
	}
	x_cycles_entry(m68k_cycle_units(6));
}

uint32_t PlainRead(uint32_t a, int size)
{
	return size == DCACHE_LONG ? get_long(a) : size == DCACHE_WORD ? get_word(a) : get_byte(a);
}

void InvalidateLines(Cache030Line (&lines)[CACHE030_LINES])
{
	for (Cache030Line &line : lines)
		line.Invalidate();
}

void InvalidateSlot(Cache030Line (&lines)[CACHE030_LINES], uint32_t address)
{
	lines[(address >> 4) & 15].valid[(address >> 2) & 3] = 0;
}

void Invalidate040()
{
	for (auto &set : icache040)
		for (ICache040Way &way : set)
			way.valid = 0;
	// The line read with the cache off is dropped too, so code written
	// before the flush is fetched anew.
	icache040_uncached.address = NO_ADDRESS;
	icache040_hole_line = NO_ADDRESS;
}

bool FullClearsAllowed() { return current_cpu_config.prefetch || current_cpu_config.memory_cycle_exact; }

} // namespace

// 68040/68060 instruction cache

namespace {

// The fill of m68k_icache040_fill; `Ahead` as FillLine040's.
template <bool Ahead>
uint32_t Icache040Fill(uint32_t a)
{
	const int slot = static_cast<int>((a >> 2) & 3);
	const CpuLineFillScope fill(a);
	icache040_hole_line = NO_ADDRESS;
	// A line is taken as held only once its fill is complete: a fill that
	// ends in a bus error leaves none, and the next fetch there reads memory
	// (and faults) again.
	if (!(regs.cacr & CACR_040_INSTRUCTION_CACHE)) {
		icache040_uncached.address = NO_ADDRESS;
		FillLine040<Ahead>(icache040_uncached.data, a & ~0xFu);
		if (Ahead && cpu_read_ahead_faulted)
			return 0;
		icache040_uncached.address = a & ~0xFu;
		return icache040_uncached.data[slot];
	}
	ICache040Way (&set)[ICACHE040_WAYS] = icache040[(a >> 4) & 63];
	int victim = -1;
	for (int i = 0; i < ICACHE040_WAYS && victim < 0; i++)
		if (!set[i].valid)
			victim = i;
	if (victim < 0)
		victim = (icache040_replacement >> 1) & 3;
	cpu_cache_counters.icache_misses++;
	ICache040Way &way = set[victim];
	way.valid = 0;
	FillLine040<Ahead>(way.data, a & ~0xFu);
	if (Ahead && cpu_read_ahead_faulted)
		return 0;
	way.tag = m68k_icache040_tag(a);
	way.valid = 1;
	return way.data[slot];
}

} // namespace

uint32_t m68k_icache040_fill(uint32_t a) { return Icache040Fill<false>(a); }

namespace {

// A read ahead of a line where nothing answers: the fill would fault at
// the line's first long. With the cache off it drops the line read last;
// with it on it counts a miss and frees the way it would fill, which
// changes nothing while the set has a free way (as the last such fill left
// it). Only the time of that first access is spent, in the
// memory-cycle-exact modes. True when that is all the fill would do.
bool HoldLineInHole(uint32_t a)
{
	// (RAM and ROM are ruled out without a call.)
	if (Memory_GetBank(a)->flags != BANK_NONE || !memory_region_bus_error(a))
		return false;
	if (regs.cacr & CACR_040_INSTRUCTION_CACHE) {
		// The line is not looked up again while it is the hole line: no
		// fill since has taken the free way or cached the line.
		if ((a & ~0xFu) != icache040_hole_line) {
			bool free_way = false;
			for (const ICache040Way &way : icache040[(a >> 4) & 63])
				free_way |= way.valid == 0;
			if (!free_way)
				return false;
			icache040_hole_line = a & ~0xFu;
		}
		cpu_cache_counters.icache_misses++;
	} else {
		icache040_uncached.address = NO_ADDRESS;
	}
	if (current_cpu_config.memory_cycle_exact) {
		const CpuReadAheadScope ahead;
		m68k_fetch_long_timed_ahead(a & ~0xFu);
	}
	return true;
}

} // namespace

void m68k_icache040_fill_ahead(uint32_t a)
{
	if (HoldLineInHole(a))
		return;
	mmu_try_push();
	try {
		const CpuReadAheadScope ahead;
		Icache040Fill<true>(a);
		mmu_try_pop();
	} catch (const CpuFault &) {
		// Held (an I/O register's): the line stays unread, as it does when
		// the memory returned the fault.
		mmu_try_pop();
	}
}

uint32_t phys_icache040_get_iword(uint32_t a)
{
	const uint32_t l = m68k_icache040_read(a);
	return (a & 2) ? (l & 0xFFFF) : (l >> 16);
}

uint32_t phys_icache040_get_ilong(uint32_t a)
{
	if ((a & 2) == 0)
		return m68k_icache040_read(a);
	return Join(m68k_icache040_read(a) & 0xFFFF, m68k_icache040_read(a + 4) >> 16, 16);
}

uint32_t m68k_iword_040(int offset) { return phys_icache040_get_iword(m68k_getpc() + static_cast<uint32_t>(offset)); }
uint32_t m68k_ilong_040(int offset) { return phys_icache040_get_ilong(m68k_getpc() + static_cast<uint32_t>(offset)); }

uint32_t m68k_next_iword_040()
{
	const uint32_t value = m68k_iword_040(0);
	AdvancePc(2);
	return value;
}

uint32_t m68k_next_ilong_040()
{
	const uint32_t value = m68k_ilong_040(0);
	AdvancePc(4);
	return value;
}

// 68030 data cache

uint32_t m68k_dcache030_read(uint32_t a, int size)
{
	if (!(regs.cacr & CACR_DATA_ENABLE) || !BankCacheable[a >> 16]) {
		if (!current_cpu_config.memory_cycle_exact)
			return PlainRead(a, size);
		return size == DCACHE_LONG ? mem_timed_get_long(a) : size == DCACHE_WORD ? mem_timed_get_word(a) : mem_timed_get_byte(a);
	}
	const uint32_t offset = a & 3;
	const uint32_t first = DataCacheLong(a & ~3u);
	if (size == DCACHE_BYTE)
		return (first >> (8 * (3 - offset))) & 0xFF;
	if (size == DCACHE_WORD && offset <= 2)
		return (first >> (8 * (2 - offset))) & 0xFFFF;
	if (size == DCACHE_LONG && offset == 0) {
		DataBurst(a);
		return first;
	}
	if (size == DCACHE_WORD || size == DCACHE_LONG) {
		// A value that runs on into an entry of the map that answers apart
		// (a hole after RAM) takes its own bus cycles, the one at the hole
		// faulting with its address.
		if (Memory_Straddles(a, size == DCACHE_LONG ? 4 : 2)) [[unlikely]]
			return current_cpu_config.memory_cycle_exact ? (size == DCACHE_LONG ? mem_timed_get_long(a) : mem_timed_get_word(a))
			                                             : PlainRead(a, size);
		// The value runs on into the next long: its last bytes come first.
		const uint32_t second = DataCacheLong((a & ~3u) + 4);
		const int bytes = size == DCACHE_WORD ? 2 : 4;
		const int from_first = static_cast<int>(4 - offset);
		const int from_second = bytes - from_first;
		const uint32_t head = first & (0xFFFFFFFFu >> (8 * offset));
		return Join(head, second >> (8 * (4 - from_second)), 8 * from_second);
	}
	core_log_printf("dcache030 weirdness!?\n");
	return 0;
}

void m68k_dcache030_write(uint32_t a, uint32_t value, int size)
{
	m68k_dcache030_write_update(a, value, size);
	if (current_cpu_config.memory_cycle_exact) {
		if (size == DCACHE_LONG)
			mem_timed_put_long(a, value);
		else if (size == DCACHE_WORD)
			mem_timed_put_word(a, value);
		else
			mem_timed_put_byte(a, value);
	} else if (size == DCACHE_LONG) {
		put_long(a, value);
	} else if (size == DCACHE_WORD) {
		put_word(a, value);
	} else {
		put_byte(a, value);
	}
}

// Flushes

void m68k_flush_icache()
{
	const CpuConfig &c = current_cpu_config;
	if (!c.cycle_exact && !c.prefetch)
		return;
	switch (c.cpu_model) {
	case 68020:
		for (ICache020Entry &entry : icache020)
			entry.valid = 0;
		break;
	case 68030:
		InvalidateLines(icache030);
		break;
	case 68040:
	case 68060:
		icache040_replacement = 0;
		Invalidate040();
		break;
	default:
		break;
	}
}

void m68k_flush_dcache()
{
	const CpuConfig &c = current_cpu_config;
	if ((c.memory_cycle_exact || c.prefetch) && c.cpu_model >= 68030)
		InvalidateLines(dcache030);
}

void m68k_flush_caches(uint32_t)
{
	switch (current_cpu_config.cpu_model) {
	case 68020:
		if (regs.cacr & CACR_CLEAR_CACHE) {
			for (ICache020Entry &entry : icache020)
				entry.valid = 0;
			regs.cacr &= ~CACR_CLEAR_CACHE;
		}
		if (regs.cacr & CACR_CLEAR_ENTRY) {
			icache020[(regs.caar >> 2) & 63].valid = 0;
			regs.cacr &= ~CACR_CLEAR_ENTRY;
		}
		break;
	case 68030:
		// The commands act and read back as 0.
		if ((regs.cacr & CACR_CLEAR_CACHE) && FullClearsAllowed())
			InvalidateLines(icache030);
		if (regs.cacr & CACR_CLEAR_ENTRY)
			InvalidateSlot(icache030, regs.caar);
		if ((regs.cacr & CACR_CLEAR_DATA_CACHE) && FullClearsAllowed())
			InvalidateLines(dcache030);
		if (regs.cacr & CACR_CLEAR_DATA_ENTRY)
			InvalidateSlot(dcache030, regs.caar);
		regs.cacr &= ~(CACR_CLEAR_CACHE | CACR_CLEAR_ENTRY | CACR_CLEAR_DATA_CACHE | CACR_CLEAR_DATA_ENTRY);
		break;
	case 68040:
	case 68060:
		icache040_replacement = 0;
		if (FullClearsAllowed())
			Invalidate040();
		break;
	default:
		break; // the 68000 and 68010 have no cache
	}
}

// Pipeline refills

void m68k_refill_prefetch()
{
	if (!current_cpu_config.prefetch)
		return;
	// The 68030 MMU table's pipeline reads through the MMU: it refills at
	// its next fetch.
	if (current_cpu_config.mmu_model == 68030) {
		mmu030_restart_stream();
		return;
	}
	const uint32_t pc = m68k_getpc();
	switch (current_cpu_config.cpu_model) {
	case 68040:
	case 68060:
		m68k_icache040_read_ahead(pc + 16);
		m68k_icache040_read(pc);
		break;
	case 68030:
		m68k_refill_prefetch_030();
		break;
	case 68020:
		m68k_refill_prefetch_020();
		break;
	default: {
		const CpuFetchScope fetching;
		regs.ir = static_cast<uint16_t>(x_get_word(pc));
		regs.irc = static_cast<uint16_t>(x_get_word(pc + 2));
		break;
	}
	}
}

// Memory-cycle-exact accesses

// A word or long whose bytes lie in two map entries that answer apart is
// made in its own bus cycles, each timed as the bus times it (memory.h).

uint32_t mem_timed_get_long(uint32_t a)
{
	if (Memory_Straddles(a, 4)) [[unlikely]]
		return Timed([a] { return Memory_StraddleRead(a, 4, mem_timed_get_byte, mem_timed_get_word); });
	return Timed([a] {
		switch (TimingClass(a)) {
		case 0: {
			const uint32_t v = get_long(a);
			x_cycles_entry(m68k_cycle_units((a & 3) ? 6 : 3), v);
			return v;
		}
		case 2:
			if ((a & 3) == 0)
				return ce_read_68020(a, CE_SIZE_LONG);
			[[fallthrough]];
		case 1: {
			const uint32_t high = FirstCycle(4, [a] { return ce_read_68020(a, CE_SIZE_WORD); });
			return Join(high, ce_read_68020(a + 2, CE_SIZE_WORD), 16);
		}
		case 4: {
			const uint32_t v = get_long(a);
			x_cycles_entry(m68k_cycle_units(6), v);
			return v;
		}
		default:
			return get_long(a);
		}
	});
}

uint32_t mem_timed_get_word(uint32_t a)
{
	if (Memory_Straddles(a, 2)) [[unlikely]]
		return Timed([a] { return Memory_StraddleRead(a, 2, mem_timed_get_byte, mem_timed_get_word); });
	return Timed([a] {
		switch (TimingClass(a)) {
		case 0:
		case 4: {
			const uint32_t v = get_word(a);
			x_cycles_entry(m68k_cycle_units((a & 3) == 3 ? 6 : 3), v);
			return v;
		}
		case 1:
		case 2:
			if ((a & 3) == 3) {
				const uint32_t high = FirstCycle(2, [a] { return ce_read_68020(a, CE_SIZE_BYTE); });
				return Join(high, ce_read_68020(a + 1, CE_SIZE_BYTE), 8);
			}
			return ce_read_68020(a, CE_SIZE_WORD);
		default:
			return get_word(a);
		}
	});
}

uint32_t mem_timed_get_byte(uint32_t a)
{
	return Timed([a] {
		switch (TimingClass(a)) {
		case 0:
		case 4: {
			const uint32_t v = get_byte(a);
			x_cycles_entry(m68k_cycle_units(3), v);
			return v;
		}
		case 1:
		case 2:
			return ce_read_68020(a, CE_SIZE_BYTE);
		default:
			return get_byte(a);
		}
	});
}

void mem_timed_put_long(uint32_t a, uint32_t value)
{
	if (Memory_Straddles(a, 4)) [[unlikely]] {
		Timed([a, value] {
			Memory_StraddleWrite(a, 4, value, mem_timed_put_byte, mem_timed_put_word);
			return 0u;
		});
		return;
	}
	Timed([a, value] {
		switch (TimingClass(a)) {
		case 0:
			put_long(a, value);
			x_cycles_entry(m68k_cycle_units((a & 3) ? 6 : 3), value);
			break;
		case 2:
			if ((a & 3) != 3) {
				ce_write_68020(a, CE_SIZE_LONG, value);
				break;
			}
			[[fallthrough]];
		case 1:
			FirstCycle(4, [a, value] { ce_write_68020(a, CE_SIZE_WORD, value >> 16); });
			ce_write_68020(a + 2, CE_SIZE_WORD, value & 0xFFFF);
			break;
		case 4:
			put_long(a, value);
			x_cycles_entry(m68k_cycle_units(6), value);
			break;
		default:
			put_long(a, value);
			break;
		}
		return 0u;
	});
}

void mem_timed_put_word(uint32_t a, uint32_t value)
{
	if (Memory_Straddles(a, 2)) [[unlikely]] {
		Timed([a, value] {
			Memory_StraddleWrite(a, 2, value, mem_timed_put_byte, mem_timed_put_word);
			return 0u;
		});
		return;
	}
	Timed([a, value] {
		switch (TimingClass(a)) {
		case 0:
		case 4:
			put_word(a, value);
			x_cycles_entry(m68k_cycle_units((a & 3) == 3 ? 6 : 3), value);
			break;
		case 1:
		case 2:
			if ((a & 3) == 3) {
				FirstCycle(2, [a, value] { ce_write_68020(a, CE_SIZE_BYTE, (value >> 8) & 0xFF); });
				ce_write_68020(a + 1, CE_SIZE_BYTE, value & 0xFF);
			} else {
				ce_write_68020(a, CE_SIZE_WORD, value);
			}
			break;
		default:
			put_word(a, value);
			break;
		}
		return 0u;
	});
}

void mem_timed_put_byte(uint32_t a, uint32_t value)
{
	Timed([a, value] {
		switch (TimingClass(a)) {
		case 0:
		case 4:
			put_byte(a, value);
			x_cycles_entry(m68k_cycle_units(3), value);
			break;
		case 1:
		case 2:
			ce_write_68020(a, CE_SIZE_BYTE, value);
			break;
		default:
			put_byte(a, value);
			break;
		}
		return 0u;
	});
}

// 68040/68060 data accesses: timed while the data cache is off, or for the
// uncached window at 0xE80000-0xEFFFFF.
namespace {
bool TimedData040(uint32_t a)
{
	return current_cpu_config.memory_cycle_exact && (!(regs.cacr & CACR_040_DATA) || (a >= 0xE80000 && a <= 0xEFFFFF));
}
} // namespace

uint32_t phys_ce_get_long(uint32_t a) { return TimedData040(a) ? mem_timed_get_long(a) : get_long(a); }
uint32_t phys_ce_get_word(uint32_t a) { return TimedData040(a) ? mem_timed_get_word(a) : get_word(a); }
uint32_t phys_ce_get_byte(uint32_t a) { return TimedData040(a) ? mem_timed_get_byte(a) : get_byte(a); }
void phys_ce_put_long(uint32_t a, uint32_t v) { TimedData040(a) ? mem_timed_put_long(a, v) : put_long(a, v); }
void phys_ce_put_word(uint32_t a, uint32_t v) { TimedData040(a) ? mem_timed_put_word(a, v) : put_word(a, v); }
void phys_ce_put_byte(uint32_t a, uint32_t v) { TimedData040(a) ? mem_timed_put_byte(a, v) : put_byte(a, v); }
