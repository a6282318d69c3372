// The 68030's on-chip MMU: its registers and their decoding, the MMU
// instructions (PMOVE, PTEST, PLOAD, PFLUSH), MMU reset and the prefetch
// across a change of TC's enable bit; the 22-entry address translation
// cache (ATC) and the table search; the memory accessors of the 68030 MMU
// mode with their fault recording.
//
// Function codes: 1 user data, 2 user program, 5 supervisor data,
// 6 supervisor program, 7 CPU space (never translated). Odd codes are data
// space, even ones program space.
#pragma once

#include <cstdint>

#include "cpu/mmuop.h" // Mmu030RegisterCopies: the register layout PMOVE sees

// Registers

// CRP and SRP: upper long bit 31 L/U, bits 30-16 limit, bits 1-0 DT; lower
// long the table address. TC: bit 31 E, 25 SRE, 24 FCL, 23-20 PS, 19-16 IS,
// 15-0 TIA..TID. TT0/TT1: 31-24 address base, 23-16 address mask, 15 E,
// 10 CI, 9 R/W, 8 RWM, 6-4 FC base, 2-0 FC mask. MMUSR: 15 B, 14 L, 13 S,
// 11 W, 10 I, 9 M, 6 T, 2-0 N.
extern Mmu030RegisterCopies mmu030_regs;

// One level of the translation tree as TC describes it.
struct Mmu030Level {
	uint32_t mask; // the level's index bits in the logical address
	uint8_t shift; // their lowest bit
};

// A TT register decoded for the match.
struct Mmu030TtMatch {
	uint32_t address_base;  // bits 31-24 of the register
	uint32_t address_mask;  // the address bits 31-24 that must equal the base
	uint32_t fc_base;       // function code base
	uint32_t fc_mask;       // the function code bits that must equal the base
};

// What the decoding of TC and the TT registers derives.
struct Mmu030Derived {
	uint8_t enabled;            // TC's E as last decoded
	uint8_t config_valid;       // the last TC with E set passed its checks
	uint8_t ps, is;             // page size and initial shift fields
	uint32_t page_offset_mask;  // page size - 1
	uint32_t page_mask;         // its complement
	Mmu030Level levels[4];      // TIA..TID
	int last_level;             // index of the last used level
	Mmu030TtMatch tt[2];        // TT0, TT1
	uint8_t tt_enabled;         // E set in TT0 or TT1 (after the last PMOVE)
	int32_t fake_prefetch;      // the word prefetched under the old mapping, -1 none
	uint32_t fake_prefetch_physical; // the physical address it came from
};
extern Mmu030Derived mmu030_state;

// The MMU instructions (called by mmu_op30 with the extension word and the
// effective address; the PC is past the instruction). 1 when the
// instruction raised an exception instead of completing (PMOVE's
// configuration error or refused register, PTEST's line-F form), else 0.
int mmu030_pmove(uint32_t pc, uint32_t opcode, uint32_t extension, uint32_t address);
int mmu030_ptest(uint32_t pc, uint32_t opcode, uint32_t extension, uint32_t address);
int mmu030_pload(uint32_t pc, uint32_t opcode, uint32_t extension, uint32_t address);
int mmu030_pflush(uint32_t pc, uint32_t opcode, uint32_t extension, uint32_t address);

// 0, or 1 after raising the MMU configuration exception (vector 56).
int mmu030_decode_tc(uint32_t tc);
void mmu030_decode_tt(int index, uint32_t tt);
// 2 when TT0 or TT1 makes the access transparent, else 0.
int mmu030_match_ttr(uint32_t address, uint32_t function_code, bool write);

void mmu030_reset();
// The instruction words come through the pipeline (the instruction stream
// below, read through the instruction cache) in the prefetch and
// cycle-exact modes, else straight from the memory banks.
void mmu030_bind_physical_access();
// The derived state again from the registers, quietly (snapshot restore).
void mmu030_rederive();

// The prefetch across a change of TC's enable bit.
void mmu030_refresh_prefetch();
uint32_t mmu030_translate(uint32_t address, bool supervisor, bool data, bool write);
// The run loop's opcode check: with a prefetched word pending, true (and
// the word in opcode) when the instruction's page now maps elsewhere. The
// word is used up either way.
bool mmu030_take_fake_prefetch(uint32_t instr_pc, uint32_t &opcode);
// The instruction stream of the prefetch and cycle-exact modes starts anew
// at the next fetch (after a restore or a change of mode).
void mmu030_restart_stream();
// The word the stream handed out last, MMU030_NO_WORD once a new
// instruction starts: only the instruction that read it reads it again
// without a fetch.
constexpr uint32_t MMU030_NO_WORD = 1; // an odd address: no word
extern uint32_t mmu030_stream_last;
// An instruction's write is about to be made: the stream hands out the next
// instruction's first word first, where the 68030 takes it before the write.
void mmu030_stream_before_write();

// ATC and table search

struct Mmu030AtcEntry {
	uint32_t physical_page;  // physical address of the page (masked)
	uint8_t modified;        // M of the page descriptor after the search
	uint8_t write_protected; // a descriptor on the path had WP set
	uint8_t cache_inhibit;   // CI of the page descriptor
	uint8_t bus_error;       // the search ended with S or I: every access faults
	uint32_t logical_page;   // logical address AND page mask
	uint32_t function_code;  // of the access that loaded the entry
	uint8_t valid;
};
constexpr int MMU030_ATC_ENTRIES = 22;
extern Mmu030AtcEntry mmu030_atc[MMU030_ATC_ENTRIES];
// The entries' pseudo-LRU bits, entry i in bit i (set: used since the last
// reset of all bits), kept in one word so that a hit sets its bit and
// tests for all 22 at once.
extern uint32_t mmu030_atc_recently_used;
extern uint16_t mmu030_search_status; // the last search's status, MMUSR layout

// ATC index, or -1. A write takes a matching entry only when its M, W or
// bus-error flag is set; otherwise the entry is invalidated.
int mmu030_find_atc(uint32_t address, uint32_t function_code, bool write);
// level 0: fills an ATC entry, returns 0. level 1-7 (PTEST): leaves the ATC
// alone and returns the address of the last descriptor read (0 when none).
uint32_t mmu030_search_tables(uint32_t address, uint32_t function_code, bool write, int level);
void mmu030_flush_atc_all();

// Access functions

// The fault record beside the SSW (regs.mmu_ssw), the fault address
// (regs.mmu_fault_addr) and a page-crossing write's whole value
// (regs.wb3_data).
extern uint32_t mmu030_data_fault_address;
extern uint32_t mmu030_fault_read; // 1 when the faulting access was a read

uint32_t mmu030_get_byte(uint32_t address, uint32_t function_code);
uint32_t mmu030_get_word(uint32_t address, uint32_t function_code);
uint32_t mmu030_get_long(uint32_t address, uint32_t function_code);
uint32_t mmu030_get_iword(uint32_t address, uint32_t function_code);
uint32_t mmu030_get_ilong(uint32_t address, uint32_t function_code);
void mmu030_put_byte(uint32_t address, uint32_t value, uint32_t function_code);
void mmu030_put_word(uint32_t address, uint32_t value, uint32_t function_code);
void mmu030_put_long(uint32_t address, uint32_t value, uint32_t function_code);

// Accesses that cross a page; flags are ORed into a fault's SSW (0x80 for
// locked cycles).
uint32_t mmu030_get_word_unaligned(uint32_t address, uint32_t function_code, uint32_t flags);
uint32_t mmu030_get_long_unaligned(uint32_t address, uint32_t function_code, uint32_t flags);
uint32_t mmu030_get_ilong_unaligned(uint32_t address, uint32_t function_code);
void mmu030_put_word_unaligned(uint32_t address, uint32_t value, uint32_t function_code, uint32_t flags);
void mmu030_put_long_unaligned(uint32_t address, uint32_t value, uint32_t function_code, uint32_t flags);

// Locked cycles (CAS, CAS2, TAS): size 0 byte, 1 word, 2 long, data space
// of the current mode.
uint32_t mmu030_get_locked(uint32_t address, int size);
void mmu030_put_locked(uint32_t address, uint32_t value, int size);

// A bus error signalled by a memory bank; size bits as in the SSW (0x10
// byte, 0x20 word, 0 long). The access the MMU was making when the bank
// signalled it gives the fault its logical address, function code and
// locked mark; `function_code` (the CPU's mode, and the program space of
// an instruction fetch) and `locked` (a locked cycle of TAS, CAS or CAS2)
// serve where no such access was made.
void mmu030_bus_error(uint32_t address, int read, uint32_t size_bits, uint32_t function_code, bool locked);

// The SSW of a bus error signalled by memory, with or without the MMU: a
// data-space access is a data fault (DF), a program-space one a fault of
// the instruction fetch's stage B (FB and RB); RM for a locked cycle of a
// read-modify-write, RW, the size bits and the function code.
uint32_t mmu030_bus_error_ssw(int read, uint32_t size_bits, uint32_t function_code, bool locked);

// The MemoryAccessSet slots of the 68030 MMU mode: the current mode's data
// (5 or 1) and program (6 or 2) space, page-crossing accesses to the
// unaligned forms.
uint32_t mmu030_slot_get_byte(uint32_t address);
uint32_t mmu030_slot_get_word(uint32_t address);
uint32_t mmu030_slot_get_long(uint32_t address);
void mmu030_slot_put_byte(uint32_t address, uint32_t value);
void mmu030_slot_put_word(uint32_t address, uint32_t value);
void mmu030_slot_put_long(uint32_t address, uint32_t value);
uint32_t mmu030_slot_fetch_word(int offset);
uint32_t mmu030_slot_fetch_long(int offset);
