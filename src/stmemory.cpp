// Device access to emulated memory: the emulator's own view of RAM, ROM and
// the I/O image, bypassing the bank functions and thus their side effects.
#include "stmemory.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "configuration.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "tos.h"
#include "storage/floppy.h"
#include "storage/gemdos.h"
#include "video/vdi.h"

// Every guest call that names memory outside RAM tells it: the line is throttled.
static Log_Throttle ram_range_lines = {"RAM range lines: further reports suppressed until the next reset."};

uint32_t ConnectedDriveMask = 0;

namespace {

// Host address of `size` bytes at `address` when all of them lie in the
// storage of the address's bank; null otherwise. Banks without storage
// are never asked for their check, which would report the access.
uint8_t *StoragePointer(uint32_t address, uint32_t size)
{
	const MemoryBank *bank = Memory_GetBank(address);
	if (bank->host_base == nullptr || !bank->check(address, size))
		return nullptr;
	return bank->host_base + (bank->mask & (address - (bank->start & bank->mask)));
}

uint8_t ReadStorageByte(uint32_t address)
{
	const uint8_t *p = StoragePointer(address, 1);
	return p != nullptr ? *p : 0;
}

void WriteStorageByte(uint32_t address, uint8_t value)
{
	uint8_t *p = StoragePointer(address, 1);
	if (p != nullptr)
		*p = value;
}

// An access that does not fit in one bank's storage: each byte on its own.
uint32_t ReadStorageBytes(uint32_t address, int size)
{
	uint32_t value = 0;
	for (int i = 0; i < size; i++)
		value = (value << 8) | ReadStorageByte(address + i);
	return value;
}

void WriteStorageBytes(uint32_t address, int size, uint32_t value)
{
	for (int i = size - 1; i >= 0; i--) {
		WriteStorageByte(address + i, static_cast<uint8_t>(value));
		value >>= 8;
	}
}

void FlagsMismatch(uint32_t flags, uint32_t mask)
{
	Log_Throttled(illegal_access_messages, LOG_WARN, "pBank flags mismatch: 0x%x & 0x%x (RAM = 0x%x)\n", flags,
	              mask, BANK_RAM);
}

// Memory controller byte by nMemorySize 0-4; larger sizes give 0x0F.
constexpr std::array<uint8_t, 5> MemoryControllerBytes = {0x01, 0x05, 0x02, 0x06, 0x0A};

// Falcon 0xFF8006: RAM bits by nMemorySize, monitor bits by nMonitorType.
uint8_t FalconMemoryBits(int megabytes)
{
	switch (megabytes) {
	case 14: return 0x26;
	case 8:  return 0x24;
	case 4:  return 0x16;
	case 2:  return 0x14;
	case 1:  return 0x06;
	default: return 0x04;
	}
}
constexpr std::array<uint8_t, 4> FalconMonitorBits = {0x00, 0x40, 0x80, 0xC0}; // mono, RGB, VGA, TV

constexpr uint32_t SCREEN_SIZE = 0x8000;
constexpr uint32_t RAM_TEST_BLOCK = 0x20000;
constexpr uint32_t TT_RAM_START = 0x01000000;

// Screen memory below the top of ST RAM: 32 KB, or a bigger extended VDI
// screen, at the size the VDI screen was given (the configured size can be
// smaller: a 1-plane width of 320 becomes 384). A screen larger than the RAM
// itself takes all of it rather than putting memtop below 0.
uint32_t ScreenSize(bool ext_vdi, uint32_t ram_size)
{
	if (!ext_vdi)
		return SCREEN_SIZE;
	const int64_t width = VDIWidth;
	const int64_t height = VDIHeight;
	if (width <= 0 || height <= 0)
		return SCREEN_SIZE;
	const uint64_t vdi_size = static_cast<uint64_t>(width * height / 8) * static_cast<uint64_t>(VDIPlanes);
	if (vdi_size <= 0x7FFF)
		return SCREEN_SIZE;
	return vdi_size < ram_size ? static_cast<uint32_t>(vdi_size) : ram_size;
}

// Whether a snapshot's RAM size is the one of the machine it is restored
// into; a size that differs is said with both sizes.
bool RamSizeMatches(const char *ram, uint32_t saved, uint32_t machine)
{
	if (saved == machine)
		return true;
	Log_Print(LOG_ERROR, "The memory state holds %u KB of %s RAM, its machine has %u KB: not restored.\n",
	          saved >> 10, ram, machine >> 10);
	return false;
}

} // namespace

uint8_t STMemory_ReadByte(uint32_t address)
{
	return ReadStorageByte(address);
}

uint16_t STMemory_ReadWord(uint32_t address)
{
	if (const uint8_t *p = StoragePointer(address, 2))
		return static_cast<uint16_t>(Memory_LoadBE16(p));
	return static_cast<uint16_t>(ReadStorageBytes(address, 2));
}

uint32_t STMemory_ReadLong(uint32_t address)
{
	if (const uint8_t *p = StoragePointer(address, 4))
		return Memory_LoadBE32(p);
	return ReadStorageBytes(address, 4);
}

void STMemory_WriteByte(uint32_t address, uint8_t value)
{
	WriteStorageByte(address, value);
	M68000_FlushCaches(address, 1);
}

void STMemory_WriteWord(uint32_t address, uint16_t value)
{
	if (uint8_t *p = StoragePointer(address, 2))
		Memory_StoreBE16(p, value);
	else
		WriteStorageBytes(address, 2, value);
	M68000_FlushCaches(address, 2);
}

void STMemory_WriteLong(uint32_t address, uint32_t value)
{
	if (uint8_t *p = StoragePointer(address, 4))
		Memory_StoreBE32(p, value);
	else
		WriteStorageBytes(address, 4, value);
	M68000_FlushCaches(address, 4);
}

uint8_t *STMemory_AddrToHostPtr(uint32_t address)
{
	if (Config.System.bAddressSpace24)
		address &= 0xFFFFFF;
	return Memory_GetBank(address)->xlate(address);
}

bool STMemory_CheckRegion(uint32_t address, uint32_t size, uint32_t area_mask)
{
	const MemoryBank *bank = Memory_GetBank(address);
	if ((bank->flags & area_mask) == 0) {
		FlagsMismatch(bank->flags, area_mask);
		return false;
	}
	return bank->check(address, size);
}

bool STMemory_IsBusErrorRegion(uint32_t address)
{
	return memory_region_bus_error(address);
}

bool STMemory_CopyChecked(uint32_t address, const uint8_t *source, uint32_t length, const char *name)
{
	const MemoryBank *bank = Memory_GetBank(address);
	if ((bank->flags & BANK_RAM) && bank->host_base != nullptr && bank->check(address, length)) {
		if (length != 0)
			std::memcpy(StoragePointer(address, length), source, length);
		return true;
	}

	if ((bank->flags & BANK_RAM) == 0)
		FlagsMismatch(bank->flags, BANK_RAM);
	Log_Throttled(ram_range_lines, LOG_WARN, "Invalid '%s' RAM range 0x%x+%i!\n", name, address,
	              static_cast<int>(length));

	// Keep what fits: each byte goes into RAM when its own bank holds it.
	// The bytes refused are told once for the whole transfer, which may be
	// megabytes long.
	bool told = (bank->flags & BANK_RAM) == 0;
	for (uint32_t i = 0; i < length; i++) {
		const uint32_t byte_address = address + i;
		const MemoryBank *byte_bank = Memory_GetBank(byte_address);
		if ((byte_bank->flags & BANK_RAM) == 0) {
			if (!told)
				FlagsMismatch(byte_bank->flags, BANK_RAM);
			told = true;
			continue;
		}
		if (byte_bank->host_base != nullptr && byte_bank->check(byte_address, 1))
			*StoragePointer(byte_address, 1) = source[i];
	}
	return false;
}

void STMemory_MemorySnapShot_Capture(bool save)
{
	// The sizes travel first, ST RAM's then TT RAM's, so that a restore reads
	// as many bytes as were saved. A restore finds the map already built for
	// the snapshot's configuration: an ST RAM or TT RAM size other than that
	// map's (a damaged or edited file) fails the restore before any byte of
	// memory is written, each size saying what it held. Snapshots of the
	// first layout hold no TT RAM.
	const bool holds_tt_ram = MemorySnapShot_Version() >= MEMORY_SNAPSHOT_VERSION_TT_RAM;
	if (save) {
		MemorySnapShot_PutU32(STRamSize);
		MemorySnapShot_PutU32(tt_mem_size);
	} else {
		const uint32_t st_size = MemorySnapShot_GetU32();
		const uint32_t tt_size = holds_tt_ram ? MemorySnapShot_GetU32() : tt_mem_size;
		const bool st_fits = RamSizeMatches("ST", st_size, STRamSize);
		const bool tt_fits = RamSizeMatches("TT", tt_size, tt_mem_size);
		if (!st_fits || !tt_fits) {
			MemorySnapShot_MarkFailed();
			return;
		}
	}
	MemorySnapShot_Transfer(AtariMemory, static_cast<int>(STRamSize));
	MemorySnapShot_Transfer(AtariMemory + 0xE00000, 0x200000);
	if (holds_tt_ram)
		MemorySnapShot_Transfer(tt_memory, static_cast<int>(tt_mem_size));
	else if (tt_mem_size != 0)
		Log_AlertDlg(LOG_WARN, "This memory state was saved before snapshots held TT RAM:\n"
		                       "the %u KB of TT RAM were not restored.", tt_mem_size >> 10);
}

void STMemory_SetupSystemVars()
{
	const int memory_size = Config.Memory.nMemorySize;
	const int machine = Config.System.nModelType;
	const bool emutos = TosImageIsEmuTos;
	const uint32_t ram_size = STRamSize <= MEMORY_ST_RAM_MAX ? STRamSize : MEMORY_ST_RAM_MAX;

	// 1. Clear the RAM; a TOS image loaded into RAM keeps its own range.
	if (TosImageIsRamTos) {
		const uint32_t tos_start = TosImageAddress < ram_size ? TosImageAddress : ram_size;
		const uint64_t tos_end = std::min<uint64_t>(uint64_t{TosImageAddress} + TosImageSize, ram_size);
		std::memset(AtariMemory, 0, tos_start);
		std::memset(AtariMemory + tos_end, 0, ram_size - tos_end);
	} else {
		std::memset(AtariMemory, 0, ram_size);
	}
	M68000_FlushCaches(0, ram_size);

	// 2. The reset vectors (initial stack pointer and PC) from the image.
	STMemory_WriteLong(0, STMemory_ReadLong(TosImageAddress));
	STMemory_WriteLong(4, STMemory_ReadLong(TosImageAddress + 4));

	// 3. Values that make TOS skip its memory test.
	const bool ext_vdi = TOS_ExtVdiActive();
	const bool tt_ram = tt_memory != nullptr;
	const bool fast_boot = Config.System.bFastBoot || ext_vdi || (memory_size > 4 && !emutos) ||
	                       (machine == MACHINE_TT && Config.System.bAddressSpace24 && !emutos) ||
	                       (machine == MACHINE_FALCON && tt_ram && !emutos);
	if (fast_boot) {
		STMemory_WriteLong(0x420, 0x752019F3); // memvalid
		STMemory_WriteLong(0x43A, 0x237698AA); // memval2
		STMemory_WriteLong(0x51A, 0x5555AAAA); // memval3
		STMemory_WriteLong(0x5A4, tt_ram ? TT_RAM_START + tt_mem_size : 0); // ramtop
		STMemory_WriteLong(0x5A8, 0x1357BD13); // ramvalid
		if (machine == MACHINE_FALCON)
			STMemory_WriteByte(0xFF8007, STMemory_ReadByte(0xFF8007) | 0x40);
		else if (machine == MACHINE_TT)
			STMemory_WriteByte(0xFF8E09, STMemory_ReadByte(0xFF8E09) | 0x01);
	}

	// 4.-6. The screen at the top of ST RAM.
	const uint32_t screen_size = ScreenSize(ext_vdi, ram_size);
	uint32_t memtop = (ram_size - screen_size) & ~uint32_t{0x1FF};
	uint32_t phystop;
	if (machine == MACHINE_TT) {
		// TOS 3 finds the RAM size from phystop: a bigger screen than the
		// TT's own must look like RAM above memtop.
		const uint32_t tt_limit = VDIPlanes == 1 ? 153600 : 0x8000;
		phystop = ram_size;
		if (screen_size > tt_limit) {
			core_log_printf("WARNING: too large VDI mode for TOS v3 memory detection to work correctly!\n");
			phystop = tt_limit + memtop;
		}
	} else if (machine == MACHINE_FALCON) {
		phystop = ram_size;
	} else {
		phystop = memtop + SCREEN_SIZE;
		// TOS keeps 32 KB of screen below phystop; a bigger VDI screen goes
		// on above it, in RAM that TOS is not told of. TOS 2.06's RAM test
		// steps a block address from 0 by 128 KB and ends only when it
		// equals phystop, so phystop goes down to a 128 KB boundary and
		// memtop to 32 KB below it; the RAM above the screen's end is lost.
		const uint32_t block_phystop = phystop & ~(RAM_TEST_BLOCK - 1);
		if (screen_size > SCREEN_SIZE && block_phystop >= RAM_TEST_BLOCK) {
			phystop = block_phystop;
			memtop = phystop - SCREEN_SIZE;
		}
	}
	STMemory_WriteLong(0x436, memtop);
	STMemory_WriteLong(0x42E, phystop);
	if (ext_vdi)
		core_log_printf("VDI mode memtop: 0x%x, phystop: 0x%x (screensize: %d kB, memtop->phystop: %d kB)\n", memtop,
		                phystop, static_cast<int>((screen_size + 511) / 1024),
		                static_cast<int>((phystop - memtop + 511) / 1024));

	// 7. Memory controller configuration.
	uint8_t controller = 0x0F;
	if (memory_size <= 4)
		controller = MemoryControllerBytes[memory_size < 0 ? 0 : memory_size];
	STMemory_WriteByte(0x424, controller);
	STMemory_WriteByte(0xFF8001, controller);

	// 8. Falcon monitor and RAM configuration.
	if (machine == MACHINE_FALCON) {
		const int monitor = Config.Screen.nMonitorType;
		const uint8_t monitor_bits =
		    (monitor >= 0 && monitor < static_cast<int>(FalconMonitorBits.size())) ? FalconMonitorBits[monitor] : 0;
		STMemory_WriteByte(0xFF8006, monitor_bits | FalconMemoryBits(memory_size));
	}

	// 9. The boot drive.
	STMemory_WriteWord(0x446, static_cast<uint16_t>(BootDriveNumber));

	// 10. Connected drives: one bit per GEMDOS host drive, which TOS gets
	// at its initialisation (Glue_OpSysInit).
	ConnectedDriveMask = STMemory_ReadLong(0x4C2);
	if (GemdosDrives)
		for (const auto &drive : *GemdosDrives)
			if (drive)
				ConnectedDriveMask |= 1u << drive->drive_number;
}

uint32_t debug_peek_byte(uint32_t address) { return STMemory_ReadByte(address); }
uint32_t debug_peek_word(uint32_t address) { return STMemory_ReadWord(address); }
uint32_t debug_peek_long(uint32_t address) { return STMemory_ReadLong(address); }
uint32_t debug_peek_iword(uint32_t address) { return STMemory_ReadWord(address); }
uint32_t debug_peek_ilong(uint32_t address) { return STMemory_ReadLong(address); }
