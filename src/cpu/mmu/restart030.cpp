// The 68030 MMU's instruction restart (cpu/mmu/restart030.h).
#include "cpu/mmu/restart030.h"

#include "cpu/eaindexed.h"
#include "log.h"

// A guest's bus-error handler may return the same way again and again: the lines about it are throttled.
static Log_Throttle restart030_lines = {"68030 fault-return lines: further reports suppressed until the next reset."};

Mmu030LogEntry mmu030_log[MMU030_LOG_ENTRIES + 2]{};
int32_t mmu030_log_index = 0;
Mmu030RestartState mmu030_restart{};
int32_t mmu030_frame_opcode = -1;
int32_t mmu030_pending_opcode = -1;
uint8_t mmu030_rerun_request = 0;

// The auxiliary slots

uint32_t mmu030_logged_get_byte(uint32_t a) { return mmu030_logged_read(a, 0, mmu030_data_fc()); }
uint32_t mmu030_logged_get_word(uint32_t a) { return mmu030_logged_read(a, 1, mmu030_data_fc()); }
uint32_t mmu030_logged_get_long(uint32_t a) { return mmu030_logged_read(a, 2, mmu030_data_fc()); }
void mmu030_logged_put_byte(uint32_t a, uint32_t v) { mmu030_logged_write(a, v, 0, mmu030_data_fc()); }
void mmu030_logged_put_word(uint32_t a, uint32_t v) { mmu030_logged_write(a, v, 1, mmu030_data_fc()); }
void mmu030_logged_put_long(uint32_t a, uint32_t v) { mmu030_logged_write(a, v, 2, mmu030_data_fc()); }
uint32_t mmu030_logged_next_iword()
{
	const uint32_t v = mmu030_logged_iword(regs.pc);
	regs.pc += 2;
	return v;
}
uint32_t mmu030_logged_next_ilong()
{
	const uint32_t v = mmu030_logged_ilong(regs.pc);
	regs.pc += 4;
	return v;
}

// Indexed addresses

uint32_t mmu030_ea_indexed(uint32_t base, int slot)
{
	Mmu030RestartState &r = mmu030_restart;
	const uint16_t done = slot ? MMU030_SLOT1_DONE : MMU030_SLOT0_DONE;
	const int shift = 4 * slot;
	if (r.restart_flags & done) {
		regs.pc += 2 * ((r.indexed_ea_words >> shift) & 0xF);
		return r.indexed_ea[slot];
	}
	const int32_t first = mmu030_log_index;
	uint32_t words = 0;
	const uint32_t address = m68k_ea_indexed_mmu030(base, words);
	r.indexed_ea[slot] = address;
	r.indexed_ea_words = static_cast<uint16_t>((r.indexed_ea_words & ~(0xF << shift)) | (words << shift));
	r.restart_flags |= done;
	// The address is kept in the restart state from here on: its entries
	// are given back.
	mmu030_log_index = first;
	mmu030_log[first].done = 0;
	return address;
}

// MOVEM

namespace {

// One list position: made unless an earlier run completed it (or the guest
// did, for the position at the count).
inline bool MovemPositionDue(int position)
{
	return position >= mmu030_restart.movem_count;
}
inline bool MovemGivenByGuest()
{
	if (!(mmu030_restart.restart_flags & MMU030_MOVEM_DATA_GIVEN))
		return false;
	mmu030_restart.restart_flags &= static_cast<uint16_t>(~MMU030_MOVEM_DATA_GIVEN);
	return true;
}

} // namespace

void mmu030_movem_store(uint32_t mask, uint32_t address, int size, int an)
{
	Mmu030RestartState &r = mmu030_restart;
	r.restart_flags |= MMU030_MOVEM_BUSY;
	const uint32_t fc = mmu030_data_fc();
	const int kind = size == 4 ? 2 : 1;
	int position = 0;
	auto store = [&](uint32_t at, uint32_t value) {
		if (MovemPositionDue(position)) {
			if (!MovemGivenByGuest()) {
				r.movem_value = value;
				mmu030_write_sized(at, value, kind, fc);
			}
			r.movem_count++;
		}
		position++;
	};
	if (an >= 0) {
		// Bit 0 is A7, bit 15 D0; a listed An is stored as its start value
		// less the size, as the 68020 and later store it.
		const uint32_t start = m68k_areg(an);
		for (int bit = 0; bit < 16; bit++) {
			if (!(mask & (1u << bit)))
				continue;
			address -= static_cast<uint32_t>(size);
			const int reg = 15 - bit;
			store(address, reg == 8 + an ? start - static_cast<uint32_t>(size) : regs.regs[reg]);
		}
		m68k_areg(an) = address;
		return;
	}
	for (int bit = 0; bit < 16; bit++) {
		if (!(mask & (1u << bit)))
			continue;
		store(address, regs.regs[bit]);
		address += static_cast<uint32_t>(size);
	}
}

void mmu030_movem_load(uint32_t mask, uint32_t address, int size, int an)
{
	Mmu030RestartState &r = mmu030_restart;
	r.restart_flags |= MMU030_MOVEM_BUSY;
	// The start address travels in the frame as the value of the entry at
	// the index (not done); a re-run that resumes the list takes it from
	// there, since the registers already loaded may include the base.
	Mmu030LogEntry &start = mmu030_log[mmu030_log_index];
	if (r.movem_count > 0 || (r.restart_flags & MMU030_MOVEM_DATA_GIVEN))
		address = start.value;
	else
		start.value = address;
	const uint32_t fc = mmu030_data_fc();
	const int kind = size == 4 ? 2 : 1;
	int position = 0;
	for (int bit = 0; bit < 16; bit++) {
		if (!(mask & (1u << bit)))
			continue;
		if (MovemPositionDue(position)) {
			const uint32_t value = MovemGivenByGuest() ? r.movem_value : mmu030_read_sized(address, kind, fc);
			r.movem_count++;
			regs.regs[bit] = size == 4 ? value : static_cast<uint32_t>(static_cast<int16_t>(value));
		}
		position++;
		address += static_cast<uint32_t>(size);
	}
	if (an >= 0)
		m68k_areg(an) = address;
}

// Exception entry and RTE

void mmu030_forget_restart()
{
	mmu030_restart.movem_count = 0;
	mmu030_restart.restart_flags = 0;
	mmu030_restart.movem_value = 0;
}

namespace {

constexpr uint16_t SSW_FB = 0x4000, SSW_RB = 0x1000, SSW_DF = 0x0100, SSW_DATA = 0x0200, SSW_RM = 0x0080,
                   SSW_RW = 0x0040;

} // namespace

bool mmu030_restore_bus_error_frame(uint32_t frame)
{
	const uint32_t fc = mmu030_data_fc();
	auto word = [&](uint32_t offset) { return mmu030_read_sized(frame + offset, 1, fc); };
	auto longword = [&](uint32_t offset) { return mmu030_read_sized(frame + offset, 2, fc); };
	const uint32_t format = word(6) >> 12;
	const uint32_t ssw = word(0x0A);
	// The last word first, so that a frame out of reach faults before any
	// state changes.
	word(format == 0xB ? 0x5A : 0x1E);
	uint32_t count = 0;
	if (format == 0xB) {
		count = word(0x36);
		// The frame holds nine log values: a count beyond them is no frame
		// this CPU stacked.
		if (count >= MMU030_FRAME_LOG_VALUES)
			return false;
	}
	Mmu030RestartState &r = mmu030_restart;
	mmu030_frame_opcode = static_cast<int32_t>(longword(0x14));
	r.indexed_ea[0] = longword(0x1C);
	if (format == 0xB) {
		r.movem_count = static_cast<uint16_t>(word(0x30));
		r.restart_flags = static_cast<uint16_t>(word(0x32));
		r.indexed_ea_words = static_cast<uint16_t>(word(0x34));
		r.indexed_ea[1] = longword(0x20);
		if (r.restart_flags & MMU030_FPU_VALUES) {
			r.fpu_values[0] = longword(0x3C);
			r.fpu_values[1] = longword(0x38);
		}
		for (uint32_t i = 0; i <= count; i++) {
			mmu030_log[i].value = longword(0x58 - 4 * i);
			mmu030_log[i].done = i < count ? 1 : 0;
		}
		mmu030_log[count + 1].done = 0;
	} else {
		// The short frame (an address error) carries no progress beyond
		// slot 0: the instruction starts again from nothing.
		r.movem_count = 0;
		r.restart_flags = 0;
		r.indexed_ea_words = 0;
		mmu030_log[0].done = 0;
	}
	mmu030_rerun_request = 1;
	if (format == 0xB && (ssw & SSW_DATA) && !(ssw & SSW_DF)) {
		// The guest's handler completed the data cycle itself.
		if (ssw & SSW_RM) {
			Log_Throttled(restart030_lines, LOG_INFO, "Read-Modify-Write and DF bit cleared! PC=%08x\n", regs.instr_pc);
			mmu030_rerun_request = 0;
		} else if (r.restart_flags & MMU030_MOVEM_BUSY) {
			r.movem_value = longword(0x2C);
			r.restart_flags |= MMU030_MOVEM_DATA_GIVEN;
		} else {
			mmu030_log[count].done = 1;
			if (ssw & SSW_RW) {
				mmu030_log[count].value = longword(0x2C);
				r.movem_value = mmu030_log[count].value;
			}
		}
	}
	if (format == 0xB && (ssw & SSW_FB) && !(ssw & SSW_RB)) {
		// The guest's handler fixed the instruction fetch (stage B).
		const uint32_t stage_b = word(0x0E);
		if (mmu030_frame_opcode == -1) {
			mmu030_pending_opcode = static_cast<int32_t>(stage_b);
			Log_Throttled(restart030_lines, LOG_INFO, "Software fixed stage B! opcode = %04x\n", stage_b);
		} else {
			mmu030_log[count].done = 1;
			mmu030_log[count].value = stage_b;
			Log_Throttled(restart030_lines, LOG_INFO, "Software fixed stage B! opcode = %04X, opword = %04x\n",
			              static_cast<uint32_t>(mmu030_frame_opcode), stage_b);
		}
	}
	return true;
}
