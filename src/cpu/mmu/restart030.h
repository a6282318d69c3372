// The 68030 MMU's instruction restart. An instruction of the 68030 MMU table
// that faults is run again from its first word after the guest's bus-error
// handler returns with RTE; the accesses it completed before the fault are
// not made again but replayed from the access log, and what it built up
// beyond the log (indexed addresses already computed, the progress of a
// MOVEM) lives in the restart state. Both travel in the long bus-cycle
// fault frame (format $B), which the RTE of the MMU table takes back.
//
// Log protocol (every logged access of the running instruction takes the
// next entry, in program order):
//   read:  a done entry gives its value and no access is made; otherwise the
//          access is made, its value stored, the entry marked done and the
//          next entry's done flag cleared;
//   write: a done entry skips the write; otherwise the value is stored in the
//          entry first (a fault stacks it as the data output buffer), then
//          written, then the entry marked done and the next one cleared.
// A fault leaves the faulting access's entry not done, with the index on it.
#pragma once

#include <cstdint>

#include "cpu/m68k.h"
#include "cpu/mmu/mmu030.h"

struct Mmu030LogEntry {
	uint8_t done;
	uint32_t value;
};
// Ten entries as the frame's layout allows (nine values travel in the
// frame); two more so the "clear the next entry" step of the tenth access
// and a refused frame's check never reach past the array.
constexpr int MMU030_LOG_ENTRIES = 10;
constexpr int MMU030_FRAME_LOG_VALUES = 9;
extern Mmu030LogEntry mmu030_log[MMU030_LOG_ENTRIES + 2];
extern int32_t mmu030_log_index;

// restart_flags bits
constexpr uint16_t MMU030_SLOT0_DONE = 0x0001, MMU030_SLOT1_DONE = 0x0002, MMU030_FPU_VALUES = 0x2000,
                   MMU030_MOVEM_BUSY = 0x4000, MMU030_MOVEM_DATA_GIVEN = 0x8000;

struct Mmu030RestartState {
	uint16_t movem_count;      // list positions the running MOVEM has completed
	uint16_t restart_flags;    // the bits above
	uint16_t indexed_ea_words; // extension words of slot 0 (bits 3-0) and slot 1 (bits 7-4)
	uint32_t indexed_ea[2];    // the indexed addresses computed
	uint32_t fpu_values[2];    // FMOVEM's register parts in transit (bit 13)
	uint32_t movem_value;      // the register of the MOVEM transfer under way, or the guest's data
};
extern Mmu030RestartState mmu030_restart;

extern int32_t mmu030_frame_opcode;   // the running instruction's opcode, -1 before it is known
extern int32_t mmu030_pending_opcode; // an opcode word the guest supplied through stage B, -1 none
extern uint8_t mmu030_rerun_request;  // set by the frame restore: run the frame's opcode again

// The run loop's runs of one instruction slot; the last still asking for
// a re-run halts the CPU.
constexpr int MMU030_MAX_RUNS = 51;

inline uint32_t mmu030_data_fc() { return regs.s ? 5u : 1u; }
inline uint32_t mmu030_program_fc() { return regs.s ? 6u : 2u; }
// The address bits above the page offset while translation is on, else 0.
inline uint32_t mmu030_page_mask()
{
	return (mmu030_state.enabled && mmu030_state.config_valid) ? mmu030_state.page_mask : 0;
}
// Whether an access of `size` bytes at `address` has its bytes in two pages.
inline bool mmu030_crosses(uint32_t address, uint32_t size)
{
	return (address & (size - 1)) != 0 && ((address ^ (address + size - 1)) & mmu030_page_mask()) != 0;
}

// Plain (unlogged) accesses with the page-crossing choice.
inline uint32_t mmu030_read_ilong(uint32_t a)
{
	return mmu030_crosses(a, 4) ? mmu030_get_ilong_unaligned(a, mmu030_program_fc())
	                            : mmu030_get_ilong(a, mmu030_program_fc());
}
inline uint32_t mmu030_read_sized(uint32_t a, int size, uint32_t fc)
{
	switch (size) {
	case 0: return mmu030_get_byte(a, fc);
	case 1: return mmu030_crosses(a, 2) ? mmu030_get_word_unaligned(a, fc, 0) : mmu030_get_word(a, fc);
	default: return mmu030_crosses(a, 4) ? mmu030_get_long_unaligned(a, fc, 0) : mmu030_get_long(a, fc);
	}
}
inline void mmu030_write_sized(uint32_t a, uint32_t v, int size, uint32_t fc)
{
	switch (size) {
	case 0: mmu030_put_byte(a, v, fc); break;
	case 1:
		if (mmu030_crosses(a, 2))
			mmu030_put_word_unaligned(a, v, fc, 0);
		else
			mmu030_put_word(a, v, fc);
		break;
	default:
		if (mmu030_crosses(a, 4))
			mmu030_put_long_unaligned(a, v, fc, 0);
		else
			mmu030_put_long(a, v, fc);
		break;
	}
}
inline uint32_t mmu030_read_word(uint32_t a) { return mmu030_read_sized(a, 1, mmu030_data_fc()); }
inline uint32_t mmu030_read_long(uint32_t a) { return mmu030_read_sized(a, 2, mmu030_data_fc()); }

// The log's two halves. A read: the entry's value when it is done (and the
// index moves on), else the caller makes the access and hands its value to
// mmu030_log_read_done.
inline bool mmu030_log_replays()
{
	Mmu030LogEntry &e = mmu030_log[mmu030_log_index];
	if (!e.done)
		return false;
	mmu030_log_index++;
	return true;
}
inline uint32_t mmu030_log_value() { return mmu030_log[mmu030_log_index - 1].value; }
inline uint32_t mmu030_log_completed(uint32_t value)
{
	Mmu030LogEntry &e = mmu030_log[mmu030_log_index];
	e.value = value;
	e.done = 1;
	mmu030_log[++mmu030_log_index].done = 0;
	return value;
}
// A write's value goes into the entry before the access.
inline void mmu030_log_pending(uint32_t value) { mmu030_log[mmu030_log_index].value = value; }
inline void mmu030_log_written()
{
	mmu030_log[mmu030_log_index].done = 1;
	mmu030_log[++mmu030_log_index].done = 0;
}

// Logged accesses. size 0 byte, 1 word, 2 long; fc the function code.
inline uint32_t mmu030_logged_read(uint32_t a, int size, uint32_t fc)
{
	if (mmu030_log_replays())
		return mmu030_log_value();
	return mmu030_log_completed(mmu030_read_sized(a, size, fc));
}
inline void mmu030_logged_write(uint32_t a, uint32_t v, int size, uint32_t fc)
{
	if (mmu030_log_replays())
		return;
	mmu030_stream_before_write();
	mmu030_log_pending(v);
	mmu030_write_sized(a, v, size, fc);
	mmu030_log_written();
}
inline uint32_t mmu030_logged_iword(uint32_t a)
{
	if (mmu030_log_replays())
		return mmu030_log_value();
	return mmu030_log_completed(mmu030_get_iword(a, mmu030_program_fc()));
}
inline uint32_t mmu030_logged_ilong(uint32_t a)
{
	if (mmu030_log_replays())
		return mmu030_log_value();
	return mmu030_log_completed(mmu030_read_ilong(a));
}
// The read and the write cycle of a locked read-modify-write (TAS, CAS, CAS2).
inline uint32_t mmu030_logged_get_locked(uint32_t a, int size)
{
	if (mmu030_log_replays())
		return mmu030_log_value();
	return mmu030_log_completed(mmu030_get_locked(a, size));
}
inline void mmu030_logged_put_locked(uint32_t a, uint32_t v, int size)
{
	if (mmu030_log_replays())
		return;
	mmu030_stream_before_write();
	mmu030_log_pending(v);
	mmu030_put_locked(a, v, size);
	mmu030_log_written();
}

// The auxiliary slots of the access set in this mode (bit fields, the FPU):
// logged data accesses of the current mode's data space, and the logged
// stream word and long at PC with PC moved past them.
uint32_t mmu030_logged_get_byte(uint32_t address);
uint32_t mmu030_logged_get_word(uint32_t address);
uint32_t mmu030_logged_get_long(uint32_t address);
void mmu030_logged_put_byte(uint32_t address, uint32_t value);
void mmu030_logged_put_word(uint32_t address, uint32_t value);
void mmu030_logged_put_long(uint32_t address, uint32_t value);
uint32_t mmu030_logged_next_iword();
uint32_t mmu030_logged_next_ilong();

// The indexed effective address of slot 0 or 1 whose first extension word
// is at PC (brief and full formats, memory indirection included): computed
// once per instruction, its words and indirect long read through the log,
// which is given back once the address is known; a re-run moves PC past the
// recorded count of words and returns the stored address. PC is left past
// the operand's extension words.
uint32_t mmu030_ea_indexed(uint32_t base, int slot);

// MOVEM's register transfers, resumed by position after a fault (the stores
// and loads take no log entry; `movem_count` counts them). `an` is the
// register of -(An) (store) or (An)+ (load), -1 for the other modes.
void mmu030_movem_store(uint32_t mask, uint32_t address, int size, int an);
void mmu030_movem_load(uint32_t mask, uint32_t address, int size, int an);

// Run loop: the state before a new instruction, and the opcode to run.
inline void mmu030_new_instruction()
{
	mmu030_restart.movem_count = 0;
	mmu030_restart.restart_flags = 0;
	mmu030_restart.indexed_ea_words = 0;
	mmu030_frame_opcode = -1;
	mmu030_log[0].done = 0;
	mmu030_stream_last = MMU030_NO_WORD;
}

// Exception entry: the data output buffer of a fault frame (the MOVEM
// register under way, else the value of the log entry at the index).
inline uint32_t mmu030_data_output()
{
	if (mmu030_restart.restart_flags & MMU030_MOVEM_BUSY)
		return mmu030_restart.movem_value;
	return mmu030_log[mmu030_log_index].value;
}
// Exception entry of an address error in this mode: the MOVEM progress is
// dropped (the short frame carries none of it).
void mmu030_forget_restart();

// RTE of a format $A or $B frame at `frame`: the restart state, the log and
// the re-run request come back from it (the frame is read, not popped).
// False when the frame's log count does not fit the log (the RTE then takes
// a format error).
bool mmu030_restore_bus_error_frame(uint32_t frame);
