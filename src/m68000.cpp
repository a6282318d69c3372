// Placeholder bodies; being implemented.
#include "m68000.h"

int CpuClockShift = 0;
int BusMode = BUS_MODE_CPU;
bool CpuInInterruptAck = false;
uint32_t pending_interrupts = 0;
uint8_t PairingArray[128][128];

void M68000_Init() {}
void M68000_Run() {}
void M68000_Reset(bool) {}
void M68000_ApplyCpuConfig() {}
void M68000_MemorySnapShot_Capture(bool) {}
void M68000_ReportBusError(uint32_t, bool, int, uint32_t) {}
void M68000_Exception(int) {}
void M68000_UpdateIntLevel() {}
void M68000_AddCpuCycles(int) {}
int M68000_WaitEClock() { return 0; }
int M68000_AlignReadAccess() { return 0; }
int M68000_AlignWriteAccess() { return 0; }
void M68000_FlushCaches(uint32_t, uint32_t) {}
void M68000_FlushInstrCache(uint32_t, uint32_t) {}
void M68000_FlushDataCache(uint32_t, uint32_t) {}
uint8_t M68000_DmaAddressHighMask() { return 0x3F; }
void M68000_ChangeCpuFreq() {}
