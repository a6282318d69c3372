// The memory-access set and its families: plain banks, the host-pointer and
// counted-PC instruction fetches, the 68000 cycle-exact bus, and the timed
// byte accesses of the 68020/68030 memory-cycle-exact modes; plus the choice
// of the families for the configured CPU, accuracy mode and MMU.
//
// The 68020/68030 caches and instruction fetch and the 68040/68060 caches
// supply their own access functions (cpu/caches.h); so will the MMUs. Until
// those exist their rows install the bank family and the counted-PC fetch
// in their place (marked "stands in" below), with the time function and
// empty slots of the row.
#include "cpu/memaccess.h"

#include "cpu/caches.h"
#include "cpu/cpuconfig.h"
#include "cpu/eaindexed.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/mmu/mmu030.h"
#include "cpu/mmu/restart030.h"
#include "cpu/mmu/physical.h"
#include "cpu/mmu040.h"
#include "memory.h"

namespace {

// Host-pointer fetch (fast mode): big-endian from pc_host + offset, a word
// outside the stream's memory through the bank map
uint32_t HostFetchByte(int offset) { return m68k_stream_word(offset) & 0xFF; }
uint32_t HostFetchLong(int offset) { return (m68k_stream_word(offset) << 16) | m68k_stream_word(offset + 2); }
uint32_t HostFetchNextWord()
{
	const uint32_t value = m68k_stream_word(0);
	regs.pc_host += 2;
	return value;
}
uint32_t HostFetchNextLong()
{
	const uint32_t value = HostFetchLong(0);
	regs.pc_host += 4;
	return value;
}

// Counted-PC fetch: the bank's instruction reads at pc + offset
uint32_t PcWord(uint32_t address) { return Memory_GetBank(address)->wgeti(address); }
uint32_t PcLong(uint32_t address) { return Memory_GetBank(address)->lgeti(address); }
uint32_t PcFetchByte(int offset) { return PcWord(regs.pc + offset) & 0xFF; }
uint32_t PcFetchWord(int offset) { return PcWord(regs.pc + offset); }
uint32_t PcFetchLong(int offset) { return PcLong(regs.pc + offset); }

// The next word or long of a counted-PC stream read through `Fetch` at
// PC + 0, PC moved past it.
template <FetchFunc Fetch, uint32_t Size>
uint32_t FetchNext()
{
	const uint32_t value = Fetch(0);
	regs.pc += Size;
	return value;
}
constexpr FetchNextFunc PcFetchNextWord = FetchNext<PcFetchWord, 2>;
constexpr FetchNextFunc PcFetchNextLong = FetchNext<PcFetchLong, 4>;

// Host-pointer PC with the stream through the banks (the alternate
// indirect-access table): the bank's instruction reads at the guest
// address of pc_host + offset; the next forms move the pointer.
uint32_t HostPc() { return regs.pc + static_cast<uint32_t>(regs.pc_host - regs.pc_host_base); }
uint32_t BankPcFetchByte(int offset) { return PcWord(HostPc() + offset) & 0xFF; }
uint32_t BankPcFetchWord(int offset) { return PcWord(HostPc() + offset); }
uint32_t BankPcFetchLong(int offset) { return PcLong(HostPc() + offset); }
uint32_t BankPcFetchNextWord()
{
	const uint32_t value = PcWord(HostPc());
	regs.pc_host += 2;
	return value;
}
uint32_t BankPcFetchNextLong()
{
	const uint32_t value = PcLong(HostPc());
	regs.pc_host += 4;
	return value;
}

// 68000 cycle-exact family. Each word or byte is one bus access, timed by
// the class of its bank: fixed-cost banks take 4 cycles, chip-bus banks go
// through the bus wrappers (which wait for the video's slot), the rest cost
// nothing. A long is two word accesses, high word first.
constexpr int CE_SIZE_BYTE = 0;
constexpr int CE_SIZE_DATA_WORD = 1;
constexpr int CE_SIZE_INSTRUCTION_WORD = 2;

uint32_t FixedBusCost() { return 4 * static_cast<uint32_t>(regs.cycleunit); }

// One access, inlined into each slot function: the chip-RAM case is the
// class test, the bus grid test, one load and the cycle count.
template <int SIZE>
__attribute__((always_inline)) inline uint32_t Ce000Read(uint32_t address)
{
	uint32_t value;
	switch (BankTimingClass[address >> 16]) {
	case 1:
	case 2:
		value = ce_read_68000_inline(address, SIZE);
		break;
	case 0:
	case 4:
		value = SIZE == CE_SIZE_BYTE ? get_byte(address) : get_word(address);
		ce_charge_cycles(FixedBusCost());
		break;
	default:
		value = SIZE == CE_SIZE_BYTE ? get_byte(address) : get_word(address);
		break;
	}
	// A byte crosses the bus on both halves.
	regs.data_bus = static_cast<uint16_t>(SIZE == CE_SIZE_BYTE ? (value & 0xFF) * 0x0101 : value);
	return value;
}

template <int SIZE>
__attribute__((always_inline)) inline void Ce000Write(uint32_t address, uint32_t value)
{
	regs.data_bus = static_cast<uint16_t>(SIZE == CE_SIZE_BYTE ? (value & 0xFF) * 0x0101 : value);
	switch (BankTimingClass[address >> 16]) {
	case 1:
	case 2:
		ce_write_68000_inline(address, SIZE, value);
		break;
	case 0:
	case 4:
		if (SIZE == CE_SIZE_BYTE)
			put_byte(address, value);
		else
			put_word(address, value);
		ce_charge_cycles(FixedBusCost());
		break;
	default:
		if (SIZE == CE_SIZE_BYTE)
			put_byte(address, value);
		else
			put_word(address, value);
		break;
	}
}

uint32_t Ce000GetByte(uint32_t address) { return Ce000Read<CE_SIZE_BYTE>(address); }
uint32_t Ce000GetWord(uint32_t address) { return Ce000Read<CE_SIZE_DATA_WORD>(address); }
uint32_t Ce000GetLong(uint32_t address)
{
	const uint32_t high = Ce000Read<CE_SIZE_DATA_WORD>(address);
	return (high << 16) | Ce000Read<CE_SIZE_DATA_WORD>(address + 2);
}
void Ce000PutByte(uint32_t address, uint32_t value) { Ce000Write<CE_SIZE_BYTE>(address, value & 0xFF); }
void Ce000PutWord(uint32_t address, uint32_t value) { Ce000Write<CE_SIZE_DATA_WORD>(address, value & 0xFFFF); }
void Ce000PutLong(uint32_t address, uint32_t value)
{
	Ce000Write<CE_SIZE_DATA_WORD>(address, value >> 16);
	Ce000Write<CE_SIZE_DATA_WORD>(address + 2, value & 0xFFFF);
}
// An instruction word: a read of program space, which a bus error reports;
// the fault on its way out is made the fetch's, so the common path stays
// as it is.
uint32_t Ce000FetchWord(int offset)
{
	try {
		return Ce000Read<CE_SIZE_INSTRUCTION_WORD>(regs.pc + offset);
	} catch (const CpuFault &) {
		m68k_bus_error_was_fetch();
		throw;
	}
}

// 68020/68030 fetch family: words from the model's prefetch buffer, longs
// as two words (high first), the next forms advancing the counted PC.
template <uint32_t (*Word)(int)>
uint32_t BufferFetchByte(int offset) { return Word(offset) & 0xFF; }
template <uint32_t (*Word)(int)>
uint32_t BufferFetchLong(int offset)
{
	const uint32_t high = Word(offset);
	return (high << 16) | Word(offset + 2);
}
template <uint32_t (*Word)(int)>
uint32_t BufferFetchNextWord()
{
	const uint32_t value = Word(0);
	regs.pc += 2;
	return value;
}
template <uint32_t (*Word)(int)>
uint32_t BufferFetchNextLong()
{
	const uint32_t value = BufferFetchLong<Word>(0);
	regs.pc += 4;
	return value;
}
template <uint32_t (*Word)(int)>
void InstallBufferFetch()
{
	x_fetch_byte = BufferFetchByte<Word>;
	x_fetch_word = Word;
	x_fetch_long = BufferFetchLong<Word>;
	x_fetch_next_word = BufferFetchNextWord<Word>;
	x_fetch_next_long = BufferFetchNextLong<Word>;
}

// 68030 data-cache family: reads through the cache, writes update it and
// then go to memory (timed with memory-cycle-exact timing).
uint32_t DataCacheGetByte(uint32_t address) { return m68k_dcache030_read(address, DCACHE_BYTE); }
uint32_t DataCacheGetWord(uint32_t address) { return m68k_dcache030_read(address, DCACHE_WORD); }
uint32_t DataCacheGetLong(uint32_t address) { return m68k_dcache030_read(address, DCACHE_LONG); }
void DataCachePutByte(uint32_t address, uint32_t value) { m68k_dcache030_write(address, value & 0xFF, DCACHE_BYTE); }
void DataCachePutWord(uint32_t address, uint32_t value) { m68k_dcache030_write(address, value & 0xFFFF, DCACHE_WORD); }
void DataCachePutLong(uint32_t address, uint32_t value) { m68k_dcache030_write(address, value, DCACHE_LONG); }

// Families of a row of the choice
enum class DataFamily { Bank, Ce000, Timed020, DataCache030, Cache040, Mmu030, Mmu040, Mmu060 };
enum class FetchFamily {
	FastMode,       // host pointer or counted PC, by pc_access_mode
	CountedPcShort, // byte and word only
	Ce000Word,      // word only
	Fetch020,
	Fetch020Ce,
	Fetch030,
	Fetch030Ce,
	Cache040,
	Mmu030,
	Mmu040,
	Mmu060,
};

struct AccessRow {
	DataFamily data;
	FetchFamily fetch;
	CeTimeFunction time;
};

// The choice rules, first match wins.
AccessRow ChooseRow(const CpuConfig &c)
{
	const uint32_t model = c.cpu_model;
	const bool is_000 = model == 68000 || model == 68010;
	const bool is_020_030 = model == 68020 || model == 68030;
	const bool is_040_060 = model == 68040 || model == 68060;

	if (c.mmu_model != 0) {
		if (model == 68060)
			return {DataFamily::Mmu060, FetchFamily::Mmu060, ce_add_cycles};
		if (model == 68040)
			return {DataFamily::Mmu040, FetchFamily::Mmu040, ce_add_cycles};
		return {DataFamily::Mmu030, FetchFamily::Mmu030, ce_add_cycles};
	}
	if (is_000) {
		if (c.cycle_exact)
			return {DataFamily::Ce000, FetchFamily::Ce000Word, ce_accumulate_cycles};
		if (c.memory_cycle_exact)
			return {DataFamily::Ce000, FetchFamily::CountedPcShort, ce_add_cycles};
		if (c.prefetch)
			return {DataFamily::Bank, FetchFamily::CountedPcShort, ce_add_cycles};
	}
	if (is_020_030) {
		const DataFamily timed = model == 68020 ? DataFamily::Timed020 : DataFamily::DataCache030;
		const FetchFamily fetch_ce = model == 68020 ? FetchFamily::Fetch020Ce : FetchFamily::Fetch030Ce;
		const FetchFamily fetch = model == 68020 ? FetchFamily::Fetch020 : FetchFamily::Fetch030;
		if (c.cycle_exact)
			return {timed, fetch_ce, ce_do_cycles_stepwise};
		if (c.memory_cycle_exact)
			return {timed, fetch, ce_add_cycles};
		if (c.prefetch)
			return {DataFamily::Bank, fetch, ce_add_cycles};
	}
	if (is_040_060) {
		if (c.cycle_exact)
			return {DataFamily::Cache040, FetchFamily::Cache040, ce_do_cycles_stepwise};
		if (c.memory_cycle_exact || c.prefetch)
			return {DataFamily::Cache040, FetchFamily::Cache040, ce_add_cycles};
	}
	return {DataFamily::Bank, FetchFamily::FastMode, ce_add_cycles};
}

void InstallBankData()
{
	x_get_byte = phys_bank_get_byte;
	x_get_word = phys_bank_get_word;
	x_get_long = phys_bank_get_long;
	x_put_byte = phys_bank_put_byte;
	x_put_word = phys_bank_put_word;
	x_put_long = phys_bank_put_long;
}

void InstallData(DataFamily family)
{
	InstallBankData();
	switch (family) {
	case DataFamily::Bank:
		break;
	case DataFamily::Ce000:
		x_get_byte = Ce000GetByte;
		x_get_word = Ce000GetWord;
		x_get_long = Ce000GetLong;
		x_put_byte = Ce000PutByte;
		x_put_word = Ce000PutWord;
		x_put_long = Ce000PutLong;
		break;
	case DataFamily::Timed020:
		x_get_byte = mem_timed_get_byte;
		x_get_word = mem_timed_get_word;
		x_get_long = mem_timed_get_long;
		x_put_byte = mem_timed_put_byte;
		x_put_word = mem_timed_put_word;
		x_put_long = mem_timed_put_long;
		break;
	case DataFamily::DataCache030:
		x_get_byte = DataCacheGetByte;
		x_get_word = DataCacheGetWord;
		x_get_long = DataCacheGetLong;
		x_put_byte = DataCachePutByte;
		x_put_word = DataCachePutWord;
		x_put_long = DataCachePutLong;
		break;
	case DataFamily::Cache040:
		x_get_byte = phys_ce_get_byte;
		x_get_word = phys_ce_get_word;
		x_get_long = phys_ce_get_long;
		x_put_byte = phys_ce_put_byte;
		x_put_word = phys_ce_put_word;
		x_put_long = phys_ce_put_long;
		break;
	case DataFamily::Mmu030:
		x_get_byte = mmu030_slot_get_byte;
		x_get_word = mmu030_slot_get_word;
		x_get_long = mmu030_slot_get_long;
		x_put_byte = mmu030_slot_put_byte;
		x_put_word = mmu030_slot_put_word;
		x_put_long = mmu030_slot_put_long;
		break;
	case DataFamily::Mmu040:
	case DataFamily::Mmu060:
		x_get_byte = mmu_data_get_byte;
		x_get_word = mmu_data_get_word;
		x_get_long = mmu_data_get_long;
		x_put_byte = mmu_data_put_byte;
		x_put_word = mmu_data_put_word;
		x_put_long = mmu_data_put_long;
		break;
	}
}

// The low byte of the translated instruction word at PC + offset.
uint32_t Mmu030FetchByte(int offset) { return mmu030_slot_fetch_word(offset) & 0xFF; }

void InstallCountedPcFetch(bool full)
{
	x_fetch_byte = PcFetchByte;
	x_fetch_word = PcFetchWord;
	x_fetch_long = full ? PcFetchLong : nullptr;
	x_fetch_next_word = full ? PcFetchNextWord : nullptr;
	x_fetch_next_long = full ? PcFetchNextLong : nullptr;
}

void InstallFetch(FetchFamily family)
{
	x_fetch_byte = nullptr;
	x_fetch_word = nullptr;
	x_fetch_long = nullptr;
	x_fetch_next_word = nullptr;
	x_fetch_next_long = nullptr;
	x_prefetch_word = nullptr;
	switch (family) {
	case FetchFamily::FastMode:
		m68k_select_fetch_funcs();
		break;
	case FetchFamily::CountedPcShort:
		InstallCountedPcFetch(false);
		break;
	case FetchFamily::Ce000Word:
		x_fetch_word = Ce000FetchWord;
		break;
	case FetchFamily::Fetch020:
		InstallBufferFetch<m68k_iword_020>();
		break;
	case FetchFamily::Fetch020Ce:
		InstallBufferFetch<m68k_iword_020_ce>();
		break;
	case FetchFamily::Fetch030:
		InstallBufferFetch<m68k_iword_030>();
		break;
	case FetchFamily::Fetch030Ce:
		InstallBufferFetch<m68k_iword_030_ce>();
		break;
	case FetchFamily::Cache040:
		// The byte slot stays empty in this family.
		x_fetch_word = m68k_iword_040;
		x_fetch_long = m68k_ilong_040;
		x_fetch_next_word = m68k_next_iword_040;
		x_fetch_next_long = m68k_next_ilong_040;
		break;
	case FetchFamily::Mmu030:
		x_fetch_byte = Mmu030FetchByte;
		x_fetch_word = mmu030_slot_fetch_word;
		x_fetch_long = mmu030_slot_fetch_long;
		x_fetch_next_word = FetchNext<mmu030_slot_fetch_word, 2>;
		x_fetch_next_long = FetchNext<mmu030_slot_fetch_long, 4>;
		x_prefetch_word = x_fetch_word;
		break;
	case FetchFamily::Mmu040:
	case FetchFamily::Mmu060:
		x_fetch_byte = mmu_fetch_byte;
		x_fetch_word = mmu_fetch_word;
		x_fetch_long = mmu_fetch_long;
		x_fetch_next_word = FetchNext<mmu_fetch_word, 2>;
		x_fetch_next_long = FetchNext<mmu_fetch_long, 4>;
		x_prefetch_word = x_fetch_word;
		break;
	}
}

// The FPU and bit-field code use the handler slots' accesses.
void CopyAuxiliarySlots(DataFamily family)
{
	aux_get_byte = x_get_byte;
	aux_get_word = x_get_word;
	aux_get_long = x_get_long;
	aux_put_byte = x_put_byte;
	aux_put_word = x_put_word;
	aux_put_long = x_put_long;
	aux_next_iword = x_fetch_next_word;
	aux_next_ilong = x_fetch_next_long;
	aux_ea_indexed = m68k_ea_indexed;
	if (family == DataFamily::Mmu030) {
		// The bit-field and FPU routines reach memory through the restart
		// log, as the handlers of the 68030 MMU table do.
		aux_get_byte = mmu030_logged_get_byte;
		aux_get_word = mmu030_logged_get_word;
		aux_get_long = mmu030_logged_get_long;
		aux_put_byte = mmu030_logged_put_byte;
		aux_put_word = mmu030_logged_put_word;
		aux_put_long = mmu030_logged_put_long;
		aux_next_iword = mmu030_logged_next_iword;
		aux_next_ilong = mmu030_logged_next_ilong;
		aux_ea_indexed = mmu030_ea_indexed;
	}
}

} // namespace

MemoryReadFunc x_get_byte = phys_bank_get_byte;
MemoryReadFunc x_get_word = phys_bank_get_word;
MemoryReadFunc x_get_long = phys_bank_get_long;
MemoryWriteFunc x_put_byte = phys_bank_put_byte;
MemoryWriteFunc x_put_word = phys_bank_put_word;
MemoryWriteFunc x_put_long = phys_bank_put_long;
FetchFunc x_fetch_byte = PcFetchByte;
FetchFunc x_fetch_word = PcFetchWord;
FetchFunc x_fetch_long = PcFetchLong;
FetchNextFunc x_fetch_next_word = PcFetchNextWord;
FetchNextFunc x_fetch_next_long = PcFetchNextLong;
FetchFunc x_prefetch_word = nullptr;
MemoryReadFunc aux_get_byte = phys_bank_get_byte;
MemoryReadFunc aux_get_word = phys_bank_get_word;
MemoryReadFunc aux_get_long = phys_bank_get_long;
MemoryWriteFunc aux_put_byte = phys_bank_put_byte;
MemoryWriteFunc aux_put_word = phys_bank_put_word;
MemoryWriteFunc aux_put_long = phys_bank_put_long;
FetchNextFunc aux_next_iword = PcFetchNextWord;
FetchNextFunc aux_next_ilong = PcFetchNextLong;
EaIndexedFunc aux_ea_indexed = nullptr;

uint32_t m68k_host_fetch_word(int offset) { return m68k_stream_word(offset); }

void m68k_select_fetch_funcs()
{
	if (regs.pc_access_mode == 0) {
		x_fetch_byte = HostFetchByte;
		x_fetch_word = m68k_host_fetch_word;
		x_fetch_long = HostFetchLong;
		x_fetch_next_word = HostFetchNextWord;
		x_fetch_next_long = HostFetchNextLong;
	} else if (regs.pc_access_mode < 0) {
		x_fetch_byte = BankPcFetchByte;
		x_fetch_word = BankPcFetchWord;
		x_fetch_long = BankPcFetchLong;
		x_fetch_next_word = BankPcFetchNextWord;
		x_fetch_next_long = BankPcFetchNextLong;
	} else {
		InstallCountedPcFetch(true);
	}
}

void m68k_select_access_funcs()
{
	const AccessRow row = ChooseRow(current_cpu_config);
	InstallData(row.data);
	InstallFetch(row.fetch);
	x_cycles = row.time;
	x_cycles_post = row.time;
	CopyAuxiliarySlots(row.data);
	// The MMUs' physical accessors follow the same accuracy settings.
	mmu030_bind_physical_access();
	mmu_bind_physical_access();
}
