// CPU-time counters and the position of a device access inside the
// executing instruction, and the counters' block of a memory snapshot.
#include "cycles.h"

#include <array>

#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mnemonics.h"
#include "iomem.h"
#include "m68000.h"
#include "memorysnapshot.h"

int64_t GlobalCpuClock = 0;
int32_t CycleCounters[3] = {};
int32_t PendingCpuCycles = 0;
int32_t WaitCycleCount = 0;

namespace {

constexpr uint32_t OPCODE_MOVE_B_ABSW_ABSW = 0x11F8;

// Read-modify-write instructions: their write ends the instruction.
constexpr std::array<bool, MNEMONIC_COUNT> ReadModifyWrite = [] {
	std::array<bool, MNEMONIC_COUNT> table{};
	for (Mnemonic m : { MN_OR, MN_AND, MN_EOR, MN_SUB, MN_ADD, MN_NEG, MN_NEGX,
	                    MN_CLR, MN_NOT, MN_BCHG, MN_BCLR, MN_BSET })
		table[m] = true;
	return table;
}();

// Adds the pending cycles to all three counters. The counters wrap around
// like the 32-bit hardware counters they stand for (the spare one, never
// reset, passes 2^31 after about four and a half minutes at 8 MHz).
void FoldPendingCycles()
{
	for (int32_t &counter : CycleCounters)
		counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(PendingCpuCycles));
	PendingCpuCycles = 0;
}

bool CycleExactCpu() { return cpu_cycle_exact_timing(); }
int CycleExactOffset() { return static_cast<int>(ce_cycle_counter / 256) + 4; }
bool IsMnemonic(Mnemonic m) { return current_mnemonic == m; }

} // namespace

/*-----------------------------------------------------------------------*/
/* Counters */

int Cycles_GetCounterValue(int n)
{
	FoldPendingCycles();
	return CycleCounters[n];
}

void Cycles_SetCounterValue(int n, int value)
{
	FoldPendingCycles();
	CycleCounters[n] = value;
}

/*-----------------------------------------------------------------------*/
/* Position of an access within the executing instruction */

int Cycles_InstrOffsetOnRead()
{
	const int W = WaitCycleCount;
	const int B = instr_base_cycles;
	const int K = IoMemAccessIndex;
	if (BusMode == BUS_MODE_BLITTER)
		return W + 4;
	if (CycleExactCpu())
		return CycleExactOffset();
	// MOVE.B abs.w,abs.w reads its source right after the two extension words.
	if (regs.opcode == OPCODE_MOVE_B_ABSW_ABSW)
		return W + 8;
	// MOVEP to memory: one access every 4 cycles after the first.
	if (IsMnemonic(MN_MVPRM))
		return W + 4 * K + 4;
	// Otherwise the read is taken to happen in the instruction's last 4 cycles.
	return B + W - 4;
}

int Cycles_InstrOffsetOnWrite()
{
	const int W = WaitCycleCount;
	const int B = instr_base_cycles;
	const int K = IoMemAccessIndex;
	const int S = IoMemCpuAccessSize; // the CPU's access, whatever cycles it is made in
	if (BusMode == BUS_MODE_BLITTER)
		return W + 4;
	if (CycleExactCpu())
		return CycleExactOffset();
	if (current_mnemonic >= 0 && current_mnemonic < MNEMONIC_COUNT && ReadModifyWrite[current_mnemonic])
		return B + W;
	if (IsMnemonic(MN_MVPRM))
		return W + 4 * K + 4;
	if (IsMnemonic(MN_MVMLE))
		return S == 4 ? B + W : B + W + 4 * K - 4;
	// A long write is two word writes, the first 8 cycles before the end.
	if (S == 4)
		return B + W - 8;
	if (K != 0)
		return B + W + 4 * K - 12;
	return B + W - 4;
}

int Cycles_CounterOnRead(int n)
{
	FoldPendingCycles();
	return CycleCounters[n] + Cycles_InstrOffsetOnRead();
}

int Cycles_CounterOnWrite(int n)
{
	FoldPendingCycles();
	return CycleCounters[n] + Cycles_InstrOffsetOnWrite();
}

int64_t Cycles_ClockOnRead()
{
	return GlobalCpuClock + Cycles_InstrOffsetOnRead();
}

int64_t Cycles_ClockOnWrite()
{
	return GlobalCpuClock + Cycles_InstrOffsetOnWrite();
}

/*-----------------------------------------------------------------------*/
/* Snapshot: PendingCpuCycles (4), CycleCounters (3 x 4), GlobalCpuClock (8),
 * instr_base_cycles (4), little-endian. */

namespace {

// Values a save can hold: the clock only grows from 0, the pending cycles
// are folded at least once a frame, and a handler declares a cycle count of
// a few hundred at most. Beyond these the arithmetic of the run loop and of
// the offsets above would overflow.
constexpr int64_t CLOCK_LIMIT = int64_t{1} << 62;
constexpr int32_t PENDING_CYCLES_LIMIT = 1 << 30;
constexpr int32_t BASE_CYCLES_LIMIT = 0xFFFF;


void RestoreCounters()
{
	uint8_t block[28] = {};
	if (!MemorySnapShot_Transfer(block, sizeof(block)))
		return;
	const int32_t pending = static_cast<int32_t>(MemorySnapShot_LoadLE(block, 4));
	const int64_t clock = static_cast<int64_t>(MemorySnapShot_LoadLE(block + 16, 8));
	const int32_t base_cycles = static_cast<int32_t>(MemorySnapShot_LoadLE(block + 24, 4));
	if (pending < 0 || pending > PENDING_CYCLES_LIMIT || clock < 0 || clock > CLOCK_LIMIT || base_cycles < 0 || base_cycles > BASE_CYCLES_LIMIT) {
		MemorySnapShot_MarkFailed();
		return;
	}
	PendingCpuCycles = pending;
	for (int n = 0; n < 3; n++)
		CycleCounters[n] = static_cast<int32_t>(MemorySnapShot_LoadLE(block + 4 + 4 * n, 4));
	GlobalCpuClock = clock;
	instr_base_cycles = base_cycles;
}

} // namespace

void Cycles_MemorySnapShot_Capture(bool save)
{
	if (!save) {
		RestoreCounters();
		return;
	}
	MemorySnapShot_PutU32(static_cast<uint32_t>(PendingCpuCycles));
	for (int32_t counter : CycleCounters)
		MemorySnapShot_PutU32(static_cast<uint32_t>(counter));
	MemorySnapShot_PutU64(static_cast<uint64_t>(GlobalCpuClock));
	MemorySnapShot_PutU32(static_cast<uint32_t>(instr_base_cycles));
}
