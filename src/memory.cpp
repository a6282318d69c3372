// Placeholder bodies; being implemented.
#include "memory.h"

MemoryBank *MemoryBankMap[MEMORY_BANKS];
uint8_t BankTimingClass[MEMORY_BANKS];
uint8_t BankCacheable[MEMORY_BANKS];
uint8_t *AtariMemory = nullptr;
uint32_t STRamSize = 0x80000;

void Memory_Init() {}
void Memory_UnInit() {}
void Memory_InitMap(uint32_t, uint32_t, uint32_t) {}
void Memory_MapBanks(MemoryBank *, int, int, uint32_t) {}
void Memory_MapBanksClass(MemoryBank *, int, int, uint32_t, uint8_t, uint8_t) {}
void Memory_FreeTTRam() {}
bool memory_region_bus_error(uint32_t) { return false; }
