// The 68040/68060 MMU: translation of every logical address through the
// transparent-translation registers, the two address translation caches
// (ATCs) and the three-level table search; the fault status a failed
// translation records (68040 SSW and write-back fields, 68060 FSLW); the
// MMU instructions PFLUSH, PTEST and PLPA; and the out-of-line access
// functions (ATC misses, page-crossing accesses, MOVES, MOVE16, locked
// cycles, read-modify-write bit fields, the stack accesses of RTS, BSR and
// RTE). The 68040 and 68060 share all of it; they differ only in the fault
// report, chosen by the MMU model of the CPU configuration.
//
// A fault is recorded first and then leaves the instruction through the
// recovery points of cpu/faults.h; with none active the access returns
// (a read gives 0, a write is not done).
#pragma once

#include <cstdint>

#include "cpu/bitfield.h"
#include "cpu/mmu/physical.h"

// Physical accesses (the record is the MMUs' common one,
// cpu/mmu/physical.h): this MMU's own binding. mmu_bind_physical_access
// picks the cache-aware accessors in the prefetch and cycle-exact settings,
// else the plain bank accessors.
extern MmuPhysicalAccess mmu_physical;
void mmu_bind_physical_access();

// One ATC entry
struct Mmu040AtcEntry {
	uint32_t tag;           // (supervisor << 31 | address >> 1) & tag mask
	uint8_t status;         // MMU_ATC_* bits; bits 4-7 kept when refilled
	uint32_t physical_page; // descriptor & physical page mask
};
constexpr uint8_t MMU_ATC_VALID = 0x01;
constexpr uint8_t MMU_ATC_GLOBAL = 0x02;   // G: PFLUSHN and PFLUSHAN keep it
constexpr uint8_t MMU_ATC_MODIFIED = 0x04; // M: a write may use the entry
constexpr uint8_t MMU_ATC_WRITE_PROTECT = 0x08;

constexpr int MMU_ATC_INSTRUCTION = 0, MMU_ATC_DATA = 1;
constexpr int MMU_ATC_WAYS = 4, MMU_ATC_SETS = 16;

// Translation state: what TC, the TT registers and the S bit derive.
struct Mmu040State {
	uint32_t enabled;          // TC bit 15 (E)
	uint32_t page_size;        // 4096 or 8192 (TC bit 14, P)
	uint8_t page8k;
	uint8_t tt_enabled;        // bit 15 set in any of ITT0/ITT1/DTT0/DTT1
	uint32_t super_key;        // 0x80000000 in supervisor state, else 0
	uint32_t page_offset_mask; // 0xFFF or 0x1FFF
	uint32_t page_mask;        // 0xFFFFF000 or 0xFFFFE000
	uint32_t tag_mask;         // 0xFFFF8000 or 0xFFFF0000
	Mmu040AtcEntry atc[2][MMU_ATC_WAYS][MMU_ATC_SETS]; // [instruction/data][way][set]
	uint32_t last_way;         // way probed first, shared by both ATCs
	uint32_t replace_counter;  // victim way = counter mod 4
	// Flags of the accesses in progress, consumed by the fault record
	uint8_t locked;            // a locked cycle of CAS, CAS2 or TAS: LK
	uint32_t movem_continue;   // 68040 MOVEM continuation: CM, EA = movem_address
	uint32_t movem_address;
	// The continuation an RTE gave back (CM in its access error frame):
	// the MOVEM at movem_resume_pc, the frame's PC, goes on at
	// movem_resume_address; any other MOVEM (one of an interrupt taken
	// before it) computes its own.
	uint32_t movem_resume;
	uint32_t movem_resume_address;
	uint32_t movem_resume_pc;
};
extern Mmu040State mmu040;

// The MOVE16 line buffer: the line a MOVE16 reads and writes; stacked as
// PD0-PD3 of the 68040 access error frame.
extern uint32_t mmu_move16_line[4];

// Fault status bits of a translation (the 68060 FSLW positions)
constexpr uint32_t MMU_FSLW_PTA = 0x1000; // root descriptor not resident
constexpr uint32_t MMU_FSLW_PTB = 0x0800; // pointer descriptor not resident
constexpr uint32_t MMU_FSLW_IL = 0x0400;  // indirect descriptor to an indirect one
constexpr uint32_t MMU_FSLW_PF = 0x0200;  // page descriptor invalid
constexpr uint32_t MMU_FSLW_SP = 0x0100;  // user access to a supervisor page
constexpr uint32_t MMU_FSLW_WP = 0x0080;  // write to a write-protected page
constexpr uint32_t MMU_FSLW_TWE = 0x0040; // bus error on a descriptor
constexpr uint32_t MMU_FSLW_RE = 0x0020;  // bus error on a read
constexpr uint32_t MMU_FSLW_WE = 0x0010;  // bus error on a write
constexpr uint32_t MMU_FSLW_TTR = 0x0008; // write to a write-protected TT region
constexpr uint32_t MMU_FSLW_IO = 0x00008000;
constexpr uint32_t MMU_FSLW_LK = 0x02000000;
constexpr uint32_t MMU_FSLW_MA = 0x08000000;
// 68040 SSW bits
constexpr uint16_t MMU_SSW_CT = 0x2000;
constexpr uint16_t MMU_SSW_CM = 0x1000;
constexpr uint16_t MMU_SSW_MA = 0x0800;
constexpr uint16_t MMU_SSW_ATC = 0x0400;
constexpr uint16_t MMU_SSW_LK = 0x0200;
constexpr uint16_t MMU_SSW_RW = 0x0100;

// Size codes of the fault record
constexpr int MMU_SIZE_BYTE = 0, MMU_SIZE_WORD = 1, MMU_SIZE_LONG = 2, MMU_SIZE_LINE = 16;
// The size an instruction fetch reports, whatever part of the stream it
// takes: the 68040 and the 68060 read the instruction stream in longs.
constexpr int MMU_SIZE_FETCH = MMU_SIZE_LONG;

// Control
void mmu_set_super(bool supervisor);
void mmu_update_tt_enabled();
void mmu_write_tc(uint32_t tc);
void mmu_reset();
// The state derived from TC, the TT registers and SR again, quietly, with
// empty ATCs (snapshot restore).
void mmu_rederive();

// The table search for `address`; fills `entry` (its tag already written).
// Returns the page descriptor (with the accumulated W bit, and U and M after
// a write) or 0; status receives the MMU_FSLW_* table-search bits.
uint32_t mmu_walk_tables(uint32_t address, bool supervisor, bool write, Mmu040AtcEntry &entry, uint32_t &status);

// Faults
void mmu_raise_fault(uint32_t address, uint32_t function_code, bool write, int size, bool read_modify_write,
                     uint32_t status, bool bank_bus_error);
void mmu_write_fault(uint32_t address, bool supervisor, bool data, uint32_t value, int size);

// MMU instructions (F500-F5FF)
void mmu_execute_op(uint32_t opcode);
uint32_t mmu_translate(uint32_t address, bool supervisor, bool data, bool write);

// ATC lookup, the hot path of every access: the entry of `address` in the
// instruction or data ATC, or null; the victim of a miss, its tag written.
inline uint32_t mmu_atc_tag(uint32_t address, uint32_t super_key)
{
	return (super_key | (address >> 1)) & mmu040.tag_mask;
}
inline uint32_t mmu_atc_set(uint32_t address) { return (address >> (mmu040.page8k ? 13 : 12)) & 15; }
inline Mmu040AtcEntry *mmu_atc_probe(uint32_t address, int atc, uint32_t super_key)
{
	const uint32_t tag = mmu_atc_tag(address, super_key), set = mmu_atc_set(address);
	const uint32_t first = mmu040.last_way;
	for (uint32_t i = 0; i < MMU_ATC_WAYS; i++) {
		const uint32_t way = (first + i) & 3;
		Mmu040AtcEntry &e = mmu040.atc[atc][way][set];
		if (e.tag == tag && (e.status & MMU_ATC_VALID)) {
			mmu040.last_way = way;
			return &e;
		}
	}
	return nullptr;
}
inline Mmu040AtcEntry *mmu_atc_victim(uint32_t address, int atc, uint32_t super_key)
{
	const uint32_t way = mmu040.replace_counter++ & 3;
	Mmu040AtcEntry &e = mmu040.atc[atc][way][mmu_atc_set(address)];
	e.tag = mmu_atc_tag(address, super_key);
	return &e;
}
// True when a word (size 2) or long (4) at `address` crosses a page.
inline bool mmu_crosses_page(uint32_t address, uint32_t bytes)
{
	return (address & (bytes - 1)) != 0 &&
	       ((address ^ (address + bytes - 1)) & mmu040.page_size) != 0;
}

// Access functions. data: data (true) or instruction stream (false);
// size: the MMU_SIZE_* code of the whole access; entry: the ATC entry the
// inline caller chose (probed, or the victim with its tag written).
uint32_t mmu_get_byte_miss(uint32_t address, bool supervisor, bool data, int size, bool rmw, Mmu040AtcEntry *entry);
uint32_t mmu_get_word_miss(uint32_t address, bool supervisor, bool data, int size, bool rmw, Mmu040AtcEntry *entry);
uint32_t mmu_get_long_miss(uint32_t address, bool supervisor, bool data, int size, bool rmw, Mmu040AtcEntry *entry);
uint32_t mmu_get_iword_miss(uint32_t address, bool supervisor, bool data, int size, bool rmw, Mmu040AtcEntry *entry);
uint32_t mmu_get_ilong_miss(uint32_t address, bool supervisor, bool data, int size, bool rmw, Mmu040AtcEntry *entry);
void mmu_put_byte_miss(uint32_t address, uint32_t value, bool supervisor, bool data, int size, bool rmw,
                       Mmu040AtcEntry *entry);
void mmu_put_word_miss(uint32_t address, uint32_t value, bool supervisor, bool data, int size, bool rmw,
                       Mmu040AtcEntry *entry);
void mmu_put_long_miss(uint32_t address, uint32_t value, bool supervisor, bool data, int size, bool rmw,
                       Mmu040AtcEntry *entry);

// Single accesses of the current privilege
uint32_t mmu_get_byte(uint32_t address, bool data, int size, bool rmw);
uint32_t mmu_get_word(uint32_t address, bool data, int size, bool rmw);
uint32_t mmu_get_long(uint32_t address, bool data, int size, bool rmw);
void mmu_put_byte(uint32_t address, uint32_t value, bool data, int size, bool rmw);
void mmu_put_word(uint32_t address, uint32_t value, bool data, int size, bool rmw);
void mmu_put_long(uint32_t address, uint32_t value, bool rmw);
// Single data accesses of an explicit privilege; with write_check a hit
// needs M set and W clear, else the tables are searched (for read) first.
uint32_t mmu_get_byte_fc(uint32_t address, bool supervisor, bool write_check, int size);
uint32_t mmu_get_word_fc(uint32_t address, bool supervisor, bool write_check, int size);
void mmu_put_byte_fc(uint32_t address, uint32_t value, bool supervisor, int size);
void mmu_put_word_fc(uint32_t address, uint32_t value, bool supervisor, int size);

// Page-crossing accesses (only called when the access crosses a page)
uint32_t mmu_get_word_unaligned(uint32_t address, bool data, bool rmw);
uint32_t mmu_get_long_unaligned(uint32_t address, bool data, bool rmw);
uint32_t mmu_get_ilong_unaligned(uint32_t address);
void mmu_put_word_unaligned(uint32_t address, uint32_t value, bool data, bool rmw);
void mmu_put_long_unaligned(uint32_t address, uint32_t value, bool data, bool rmw);
uint32_t mmu_get_word_locked_unaligned(uint32_t address);
uint32_t mmu_get_long_locked_unaligned(uint32_t address);
// A fault recorded in a later part of an access split in parts (a page
// crossing, or the memory ending inside the access) reported for the whole
// access starting at `start`: a read's, and a write's of `value` (size code).
void mmu_amend_later_part_read(uint32_t start);
void mmu_amend_write(uint32_t start, uint32_t value, int size);

// MOVES: privilege from SFC (reads) or DFC (writes) bit 2, always data
uint32_t mmu_moves_get_byte(uint32_t address);
uint32_t mmu_moves_get_word(uint32_t address);
uint32_t mmu_moves_get_long(uint32_t address);
void mmu_moves_put_byte(uint32_t address, uint32_t value);
void mmu_moves_put_word(uint32_t address, uint32_t value);
void mmu_moves_put_long(uint32_t address, uint32_t value);

// MOVE16: the 16-byte line holding `address`, one long at a time
void mmu_move16_read_line(uint32_t address, uint32_t line[4], bool data, int size);
void mmu_move16_write_line(uint32_t address, const uint32_t line[4], bool data, int size);

// Locked cycles of CAS, CAS2 and TAS; size 0 byte, 1 word, 2 long
uint32_t mmu_get_locked(uint32_t address, int size);
void mmu_put_locked(uint32_t address, uint32_t value, int size);
// Checks that a write of `size` at `address` would translate, raising the
// write's fault if not, without writing: an instruction that writes in two
// parts validates the later one first, so a fault never leaves it half done.
void mmu_probe_write(uint32_t address, int size, bool rmw);

// Read-modify-write bit fields of the 68060 MMU table
uint32_t mmu_get_bitfield_rmw(uint32_t address, BitfieldNeighbours neighbours, int32_t offset, int width);
void mmu_put_bitfield_rmw(uint32_t address, const BitfieldNeighbours neighbours, uint32_t field, int32_t offset,
                          int width);

// The bit-field write of the 68040 MMU table: the field's bytes written
// as x_put_bitfield writes them, both parts of a 3- or 5-byte field checked
// first.
void mmu040_put_bitfield(uint32_t address, const BitfieldNeighbours neighbours, uint32_t field, int32_t offset,
                         int width);

// Stack accesses that complete only when their access succeeded
void mmu_rts_040();
void mmu_rts_060();
void mmu_bsr_040(uint32_t return_address, int32_t displacement);
void mmu_bsr_060(uint32_t return_address, int32_t displacement);
void mmu_rte_040(uint32_t frame);
void mmu_rte_hook_060();
void mmu_cache_op_hook_040();
void mmu_cache_op_hook_060();

// The MemoryAccessSet slots of the 68040/68060 MMU modes
uint32_t mmu_data_get_byte(uint32_t address);
uint32_t mmu_data_get_word(uint32_t address);
uint32_t mmu_data_get_long(uint32_t address);
void mmu_data_put_byte(uint32_t address, uint32_t value);
void mmu_data_put_word(uint32_t address, uint32_t value);
void mmu_data_put_long(uint32_t address, uint32_t value);
uint32_t mmu_fetch_byte(int offset);
uint32_t mmu_fetch_word(int offset);
uint32_t mmu_fetch_long(int offset);
