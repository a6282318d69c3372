// Memory snapshot files: the whole machine state in one gzip stream, a
// version header, one block per stateful component in a fixed order and an
// end marker. Saving and restoring run the same component functions, each
// transferring its fields in the same order in both directions.
#pragma once

#include <cstdint>

// Little-endian fields of a block that a component reads whole before it
// takes any value over (so that a refused block changes nothing).
inline void MemorySnapShot_StoreLE(uint8_t *p, uint64_t value, int bytes)
{
	for (int i = 0; i < bytes; i++)
		p[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint64_t MemorySnapShot_LoadLE(const uint8_t *p, int bytes)
{
	uint64_t value = 0;
	for (int i = 0; i < bytes; i++)
		value |= uint64_t{p[i]} << (8 * i);
	return value;
}

// Versions of the blocks' layout, in the header after the program version:
// 1, the first; 2, the memory block holds TT RAM.
constexpr uint8_t MEMORY_SNAPSHOT_VERSION_FIRST = 1;
constexpr uint8_t MEMORY_SNAPSHOT_VERSION_TT_RAM = 2;
constexpr uint8_t MEMORY_SNAPSHOT_VERSION = MEMORY_SNAPSHOT_VERSION_TT_RAM; // what a save writes

// Whole files
void MemorySnapShot_SaveFile(const char *file, bool confirm);
void MemorySnapShot_RestoreFile(const char *file, bool confirm);

// The stream: open (writes or checks the header) and close. A save is
// written to a temporary file in the same folder and renamed over the target
// only when every transfer succeeded. CloseFile returns false when any
// transfer failed.
bool MemorySnapShot_OpenFile(const char *file, bool save, bool confirm);
bool MemorySnapShot_CloseFile();

// Transfers of the component functions: writes when saving, reads when
// restoring, nothing without an open stream. A short transfer marks the
// snapshot failed; a short read zero-fills what it could not read.
// Multi-byte values are little-endian.
bool MemorySnapShot_Transfer(void *data, int size); // false when not every byte moved
void MemorySnapShot_Skip(int size);                 // forward by size bytes
void MemorySnapShot_PutU8(uint8_t value);
void MemorySnapShot_PutU16(uint16_t value);
void MemorySnapShot_PutU32(uint32_t value);
void MemorySnapShot_PutU64(uint64_t value);
uint8_t MemorySnapShot_GetU8();   // 0 after a short read
uint16_t MemorySnapShot_GetU16();
uint32_t MemorySnapShot_GetU32();
uint64_t MemorySnapShot_GetU64();

// The layout version of the stream in progress: what a save writes, what
// the header of a restore gave.
int MemorySnapShot_Version();

// A component that reads a value no save could have written marks the
// restore failed instead of using it; the final message reports it.
void MemorySnapShot_MarkFailed();
bool MemorySnapShot_HasFailed();
// After a save asked for during the run (debugger, shortcut, dialog): a
// snapshot that could not be written is said again at the end of the run,
// which then does not end as a success.
void MemorySnapShot_NoteIfNotSaved(const char *file);
