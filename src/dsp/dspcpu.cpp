// The DSP56001 interpreter. Each instruction reads its parallel-move
// sources, runs its data-ALU operation and then writes its move destinations,
// which is what gives the parallel moves their meaning.
#include "dsp/dspcpu.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "debug/debugui.h"
#include "dsp/dspdisasm.h"
#include "log.h"

// The DSP program may fault in a loop: the lines about its faults are throttled.
static Log_Throttle dsp_lines = {"DSP lines: further reports suppressed until the next reset."};

// While this is set, faults on the system stack are not logged, the disassembly trace stays off,
// and OpIllegal steps over an illegal word at no cycle cost instead of holding the PC on it.
bool dsp_trial = false;

// The rows are indexed by the DSP_INTER_ numbers, so their order must follow that enum.
// TakeInterrupt compares against the vectors 0x0E, 0x12 and 0xFF to decide which status bits to
// clear; a vector changed here has to change there too. 0xFF is no address: TakeInterrupt replaces
// it with one worked out from the CVR.
const DspInterruptSource dsp_interrupt_sources[DSP_IRQ_SOURCES] = {
    {0x00, 0, "Reset"},
    {0x3E, 0, "Illegal"},
    {0x02, 0, "Stack Error"},
    {0x04, 0, "Trace"},
    {0x06, 0, "Swi"},
    {0xFF, 1, "Host Command"},
    {0x20, 1, "Host receive"},
    {0x22, 1, "Host transmit"},
    {0x0E, 2, "SSI receive with exception"},
    {0x0C, 2, "SSI receive"},
    {0x12, 2, "SSI transmit with exception"},
    {0x10, 2, "SSI tramsmit"},
};

namespace {

// An alias into the live state, not a copy. Restoring dsp_core as a whole record therefore takes
// effect here without any refresh.
uint32_t *const reg = dsp_core.registerFile;

// Interpreter state of the instruction in progress
uint32_t cur_inst;
// How far the PC advances once the instruction is done: 1 for a plain word, 2 with an extension
// word, and 0 when the handler has set the PC itself or wants to stay where it is.
uint32_t cur_inst_len;
// The bits are ORed in, so several accesses to the same space within one instruction count once.
// DspCpu_ExecuteInstruction turns the number of set bits into extra cycles.
uint32_t access_external; // bit 0 X, bit 1 Y, bit 2 P
int mem_change_count;
char mem_change_text[2][50];
bool show_trace_line;

// Accumulator values travel in the low 56 bits of a uint64_t with the top byte zero. Add56 and
// Sub56 depend on that, since they read the carry from bit 56.
constexpr uint64_t MASK56 = (1ULL << 56) - 1;
constexpr uint64_t BIT55 = 1ULL << 55;

// Register widths kept by writes, by DspRegisterCode
constexpr uint32_t kRegisterMask[64] = {
    0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,                    // 0-7
    0xFFFFFF, 0xFFFFFF, 0xFF, 0xFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, // 8-15
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,         // R
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,         // N
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,         // M
    0, 0, 0, 0, 0, 0, 0, 0,                                                 // 40-47
    0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0,                                        // 48-55
    0, 0xAF7F, 0xC7, 0x3F, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,                  // 56-63
};

// The debugger opens only if the user asked for DSP exceptions in ExceptionDebugFlags; otherwise
// the fault is left to the interrupt or the log line of the caller.
void EnterDebuggerOnDspException()
{
	if (ExceptionDebugFlags & EXCEPT_DSP)
		DebugUI(REASON_DSP_EXCEPTION, ExceptionDebugByGuest);
}

// ---- Accumulators as 56-bit values ----------------------------------------

uint64_t AccGet(int d)
{
	// Each B register number follows its A counterpart, so d = 0 reads A and d = 1 reads B. The
	// extension byte lands in bits 48-55, the middle word in 24-47 and the low word in 0-23.
	// Nothing is masked here: the parts must already be held to 8, 24 and 24 bits, as AccSet
	// leaves them.
	return (static_cast<uint64_t>(reg[DSP_REG_A2 + d]) << 48) | (static_cast<uint64_t>(reg[DSP_REG_A1 + d]) << 24) |
	       reg[DSP_REG_A0 + d];
}

void AccSet(int d, uint64_t v)
{
	reg[DSP_REG_A2 + d] = static_cast<uint32_t>(v >> 48) & 0xFF;
	reg[DSP_REG_A1 + d] = static_cast<uint32_t>(v >> 24) & 0xFFFFFF;
	reg[DSP_REG_A0 + d] = static_cast<uint32_t>(v) & 0xFFFFFF;
}

// A 24-bit register as a fraction aligned with A1: {sign, value, 0}
uint64_t Widen24(uint32_t value)
{
	// For example 0x400000 becomes 0x00400000000000, while 0x800000 has its sign bit set and
	// becomes 0xFF800000000000.
	uint64_t v = static_cast<uint64_t>(value & 0xFFFFFF) << 24;
	if (value & 0x800000)
		v |= 0xFFULL << 48;
	return v;
}

// X1:X0 or Y1:Y0 with the sign of the high word
uint64_t Widen48(uint32_t high, uint32_t low)
{
	return Widen24(high) | (low & 0xFFFFFF);
}

int32_t Signed24(uint32_t value)
{
	// Moving bit 23 up to bit 31 lets the arithmetic shift back down copy the sign: 0xFFFFFF
	// becomes 0xFFFFFF00 and then -1.
	return static_cast<int32_t>(value << 8) >> 8;
}

// The data shifter and limiter: the accumulator as a move source reads it
uint32_t AccReadLimited(int d, bool *limited = nullptr)
{
	// The extension byte and the middle word are joined into 32 bits first, so that a shift for
	// the scaling mode can bring bits across the boundary. With scaling down, A2 = 0 and A1 =
	// 0x800000 read as 0x400000, which fits and is not limited.
	const uint32_t a2 = reg[DSP_REG_A2 + d];
	uint32_t v = (a2 << 24) | reg[DSP_REG_A1 + d];
	switch ((reg[DSP_REG_SR] >> 10) & 3) {
	case 1: v >>= 1; break;
	case 2: v = (v << 1) | ((reg[DSP_REG_A0 + d] >> 23) & 1); break;
	default: break;
	}
	// Without scaling, the value fits in 24 bits when the extension byte merely repeats bit 23. A2
	// = 0 with A1 = 0x800000 fails this test and reads as 0x7FFFFF; A2 = 0xFF with A1 = 0x400000
	// reads as 0x800000. The accumulator itself is not changed.
	if ((a2 == 0 && !(v & 0x800000)) || (a2 == 0xFF && (v & 0x800000)))
		return v & 0xFFFFFF;
	// L is only ever set here, so one limited read stays visible in the status register until a
	// program clears it.
	reg[DSP_REG_SR] |= DSP_SR_L;
	if (limited)
		*limited = true;
	return (a2 & 0x80) ? 0x800000 : 0x7FFFFF;
}

// ---- Program fetch -------------------------------------------------------

uint32_t FetchProgramWord(uint16_t address)
{
	// Addresses below $200 are internal and cost nothing extra. Above that the external RAM
	// repeats every 32K words, and the access is noted for the cycle count.
	if (address < 0x200)
		return dsp_core.internalRam[DSP_SPACE_P][address];
	access_external |= 4;
	return dsp_core.externalRam[address & 0x7FFF];
}

// The extension word of the current instruction
uint32_t ReadExtensionWord()
{
	// This depends on the PC still pointing at the opcode. A handler must therefore read its
	// extension word before it changes the PC.
	return FetchProgramWord(static_cast<uint16_t>(dsp_core.pc + 1)) & 0xFFFFFF;
}

} // namespace

// ---- Interrupts ----------------------------------------------------------

void DspCpu_PostInterrupt(int source)
{
	// A request from a disabled source is dropped, not remembered, so enabling the source later
	// does not bring it back.
	if (dsp_core.irqIpl[source] == -1)
		return;
	// A source that is already pending is not counted again. irqPendingCount must equal the number
	// of set entries in irqPending, because TakeInterrupt takes off exactly one per source served.
	if (!dsp_core.irqPending[source]) {
		dsp_core.irqPending[source] = 1;
		dsp_core.irqPendingCount++;
	}
}

// Codes 8 to 15 are the exact opposites of codes 0 to 7, so bit 3 inverts the test: code 2 holds
// while Z is clear and code 10 while it is set. Signed comparisons use N against V, which stays
// right when the subtraction before them overflowed.
bool DspCpu_ConditionTrue(uint32_t code)
{
	const uint32_t sr = reg[DSP_REG_SR];
	const bool c = sr & DSP_SR_C, v = sr & DSP_SR_V, z = sr & DSP_SR_Z, n = sr & DSP_SR_N;
	const bool u = sr & DSP_SR_U, e = sr & DSP_SR_E, l = sr & DSP_SR_L;
	switch (code & 15) {
	case 0: return !c;
	case 1: return n == v;
	case 2: return !z;
	case 3: return !n;
	case 4: return !z && (u || e);
	case 5: return !e;
	case 6: return !l;
	case 7: return !(z || (n != v));
	case 8: return c;
	case 9: return n != v;
	case 10: return z;
	case 11: return n;
	case 12: return z || !(u || e);
	case 13: return e;
	case 14: return l;
	default: return z || (n != v);
	}
}

// ---- System stack --------------------------------------------------------

void DspCpu_StackPush(uint32_t high, uint32_t low, bool keep_low)
{
	// Pushing moves the pointer first and writes second, so entry 0 is never used for data. The
	// SSH and SSL registers mirror the entry under the pointer and must be renewed whenever SP
	// moves, since other code reads them instead of the array.
	uint32_t &sp = reg[DSP_REG_SP];
	const bool was_top = (sp & 0xF) == 15;
	// The error is raised only while the stack error bit is still clear; further overflows before
	// the program clears it stay silent.
	if (!(sp & DSP_SP_SE) && was_top) {
		DspCpu_PostInterrupt(DSP_INTER_STACK_ERROR);
		if (!dsp_trial)
			Log_Throttled(dsp_lines, LOG_WARN, "Dsp: Stack Overflow\n");
		EnterDebuggerOnDspException();
	}
	// The carry out of the four pointer bits falls into bit 4, which is the stack error bit: SP =
	// 0x0F becomes 0x10. The underflow bit is carried over unchanged.
	sp = (((sp & 0xF) + 1) | (sp & 0x30)) & 0x3F;
	// On overflow the pushed values are lost: the pointer has wrapped to entry 0, which is kept at
	// zero.
	if (was_top) {
		dsp_core.stack[0][0] = dsp_core.stack[1][0] = 0;
		reg[DSP_REG_SSH] = reg[DSP_REG_SSL] = 0;
		return;
	}
	const uint32_t ptr = sp & 0xF;
	high &= 0xFFFF;
	dsp_core.stack[0][ptr] = static_cast<uint16_t>(high);
	// A write to SSH alone uses this form. The low half of the new entry keeps whatever the array
	// held there, and only its mirror register is refreshed.
	if (keep_low)
		low = dsp_core.stack[1][ptr];
	else
		dsp_core.stack[1][ptr] = static_cast<uint16_t>(low);
	reg[DSP_REG_SSH] = high;
	reg[DSP_REG_SSL] = low & 0xFFFF;
}

void DspCpu_StackPop(uint32_t *high, uint32_t *low)
{
	// The values come from the mirror registers before the pointer moves, and the mirrors are then
	// reloaded from the entry below.
	uint32_t &sp = reg[DSP_REG_SP];
	if (!(sp & DSP_SP_SE) && (sp & 0xF) == 0) {
		DspCpu_PostInterrupt(DSP_INTER_STACK_ERROR);
		if (!dsp_trial)
			Log_Throttled(dsp_lines, LOG_WARN, "Dsp: Stack underflow\n");
		EnterDebuggerOnDspException();
	}
	*high = reg[DSP_REG_SSH];
	*low = reg[DSP_REG_SSL];
	// Popping at SP = 0 borrows through every bit, so SP becomes 0x3F: both error bits are set and
	// the pointer stands at 15. A normal pop from 0x03 gives 0x02.
	sp = ((sp & 0x30) | ((sp & 0xF) - 1)) & 0x3F;
	reg[DSP_REG_SSH] = dsp_core.stack[0][sp & 0xF];
	reg[DSP_REG_SSL] = dsp_core.stack[1][sp & 0xF];
}

// ---- Address generation --------------------------------------------------

void DspCpu_UpdateAddress(int n, int16_t offset)
{
	// Steps Rn by the rule its Mn register selects: $FFFF is linear, 0 is reverse carry, and 1 to
	// $7FFF is a circular buffer of Mn + 1 words. Changes of Rn made for addressing go through
	// here so that the buffer rules apply to them.
	uint32_t &r = reg[DSP_REG_R0 + n];
	const uint32_t m = reg[DSP_REG_M0 + n];
	if (m == 0xFFFF) {
		r = (r + static_cast<uint32_t>(offset)) & 0xFFFF;
	} else if (m == 0) {
		// Reverse carry: add 2^b with the carry running from bit b downwards
		const uint32_t nn = reg[DSP_REG_N0 + n];
		// __builtin_ctz is undefined for zero, so Nn = 0 has to leave before it.
		if (nn == 0)
			return;
		// With Nn = 8 the lowest set bit is 3, so four bits take part. Rn = 0 then steps to 8, 4,
		// 12, 2 and so on: the low bits are reversed, counted up by one and reversed back, while
		// the bits above them stay put.
		const int bits = __builtin_ctz(nn) + 1;
		const uint32_t mask = (1u << bits) - 1;
		const uint32_t low = DspCore_ReverseBits((DspCore_ReverseBits(r & mask, bits) + 1) & mask, bits);
		r = (r & ~mask & 0xFFFF) | low;
	} else if (m <= 0x7FFF) {
		// The buffer starts at a multiple of the smallest power of two that can hold it. For Mn =
		// 4 the modulus is 5, k ends at 8 and the mask is 7, so buffers begin at multiples of 8.
		const uint32_t modulus = m + 1;
		uint32_t k = 2;
		while (k < modulus)
			k <<= 1;
		const uint32_t mask = k - 1;
		const uint32_t magnitude = static_cast<uint32_t>(offset < 0 ? -offset : offset);
		// An offset longer than the buffer is honoured only when it is a multiple of the block
		// size: with modulus 5, an offset of 16 moves Rn two blocks on at the same position. Other
		// long offsets leave Rn as it was and log a line.
		if (magnitude > modulus) {
			if ((magnitude & mask) == 0)
				r = (r + static_cast<uint32_t>(offset)) & 0xFFFF;
			else
				Log_Throttled(dsp_lines, LOG_WARN, "Dsp: Modulo addressing result unpredictable\n");
			return;
		}
		// The added 0x10000 keeps the unsigned sums from dropping below zero when a buffer at
		// address 0 is stepped backwards; the final mask removes it. With modulus 5, Rn = $0104
		// plus 1 passes the end and becomes $0100, and $0100 minus 1 becomes $0104.
		const uint32_t base = (r + 0x10000) & ~mask;
		uint32_t value = r + 0x10000 + static_cast<uint32_t>(static_cast<int32_t>(offset));
		if (value > base + modulus - 1)
			value -= modulus;
		else if (value < base)
			value += modulus;
		r = value & 0xFFFF;
	}
	// $8000-$FFFE: Rn keeps its value
}

uint32_t DspCpu_EffectiveAddress(uint32_t mode, bool *immediate)
{
	// Returns the address to use and applies the register update as a side effect, so it may run
	// only once per instruction. Modes 0 to 3 hand back Rn as it was before the update, mode 4
	// leaves Rn alone, and mode 7 updates first and returns the new value.
	const int n = mode & 7;
	*immediate = false;
	const auto nn = [n] { return static_cast<int16_t>(reg[DSP_REG_N0 + n]); };
	uint32_t address = reg[DSP_REG_R0 + n];
	switch ((mode >> 3) & 7) {
	case 0: DspCpu_UpdateAddress(n, static_cast<int16_t>(-nn())); break;
	case 1: DspCpu_UpdateAddress(n, nn()); break;
	case 2: DspCpu_UpdateAddress(n, -1); break;
	case 3: DspCpu_UpdateAddress(n, 1); break;
	case 4: break;
	case 5: {
		// The indexed address goes through DspCpu_UpdateAddress to get modulo and reverse-carry
		// treatment, but the mode must not change Rn. The old value is therefore put back
		// afterwards.
		const uint32_t saved = reg[DSP_REG_R0 + n];
		DspCpu_UpdateAddress(n, nn());
		address = reg[DSP_REG_R0 + n];
		reg[DSP_REG_R0 + n] = saved;
		dsp_core.instrCycles += 2;
		break;
	}
	case 6:
		// The extension word is either an absolute address or, when the register field is not
		// zero, the operand itself. In the second case the returned number is data, and the caller
		// has to check the immediate flag before using it as an address. Raising the length makes
		// the PC skip the word.
		address = ReadExtensionWord();
		*immediate = n != 0;
		cur_inst_len++;
		dsp_core.instrCycles += 2;
		break;
	default:
		DspCpu_UpdateAddress(n, -1);
		address = reg[DSP_REG_R0 + n];
		dsp_core.instrCycles += 2;
		break;
	}
	return address;
}

// ---- Memory --------------------------------------------------------------

namespace {

// The storage behind an address outside the peripherals, or null for a
// write-protected ROM address; counts external accesses
uint32_t *MemoryCell(int space, uint16_t address, bool write)
{
	if (address < 0x100)
		return &dsp_core.internalRam[space][address];
	// P has twice as much internal memory as the RAM of X and Y, so its limit is $200 instead of
	// $100.
	if (space == DSP_SPACE_P) {
		if (address < 0x200)
			return &dsp_core.internalRam[DSP_SPACE_P][address];
		access_external |= 4;
		return &dsp_core.externalRam[address & 0x7FFF];
	}
	// The data ROMs cover this range only while the OMR bit is set; otherwise the same addresses
	// fall through to external RAM. Null is returned for writes alone, so readers may dereference
	// the result without a test.
	if (address < 0x200 && (reg[DSP_REG_OMR] & DSP_OMR_DE))
		return write ? nullptr : &dsp_core.rom[space][address];
	access_external |= 1u << space;
	// The three spaces share one 32K array. X:$0200 is cell 0x4200 and therefore also P:$4200,
	// while Y:$0200 is cell 0x0200 and also P:$0200. A program loaded into P can be overwritten by
	// data stores and the other way round.
	return &dsp_core.externalRam[(space == DSP_SPACE_X ? 0x4000 : 0) + (address & 0x3FFF)];
}

void WriteMemoryRaw(int space, uint16_t address, uint32_t word)
{
	// Peripheral addresses exist in X and Y only; P:$FFC0 and above is ordinary external memory. Y
	// peripherals are plain storage, whereas many X addresses pass the word to the host port or
	// SSI code, which then decides what is kept.
	if (space != DSP_SPACE_P && address >= 0xFFC0) {
		uint32_t &periph = dsp_core.periph[space][address - 0xFFC0];
		if (space == DSP_SPACE_Y) {
			periph = word;
			return;
		}
		switch (address) {
		case DSP_PCD: DspCore_PortCWrite(word); break;
		case DSP_HCR: DspCore_HostWriteHcr(word); break;
		// Writes to the host status register are dropped, so a program cannot alter its flags this
		// way.
		case DSP_HSR: break;
		case DSP_HTX: DspCore_HostWriteHtx(word); break;
		case DSP_CRA:
		case DSP_CRB: DspCore_SsiWriteControl(address, word); break;
		// TSR shares its address with the status register SSISR. The written word is ignored; the
		// write just clears bit 6 there.
		case DSP_TSR: periph &= ~0x40u; break;
		case DSP_TX: DspCore_SsiWriteTx(word); break;
		case DSP_IPR: {
			periph = word;
			// Each two-bit field holds the level plus one, with 0 meaning disabled. For the word
			// 0x0C00 the host field is 3, giving the three host sources level 2, and the SSI field
			// is 0, giving its four sources -1. Requests already pending stay pending;
			// ScanInterrupts passes over them while the level is -1.
			const int host = static_cast<int>((word >> 10) & 3) - 1;
			const int ssi = static_cast<int>((word >> 12) & 3) - 1;
			for (int i = DSP_INTER_HOST_COMMAND; i <= DSP_INTER_HOST_TRANSMIT; i++)
				dsp_core.irqIpl[i] = static_cast<int16_t>(host);
			for (int i = DSP_INTER_SSI_RCV_EXCEPTION; i <= DSP_INTER_SSI_TRX; i++)
				dsp_core.irqIpl[i] = static_cast<int16_t>(ssi);
			break;
		}
		default: periph = word; break;
		}
		return;
	}
	// A null cell is a ROM address, and the store is silently ignored.
	if (uint32_t *cell = MemoryCell(space, address, true))
		*cell = word;
}

} // namespace

// Reading HRX or RX has side effects in the host port and SSI code, so a handler must read an
// operand once and keep the value. For HRX the word is taken before the call that tells the host
// port it was read.
uint32_t DspCpu_ReadMemory(int space, uint16_t address)
{
	if (space != DSP_SPACE_P && address >= 0xFFC0) {
		if (space == DSP_SPACE_X) {
			if (address == DSP_HRX) {
				const uint32_t value = dsp_core.hostRx;
				DspCore_HostReadHrx();
				return value & 0xFFFFFF;
			}
			if (address == DSP_RX)
				return DspCore_SsiReadRx() & 0xFFFFFF;
		}
		return dsp_core.periph[space][address - 0xFFC0] & 0xFFFFFF;
	}
	return *MemoryCell(space, address, false) & 0xFFFFFF;
}

void DspCpu_WriteMemory(int space, uint16_t address, uint32_t word)
{
	word &= 0xFFFFFF;
	// The text buffer has room for two changes per instruction. Further writes still happen but
	// are not described.
	if (!LOG_TRACE_LEVEL(TRACE_DSP_DISASM_MEM) || mem_change_count >= 2) {
		WriteMemoryRaw(space, address, word);
		return;
	}
	// Peek at the old contents without side effects or access counting
	const auto peek = [space, address]() -> uint32_t {
		if (space != DSP_SPACE_P && address >= 0xFFC0)
			return dsp_core.periph[space][address - 0xFFC0];
		// The trace must not alter the timing, so the external access noted by MemoryCell is
		// undone after the look.
		const uint32_t saved = access_external;
		const uint32_t value = *MemoryCell(space, address, false);
		access_external = saved;
		return value;
	};
	const uint32_t before = peek();
	WriteMemoryRaw(space, address, word);
	snprintf(mem_change_text[mem_change_count], sizeof mem_change_text[0], "Mem: %c:0x%04x  0x%06x -> 0x%06x",
	         "xyp"[space], address, before & 0xFFFFFF, peek() & 0xFFFFFF);
	mem_change_count++;
}

// ---- Registers -----------------------------------------------------------

void DspCpu_WriteRegister(int code, uint32_t value)
{
	// Writes a register as a move does, with the side effects that some destinations have. Code
	// that needs only part of an accumulator, or no stack activity, writes to reg directly.
	dsp_core.moveMark = 1;
	switch (code) {
	case DSP_REG_A:
	case DSP_REG_B: {
		// Loading a whole accumulator fills all three parts: 0x800000 gives A2 = 0xFF, A1 =
		// 0x800000 and A0 = 0. MoveLong relies on the cleared low word being written before it
		// stores its own.
		const int d = code - DSP_REG_A;
		reg[DSP_REG_A0 + d] = 0;
		reg[DSP_REG_A1 + d] = value & 0xFFFFFF;
		reg[DSP_REG_A2 + d] = (value & 0x800000) ? 0xFF : 0;
		return;
	}
	case DSP_REG_SP: {
		uint32_t &sp = reg[DSP_REG_SP];
		// A write that would set an error bit while none is set counts as a stack error: from SP =
		// 0x02, writing 0x11 posts the interrupt and leaves 0x10. With an error already flagged,
		// or with no error bit in the value, the low six bits are stored as given.
		if ((sp & (DSP_SP_SE | DSP_SP_UF)) || !(value & (DSP_SP_SE | DSP_SP_UF))) {
			sp = value & 0x3F;
		} else {
			DspCpu_PostInterrupt(DSP_INTER_STACK_ERROR);
			sp = value & 0x30;
			if (!dsp_trial)
				Log_Throttled(dsp_lines, LOG_WARN, "Dsp: Stack Overflow or Underflow\n");
			EnterDebuggerOnDspException();
		}
		// SP may now point anywhere in the array, so both mirror registers are loaded from the new
		// entry.
		reg[DSP_REG_SSH] = dsp_core.stack[0][sp & 0xF];
		reg[DSP_REG_SSL] = dsp_core.stack[1][sp & 0xF];
		return;
	}
	// Writing SSH pushes a new entry instead of changing the current one. To store a pair, a
	// program writes SSH first and then SSL.
	case DSP_REG_SSH: DspCpu_StackPush(value, 0, true); return;
	case DSP_REG_SSL: {
		const uint32_t ptr = reg[DSP_REG_SP] & 0xF;
		// Entry 0 has to remain zero, so with an empty stack the value is discarded.
		value = ptr == 0 ? 0 : (value & 0xFFFF);
		dsp_core.stack[1][ptr] = static_cast<uint16_t>(value);
		reg[DSP_REG_SSL] = value;
		return;
	}
	// The mask cuts the value to the width of the register. Codes whose mask is 0 end up holding
	// 0.
	default: reg[code] = value & kRegisterMask[code]; return;
	}
}

namespace {

// A register as a move source: accumulators through the limiter, SSH pops
uint32_t ReadRegister(int code)
{
	// A read is not neutral: A and B may set the L bit through the limiter, and SSH pops the
	// stack. Each handler must call this once per operand and, in parallel moves, before the ALU
	// operation runs.
	if (code == DSP_REG_A || code == DSP_REG_B)
		return AccReadLimited(code - DSP_REG_A);
	if (code == DSP_REG_SSH) {
		uint32_t high, low;
		DspCpu_StackPop(&high, &low);
		return high;
	}
	return reg[code];
}

// ---- Data ALU ------------------------------------------------------------

uint32_t &SR() { return reg[DSP_REG_SR]; }

int ScalingMode() { return (reg[DSP_REG_SR] >> 10) & 3; }

void SetFlag(uint32_t flag, bool on)
{
	if (on)
		SR() |= flag;
	else
		SR() &= ~flag;
}

void SetV(bool v)
{
	// V follows the last operation, but L only gathers: clearing V leaves L set.
	SetFlag(DSP_SR_V, v);
	if (v)
		SR() |= DSP_SR_L;
}

// E, U, N and Z from a 56-bit result under the scaling mode
void SetEUNZ(uint64_t v)
{
	// E is set when the extension bits are not all alike, and U when the two bits around the
	// binary point are equal. Without scaling, 0x00400000000000 has bits 47 and 46 different, so
	// both are clear; 0x00800000000000 has only bit 47 of the extension set, so E is set. The
	// unlisted scaling mode leaves all four flags clear.
	SR() &= ~(DSP_SR_E | DSP_SR_U | DSP_SR_N | DSP_SR_Z);
	int ext_low; // lowest bit of the extension field that must agree
	switch (ScalingMode()) {
	case 0: ext_low = 47; break;
	case 1: ext_low = 48; break;
	case 2: ext_low = 46; break;
	default: return;
	}
	const uint64_t ext = v >> ext_low;
	const uint64_t all = (1ULL << (56 - ext_low)) - 1;
	if (ext != 0 && ext != all)
		SR() |= DSP_SR_E;
	if (((v >> ext_low) & 1) == ((v >> (ext_low - 1)) & 1))
		SR() |= DSP_SR_U;
	if (v == 0)
		SR() |= DSP_SR_Z;
	if (v & BIT55)
		SR() |= DSP_SR_N;
}

struct Result56 {
	uint64_t value;
	bool carry;
	bool overflow;
};

Result56 Add56(uint64_t d, uint64_t s)
{
	// Both operands are below 2^56, so a carry out appears in bit 56 of the 64-bit sum. Overflow
	// needs two operands of the same sign and a result of the other sign.
	const uint64_t sum = d + s;
	const uint64_t r = sum & MASK56;
	return {r, ((sum >> 56) & 1) != 0, !((d ^ s) & BIT55) && ((r ^ d) & BIT55)};
}

Result56 Sub56(uint64_t d, uint64_t s)
{
	// If s is larger, the 64-bit difference wraps and bit 56 reads 1, which is the borrow. 0 - 1
	// gives all ones and a carry. Overflow is possible only when the operand signs differ.
	const uint64_t diff = d - s;
	const uint64_t r = diff & MASK56;
	return {r, ((diff >> 56) & 1) != 0, ((d ^ s) & BIT55) && ((r ^ d) & BIT55)};
}

// The most negative value has no positive counterpart and comes back unchanged. AluAbs and AluNeg
// flag that single case as overflow.
uint64_t Negate56(uint64_t v) { return (0 - v) & MASK56; }

uint64_t Abs56(uint64_t v) { return (v & BIT55) ? Negate56(v) : v; }

// Convergent rounding of an accumulator value under the scaling mode
uint64_t Round56(uint64_t v)
{
	switch (ScalingMode()) {
	case 1:
	case 3:
		// Scaling down moves the rounding position up one bit, to bit 25. A tie goes to the even
		// neighbour: with A0 = 0, A1 = 1 becomes 0 and A1 = 3 becomes 4.
		v += 1ULL << 24;
		if ((v & 0xFFFFFF) == 0 && !(v & (1ULL << 24)))
			v &= ~(1ULL << 25);
		v &= ~0x1FFFFFFULL;
		break;
	case 2: {
		// Scaling up keeps bit 23 as the lowest bit of the result. If the lower 23 bits are zero
		// after the addition, the value was a tie and bit 23 is dropped to make it even: A0 =
		// 0x400000 rounds to 0.
		v += 1ULL << 22;
		const uint64_t a0 = v & 0xFFFFFF;
		v &= ~0xFFFFFFULL;
		if ((a0 & 0x800000) && (a0 & 0x7FFFFF))
			v |= 0x800000;
		break;
	}
	default:
		// Adding half of A1's lowest bit leaves the low word zero only when it was exactly
		// 0x800000, a tie. Clearing bit 24 then picks the even value: A1 = 1 rounds to 2, and A1 =
		// 2 first becomes 3 and then goes back to 2.
		v += 1ULL << 23;
		if ((v & 0xFFFFFF) == 0)
			v &= ~(1ULL << 24);
		v &= ~0xFFFFFFULL;
		break;
	}
	return v & MASK56;
}

// The source operand of a non-multiply ALU byte (JJJ in bits 4-6)
uint64_t AluSource(uint32_t op)
{
	// Bit 3 names the destination, so for JJJ = 0 or 1 the source is the other accumulator. All
	// sources are widened to 56 bits with their sign, which lets one adder serve them.
	const int d = (op >> 3) & 1;
	switch ((op >> 4) & 7) {
	case 0:
	case 1: return AccGet(d ^ 1);
	case 2: return Widen48(reg[DSP_REG_X1], reg[DSP_REG_X0]);
	case 3: return Widen48(reg[DSP_REG_Y1], reg[DSP_REG_Y0]);
	case 4: return Widen24(reg[DSP_REG_X0]);
	case 5: return Widen24(reg[DSP_REG_Y0]);
	case 6: return Widen24(reg[DSP_REG_X1]);
	default: return Widen24(reg[DSP_REG_Y1]);
	}
}

// The logical operations need the raw 24 bits without widening. The index goes negative for JJJ
// below 4, so this may be used only by entries of the table's register rows, opcodes 0x40 to 0x7F.
uint32_t AluSource24(uint32_t op)
{
	static constexpr int codes[4] = {DSP_REG_X0, DSP_REG_Y0, DSP_REG_X1, DSP_REG_Y1};
	return reg[codes[((op >> 4) & 7) - 4]];
}

using AluOp = void (*)(uint32_t op);

void AluIllegal(uint32_t op);

void AluMove(uint32_t) {}

// Overwrites the destination, so everything that depends on its old value, including the incoming
// C, must be computed before this is called.
void AluStoreArith(int d, const Result56 &r)
{
	AccSet(d, r.value);
	SetFlag(DSP_SR_C, r.carry);
	SetV(r.overflow);
	SetEUNZ(r.value);
}

void AluAdd(uint32_t op)
{
	const int d = (op >> 3) & 1;
	AluStoreArith(d, Add56(AccGet(d), AluSource(op)));
}

void AluSub(uint32_t op)
{
	const int d = (op >> 3) & 1;
	AluStoreArith(d, Sub56(AccGet(d), AluSource(op)));
}

void AluAdc(uint32_t op)
{
	const int d = (op >> 3) & 1;
	// The carry is added in a second step. At most one of the two steps can carry: if the first
	// wraps, its result is at most 2^56 - 2, and one more does not wrap again. ORing the two
	// carries is therefore exact.
	const Result56 a = Add56(AccGet(d), AluSource(op));
	const Result56 b = Add56(a.value, (SR() & DSP_SR_C) ? 1 : 0);
	AluStoreArith(d, {b.value, a.carry || b.carry, a.overflow || b.overflow});
}

void AluSbc(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const Result56 a = Sub56(AccGet(d), AluSource(op));
	const Result56 b = Sub56(a.value, (SR() & DSP_SR_C) ? 1 : 0);
	AluStoreArith(d, {b.value, a.carry || b.carry, a.overflow || b.overflow});
}

// A subtraction whose result goes to the flags alone; neither operand is written. AluCmpm does the
// same on magnitudes.
void AluCmp(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const Result56 r = Sub56(AccGet(d), AluSource(op));
	SetFlag(DSP_SR_C, r.carry);
	SetV(r.overflow);
	SetEUNZ(r.value);
}

void AluCmpm(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const Result56 r = Sub56(Abs56(AccGet(d)), Abs56(AluSource(op)));
	SetFlag(DSP_SR_C, r.carry);
	SetV(r.overflow);
	SetEUNZ(r.value);
}

void AluTst(uint32_t op)
{
	SetV(false);
	SetEUNZ(AccGet((op >> 3) & 1));
}

void AluTfr(uint32_t op)
{
	AccSet((op >> 3) & 1, AluSource(op));
}

void AluAddr(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const uint64_t v = AccGet(d);
	// The destination is halved with its sign kept, so -2 becomes -1, before the source is added.
	const Result56 r = Add56((v >> 1) | (v & BIT55), AluSource(op));
	AluStoreArith(d, {r.value, (v & 1) || r.carry, r.overflow});
}

void AluSubr(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const uint64_t v = AccGet(d);
	const Result56 r = Sub56((v >> 1) | (v & BIT55), AluSource(op));
	AluStoreArith(d, {r.value, (v & 1) || r.carry, r.overflow});
}

void AluAddl(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const uint64_t v = AccGet(d);
	// Doubling overflows when bits 55 and 54 differ, because the shift then changes the sign. This
	// has to be judged on the old value, apart from the overflow of the addition that follows.
	const bool changed = ((v >> 55) ^ (v >> 54)) & 1;
	const Result56 r = Add56((v << 1) & MASK56, AluSource(op));
	AluStoreArith(d, {r.value, (v & BIT55) || r.carry, changed || r.overflow});
}

void AluSubl(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const uint64_t v = AccGet(d);
	const bool changed = ((v >> 55) ^ (v >> 54)) & 1;
	const Result56 r = Sub56((v << 1) & MASK56, AluSource(op));
	AluStoreArith(d, {r.value, (v & BIT55) || r.carry, changed || r.overflow});
}

void AluAsl(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const uint64_t v = AccGet(d);
	AluStoreArith(d, {(v << 1) & MASK56, (v & BIT55) != 0, (((v >> 55) ^ (v >> 54)) & 1) != 0});
}

void AluAsr(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const uint64_t v = AccGet(d);
	AluStoreArith(d, {(v >> 1) | (v & BIT55), (v & 1) != 0, false});
}

// Shifts, rotations and logical operations on D1 alone
void AluStoreD1(int d, uint32_t d1)
{
	// Only the middle word changes; the extension byte and the low word keep their contents. N and
	// Z therefore describe 24 bits here and not the whole accumulator. C is the caller's business
	// and is set before this call where the operation defines it.
	reg[DSP_REG_A1 + d] = d1 & 0xFFFFFF;
	SetV(false);
	SetFlag(DSP_SR_N, d1 & 0x800000);
	SetFlag(DSP_SR_Z, (d1 & 0xFFFFFF) == 0);
}

void AluLsl(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const uint32_t d1 = reg[DSP_REG_A1 + d];
	SetFlag(DSP_SR_C, d1 & 0x800000);
	AluStoreD1(d, d1 << 1);
}

void AluLsr(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const uint32_t d1 = reg[DSP_REG_A1 + d];
	SetFlag(DSP_SR_C, d1 & 1);
	AluStoreD1(d, d1 >> 1);
}

void AluRol(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const uint32_t d1 = reg[DSP_REG_A1 + d];
	SetFlag(DSP_SR_C, d1 & 0x800000);
	AluStoreD1(d, (d1 << 1) | ((d1 >> 23) & 1));
}

void AluRor(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const uint32_t d1 = reg[DSP_REG_A1 + d];
	SetFlag(DSP_SR_C, d1 & 1);
	AluStoreD1(d, (d1 >> 1) | ((d1 & 1) << 23));
}

void AluAnd(uint32_t op)
{
	const int d = (op >> 3) & 1;
	AluStoreD1(d, reg[DSP_REG_A1 + d] & AluSource24(op));
}

void AluOr(uint32_t op)
{
	const int d = (op >> 3) & 1;
	AluStoreD1(d, reg[DSP_REG_A1 + d] | AluSource24(op));
}

void AluEor(uint32_t op)
{
	const int d = (op >> 3) & 1;
	AluStoreD1(d, reg[DSP_REG_A1 + d] ^ AluSource24(op));
}

void AluNot(uint32_t op)
{
	const int d = (op >> 3) & 1;
	AluStoreD1(d, ~reg[DSP_REG_A1 + d]);
}

void AluAbs(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const uint64_t v = AccGet(d);
	AccSet(d, Abs56(v));
	SetV(v == BIT55);
	SetEUNZ(Abs56(v));
}

void AluNeg(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const uint64_t v = AccGet(d);
	AccSet(d, Negate56(v));
	SetV(v == BIT55);
	SetEUNZ(Negate56(v));
}

void AluClr(uint32_t op)
{
	AccSet((op >> 3) & 1, 0);
	// These are the flags a zero result would get in the normal case, set directly. C and L are
	// left as they were.
	SR() &= ~(DSP_SR_V | DSP_SR_E | DSP_SR_N);
	SR() |= DSP_SR_Z | DSP_SR_U;
}

void AluRnd(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const uint64_t v = Round56(AccGet(d));
	AccSet(d, v);
	SetEUNZ(v);
}

// The signed product of the factor pair QQQ (bits 4-6), sign by bit 2
uint64_t Product(uint32_t op)
{
	static constexpr int factors[8][2] = {
	    {DSP_REG_X0, DSP_REG_X0}, {DSP_REG_Y0, DSP_REG_Y0}, {DSP_REG_X1, DSP_REG_X0}, {DSP_REG_Y1, DSP_REG_Y0},
	    {DSP_REG_X0, DSP_REG_Y1}, {DSP_REG_Y0, DSP_REG_X0}, {DSP_REG_X1, DSP_REG_Y0}, {DSP_REG_Y1, DSP_REG_X1},
	};
	const int *f = factors[(op >> 4) & 7];
	// Multiplying two fractions with 23 fraction bits gives 46, and the doubling lines the product
	// up with the accumulator's 47. 0x400000 times itself is 2^44, doubled 2^45, which puts
	// 0x200000 in A1: 0.5 x 0.5 = 0.25. The square of 0x800000 is +1.0 and needs the extension
	// byte, so it does not overflow.
	int64_t p = static_cast<int64_t>(Signed24(reg[f[0]])) * Signed24(reg[f[1]]) * 2;
	if (op & 4)
		p = -p;
	return static_cast<uint64_t>(p) & MASK56;
}

void AluMpy(uint32_t op)
{
	const int d = (op >> 3) & 1;
	uint64_t v = Product(op);
	if (op & 1)
		v = Round56(v);
	AccSet(d, v);
	SetV(false);
	SetEUNZ(v);
}

void AluMac(uint32_t op)
{
	const int d = (op >> 3) & 1;
	const Result56 r = Add56(AccGet(d), Product(op));
	const uint64_t v = (op & 1) ? Round56(r.value) : r.value;
	AccSet(d, v);
	SetV(r.overflow);
	SetEUNZ(v);
}

// The 256 operations by the instruction's low byte
constexpr std::array<AluOp, 256> BuildAluTable()
{
	// Bits 4-6 choose the row and bits 0-2 the column. Bit 3, the destination accumulator, is left
	// to the handlers, so each row fills both halves: 0x10 and 0x18 are both AluAdd, into A and
	// into B.
	std::array<AluOp, 256> t{};
	constexpr AluOp row0[8] = {AluMove, AluTfr, AluAddr, AluTst, AluIllegal, AluCmp, AluSubr, AluCmpm};
	constexpr AluOp row1[8] = {AluAdd, AluRnd, AluAddl, AluClr, AluSub, AluIllegal, AluSubl, AluNot};
	constexpr AluOp row2[8] = {AluAdd, AluAdc, AluAsr, AluLsr, AluSub, AluSbc, AluAbs, AluRor};
	constexpr AluOp row3[8] = {AluAdd, AluAdc, AluAsl, AluLsl, AluSub, AluSbc, AluNeg, AluRol};
	constexpr AluOp rowr[8] = {AluAdd, AluTfr, AluOr, AluEor, AluSub, AluCmp, AluAnd, AluCmpm};
	for (int op = 0; op < 128; op++) {
		const int k = op & 7;
		switch (op >> 4) {
		case 0: t[op] = row0[k]; break;
		case 1: t[op] = row1[k]; break;
		case 2: t[op] = row2[k]; break;
		case 3: t[op] = row3[k]; break;
		default: t[op] = rowr[k]; break;
		}
	}
	t[0x08] = AluIllegal; // "move" exists only with A as the destination
	// The upper half holds the multiplications. Bit 1 tells accumulate from plain multiply; the
	// handlers themselves look at bit 2 for the sign and bit 0 for rounding.
	for (int op = 128; op < 256; op++)
		t[op] = (op & 2) ? AluMac : AluMpy;
	return t;
}

} // namespace

namespace {

constexpr std::array<AluOp, 256> alu_table = BuildAluTable();

void RunAlu() { alu_table[cur_inst & 0xFF](cur_inst); }

// The illegal instruction last met. The PC stays on one, so a DSP stuck
// there meets it again at every step: its message is given once, and how
// often it ran when another one is met, at a reset or at the shut-down.
struct IllegalMet {
	uint32_t pc, inst;
	unsigned long long count;
} illegal_met;

void OpIllegal()
{
	// In a trial run the instruction counts as one word at no cost, so whoever steps through
	// memory gets past it.
	if (dsp_trial) {
		cur_inst_len = 1;
		dsp_core.instrCycles = 0;
	} else {
		if (illegal_met.count == 0 || illegal_met.pc != dsp_core.pc || illegal_met.inst != cur_inst) {
			// The count of the previous illegal instruction has to be reported before its record
			// is overwritten by the new one.
			DspCpu_EndIllegalRepeats();
			Log_Throttled(dsp_lines, LOG_WARN, "Dsp: 0x%04x: 0x%06x Illegal instruction\n", dsp_core.pc, cur_inst);
			illegal_met = {dsp_core.pc, cur_inst, 0};
		}
		illegal_met.count++;
		// A length of 0 keeps the PC on the same word, and the added cycles make each repeated
		// attempt cost time.
		cur_inst_len = 0;
		dsp_core.instrCycles += 100;
	}
	EnterDebuggerOnDspException();
}

void AluIllegal(uint32_t) { OpIllegal(); }

} // namespace

void DspCpu_EndIllegalRepeats()
{
	// The first meeting already had its own line, so a count of 1 needs no summary. Setting the
	// count to zero also makes the next illegal instruction be reported as new, even at the same
	// address.
	if (illegal_met.count > 1)
		Log_Throttled(dsp_lines, LOG_WARN, "Dsp: 0x%04x: 0x%06x Illegal instruction executed %llu times\n",
		              illegal_met.pc, illegal_met.inst, illegal_met.count);
	illegal_met.count = 0;
}

namespace {

// ---- Parallel moves ------------------------------------------------------

constexpr int kXSide[4] = {DSP_REG_X0, DSP_REG_X1, DSP_REG_A, DSP_REG_B};
constexpr int kYSide[4] = {DSP_REG_Y0, DSP_REG_Y1, DSP_REG_A, DSP_REG_B};

// The 8-bit immediate of class I into register ddddd
void WriteImmediateShort(int code, uint32_t byte)
{
	// Data registers take the byte as a fraction, in their top eight bits: 0x40 into X0 becomes
	// 0x400000. Every other register, the parts of the accumulators included, takes it as a plain
	// integer, so R0 would receive 0x0040.
	if ((code >= DSP_REG_X0 && code <= DSP_REG_Y1) || code == DSP_REG_A || code == DSP_REG_B)
		DspCpu_WriteRegister(code, byte << 16);
	else
		DspCpu_WriteRegister(code, byte);
}

// Classes I, R and U and the ALU operation alone (bits 23-21 = 001)
void MoveImmRegUpdate()
{
	const uint32_t op = cur_inst;
	// The order of the tests matters. The ALU-only pattern and the address-update pattern both
	// also satisfy the register-to-register test further down, so they have to be picked out
	// first.
	if (((op >> 8) & 0xFFFF) == 0x2000) {
		RunAlu();
	} else if (((op >> 13) & 0x7FF) == 0x102) {
		static constexpr int16_t kOffsetSign[4] = {-1, 1, 0, 0};
		const int n = (op >> 8) & 7;
		const uint32_t mode = (op >> 11) & 3;
		const int16_t nn = static_cast<int16_t>(reg[DSP_REG_N0 + n]);
		DspCpu_UpdateAddress(n, mode < 2 ? static_cast<int16_t>(kOffsetSign[mode] * nn) : (mode == 2 ? -1 : 1));
		RunAlu();
	} else if ((op >> 18) == 8) {
		// The source is read before the ALU operation and the destination written after it. A move
		// out of an accumulator thus sees its old contents, and a move into one replaces the ALU
		// result.
		const uint32_t value = ReadRegister((op >> 13) & 0x1F);
		RunAlu();
		DspCpu_WriteRegister((op >> 8) & 0x1F, value);
	} else {
		RunAlu();
		WriteImmediateShort((op >> 16) & 0x1F, (op >> 8) & 0xFF);
	}
}

// Address of a single memory move: ea (bit 14 set) or absolute short
uint32_t MoveAddress(bool *immediate)
{
	if (cur_inst & (1u << 14))
		return DspCpu_EffectiveAddress((cur_inst >> 8) & 0x3F, immediate);
	*immediate = false;
	return (cur_inst >> 8) & 0x3F;
}

uint32_t ReadMemoryOrImmediate(int space, uint32_t address, bool immediate)
{
	// In immediate mode the address is the operand itself and memory must not be touched.
	return immediate ? address : DspCpu_ReadMemory(space, static_cast<uint16_t>(address));
}

// X: or Y: single move (bits 23-20 = 0100 with bit 18, 0101-0111)
void MoveXOrY()
{
	const uint32_t op = cur_inst;
	// Bits 21-20 and 18-16 together form the register code, with bit 19 left out because it
	// selects the space. In 0x56xxxx the first pair gives 8 and the second 6, so the code is 14,
	// accumulator A, and the space is X.
	const int code = static_cast<int>(((op >> 17) & 0x18) | ((op >> 16) & 7));
	const int space = (op >> 19) & 1;
	bool immediate;
	const uint32_t address = MoveAddress(&immediate);
	if (op & (1u << 15)) {
		const uint32_t value = ReadMemoryOrImmediate(space, address, immediate);
		RunAlu();
		DspCpu_WriteRegister(code, value);
	} else {
		// The value to be stored is fetched before RunAlu, so memory receives the accumulator as
		// it was when the instruction began.
		const uint32_t value = ReadRegister(code);
		RunAlu();
		DspCpu_WriteMemory(space, static_cast<uint16_t>(address), value);
	}
}

// L: long move of a register pair (bits 23-20 = 0100, bit 18 clear)
void MoveLong()
{
	const uint32_t op = cur_inst;
	const int lll = static_cast<int>(((op >> 17) & 4) | ((op >> 16) & 3));
	bool immediate;
	const uint32_t address = MoveAddress(&immediate);
	const uint16_t a16 = static_cast<uint16_t>(address);
	if (op & (1u << 15)) {
		const uint32_t xw = ReadMemoryOrImmediate(DSP_SPACE_X, address, immediate);
		const uint32_t yw = ReadMemoryOrImmediate(DSP_SPACE_Y, address, immediate);
		RunAlu();
		switch (lll) {
		case 0:
		case 1:
			// These two forms load 48 bits directly and leave the extension byte alone, unlike the
			// whole-accumulator forms below.
			reg[DSP_REG_A1 + lll] = xw;
			reg[DSP_REG_A0 + lll] = yw;
			break;
		case 2:
			reg[DSP_REG_X1] = xw;
			reg[DSP_REG_X0] = yw;
			break;
		case 3:
			reg[DSP_REG_Y1] = xw;
			reg[DSP_REG_Y0] = yw;
			break;
		case 4:
		case 5:
			// DspCpu_WriteRegister extends the sign and clears the low word, so the low word must
			// be stored after it. In the other order it would be lost.
			DspCpu_WriteRegister(DSP_REG_A + (lll - 4), xw);
			reg[DSP_REG_A0 + (lll - 4)] = yw;
			break;
		case 6:
			DspCpu_WriteRegister(DSP_REG_A, xw);
			DspCpu_WriteRegister(DSP_REG_B, yw);
			break;
		default:
			DspCpu_WriteRegister(DSP_REG_B, xw);
			DspCpu_WriteRegister(DSP_REG_A, yw);
			break;
		}
		dsp_core.moveMark = 1;
		return;
	}
	uint32_t xw, yw;
	switch (lll) {
	case 0:
	case 1:
		xw = reg[DSP_REG_A1 + lll];
		yw = reg[DSP_REG_A0 + lll];
		break;
	case 2:
		xw = reg[DSP_REG_X1];
		yw = reg[DSP_REG_X0];
		break;
	case 3:
		xw = reg[DSP_REG_Y1];
		yw = reg[DSP_REG_Y0];
		break;
	case 4:
	case 5: {
		const int d = lll - 4;
		bool limited = false;
		xw = AccReadLimited(d, &limited);
		// A limited high word saturates the low one with it
		yw = !limited ? reg[DSP_REG_A0 + d] : (xw == 0x7FFFFF ? 0xFFFFFF : 0);
		break;
	}
	case 6:
		// When A and B are stored as a pair, each passes the limiter on its own and neither low
		// word is saved.
		xw = AccReadLimited(0);
		yw = AccReadLimited(1);
		break;
	default:
		xw = AccReadLimited(1);
		yw = AccReadLimited(0);
		break;
	}
	RunAlu();
	DspCpu_WriteMemory(DSP_SPACE_X, a16, xw);
	DspCpu_WriteMemory(DSP_SPACE_Y, a16, yw);
}

void MoveClass4()
{
	if (cur_inst & (1u << 18) || (cur_inst & (3u << 20)) != 0)
		MoveXOrY();
	else
		MoveLong();
}

// X:R and R:Y class I (bits 23-20 = 0001)
void MoveXRRY()
{
	const uint32_t op = cur_inst;
	bool immediate;
	const uint32_t address = DspCpu_EffectiveAddress((op >> 8) & 0x3F, &immediate);
	const uint16_t a16 = static_cast<uint16_t>(address);
	// The two halves share one pattern: a memory move on one side and an accumulator copied to a
	// data register of the other side. Both sources are read before RunAlu, and bit 14 decides
	// which side owns the memory move.
	const bool to_register = op & (1u << 15);
	if (!(op & (1u << 14))) {
		const int mem_reg = kXSide[(op >> 18) & 3];
		const uint32_t mem_value = to_register ? ReadMemoryOrImmediate(DSP_SPACE_X, address, immediate)
		                                       : ReadRegister(mem_reg);
		const uint32_t move_value = AccReadLimited((op >> 17) & 1);
		RunAlu();
		if (to_register)
			DspCpu_WriteRegister(mem_reg, mem_value);
		else
			DspCpu_WriteMemory(DSP_SPACE_X, a16, mem_value);
		DspCpu_WriteRegister(DSP_REG_Y0 + ((op >> 16) & 1), move_value);
	} else {
		const int mem_reg = kYSide[(op >> 16) & 3];
		const uint32_t mem_value = to_register ? ReadMemoryOrImmediate(DSP_SPACE_Y, address, immediate)
		                                       : ReadRegister(mem_reg);
		const uint32_t move_value = AccReadLimited((op >> 19) & 1);
		RunAlu();
		if (to_register)
			DspCpu_WriteRegister(mem_reg, mem_value);
		else
			DspCpu_WriteMemory(DSP_SPACE_Y, a16, mem_value);
		DspCpu_WriteRegister(DSP_REG_X0 + ((op >> 18) & 1), move_value);
	}
}

// Address of one side of an X: Y: move: (Rn), (Rn)+Nn, (Rn)-, (Rn)+
uint16_t XYAddress(int n, uint32_t mode)
{
	// The address is taken before the update, so the updating modes are all post-updates.
	const uint16_t address = static_cast<uint16_t>(reg[DSP_REG_R0 + n]);
	switch (mode) {
	case 1: DspCpu_UpdateAddress(n, static_cast<int16_t>(reg[DSP_REG_N0 + n])); break;
	case 2: DspCpu_UpdateAddress(n, -1); break;
	case 3: DspCpu_UpdateAddress(n, 1); break;
	default: break;
	}
	return address;
}

// X: Y: two memory moves (bit 23 set)
void MoveXY()
{
	const uint32_t op = cur_inst;
	const int xn = (op >> 8) & 7;
	// The Y side always takes its address register from the other group of four: with R1 for X, a
	// field of 2 means R6 for Y. The two updates can therefore never touch the same register.
	const int yn = static_cast<int>(((xn & 4) ? 0 : 4) + ((op >> 13) & 3));
	const uint16_t xa = XYAddress(xn, (op >> 11) & 3);
	const uint16_t ya = XYAddress(yn, (op >> 20) & 3);
	const int xreg = kXSide[(op >> 18) & 3], yreg = kYSide[(op >> 16) & 3];
	const bool xread = op & (1u << 15), yread = op & (1u << 22);
	// Both values are collected before the ALU operation and before either write, so neither side
	// of the move can see the other's result.
	const uint32_t xv = xread ? DspCpu_ReadMemory(DSP_SPACE_X, xa) : ReadRegister(xreg);
	const uint32_t yv = yread ? DspCpu_ReadMemory(DSP_SPACE_Y, ya) : ReadRegister(yreg);
	RunAlu();
	if (xread)
		DspCpu_WriteRegister(xreg, xv);
	else
		DspCpu_WriteMemory(DSP_SPACE_X, xa, xv);
	if (yread)
		DspCpu_WriteRegister(yreg, yv);
	else
		DspCpu_WriteMemory(DSP_SPACE_Y, ya, yv);
}

// Class II: accumulator to memory and X0/Y0 to the accumulator (bits 23-20 = 0000)
void MoveClass2()
{
	const uint32_t op = cur_inst;
	bool immediate;
	const uint16_t address = static_cast<uint16_t>(DspCpu_EffectiveAddress((op >> 8) & 0x3F, &immediate));
	const int d = (op >> 16) & 1;
	const int space = (op >> 15) & 1;
	// The old accumulator goes to memory, while X0 or Y0 replaces it after the ALU operation. If
	// the operation has the same accumulator as its destination, the move wins and only the flags
	// remain.
	const uint32_t acc = AccReadLimited(d);
	const uint32_t value = reg[space ? DSP_REG_Y0 : DSP_REG_X0];
	RunAlu();
	DspCpu_WriteMemory(space, address, acc);
	DspCpu_WriteRegister(DSP_REG_A + d, value);
}

using Operation = void (*)();

// The index is the top four bits of the opcode. Words whose top four bits are zero are decoded
// through non_parallel_table instead, which has its own way into MoveClass2.
constexpr Operation parallel_table[16] = {
    MoveClass2, MoveXRRY, MoveImmRegUpdate, MoveImmRegUpdate, MoveClass4, MoveXOrY, MoveXOrY, MoveXOrY,
    MoveXY,     MoveXY,   MoveXY,           MoveXY,           MoveXY,     MoveXY,   MoveXY,   MoveXY,
};

} // namespace

// ---- Instructions without parallel move ----------------------------------

namespace {

uint32_t Bits(uint32_t value, int low, int count) { return (value >> low) & ((1u << count) - 1); }

// Operand of the aa, ea and pp forms of the bit instructions and of DO, REP
struct MemoryOperand {
	// When immediate is set, address holds the operand value cut to 16 bits, which is as wide as a
	// loop count or a jump address. ReadOperand hides the difference from its callers.
	int space;
	uint16_t address;
	bool immediate;
};

MemoryOperand OperandAbsolute(uint32_t op) { return {static_cast<int>(Bits(op, 6, 1)), static_cast<uint16_t>(Bits(op, 8, 6)), false}; }

MemoryOperand OperandEa(uint32_t op)
{
	bool immediate;
	const uint32_t address = DspCpu_EffectiveAddress(Bits(op, 8, 6), &immediate);
	return {static_cast<int>(Bits(op, 6, 1)), static_cast<uint16_t>(address), immediate};
}

MemoryOperand OperandPeripheral(uint32_t op)
{
	return {static_cast<int>(Bits(op, 6, 1)), static_cast<uint16_t>(0xFFC0 | Bits(op, 8, 6)), false};
}

uint32_t ReadOperand(const MemoryOperand &m)
{
	return m.immediate ? m.address : DspCpu_ReadMemory(m.space, m.address);
}

void OpNoOperand()
{
	uint32_t high, low;
	switch (cur_inst) {
	case 0x000000: break; // NOP
	case 0x000004:        // RTI
		// The upper half of a stack entry is the return address and the lower half the status
		// register. Once the PC is set the length must be 0, or the return would skip a word. RTS
		// pops the same pair but drops the status half.
		DspCpu_StackPop(&high, &low);
		dsp_core.pc = static_cast<uint16_t>(high);
		reg[DSP_REG_SR] = low;
		cur_inst_len = 0;
		dsp_core.instrCycles += 2;
		break;
	case 0x000005: // ILLEGAL
		DspCpu_PostInterrupt(DSP_INTER_ILLEGAL);
		EnterDebuggerOnDspException();
		break;
	case 0x000006: dsp_core.instrCycles += 6; break; // SWI
	case 0x00000C:                                   // RTS
		DspCpu_StackPop(&high, &low);
		dsp_core.pc = static_cast<uint16_t>(high);
		cur_inst_len = 0;
		dsp_core.instrCycles += 2;
		break;
	case 0x000084: dsp_core.instrCycles += 2; break; // RESET
	case 0x000086: LOG_TRACE(TRACE_DSP_STATE, "Dsp: WAIT instruction\n"); break;
	case 0x000087: LOG_TRACE(TRACE_DSP_STATE, "Dsp: STOP instruction\n"); break;
	case 0x00008C: // ENDDO
		// Undoes the two pushes of StartDo in reverse order. From the saved status only LF is
		// taken back, so that an enclosing loop continues while the flags of the current code
		// survive.
		DspCpu_StackPop(&high, &low);
		reg[DSP_REG_SR] = (reg[DSP_REG_SR] & ~DSP_SR_LF) | (low & DSP_SR_LF);
		DspCpu_StackPop(&high, &low);
		reg[DSP_REG_LA] = high;
		reg[DSP_REG_LC] = low;
		break;
	default: OpIllegal(); break;
	}
}

void OpAndiOri()
{
	// The immediate covers one byte of the status register, and the other byte has to be kept. AND
	// therefore fills the other half with ones: 0xFC on the upper half becomes the mask 0xFCFF and
	// clears just the two interrupt mask bits.
	const uint32_t imm = Bits(cur_inst, 8, 8);
	const bool is_or = Bits(cur_inst, 6, 1);
	uint32_t &sr = reg[DSP_REG_SR];
	switch (cur_inst & 3) {
	case 0: sr = is_or ? sr | (imm << 8) : sr & ((imm << 8) | 0xFF); break;
	case 1: sr = is_or ? sr | imm : sr & (imm | 0xFF00); break;
	case 2: reg[DSP_REG_OMR] = is_or ? reg[DSP_REG_OMR] | imm : reg[DSP_REG_OMR] & imm; break;
	default: break;
	}
}

void OpDiv()
{
	const uint32_t op = cur_inst;
	static constexpr int sources[4] = {DSP_REG_X0, DSP_REG_Y0, DSP_REG_X1, DSP_REG_Y1};
	const uint32_t s = reg[sources[Bits(op, 4, 2)]];
	const int d = Bits(op, 3, 1);
	uint64_t v = AccGet(d);
	// One step of a non-restoring division. If the signs of divisor and accumulator differ, the
	// divisor is added to the doubled accumulator; otherwise it is subtracted.
	const bool q = ((s >> 23) ^ (v >> 55)) & 1;
	const bool changed = ((v >> 55) ^ (v >> 54)) & 1;
	v = (v << 1) & MASK56;
	v = q ? Add56(v, Widen24(s)).value : Sub56(v, Widen24(s)).value;
	// The previous quotient bit, held in C, is shifted in at the bottom; this works because C is
	// bit 0 of the status register. The new C is the quotient bit of this step: 0.25 against 0.5
	// doubles to 0.5, subtracts to 0, is not negative and sets C.
	v = (v & ~1ULL) | (reg[DSP_REG_SR] & DSP_SR_C);
	AccSet(d, v);
	SetFlag(DSP_SR_C, !(v & BIT55));
	SetV(changed);
}

void OpNorm()
{
	const uint32_t op = cur_inst;
	const int d = Bits(op, 3, 1);
	uint32_t &rn = reg[DSP_REG_R0 + Bits(op, 8, 3)];
	const uint32_t sr = reg[DSP_REG_SR];
	uint64_t v = AccGet(d);
	// One step of normalisation, steered by the E, U and Z flags that an earlier instruction left
	// for this accumulator. 0x00200000000000 is shifted left once and Rn drops by one; U is then
	// clear and further steps change nothing but flags. Rn thus counts the shifts as an exponent.
	if (!(sr & DSP_SR_E) && (sr & DSP_SR_U) && !(sr & DSP_SR_Z)) {
		SetFlag(DSP_SR_C, v & BIT55);
		SetV(((v >> 55) ^ (v >> 54)) & 1);
		v = (v << 1) & MASK56;
		rn = (rn - 1) & 0xFFFF;
	} else if (sr & DSP_SR_E) {
		SetFlag(DSP_SR_C, v & 1);
		SetV(false);
		v = (v >> 1) | (v & BIT55);
		rn = (rn + 1) & 0xFFFF;
	} else {
		SetFlag(DSP_SR_C, false);
		SetV(false);
	}
	AccSet(d, v);
	SetEUNZ(v);
}

void OpTcc()
{
	const uint32_t op = cur_inst;
	// A false condition leaves the address registers alone too, not just the accumulator.
	if (!DspCpu_ConditionTrue(Bits(op, 12, 4)))
		return;
	const uint32_t pair = Bits(op, 3, 4);
	if (pair < 2) {
		AccSet(pair ^ 1, AccGet(pair));
	} else if (pair < 8) {
		AccSet(1, 0);
	} else {
		static constexpr int sources[4] = {DSP_REG_X0, DSP_REG_Y0, DSP_REG_X1, DSP_REG_Y1};
		AccSet(pair & 1, Widen24(reg[sources[(pair >> 1) & 3]]));
	}
	if (op & (1u << 16))
		reg[DSP_REG_R0 + Bits(op, 0, 3)] = reg[DSP_REG_R0 + Bits(op, 8, 3)];
}

void OpLua()
{
	const uint32_t op = cur_inst;
	const int n = Bits(op, 8, 3);
	// Borrows the update of DspCpu_EffectiveAddress to compute the new address, then restores the
	// source. The restore must come before the write, as the destination may be the same register.
	// Only two mode bits are passed, so no extension word can be consumed.
	const uint32_t saved = reg[DSP_REG_R0 + n];
	bool immediate;
	DspCpu_EffectiveAddress(Bits(op, 11, 2) << 3 | static_cast<uint32_t>(n), &immediate);
	const uint32_t updated = reg[DSP_REG_R0 + n];
	reg[DSP_REG_R0 + n] = saved;
	DspCpu_WriteRegister((op & 8 ? DSP_REG_N0 : DSP_REG_R0) + Bits(op, 0, 3), updated);
	dsp_core.instrCycles += 2;
}

void OpMovecReg()
{
	const uint32_t op = cur_inst;
	const int control = Bits(op, 0, 6), other = Bits(op, 8, 6);
	// The read finishes before the write starts, which matters for SSH: as a source it pops and as
	// a destination it pushes.
	if (op & (1u << 15))
		DspCpu_WriteRegister(control, ReadRegister(other));
	else
		DspCpu_WriteRegister(other, ReadRegister(control));
}

void MovecMemory(const MemoryOperand &m)
{
	const int control = Bits(cur_inst, 0, 6);
	if (cur_inst & (1u << 15))
		DspCpu_WriteRegister(control, ReadOperand(m));
	else
		DspCpu_WriteMemory(m.space, m.address, ReadRegister(control));
}

void OpMovecAa() { MovecMemory(OperandAbsolute(cur_inst)); }
void OpMovecEa() { MovecMemory(OperandEa(cur_inst)); }
void OpMovecImm() { DspCpu_WriteRegister(Bits(cur_inst, 0, 6), Bits(cur_inst, 8, 8)); }

// DO: both pushes, the loop end and the count
void StartDo(uint32_t count_or_register, bool from_register)
{
	// The old LA and LC are saved before they are replaced, which is what allows loops to nest.
	// The second push holds the address of the first instruction in the loop, and DoLoopEndTest
	// finds it in SSH for as long as the loop runs.
	DspCpu_StackPush(reg[DSP_REG_LA], reg[DSP_REG_LC], false);
	reg[DSP_REG_LA] = ReadExtensionWord() & 0xFFFF;
	cur_inst_len = 2;
	const uint32_t count = from_register ? ReadRegister(static_cast<int>(count_or_register)) : count_or_register;
	DspCpu_StackPush(dsp_core.pc + 2u, reg[DSP_REG_SR], false);
	// LF is set after the status was pushed, so the saved copy still tells whether an outer loop
	// was active.
	reg[DSP_REG_SR] |= DSP_SR_LF;
	// A count of 0 gives 65536 passes, since DoLoopEndTest ends on 1 and wraps 0 to 0xFFFF.
	reg[DSP_REG_LC] = count & 0xFFFF;
	dsp_core.instrCycles += 4;
}

// The twelve bits are split: the low eight are in bits 8-15 and the high four in bits 0-3. In
// 0x060281 they are 0x02 and 1, which makes 0x102, or 258.
uint32_t ImmediateCount(uint32_t op) { return Bits(op, 8, 8) | (Bits(op, 0, 4) << 8); }

void OpDoAa() { StartDo(ReadOperand(OperandAbsolute(cur_inst)), false); }
void OpDoEa() { StartDo(ReadOperand(OperandEa(cur_inst)), false); }
void OpDoImm() { StartDo(ImmediateCount(cur_inst), false); }
void OpDoReg() { StartDo(Bits(cur_inst, 8, 6), true); }

void StartRep(uint32_t count)
{
	// REP borrows LC, so the count of a surrounding DO loop is parked here and put back after the
	// last repetition.
	reg[DSP_REG_LCSAVE] = reg[DSP_REG_LC];
	reg[DSP_REG_LC] = count & 0xFFFF;
	// repFirst marks the REP instruction itself: the end of DspCpu_ExecuteInstruction runs for it
	// as well, and must not count it as a repetition.
	dsp_core.repActive = dsp_core.repFirst = 1;
	dsp_core.instrCycles += 2;
}

void OpRepAa() { StartRep(ReadOperand(OperandAbsolute(cur_inst))); }
void OpRepEa() { StartRep(ReadOperand(OperandEa(cur_inst))); }
void OpRepImm() { StartRep(ImmediateCount(cur_inst)); }
void OpRepReg() { StartRep(ReadRegister(Bits(cur_inst, 8, 6))); }

void MovemProgram(uint16_t address)
{
	const int code = Bits(cur_inst, 0, 6);
	if (cur_inst & (1u << 15))
		DspCpu_WriteRegister(code, DspCpu_ReadMemory(DSP_SPACE_P, address));
	else
		DspCpu_WriteMemory(DSP_SPACE_P, address, ReadRegister(code));
	dsp_core.instrCycles += 4;
}

void OpMovemAa() { MovemProgram(static_cast<uint16_t>(Bits(cur_inst, 8, 6))); }
void OpMovemEa()
{
	bool immediate;
	MovemProgram(static_cast<uint16_t>(DspCpu_EffectiveAddress(Bits(cur_inst, 8, 6), &immediate)));
}

uint16_t MovepPeripheral() { return static_cast<uint16_t>(0xFFC0 | Bits(cur_inst, 0, 6)); }
int MovepSpace() { return Bits(cur_inst, 16, 1); }

void OpMovepReg()
{
	const int code = Bits(cur_inst, 8, 6);
	if (cur_inst & (1u << 15))
		DspCpu_WriteMemory(MovepSpace(), MovepPeripheral(), ReadRegister(code));
	else
		DspCpu_WriteRegister(code, DspCpu_ReadMemory(MovepSpace(), MovepPeripheral()));
	dsp_core.instrCycles += 2;
}

void MovepMemory(int space, bool program)
{
	bool immediate;
	// The address is worked out before either transfer, and each side is accessed once, because
	// peripheral reads and writes can have side effects.
	const uint32_t address = DspCpu_EffectiveAddress(Bits(cur_inst, 8, 6), &immediate);
	const uint16_t a16 = static_cast<uint16_t>(address);
	if (cur_inst & (1u << 15)) {
		const uint32_t value = immediate ? address : DspCpu_ReadMemory(space, a16);
		DspCpu_WriteMemory(MovepSpace(), MovepPeripheral(), value);
	} else {
		DspCpu_WriteMemory(space, a16, DspCpu_ReadMemory(MovepSpace(), MovepPeripheral()));
	}
	dsp_core.instrCycles += program ? 4 : 2;
}

void OpMovepP() { MovepMemory(DSP_SPACE_P, true); }
void OpMovepXY() { MovepMemory(static_cast<int>(Bits(cur_inst, 6, 1)), false); }

void OpClass2() { MoveClass2(); }

// ---- Bit instructions ----------------------------------------------------

enum class BitOp { Clear, Set, Change, Test };

uint32_t ApplyBit(BitOp kind, uint32_t value)
{
	const uint32_t bit = 1u << Bits(cur_inst, 0, 5);
	// C receives the bit as it was before the change. Clearing bit 2 of 0x000005 sets C and yields
	// 0x000001.
	SetFlag(DSP_SR_C, value & bit);
	switch (kind) {
	case BitOp::Clear: return value & ~bit;
	case BitOp::Set: return value | bit;
	case BitOp::Change: return value ^ bit;
	default: return value;
	}
}

template <BitOp kind>
void BitMemory(const MemoryOperand &m)
{
	const uint32_t value = ApplyBit(kind, ReadOperand(m));
	// A pure test must not write the value back, since writing to a peripheral address can trigger
	// an action even when the value is the same.
	if (kind != BitOp::Test)
		DspCpu_WriteMemory(m.space, m.address, value);
	dsp_core.instrCycles += 2;
}

template <BitOp kind> void OpBitAa() { BitMemory<kind>(OperandAbsolute(cur_inst)); }
template <BitOp kind> void OpBitEa() { BitMemory<kind>(OperandEa(cur_inst)); }
template <BitOp kind> void OpBitPp() { BitMemory<kind>(OperandPeripheral(cur_inst)); }

template <BitOp kind>
void OpBitReg()
{
	const int code = Bits(cur_inst, 8, 6);
	// For SSH the read pops and the write pushes again, so a changed bit ends up in the same stack
	// entry with its lower half intact.
	const uint32_t value = ApplyBit(kind, ReadRegister(code));
	if (kind != BitOp::Test)
		DspCpu_WriteRegister(code, value);
	dsp_core.instrCycles += 2;
}

// JCLR, JSET, JSCLR, JSSET: jump (and push) when the bit is clear/set
void BitJump(uint32_t value, bool jump_if_set, bool subroutine)
{
	// The target word is part of the instruction whether or not the jump is taken. This is why the
	// PC moves on by 2 when the test fails and the return address is the PC plus 2 when it
	// succeeds.
	const uint32_t target = ReadExtensionWord() & 0xFFFF;
	const bool bit = (value >> Bits(cur_inst, 0, 5)) & 1;
	dsp_core.instrCycles += 4;
	if (bit != jump_if_set) {
		cur_inst_len = 2;
		return;
	}
	if (subroutine)
		DspCpu_StackPush(dsp_core.pc + 2u, reg[DSP_REG_SR], false);
	dsp_core.pc = static_cast<uint16_t>(target);
	cur_inst_len = 0;
}

template <bool set, bool sub> void OpJbitAa() { BitJump(ReadOperand(OperandAbsolute(cur_inst)), set, sub); }
template <bool set, bool sub> void OpJbitEa() { BitJump(ReadOperand(OperandEa(cur_inst)), set, sub); }
template <bool set, bool sub> void OpJbitPp() { BitJump(ReadOperand(OperandPeripheral(cur_inst)), set, sub); }
template <bool set, bool sub> void OpJbitReg() { BitJump(ReadRegister(Bits(cur_inst, 8, 6)), set, sub); }

// ---- Jumps ---------------------------------------------------------------

void Jump(uint32_t target)
{
	dsp_core.pc = static_cast<uint16_t>(target);
	cur_inst_len = 0;
}

void JumpSubroutine(uint32_t target, bool is_jsr)
{
	// CheckLongInterrupt has pushed the interrupted PC and status already; a second push here
	// would leave a stray entry after the RTI. Setting the state back to 1 lets InterruptPipeline
	// run on.
	if (is_jsr && dsp_core.irqState == 2) {
		// A long interrupt's JSR: the pipeline has pushed already
		dsp_core.irqState = 1;
	} else {
		// The return address uses cur_inst_len, so the target must be resolved before this call:
		// only then does the length include an extension word.
		DspCpu_StackPush(dsp_core.pc + cur_inst_len, reg[DSP_REG_SR], false);
	}
	Jump(target);
}

uint32_t EaTarget()
{
	bool immediate;
	return DspCpu_EffectiveAddress(Bits(cur_inst, 8, 6), &immediate);
}

void OpJmpEa() { dsp_core.instrCycles += 2; Jump(EaTarget()); }
void OpJccEa()
{
	dsp_core.instrCycles += 2;
	// The target is computed even when the condition fails, because the register update and the
	// skipping of the extension word belong to the instruction either way.
	const uint32_t target = EaTarget();
	if (DspCpu_ConditionTrue(Bits(cur_inst, 0, 4)))
		Jump(target);
}
void OpJsrEa() { dsp_core.instrCycles += 2; const uint32_t t = EaTarget(); JumpSubroutine(t, true); }
void OpJsccEa()
{
	dsp_core.instrCycles += 2;
	const uint32_t target = EaTarget();
	if (DspCpu_ConditionTrue(Bits(cur_inst, 0, 4)))
		JumpSubroutine(target, false);
}
void OpJmpImm() { dsp_core.instrCycles += 2; Jump(Bits(cur_inst, 0, 12)); }
void OpJsrImm() { dsp_core.instrCycles += 2; JumpSubroutine(Bits(cur_inst, 0, 12), true); }
void OpJccImm()
{
	dsp_core.instrCycles += 2;
	// The short forms keep their condition in bits 12-15, above the 12-bit target, while the
	// address forms keep it in bits 0-3.
	if (DspCpu_ConditionTrue(Bits(cur_inst, 12, 4)))
		Jump(Bits(cur_inst, 0, 12));
}
void OpJsccImm()
{
	dsp_core.instrCycles += 2;
	if (DspCpu_ConditionTrue(Bits(cur_inst, 12, 4)))
		JumpSubroutine(Bits(cur_inst, 0, 12), false);
}

// The 512 entries by opcode bits 19-14 and 7-5
std::array<Operation, 512> BuildNonParallelTable()
{
	std::array<Operation, 512> t;
	// Every combination not named below decodes as illegal. The bits outside the key are not
	// checked here, so a handler sees whatever they hold.
	t.fill(OpIllegal);
	// The index must match the one formed in DspCpu_ExecuteInstruction. For 0x018040, bits 19-14
	// are 6 and bits 7-5 are 2, which leads to OpDiv.
	const auto at = [&t](int high, int low, Operation f) { t[high * 8 + low] = f; };
	at(0x00, 0, OpNoOperand);
	at(0x00, 4, OpNoOperand);
	for (int h = 0; h < 4; h++) {
		at(h, 5, OpAndiOri);
		at(h, 7, OpAndiOri);
		at(0x14 + h, 5, OpMovecImm);
		at(0x18 + h, 4, OpDoImm);
		at(0x18 + h, 5, OpRepImm);
	}
	at(0x06, 2, OpDiv);
	at(0x06, 3, OpDiv);
	at(0x07, 0, OpNorm);
	for (int h = 0x08; h <= 0x0F; h++)
		for (int l = 0; l < 4; l++)
			at(h, l, OpTcc);
	at(0x11, 0, OpLua);
	at(0x11, 5, OpMovecReg);
	at(0x13, 5, OpMovecReg);
	for (int h : {0x14, 0x16}) {
		at(h, 1, OpMovecAa);
		at(h, 3, OpMovecAa);
		at(h + 1, 1, OpMovecEa);
		at(h + 1, 3, OpMovecEa);
	}
	at(0x18, 0, OpDoAa);
	at(0x18, 2, OpDoAa);
	at(0x19, 0, OpDoEa);
	at(0x19, 2, OpDoEa);
	at(0x1B, 0, OpDoReg);
	at(0x18, 1, OpRepAa);
	at(0x18, 3, OpRepAa);
	at(0x19, 1, OpRepEa);
	at(0x19, 3, OpRepEa);
	at(0x1B, 1, OpRepReg);
	for (int h : {0x1C, 0x1E}) {
		at(h, 0, OpMovemAa);
		at(h, 1, OpMovemAa);
		at(h + 1, 4, OpMovemEa);
		at(h + 1, 5, OpMovemEa);
	}
	for (int h : {0x20, 0x22, 0x24, 0x26}) {
		for (int l = 0; l < 8; l++)
			at(h, l, OpClass2);
		at(h + 1, 0, OpMovepReg);
		at(h + 1, 1, OpMovepReg);
		at(h + 1, 2, OpMovepP);
		at(h + 1, 3, OpMovepP);
		for (int l = 4; l < 8; l++)
			at(h + 1, l, OpMovepXY);
	}
	// Bit instructions: per row {clear/change, set/test, jump-if-clear, jump-if-set}, X and Y columns
	const auto bit_row = [&at](int h, Operation a, Operation b, Operation c, Operation d) {
		// Bit 6 of the opcode selects X or Y and is read by the operand functions, so each handler
		// fills two columns that lie 2 apart.
		at(h, 0, a), at(h, 2, a), at(h, 1, b), at(h, 3, b), at(h, 4, c), at(h, 6, c), at(h, 5, d), at(h, 7, d);
	};
	bit_row(0x28, OpBitAa<BitOp::Clear>, OpBitAa<BitOp::Set>, OpJbitAa<false, false>, OpJbitAa<true, false>);
	bit_row(0x29, OpBitEa<BitOp::Clear>, OpBitEa<BitOp::Set>, OpJbitEa<false, false>, OpJbitEa<true, false>);
	bit_row(0x2A, OpBitPp<BitOp::Clear>, OpBitPp<BitOp::Set>, OpJbitPp<false, false>, OpJbitPp<true, false>);
	bit_row(0x2C, OpBitAa<BitOp::Change>, OpBitAa<BitOp::Test>, OpJbitAa<false, true>, OpJbitAa<true, true>);
	bit_row(0x2D, OpBitEa<BitOp::Change>, OpBitEa<BitOp::Test>, OpJbitEa<false, true>, OpJbitEa<true, true>);
	bit_row(0x2E, OpBitPp<BitOp::Change>, OpBitPp<BitOp::Test>, OpJbitPp<false, true>, OpJbitPp<true, true>);
	at(0x2B, 0, OpJbitReg<false, false>);
	at(0x2B, 1, OpJbitReg<true, false>);
	at(0x2B, 2, OpBitReg<BitOp::Clear>);
	at(0x2B, 3, OpBitReg<BitOp::Set>);
	at(0x2B, 4, OpJmpEa);
	at(0x2B, 5, OpJccEa);
	at(0x2F, 0, OpJbitReg<false, true>);
	at(0x2F, 1, OpJbitReg<true, true>);
	at(0x2F, 2, OpBitReg<BitOp::Change>);
	at(0x2F, 3, OpBitReg<BitOp::Test>);
	at(0x2F, 4, OpJsrEa);
	at(0x2F, 5, OpJsccEa);
	for (int l = 0; l < 8; l++) {
		at(0x30, l, OpJmpImm);
		at(0x34, l, OpJsrImm);
		for (int h = 0; h < 4; h++) {
			at(0x38 + h, l, OpJccImm);
			at(0x3C + h, l, OpJsccImm);
		}
	}
	return t;
}

// Filled during static initialisation, unlike the constexpr tables above, so no instruction may be
// executed from another file's static initialiser.
const std::array<Operation, 512> non_parallel_table = BuildNonParallelTable();

// ---- Loops and interrupts ------------------------------------------------

void DoLoopEndTest()
{
	// The test is on the PC after the instruction, so the loop ends once the word at LA has been
	// passed. The mask handles LA = $FFFF.
	if (!(reg[DSP_REG_SR] & DSP_SR_LF) || dsp_core.pc != ((reg[DSP_REG_LA] + 1) & 0xFFFF))
		return;
	// The count is compared before it is lowered: with LC = 3 the first two passes leave 2 and 1
	// and jump back, and the third ends the loop.
	if (reg[DSP_REG_LC] == 1) {
		uint32_t high, low;
		DspCpu_StackPop(&high, &low);
		reg[DSP_REG_SR] = (reg[DSP_REG_SR] & ~DSP_SR_LF) | (low & DSP_SR_LF);
		DspCpu_StackPop(&high, &low);
		reg[DSP_REG_LA] = high;
		reg[DSP_REG_LC] = low;
	} else {
		reg[DSP_REG_LC] = (reg[DSP_REG_LC] - 1) & 0xFFFF;
		dsp_core.pc = static_cast<uint16_t>(reg[DSP_REG_SSH]);
	}
}

bool IsJsr(uint32_t opcode)
{
	// Covers both JSR encodings, the 12-bit address form and the effective address form with its
	// mode bits masked out. They must agree with the entries that lead to OpJsrImm and OpJsrEa.
	return (opcode & 0xFFF000) == 0x0D0000 || (opcode & 0xFFC0FF) == 0x0BC080;
}

// A JSR at the vector turns a fast interrupt into a long one
void CheckLongInterrupt(uint16_t address)
{
	if (!IsJsr(FetchProgramWord(address)))
		return;
	// The state 2 tells JumpSubroutine that the return entry is already on the stack, and it must
	// be set before the JSR executes.
	dsp_core.irqState = 2;
	// The status has to be pushed before it is changed, so that RTI brings back the old mask, loop
	// flag and trace bit.
	DspCpu_StackPush(dsp_core.irqReturnPc, reg[DSP_REG_SR], false);
	// The mask clears LF, T, both scaling bits and the old interrupt mask and keeps the condition
	// codes. The handler then starts outside any loop, unscaled, with only higher levels able to
	// interrupt it.
	reg[DSP_REG_SR] = (reg[DSP_REG_SR] & 0x50FF) | (static_cast<uint32_t>(dsp_core.irqNewIpl) << 8);
}

// The interrupt pipeline; false while it holds off new interrupts
bool InterruptPipeline()
{
	const uint16_t vector = dsp_core.irqVector;
	// Called after each instruction while an interrupt is in progress. Two more instructions of
	// the main program run before step 4 redirects the PC, then up to two words at the vector
	// execute.
	switch (dsp_core.irqStep) {
	case 5: dsp_core.irqStep = 4; return false;
	case 4:
		dsp_core.irqReturnPc = dsp_core.pc;
		dsp_core.pc = vector;
		CheckLongInterrupt(vector);
		dsp_core.irqStep = 3;
		return false;
	case 3:
		// After the first vector instruction the PC tells what it was: vector + 1 means one word,
		// so the second word is checked for a JSR as well. At vector + 2 both words are used up
		// and the program resumes. Elsewhere a jump has left the vector, and the PC is not
		// touched.
		if (dsp_core.pc == static_cast<uint16_t>(vector + 1)) {
			CheckLongInterrupt(dsp_core.pc);
			dsp_core.irqStep = 2;
			return false;
		}
		if (dsp_core.pc == static_cast<uint16_t>(vector + 2))
			dsp_core.pc = dsp_core.irqReturnPc;
		dsp_core.irqStep = 1;
		return false;
	case 2:
		if (dsp_core.pc == static_cast<uint16_t>(vector + 2))
			dsp_core.pc = dsp_core.irqReturnPc;
		dsp_core.irqStep = 1;
		return false;
	case 1: dsp_core.irqStep = 0; return false;
	default:
		dsp_core.irqState = 0;
		dsp_core.irqVector = 0xFFFF;
		dsp_core.irqReturnPc = 0xFFFF;
		return true;
	}
}

void TakeInterrupt(int source)
{
	dsp_core.irqPending[source] = 0;
	dsp_core.irqPendingCount--;
	dsp_core.irqState = 1;
	dsp_core.irqStep = 5;
	// A long interrupt masks its own level and everything below: level 0 sets the mask to 1, level
	// 2 sets it to 3, and level 3 is capped at 3.
	dsp_core.irqNewIpl = static_cast<uint16_t>(dsp_core.irqIpl[source] + 1 < 3 ? dsp_core.irqIpl[source] + 1 : 3);
	dsp_core.irqVector = dsp_interrupt_sources[source].vector;
	LOG_TRACE(TRACE_DSP_INTERRUPT, "Dsp interrupt: %s\n", dsp_interrupt_sources[source].name);
	uint32_t &ssisr = dsp_core.periph[DSP_SPACE_X][DSP_SSISR - 0xFFC0];
	if (dsp_core.irqVector == 0x0E) {
		ssisr &= ~0x20u;
	} else if (dsp_core.irqVector == 0x12) {
		ssisr &= ~0x10u;
	} else if (dsp_core.irqVector == 0xFF) {
		// A host command is acknowledged on both sides of the port, in the DSP's status and in bit
		// 7 of the CVR. The low five bits of the CVR then give the vector as a word pair: 0x93
		// leads to 0x13 x 2 = 0x26.
		dsp_core.periph[DSP_SPACE_X][DSP_HSR - 0xFFC0] &= ~4u;
		dsp_core.hostPort[DSP_HOST_CVR] &= 0x7F;
		dsp_core.irqVector = static_cast<uint16_t>((dsp_core.hostPort[DSP_HOST_CVR] & 0x1F) * 2);
	}
}

void ScanInterrupts()
{
	// The highest level at or above the mask wins. Between equal levels the lower source number is
	// served first, because a later one must be strictly higher to replace it. Level 3 ignores the
	// mask and ends the search.
	const int mask = static_cast<int>((reg[DSP_REG_SR] >> 8) & 3);
	int best = -1;
	for (int i = 0; i < DSP_IRQ_SOURCES; i++) {
		if (!dsp_core.irqPending[i])
			continue;
		const int level = dsp_core.irqIpl[i];
		if (level == 3) {
			best = i;
			break;
		}
		if (level >= mask && (best < 0 || level > dsp_core.irqIpl[best]))
			best = i;
	}
	if (best >= 0)
		TakeInterrupt(best);
}

} // namespace

void DspCpu_ExecuteInstruction()
{
	// The counters of the previous instruction must be cleared before the fetch, since fetching
	// from external memory already marks an access.
	mem_change_count = 0;
	access_external = 0;
	dsp_core.moveMark = 0;

	cur_inst = FetchProgramWord(dsp_core.pc) & 0xFFFFFF;
	cur_inst_len = 1;
	dsp_core.instrCycles = 2;

	show_trace_line = false;
	if (LOG_TRACE_LEVEL(TRACE_DSP_DISASM) && !dsp_trial && TraceFile) {
		// The line is decoded before execution, while the PC and registers still belong to this
		// instruction, but printed afterwards, when its cycles and changes are known.
		show_trace_line = DspDisasm_Decode(false, TraceFile) != 0;
		if (show_trace_line && LOG_TRACE_LEVEL(TRACE_DSP_DISASM_REG))
			DspDisasm_SaveRegisters();
	}

	// A non-zero top nibble means a parallel move. Otherwise bits 19-14 and 7-5 form the index:
	// 0x0AF080 gives 0x2B and 4, which is OpJmpEa.
	if (cur_inst & 0xF00000)
		parallel_table[cur_inst >> 20]();
	else
		non_parallel_table[((cur_inst >> 14) & 0x3F) * 8 + ((cur_inst >> 5) & 7)]();

	// The first external space used is free and each further one costs two cycles, so an
	// instruction that touches external X, Y and P takes four more.
	const int external = __builtin_popcount(access_external);
	if (external > 1)
		dsp_core.instrCycles += static_cast<uint16_t>(2 * (external - 1));

	if (show_trace_line) {
		fputs(DspDisasm_FormatLine(), TraceFile);
		if (LOG_TRACE_LEVEL(TRACE_DSP_DISASM_REG))
			DspDisasm_ShowRegisterChanges(TraceFile);
		if (LOG_TRACE_LEVEL(TRACE_DSP_DISASM_MEM))
			for (int i = 0; i < mem_change_count; i++)
				fprintf(TraceFile, "\t%s\n", mem_change_text[i]);
		fflush(TraceFile);
	}

	if (dsp_core.repActive) {
		if (dsp_core.repFirst) {
			// This is the end of the REP itself. A count of 0 stands for 65536 repetitions, which
			// is why LC briefly holds a 17-bit value; the first decrement brings it back into
			// range.
			if (reg[DSP_REG_LC] == 0)
				reg[DSP_REG_LC] = 0x10000;
			dsp_core.repFirst = 0;
			dsp_core.pc = static_cast<uint16_t>(dsp_core.pc + cur_inst_len);
			DoLoopEndTest();
			return;
		}
		reg[DSP_REG_LC] = (reg[DSP_REG_LC] - 1) & 0xFFFF;
		// While repetitions remain the PC is not advanced, so the same word is fetched again.
		// Returning here also skips the interrupt code below, so a repeated instruction cannot be
		// interrupted until its last pass.
		if (reg[DSP_REG_LC] != 0) {
			DoLoopEndTest();
			return;
		}
		reg[DSP_REG_LC] = reg[DSP_REG_LCSAVE];
		dsp_core.repActive = 0;
	}

	// Handlers that set the PC themselves have left the length at 0, so this addition does not
	// disturb a jump.
	dsp_core.pc = static_cast<uint16_t>(dsp_core.pc + cur_inst_len);
	DoLoopEndTest();

	// Until the pipeline has run through all its steps, no new interrupt is chosen; requests
	// posted meanwhile stay pending.
	if (dsp_core.irqState == 1 && !InterruptPipeline())
		return;

	// With the T bit set, a trace request is posted after every instruction that gets this far,
	// and the scan below can take it at once.
	if ((reg[DSP_REG_SR] & DSP_SR_T) && dsp_core.irqIpl[DSP_INTER_TRACE] != -1 &&
	    !dsp_core.irqPending[DSP_INTER_TRACE])
		DspCpu_PostInterrupt(DSP_INTER_TRACE);

	if (dsp_core.irqPendingCount > 0)
		ScanInterrupts();
}
