// The memory map: the nine bank records, their access functions, and the
// placement of the banks for every RAM size, ROM address and addressing mode.
#include "memory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "cpu/cpuconfig.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/mmu040.h"
#include "gui/control.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "storage/ide.h"

MemoryBank *MemoryBankMap[MEMORY_BANKS];
alignas(32) MemoryWindow memory_window = {0, 0, nullptr, 0, 0}; // one cache line
uint8_t BankTimingClass[MEMORY_BANKS];
uint8_t BankCacheable[MEMORY_BANKS];
// The 16 MB image is one fixed array for the program's lifetime, so every
// component can reach it from the start (snapshot blocks, device access)
// without an allocation that could fail or dangle.
alignas(64) static uint8_t AtariMemoryImage[ATARI_MEMORY_SIZE + MEMORY_PADDING];
uint8_t *AtariMemory = AtariMemoryImage;
uint32_t STRamSize = MEMORY_ST_RAM_MIN;

uint8_t *rom_memory = nullptr;
uint8_t *ide_memory = nullptr;
uint8_t *io_memory = nullptr;
uint8_t *tt_memory = nullptr;
uint32_t st_mem_size = 0;
uint32_t tt_mem_size = 0;
bool bank_map_24bit = true;
Log_Throttle illegal_access_messages = {"Suppressing further messages about illegal memory accesses.\n"};
Log_Throttle bus_error_reports = {"Suppressing further reports of bus errors.\n"};

namespace {

constexpr uint32_t ADDRESS_24BIT_MASK = 0xFFFFFF;
constexpr uint32_t TT_RAM_START = 0x01000000;
constexpr uint32_t ROM_START_E00000 = 0xE00000;
constexpr uint32_t ROM_START_FC0000 = 0xFC0000;
constexpr uint32_t ROM_AREA_SIZE = 0x1F0000; // 0xE00000-0xFEFFFF
constexpr uint32_t IDE_START = 0xF00000;
constexpr uint32_t IO_START = 0xFF0000;
constexpr uint32_t SYS_PROTECTED_END = 0x7FF; // last byte of the supervisor-only area
constexpr uint32_t SYS_RESET_VECTORS_END = 7; // last byte of the two reset vectors

// Throttled message of an illegal access: 50 per map build, then one line
// that says the rest are suppressed. None for the CPU's read of its
// instruction stream ahead of need, which holds the fault: no access
// happened that the program asked for (cpu/faults.h).
void IllegalAccessMessage(const char *text, uint32_t address)
{
	if (CpuReadingAhead())
		return;
	Log_Throttled(illegal_access_messages, LOG_WARN, "%s at %08lx\n", text, static_cast<unsigned long>(address));
}

void ReadBusError(uint32_t address, int size)
{
	M68000_ReportBusError(address, true, size, M68000_FC_DATA);
}

void WriteBusError(uint32_t address, int size)
{
	M68000_ReportBusError(address, false, size, M68000_FC_DATA);
}

uint8_t *ReportXlate(const char *bank, uint32_t address)
{
	Log_Throttled(illegal_access_messages, LOG_WARN, "Your Atari program just did something terribly stupid: %s($%x)\n",
	              bank, address);
	return AtariMemory + (address & ADDRESS_24BIT_MASK);
}

// ST RAM: the 24-bit image at address & 0xFFFFFF.
uint8_t *StRam(uint32_t address) { return AtariMemory + (address & ADDRESS_24BIT_MASK); }

uint32_t StMem_lget(uint32_t address) { return Memory_LoadBE32(StRam(address)); }
uint32_t StMem_wget(uint32_t address) { return Memory_LoadBE16(StRam(address)); }
uint32_t StMem_bget(uint32_t address) { return *StRam(address); }
void StMem_lput(uint32_t address, uint32_t value) { Memory_StoreBE32(StRam(address), value); }
void StMem_wput(uint32_t address, uint32_t value) { Memory_StoreBE16(StRam(address), value); }
void StMem_bput(uint32_t address, uint32_t value) { *StRam(address) = static_cast<uint8_t>(value); }
uint8_t *StMem_xlate(uint32_t address) { return StRam(address); }
bool StMem_check(uint32_t address, uint32_t size)
{
	return uint64_t{address & ADDRESS_24BIT_MASK} + size <= st_mem_size;
}

// System area (bank 0): the first 2 KB belong to the supervisor, and the
// reset vectors at 0-7 are read-only even for it.
// The access's privilege decides, which is the CPU's state unless the
// instruction names another space (MOVES).
bool UserInProtectedArea(uint32_t address) { return address <= SYS_PROTECTED_END && !m68k_access_supervisor(); }

uint32_t SysMem_lget(uint32_t bus)
{
	const uint32_t address = bus & ADDRESS_24BIT_MASK;
	if (UserInProtectedArea(address)) {
		ReadBusError(Memory_BusAddress(bus), 4);
		return 0;
	}
	return Memory_LoadBE32(AtariMemory + address);
}

uint32_t SysMem_wget(uint32_t bus)
{
	const uint32_t address = bus & ADDRESS_24BIT_MASK;
	// The blitter reads the protected area freely.
	if (UserInProtectedArea(address) && BusMode == BUS_MODE_CPU) {
		ReadBusError(Memory_BusAddress(bus), 2);
		return 0;
	}
	return Memory_LoadBE16(AtariMemory + address);
}

uint32_t SysMem_bget(uint32_t bus)
{
	const uint32_t address = bus & ADDRESS_24BIT_MASK;
	if (UserInProtectedArea(address)) {
		ReadBusError(Memory_BusAddress(bus), 1);
		return 0;
	}
	return AtariMemory[address];
}

void SysMem_lput(uint32_t bus, uint32_t value)
{
	const uint32_t address = bus & ADDRESS_24BIT_MASK;
	if (address <= SYS_RESET_VECTORS_END || UserInProtectedArea(address)) {
		WriteBusError(Memory_BusAddress(bus), 4);
		return;
	}
	Memory_StoreBE32(AtariMemory + address, value);
}

void SysMem_wput(uint32_t bus, uint32_t value)
{
	const uint32_t address = bus & ADDRESS_24BIT_MASK;
	if (address <= SYS_RESET_VECTORS_END) {
		// The blitter's writes to the reset vectors vanish without a fault.
		if (BusMode == BUS_MODE_CPU)
			WriteBusError(Memory_BusAddress(bus), 2);
		return;
	}
	if (UserInProtectedArea(address) && BusMode == BUS_MODE_CPU) {
		WriteBusError(Memory_BusAddress(bus), 2);
		return;
	}
	Memory_StoreBE16(AtariMemory + address, value);
}

void SysMem_bput(uint32_t bus, uint32_t value)
{
	const uint32_t address = bus & ADDRESS_24BIT_MASK;
	if (address <= SYS_RESET_VECTORS_END || UserInProtectedArea(address)) {
		WriteBusError(Memory_BusAddress(bus), 1);
		return;
	}
	AtariMemory[address] = static_cast<uint8_t>(value);
}

// TT RAM: its own buffer from 0x01000000.
uint8_t *TtRam(uint32_t address) { return tt_memory + (address - TT_RAM_START); }

uint32_t TtMem_lget(uint32_t address) { return Memory_LoadBE32(TtRam(address)); }
uint32_t TtMem_wget(uint32_t address) { return Memory_LoadBE16(TtRam(address)); }
uint32_t TtMem_bget(uint32_t address) { return *TtRam(address); }
void TtMem_lput(uint32_t address, uint32_t value) { Memory_StoreBE32(TtRam(address), value); }
void TtMem_wput(uint32_t address, uint32_t value) { Memory_StoreBE16(TtRam(address), value); }
void TtMem_bput(uint32_t address, uint32_t value) { *TtRam(address) = static_cast<uint8_t>(value); }
uint8_t *TtMem_xlate(uint32_t address) { return TtRam(address); }
bool TtMem_check(uint32_t address, uint32_t size)
{
	return uint64_t{address - TT_RAM_START} + size <= tt_mem_size;
}

// ROM and cartridge: the 2 MB from 0xE00000; writes fault.
uint8_t *Rom(uint32_t address) { return rom_memory + ((address - ROM_START_E00000) & ADDRESS_24BIT_MASK); }

uint32_t RomMem_lget(uint32_t address) { return Memory_LoadBE32(Rom(address)); }
uint32_t RomMem_wget(uint32_t address) { return Memory_LoadBE16(Rom(address)); }
uint32_t RomMem_bget(uint32_t address) { return *Rom(address); }
void RomMem_lput(uint32_t address, uint32_t)
{
	IllegalAccessMessage("Illegal ROMmem lput", address);
	WriteBusError(address, 4);
}
void RomMem_wput(uint32_t address, uint32_t)
{
	IllegalAccessMessage("Illegal ROMmem wput", address);
	WriteBusError(address, 2);
}
void RomMem_bput(uint32_t address, uint32_t)
{
	IllegalAccessMessage("Illegal ROMmem bput", address);
	WriteBusError(address, 1);
}
uint8_t *RomMem_xlate(uint32_t address) { return Rom(address); }
bool RomMem_check(uint32_t address, uint32_t size)
{
	return uint64_t{(address - ROM_START_E00000) & ADDRESS_24BIT_MASK} + size <= ROM_AREA_SIZE;
}

// I/O page: the register dispatch; the image holds the last byte of each register.
uint8_t *IoMem_xlate(uint32_t address) { return io_memory + (address & 0xFFFF); }
bool IoMem_check(uint32_t address, uint32_t size) { return uint64_t{address & 0xFFFF} + size <= 0x10000; }

// IDE window: the IDE controller's register functions (storage/ide.cpp)
uint8_t *IdeMem_xlate(uint32_t address) { return ide_memory + (address & 0xFFFF); }
bool IdeMem_check(uint32_t address, uint32_t size) { return uint64_t{address & 0xFFFF} + size <= 0x10000; }

// Void memory: unpopulated RAM space, silent.
uint32_t VoidMem_get(uint32_t) { return 0; }
void VoidMem_put(uint32_t, uint32_t) {}
uint8_t *VoidMem_xlate(uint32_t address) { return ReportXlate("VoidMem_xlate", address); }
bool VoidMem_check(uint32_t address, uint32_t)
{
	IllegalAccessMessage("Void memory check", address);
	return false;
}

// Bus-error memory: nothing answers, the CPU takes a bus error.
uint32_t BusErrMem_lget(uint32_t address)
{
	IllegalAccessMessage("Bus error lget", address);
	ReadBusError(address, 4);
	return 0;
}
uint32_t BusErrMem_wget(uint32_t address)
{
	IllegalAccessMessage("Bus error wget", address);
	ReadBusError(address, 2);
	return 0;
}
uint32_t BusErrMem_bget(uint32_t address)
{
	IllegalAccessMessage("Bus error bget", address);
	ReadBusError(address, 1);
	return 0;
}
void BusErrMem_lput(uint32_t address, uint32_t)
{
	IllegalAccessMessage("Bus error lput", address);
	WriteBusError(address, 4);
}
void BusErrMem_wput(uint32_t address, uint32_t)
{
	IllegalAccessMessage("Bus error wput", address);
	WriteBusError(address, 2);
}
void BusErrMem_bput(uint32_t address, uint32_t)
{
	IllegalAccessMessage("Bus error bput", address);
	WriteBusError(address, 1);
}
uint8_t *BusErrMem_xlate(uint32_t address) { return ReportXlate("BusErrMem_xlate", address); }
bool BusErrMem_check(uint32_t address, uint32_t)
{
	IllegalAccessMessage("Bus error check", address);
	return false;
}

// Dummy bank: what no placement covers (the ROM ranges of a TOS loaded
// into RAM); every access is reported under the throttle.
uint32_t Dummy_get(char size, uint32_t address)
{
	Log_Throttled(illegal_access_messages, LOG_WARN, "Illegal %cget at %08x PC=%x\n", size, address,
	              m68k_getpc());
	return 0;
}
void Dummy_put(char size, uint32_t address, uint32_t value)
{
	Log_Throttled(illegal_access_messages, LOG_WARN, "Illegal %cput at %08x=%08x PC=%x\n", size, address,
	              value, m68k_getpc());
}
uint32_t Dummy_lget(uint32_t address) { return Dummy_get('l', address); }
uint32_t Dummy_wget(uint32_t address) { return Dummy_get('w', address); }
uint32_t Dummy_bget(uint32_t address) { return Dummy_get('b', address); }
void Dummy_lput(uint32_t address, uint32_t value) { Dummy_put('l', address, value); }
void Dummy_wput(uint32_t address, uint32_t value) { Dummy_put('w', address, value); }
void Dummy_bput(uint32_t address, uint32_t value) { Dummy_put('b', address, value); }
uint8_t *Dummy_xlate(uint32_t address) { return ReportXlate("dummy_xlate", address); }
bool Dummy_check(uint32_t, uint32_t) { return false; }

// The bank records. Instruction fetches use the data read functions.
MemoryBank st_mem_bank = {
	StMem_lget, StMem_wget, StMem_bget, StMem_lput, StMem_wput, StMem_bput,
	StMem_xlate, StMem_check, nullptr, "st_mem", "ST memory",
	StMem_lget, StMem_wget, BANK_RAM, ADDRESS_24BIT_MASK, 0,
	BANK_DIRECT_READ | BANK_DIRECT_WRITE,
};
MemoryBank sys_mem_bank = {
	SysMem_lget, SysMem_wget, SysMem_bget, SysMem_lput, SysMem_wput, SysMem_bput,
	StMem_xlate, StMem_check, nullptr, "sys_mem", "Sys memory",
	SysMem_lget, SysMem_wget, BANK_RAM, ADDRESS_24BIT_MASK, 0,
	0,
};
MemoryBank tt_mem_bank = {
	TtMem_lget, TtMem_wget, TtMem_bget, TtMem_lput, TtMem_wput, TtMem_bput,
	TtMem_xlate, TtMem_check, nullptr, "tt_mem", "TT memory",
	TtMem_lget, TtMem_wget, BANK_RAM, 0xFFFFFFFF, TT_RAM_START,
	BANK_DIRECT_READ | BANK_DIRECT_WRITE,
};
MemoryBank rom_mem_bank = {
	RomMem_lget, RomMem_wget, RomMem_bget, RomMem_lput, RomMem_wput, RomMem_bput,
	RomMem_xlate, RomMem_check, nullptr, "rom_mem", "ROM memory",
	RomMem_lget, RomMem_wget, BANK_ROM, ADDRESS_24BIT_MASK, ROM_START_E00000,
	BANK_DIRECT_READ,
};
MemoryBank io_mem_bank = {
	IoMem_lget, IoMem_wget, IoMem_bget, IoMem_lput, IoMem_wput, IoMem_bput,
	IoMem_xlate, IoMem_check, nullptr, "io_mem", "IO memory",
	IoMem_lget, IoMem_wget, BANK_IO, 0xFFFF, IO_START,
	0,
};
MemoryBank ide_mem_bank = {
	IDE_Mem_lget, IDE_Mem_wget, IDE_Mem_bget, IDE_Mem_lput, IDE_Mem_wput, IDE_Mem_bput,
	IdeMem_xlate, IdeMem_check, nullptr, "ide_mem", "IDE memory",
	IDE_Mem_lget, IDE_Mem_wget, BANK_IO, 0xFFFF, IDE_START,
	0,
};
MemoryBank void_mem_bank = {
	VoidMem_get, VoidMem_get, VoidMem_get, VoidMem_put, VoidMem_put, VoidMem_put,
	VoidMem_xlate, VoidMem_check, nullptr, "void_mem", "Void memory",
	VoidMem_get, VoidMem_get, BANK_NONE, 0, 0,
	0,
};
MemoryBank bus_err_mem_bank = {
	BusErrMem_lget, BusErrMem_wget, BusErrMem_bget, BusErrMem_lput, BusErrMem_wput, BusErrMem_bput,
	BusErrMem_xlate, BusErrMem_check, nullptr, "bus_err_mem", "BusError memory",
	BusErrMem_lget, BusErrMem_wget, BANK_NONE, 0, 0,
	0,
};
MemoryBank dummy_bank = {
	Dummy_lget, Dummy_wget, Dummy_bget, Dummy_lput, Dummy_wput, Dummy_bput,
	Dummy_xlate, Dummy_check, nullptr, nullptr, nullptr,
	Dummy_lget, Dummy_wget, BANK_NONE, 0, 0,
	0,
};

void SetStorage(MemoryBank &bank, uint8_t *base, uint32_t mask, uint32_t start)
{
	bank.host_base = base;
	bank.mask = mask;
	bank.start = start;
}

uint32_t AlignTo64K(uint32_t size)
{
	return static_cast<uint32_t>((uint64_t{size} + 0xFFFF) & ~uint64_t{0xFFFF});
}

void FillWithDummy()
{
	for (int i = 0; i < MEMORY_BANKS; i++) {
		MemoryBankMap[i] = &dummy_bank;
		BankTimingClass[i] = 1;
		BankCacheable[i] = 0;
	}
}

// A bank whose entries may form the window: storage read and written in place.
bool WindowBank(const MemoryBank *bank)
{
	return bank != nullptr && bank->host_base != nullptr &&
	       (bank->direct & (BANK_DIRECT_READ | BANK_DIRECT_WRITE)) == (BANK_DIRECT_READ | BANK_DIRECT_WRITE);
}

// For every address of map entry `entry` the bank's offset address - start
// is at least 0 and passes the mask unchanged: its pointer is linear there.
bool LinearEntry(const MemoryBank *bank, int entry)
{
	const uint32_t first = static_cast<uint32_t>(entry) << 16;
	if (first < bank->start)
		return false;
	const uint32_t low = first - bank->start, high = low + 0xFFFF;
	// The bits set in some offset of [low, high]: above the highest bit in
	// which the two ends differ, those of high; from that bit down, all of
	// them (each is set in some offset between the two ends).
	const uint32_t varying = 0xFFFFFFFFu >> __builtin_clz(low ^ high);
	return ((high | varying) & ~bank->mask) == 0;
}

// Map placement without the window update, for the steps of a map build.
void MapEntries(MemoryBank *bank, int first, int count, uint32_t real_size)
{
	if (bank == nullptr || first < 0 || count <= 0 || first >= MEMORY_BANKS)
		return;
	if (count > MEMORY_BANKS - first)
		count = MEMORY_BANKS - first;
	if (real_size != 0 && real_size > static_cast<uint64_t>(count) << 16)
		core_log_printf("Broken mapping, size=%x, realsize=%x\nStart is %x\n",
		                static_cast<uint32_t>(count) << 16, real_size, static_cast<uint32_t>(first) << 16);

	const uint8_t timing_class = BankTimingClass[first];
	const uint8_t cacheable = BankCacheable[first];
	const int mirrors = (first < 256 && bank_map_24bit) ? 256 : 1;
	for (int k = 0; k < mirrors; k++) {
		for (int i = first; i < first + count; i++) {
			const int entry = i + 256 * k;
			if (entry >= MEMORY_BANKS)
				break;
			MemoryBankMap[entry] = bank;
			BankTimingClass[entry] = timing_class;
			BankCacheable[entry] = cacheable;
		}
	}
}

// The class bytes of a placement, then the placement.
void MapEntriesClass(MemoryBank *bank, int first, int count, uint32_t real_size, uint8_t timing_class,
                     uint8_t cacheable)
{
	if (first < 0 || count <= 0 || first >= MEMORY_BANKS)
		return;
	const int last = first + count < MEMORY_BANKS ? first + count : MEMORY_BANKS;
	for (int i = first; i < last; i++) {
		BankTimingClass[i] = timing_class;
		BankCacheable[i] = cacheable;
	}
	MapEntries(bank, first, count, real_size);
}

void FreeTtBuffer()
{
	if (tt_memory != nullptr) {
		free(tt_memory);
		tt_memory = nullptr;
	}
	tt_mem_bank.host_base = nullptr;
}

// A placement with real size 0, for the steps of the map build.
void Place(MemoryBank &bank, int first, int count, uint8_t timing_class, uint8_t cacheable)
{
	MapEntriesClass(&bank, first, count, 0, timing_class, cacheable);
}

// Completed cycles (memory.h): the cycles, and the pages that answer
// through a completion bank while they are installed, each with its own
// bank. A page is a map entry's number on a 32-bit map, its number within
// the 16 MB image on a 24-bit map (where the entry's 255 mirrors answer
// alike).
constexpr int COMPLETED_CYCLES_MAX = 64; // a MOVEM.L of 16 registers moves 32 words
struct HeldCycle {
	CompletedCycle cycle;
	bool served;
};
struct CompletionPage {
	uint32_t page;
	MemoryBank *own;
	MemoryBank bank;
};
HeldCycle completed_cycles[COMPLETED_CYCLES_MAX];
int completed_cycle_count = 0;
CompletionPage completion_pages[COMPLETED_CYCLES_MAX];
int completion_page_count = 0; // non-zero while installed

uint32_t CompletionPageOf(uint32_t address) { return Memory_BusAddress(address) >> 16; }

// The installed completion page of `page`; null if none.
const CompletionPage *FindCompletionPage(uint32_t page)
{
	for (int i = 0; i < completion_page_count; i++)
		if (completion_pages[i].page == page)
			return &completion_pages[i];
	return nullptr;
}

const MemoryBank *OwnBank(uint32_t address)
{
	const CompletionPage *p = FindCompletionPage(CompletionPageOf(address));
	return p != nullptr ? p->own : &dummy_bank;
}

// The cycle an access completes: the first one not served yet of its
// address, direction and width, marked served; null if none.
const CompletedCycle *TakeCompletedCycle(uint32_t address, bool write, int size)
{
	const uint32_t at = Memory_BusAddress(address);
	for (int i = 0; i < completed_cycle_count; i++) {
		HeldCycle &held = completed_cycles[i];
		if (!held.served && Memory_BusAddress(held.cycle.address) == at && held.cycle.write == write &&
		    held.cycle.byte == (size == 1)) {
			held.served = true;
			return &held.cycle;
		}
	}
	return nullptr;
}

// The 68010 makes a long in two word cycles, and either may be the one
// completed: its first word (TakeCompletedCycle at the long's address), or
// its second, when the first was answered and the second faulted (the I/O
// page's register, then an unmapped word).
uint32_t Completion_lget(uint32_t address)
{
	if (const CompletedCycle *c = TakeCompletedCycle(address, false, 4))
		return static_cast<uint32_t>(c->data) << 16 | get_word(address + 2);
	return get_word(address) << 16 | get_word(address + 2);
}
uint32_t Completion_wget(uint32_t address)
{
	if (const CompletedCycle *c = TakeCompletedCycle(address, false, 2))
		return c->data;
	return OwnBank(address)->wget(address);
}
uint32_t Completion_bget(uint32_t address)
{
	if (const CompletedCycle *c = TakeCompletedCycle(address, false, 1))
		return c->data & 0xFFu;
	return OwnBank(address)->bget(address);
}
void Completion_lput(uint32_t address, uint32_t value)
{
	if (!TakeCompletedCycle(address, true, 4))
		put_word(address, value >> 16);
	put_word(address + 2, value & 0xFFFF);
}
void Completion_wput(uint32_t address, uint32_t value)
{
	if (!TakeCompletedCycle(address, true, 2))
		OwnBank(address)->wput(address, value);
}
void Completion_bput(uint32_t address, uint32_t value)
{
	if (!TakeCompletedCycle(address, true, 1))
		OwnBank(address)->bput(address, value);
}

// How the CPU splits an access that straddles two map entries, and what a
// bus error in one of its cycles reports.
enum class StraddleSplit {
	Words,      // 68000/68010: a long in two word cycles
	BusSizing,  // 68020/68030: a byte at an odd address, words, a last byte;
	            // each cycle's size signals tell the bytes still to transfer
	Parts,      // 68040/68060: aligned parts, a byte at an odd address, words,
	            // a last byte; a fault in a later part is the whole access's
	            // (its start, MA)
};
StraddleSplit SplitOfCpu()
{
	switch (current_cpu_config.cpu_model) {
	case 68020:
	case 68030:
		return StraddleSplit::BusSizing;
	case 68040:
	case 68060:
		return StraddleSplit::Parts;
	default:
		return StraddleSplit::Words;
	}
}

// The 68040's frame without its MMU takes the fault address from the CPU's
// own record: it names the access the fault status was amended for.
void NameStraddleFault()
{
	if (current_cpu_config.mmu_model == 0)
		AddressErrorInfo.fault_e3 = regs.mmu_fault_addr;
}

// One cycle; with dynamic bus sizing a bus error there reports the bytes left.
template <class Access>
uint32_t StraddleCycle(StraddleSplit split, uint32_t left, Access access)
{
	if (split != StraddleSplit::BusSizing)
		return access();
	const CpuFirstCycleScope signals(static_cast<int>(left));
	return access();
}

uint32_t MapGetByte(uint32_t address) { return get_byte(address); }
uint32_t MapGetWord(uint32_t address) { return get_word(address); }
void MapPutByte(uint32_t address, uint32_t value) { put_byte(address, value); }
void MapPutWord(uint32_t address, uint32_t value) { put_word(address, value); }

// The map entries of a page: the one, or on a 24-bit map the page and its mirrors.
template <typename Visit>
void ForEachEntryOf(uint32_t page, Visit visit)
{
	const int mirrors = bank_map_24bit ? 256 : 1;
	for (int k = 0; k < mirrors; k++)
		visit(static_cast<int>(page) + 256 * k);
}

} // namespace

void Memory_UpdateWindow()
{
	// The longest run of window entries of one bank; the first of equal runs.
	int best_first = 0, best_count = 0;
	for (int i = 0; i < MEMORY_BANKS;) {
		const MemoryBank *bank = MemoryBankMap[i];
		if (!WindowBank(bank) || !LinearEntry(bank, i)) {
			i++;
			continue;
		}
		const int first = i;
		while (i < MEMORY_BANKS && MemoryBankMap[i] == bank && LinearEntry(bank, i))
			i++;
		if (i - first > best_count) {
			best_first = first;
			best_count = i - first;
		}
	}
	if (best_count == 0) {
		memory_window = {0, 0, nullptr, 0, 0};
		return;
	}
	const MemoryBank *bank = MemoryBankMap[best_first];
	const uint32_t lo = static_cast<uint32_t>(best_first) << 16;
	// A run of all 65536 entries would be 4 GB: the last byte stays out.
	const uint32_t size = best_count == MEMORY_BANKS ? 0xFFFFFFFF : static_cast<uint32_t>(best_count) << 16;
	memory_window = {lo, size, bank->host_base + (lo - bank->start), size - 1, size - 3};
}

// (Judged by the fetch functions, which the copy of the bank that holds a
// 68010's completed cycles keeps too.)
uint32_t Memory_SupervisorBytes(const MemoryBank *bank)
{
	return bank->wgeti == SysMem_wget ? SYS_PROTECTED_END + 1 : 0;
}

bool Memory_EntriesJoin(uint32_t address)
{
	const uint32_t last = address | 0xFFFF, next = last + 1;
	const MemoryBank *bank = Memory_GetBank(last);
	if (Memory_GetBank(next) != bank)
		return false;
	// A bank of functions answers alike on all its entries (a hole, unused
	// RAM space); one accessed in place must have its storage run on.
	if (bank->direct == 0)
		return true;
	return Memory_DirectPointer(bank, last) + 1 == Memory_DirectPointer(bank, next);
}

bool Memory_AnyCpuCycle(uint32_t address, uint32_t size, bool (*test)(uint32_t address, uint32_t bytes))
{
	// (The 68000 and 68010 make a word at an odd address only in the fast
	// mode, where no address error stops it: in two byte cycles.)
	const bool odd_word = size == 2 && (address & 1);
	const bool splits = SplitOfCpu() == StraddleSplit::Parts ? (size == 4 && (address & 3)) || odd_word
	                                                         : size == 4 || odd_word;
	if (!splits)
		return false;
	bool any = false;
	Memory_ForEachPortCycle(address, size,
	                        [&](uint32_t at, uint32_t bytes, uint32_t) { any = any || test(at, bytes); });
	return any;
}

uint32_t Memory_StraddleRead(uint32_t address, uint32_t size, MemoryCycleRead byte, MemoryCycleRead word)
{
	const StraddleSplit split = SplitOfCpu();
	uint32_t value = 0;
	const auto cycles = [&] {
		Memory_ForEachPortCycle(address, size, [&](uint32_t at, uint32_t bytes, uint32_t left) {
			const uint32_t part = StraddleCycle(split, left, [&] { return bytes == 1 ? byte(at) : word(at); });
			value = value << (8 * bytes) | part;
		});
	};
	if (split != StraddleSplit::Parts) {
		cycles();
		return value;
	}
	try {
		cycles();
	} catch (const CpuFault &) {
		if (regs.mmu_fault_addr != address)
			mmu_amend_later_part_read(address);
		NameStraddleFault();
		throw;
	}
	return value;
}

void Memory_StraddleWrite(uint32_t address, uint32_t size, uint32_t value, MemoryCycleWrite byte,
                          MemoryCycleWrite word)
{
	const StraddleSplit split = SplitOfCpu();
	const auto cycles = [&] {
		Memory_ForEachPortCycle(address, size, [&](uint32_t at, uint32_t bytes, uint32_t left) {
			const uint32_t part = value >> (8 * (left - bytes));
			StraddleCycle(split, left, [&] {
				bytes == 1 ? byte(at, part & 0xFF) : word(at, part & 0xFFFF);
				return 0u;
			});
		});
	};
	if (split != StraddleSplit::Parts) {
		cycles();
		return;
	}
	try {
		cycles();
	} catch (const CpuFault &) {
		mmu_amend_write(address, value, size == 4 ? MMU_SIZE_LONG : MMU_SIZE_WORD);
		NameStraddleFault();
		throw;
	}
}

uint32_t Memory_StraddleGet(uint32_t address, uint32_t size)
{
	return Memory_StraddleRead(address, size, MapGetByte, MapGetWord);
}

void Memory_StraddlePut(uint32_t address, uint32_t size, uint32_t value)
{
	Memory_StraddleWrite(address, size, value, MapPutByte, MapPutWord);
}

bool Memory_AddCompletedCycle(const CompletedCycle &cycle)
{
	if (completed_cycle_count == COMPLETED_CYCLES_MAX)
		return false;
	completed_cycles[completed_cycle_count++] = {cycle, false};
	return true;
}

void Memory_InstallCompletedCycles()
{
	Memory_RemoveCompletedCycles();
	bool window = false;
	for (int i = 0; i < completed_cycle_count; i++) {
		completed_cycles[i].served = false;
		const uint32_t page = CompletionPageOf(completed_cycles[i].cycle.address);
		if (FindCompletionPage(page) != nullptr)
			continue;
		CompletionPage &p = completion_pages[completion_page_count++];
		p.page = page;
		p.own = MemoryBankMap[page];
		p.bank = *p.own;
		p.bank.lget = Completion_lget;
		p.bank.wget = Completion_wget;
		p.bank.bget = Completion_bget;
		p.bank.lput = Completion_lput;
		p.bank.wput = Completion_wput;
		p.bank.bput = Completion_bput;
		// Fetches, translations and checks keep the own bank's functions.
		p.bank.direct = 0; // every data access through the functions above
		window = window || WindowBank(p.own);
		ForEachEntryOf(page, [&](int entry) {
			if (MemoryBankMap[entry] == p.own)
				MemoryBankMap[entry] = &p.bank;
		});
	}
	if (window)
		Memory_UpdateWindow();
}

void Memory_RemoveCompletedCycles()
{
	bool window = false;
	for (int i = 0; i < completion_page_count; i++) {
		CompletionPage &p = completion_pages[i];
		window = window || WindowBank(p.own);
		// (An entry mapped anew since is left as it is.)
		ForEachEntryOf(p.page, [&](int entry) {
			if (MemoryBankMap[entry] == &p.bank)
				MemoryBankMap[entry] = p.own;
		});
	}
	completion_page_count = 0;
	if (window)
		Memory_UpdateWindow();
}

void Memory_DropCompletedCycles()
{
	Memory_RemoveCompletedCycles();
	completed_cycle_count = 0;
}

int Memory_CompletedCycleCount() { return completed_cycle_count; }

bool Memory_SetSTRamSize(uint32_t bytes)
{
	if (bytes < MEMORY_ST_RAM_MIN || bytes > MEMORY_ST_RAM_MAX)
		return false;
	STRamSize = bytes;
	return true;
}

bool Memory_ValidTTRamSize(uint64_t bytes)
{
	return bytes <= MEMORY_TT_RAM_MAX;
}

void Memory_Init()
{
	// Until the first map build every access is reported by the dummy bank.
	if (MemoryBankMap[0] == nullptr) {
		FillWithDummy();
		Memory_UpdateWindow();
	}
}

void Memory_UnInit()
{
	Memory_FreeTTRam();
	rom_memory = ide_memory = io_memory = nullptr;
	SetStorage(st_mem_bank, nullptr, ADDRESS_24BIT_MASK, 0);
	SetStorage(sys_mem_bank, nullptr, ADDRESS_24BIT_MASK, 0);
	SetStorage(rom_mem_bank, nullptr, ADDRESS_24BIT_MASK, ROM_START_E00000);
	SetStorage(io_mem_bank, nullptr, 0xFFFF, IO_START);
	SetStorage(ide_mem_bank, nullptr, 0xFFFF, IDE_START);
	completion_page_count = 0;
	completed_cycle_count = 0;
	for (auto &entry : MemoryBankMap)
		entry = nullptr;
	Memory_UpdateWindow();
}

void Memory_MapBanks(MemoryBank *bank, int first, int count, uint32_t real_size)
{
	MapEntries(bank, first, count, real_size);
	Memory_UpdateWindow();
}

void Memory_MapBanksClass(MemoryBank *bank, int first, int count, uint32_t real_size,
                          uint8_t timing_class, uint8_t cacheable)
{
	MapEntriesClass(bank, first, count, real_size, timing_class, cacheable);
	Memory_UpdateWindow();
}

void Memory_FreeTTRam()
{
	FreeTtBuffer();
	Memory_UpdateWindow(); // a window into the buffer closes with it
}

void Memory_InitMap(uint32_t st_ram_size, uint32_t tt_ram_size, uint32_t rom_start)
{
	Memory_Init();
	// Every entry is placed afresh: no completion bank stays in the map.
	completion_page_count = 0;
	completed_cycle_count = 0;

	// 1. Addressing mode, storage pointers, sizes. Sizes outside what the
	// machine can hold (a damaged snapshot or configuration) are brought
	// into range so that no placement runs past the map or the image.
	bank_map_24bit = current_cpu_config.address_24bit != 0;
	rom_memory = AtariMemory + ROM_START_E00000;
	ide_memory = AtariMemory + IDE_START;
	io_memory = AtariMemory + IO_START;
	if (st_ram_size < MEMORY_ST_RAM_MIN)
		st_ram_size = MEMORY_ST_RAM_MIN;
	if (st_ram_size > MEMORY_ST_RAM_MAX)
		st_ram_size = MEMORY_ST_RAM_MAX;
	if (!Memory_ValidTTRamSize(tt_ram_size))
		tt_ram_size = MEMORY_TT_RAM_MAX;
	st_mem_size = AlignTo64K(st_ram_size);
	tt_mem_size = AlignTo64K(tt_ram_size);

	// 2. Everything unmapped; RAM banks take their storage.
	FillWithDummy();
	SetStorage(st_mem_bank, AtariMemory, ADDRESS_24BIT_MASK, 0);
	SetStorage(sys_mem_bank, AtariMemory, ADDRESS_24BIT_MASK, 0);
	void_mem_bank.host_base = nullptr;
	bus_err_mem_bank.host_base = nullptr;
	dummy_bank.host_base = nullptr;

	// 3.-6. Low 14 MB: system area, RAM space without RAM, bus errors,
	// then the ST RAM over them up to its end.
	Place(sys_mem_bank, 0x00, 1, 1, 1);
	Place(void_mem_bank, 0x08, 0x40 - 0x08, 1, 0);
	Place(bus_err_mem_bank, 0x40, 0xE0 - 0x40, 1, 0);
	Place(st_mem_bank, 0x01, static_cast<int>(st_mem_size >> 16) - 1, 1, 1);

	// 7. TT RAM, only with 32-bit addressing. A buffer left from an earlier
	// build is released first so that a rebuild never leaks it. Nothing
	// answers from 16 MB up to the copy of the low 16 MB at the top (the TT's
	// VME window at $FE000000 without a VME card included): the bus times
	// out and the CPU takes a bus error there.
	FreeTtBuffer();
	if (bank_map_24bit) {
		tt_mem_size = 0;
	} else {
		Place(bus_err_mem_bank, 0x0100, 0xFF00 - 0x0100, 1, 0);
		if (tt_mem_size != 0) {
			tt_memory = static_cast<uint8_t *>(malloc(size_t{tt_mem_size} + MEMORY_PADDING));
			if (tt_memory != nullptr) {
				// Only the padding is cleared; TT RAM starts with whatever
				// the host gave, as real RAM does.
				std::memset(tt_memory + tt_mem_size, 0, MEMORY_PADDING);
				SetStorage(tt_mem_bank, tt_memory, 0xFFFFFFFF, TT_RAM_START);
				Place(tt_mem_bank, 0x0100, static_cast<int>(tt_mem_size >> 16), 0, 3);
			} else {
				core_log_printf("can't allocate %d MB for TT RAM\n", static_cast<int>(tt_mem_size >> 20));
				tt_mem_size = 0;
			}
		}
	}

	// 8. TOS ROM at one of its two addresses; the other range faults.
	if (rom_start == ROM_START_FC0000) {
		Place(rom_mem_bank, 0xFC, 3, 4, 1);
		Place(bus_err_mem_bank, 0xE0, 0x10, 1, 0);
	} else if (rom_start == ROM_START_E00000) {
		Place(rom_mem_bank, 0xE0, 0x10, 4, 1);
		Place(bus_err_mem_bank, 0xFC, 3, 1, 0);
	} else {
		core_log_printf("Illegal ROM memory start!\n");
	}

	// 9.-12. Cartridge, I/O page, IDE window, and the gap between them.
	Place(rom_mem_bank, 0xFA, 2, 4, 1);
	SetStorage(rom_mem_bank, rom_memory, ADDRESS_24BIT_MASK, ROM_START_E00000);
	Place(io_mem_bank, 0xFF, 1, 4, 0);
	SetStorage(io_mem_bank, io_memory, 0xFFFF, IO_START);
	Place(ide_mem_bank, 0xF0, 1, 1, 0);
	SetStorage(ide_mem_bank, ide_memory, 0xFFFF, IDE_START);
	Place(bus_err_mem_bank, 0xF1, 0xFA - 0xF1, 1, 0);

	// 13. With 32-bit addressing the low 16 MB appear again at the top.
	if (!bank_map_24bit) {
		for (int i = 0; i < 0x100; i++) {
			MemoryBankMap[0xFF00 + i] = MemoryBankMap[i];
			BankTimingClass[0xFF00 + i] = BankTimingClass[i];
			BankCacheable[0xFF00 + i] = BankCacheable[i];
		}
	}

	// 14. Not for a map a guest's remote line rebuilds (an option, a
	// restore): a loop of them would start the counts afresh.
	if (!Control_RemoteActive()) {
		Log_ThrottleRefill(illegal_access_messages);
		Log_ThrottleRefill(bus_error_reports);
	}
	Memory_UpdateWindow();
}

bool memory_region_bus_error(uint32_t address)
{
	return Memory_GetBank(address) == &bus_err_mem_bank;
}
