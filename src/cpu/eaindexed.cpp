// The 68020+ indexed effective address: one computation, read through the
// stream and memory paths of each variant.
#include "cpu/eaindexed.h"

#include "cpu/caches.h"
#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "cpu/memaccess.h"
#include "cpu/mmu/restart030.h"
#include "memory.h"

namespace {

// Extension-word fields
constexpr uint32_t EXT_LONG_INDEX = 1u << 11;
constexpr uint32_t EXT_FULL = 1u << 8;
constexpr uint32_t EXT_BASE_SUPPRESS = 1u << 7;
constexpr uint32_t EXT_INDEX_SUPPRESS = 1u << 6;
constexpr uint32_t EXT_POST_INDEXED = 1u << 2;

inline int32_t SignExtendWord(uint32_t w) { return static_cast<int16_t>(w); }

// The index register's value, sized and scaled.
inline uint32_t IndexValue(uint32_t ext)
{
	const uint32_t reg = regs.regs[(ext >> 12) & 15];
	const uint32_t index = (ext & EXT_LONG_INDEX) ? reg : static_cast<uint32_t>(SignExtendWord(reg & 0xFFFF));
	return index << ((ext >> 9) & 3);
}

// A displacement of the size field (bits 1-0 of a 2-bit size: 2 word, 3
// long, otherwise none), sign-extended.
template <class Path>
uint32_t Displacement(uint32_t size, Path &path)
{
	if (size == 2)
		return static_cast<uint32_t>(SignExtendWord(path.Word()));
	if (size == 3)
		return path.Long();
	return 0;
}

// Path: Word() and Long() take the next stream words, Indirect(a) reads the
// memory-indirect long, Charge(n) charges n internal steps of the full format.
template <class Path>
uint32_t EaIndexed(uint32_t base, Path &path)
{
	const uint32_t ext = path.Word();
	uint32_t index = IndexValue(ext);
	if (!(ext & EXT_FULL))
		return base + static_cast<uint32_t>(static_cast<int8_t>(ext & 0xFF)) + index;

	if (ext & EXT_BASE_SUPPRESS)
		base = 0;
	if (ext & EXT_INDEX_SUPPRESS)
		index = 0;
	const uint32_t base_size = (ext >> 4) & 3;
	const uint32_t indirect = ext & 3;
	base += Displacement(base_size, path);
	const uint32_t outer = Displacement(indirect, path);
	path.Charge(1 + (base_size >= 2) + (indirect != 0) + (indirect >= 2));
	if (indirect == 0)
		return base + index;
	if (ext & EXT_POST_INDEXED)
		return path.Indirect(base) + index + outer;
	return path.Indirect(base + index) + outer;
}

// Fast family: the host PC pointer and the banks; no time.
struct FastPath {
	static uint32_t Word() { return m68k_next_host_word(); }
	static uint32_t Long() { return m68k_next_host_long(); }
	static uint32_t Indirect(uint32_t address) { return get_long(address); }
	static void Charge(int) {}
};

// The access set's stream and data slots; the full format's steps cost time
// only in the cycle-exact mode.
struct AccessSetPath {
	static uint32_t Word() { return x_fetch_next_word(); }
	static uint32_t Long() { return x_fetch_next_long(); }
	static uint32_t Indirect(uint32_t address) { return x_get_long(address); }
	static void Charge(int steps)
	{
		if (current_cpu_config.cycle_exact)
			x_cycles(static_cast<uint32_t>(steps * regs.cycleunit));
	}
};

// The 68020/68030 cycle-exact tables: each word through the model's
// cycle-exact fetch at offset 0, the PC moved past it afterwards (the fetch
// charges its own bus and decode time). The 68020 keeps the high half of a
// long displacement on its data bus.
template <uint32_t (*IWord)(int), bool KEEP_HIGH_HALF>
struct CycleExactPath {
	static uint32_t Word()
	{
		const uint32_t value = IWord(0);
		regs.pc += 2;
		return value;
	}
	static uint32_t Long()
	{
		const uint32_t high = Word();
		const uint16_t bus = regs.data_bus;
		const uint32_t low = Word();
		if (KEEP_HIGH_HALF)
			regs.data_bus = bus;
		return (high << 16) | low;
	}
	static uint32_t Indirect(uint32_t address) { return x_get_long(address); }
	static void Charge(int) {}
};

// The 68040/68060 cache table: the stream through the instruction cache.
struct Cache040Path {
	static uint32_t Word() { return m68k_next_iword_040(); }
	static uint32_t Long() { return m68k_next_ilong_040(); }
	static uint32_t Indirect(uint32_t address) { return x_get_long(address); }
	static void Charge(int) {}
};

// The 68030 MMU table: every word and the indirect long through the
// restart log, the words counted for the restart state.
struct Mmu030Path {
	uint32_t words = 0;
	uint32_t Word()
	{
		const uint32_t value = mmu030_logged_iword(regs.pc);
		regs.pc += 2;
		words++;
		return value;
	}
	uint32_t Long()
	{
		const uint32_t value = mmu030_logged_ilong(regs.pc);
		regs.pc += 4;
		words += 2;
		return value;
	}
	static uint32_t Indirect(uint32_t address) { return mmu030_logged_read(address, 2, mmu030_data_fc()); }
	static void Charge(int) {}
};

} // namespace

uint32_t m68k_ea_indexed_mmu030(uint32_t base, uint32_t &words)
{
	Mmu030Path path;
	const uint32_t address = EaIndexed(base, path);
	words = path.words;
	return address;
}

uint32_t m68k_ea_indexed_ce020(uint32_t base)
{
	CycleExactPath<m68k_iword_020_ce, true> path;
	return EaIndexed(base, path);
}

uint32_t m68k_ea_indexed_ce030(uint32_t base)
{
	CycleExactPath<m68k_iword_030_ce, false> path;
	return EaIndexed(base, path);
}

uint32_t m68k_ea_indexed_040(uint32_t base)
{
	Cache040Path path;
	return EaIndexed(base, path);
}

uint32_t m68k_ea_indexed_fast(uint32_t base)
{
	FastPath path;
	return EaIndexed(base, path);
}

uint32_t m68k_ea_indexed(uint32_t base, int /*slot*/)
{
	AccessSetPath path;
	return EaIndexed(base, path);
}
