// Glue between the machine and the CPU core: start, run and reset the CPU,
// feed configuration changes to it, turn device interrupt requests into
// pending levels, device wait states and bus alignment, bus errors for the
// memory map, cache flushes and the instruction-pairing table.
#pragma once

#include <cstdint>

// CPU clock and bus state
extern int CpuClockShift;          // 0, 1 or 2 for an 8, 16 or 32 MHz CPU
extern int BusMode;                // bus master: BUS_MODE_CPU or BUS_MODE_BLITTER
constexpr int BUS_MODE_CPU = 0;
constexpr int BUS_MODE_BLITTER = 1;
extern bool CpuInInterruptAck;     // inside an interrupt-acknowledge cycle
extern uint32_t pending_interrupts; // bit n: autovector level n pending

// Instruction pairing: [previous mnemonic][current mnemonic] = 1 when the pair overlaps
extern uint8_t PairingArray[128][128];

// Start-up, run, reset
void M68000_Init();
void M68000_Run();
void M68000_Reset(bool cold);
void M68000_ApplyCpuConfig();
void M68000_MemorySnapShot_Capture(bool save);

// Faults and interrupts
constexpr uint32_t M68000_FC_DATA = 1; // function code of a data access, for M68000_ReportBusError
void M68000_ReportBusError(uint32_t address, bool read, int size, uint32_t value);
// The report alone, of a bus error the CPU held on a read ahead of need and
// takes now.
void M68000_ReportTakenBusError(uint32_t address, bool read, int size);
void M68000_Exception(int vector);
void M68000_UpdateIntLevel();

// Device timing
void M68000_AddCpuCycles(int n);
int M68000_WaitEClock();
int M68000_AlignReadAccess();
int M68000_AlignWriteAccess();

// Caches, DMA, speed
void M68000_FlushCaches(uint32_t address, uint32_t length);
void M68000_FlushInstrCache(uint32_t address, uint32_t length);
void M68000_FlushDataCache(uint32_t address, uint32_t length);
uint8_t M68000_DmaAddressHighMask();
void M68000_ChangeCpuFreq();

// Test seam: when set, M68000_ReportBusError calls it before handing the
// fault over to the CPU core, so tests can count and inspect bus errors.
extern void (*M68000_BusErrorHook)(uint32_t address, bool read, int size);
