// The 68040/68060 MMU: translation, fault recording, MMU instructions and
// the out-of-line access functions.
#include "cpu/mmu040.h"

#include <cstdio>

#include "cpu/caches.h"
#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/runloop.h"
#include "log.h"
#include "memory.h"

// The guest sets up the MMU and takes its faults as often as it likes: the lines about them are throttled.
static Log_Throttle mmu040_lines = {"68040/68060 MMU lines: further reports suppressed until the next reset."};

Mmu040State mmu040{0, 4096, 0, 0, 0, 0xFFF, 0xFFFFF000u, 0xFFFF8000u, {}, 0, 0, 0, 0, 0, 0, 0, 0};
uint32_t mmu_move16_line[4] = {};

MmuPhysicalAccess mmu_physical = {phys_bank_get_ilong, phys_bank_get_iword, phys_bank_get_long,
                                  phys_bank_get_word,  phys_bank_get_byte,  phys_bank_put_long,
                                  phys_bank_put_word,  phys_bank_put_byte};

namespace {

// The fault record takes the CPU's rules: the 68040's and the 68060's
// without their MMU record a bus error of the memory in the same way.
bool Is68040() { return current_cpu_config.cpu_model == 68040; }
bool HasMmu040Or060() { return current_cpu_config.mmu_model == 68040 || current_cpu_config.mmu_model == 68060; }

uint32_t KeyOf(bool supervisor) { return supervisor ? 0x80000000u : 0; }
bool CurrentSuper() { return mmu040.super_key != 0; }
int AtcOf(bool data) { return data ? MMU_ATC_DATA : MMU_ATC_INSTRUCTION; }
uint32_t FunctionCode(bool supervisor, bool data) { return data ? (supervisor ? 5 : 1) : (supervisor ? 6 : 2); }

// Transparent translation: the register (ITT0/ITT1 or DTT0/DTT1) that
// matches the address, or 0. Bits 31-24 are compared with the base where
// the mask bit is clear; S field bit 14 set matches both modes, else bit 13
// must equal the privilege.
bool TtMatches(uint32_t tt, uint32_t address, bool supervisor)
{
	if (!(tt & 0x8000))
		return false;
	const uint32_t mask = ~(tt << 8) & 0xFF000000u;
	if (((address ^ tt) & mask) != 0)
		return false;
	return (tt & 0x4000) || ((tt >> 13) & 1) == (supervisor ? 1u : 0u);
}
uint32_t TtMatch(uint32_t address, bool supervisor, bool data)
{
	const uint32_t first = data ? regs.dtt0 : regs.itt0, second = data ? regs.dtt1 : regs.itt1;
	if (TtMatches(first, address, supervisor))
		return first;
	if (TtMatches(second, address, supervisor))
		return second;
	return 0;
}

// The address's entry in its ATC: the one that hits, else the victim.
Mmu040AtcEntry *EntryOf(uint32_t address, bool supervisor, bool data)
{
	Mmu040AtcEntry *e = mmu_atc_probe(address, AtcOf(data), KeyOf(supervisor));
	return e != nullptr ? e : mmu_atc_victim(address, AtcOf(data), KeyOf(supervisor));
}

// A write may use an entry only when M is set and W clear.
bool WritableHit(const Mmu040AtcEntry &e)
{
	return (e.status & (MMU_ATC_MODIFIED | MMU_ATC_WRITE_PROTECT)) == MMU_ATC_MODIFIED;
}

void InvalidateAll()
{
	for (auto &atc : mmu040.atc)
		for (auto &way : atc)
			for (Mmu040AtcEntry &e : way)
				e.status &= static_cast<uint8_t>(~MMU_ATC_VALID);
}

// Clears valid in every way of the address's set, in both ATCs, whose tag
// matches; global entries too unless keep_global.
void InvalidatePage(uint32_t address, bool supervisor, bool keep_global)
{
	const uint32_t tag = mmu_atc_tag(address, KeyOf(supervisor)), set = mmu_atc_set(address);
	for (auto &atc : mmu040.atc)
		for (auto &way : atc) {
			Mmu040AtcEntry &e = way[set];
			if (e.tag == tag && !(keep_global && (e.status & MMU_ATC_GLOBAL)))
				e.status &= static_cast<uint8_t>(~MMU_ATC_VALID);
		}
}

// The search on `entry` and the verdict: true with the physical address
// when the entry ends valid (and, for a write, not write-protected);
// otherwise the fault is recorded (WB3D first for a write) and false is
// returned when no recovery point took it.
bool SearchAndCheck(uint32_t address, bool supervisor, bool data, bool write, int size, bool rmw,
                    Mmu040AtcEntry &entry, uint32_t value, uint32_t &physical)
{
	uint32_t status = 0;
	mmu_walk_tables(address, supervisor, write, entry, status);
	if (entry.status & MMU_ATC_VALID) {
		if (!write || !(entry.status & MMU_ATC_WRITE_PROTECT)) {
			physical = (address & mmu040.page_offset_mask) | entry.physical_page;
			return true;
		}
		status |= MMU_FSLW_WP;
	}
	if (write)
		regs.wb3_data = value;
	mmu_raise_fault(address, FunctionCode(supervisor, data), write, size, rmw, status, false);
	return false;
}

// The complete translation of one access. strict: a hit needs M set and W
// clear (writes, and the reads of locked cycles); search_write: the search
// runs for a write. Returns false when the fault was recorded and no
// recovery point took it.
bool Translate(uint32_t address, bool supervisor, bool data, bool write, bool strict, int size, bool rmw,
               uint32_t value, uint32_t &physical)
{
	physical = address;
	if (!mmu040.enabled)
		return true;
	if (mmu040.tt_enabled) {
		const uint32_t tt = TtMatch(address, supervisor, data);
		if (tt != 0) {
			if (write && (tt & 4)) {
				mmu_write_fault(address, supervisor, data, value, size);
				return false;
			}
			return true;
		}
	}
	const int atc = AtcOf(data);
	const uint32_t key = KeyOf(supervisor);
	Mmu040AtcEntry *e = mmu_atc_probe(address, atc, key);
	if (e != nullptr && (!strict || WritableHit(*e))) {
		physical = (address & mmu040.page_offset_mask) | e->physical_page;
		return true;
	}
	if (e == nullptr)
		e = mmu_atc_victim(address, atc, key);
	return SearchAndCheck(address, supervisor, data, write, size, rmw, *e, value, physical);
}

// Reads and writes of one unit after translation
enum class Unit { Byte, Word, Long };

uint32_t PhysRead(uint32_t physical, Unit unit, bool data)
{
	switch (unit) {
	case Unit::Byte: return mmu_physical.phys_get_byte(physical);
	case Unit::Word: return data ? mmu_physical.phys_get_word(physical) : mmu_physical.phys_get_iword(physical);
	default: return data ? mmu_physical.phys_get_long(physical) : mmu_physical.phys_get_ilong(physical);
	}
}
void PhysWrite(uint32_t physical, uint32_t value, Unit unit)
{
	switch (unit) {
	case Unit::Byte: mmu_physical.phys_put_byte(physical, value); break;
	case Unit::Word: mmu_physical.phys_put_word(physical, value); break;
	default: mmu_physical.phys_put_long(physical, value); break;
	}
}

// The accesses after translation, noted (mmu_note_access) for a bus error
// of the memory.
uint32_t Read(uint32_t address, bool supervisor, bool data, bool strict, int size, bool rmw, Unit unit)
{
	uint32_t physical;
	if (!Translate(address, supervisor, data, false, strict, size, rmw, 0, physical))
		return 0;
	return PhysRead(mmu_note_access(address, physical), unit, data);
}
void Write(uint32_t address, uint32_t value, bool supervisor, bool data, int size, bool rmw, Unit unit)
{
	uint32_t physical;
	if (Translate(address, supervisor, data, true, true, size, rmw, value, physical))
		PhysWrite(mmu_note_access(address, physical), value, unit);
}

uint32_t MissRead(uint32_t address, bool supervisor, bool data, int size, bool rmw, Mmu040AtcEntry *entry, Unit unit)
{
	uint32_t physical;
	if (!SearchAndCheck(address, supervisor, data, false, size, rmw, *entry, 0, physical))
		return 0;
	return PhysRead(mmu_note_access(address, physical), unit, data);
}
void MissWrite(uint32_t address, uint32_t value, bool supervisor, bool data, int size, bool rmw,
               Mmu040AtcEntry *entry, Unit unit)
{
	uint32_t physical;
	if (SearchAndCheck(address, supervisor, data, true, size, rmw, *entry, value, physical))
		PhysWrite(mmu_note_access(address, physical), value, unit);
}

// A fault in a later part of a page-crossing access is reported for the
// whole access: MA set and the start address (reads always; writes when the
// recorded address is another than the start), WB3D the whole value.
void AmendLaterPartRead(uint32_t start)
{
	regs.fslw |= MMU_FSLW_MA;
	regs.mmu_ssw |= MMU_SSW_MA;
	regs.mmu_fault_addr = start;
}
// The write-back then covers the whole access too: its size is the
// access's (WB3S SIZE), so completing it writes every byte of the value.
void AmendWrite(uint32_t start, uint32_t value, int size)
{
	static constexpr uint8_t SIZE_BITS[3] = {0x20, 0x40, 0x00};
	regs.wb3_data = value;
	if (regs.wb3_status & 0x80)
		regs.wb3_status = static_cast<uint8_t>((regs.wb3_status & ~0x60u) | SIZE_BITS[size & 3]);
	if (regs.mmu_fault_addr != start) {
		regs.fslw |= MMU_FSLW_MA;
		regs.mmu_ssw |= MMU_SSW_MA;
		regs.mmu_fault_addr = start;
	}
}

// Runs the later parts of a read under a recovery level that amends the
// fault before handing it on.
template <class Work>
void LaterParts(uint32_t start, Work work)
{
	mmu_try_push();
	try {
		work();
		mmu_try_pop();
	} catch (const CpuFault &) {
		AmendLaterPartRead(start);
		mmu_try_pop();
		throw;
	}
}
template <class Work>
void AllWriteParts(uint32_t start, uint32_t value, int size, Work work)
{
	mmu_try_push();
	try {
		work();
		mmu_try_pop();
	} catch (const CpuFault &) {
		AmendWrite(start, value, size);
		mmu_try_pop();
		throw;
	}
}

// Page-crossing reads through a byte and a word reader, in the aligned
// parts the bus makes of a misaligned access: a long at an odd address is a
// byte, a word and a byte, at an even one two words.
template <class ByteReader, class WordReader>
uint32_t CrossingLong(uint32_t address, ByteReader byte, WordReader word)
{
	uint32_t value;
	if (address & 1) {
		value = byte(address) << 24;
		LaterParts(address, [&] {
			value |= word(address + 1) << 8;
			value |= byte(address + 3);
		});
	} else {
		value = word(address) << 16;
		LaterParts(address, [&] { value |= word(address + 2); });
	}
	return value;
}
template <class ByteReader>
uint32_t CrossingWord(uint32_t address, ByteReader byte)
{
	uint32_t value = byte(address) << 8;
	LaterParts(address, [&] { value |= byte(address + 1); });
	return value;
}
template <class ByteWriter, class WordWriter>
void CrossingPutLong(uint32_t address, uint32_t value, ByteWriter byte, WordWriter word)
{
	AllWriteParts(address, value, MMU_SIZE_LONG, [&] {
		if (address & 1) {
			byte(address, value >> 24);
			word(address + 1, (value >> 8) & 0xFFFF);
			byte(address + 3, value & 0xFF);
		} else {
			word(address, value >> 16);
			word(address + 2, value & 0xFFFF);
		}
	});
}
template <class ByteWriter>
void CrossingPutWord(uint32_t address, uint32_t value, ByteWriter byte)
{
	AllWriteParts(address, value, MMU_SIZE_WORD, [&] {
		byte(address, (value >> 8) & 0xFF);
		byte(address + 1, value & 0xFF);
	});
}

// A flag that lasts for one access and is cleared on every way out, also
// after the fault it marked has been recorded.
struct FlagScope {
	uint8_t &flag;
	explicit FlagScope(uint8_t &f) : flag(f) { flag = 1; }
	~FlagScope() { flag = 0; }
	FlagScope(const FlagScope &) = delete;
	FlagScope &operator=(const FlagScope &) = delete;
};

// Data accesses of the current privilege, page-crossing ones split
uint32_t DataLong(uint32_t address, bool rmw)
{
	if (mmu_crosses_page(address, 4))
		return mmu_get_long_unaligned(address, true, rmw);
	return mmu_get_long(address, true, MMU_SIZE_LONG, rmw);
}
uint32_t DataWord(uint32_t address, bool rmw)
{
	if (mmu_crosses_page(address, 2))
		return mmu_get_word_unaligned(address, true, rmw);
	return mmu_get_word(address, true, MMU_SIZE_WORD, rmw);
}
void DataPutLong(uint32_t address, uint32_t value, bool rmw)
{
	if (mmu_crosses_page(address, 4))
		mmu_put_long_unaligned(address, value, true, rmw);
	else
		mmu_put_long(address, value, rmw);
}
void DataPutWord(uint32_t address, uint32_t value, bool rmw)
{
	if (mmu_crosses_page(address, 2))
		mmu_put_word_unaligned(address, value, true, rmw);
	else
		mmu_put_word(address, value, true, MMU_SIZE_WORD, rmw);
}

} // namespace

// Control

void mmu_bind_physical_access()
{
	if (!HasMmu040Or060())
		return;
	const CpuConfig &c = current_cpu_config;
	if (c.cycle_exact || c.prefetch) {
		mmu_physical = {phys_icache040_get_ilong, phys_icache040_get_iword, phys_ce_get_long, phys_ce_get_word,
		                phys_ce_get_byte,         phys_ce_put_long,         phys_ce_put_word, phys_ce_put_byte};
	} else {
		mmu_physical = {phys_bank_get_ilong, phys_bank_get_iword, phys_bank_get_long, phys_bank_get_word,
		                phys_bank_get_byte,  phys_bank_put_long,  phys_bank_put_word, phys_bank_put_byte};
	}
}

void mmu_set_super(bool supervisor) { mmu040.super_key = KeyOf(supervisor); }

void mmu_update_tt_enabled()
{
	mmu040.tt_enabled = ((regs.itt0 | regs.itt1 | regs.dtt0 | regs.dtt1) & 0x8000) ? 1 : 0;
}

namespace {

// Enable, page size and masks from TC's E and P.
void DeriveFromTc(uint32_t tc)
{
	mmu040.enabled = (tc >> 15) & 1;
	mmu040.page8k = (tc >> 14) & 1;
	mmu040.page_size = mmu040.page8k ? 8192 : 4096;
	mmu040.page_offset_mask = mmu040.page_size - 1;
	mmu040.page_mask = ~mmu040.page_offset_mask;
	mmu040.tag_mask = mmu040.page8k ? 0xFFFF0000u : 0xFFFF8000u;
}

} // namespace

void mmu_write_tc(uint32_t tc)
{
	DeriveFromTc(tc);
	InvalidateAll();
	Log_Throttled(mmu040_lines, LOG_INFO, "%d MMU: enabled=%d page8k=%d PC=%08x\n",
	              static_cast<int>(current_cpu_config.mmu_model), static_cast<int>(mmu040.enabled),
	              static_cast<int>(mmu040.page8k), m68k_getpc());
}

void mmu_reset()
{
	InvalidateAll();
	// A flag left from before the reset would otherwise mark the next
	// fault: the MOVEM continuation one would misdirect the next MOVEM.
	mmu040.movem_continue = 0;
	mmu040.movem_address = 0;
	mmu040.movem_resume = 0;
	mmu040.locked = 0;
	mmu_bind_physical_access();
}

void mmu_rederive()
{
	mmu_reset();
	DeriveFromTc(regs.tc);
	mmu_update_tt_enabled();
	mmu_set_super(regs.s != 0);
}

// Table search

uint32_t mmu_walk_tables(uint32_t address, bool supervisor, bool write, Mmu040AtcEntry &entry, uint32_t &status_out)
{
	uint32_t status = 0, result = 0;
	constexpr uint8_t INVALID = static_cast<uint8_t>(~(MMU_ATC_VALID | MMU_ATC_GLOBAL));
	// The descriptors are the MMU's own accesses, not in the space of the
	// access it translates (a MOVES's).
	const CpuAlternateFcScope own_space(-1);
	mmu_try_push();
	try {
		[&] {
			const uint32_t root_address = ((supervisor ? regs.srp : regs.urp) & 0xFFFFFE00u) | ((address >> 23) & 0x1FC);
			uint32_t desc = get_long(root_address);
			if (!(desc & 2)) {
				status |= MMU_FSLW_PTA;
				return;
			}
			uint32_t wp = desc & 4;
			if (!(desc & 8))
				put_long(root_address, desc | 8);
			const uint32_t pointer_address = (desc & 0xFFFFFE00u) | ((address >> 16) & 0x1FC);
			desc = get_long(pointer_address);
			if (!(desc & 2)) {
				status |= MMU_FSLW_PTB;
				return;
			}
			wp |= desc & 4;
			if (!(desc & 8))
				put_long(pointer_address, desc | 8);
			uint32_t page_address = mmu040.page8k ? (desc & 0xFFFFFF80u) + ((address >> 11) & 0x7C)
			                                      : (desc & 0xFFFFFF00u) + ((address >> 10) & 0xFC);
			desc = get_long(page_address);
			if ((desc & 3) == 2) {
				page_address = desc & 0xFFFFFFFCu;
				desc = get_long(page_address);
				if (!(desc & 1)) {
					status |= (desc & 3) == 2 ? MMU_FSLW_IL : MMU_FSLW_PF;
					return;
				}
			} else if (!(desc & 1)) {
				status |= MMU_FSLW_PF;
				return;
			}
			result = desc | wp;
			if (write && !(result & 4)) {
				if ((desc & 0x18) != 0x18) {
					put_long(page_address, desc | 0x18);
					result |= 0x18;
				}
			} else if (!(desc & 8)) {
				// A read, or a write to a protected page: U only.
				put_long(page_address, desc | 8);
			}
		}();
		mmu_try_pop();
	} catch (const CpuFault &) {
		mmu_try_pop();
		entry.status &= INVALID;
		status_out = MMU_FSLW_TWE;
		return 0;
	}
	status_out = status;
	if (!(result & 1)) {
		entry.status &= INVALID;
		return result;
	}
	if (!supervisor && (result & 0x80)) {
		status_out |= MMU_FSLW_SP;
		entry.status &= INVALID;
		return result;
	}
	entry.physical_page = result & mmu040.page_mask;
	entry.status = static_cast<uint8_t>((entry.status & 0xF0) | MMU_ATC_VALID |
	                                    ((result & 0x400) ? MMU_ATC_GLOBAL : 0) |
	                                    ((result & 0x10) ? MMU_ATC_MODIFIED : 0) |
	                                    ((result & 4) ? MMU_ATC_WRITE_PROTECT : 0));
	return result;
}

// Faults

namespace {

constexpr uint32_t MMU060_SIZE_LINE = 0x00680000u; // SIZE 11 and TT 01: a line

// The 68060 FSLW from the fault's parts; program-space faults report the
// instruction's address (returned through address). The 68060 reads its
// instruction stream in aligned longs (lines through the cache), so a
// fetch alone is never misaligned; but the fault address names the
// instruction, and a fault on a later fetch of it than the one that
// brought its opcode (an extension word past a hole or a page) is the
// later access of an access spread over more than one, which MA marks, so
// that the handler looks past the address it is given.
uint32_t Fslw060(uint32_t &address, uint32_t function_code, uint32_t rw, uint32_t size_bits, bool rmw)
{
	uint32_t fslw = (function_code << 16) | rw | size_bits;
	if ((function_code & 3) == 2) {
		const uint32_t unit = size_bits == MMU060_SIZE_LINE ? 15u : 3u;
		if (((address ^ regs.instr_pc) & ~unit) != 0)
			fslw |= MMU_FSLW_MA;
		address = regs.instr_pc;
		fslw |= MMU_FSLW_IO;
	}
	if (rmw)
		fslw |= 0x01800000u;
	if (mmu040.locked) {
		Log_Throttled(mmu040_lines, LOG_INFO, "060 MMU_FSLW_LK!\n");
		fslw |= MMU_FSLW_LK;
		mmu040.locked = 0;
	}
	return fslw;
}

// The 68040 SSW and write-back status of a fault.
void Record040(uint32_t address, uint32_t function_code, bool write, int size, bool bank_bus_error)
{
	uint32_t tm = function_code, tt = 0;
	if (cpu_alternate_fc >= 0) {
		// MOVES: the space of SFC or DFC.
		const uint32_t code = static_cast<uint32_t>(cpu_alternate_fc);
		if (code == 0 || code == 3 || code == 4 || code == 7)
			tt = 0x10;
		tm = (code & 3) == 3 ? code : code & ~2u;
	}
	uint32_t ssw = tm | tt;
	if (size == MMU_SIZE_BYTE)
		ssw |= 0x20;
	else if (size == MMU_SIZE_WORD)
		ssw |= 0x40;
	const bool line = size == MMU_SIZE_LINE;
	if (write) {
		if (line) {
			ssw |= 0x68;
			regs.wb3_status = static_cast<uint8_t>(tt | tm);
			regs.wb2_status = static_cast<uint8_t>(0xE8 | tt | tm);
			// Left open by the hardware description: EA holds the line's
			// address, which is what a handler would look for.
			regs.mmu_effective_addr = address & ~15u;
			regs.wb2_address = regs.mmu_effective_addr;
			Log_Throttled(mmu040_lines, LOG_INFO, "040 MMU MOVE16 WRITE FAULT!\n");
		} else {
			regs.wb3_status = static_cast<uint8_t>(0x80 | (ssw & 0xFF));
			regs.wb2_status = 0;
		}
	} else {
		regs.wb3_status = regs.wb2_status = 0;
		ssw |= MMU_SSW_RW;
		if (line) {
			ssw |= 0x168;
			regs.mmu_effective_addr = address & ~15u;
		}
	}
	if (mmu040.movem_continue) {
		ssw |= MMU_SSW_CM;
		regs.mmu_effective_addr = mmu040.movem_address;
		mmu040.movem_continue = 0;
	}
	// A locked cycle keeps its direction: the read of TAS, CAS or CAS2 is a
	// read (RW), their write a write.
	if (mmu040.locked) {
		ssw |= MMU_SSW_LK;
		mmu040.locked = 0;
	}
	if (!bank_bus_error)
		ssw |= MMU_SSW_ATC;
	regs.mmu_ssw = static_cast<uint16_t>(ssw);
}

void Unwind()
{
	if (mmu_try_active())
		m68k_raise_fault(CPU_FAULT_VALUE);
}

} // namespace

void mmu_raise_fault(uint32_t address, uint32_t function_code, bool write, int size, bool rmw, uint32_t status,
                     bool bank_bus_error)
{
	if (Is68040()) {
		Record040(address, function_code, write, size, bank_bus_error);
	} else {
		static constexpr uint32_t SIZE_BITS[3] = {0x00200000u, 0x00400000u, 0};
		const bool line = size == MMU_SIZE_LINE;
		if (line)
			address &= ~15u;
		const uint32_t size_bits = line ? MMU060_SIZE_LINE : SIZE_BITS[size & 3];
		// A bus error that memory signalled says which way it went, so that a
		// handler tells it from a page fault.
		if (bank_bus_error)
			status |= write ? MMU_FSLW_WE : MMU_FSLW_RE;
		// The write of a locked read-modify-write is one (RW 11), whether the
		// MMU or the memory faults it.
		const bool locked_write = write && mmu040.locked;
		regs.fslw = status | Fslw060(address, function_code, write ? 0x00800000u : 0x01000000u, size_bits,
		                             rmw || locked_write);
	}
	regs.mmu_fault_addr = address;
	Unwind();
}

void mmu_write_fault(uint32_t address, bool supervisor, bool data, uint32_t value, int size)
{
	regs.wb3_data = value;
	const uint32_t fc = FunctionCode(supervisor, data);
	if (Is68040()) {
		Record040(address, fc, true, size, false);
	} else {
		// The write and size bits of a protected TT region, as the 68060 forms them.
		static constexpr uint32_t SIZE_BITS[3] = {0x00A00000u, 0x00C00000u, 0x00800000u};
		const bool line = size == MMU_SIZE_LINE;
		if (line)
			address &= ~15u;
		const uint32_t bits = line ? 0x00E80000u : SIZE_BITS[size & 3];
		regs.fslw = MMU_FSLW_TTR | Fslw060(address, fc, 0, bits, false);
	}
	regs.mmu_fault_addr = address;
	Unwind();
}

// MMU instructions

uint32_t mmu_translate(uint32_t address, bool supervisor, bool data, bool write)
{
	if (!mmu040.enabled)
		return address;
	Mmu040AtcEntry *e = EntryOf(address, supervisor, data);
	uint32_t status = 0;
	mmu_walk_tables(address, supervisor, write, *e, status);
	if ((e->status & MMU_ATC_VALID) && !(write && (e->status & MMU_ATC_WRITE_PROTECT)))
		return (address & mmu040.page_offset_mask) | e->physical_page;
	if (e->status & MMU_ATC_VALID)
		status |= MMU_FSLW_WP;
	mmu_raise_fault(address, FunctionCode(supervisor, data), write, MMU_SIZE_BYTE, false, status, false);
	return 0;
}

namespace {

void Ptest(uint32_t address, bool supervisor, bool data, bool write)
{
	InvalidatePage(address, supervisor, false);
	mmu_try_push();
	try {
		if (mmu040.tt_enabled && TtMatch(address, supervisor, data) != 0) {
			regs.mmusr = 3; // T and R
		} else {
			Mmu040AtcEntry *e = EntryOf(address, supervisor, data);
			uint32_t status = 0;
			const uint32_t desc = mmu_walk_tables(address, supervisor, write, *e, status);
			// A resident page gives its descriptor with R, a supervisor-only
			// page tested for the user too (S tells it; the check is the
			// access's). B (bit 11) is set only by a bus error in the search
			// itself: a page the tables do not map leaves R and B clear.
			if ((e->status & MMU_ATC_VALID) || (status & MMU_FSLW_SP))
				regs.mmusr = (desc & ~0x80Au) | 1;
			else
				regs.mmusr = (status & MMU_FSLW_TWE) ? 0x800 : 0;
		}
		mmu_try_pop();
	} catch (const CpuFault &) {
		mmu_try_pop();
		regs.mmusr = 0x800;
	}
}

} // namespace

void mmu_execute_op(uint32_t opcode)
{
	opcode &= 0xFFF;
	const uint32_t an = m68k_areg(static_cast<int>(opcode & 7));
	const bool supervisor = (regs.dfc & 4) != 0;
	const bool data = (regs.dfc & 3) != 2;
	if ((opcode & 0xFE0) == 0x500) {
		switch (opcode & 0x18) {
		case 0x00: InvalidatePage(an, supervisor, true); break;  // PFLUSHN (An)
		case 0x08: InvalidatePage(an, supervisor, false); break; // PFLUSH (An)
		case 0x10:                                               // PFLUSHAN
			for (auto &atc : mmu040.atc)
				for (auto &way : atc)
					for (Mmu040AtcEntry &e : way)
						if (!(e.status & MMU_ATC_GLOBAL))
							e.status &= static_cast<uint8_t>(~MMU_ATC_VALID);
			break;
		default: InvalidateAll(); break; // PFLUSHA
		}
	} else if ((opcode & 0xFD8) == 0x548) {
		Ptest(an, supervisor, data, (opcode & 0x20) == 0);
	} else if ((opcode & 0xFB8) == 0x588) {
		if (!(mmu040.tt_enabled && TtMatch(an, supervisor, data) != 0))
			m68k_areg(static_cast<int>(opcode & 7)) = mmu_translate(an, supervisor, data, (opcode & 0x40) == 0);
	} else {
		// The line-F frame points at the instruction.
		m68k_setpc(m68k_getpc() - 2);
		m68k_illegal_instruction(0xF000 | opcode);
	}
}

// Miss functions

uint32_t mmu_get_byte_miss(uint32_t address, bool supervisor, bool data, int size, bool rmw, Mmu040AtcEntry *entry)
{
	return MissRead(address, supervisor, data, size, rmw, entry, Unit::Byte);
}
uint32_t mmu_get_word_miss(uint32_t address, bool supervisor, bool data, int size, bool rmw, Mmu040AtcEntry *entry)
{
	return MissRead(address, supervisor, data, size, rmw, entry, Unit::Word);
}
uint32_t mmu_get_long_miss(uint32_t address, bool supervisor, bool data, int size, bool rmw, Mmu040AtcEntry *entry)
{
	return MissRead(address, supervisor, data, size, rmw, entry, Unit::Long);
}
uint32_t mmu_get_iword_miss(uint32_t address, bool supervisor, bool, int size, bool rmw, Mmu040AtcEntry *entry)
{
	return MissRead(address, supervisor, false, size, rmw, entry, Unit::Word);
}
uint32_t mmu_get_ilong_miss(uint32_t address, bool supervisor, bool, int size, bool rmw, Mmu040AtcEntry *entry)
{
	return MissRead(address, supervisor, false, size, rmw, entry, Unit::Long);
}
void mmu_put_byte_miss(uint32_t address, uint32_t value, bool supervisor, bool data, int size, bool rmw,
                       Mmu040AtcEntry *entry)
{
	MissWrite(address, value, supervisor, data, size, rmw, entry, Unit::Byte);
}
void mmu_put_word_miss(uint32_t address, uint32_t value, bool supervisor, bool data, int size, bool rmw,
                       Mmu040AtcEntry *entry)
{
	MissWrite(address, value, supervisor, data, size, rmw, entry, Unit::Word);
}
void mmu_put_long_miss(uint32_t address, uint32_t value, bool supervisor, bool data, int size, bool rmw,
                       Mmu040AtcEntry *entry)
{
	MissWrite(address, value, supervisor, data, size, rmw, entry, Unit::Long);
}

// Single accesses

uint32_t mmu_get_byte(uint32_t address, bool data, int size, bool rmw)
{
	return Read(address, CurrentSuper(), data, false, size, rmw, Unit::Byte);
}
uint32_t mmu_get_word(uint32_t address, bool data, int size, bool rmw)
{
	return Read(address, CurrentSuper(), data, false, size, rmw, Unit::Word);
}
uint32_t mmu_get_long(uint32_t address, bool data, int size, bool rmw)
{
	return Read(address, CurrentSuper(), data, false, size, rmw, Unit::Long);
}
void mmu_put_byte(uint32_t address, uint32_t value, bool data, int size, bool rmw)
{
	Write(address, value, CurrentSuper(), data, size, rmw, Unit::Byte);
}
void mmu_put_word(uint32_t address, uint32_t value, bool data, int size, bool rmw)
{
	Write(address, value, CurrentSuper(), data, size, rmw, Unit::Word);
}
void mmu_put_long(uint32_t address, uint32_t value, bool rmw)
{
	Write(address, value, CurrentSuper(), true, MMU_SIZE_LONG, rmw, Unit::Long);
}
uint32_t mmu_get_byte_fc(uint32_t address, bool supervisor, bool write_check, int size)
{
	return Read(address, supervisor, true, write_check, size, false, Unit::Byte);
}
uint32_t mmu_get_word_fc(uint32_t address, bool supervisor, bool write_check, int size)
{
	return Read(address, supervisor, true, write_check, size, false, Unit::Word);
}
void mmu_put_byte_fc(uint32_t address, uint32_t value, bool supervisor, int size)
{
	Write(address, value, supervisor, true, size, false, Unit::Byte);
}
void mmu_put_word_fc(uint32_t address, uint32_t value, bool supervisor, int size)
{
	Write(address, value, supervisor, true, size, false, Unit::Word);
}

// Page-crossing accesses

void mmu_amend_later_part_read(uint32_t start) { AmendLaterPartRead(start); }
void mmu_amend_write(uint32_t start, uint32_t value, int size) { AmendWrite(start, value, size); }

uint32_t mmu_get_word_unaligned(uint32_t address, bool data, bool rmw)
{
	return CrossingWord(address, [&](uint32_t a) { return mmu_get_byte(a, data, MMU_SIZE_WORD, rmw); });
}
uint32_t mmu_get_long_unaligned(uint32_t address, bool data, bool rmw)
{
	return CrossingLong(
		address, [&](uint32_t a) { return mmu_get_byte(a, data, MMU_SIZE_LONG, rmw); },
		[&](uint32_t a) { return mmu_get_word(a, data, MMU_SIZE_LONG, rmw); });
}
// The instruction stream is read in aligned longs: a long across a page is
// two fetches, and a fault on the second is that fetch's own (the 68040
// names its long with MA clear; the 68060 the instruction, with MA as for
// any fetch past the opcode's long), not a later part of one access.
uint32_t mmu_get_ilong_unaligned(uint32_t address)
{
	const uint32_t high = mmu_get_word(address, false, MMU_SIZE_LONG, false) << 16;
	return high | mmu_get_word(address + 2, false, MMU_SIZE_LONG, false);
}
void mmu_put_word_unaligned(uint32_t address, uint32_t value, bool data, bool rmw)
{
	CrossingPutWord(address, value, [&](uint32_t a, uint32_t v) { mmu_put_byte(a, v, data, MMU_SIZE_WORD, rmw); });
}
void mmu_put_long_unaligned(uint32_t address, uint32_t value, bool data, bool rmw)
{
	CrossingPutLong(
		address, value, [&](uint32_t a, uint32_t v) { mmu_put_byte(a, v, data, MMU_SIZE_LONG, rmw); },
		[&](uint32_t a, uint32_t v) { mmu_put_word(a, v, data, MMU_SIZE_LONG, rmw); });
}
uint32_t mmu_get_word_locked_unaligned(uint32_t address)
{
	const bool s = CurrentSuper();
	return CrossingWord(address, [&](uint32_t a) { return mmu_get_byte_fc(a, s, true, MMU_SIZE_WORD); });
}
uint32_t mmu_get_long_locked_unaligned(uint32_t address)
{
	const bool s = CurrentSuper();
	return CrossingLong(
		address, [&](uint32_t a) { return mmu_get_byte_fc(a, s, true, MMU_SIZE_LONG); },
		[&](uint32_t a) { return mmu_get_word_fc(a, s, true, MMU_SIZE_LONG); });
}

// MOVES

uint32_t mmu_moves_get_byte(uint32_t address)
{
	const CpuAlternateFcScope space(static_cast<int>(regs.sfc));
	return mmu_get_byte_fc(address, (regs.sfc & 4) != 0, false, MMU_SIZE_BYTE);
}
uint32_t mmu_moves_get_word(uint32_t address)
{
	const CpuAlternateFcScope space(static_cast<int>(regs.sfc));
	const bool s = (regs.sfc & 4) != 0;
	if (mmu_crosses_page(address, 2))
		return CrossingWord(address, [&](uint32_t a) { return mmu_get_byte_fc(a, s, false, MMU_SIZE_WORD); });
	return mmu_get_word_fc(address, s, false, MMU_SIZE_WORD);
}
uint32_t mmu_moves_get_long(uint32_t address)
{
	const CpuAlternateFcScope space(static_cast<int>(regs.sfc));
	const bool s = (regs.sfc & 4) != 0;
	if (mmu_crosses_page(address, 4))
		return CrossingLong(
			address, [&](uint32_t a) { return mmu_get_byte_fc(a, s, false, MMU_SIZE_LONG); },
			[&](uint32_t a) { return mmu_get_word_fc(a, s, false, MMU_SIZE_LONG); });
	return Read(address, s, true, false, MMU_SIZE_LONG, false, Unit::Long);
}
void mmu_moves_put_byte(uint32_t address, uint32_t value)
{
	const CpuAlternateFcScope space(static_cast<int>(regs.dfc));
	mmu_put_byte_fc(address, value, (regs.dfc & 4) != 0, MMU_SIZE_BYTE);
}
void mmu_moves_put_word(uint32_t address, uint32_t value)
{
	const CpuAlternateFcScope space(static_cast<int>(regs.dfc));
	const bool s = (regs.dfc & 4) != 0;
	if (mmu_crosses_page(address, 2))
		CrossingPutWord(address, value, [&](uint32_t a, uint32_t v) { mmu_put_byte_fc(a, v, s, MMU_SIZE_WORD); });
	else
		mmu_put_word_fc(address, value, s, MMU_SIZE_WORD);
}
void mmu_moves_put_long(uint32_t address, uint32_t value)
{
	const CpuAlternateFcScope space(static_cast<int>(regs.dfc));
	const bool s = (regs.dfc & 4) != 0;
	if (mmu_crosses_page(address, 4))
		CrossingPutLong(
			address, value, [&](uint32_t a, uint32_t v) { mmu_put_byte_fc(a, v, s, MMU_SIZE_LONG); },
			[&](uint32_t a, uint32_t v) { mmu_put_word_fc(a, v, s, MMU_SIZE_LONG); });
	else
		Write(address, value, s, true, MMU_SIZE_LONG, false, Unit::Long);
}

// MOVE16

void mmu_move16_read_line(uint32_t address, uint32_t line[4], bool data, int size)
{
	address &= ~15u;
	for (uint32_t i = 0; i < 4; i++)
		line[i] = Read(address + 4 * i, CurrentSuper(), data, false, size, false, Unit::Long);
}
void mmu_move16_write_line(uint32_t address, const uint32_t line[4], bool data, int size)
{
	address &= ~15u;
	for (uint32_t i = 0; i < 4; i++)
		Write(address + 4 * i, line[i], CurrentSuper(), data, size, false, Unit::Long);
}

// Locked cycles

uint32_t mmu_get_locked(uint32_t address, int size)
{
	FlagScope locked(mmu040.locked);
	const bool s = CurrentSuper();
	switch (size) {
	case 0: return mmu_get_byte_fc(address, s, true, MMU_SIZE_BYTE);
	case 1:
		if (mmu_crosses_page(address, 2))
			return mmu_get_word_locked_unaligned(address);
		return mmu_get_word_fc(address, s, true, MMU_SIZE_WORD);
	default:
		if (mmu_crosses_page(address, 4))
			return mmu_get_long_locked_unaligned(address);
		return Read(address, s, true, true, MMU_SIZE_LONG, false, Unit::Long);
	}
}

void mmu_put_locked(uint32_t address, uint32_t value, int size)
{
	FlagScope locked(mmu040.locked);
	switch (size) {
	case 0: mmu_put_byte(address, value, true, MMU_SIZE_BYTE, true); break;
	case 1: DataPutWord(address, value, true); break;
	default: DataPutLong(address, value, true); break;
	}
}

void mmu_probe_write(uint32_t address, int size, bool rmw)
{
	static constexpr uint32_t BYTES[3] = {1, 2, 4};
	const uint32_t bytes = BYTES[size & 3];
	const bool s = CurrentSuper();
	uint32_t physical;
	if (!Translate(address, s, true, true, true, size, rmw, 0, physical))
		return;
	const uint32_t last = address + bytes - 1;
	if (((address ^ last) & mmu040.page_size) == 0)
		return;
	AllWriteParts(address, 0, size, [&] { Translate(last, s, true, true, true, size, rmw, 0, physical); });
}

// Read-modify-write bit fields

namespace {

const BitfieldUnitAccess RmwUnits = {
	[](uint32_t a) { return mmu_get_byte(a, true, MMU_SIZE_BYTE, true); },
	[](uint32_t a) { return DataWord(a, true); },
	[](uint32_t a) { return DataLong(a, true); },
	[](uint32_t a, uint32_t v) { mmu_put_byte(a, v, true, MMU_SIZE_BYTE, true); },
	[](uint32_t a, uint32_t v) { DataPutWord(a, v, true); },
	[](uint32_t a, uint32_t v) { DataPutLong(a, v, true); },
};

} // namespace

uint32_t mmu_get_bitfield_rmw(uint32_t address, BitfieldNeighbours neighbours, int32_t offset, int width)
{
	return x_get_bitfield_via(RmwUnits, address, neighbours, offset, width);
}

namespace {

// A 3- or 5-byte field is written as a word or long and a trailing byte,
// a 2- or 4-byte one across a page as a word or long in pieces. Both parts
// are checked first, so a fault on the second cannot leave the first
// written (a restarted BFCHG would invert it back).
void ProbeFieldWrites(uint32_t address, int32_t offset, int width, bool rmw)
{
	const int span = ((offset & 7) + width + 7) / 8;
	if (span == 3 || span == 5) {
		mmu_probe_write(address, span == 3 ? MMU_SIZE_WORD : MMU_SIZE_LONG, rmw);
		mmu_probe_write(address + static_cast<uint32_t>(span) - 1, MMU_SIZE_BYTE, rmw);
	} else if (span == 2 || span == 4) {
		// A word or long across a page is written in pieces too.
		const int size = span == 2 ? MMU_SIZE_WORD : MMU_SIZE_LONG;
		if (mmu_crosses_page(address, span))
			mmu_probe_write(address, size, rmw);
	}
}

} // namespace

void mmu_put_bitfield_rmw(uint32_t address, const BitfieldNeighbours neighbours, uint32_t field, int32_t offset,
                          int width)
{
	ProbeFieldWrites(address, offset, width, true);
	x_put_bitfield_via(RmwUnits, address, neighbours, field, offset, width);
}

void mmu040_put_bitfield(uint32_t address, const BitfieldNeighbours neighbours, uint32_t field, int32_t offset,
                         int width)
{
	ProbeFieldWrites(address, offset, width, false);
	x_put_bitfield(address, neighbours, field, offset, width);
}

// Stack accesses

void mmu_rts_040()
{
	const uint32_t pc = DataLong(m68k_areg(7), false);
	m68k_areg(7) += 4;
	m68k_setpc(pc);
}
void mmu_rts_060() { mmu_rts_040(); }

void mmu_bsr_040(uint32_t return_address, int32_t displacement)
{
	DataPutLong(m68k_areg(7) - 4, return_address, false);
	m68k_areg(7) -= 4;
	m68k_setpc(m68k_getpc() + static_cast<uint32_t>(displacement));
}
void mmu_bsr_060(uint32_t return_address, int32_t displacement) { mmu_bsr_040(return_address, displacement); }

void mmu_rte_040(uint32_t frame)
{
	const uint32_t ssw = DataWord(frame + 12, false);
	if (ssw & MMU_SSW_CT) {
		// A trace was pending when the fault was taken. The access error
		// frame is 60 bytes: copying its SR, PC and address past it, as a
		// trace frame for the return, would overwrite the interrupted
		// program's stack. The trace is asked for instead, and taken with
		// its own frame once the return is complete.
		M68000_SetSpecial(SPCFLAG_DOTRACE);
	}
	if (ssw & MMU_SSW_CM) {
		mmu040.movem_resume_address = DataLong(frame + 8, false);
		mmu040.movem_resume_pc = DataLong(frame + 2, false);
		mmu040.movem_resume = 1;
	}
}

void mmu_rte_hook_060() {}
void mmu_cache_op_hook_040() {}
void mmu_cache_op_hook_060() {}

// MemoryAccessSet slots

uint32_t mmu_data_get_byte(uint32_t address) { return mmu_get_byte(address, true, MMU_SIZE_BYTE, false); }
uint32_t mmu_data_get_word(uint32_t address) { return DataWord(address, false); }
uint32_t mmu_data_get_long(uint32_t address) { return DataLong(address, false); }
void mmu_data_put_byte(uint32_t address, uint32_t value) { mmu_put_byte(address, value & 0xFF, true, MMU_SIZE_BYTE, false); }
void mmu_data_put_word(uint32_t address, uint32_t value) { DataPutWord(address, value & 0xFFFF, false); }
void mmu_data_put_long(uint32_t address, uint32_t value) { DataPutLong(address, value, false); }

uint32_t mmu_fetch_word(int offset)
{
	return mmu_get_word(regs.pc + static_cast<uint32_t>(offset), false, MMU_SIZE_FETCH, false);
}
uint32_t mmu_fetch_byte(int offset) { return mmu_fetch_word(offset) & 0xFF; }
uint32_t mmu_fetch_long(int offset)
{
	const uint32_t address = regs.pc + static_cast<uint32_t>(offset);
	if (mmu_crosses_page(address, 4))
		return mmu_get_ilong_unaligned(address);
	return mmu_get_long(address, false, MMU_SIZE_LONG, false);
}
