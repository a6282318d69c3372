// Device access to emulated memory: big-endian reads and writes of the bank
// storage without device side effects, bus errors or cycles, the checked
// copy of DMA transfers, region checks, the RAM part of the memory snapshot
// and the TOS system variables set after a TOS load.
#pragma once

#include <cstdint>

// Reads and writes through the storage of the address's bank. A byte in a
// bank without storage (void, bus error, dummy) reads 0 and ignores writes;
// an access that runs past its bank's storage is served byte by byte.
uint8_t STMemory_ReadByte(uint32_t address);
uint16_t STMemory_ReadWord(uint32_t address);
uint32_t STMemory_ReadLong(uint32_t address);
void STMemory_WriteByte(uint32_t address, uint8_t value);
void STMemory_WriteWord(uint32_t address, uint16_t value);
void STMemory_WriteLong(uint32_t address, uint32_t value);

// Host pointers and region checks
uint8_t *STMemory_AddrToHostPtr(uint32_t address);
bool STMemory_CheckRegion(uint32_t address, uint32_t size, uint32_t area_mask);
bool STMemory_IsBusErrorRegion(uint32_t address);

// DMA into RAM: false when the range is not wholly RAM (the RAM part is
// still copied).
bool STMemory_CopyChecked(uint32_t address, const uint8_t *source, uint32_t length, const char *name);

// Snapshot and TOS start-up. The connected-drives mask: the drive bits
// ($4C2) of the last set-up with one bit per GEMDOS host drive; TOS takes
// it over at its initialisation.
extern uint32_t ConnectedDriveMask;
// The memory block of a snapshot: the ST RAM and TT RAM sizes, ST RAM, the
// 2 MB from $E00000 (ROM, IDE window, cartridge, I/O image), then TT RAM.
void STMemory_MemorySnapShot_Capture(bool save);
void STMemory_SetupSystemVars();

// Reads of the CPU core's disassembler and exception code
uint32_t debug_peek_byte(uint32_t address);
uint32_t debug_peek_word(uint32_t address);
uint32_t debug_peek_long(uint32_t address);
uint32_t debug_peek_iword(uint32_t address);
uint32_t debug_peek_ilong(uint32_t address);
