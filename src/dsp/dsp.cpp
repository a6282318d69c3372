// The DSP component: runs the DSP56001 core in step with the 68030 and
// connects it to the host port, the interrupt logic, the crossbar and the
// snapshot stream.
#include "dsp/dsp.h"

#include <bit>
#include <cstring>

#include "cpu/m68k.h"
#include "dsp/dspcore.h"
#include "dsp/dspcpu.h"
#include "dsp/dspdisasm.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "memorysnapshot.h"
#include "memory.h"

bool dsp_enabled = false;

namespace {

bool debugging;
int32_t cycle_budget;
bool host_interrupt_pending;

constexpr uint32_t HOST_PORT_BASE = 0xFFA200;

} // namespace

void DSP_Init()
{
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
	host_interrupt_pending = false;
	M68000_UnsetSpecial(SPCFLAG_DSP);
	M68000_UpdateIntLevel();
	cycle_budget = 0;
}

void DSP_Enable() { dsp_enabled = true; }
void DSP_Disable() { dsp_enabled = false; }
bool DSP_IsEnabled() { return dsp_enabled; }

void DSP_RunCycles(int32_t cycles)
{
	if (cycles == 0)
		return;
	cycle_budget += 2 * cycles;
	if (!dsp_core.running || cycle_budget <= 0)
		return;
	if (debugging) {
		do {
			DspCpu_ExecuteInstruction();
			cycle_budget -= dsp_core.instrCycles;
			// The DSP debugger's instruction hook joins here
		} while (cycle_budget > 0);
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
	return host_interrupt_pending ? dsp_core.hostPort[DSP_HOST_IVR] : -1;
}

void DSP_HostInterruptChanged(bool raised)
{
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
	for (int i = 0; i < 4; i++)
		if (s.ssiWordLength == lengths[i] && s.ssiWordMask == (1u << lengths[i]) - 1)
			length_ok = true;
	if (!length_ok || s.irqState > 2 || s.irqStep > 5 || s.bootstrapCount > 0x200)
		return false;
	for (int i = 0; i < DSP_IRQ_SOURCES; i++)
		if (s.irqIpl[i] < -1 || s.irqIpl[i] > 3 || s.irqPending[i] > 1)
			return false;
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
	static DspState restored;
	uint8_t enabled = dsp_enabled ? 1 : 0;
	uint8_t budget[4];
	if (save) {
		MemorySnapShot_Transfer(&enabled, 1);
		MemorySnapShot_Transfer(&dsp_core, sizeof dsp_core);
		MemorySnapShot_StoreLE(budget, static_cast<uint32_t>(cycle_budget), 4);
		MemorySnapShot_Transfer(budget, 4);
		return;
	}
	if (!MemorySnapShot_Transfer(&enabled, 1) || !MemorySnapShot_Transfer(&restored, sizeof restored) ||
	    !MemorySnapShot_Transfer(budget, 4) || MemorySnapShot_HasFailed())
		return;
	if (enabled > 1 || !PlausibleState(restored)) {
		MemorySnapShot_MarkFailed();
		return;
	}
	dsp_enabled = enabled != 0;
	dsp_core = restored;
	cycle_budget = static_cast<int32_t>(MemorySnapShot_LoadLE(budget, 4));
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
	saved = dsp_core;
	dsp_core.pc = address;
	const int length = DspDisasm_Decode(true, nullptr);
	dsp_core = saved;
	return static_cast<uint16_t>(address + length);
}

uint16_t DSP_DisasmAddress(FILE *out, uint16_t lower, uint16_t upper)
{
	static DspState saved;
	uint32_t address = lower;
	while (address <= upper && address <= 0xFFFF) {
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
