// The I/O register space 0xFF8000-0xFFFFFF: per-byte read and write handler
// tables built from the machine's register map, the state of the access in
// progress, and the bus errors of unmapped registers.
//
// The registers' current bytes live in the I/O image, the top 32 KB of
// AtariMemory: a write stores the value there before the handlers run, a
// read returns what is there after they ran.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Accesses from the io_mem bank (address as the CPU put it on the bus)
uint32_t IoMem_lget(uint32_t address);
uint32_t IoMem_wget(uint32_t address);
uint32_t IoMem_bget(uint32_t address);
void IoMem_lput(uint32_t address, uint32_t value);
void IoMem_wput(uint32_t address, uint32_t value);
void IoMem_bput(uint32_t address, uint32_t value);

// The register space and its handler tables, one entry per byte. IoMem_Init
// builds them and notes from them where an access runs a handler (the first
// byte of each register it reaches) and where a long may have to be made in
// its bus cycles; code that changes them afterwards (tests) keeps those
// notes, or takes new ones with IoMem_NoteHandlers.
constexpr uint32_t IOMEM_START = 0xFF8000;
constexpr uint32_t IOMEM_SIZE = 0x8000;
using IoMemHandler = void (*)();
extern IoMemHandler IoMemReadHandlers[IOMEM_SIZE];  // indexed by address - IOMEM_START
extern IoMemHandler IoMemWriteHandlers[IOMEM_SIZE];
void IoMem_NoteHandlers();

// State of the access in progress, set before the handlers run. The
// handlers are given the bus cycle they serve as their access: the CPU's
// whole access, or one of the cycles it makes it in (a write over several
// registers reaches them in its cycles: a long through the 16-bit port in
// two words, a word at an odd address in two bytes). An access's place in
// its instruction's timing is the CPU's access's.
extern uint32_t IoAccessBusAddress;     // the address the CPU put on the bus for it (32 bits)
extern uint32_t IoAccessCpuAddress;     // address of the CPU's access (24 bits)
extern int IoMemCpuAccessSize;          // its size: 1, 2 or 4
extern uint32_t IoAccessBaseAddress;    // address of the bus cycle served (24 bits)
extern uint32_t IoAccessCurrentAddress; // byte the running handler serves
extern int IoMemAccessSize;             // size of the bus cycle served: 1, 2 or 4
extern int IoMemBusErrorCount;          // handler calls of that cycle that reported a bus error
extern int IoMemAccessIndex;            // position of this access within its instruction
extern int64_t IoMemLastAccessClock;    // CPU clock at the previous I/O access
extern int IoMemFalconBusMode;          // Falcon 0xFF8007 bit 5: 1 = STE-compatible bus off

// A bus error of the access in progress at the register address `address`,
// reported at the address on the bus: the registers decode 24 address bits,
// and on a 32-bit map the page answers at $00FF8000 and again at $FFFF8000,
// the CPU's frame naming the one it used.
void IoMem_ReportBusError(uint32_t address, bool read, int size);

// Start-up, machine changes, snapshot
void IoMem_Init();
void IoMem_UnInit();
void IoMem_SetFalconBusMode(int flag);
void IoMem_MemorySnapShot_Capture(bool save);

// Generic register handlers
void IoMem_PlainRead();        // the register reads back what was last written
void IoMem_PlainWrite();
void IoMem_VoidRead();         // unused bytes of the access read 0xFF
void IoMem_VoidReadZero();     // unused bytes of the access read 0x00
void IoMem_VoidWrite();
void IoMem_BusErrorReadEven(); // unassigned bytes: count a bus error, read 0xFF
void IoMem_BusErrorReadOdd();
void IoMem_BusErrorWriteEven();
void IoMem_BusErrorWriteOdd();

// Registers without a device of their own
void IoMemTable_MegaSteSpeedWrite();    // 0xFF8E21: Mega STE CPU speed
void IoMemTable_TTDipSwitchesRead();    // 0xFF9200 (TT)
void IoMemTable_FalconDipSwitchesRead();// 0xFF9200 (Falcon)
void IoMemTable_FalconBusControlWrite();// 0xFF8007: bus mode and CPU speed
void IoMemTable_WordOnlyRead();         // Falcon registers that fault on byte accesses
void IoMemTable_WordOnlyWrite();
void IoMemTable_ByteOnlyRead();         // Falcon registers that fault on wider accesses
void IoMemTable_ByteOnlyWrite();
void IoMemTable_DummyDspToggle7Read();  // 0xFFA201 with the dummy DSP
void IoMemTable_DummyDspInvertRead();   // 0xFFA202 with the dummy DSP

// The machines' register maps: rows of bytes start .. start + size - 1
struct IoMemTabEntry {
	uint32_t start;
	uint32_t size;
	IoMemHandler read;
	IoMemHandler write;
};
extern const std::array<IoMemTabEntry, 139> IoMemTable_ST;     // ST, Mega ST
extern const std::array<IoMemTabEntry, 192> IoMemTable_STE;    // STE, Mega STE
extern const std::array<IoMemTabEntry, 131> IoMemTable_TT;
extern const std::array<IoMemTabEntry, 233> IoMemTable_Falcon;
