// Memory banks and the bank map: one MemoryBank pointer per 64 KB of the
// 32-bit address space. Every CPU and device access first tests the direct
// window (one run of plain RAM, read and written in place with one compare);
// outside it the access looks up its bank by address >> 16: plain RAM and
// ROM banks are read and written inline (a mask, one load or store and a
// byte swap), everything else through the bank's access functions.
#pragma once

#include <cstdint>
#include <cstring>

#include "log.h"

// Area types of a bank (MemoryBank::flags)
constexpr uint32_t BANK_RAM = 0x01;
constexpr uint32_t BANK_ROM = 0x02;
constexpr uint32_t BANK_IO = 0x08;
constexpr uint32_t BANK_NONE = 0x10;

// Inline access allowed (MemoryBank::direct): the access is a plain load or
// store at host_base + ((address - start) & mask), with no side effects.
constexpr uint8_t BANK_DIRECT_READ = 0x01;
constexpr uint8_t BANK_DIRECT_WRITE = 0x02;

struct MemoryBank {
	uint32_t (*lget)(uint32_t address);             // 32-bit read
	uint32_t (*wget)(uint32_t address);             // 16-bit read, zero-extended
	uint32_t (*bget)(uint32_t address);             // 8-bit read, zero-extended
	void (*lput)(uint32_t address, uint32_t value); // 32-bit write
	void (*wput)(uint32_t address, uint32_t value); // 16-bit write (low 16 bits)
	void (*bput)(uint32_t address, uint32_t value); // 8-bit write (low 8 bits)
	uint8_t *(*xlate)(uint32_t address);            // host address of an emulated address
	bool (*check)(uint32_t address, uint32_t size); // bytes lie in the bank's storage
	uint8_t *host_base;                             // storage, null where there is none
	const char *label;
	const char *name;
	uint32_t (*lgeti)(uint32_t address);            // 32-bit instruction fetch
	uint32_t (*wgeti)(uint32_t address);            // 16-bit instruction fetch
	uint32_t flags;                                 // BANK_RAM, BANK_ROM, BANK_IO, BANK_NONE
	uint32_t mask;                                  // offset mask of the storage
	uint32_t start;                                 // first emulated address of the storage
	uint8_t direct;                                 // BANK_DIRECT_READ / BANK_DIRECT_WRITE
};

// The map and its per-bank class bytes
constexpr int MEMORY_BANKS = 65536;
extern MemoryBank *MemoryBankMap[MEMORY_BANKS];
extern uint8_t BankTimingClass[MEMORY_BANKS]; // 0/4 fixed cost, 1/2 cycle-exact bus wrappers
extern uint8_t BankCacheable[MEMORY_BANKS];   // non-zero: 68020/68030 caches may hold it

// Emulated memory: the 16 MB 24-bit image (big-endian), TT RAM apart.
// Both buffers carry a few bytes of padding past their end, so that a
// long access at the very last byte stays inside the host allocation.
constexpr uint32_t ATARI_MEMORY_SIZE = 0x1000000;
constexpr uint32_t MEMORY_PADDING = 8;
extern uint8_t *AtariMemory;
extern uint32_t STRamSize; // ST RAM size of the current boot in bytes
extern uint8_t *rom_memory; // AtariMemory + 0xE00000: ROM, IDE window, cartridge, I/O page
extern uint8_t *ide_memory; // AtariMemory + 0xF00000
extern uint8_t *io_memory;  // AtariMemory + 0xFF0000
extern uint8_t *tt_memory;  // TT RAM buffer, null when none is allocated

// RAM sizes the machine can hold
constexpr uint32_t MEMORY_ST_RAM_MIN = 0x80000;   // 512 KB
constexpr uint32_t MEMORY_ST_RAM_MAX = 0xE00000;  // 14 MB, up to the ROM area
constexpr uint32_t MEMORY_TT_RAM_MAX = 256u << 20; // 256 MB

// Sizes and state of the current map
extern uint32_t st_mem_size;  // ST RAM size aligned up to 64 KB
extern uint32_t tt_mem_size;  // TT RAM size aligned up to 64 KB; 0 without TT RAM
extern bool bank_map_24bit;   // the map was built for 24-bit addressing
// The address the CPU put on the bus for `address`: 24 bits of it on a
// 24-bit map (a fault names no more), all 32 on a 32-bit one.
inline uint32_t Memory_BusAddress(uint32_t address) { return bank_map_24bit ? address & 0xFFFFFF : address; }
// Messages a guest can repeat at every access (an access where nothing
// answers, the CPU's report of each bus error) are throttled warnings of the
// log: each throttle lets 50 through per map build and machine reset, the
// last one followed by a line that the rest are suppressed. The banks, the
// I/O page and the device checks share one; the CPU's bus-error reports,
// which follow the bank's own line, have their own.
extern Log_Throttle illegal_access_messages; // the banks', the I/O page's
extern Log_Throttle bus_error_reports;       // the CPU's report of each bus error

// Big-endian helpers for host buffers
inline uint32_t Memory_LoadBE32(const uint8_t *p)
{
	uint32_t v;
	std::memcpy(&v, p, 4);
	return __builtin_bswap32(v);
}
inline uint32_t Memory_LoadBE16(const uint8_t *p)
{
	uint16_t v;
	std::memcpy(&v, p, 2);
	return __builtin_bswap16(v);
}
inline void Memory_StoreBE32(uint8_t *p, uint32_t v)
{
	v = __builtin_bswap32(v);
	std::memcpy(p, &v, 4);
}
inline void Memory_StoreBE16(uint8_t *p, uint32_t v)
{
	uint16_t w = __builtin_bswap16(static_cast<uint16_t>(v));
	std::memcpy(p, &w, 2);
}

inline MemoryBank *Memory_GetBank(uint32_t address) { return MemoryBankMap[address >> 16]; }
// The bytes at the start of a bank's 64 KB entry that only the supervisor
// reaches: the first 2 KB of the system bank (at 0, and at each 16 MB
// mirror of a 24-bit map), where an access in user state takes a bus
// error; 0 for every other bank.
uint32_t Memory_SupervisorBytes(const MemoryBank *bank);
inline uint8_t *Memory_DirectPointer(const MemoryBank *b, uint32_t address)
{
	return b->host_base + ((address - b->start) & b->mask);
}

// The direct window: the longest run of map entries of one bank with direct
// reads and writes in which the bank's pointer is linear in the address
// (host_base + ((address - start) & mask) == host_base + (address - start)),
// so that address lo + k is the byte host[k] for every k < size. It is
// worked out again whenever the map changes; size 0 when no run qualifies.
// A word or long is served from it only when all its bytes lie inside
// (word_end = size - 1, long_end = size - 3): one that runs past its end
// reaches the next entry, which answers for its own bytes. Whoever writes
// MemoryBankMap, or the storage of a mapped bank, without the functions
// below calls Memory_UpdateWindow.
struct MemoryWindow {
	uint32_t lo;
	uint32_t size;
	uint8_t *host;
	uint32_t word_end; // offsets below it start a word inside the window
	uint32_t long_end; // offsets below it start a long inside the window
};
extern MemoryWindow memory_window;
void Memory_UpdateWindow();

// Offset of an address in the window; not below memory_window.size when the
// address lies outside (one unsigned compare covers both ends).
inline uint32_t Memory_WindowOffset(uint32_t address) { return address - memory_window.lo; }

// Accesses that straddle two map entries. Each map entry answers for the
// bytes of its own 64 KB: a word or long whose last byte lies in the next
// entry is made in the bus cycles the CPU splits it into when the two
// entries do not answer as one (RAM followed by a hole, a device, another
// bank), so that the cycle that reaches the hole takes the bus error with
// its own address, after the cycles before it (a write's first part) are
// done: two words on the 68000/68010; on the 68020/68030 a byte at an odd
// address, words and a last byte, each cycle's size signals telling the
// bytes still to transfer (dynamic bus sizing), which a bus error reports;
// on the 68040/68060 the same cycles as their aligned parts, a fault in a
// later part reported for the whole access as a page crossing's is. Where
// both entries answer as one (one bank, its storage running on) the access
// is made whole.
inline bool Memory_ReachesNextEntry(uint32_t address, uint32_t size)
{
	return (address & 0xFFFF) > 0x10000 - size;
}
bool Memory_EntriesJoin(uint32_t address); // the entry of address and the next answer as one
// The access is made in its cycles: it reaches the next entry, and the two
// answer apart.
inline bool Memory_Straddles(uint32_t address, uint32_t size)
{
	return Memory_ReachesNextEntry(address, size) && !Memory_EntriesJoin(address);
}
// The bus cycles of an access of `size` bytes at `address` through a
// 16-bit port, in address order: `cycle(address, bytes, bytes_left)`. Every
// CPU makes the same ones (the 68020/68030 on a 16-bit port): a long at an
// odd address is a byte, a word and a byte, at an even one two words, and a
// word at an odd address two bytes.
template <class Cycle>
void Memory_ForEachPortCycle(uint32_t address, uint32_t size, Cycle cycle)
{
	for (uint32_t done = 0; done < size;) {
		const uint32_t at = address + done, left = size - done;
		const uint32_t bytes = (at & 1) || left == 1 ? 1 : 2;
		cycle(at, bytes, left);
		done += bytes;
	}
}
// The cycles of a straddling read or write of `size` bytes through the
// given byte and word accesses (a read's value assembled high byte first).
using MemoryCycleRead = uint32_t (*)(uint32_t address);
using MemoryCycleWrite = void (*)(uint32_t address, uint32_t value);
uint32_t Memory_StraddleRead(uint32_t address, uint32_t size, MemoryCycleRead byte, MemoryCycleRead word);
void Memory_StraddleWrite(uint32_t address, uint32_t size, uint32_t value, MemoryCycleWrite byte,
                          MemoryCycleWrite word);
// Whether the CPU makes an access of `size` bytes at `address` in more than
// one bus cycle through a 16-bit port, as above (a long, or a word at an
// odd address, on the 68000-68030, the 68000/68010 making that word only in
// the fast mode; a misaligned one on the 68040/68060, whose aligned long is
// one cycle), and `test(address, bytes)` holds for one of those cycles. The
// I/O page judges an access by its cycles when one of them finds nothing
// there (iomem.cpp).
bool Memory_AnyCpuCycle(uint32_t address, uint32_t size, bool (*test)(uint32_t address, uint32_t bytes));
// A word or long that straddles two entries (Memory_Straddles), through the
// map in its cycles.
uint32_t Memory_StraddleGet(uint32_t address, uint32_t size);
void Memory_StraddlePut(uint32_t address, uint32_t size, uint32_t value);

// Accesses through the map (CPU access sets, bus wrappers, devices)
inline uint32_t get_long(uint32_t address)
{
	const uint32_t offset = Memory_WindowOffset(address);
	if (offset < memory_window.long_end) [[likely]]
		return Memory_LoadBE32(memory_window.host + offset);
	if (Memory_Straddles(address, 4)) [[unlikely]]
		return Memory_StraddleGet(address, 4);
	const MemoryBank *b = Memory_GetBank(address);
	if (b->direct & BANK_DIRECT_READ)
		return Memory_LoadBE32(Memory_DirectPointer(b, address));
	return b->lget(address);
}
inline uint32_t get_word(uint32_t address)
{
	const uint32_t offset = Memory_WindowOffset(address);
	if (offset < memory_window.word_end) [[likely]]
		return Memory_LoadBE16(memory_window.host + offset);
	if (Memory_Straddles(address, 2)) [[unlikely]]
		return Memory_StraddleGet(address, 2);
	const MemoryBank *b = Memory_GetBank(address);
	if (b->direct & BANK_DIRECT_READ)
		return Memory_LoadBE16(Memory_DirectPointer(b, address));
	return b->wget(address);
}
inline uint32_t get_byte(uint32_t address)
{
	const uint32_t offset = Memory_WindowOffset(address);
	if (offset < memory_window.size) [[likely]]
		return memory_window.host[offset];
	const MemoryBank *b = Memory_GetBank(address);
	if (b->direct & BANK_DIRECT_READ)
		return *Memory_DirectPointer(b, address);
	return b->bget(address);
}
inline void put_long(uint32_t address, uint32_t value)
{
	const uint32_t offset = Memory_WindowOffset(address);
	if (offset < memory_window.long_end) [[likely]] {
		Memory_StoreBE32(memory_window.host + offset, value);
		return;
	}
	if (Memory_Straddles(address, 4)) [[unlikely]] {
		Memory_StraddlePut(address, 4, value);
		return;
	}
	const MemoryBank *b = Memory_GetBank(address);
	if (b->direct & BANK_DIRECT_WRITE)
		Memory_StoreBE32(Memory_DirectPointer(b, address), value);
	else
		b->lput(address, value);
}
inline void put_word(uint32_t address, uint32_t value)
{
	const uint32_t offset = Memory_WindowOffset(address);
	if (offset < memory_window.word_end) [[likely]] {
		Memory_StoreBE16(memory_window.host + offset, value);
		return;
	}
	if (Memory_Straddles(address, 2)) [[unlikely]] {
		Memory_StraddlePut(address, 2, value);
		return;
	}
	const MemoryBank *b = Memory_GetBank(address);
	if (b->direct & BANK_DIRECT_WRITE)
		Memory_StoreBE16(Memory_DirectPointer(b, address), value);
	else
		b->wput(address, value);
}
inline void put_byte(uint32_t address, uint32_t value)
{
	const uint32_t offset = Memory_WindowOffset(address);
	if (offset < memory_window.size) [[likely]] {
		memory_window.host[offset] = static_cast<uint8_t>(value);
		return;
	}
	const MemoryBank *b = Memory_GetBank(address);
	if (b->direct & BANK_DIRECT_WRITE)
		*Memory_DirectPointer(b, address) = static_cast<uint8_t>(value);
	else
		b->bput(address, value);
}

// Building the map
void Memory_Init();     // fills the map with the dummy bank until the first build
void Memory_UnInit();
void Memory_InitMap(uint32_t st_ram_size, uint32_t tt_ram_size, uint32_t rom_start);
void Memory_MapBanks(MemoryBank *bank, int first, int count, uint32_t real_size);
void Memory_MapBanksClass(MemoryBank *bank, int first, int count, uint32_t real_size,
                          uint8_t timing_class, uint8_t cacheable);
void Memory_FreeTTRam();
// Nothing answers at the address: every access there ends in a bus error
// and has no other effect.
bool memory_region_bus_error(uint32_t address);

// Bus cycles that software completed in the CPU's place: a 68010's bus
// error handler that sets RR in its format 8 frame has done the faulted
// cycle itself, a read with the data it left in the frame's data input
// buffer. While they are installed, each 64 KB page that holds one (with
// its mirrors on a 24-bit map) answers through a completion bank: the
// first access of a cycle's address, direction and width (a word cycle
// also takes a long's first word) is served from the record, a read with
// its data and a write as done, once per installation; every other access
// and every fetch goes to the page's own bank. The banks keep the page's
// storage and area type, so a stream or a device that reads the page in
// place reads what the page's own bank would give. A map build drops them.
struct CompletedCycle {
	uint32_t address; // the address the bank saw
	uint16_t data;    // a read's data (a byte's in the low half)
	bool write;
	bool byte;
};
bool Memory_AddCompletedCycle(const CompletedCycle &cycle); // false when no room is left
void Memory_InstallCompletedCycles();  // every cycle served once more from here on
void Memory_RemoveCompletedCycles();   // the pages' own banks back, the cycles kept
void Memory_DropCompletedCycles();     // the pages' own banks back, no cycle left
int Memory_CompletedCycleCount();

// RAM sizes from a snapshot or the configuration: the setter refuses a size
// outside 512 KB .. 14 MB and leaves STRamSize unchanged; a TT RAM size is
// valid up to 256 MB.
bool Memory_SetSTRamSize(uint32_t bytes);
bool Memory_ValidTTRamSize(uint64_t bytes);
