// The blitter runs its blit in passes inside a scheduler event, between CPU
// instructions. In shared mode a pass ends after the word that takes its
// bus time past 255 cycles and the CPU gets the next 256 cycles; in hog mode
// one pass runs the whole blit. Devices keep running during a pass: every
// scheduler event that comes due runs after each word. A quit asked by one
// of those events (the frame's --run-vbls limit or a signal taken by its
// host-event pump, a quit shortcut) ends a hog pass: a blit can take hours
// of emulated time, during which the CPU stays stopped but the program must
// not.
#include "io/blitter.h"

#include <cstring>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "main.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "io/mfp.h"
#include "video/video.h"

// At power-on the X count register holds 0, which the blitter counts as
// 65536 words, so a blit started before any count is written still ends.
BlitterRegisters BlitterRegs = [] {
	BlitterRegisters r{};
	r.x_count = 65536;
	return r;
}();
BlitterInternals BlitterVars = [] {
	BlitterInternals v{};
	v.x_count_reset = 65536;
	return v;
}();

namespace {

constexpr uint32_t BLITTER_BASE = 0xFF8A00;
constexpr uint8_t CTRL_BUSY = 0x80, CTRL_HOG = 0x40, CTRL_SMUDGE = 0x20, CTRL_LINE = 0x0F;
constexpr uint8_t SKEW_FXSR = 0x80, SKEW_NFSR = 0x40, SKEW_BITS = 0x0F;
constexpr int BLITTER_PASS_LIMIT = 255;  // shared mode: a pass ends once its bus time exceeds this
constexpr int BLITTER_CPU_SHARE = 256;   // shared mode: CPU cycles between passes
// MOVE.B D5,(A4) followed by DBF D1: a blit started by this loop costs 4
// cycles less to start.
constexpr uint32_t BLITTER_QUICK_START_CODE = 0x188551C9;

// The word being processed
struct WordState {
	uint16_t source;       // skewed source word, once fetched
	bool source_fetched;
	uint16_t dest;         // destination word, once read
	bool dest_read;
	uint16_t mask;         // end mask of the word
	bool fxsr, nfsr;       // extra first read / no final read apply to this word
};
WordState Word;

// --- Registers in the I/O image (big-endian) ---

uint8_t *Image(uint32_t address) { return &AtariMemory[address]; }
uint16_t ImageWord(uint32_t offset) { return Memory_LoadBE16(Image(BLITTER_BASE + offset)); }
uint32_t ImageLong(uint32_t offset) { return Memory_LoadBE32(Image(BLITTER_BASE + offset)); }
void SetImageWord(uint32_t offset, uint32_t value) { Memory_StoreBE16(Image(BLITTER_BASE + offset), value); }
void SetImageLong(uint32_t offset, uint32_t value) { Memory_StoreBE32(Image(BLITTER_BASE + offset), value); }
uint8_t ImageByte(uint32_t offset) { return *Image(BLITTER_BASE + offset); }
void SetImageByte(uint32_t offset, uint8_t value) { *Image(BLITTER_BASE + offset) = value; }

uint32_t MaskAddress(uint32_t address)
{
	return address & (Config.System.bAddressSpace24 ? 0x00FFFFFEu : 0xFFFFFFFEu);
}

// A count register holds 1-65536: a written 0 means 65536.
uint32_t CountFromWord(uint16_t value) { return value == 0 ? 65536u : value; }

// --- Time ---

// Charges one bus access (or the start and end costs) with the device wait
// cycles it incurred, and lets every scheduler event that came due run.
// True when one of them asked the program to quit: only an event can ask
// while the CPU is stopped, so the request is looked for after them, not
// per word. (A hog pass adds up more cycles than 32 bits hold; only a
// shared pass reads the sum.)
[[gnu::always_inline]] inline bool ChargeWordCycles()
{
	const int32_t cycles = BlitterVars.word_cycles;
	BlitterVars.pass_cycles = static_cast<int32_t>(static_cast<uint32_t>(BlitterVars.pass_cycles) + cycles);
	BlitterVars.word_cycles = 0;
	PendingCpuCycles += cycles;
	GlobalCpuClock += cycles;
	CycInt_ChargeCpuCycles(cycles);
	if (pending_count > 0)
		return false;
	CycInt_RunDueEvents();
	return QuitRequested;
}

void AddAccessCycles(int cycles)
{
	BlitterVars.word_cycles += cycles + WaitCycleCount;
	WaitCycleCount = 0;
}

// --- Bus accesses ---

uint16_t ReadBusWord(uint32_t address)
{
	uint16_t value = 0;
	if (!STMemory_IsBusErrorRegion(address))
		value = static_cast<uint16_t>(get_word(address));
	AddAccessCycles(4);
	return value;
}

void WriteBusWord(uint32_t address, uint16_t value)
{
	if (!STMemory_IsBusErrorRegion(address))
		put_word(address, value);
	AddAccessCycles(4);
}

// --- Source and destination ---

void ReadSourceWord()
{
	const uint16_t value = ReadBusWord(BlitterRegs.src_addr);
	if (BlitterRegs.src_x_incr >= 0)
		BlitterVars.buffer |= value;
	else
		BlitterVars.buffer |= static_cast<uint32_t>(value) << 16;
	if (BlitterVars.src_words_left == 1) {
		BlitterRegs.src_addr = MaskAddress(BlitterRegs.src_addr + BlitterRegs.src_y_incr);
	} else {
		BlitterVars.src_words_left--;
		BlitterRegs.src_addr = MaskAddress(BlitterRegs.src_addr + BlitterRegs.src_x_incr);
	}
}

void ShiftBuffer()
{
	if (BlitterRegs.src_x_incr >= 0)
		BlitterVars.buffer <<= 16;
	else
		BlitterVars.buffer >>= 16;
}

uint16_t GetSource()
{
	if (Word.source_fetched)
		return Word.source;
	if (Word.fxsr) {
		ShiftBuffer();
		ReadSourceWord();
	}
	ShiftBuffer();
	if (!Word.nfsr)
		ReadSourceWord();
	Word.source = static_cast<uint16_t>(BlitterVars.buffer >> BlitterVars.skew);
	Word.source_fetched = true;
	return Word.source;
}

uint16_t GetDest()
{
	if (!Word.dest_read) {
		Word.dest = ReadBusWord(BlitterRegs.dst_addr);
		Word.dest_read = true;
	}
	return Word.dest;
}

uint16_t Halftone()
{
	if (BlitterVars.smudge)
		return BlitterRegs.halftone[GetSource() & 15];
	return BlitterRegs.halftone[BlitterVars.line];
}

// --- Halftone and logical operations ---

using Operand = uint16_t (*)();

uint16_t HopAllOnes() { return 0xFFFF; }
uint16_t HopHalftone() { return Halftone(); }
uint16_t HopSource() { return GetSource(); }
uint16_t HopSourceAndHalftone() { return GetSource() & Halftone(); }
constexpr Operand BlitterHopTable[4] = {HopAllOnes, HopHalftone, HopSource, HopSourceAndHalftone};

Operand Hop = HopAllOnes;
uint16_t S() { return Hop(); }
uint16_t D() { return GetDest(); }

// Each operation takes S before D, so the source is read before the
// destination as on the chip.
constexpr Operand BlitterLopTable[16] = {
	[] { return uint16_t(0); },
	[] { const uint16_t s = S(); return uint16_t(s & D()); },
	[] { const uint16_t s = S(); return uint16_t(s & ~D()); },
	[] { return S(); },
	[] { const uint16_t s = S(); return uint16_t(~s & D()); },
	[] { return D(); },
	[] { const uint16_t s = S(); return uint16_t(s ^ D()); },
	[] { const uint16_t s = S(); return uint16_t(s | D()); },
	[] { const uint16_t s = S(); return uint16_t(~(s | D())); },
	[] { const uint16_t s = S(); return uint16_t(~(s ^ D())); },
	[] { return uint16_t(~D()); },
	[] { const uint16_t s = S(); return uint16_t(s | ~D()); },
	[] { return uint16_t(~S()); },
	[] { const uint16_t s = S(); return uint16_t(~s | D()); },
	[] { const uint16_t s = S(); return uint16_t(~(s & D())); },
	[] { return uint16_t(0xFFFF); },
};
Operand Lop = BlitterLopTable[0];

void ProcessWord()
{
	uint16_t result = Lop();
	if (Word.nfsr || Word.mask != 0xFFFF)
		result = static_cast<uint16_t>((GetDest() & ~Word.mask) | (result & Word.mask));
	WriteBusWord(BlitterRegs.dst_addr, result);
	if (BlitterRegs.x_count == 1) {
		BlitterRegs.dst_addr = MaskAddress(BlitterRegs.dst_addr + BlitterRegs.dst_y_incr);
	} else {
		BlitterRegs.x_count--;
		BlitterRegs.dst_addr = MaskAddress(BlitterRegs.dst_addr + BlitterRegs.dst_x_incr);
	}
}

void Trace(const char *what, uint8_t value)
{
	if (!LOG_TRACE_LEVEL(TRACE_BLITTER))
		return;
	int frame_cycles, line, line_cycle;
	Video_GetBeamPosition(&frame_cycles, &line, &line_cycle);
	fprintf(TraceFile, "blitter %s=%x video_cyc=%d %d@%d pc=%x instr_cyc=%d\n", what, value, frame_cycles,
	        line_cycle, line, regs.instr_pc, instr_base_cycles);
}

// The control register shows the line the pass reached; the bus goes back
// to the CPU.
void ReleaseBus()
{
	BlitterRegs.control = static_cast<uint8_t>((BlitterRegs.control & 0xF0) | BlitterVars.line);
	BusMode = BUS_MODE_CPU;
}

void EndPass()
{
	AddAccessCycles(4);
	ChargeWordCycles();
	ReleaseBus();
	if (BlitterRegs.y_count != 0) {
		CycInt_AddRelative(BLITTER_CPU_SHARE, CYCINT_CYCLES_CPU, CYCINT_ID_BLITTER);
		return;
	}
	BlitterRegs.control &= static_cast<uint8_t>(~(CTRL_BUSY | CTRL_HOG));
	BlitterVars.hog = 0;
	MFP_SetGpipLine(3, 0); // the falling edge is the end-of-blit interrupt
}

} // namespace

// --- Register handlers ---

#define BLITTER_HALFTONE(n)                                                                               \
	void Blitter_ReadHalftone##n() { SetImageWord(2 * (n), BlitterRegs.halftone[n]); }                   \
	void Blitter_WriteHalftone##n() { BlitterRegs.halftone[n] = ImageWord(2 * (n)); }
BLITTER_HALFTONE(0)
BLITTER_HALFTONE(1)
BLITTER_HALFTONE(2)
BLITTER_HALFTONE(3)
BLITTER_HALFTONE(4)
BLITTER_HALFTONE(5)
BLITTER_HALFTONE(6)
BLITTER_HALFTONE(7)
BLITTER_HALFTONE(8)
BLITTER_HALFTONE(9)
BLITTER_HALFTONE(10)
BLITTER_HALFTONE(11)
BLITTER_HALFTONE(12)
BLITTER_HALFTONE(13)
BLITTER_HALFTONE(14)
BLITTER_HALFTONE(15)
#undef BLITTER_HALFTONE

void Blitter_ReadSrcXInc() { SetImageWord(0x20, static_cast<uint16_t>(BlitterRegs.src_x_incr)); }
void Blitter_WriteSrcXInc() { BlitterRegs.src_x_incr = static_cast<int16_t>(ImageWord(0x20) & 0xFFFE); }
void Blitter_ReadSrcYInc() { SetImageWord(0x22, static_cast<uint16_t>(BlitterRegs.src_y_incr)); }
void Blitter_WriteSrcYInc() { BlitterRegs.src_y_incr = static_cast<int16_t>(ImageWord(0x22) & 0xFFFE); }
void Blitter_ReadSrcAddr() { SetImageLong(0x24, BlitterRegs.src_addr); }
void Blitter_WriteSrcAddr() { BlitterRegs.src_addr = MaskAddress(ImageLong(0x24)); }
void Blitter_ReadEndMask1() { SetImageWord(0x28, BlitterRegs.end_mask[0]); }
void Blitter_WriteEndMask1() { BlitterRegs.end_mask[0] = ImageWord(0x28); }
void Blitter_ReadEndMask2() { SetImageWord(0x2A, BlitterRegs.end_mask[1]); }
void Blitter_WriteEndMask2() { BlitterRegs.end_mask[1] = ImageWord(0x2A); }
void Blitter_ReadEndMask3() { SetImageWord(0x2C, BlitterRegs.end_mask[2]); }
void Blitter_WriteEndMask3() { BlitterRegs.end_mask[2] = ImageWord(0x2C); }
void Blitter_ReadDstXInc() { SetImageWord(0x2E, static_cast<uint16_t>(BlitterRegs.dst_x_incr)); }
void Blitter_WriteDstXInc() { BlitterRegs.dst_x_incr = static_cast<int16_t>(ImageWord(0x2E) & 0xFFFE); }
void Blitter_ReadDstYInc() { SetImageWord(0x30, static_cast<uint16_t>(BlitterRegs.dst_y_incr)); }
void Blitter_WriteDstYInc() { BlitterRegs.dst_y_incr = static_cast<int16_t>(ImageWord(0x30) & 0xFFFE); }
void Blitter_ReadDstAddr() { SetImageLong(0x32, BlitterRegs.dst_addr); }
void Blitter_WriteDstAddr() { BlitterRegs.dst_addr = MaskAddress(ImageLong(0x32)); }
// The counts read back as 16 bits: 65536 reads 0.
void Blitter_ReadWordCount() { SetImageWord(0x36, BlitterRegs.x_count & 0xFFFF); }
void Blitter_WriteWordCount()
{
	BlitterRegs.x_count = CountFromWord(ImageWord(0x36));
	BlitterVars.x_count_reset = static_cast<int32_t>(BlitterRegs.x_count);
}
void Blitter_ReadLineCount() { SetImageWord(0x38, BlitterRegs.y_count & 0xFFFF); }
void Blitter_WriteLineCount() { BlitterRegs.y_count = CountFromWord(ImageWord(0x38)); }
void Blitter_ReadHOP() { SetImageByte(0x3A, BlitterRegs.hop); }
void Blitter_WriteHOP() { BlitterRegs.hop = ImageByte(0x3A) & 3; }
void Blitter_ReadLOP() { SetImageByte(0x3B, BlitterRegs.lop); }
void Blitter_WriteLOP() { BlitterRegs.lop = ImageByte(0x3B) & 0x0F; }
void Blitter_ReadControl() { SetImageByte(0x3C, BlitterRegs.control & ~0x10); }
void Blitter_ReadSkew() { SetImageByte(0x3D, BlitterRegs.skew); }
void Blitter_WriteSkew()
{
	BlitterRegs.skew = ImageByte(0x3D);
	BlitterVars.fxsr = (BlitterRegs.skew & SKEW_FXSR) != 0;
	BlitterVars.nfsr = (BlitterRegs.skew & SKEW_NFSR) != 0;
	BlitterVars.skew = BlitterRegs.skew & SKEW_BITS;
}

// A write with the busy bit starts a blit at the end of the writing
// instruction; any control write first cancels a pass still to come, so a
// write without busy stops a blit between passes (its interrupt line stays
// where it is).
void Blitter_WriteControl()
{
	const uint8_t value = ImageByte(0x3C);
	Trace("write ctrl", value);
	BlitterRegs.control = value & ~0x10;
	BlitterVars.hog = (value & CTRL_HOG) != 0;
	BlitterVars.smudge = (value & CTRL_SMUDGE) != 0;
	BlitterVars.line = value & CTRL_LINE;
	CycInt_RemovePending(CYCINT_ID_BLITTER);
	if (!(value & CTRL_BUSY))
		return;
	if (BlitterRegs.y_count == 0) {
		BlitterRegs.control &= static_cast<uint8_t>(~(CTRL_BUSY | CTRL_HOG));
		return;
	}
	CycInt_AddRelative(WaitCycleCount + instr_base_cycles, CYCINT_CYCLES_CPU, CYCINT_ID_BLITTER);
}

// --- The blit ---

void Blitter_RunHandler()
{
	CycInt_Acknowledge();
	if (!(BlitterRegs.control & CTRL_BUSY))
		return;

	BlitterVars.pass_cycles = 0;
	BlitterVars.word_cycles = 0;
	Hop = BlitterHopTable[BlitterRegs.hop];
	Lop = BlitterLopTable[BlitterRegs.lop];
	BlitterVars.src_words = BlitterVars.x_count_reset + BlitterVars.fxsr - BlitterVars.nfsr;

	const bool mega_ste = Config.System.nModelType == MACHINE_MEGA_STE;
	int start_cost = mega_ste ? 8 : 4;
	if (STMemory_ReadLong(regs.instr_pc) == BLITTER_QUICK_START_CODE)
		start_cost -= 4;
	AddAccessCycles(start_cost);
	ChargeWordCycles();

	BusMode = BUS_MODE_BLITTER;
	MFP_SetGpipLine(3, 1);

	while (BlitterRegs.y_count != 0) {
		const bool first = BlitterRegs.x_count == static_cast<uint32_t>(BlitterVars.x_count_reset);
		const bool last = BlitterRegs.x_count == 1;
		Word.source_fetched = false;
		Word.dest_read = false;
		Word.fxsr = first && BlitterVars.fxsr;
		Word.nfsr = last && BlitterVars.nfsr;
		Word.mask = first ? BlitterRegs.end_mask[0] : last ? BlitterRegs.end_mask[2] : BlitterRegs.end_mask[1];
		if (first)
			BlitterVars.src_words_left = BlitterVars.src_words;

		ProcessWord();

		if (last) {
			BlitterRegs.y_count--;
			BlitterRegs.x_count = static_cast<uint32_t>(BlitterVars.x_count_reset);
			BlitterVars.line = (BlitterVars.line + (BlitterRegs.dst_y_incr < 0 ? 15 : 1)) & 15;
		}
		// A quit ends the pass where it is, the blit still busy with no
		// pass to come: the CPU's run loop ends, and the machine does not
		// run on.
		if (ChargeWordCycles()) {
			ReleaseBus();
			return;
		}
		if (!BlitterVars.hog && BlitterVars.pass_cycles > BLITTER_PASS_LIMIT)
			break;
	}
	EndPass();
}

// --- Snapshot and debugger ---

namespace {

constexpr int REGS_BLOCK = 36, VARS_BLOCK = 32, HALFTONE_BLOCK = 32;

void StoreRegs(uint8_t *p)
{
	MemorySnapShot_StoreLE(p, BlitterRegs.src_addr, 4);
	MemorySnapShot_StoreLE(p + 4, BlitterRegs.dst_addr, 4);
	MemorySnapShot_StoreLE(p + 8, BlitterRegs.x_count, 4);
	MemorySnapShot_StoreLE(p + 12, BlitterRegs.y_count, 4);
	MemorySnapShot_StoreLE(p + 16, static_cast<uint16_t>(BlitterRegs.src_x_incr), 2);
	MemorySnapShot_StoreLE(p + 18, static_cast<uint16_t>(BlitterRegs.src_y_incr), 2);
	MemorySnapShot_StoreLE(p + 20, static_cast<uint16_t>(BlitterRegs.dst_x_incr), 2);
	MemorySnapShot_StoreLE(p + 22, static_cast<uint16_t>(BlitterRegs.dst_y_incr), 2);
	for (int i = 0; i < 3; i++)
		MemorySnapShot_StoreLE(p + 24 + 2 * i, BlitterRegs.end_mask[i], 2);
	p[30] = BlitterRegs.hop;
	p[31] = BlitterRegs.lop;
	p[32] = BlitterRegs.control;
	p[33] = BlitterRegs.skew;
	p[34] = p[35] = 0;
}

void StoreVars(uint8_t *p)
{
	const BlitterInternals &v = BlitterVars;
	const int32_t words[6] = {v.pass_cycles, v.word_cycles, static_cast<int32_t>(v.buffer),
	                          v.src_words, v.x_count_reset, v.src_words_left};
	for (int i = 0; i < 6; i++)
		MemorySnapShot_StoreLE(p + 4 * i, static_cast<uint32_t>(words[i]), 4);
	const uint8_t bytes[6] = {v.hog, v.smudge, v.line, v.fxsr, v.nfsr, v.skew};
	std::memcpy(p + 24, bytes, 6);
	p[30] = p[31] = 0;
}

int32_t LoadS32(const uint8_t *p) { return static_cast<int32_t>(MemorySnapShot_LoadLE(p, 4)); }
int16_t LoadS16(const uint8_t *p) { return static_cast<int16_t>(MemorySnapShot_LoadLE(p, 2)); }

// Takes the blocks over only when every value is one the blitter can hold.
bool LoadBlocks(const uint8_t *r, const uint8_t *v, const uint8_t *h)
{
	BlitterRegisters regs_in = BlitterRegs;
	BlitterInternals vars_in = BlitterVars;
	regs_in.src_addr = static_cast<uint32_t>(MemorySnapShot_LoadLE(r, 4));
	regs_in.dst_addr = static_cast<uint32_t>(MemorySnapShot_LoadLE(r + 4, 4));
	regs_in.x_count = static_cast<uint32_t>(MemorySnapShot_LoadLE(r + 8, 4));
	regs_in.y_count = static_cast<uint32_t>(MemorySnapShot_LoadLE(r + 12, 4));
	regs_in.src_x_incr = LoadS16(r + 16);
	regs_in.src_y_incr = LoadS16(r + 18);
	regs_in.dst_x_incr = LoadS16(r + 20);
	regs_in.dst_y_incr = LoadS16(r + 22);
	for (int i = 0; i < 3; i++)
		regs_in.end_mask[i] = static_cast<uint16_t>(MemorySnapShot_LoadLE(r + 24 + 2 * i, 2));
	regs_in.hop = r[30];
	regs_in.lop = r[31];
	regs_in.control = r[32];
	regs_in.skew = r[33];
	vars_in.pass_cycles = LoadS32(v);
	vars_in.word_cycles = LoadS32(v + 4);
	vars_in.buffer = static_cast<uint32_t>(LoadS32(v + 8));
	vars_in.src_words = LoadS32(v + 12);
	vars_in.x_count_reset = LoadS32(v + 16);
	vars_in.src_words_left = LoadS32(v + 20);
	vars_in.hog = v[24];
	vars_in.smudge = v[25];
	vars_in.line = v[26];
	vars_in.fxsr = v[27];
	vars_in.nfsr = v[28];
	vars_in.skew = v[29];

	const bool valid = regs_in.hop <= 3 && regs_in.lop <= 15 && regs_in.x_count >= 1 && regs_in.x_count <= 65536 &&
		regs_in.y_count <= 65536 && vars_in.x_count_reset >= 1 && vars_in.x_count_reset <= 65536 &&
		regs_in.x_count <= static_cast<uint32_t>(vars_in.x_count_reset) && vars_in.hog <= 1 &&
		vars_in.smudge <= 1 && vars_in.line <= 15 && vars_in.fxsr <= 1 && vars_in.nfsr <= 1 &&
		vars_in.skew <= 15;
	if (!valid)
		return false;
	BlitterRegs = regs_in;
	BlitterVars = vars_in;
	for (int i = 0; i < 16; i++)
		BlitterRegs.halftone[i] = static_cast<uint16_t>(MemorySnapShot_LoadLE(h + 2 * i, 2));
	return true;
}

} // namespace

void Blitter_Snapshot(bool save)
{
	uint8_t block[REGS_BLOCK + VARS_BLOCK + HALFTONE_BLOCK] = {};
	uint8_t *r = block, *v = block + REGS_BLOCK, *h = block + REGS_BLOCK + VARS_BLOCK;
	if (save) {
		StoreRegs(r);
		StoreVars(v);
		for (int i = 0; i < 16; i++)
			MemorySnapShot_StoreLE(h + 2 * i, BlitterRegs.halftone[i], 2);
		MemorySnapShot_Transfer(block, sizeof block);
		return;
	}
	if (!MemorySnapShot_Transfer(block, sizeof block))
		return;
	if (!LoadBlocks(r, v, h))
		MemorySnapShot_MarkFailed();
}

void Blitter_Info(FILE *out, uint32_t)
{
	fprintf(out, "src addr:  0x%06x\n", BlitterRegs.src_addr);
	fprintf(out, "dst addr:  0x%06x\n", BlitterRegs.dst_addr);
	fprintf(out, "words:     %u\n", BlitterRegs.x_count);
	fprintf(out, "lines:     %u\n", BlitterRegs.y_count);
	fprintf(out, "src X-inc: %hd\n", BlitterRegs.src_x_incr);
	fprintf(out, "src Y-inc: %hd\n", BlitterRegs.src_y_incr);
	fprintf(out, "dst X-inc: %hd\n", BlitterRegs.dst_x_incr);
	fprintf(out, "dst Y-inc: %hd\n", BlitterRegs.dst_y_incr);
	fprintf(out, "end mask1: 0x%04x\n", BlitterRegs.end_mask[0]);
	fprintf(out, "end mask2: 0x%04x\n", BlitterRegs.end_mask[1]);
	fprintf(out, "end mask3: 0x%04x\n", BlitterRegs.end_mask[2]);
	fprintf(out, "HOP:       0x%02x\n", BlitterRegs.hop);
	fprintf(out, "LOP:       0x%02x\n", BlitterRegs.lop);
	fprintf(out, "control:   0x%02x\n", BlitterRegs.control);
	fprintf(out, "skew:      0x%02x\n", BlitterRegs.skew);
	fprintf(out, "Note: internally changed register values aren't visible to breakpoints\n"
	             "or in memdump output until emulated code reads or writes them!\n");
}
