// The DSP component: runs the DSP56001 core in step with the 68030 and
// connects it to the host port, the interrupt logic, the crossbar and the
// snapshot stream.
#include "dsp/dsp.h"

#include <bit>
#include <cctype>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "cpu/m68k.h"
#include "debug/debugdsp.h"
#include "dsp/dspcore.h"
#include "dsp/dspcpu.h"
#include "dsp/dspdisasm.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "main.h"
#include "memorysnapshot.h"
#include "memory.h"

// Time flows in through DSP_RunCycles, which turns the CPU's time into a cycle budget and spends
// it one core instruction after another. The host port handlers pass the 68030's bytes to the
// core, and the core reports back through DSP_HostInterruptChanged, which keeps the pending flag
// and the CPU's special flag in step. Nearly everything here works on the one global dsp_core
// record, so the debugger's look-ahead copies it, lets the decoder or the core change it, and puts
// it back. DSP_Init has to come first, because it clears that record and hands over the interrupt
// callback.
bool dsp_enabled = false;

namespace {

bool debugging;
int32_t cycle_budget;
uint32_t clock_remainder; // the half CPU cycle a conversion at 32 MHz left over
bool host_interrupt_pending;

constexpr uint32_t HOST_PORT_BASE = 0xFFA200;

// The run loops count the CPU's time in half CPU cycles. The 68030 runs at
// 8, 16 or 32 MHz (CpuClockShift 0, 1 or 2) off the 32 MHz master clock
// that also clocks the DSP, so half a CPU cycle is 2, 1 or 1/2 DSP clock
// cycles; at 32 MHz an odd half cycle waits for the next call.
int32_t DspClockCycles(int32_t half_cycles)
{
	// Doubling first lets one shift serve the three clock rates. With CpuClockShift 2, 3 half
	// cycles give 6, so 1 DSP cycle is returned and 2 stays in clock_remainder; the next 3 give 6
	// + 2 = 8, so 2 cycles and no remainder. Without the remainder the DSP would slowly fall
	// behind the CPU.
	const int64_t doubled = (int64_t{half_cycles} << 1) + clock_remainder;
	clock_remainder = static_cast<uint32_t>(doubled & ((1 << CpuClockShift) - 1));
	return static_cast<int32_t>(doubled >> CpuClockShift);
}

} // namespace

void DSP_Init()
{
	// The callback is how the core reaches the 68030; DspCore_HostRequestUpdate calls it when the
	// request line changes.
	DspCore_Init(DSP_HostInterruptChanged);
	DspDisasm_Init();
	dsp_trial = false;
	cycle_budget = 0;
}

void DSP_UnInit()
{
	DspCore_Shutdown();
	dsp_enabled = false;
}

void DSP_Reset()
{
	DspCore_Reset();
	// The core's reset rewrites the host port's status byte directly, without going through the
	// callback, so a request that was raised before has to be withdrawn here. The special flag
	// goes down before the interrupt level is worked out again.
	host_interrupt_pending = false;
	M68000_UnsetSpecial(SPCFLAG_DSP);
	M68000_UpdateIntLevel();
	cycle_budget = 0;
	clock_remainder = 0;
}

void DSP_Enable() { dsp_enabled = true; }
void DSP_Disable() { dsp_enabled = false; }
bool DSP_IsEnabled() { return dsp_enabled; }

bool DSP_IsRunning() { return dsp_enabled && dsp_core.running; }

void DSP_RunCycles(int32_t cycles)
{
	// A core that waits for its program has no use for the time: nothing
	// piles up for it to work off once the program has come.
	if (cycles == 0 || !dsp_core.running)
		return;
	// The budget is signed and carries over between calls. If 1 cycle is left and the next
	// instruction takes 4, the budget ends at -3, and the next call must first make up those 3
	// cycles before anything runs.
	cycle_budget += DspClockCycles(cycles);
	if (cycle_budget <= 0)
		return;
	if (debugging) {
		// A console entry from the hook may quit: no instruction (and no
		// breakpoint hit) comes after that.
		while (cycle_budget > 0 && !QuitRequested) {
			// The hook comes after the instruction and its accounting, so the debugger sees the
			// state the instruction left behind and a budget that already includes its cost.
			DspCpu_ExecuteInstruction();
			cycle_budget -= dsp_core.instrCycles;
			DebugDsp_InstructionHook();
		}
		return;
	}
	do {
		DspCpu_ExecuteInstruction();
		cycle_budget -= dsp_core.instrCycles;
	} while (cycle_budget > 0);
}

// ---- Host interrupt ------------------------------------------------------

bool DSP_GetHostInterruptPending() { return host_interrupt_pending; }

int DSP_GetHostInterruptVector()
{
	// The vector is read from the host port at the moment of asking, so it is whatever the 68030
	// last wrote there, or $0F after a reset. With nothing pending the result is -1, which no
	// vector byte can equal.
	return host_interrupt_pending ? dsp_core.hostPort[DSP_HOST_IVR] : -1;
}

void DSP_HostInterruptChanged(bool raised)
{
	// The core calls this on a change of the request line, and not for each word transferred. The
	// flag and the special bit are set before M68000_UpdateIntLevel runs, so both already hold the
	// new state by then.
	host_interrupt_pending = raised;
	if (raised)
		M68000_SetSpecial(SPCFLAG_DSP);
	else
		M68000_UnsetSpecial(SPCFLAG_DSP);
	M68000_UpdateIntLevel();
}

// ---- Host port I/O -------------------------------------------------------

// Each byte after the first of a word or long access costs the CPU 4 cycles
void DSP_HostPortRead()
{
	for (int i = 0; i < IoMemAccessSize; i++) {
		// The bytes go in rising address order, and that order matters: reading offset 7 frees the
		// receive register and may pull in the next word. A long read at $FFA204 thus gets 0,
		// high, middle and low byte of one word, and costs 12 extra cycles.
		const uint32_t address = IoAccessBaseAddress + static_cast<uint32_t>(i);
		AtariMemory[address] = DspCore_HostRead(static_cast<int>(address - HOST_PORT_BASE));
		if (i > 0)
			M68000_AddCpuCycles(4);
	}
}

void DSP_HostPortWrite()
{
	for (int i = 0; i < IoMemAccessSize; i++) {
		const uint32_t address = IoAccessBaseAddress + static_cast<uint32_t>(i);
		// Offsets 5 and 6 merely store their bytes, while offset 7 sends the word. Rising order
		// makes sure a long write at $FFA204 has the upper bytes in place before the low byte sets
		// off the transfer.
		DspCore_HostWrite(static_cast<int>(address - HOST_PORT_BASE), AtariMemory[address]);
		if (i > 0)
			M68000_AddCpuCycles(4);
	}
}

// ---- SSI -----------------------------------------------------------------

void DSP_SsiWriteRxValue(uint32_t value) { dsp_core.ssiReceivedValue = value & 0xFFFFFF; }
void DSP_SsiReceiveFrameSync(int level) { DspCore_SsiReceiveFrameSync(level); }
void DSP_SsiReceive() { DspCore_SsiReceive(); }
void DSP_SsiTransmitFrameSync(int level) { DspCore_SsiTransmitFrameSync(level); }
void DSP_SsiTransmit() { DspCore_SsiTransmit(); }
uint32_t DSP_SsiReadTxValue() { return dsp_core.ssiTransmitValue; }

// ---- Snapshots -----------------------------------------------------------

namespace {

// The record as it lies in memory is the snapshot's layout: little-endian
static_assert(std::endian::native == std::endian::little);

// A restored record may come from any file: refuse values the core could
// not have produced, and keep every word within its register's width
bool PlausibleState(DspState &s)
{
	static constexpr uint16_t lengths[4] = {8, 12, 16, 24};
	// A core never reset (a machine without the DSP) has no word length yet
	bool length_ok = s.ssiWordLength == 0 && s.ssiWordMask == 0;
	// Length and mask must belong together, for example 16 with $FFFF, because the SSI code shifts
	// by 24 minus the length and masks with the stored mask.
	for (int i = 0; i < 4; i++)
		if (s.ssiWordLength == lengths[i] && s.ssiWordMask == (1u << lengths[i]) - 1)
			length_ok = true;
	if (!length_ok || s.irqState > 2 || s.irqStep > 5 || s.bootstrapCount > 0x200)
		return false;
	for (int i = 0; i < DSP_IRQ_SOURCES; i++)
		if (s.irqIpl[i] < -1 || s.irqIpl[i] > 3 || s.irqPending[i] > 1)
			return false;
	// The count is derived from the flags that were just checked to be 0 or 1, so the stored count
	// is not relied on and the two cannot disagree.
	uint16_t pending = 0;
	for (int i = 0; i < DSP_IRQ_SOURCES; i++)
		pending = static_cast<uint16_t>(pending + s.irqPending[i]);
	s.irqPendingCount = pending;
	const auto mask_all = [](uint32_t *words, size_t count) {
		for (size_t i = 0; i < count; i++)
			words[i] &= 0xFFFFFF;
	};
	mask_all(s.externalRam, std::size(s.externalRam));
	mask_all(&s.rom[0][0], 2 * 512);
	mask_all(&s.internalRam[0][0], 3 * 512);
	mask_all(&s.periph[0][0], 2 * 64);
	// The widths go by register code: 24 bits for codes 0 to 9, 12 and 13, 8 bits for 10 and 11,
	// and 16 for the rest apart from the loop counter pair. The A and B entries are left as they
	// were read.
	for (int code = 0; code < 64; code++) {
		if (code == DSP_REG_LCSAVE || code == DSP_REG_LC)
			s.registerFile[code] &= 0x1FFFF; // LC holds $10000 for a REP of 0
		else if (code != DSP_REG_A && code != DSP_REG_B)
			s.registerFile[code] &= code < 8 || code == 8 || code == 9 || code == 12 || code == 13 ? 0xFFFFFF
			                        : code == 10 || code == 11                                     ? 0xFF
			                                                                                        : 0xFFFF;
	}
	s.registerFile[DSP_REG_SP] &= 0x3F;
	return true;
}

} // namespace

void DSP_MemorySnapShot_Capture(bool save)
{
	// The record is read into a separate copy, so a short or refused snapshot leaves the running
	// core as it was. It is static because the record holds the whole DSP memory, which is large
	// for a stack frame.
	static DspState restored;
	uint8_t enabled = dsp_enabled ? 1 : 0;
	uint8_t budget[4];
	if (save) {
		// The stream holds the enable byte, the record and then four budget bytes. The loading
		// branch reads them in the same order and sizes, so a change to one needs the same change
		// in the other.
		MemorySnapShot_Transfer(&enabled, 1);
		MemorySnapShot_Transfer(&dsp_core, sizeof dsp_core);
		MemorySnapShot_StoreLE(budget, static_cast<uint32_t>(cycle_budget), 4);
		MemorySnapShot_Transfer(budget, 4);
		return;
	}
	if (!MemorySnapShot_Transfer(&enabled, 1) || !MemorySnapShot_Transfer(&restored, sizeof restored) ||
	    !MemorySnapShot_Transfer(budget, 4) || MemorySnapShot_HasFailed())
		return;
	// PlausibleState also trims the copy's words to their widths, so it has to run before the copy
	// becomes dsp_core.
	if (enabled > 1 || !PlausibleState(restored)) {
		MemorySnapShot_MarkFailed();
		return;
	}
	dsp_enabled = enabled != 0;
	dsp_core = restored;
	// A core that waits for its program has no time saved up, also when the
	// snapshot comes from a run that saved some up for it.
	cycle_budget = dsp_core.running ? static_cast<int32_t>(MemorySnapShot_LoadLE(budget, 4)) : 0;
}

// ---- Debugger ------------------------------------------------------------

void DSP_SetDebugging(bool on) { debugging = on; }

uint16_t DSP_GetPC() { return dsp_enabled ? dsp_core.pc : 0; }

uint16_t DSP_GetInstrCycles() { return dsp_enabled ? dsp_core.instrCycles : 0; }

uint16_t DSP_GetNextPC(uint16_t address)
{
	if (!dsp_enabled)
		return 0;
	static DspState saved;
	// The decoder works on dsp_core itself, so the PC is moved for the call and the whole record
	// is put back afterwards. The static copy means this cannot be nested.
	saved = dsp_core;
	dsp_core.pc = address;
	const int length = DspDisasm_Decode(true, nullptr);
	dsp_core = saved;
	return static_cast<uint16_t>(address + length);
}

uint16_t DSP_DisasmAddress(FILE *out, uint16_t lower, uint16_t upper)
{
	static DspState saved;
	// The address is wider than 16 bits so that the loop ends when upper is $FFFF: it steps to
	// $10000 rather than wrapping to 0. The returned value is cut back to 16 bits and is then 0.
	uint32_t address = lower;
	while (address <= upper && address <= 0xFFFF) {
		// The instruction really runs so that the line can be formatted from its effects. The
		// trial flag must be up for the whole of it, or the run could raise the 68030's interrupt
		// or signal the crossbar; restoring the record undoes what it did to the core.
		dsp_trial = true;
		saved = dsp_core;
		dsp_core.pc = static_cast<uint16_t>(address);
		const int length = DspDisasm_Decode(true, nullptr);
		DspCpu_ExecuteInstruction();
		fputs(DspDisasm_FormatLine(), out);
		dsp_core = saved;
		dsp_trial = false;
		address += static_cast<uint32_t>(length);
	}
	return static_cast<uint16_t>(address);
}

// ---- Debugger: memory, registers, state ----------------------------------

namespace {

const char *PeripheralName(uint16_t address)
{
	static constexpr struct {
		uint16_t first, last;
		const char *name;
	} names[] = {
	    {0xFFE0, 0xFFE0, "PBC"},    {0xFFE1, 0xFFE1, "PCC"},       {0xFFE2, 0xFFE2, "PBDDR"},
	    {0xFFE3, 0xFFE3, "PCDDR"},  {0xFFE4, 0xFFE4, "PBD"},       {0xFFE5, 0xFFE5, "PCD"},
	    {0xFFE8, 0xFFE8, "HCR"},    {0xFFE9, 0xFFE9, "HSR"},       {0xFFEB, 0xFFEB, "HRX/HTX"},
	    {0xFFEC, 0xFFEC, "CRA"},    {0xFFED, 0xFFED, "CRB"},       {0xFFEE, 0xFFEE, "SSISR/TSR"},
	    {0xFFEF, 0xFFEF, "RX/TX"},  {0xFFF0, 0xFFF0, "SCR"},       {0xFFF1, 0xFFF1, "SSR"},
	    {0xFFF2, 0xFFF2, "SCCR"},   {0xFFF3, 0xFFF3, "STXA"},      {0xFFF4, 0xFFF6, "SRX/STX"},
	    {0xFFFE, 0xFFFE, "BCR"},    {0xFFFF, 0xFFFF, "IPR"},
	};
	// Addresses outside the table give an empty string rather than null, so the result can go
	// straight into a %s.
	for (const auto &n : names)
		if (address >= n.first && address <= n.last)
			return n.name;
	return "";
}

// The registers the debugger names, in name order for the bisection
struct NamedRegister {
	const char *name;
	int code; // DspRegisterCode, or -1 for the PC
	uint32_t mask;
};

// A new row must go where strcmp would sort its upper-case name, or the search may miss it and its
// neighbours. The mask limits what the debugger may write, as 8 bits for A2 and B2.
constexpr NamedRegister kNamedRegisters[] = {
    {"A0", DSP_REG_A0, 0xFFFFFF}, {"A1", DSP_REG_A1, 0xFFFFFF}, {"A2", DSP_REG_A2, 0xFF},
    {"B0", DSP_REG_B0, 0xFFFFFF}, {"B1", DSP_REG_B1, 0xFFFFFF}, {"B2", DSP_REG_B2, 0xFF},
    {"LA", DSP_REG_LA, 0xFFFF},   {"LC", DSP_REG_LC, 0xFFFF},   {"M0", DSP_REG_M0, 0xFFFF},
    {"M1", DSP_REG_M0 + 1, 0xFFFF}, {"M2", DSP_REG_M0 + 2, 0xFFFF}, {"M3", DSP_REG_M0 + 3, 0xFFFF},
    {"M4", DSP_REG_M0 + 4, 0xFFFF}, {"M5", DSP_REG_M0 + 5, 0xFFFF}, {"M6", DSP_REG_M0 + 6, 0xFFFF},
    {"M7", DSP_REG_M0 + 7, 0xFFFF}, {"N0", DSP_REG_N0, 0xFFFF},     {"N1", DSP_REG_N0 + 1, 0xFFFF},
    {"N2", DSP_REG_N0 + 2, 0xFFFF}, {"N3", DSP_REG_N0 + 3, 0xFFFF}, {"N4", DSP_REG_N0 + 4, 0xFFFF},
    {"N5", DSP_REG_N0 + 5, 0xFFFF}, {"N6", DSP_REG_N0 + 6, 0xFFFF}, {"N7", DSP_REG_N0 + 7, 0xFFFF},
    {"OMR", DSP_REG_OMR, 0x5F},   {"PC", -1, 0xFFFF},           {"R0", DSP_REG_R0, 0xFFFF},
    {"R1", DSP_REG_R1, 0xFFFF},   {"R2", DSP_REG_R2, 0xFFFF},   {"R3", DSP_REG_R3, 0xFFFF},
    {"R4", DSP_REG_R4, 0xFFFF},   {"R5", DSP_REG_R5, 0xFFFF},   {"R6", DSP_REG_R6, 0xFFFF},
    {"R7", DSP_REG_R7, 0xFFFF},   {"SP", DSP_REG_SP, 0x3F},     {"SR", DSP_REG_SR, 0xEFFF},
    {"SSH", DSP_REG_SSH, 0xFFFF}, {"SSL", DSP_REG_SSL, 0xFFFF}, {"X0", DSP_REG_X0, 0xFFFFFF},
    {"X1", DSP_REG_X1, 0xFFFFFF}, {"Y0", DSP_REG_Y0, 0xFFFFFF}, {"Y1", DSP_REG_Y1, 0xFFFFFF},
};

const NamedRegister *FindRegister(const char *name)
{
	// A null name counts as length 0 and is turned away with the too short and too long ones. This
	// also keeps the copy below within its four bytes, the last staying the terminator.
	const size_t length = name ? std::strlen(name) : 0;
	if (length < 2 || length > 3)
		return nullptr;
	char upper[4] = {};
	for (size_t i = 0; i < length; i++)
		upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
	size_t low = 0, high = std::size(kNamedRegisters);
	while (low < high) {
		const size_t mid = (low + high) / 2;
		const int order = std::strcmp(upper, kNamedRegisters[mid].name);
		if (order == 0)
			return &kNamedRegisters[mid];
		if (order < 0)
			high = mid;
		else
			low = mid + 1;
	}
	return nullptr;
}

// SSH or SSL as the debugger sets them: the entry at the pointer, 0 at pointer 0
bool SetStackRegister(int row, int code, uint32_t value)
{
	// The stack has 16 entries, so the low four bits of SP choose one. The register file mirrors
	// the top entry, which is why both places get the value.
	const uint32_t ptr = dsp_core.registerFile[DSP_REG_SP] & 0xF;
	value = ptr == 0 ? 0 : (value & 0xFFFF);
	dsp_core.registerFile[code] = value;
	dsp_core.stack[row][ptr] = static_cast<uint16_t>(value);
	return true;
}

} // namespace

uint32_t DSP_ReadMemory(uint16_t address, char space, const char **region)
{
	const char *name;
	uint32_t word;
	// The space letter is compared in upper case, and anything other than P or Y is read as X.
	if (space == 'P') {
		if (address < 0x200) {
			name = "P ram";
			word = dsp_core.internalRam[DSP_SPACE_P][address];
		} else {
			name = "P ext memory";
			word = dsp_core.externalRam[address & 0x7FFF];
		}
	} else {
		const int s = space == 'Y' ? DSP_SPACE_Y : DSP_SPACE_X;
		const bool y = s == DSP_SPACE_Y;
		if (address < 0x100) {
			name = y ? "Y ram" : "X ram";
			word = dsp_core.internalRam[s][address];
		} else if (address < 0x200 && (dsp_core.registerFile[DSP_REG_OMR] & DSP_OMR_DE)) {
			name = y ? "Y rom" : "X rom";
			word = dsp_core.rom[s][address];
		} else if (address >= 0xFFC0) {
			name = y ? "Y periph" : "X periph";
			word = dsp_core.periph[s][address - 0xFFC0];
		} else {
			name = y ? "Y" : "X";
			// X and Y data share the external RAM with program space: Y uses the 16K words from 0
			// and X those from $4000, each repeating every $4000 addresses. X:$0200 and X:$4200
			// therefore both read word $4200, and Y:$0200 reads word $0200.
			word = dsp_core.externalRam[(y ? 0 : 0x4000) + (address & 0x3FFF)];
		}
	}
	if (region)
		*region = name;
	return word & 0xFFFFFF;
}

uint32_t DSP_DumpMemory(FILE *out, uint16_t start, uint16_t end, char space)
{
	// A 32-bit counter lets a dump up to $FFFF finish. The result is the address after the last
	// one shown, $10000 in that case, or start itself if start lies above end.
	uint32_t address = start;
	for (; address <= end; address++) {
		const uint16_t a = static_cast<uint16_t>(address);
		const char *region;
		const uint32_t word = DSP_ReadMemory(a, space, &region);
		const bool x = space != 'P' && space != 'Y';
		// The host and SSI data addresses each stand for two registers, one per direction, held in
		// their own fields of the record. Both are printed instead of the word from the peripheral
		// array.
		if (space != 'P' && a >= 0xFFC0 && x) {
			if (a == DSP_HTX)
				fprintf(out, "X periph:%04x  HTX : %06x   RTX:%06x\n", a, dsp_core.hostTx, dsp_core.hostRx);
			else if (a == DSP_TX)
				fprintf(out, "X periph:%04x  SSI TX : %06x   SSI RX:%06x\n", a, dsp_core.ssiTransmitValue,
				        dsp_core.ssiReceivedValue);
			else
				fprintf(out, "%s:%04x  %06x\t%s\n", region, a, word, PeripheralName(a));
		} else if (space != 'P' && (region[1] == 0)) {
			// A one-letter region name marks external memory, where the line also shows the
			// program address of the same word: X:$0200 appears as P:4200.
			const uint32_t p = (a & 0x3FFF) + (x ? 0x4000 : 0);
			fprintf(out, "%c:%04x (P:%04x): %06x\n", x ? 'X' : 'Y', a, p, word);
		} else {
			fprintf(out, "%s:%04x  %06x\n", region, a, word);
		}
	}
	return address;
}

void DSP_Info(FILE *out, uint32_t)
{
	fputs("DSP core information:\n", out);
	static constexpr const char *stacks[2] = {"SSH", "SSL"};
	for (int s = 0; s < 2; s++) {
		fprintf(out, "- %s stack:", stacks[s]);
		for (int i = 0; i < 16; i++)
			fprintf(out, " %04hx", dsp_core.stack[s][i]);
		fputs("\n", out);
	}
	fputs("- Interrupt IPL:", out);
	// A source without a priority level has -1, which the cast to 16 bits prints as ffff.
	for (int i = 0; i < DSP_IRQ_SOURCES; i++)
		fprintf(out, " %04hx", static_cast<uint16_t>(dsp_core.irqIpl[i]));
	fputs("\n- Pending ints: ", out);
	for (int i = 0; i < DSP_IRQ_SOURCES; i++)
		fprintf(out, " %04hx", dsp_core.irqPending[i]);
	fputs("\n- Hostport:", out);
	for (int i = 0; i < 12; i++)
		fprintf(out, " %02x", dsp_core.hostPort[i]);
	fputs("\n", out);
}

void DSP_DumpRegisters(FILE *out)
{
	const uint32_t *r = dsp_core.registerFile;
	fprintf(out, "A: A2: %02x  A1: %06x  A0: %06x\n", r[DSP_REG_A2], r[DSP_REG_A1], r[DSP_REG_A0]);
	fprintf(out, "B: B2: %02x  B1: %06x  B0: %06x\n", r[DSP_REG_B2], r[DSP_REG_B1], r[DSP_REG_B0]);
	fprintf(out, "X: X1: %06x  X0: %06x\n", r[DSP_REG_X1], r[DSP_REG_X0]);
	fprintf(out, "Y: Y1: %06x  Y0: %06x\n", r[DSP_REG_Y1], r[DSP_REG_Y0]);
	for (int i = 0; i < 8; i++)
		fprintf(out, "R%01x: %04x   N%01x: %04x   M%01x: %04x\n", i, r[DSP_REG_R0 + i], i, r[DSP_REG_N0 + i], i,
		        r[DSP_REG_M0 + i]);
	fprintf(out, "LA: %04x   LC: %04x   PC: %04x\n", r[DSP_REG_LA], r[DSP_REG_LC], dsp_core.pc);
	fprintf(out, "SR: %04x  OMR: %02x\n", r[DSP_REG_SR], r[DSP_REG_OMR]);
	fprintf(out, "SP: %02x    SSH: %04x  SSL: %04x\n", r[DSP_REG_SP], r[DSP_REG_SSH], r[DSP_REG_SSL]);
}

int DSP_GetRegisterByName(const char *name, void **location, uint32_t *mask)
{
	if (!dsp_enabled)
		return 0;
	const NamedRegister *row = FindRegister(name);
	if (!row)
		return 0;
	*mask = row->mask;
	if (row->code < 0) {
		*location = &dsp_core.pc;
		// The PC is a 16-bit field while the register file holds 32-bit words, so the caller must
		// use the width to choose the pointer type. On a result of 0 neither location nor mask has
		// been written.
		return 16;
	}
	*location = &dsp_core.registerFile[row->code];
	return 32;
}

bool DSP_SetRegisterByName(const char *name, uint32_t value)
{
	if (name && strncasecmp(name, "SSH", 3) == 0)
		return SetStackRegister(0, DSP_REG_SSH, value);
	if (name && strncasecmp(name, "SSL", 3) == 0)
		return SetStackRegister(1, DSP_REG_SSL, value);
	// Moving the pointer changes which stack entry is on top, so the SSH and SSL mirrors are
	// loaded again from it. Writing $43 gives an SP of $03 and shows entry 3.
	if (name && strncasecmp(name, "SP", 2) == 0) {
		dsp_core.registerFile[DSP_REG_SP] = value & 0x3F;
		dsp_core.registerFile[DSP_REG_SSH] = dsp_core.stack[0][value & 0xF];
		dsp_core.registerFile[DSP_REG_SSL] = dsp_core.stack[1][value & 0xF];
		return true;
	}
	if (!dsp_enabled || !name || !*name)
		return false;
	void *location;
	uint32_t mask;
	// The location points into the live record, so the store below takes effect at once. It is
	// used just for widths 16 and 32, when the lookup has filled it in.
	const int width = DSP_GetRegisterByName(name, &location, &mask);
	if (width == 16)
		*static_cast<uint16_t *>(location) = static_cast<uint16_t>(value & mask);
	else if (width == 32)
		*static_cast<uint32_t *>(location) = value & mask;
	return width != 0;
}
