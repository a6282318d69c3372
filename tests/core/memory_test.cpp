#include "memory.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cpu/cpuconfig.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "m68000.h"
#include "log.h"
#include "support/capture.h"
#include "support/testdata.h"

namespace {

struct BusError {
	uint32_t address;
	bool read;
	int size;
	bool operator==(const BusError &) const = default;
};
std::vector<BusError> bus_errors;
void RecordBusError(uint32_t address, bool read, int size) { bus_errors.push_back({address, read, size}); }

std::string Label(int bank)
{
	const char *label = MemoryBankMap[bank]->label;
	return label != nullptr ? label : "dummy";
}

// What the banks printed, without the CPU glue's own bus-error reports.
std::string BankMessages(const std::string &captured)
{
	std::istringstream in(captured);
	std::string line, kept;
	while (std::getline(in, line)) {
		if (line.rfind("M68000 Bus Error", 0) != 0)
			kept += line + "\n";
	}
	return kept;
}

class MemoryMap : public testing::Test {
protected:
	LogStateGuard log_state;
	void SetUp() override
	{
		// The log's warnings (the throttled fault lines) on standard error
		LogFile = stderr;
		TextLogLevel = LOG_INFO;
		Log_ResetThrottles();
		Memory_Init();
		bus_errors.clear();
		M68000_BusErrorHook = RecordBusError;
		BusMode = BUS_MODE_CPU;
		regs.s = 1;
		regs.pc = 0x1234;
	}
	void TearDown() override
	{
		M68000_BusErrorHook = nullptr;
		BusMode = BUS_MODE_CPU;
		Memory_FreeTTRam();
		current_cpu_config.address_24bit = 1;
	}
	static void Build(bool mode24, uint32_t st, uint32_t tt = 0, uint32_t rom = 0xE00000)
	{
		current_cpu_config.address_24bit = mode24;
		Memory_InitMap(st, tt, rom);
	}
};

struct MapRange {
	int first, last;
	const char *label;
	uint8_t timing, cacheable;
};
struct MapCase {
	const char *what;
	bool mode24;
	uint32_t st, tt, rom;
	std::vector<MapRange> ranges; // tile 0x00-0xFF (24-bit) or 0x0000-0xFEFF (32-bit)
};

TEST_F(MemoryMap, PlacesEveryBankWithItsClassBytes)
{
	const MapCase cases[] = {
		{"24-bit, 4 MB, ROM at 0xE00000, TT RAM asked", true, 0x400000, 16 << 20, 0xE00000, {
			{0x00, 0x00, "sys_mem", 1, 1}, {0x01, 0x3F, "st_mem", 1, 1},
			{0x40, 0xDF, "bus_err_mem", 1, 0}, {0xE0, 0xEF, "rom_mem", 4, 1},
			{0xF0, 0xF0, "ide_mem", 1, 0}, {0xF1, 0xF9, "bus_err_mem", 1, 0},
			{0xFA, 0xFB, "rom_mem", 4, 1}, {0xFC, 0xFE, "bus_err_mem", 1, 0},
			{0xFF, 0xFF, "io_mem", 4, 0}}},
		{"24-bit, 512 KB, ROM at 0xFC0000", true, 0x80000, 0, 0xFC0000, {
			{0x00, 0x00, "sys_mem", 1, 1}, {0x01, 0x07, "st_mem", 1, 1},
			{0x08, 0x3F, "void_mem", 1, 0}, {0x40, 0xDF, "bus_err_mem", 1, 0},
			{0xE0, 0xEF, "bus_err_mem", 1, 0}, {0xF0, 0xF0, "ide_mem", 1, 0},
			{0xF1, 0xF9, "bus_err_mem", 1, 0}, {0xFA, 0xFE, "rom_mem", 4, 1},
			{0xFF, 0xFF, "io_mem", 4, 0}}},
		{"24-bit, size not a multiple of 64 KB", true, 0x98000, 0, 0xFC0000, {
			{0x00, 0x00, "sys_mem", 1, 1}, {0x01, 0x09, "st_mem", 1, 1},
			{0x0A, 0x3F, "void_mem", 1, 0}, {0x40, 0xEF, "bus_err_mem", 1, 0},
			{0xF0, 0xF0, "ide_mem", 1, 0}, {0xF1, 0xF9, "bus_err_mem", 1, 0},
			{0xFA, 0xFE, "rom_mem", 4, 1}, {0xFF, 0xFF, "io_mem", 4, 0}}},
		{"24-bit, ROM address in RAM", true, 0x100000, 0, 0x00040000, {
			{0x00, 0x00, "sys_mem", 1, 1}, {0x01, 0x0F, "st_mem", 1, 1},
			{0x10, 0x3F, "void_mem", 1, 0}, {0x40, 0xDF, "bus_err_mem", 1, 0},
			{0xE0, 0xEF, "dummy", 1, 0}, {0xF0, 0xF0, "ide_mem", 1, 0},
			{0xF1, 0xF9, "bus_err_mem", 1, 0}, {0xFA, 0xFB, "rom_mem", 4, 1},
			{0xFC, 0xFE, "dummy", 1, 0}, {0xFF, 0xFF, "io_mem", 4, 0}}},
		{"32-bit, 1 MB, no TT RAM", false, 0x100000, 0, 0xE00000, {
			{0x00, 0x00, "sys_mem", 1, 1}, {0x01, 0x0F, "st_mem", 1, 1},
			{0x10, 0x3F, "void_mem", 1, 0}, {0x40, 0xDF, "bus_err_mem", 1, 0},
			{0xE0, 0xEF, "rom_mem", 4, 1}, {0xF0, 0xF0, "ide_mem", 1, 0},
			{0xF1, 0xF9, "bus_err_mem", 1, 0}, {0xFA, 0xFB, "rom_mem", 4, 1},
			{0xFC, 0xFE, "bus_err_mem", 1, 0}, {0xFF, 0xFF, "io_mem", 4, 0},
			{0x0100, 0xFEFF, "bus_err_mem", 1, 0}}},
		{"32-bit, 14 MB, 16 MB TT RAM, ROM at 0xFC0000", false, 0xE00000, 16 << 20, 0xFC0000, {
			{0x00, 0x00, "sys_mem", 1, 1}, {0x01, 0xDF, "st_mem", 1, 1},
			{0xE0, 0xEF, "bus_err_mem", 1, 0}, {0xF0, 0xF0, "ide_mem", 1, 0},
			{0xF1, 0xF9, "bus_err_mem", 1, 0}, {0xFA, 0xFE, "rom_mem", 4, 1},
			{0xFF, 0xFF, "io_mem", 4, 0}, {0x0100, 0x01FF, "tt_mem", 0, 3},
			{0x0200, 0xFEFF, "bus_err_mem", 1, 0}}},
		{"32-bit, ROM address in RAM", false, 0x200000, 0, 0x00040000, {
			{0x00, 0x00, "sys_mem", 1, 1}, {0x01, 0x1F, "st_mem", 1, 1},
			{0x20, 0x3F, "void_mem", 1, 0}, {0x40, 0xDF, "bus_err_mem", 1, 0},
			{0xE0, 0xEF, "dummy", 1, 0}, {0xF0, 0xF0, "ide_mem", 1, 0},
			{0xF1, 0xF9, "bus_err_mem", 1, 0}, {0xFA, 0xFB, "rom_mem", 4, 1},
			{0xFC, 0xFE, "dummy", 1, 0}, {0xFF, 0xFF, "io_mem", 4, 0},
			{0x0100, 0xFEFF, "bus_err_mem", 1, 0}}},
	};
	for (const MapCase &c : cases) {
		SCOPED_TRACE(c.what);
		testing::internal::CaptureStderr();
		Build(c.mode24, c.st, c.tt, c.rom);
		const std::string messages = testing::internal::GetCapturedStderr();
		EXPECT_EQ(messages, c.rom == 0xE00000 || c.rom == 0xFC0000 ? "" : "Illegal ROM memory start!\n");

		int next = 0;
		for (const MapRange &r : c.ranges) {
			ASSERT_EQ(r.first, next) << "ranges leave a gap";
			for (int bank = r.first; bank <= r.last; bank++) {
				ASSERT_EQ(Label(bank), r.label) << std::hex << bank;
				ASSERT_EQ(BankTimingClass[bank], r.timing) << std::hex << bank;
				ASSERT_EQ(BankCacheable[bank], r.cacheable) << std::hex << bank;
			}
			next = r.last + 1;
		}
		ASSERT_EQ(next, c.mode24 ? 0x100 : 0xFF00);

		// 24-bit: every 16 MB repeats the first; 32-bit: the top 16 MB copy it.
		const int copy_from = c.mode24 ? 0x100 : 0xFF00;
		for (int bank = copy_from; bank < MEMORY_BANKS; bank++) {
			ASSERT_EQ(MemoryBankMap[bank], MemoryBankMap[bank & 0xFF]) << std::hex << bank;
			ASSERT_EQ(BankTimingClass[bank], BankTimingClass[bank & 0xFF]) << std::hex << bank;
			ASSERT_EQ(BankCacheable[bank], BankCacheable[bank & 0xFF]) << std::hex << bank;
		}
		EXPECT_EQ(bank_map_24bit, c.mode24);
		EXPECT_EQ(st_mem_size, (c.st + 0xFFFF) & ~0xFFFFu);
		EXPECT_EQ(tt_mem_size, c.mode24 ? 0 : c.tt);
		EXPECT_EQ(tt_memory != nullptr, !c.mode24 && c.tt != 0);
	}
}

TEST_F(MemoryMap, OnlyPlainRamAndRomReadsTakeTheInlinePath)
{
	Build(false, 0x100000, 1 << 20);
	const struct {
		uint32_t address;
		uint8_t direct;
	} cases[] = {
		{0x000000, 0},                                    // system area: protection checks
		{0x010000, BANK_DIRECT_READ | BANK_DIRECT_WRITE}, // ST RAM
		{0x01000000, BANK_DIRECT_READ | BANK_DIRECT_WRITE}, // TT RAM
		{0xE00000, BANK_DIRECT_READ},                     // ROM: writes fault
		{0xFA0000, BANK_DIRECT_READ},                     // cartridge
		{0xF00000, 0}, {0xFF8000, 0}, {0x100000, 0}, {0x400000, 0}, {0x80000000, 0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Memory_GetBank(c.address)->direct, c.direct) << std::hex << c.address;

	// The inline path and the bank functions reach the same bytes.
	for (uint32_t address : {0x012344u, 0x0FFFF0u, 0x01000010u, 0x010FFFF0u}) {
		SCOPED_TRACE(address);
		const MemoryBank *bank = Memory_GetBank(address);
		put_long(address, 0x11223344);
		EXPECT_EQ(bank->lget(address), 0x11223344u);
		bank->wput(address + 4, 0xBEEF);
		EXPECT_EQ(get_word(address + 4), 0xBEEFu);
		EXPECT_EQ(get_byte(address + 5), 0xEFu);
		EXPECT_EQ(bank->lgeti, bank->lget);
		EXPECT_EQ(bank->wgeti, bank->wget);
	}
	Memory_StoreBE32(AtariMemory + 0xE00010, 0xCAFEF00D);
	EXPECT_EQ(get_long(0xE00010), 0xCAFEF00Du);
	EXPECT_EQ(Memory_GetBank(0xE00010)->lget(0xE00010), 0xCAFEF00Du);
	EXPECT_EQ(get_long(0xFFE00010), 0xCAFEF00Du); // top copy of 32-bit addressing
}

enum class Op { Read, Write };
struct AccessCase {
	const char *what;
	bool mode24;
	uint32_t st;
	bool supervisor;
	int bus_mode;
	Op op;
	int size;
	uint32_t address;
	uint32_t value;       // written, or expected from a read
	bool faults;          // one bus error at fault_address
	uint32_t fault_address;
	bool stored;          // write reached the RAM (checked at address & 0xFFFFFF)
};

TEST_F(MemoryMap, AccessesFaultOrPassAsTheMapSays)
{
	const AccessCase cases[] = {
		// what                                   24   ST RAM  S  bus  op         size address    value       fault  at          stored
		{"mirror 16 MB above 4 reads the vector", true, 0x400000, 1, 0, Op::Read,  4, 0x01000004, 0x00FC0030, false, 0, false},
		{"user byte read at 0x400",              true, 0x400000, 0, 0, Op::Read,  1, 0x000400,   0,          true,  0x000400, false},
		{"supervisor byte read at 0x400",        true, 0x400000, 1, 0, Op::Read,  1, 0x000400,   0x5A,       false, 0, false},
		{"user read in a mirror masks the fault", true, 0x400000, 0, 0, Op::Read,  2, 0x010007FE, 0,         true,  0x0007FE, false},
		{"user read just past the protection",   true, 0x400000, 0, 0, Op::Read,  1, 0x000800,   0x77,       false, 0, false},
		{"user word read, blitter is master",    true, 0x400000, 0, 1, Op::Read,  2, 0x000400,   0x5A00,     false, 0, false},
		{"user long read, blitter is master",    true, 0x400000, 0, 1, Op::Read,  4, 0x000400,   0,          true,  0x000400, false},
		{"supervisor long write at 4",           true, 0x400000, 1, 0, Op::Write, 4, 0x000004,   0x12345678, true,  0x000004, false},
		{"supervisor byte write at 7",           true, 0x400000, 1, 0, Op::Write, 1, 0x000007,   0x12,       true,  0x000007, false},
		{"supervisor word write at 8",           true, 0x400000, 1, 0, Op::Write, 2, 0x000008,   0xABCD,     false, 0, true},
		{"CPU word write at 0",                  true, 0x400000, 1, 0, Op::Write, 2, 0x000000,   0xABCD,     true,  0x000000, false},
		{"blitter word write at 0 is dropped",   true, 0x400000, 1, 1, Op::Write, 2, 0x000000,   0xABCD,     false, 0, false},
		{"user word write at 0x7FE",             true, 0x400000, 0, 0, Op::Write, 2, 0x0007FE,   0xABCD,     true,  0x0007FE, false},
		{"user word write, blitter is master",   true, 0x400000, 0, 1, Op::Write, 2, 0x0007FE,   0xABCD,     false, 0, true},
		{"user long write at 0x800",             true, 0x400000, 0, 0, Op::Write, 4, 0x000800,   0x01020304, false, 0, true},
		{"4 MB: read at 0x400000",               true, 0x400000, 1, 0, Op::Read,  2, 0x400000,   0,          true,  0x400000, false},
		{"mirror of the bus-error area",         true, 0x400000, 1, 0, Op::Read,  4, 0x01400000, 0,          true,  0x01400000, false},
		{"1 MB: read at 0x100000 is void",       true, 0x100000, 1, 0, Op::Read,  4, 0x100000,   0,          false, 0, false},
		{"1 MB: write at 0x100000 is void",      true, 0x100000, 1, 0, Op::Write, 4, 0x100000,   0x01020304, false, 0, false},
		{"32-bit, no TT RAM: read at 16 MB",     false, 0x100000, 1, 0, Op::Read, 4, 0x01000000, 0,          true,  0x01000000, false},
		{"32-bit: top 16 MB reach the vector",   false, 0x100000, 1, 0, Op::Read, 4, 0xFF000004, 0x00FC0030, false, 0, false},
		{"32-bit: read at 2 GB",                 false, 0x100000, 1, 0, Op::Read, 4, 0x80000000, 0,          true,  0x80000000, false},
		{"32-bit: write at 2 GB",                false, 0x100000, 1, 0, Op::Write, 1, 0x80000001, 0x12,      true,  0x80000001, false},
		{"32-bit: read in the VME window",       false, 0x100000, 1, 0, Op::Read, 2, 0xFEFFFFFE, 0,          true,  0xFEFFFFFE, false},
		{"ROM read",                             true, 0x400000, 0, 0, Op::Read,  2, 0xE00002,   0x4EF9,     false, 0, false},
		{"ROM word write",                       true, 0x400000, 1, 0, Op::Write, 2, 0xE00002,   0x1234,     true,  0xE00002, false},
		{"ROM long write in a mirror",           true, 0x400000, 1, 0, Op::Write, 4, 0x02E00000, 0x1234,     true,  0x02E00000, false},
		{"IDE window with IDE off",              true, 0x400000, 1, 0, Op::Read,  2, 0xF00000,   0xFFFF,     true,  0xF00000, false},
	};
	for (const AccessCase &c : cases) {
		SCOPED_TRACE(c.what);
		testing::internal::CaptureStderr();
		Build(c.mode24, c.st);
		std::memset(AtariMemory, 0, 0x200000);
		Memory_StoreBE32(AtariMemory + 0x000004, 0x00FC0030);
		AtariMemory[0x400] = 0x5A;
		AtariMemory[0x800] = 0x77;
		Memory_StoreBE16(AtariMemory + 0xE00002, 0x4EF9);
		regs.s = c.supervisor;
		BusMode = c.bus_mode;
		bus_errors.clear();

		const uint32_t at = c.address & 0xFFFFFF;
		if (c.op == Op::Read) {
			const uint32_t value = c.size == 4 ? get_long(c.address) : c.size == 2 ? get_word(c.address)
			                                                                     : get_byte(c.address);
			EXPECT_EQ(value, c.value);
		} else {
			const uint32_t before = Memory_LoadBE32(AtariMemory + at);
			if (c.size == 4)
				put_long(c.address, c.value);
			else if (c.size == 2)
				put_word(c.address, c.value);
			else
				put_byte(c.address, c.value);
			const uint32_t now = c.size == 4 ? Memory_LoadBE32(AtariMemory + at)
			                   : c.size == 2 ? Memory_LoadBE16(AtariMemory + at) : AtariMemory[at];
			if (c.stored)
				EXPECT_EQ(now, c.value);
			else
				EXPECT_EQ(Memory_LoadBE32(AtariMemory + at), before);
		}
		testing::internal::GetCapturedStderr();
		if (c.faults)
			EXPECT_EQ(bus_errors, (std::vector<BusError>{{c.fault_address, c.op == Op::Read, c.size}}));
		else
			EXPECT_TRUE(bus_errors.empty());
	}
}

TEST_F(MemoryMap, IoPageIsReachedFromEveryMirror)
{
	Build(true, 0x100000);
	EXPECT_EQ(Label(0xFFFF8800 >> 16), "io_mem");
	EXPECT_EQ(Memory_GetBank(0xFFFF8800), Memory_GetBank(0xFF8800));
	EXPECT_EQ(Memory_GetBank(0xFFFF8800)->xlate(0xFFFF8800), io_memory + 0x8800);
	Build(false, 0x100000);
	EXPECT_EQ(Memory_GetBank(0xFFFF8800), Memory_GetBank(0xFF8800));
	EXPECT_EQ(Label(0x00FF), "io_mem");
}

// The dummy bank (the ROM ranges of a TOS loaded into RAM) reports each
// access without a bus error, under the throttle: its messages used to go
// on without limit, one line per access of a guest running there.
TEST_F(MemoryMap, DummyBankReportsEachAccessUnderTheThrottle)
{
	Build(false, 0x100000, 0, 0x40000);
	testing::internal::CaptureStderr();
	EXPECT_EQ(get_long(0xE00000), 0u);
	EXPECT_EQ(get_long(0xE00000), 0u);
	EXPECT_EQ(get_byte(0xFFFC0001), 0u);
	put_word(0xE00002, 0x1234);
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "Illegal lget at 00e00000 PC=1234\n"
	          "Illegal lget at 00e00000 PC=1234\n"
	          "Illegal bget at fffc0001 PC=1234\n"
	          "Illegal wput at 00e00002=00001234 PC=1234\n");
	EXPECT_TRUE(bus_errors.empty());

	testing::internal::CaptureStderr();
	for (int i = 0; i < 1000; i++)
		get_long(0xE00000);
	const std::string more = testing::internal::GetCapturedStderr();
	EXPECT_EQ(TestData_Count(more, "Illegal lget"), 46u);
	EXPECT_EQ(TestData_Count(more, "Suppressing further messages about illegal memory accesses.\n"), 1u);
}

TEST_F(MemoryMap, IllegalAccessMessagesStopAfterFiftyPerBuild)
{
	Build(true, 0x400000);
	testing::internal::CaptureStderr();
	for (int i = 0; i < 49; i++)
		get_byte(0x400000);
	testing::internal::GetCapturedStderr();

	testing::internal::CaptureStderr();
	get_byte(0x400000); // the 50th
	EXPECT_EQ(BankMessages(testing::internal::GetCapturedStderr()),
	          "Bus error bget at 00400000\n"
	          "Suppressing further messages about illegal memory accesses.\n");

	testing::internal::CaptureStderr();
	get_byte(0x400000); // the 51st
	put_byte(0xFA0000, 1);
	EXPECT_EQ(BankMessages(testing::internal::GetCapturedStderr()), "");
	EXPECT_EQ(bus_errors.size(), 52u); // the faults themselves are never suppressed

	testing::internal::CaptureStderr();
	Build(true, 0x400000);
	put_byte(0xFA0000, 1);
	EXPECT_EQ(BankMessages(testing::internal::GetCapturedStderr()), "Illegal ROMmem bput at 00fa0000\n");
	EXPECT_EQ(bus_errors.back(), (BusError{0xFA0000, false, 1}));
}

TEST_F(MemoryMap, ThrottledMessagesNameTheAccess)
{
	Build(true, 0x400000);
	const struct {
		void (*access)();
		const char *message;
	} cases[] = {
		{[] { get_long(0x500000); }, "Bus error lget at 00500000\n"},
		{[] { get_word(0x500002); }, "Bus error wget at 00500002\n"},
		{[] { put_long(0x500004, 0); }, "Bus error lput at 00500004\n"},
		{[] { put_word(0x500006, 0); }, "Bus error wput at 00500006\n"},
		{[] { put_byte(0xF10007, 0); }, "Bus error bput at 00f10007\n"},
		{[] { put_long(0xE00000, 0); }, "Illegal ROMmem lput at 00e00000\n"},
		{[] { put_word(0x01FA0002, 0); }, "Illegal ROMmem wput at 01fa0002\n"},
		{[] { get_word(0x000000); }, ""}, // system area: fault without a message
	};
	regs.s = 0;
	for (const auto &c : cases) {
		testing::internal::CaptureStderr();
		c.access();
		EXPECT_EQ(BankMessages(testing::internal::GetCapturedStderr()), c.message);
	}
}

TEST_F(MemoryMap, ChecksAndTranslationsOfBanksWithoutStorage)
{
	const struct {
		uint32_t address;
		const char *check_message;
		const char *xlate_message;
	} cases[] = {
		{0x00200000, "Void memory check at 00200000\n",
		 "Your Atari program just did something terribly stupid: VoidMem_xlate($200000)\n"},
		{0x00400010, "Bus error check at 00400010\n",
		 "Your Atari program just did something terribly stupid: BusErrMem_xlate($400010)\n"},
		{0x80000020, "Bus error check at 80000020\n",
		 "Your Atari program just did something terribly stupid: BusErrMem_xlate($80000020)\n"},
		{0x00E00020, "",
		 "Your Atari program just did something terribly stupid: dummy_xlate($e00020)\n"},
	};
	for (const auto &c : cases) {
		Build(false, 0x100000, 0, c.address == 0x00E00020 ? 0x40000 : 0xE00000);
		const MemoryBank *bank = Memory_GetBank(c.address);
		testing::internal::CaptureStderr();
		EXPECT_FALSE(bank->check(c.address, 1));
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.check_message);
		testing::internal::CaptureStderr();
		EXPECT_EQ(bank->xlate(c.address), AtariMemory + (c.address & 0xFFFFFF));
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.xlate_message);
		EXPECT_EQ(bank->host_base, nullptr);
	}
}

TEST_F(MemoryMap, ChecksOfBanksWithStorage)
{
	Build(false, 0x400000, 1 << 20, 0xFC0000);
	const struct {
		uint32_t address, size;
		bool inside;
	} cases[] = {
		{0x3FFFFC, 4, true},        {0x3FFFFD, 4, false}, // end of ST RAM
		{0x000000, 0xFFFFFFFF, false},                    // a size that wraps around
		{0x010FFFFC, 4, true},      {0x010FFFFD, 4, false}, // end of TT RAM
		{0x01000000, 0xFFFFFFFF, false},
		{0xFEFFFE, 2, true},        {0xFEFFFF, 2, false}, // end of the ROM area
		{0xFFFFFE, 2, true},        {0xFFFFFF, 2, false}, // end of the I/O page
		{0xF0FFFC, 4, true},        {0xF0FFFE, 4, false}, // end of the IDE window
	};
	for (const auto &c : cases)
		EXPECT_EQ(Memory_GetBank(c.address)->check(c.address, c.size), c.inside) << std::hex << c.address;
}

TEST_F(MemoryMap, AccessesAtTheEndOfEveryBufferStayInside)
{
	// Each of these touches the last bytes of a host buffer; the sanitizer
	// build fails the test if any byte lies outside the allocation.
	Build(false, 0xE00000, 1 << 20, 0xFC0000);
	const uint32_t tt_end = 0x01000000 + tt_mem_size;
	for (uint32_t offset = 1; offset <= 4; offset++) {
		const uint32_t address = tt_end - offset;
		put_long(address, 0xA1B2C3D4);
		(void)get_long(address);
		(void)get_word(address);
		Memory_GetBank(address)->lput(address, 0x01020304);
		(void)Memory_GetBank(address)->lget(address);
		(void)Memory_GetBank(address)->wget(address);
	}
	EXPECT_EQ(get_byte(tt_end - 1), 0x04u);
	for (uint32_t address : {0xFEFFFDu, 0xFEFFFFu, 0xDFFFFFu})
		(void)get_long(address);
	regs.s = 1;
	(void)get_long(0xFFFF); // the system area's last byte
	put_long(0xFFFF, 0x55667788);
	EXPECT_EQ(get_byte(0xFFFF), 0x55u);
	EXPECT_EQ(get_byte(0x10000), 0x66u);
}

// Every map entry's first and last long: where the window covers the
// address, the bank there reads and writes in place and its pointer is the
// window's. Returns the first address where they part, or "" when none does.
std::string WindowMismatch()
{
	for (int entry = 0; entry < MEMORY_BANKS; entry++) {
		for (uint32_t address : {static_cast<uint32_t>(entry) << 16, (static_cast<uint32_t>(entry) << 16) + 0xFFFC}) {
			const uint32_t offset = address - memory_window.lo;
			if (offset >= memory_window.size)
				continue;
			const MemoryBank *bank = Memory_GetBank(address);
			if (bank->direct != (BANK_DIRECT_READ | BANK_DIRECT_WRITE) ||
			    Memory_DirectPointer(bank, address) != memory_window.host + offset) {
				std::ostringstream text;
				text << std::hex << address << " in " << Label(entry);
				return text.str();
			}
		}
	}
	return "";
}

// The map's own path for a long read, as get_long takes it outside the window.
uint32_t BankPathLong(uint32_t address)
{
	const MemoryBank *bank = Memory_GetBank(address);
	if (bank->direct & BANK_DIRECT_READ)
		return Memory_LoadBE32(Memory_DirectPointer(bank, address));
	return bank->lget(address);
}

TEST_F(MemoryMap, DirectWindowIsTheLongestRunOfPlainRamAndAgreesWithTheBankPath)
{
	enum Where : uint8_t { ST, TT };
	const struct {
		const char *what;
		bool mode24;
		uint32_t st, tt;
		uint32_t lo, size;
		Where host;
	} maps[] = {
		{"24-bit ST, 512 KB", true, 0x80000, 0, 0x10000, 0x70000, ST},
		{"24-bit ST, 4 MB", true, 0x400000, 0, 0x10000, 0x3F0000, ST},
		{"24-bit ST, 14 MB", true, 0xE00000, 0, 0x10000, 0xDF0000, ST},
		{"32-bit ST, 4 MB", false, 0x400000, 0, 0x10000, 0x3F0000, ST},
		{"32-bit TT, 2 MB ST RAM, 1 MB TT RAM", false, 0x200000, 0x100000, 0x10000, 0x1F0000, ST},
		{"32-bit TT, 4 MB ST RAM, 16 MB TT RAM", false, 0x400000, 16 << 20, 0x01000000, 16 << 20, TT},
		{"32-bit TT, 14 MB ST RAM, 256 MB TT RAM", false, 0xE00000, 256u << 20, 0x01000000, 256u << 20, TT},
	};
	for (const auto &m : maps) {
		SCOPED_TRACE(m.what);
		Build(m.mode24, m.st, m.tt);
		EXPECT_EQ(memory_window.lo, m.lo);
		EXPECT_EQ(memory_window.size, m.size);
		EXPECT_EQ(memory_window.host, m.host == ST ? AtariMemory + m.lo : tt_memory);
		EXPECT_EQ(WindowMismatch(), "");

		// Accesses at the window's edges, in bank 0, at the end of each RAM,
		// in the mirrors, ROM and the I/O page reach what the bank path reaches.
		const uint32_t window_end = memory_window.lo + memory_window.size;
		const uint32_t st_end = st_mem_size, tt_end = 0x01000000 + tt_mem_size;
		const uint32_t addresses[] = {
			0x000800,        0x00FFFC,          0x00FFFE,       0x010000,   0x010002,
			window_end - 4,  window_end - 3,    window_end - 2, window_end - 1,
			st_end - 2,      st_end - 1,        0x01010000,     0x01000000 + st_end - 2,
			0x01000000,      tt_end - 4,        tt_end - 2,     0xFF010000, 0xFF000000 + st_end - 2,
			0xE00000,        0xFA0000,          0xFEFFFE,       0xFFFA00,
		};
		for (uint32_t address : addresses) {
			SCOPED_TRACE(testing::Message() << std::hex << address);
			const MemoryBank *bank = Memory_GetBank(address);
			if (bank->direct != (BANK_DIRECT_READ | BANK_DIRECT_WRITE)) {
				// The window never covers a bank with side effects or faults.
				EXPECT_GE(address - memory_window.lo, memory_window.size);
				continue;
			}
			// A long that reaches an entry answering for its own bytes is
			// made in its bus cycles (StraddlingAccessesAreMadeInTheirBusCycles).
			if (Memory_ReachesNextEntry(address, 4) && !Memory_EntriesJoin(address))
				continue;
			// Elsewhere a long at the last bytes of a bank reaches past it as
			// the bank path does; the word and byte accesses stay in the bank.
			bus_errors.clear();
			put_long(address, 0xA1B2C3D4);
			EXPECT_EQ(Memory_LoadBE32(Memory_DirectPointer(bank, address)), 0xA1B2C3D4u);
			EXPECT_EQ(get_long(address), BankPathLong(address));
			if ((address & 0xFFFF) <= 0xFFFC) {
				put_word(address + 1, 0x5566);
				put_byte(address + 3, 0x77);
				EXPECT_EQ(Memory_LoadBE32(Memory_DirectPointer(bank, address)), 0xA1556677u);
				EXPECT_EQ(get_word(address + 2), 0x6677u);
				EXPECT_EQ(get_byte(address + 1), 0x55u);
			}
			EXPECT_TRUE(bus_errors.empty());
		}
	}
}

// The bus errors of one access: address, the bank's size, and the bytes
// left that the CPU's size signals tell (0: none).
struct CycleFault {
	uint32_t address;
	int size, left;
	bool operator==(const CycleFault &) const = default;
};
std::vector<CycleFault> cycle_faults;
void RecordCycleFault(uint32_t address, bool, int size) { cycle_faults.push_back({address, size, cpu_first_cycle_bytes}); }

// A word or long whose bytes lie in two map entries that answer apart
// (RAM and the hole after it, the system area and ST RAM) is made in the bus
// cycles the CPU makes: the 68000's two words, the byte, words and byte of
// the 68020/68030's dynamic bus sizing (which tell the bytes left), the
// 68040/68060's aligned parts (the same byte, words and byte), so the
// cycle at the hole faults with its own address after the ones before it
// are done. Where one bank runs on, the access is made whole.
TEST_F(MemoryMap, StraddlingAccessesAreMadeInTheirBusCycles)
{
	constexpr uint32_t H = 0x400000, TT_END = 0x01100000;
	const struct {
		const char *what;
		uint32_t model, address, size;
		bool write, tt;
		uint32_t value;       // read (a hole's part reads 0) or written
		uint32_t before_edge; // the three bytes before the entry's end afterwards
		std::vector<CycleFault> faults; // the first cycle that faults
	} cases[] = {
		{"68000 long read at H-2", 68000, H - 2, 4, false, false, 0x22330000, 0x112233, {{H, 2, 0}}},
		{"68000 long write at H-2", 68000, H - 2, 4, true, false, 0xA1B2C3D4, 0x11A1B2, {{H, 2, 0}}},
		{"68010 long write at TT RAM's end", 68010, TT_END - 2, 4, true, true, 0xA1B2C3D4, 0x11A1B2, {{TT_END, 2, 0}}},
		{"68020 word read at H-1", 68020, H - 1, 2, false, false, 0x3300, 0x112233, {{H, 1, 1}}},
		{"68020 word write at H-1", 68020, H - 1, 2, true, false, 0xA1B2, 0x1122A1, {{H, 1, 1}}},
		{"68030 long read at H-1", 68030, H - 1, 4, false, false, 0x33000000, 0x112233, {{H, 2, 3}}},
		{"68030 long read at H-2", 68030, H - 2, 4, false, false, 0x22330000, 0x112233, {{H, 2, 2}}},
		{"68030 long write at H-3", 68030, H - 3, 4, true, false, 0xA1B2C3D4, 0xA1B2C3, {{H, 1, 1}}},
		{"68030 long write at TT RAM's end - 1", 68030, TT_END - 1, 4, true, true, 0xA1B2C3D4, 0x1122A1,
		 {{TT_END, 2, 3}}},
		{"68040 long read at H-1", 68040, H - 1, 4, false, false, 0x33000000, 0x112233, {{H, 2, 0}}},
		{"68040 long read at H-2", 68040, H - 2, 4, false, false, 0x22330000, 0x112233, {{H, 2, 0}}},
		{"68060 long write at H-3", 68060, H - 3, 4, true, false, 0xA1B2C3D4, 0xA1B2C3, {{H, 1, 0}}},
		{"68030 long across two entries of ST RAM", 68030, 0x1FFFF, 4, false, false, 0x33445566, 0x112233, {}},
		{"68000 long from the system area into ST RAM", 68000, 0xFFFE, 4, false, false, 0x22334455, 0x112233, {}},
	};
	M68000_BusErrorHook = RecordCycleFault;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		current_cpu_config.cpu_model = c.model;
		Build(!c.tt, H, c.tt ? TT_END - 0x01000000 : 0);
		// 11 22 33 before the end of the first entry, 44 55 66 after it.
		const uint32_t edge = (c.address | 0xFFFF) + 1;
		const auto byte_at = [](uint32_t address) -> uint8_t & { return *Memory_GetBank(address)->xlate(address); };
		for (uint32_t k = 0; k < 3; k++) {
			byte_at(edge - 3 + k) = static_cast<uint8_t>(0x11 * (k + 1));
			if (c.faults.empty())
				byte_at(edge + k) = static_cast<uint8_t>(0x11 * (k + 4));
		}
		cycle_faults.clear();
		if (!c.write)
			EXPECT_EQ(c.size == 4 ? get_long(c.address) : get_word(c.address), c.value) << std::hex;
		else if (c.size == 4)
			put_long(c.address, c.value);
		else
			put_word(c.address, c.value);
		EXPECT_EQ(byte_at(edge - 3) << 16 | byte_at(edge - 2) << 8 | byte_at(edge - 1), c.before_edge) << std::hex;
		// (Without a recovery point, as here, the later cycles are made too.)
		ASSERT_EQ(cycle_faults.empty(), c.faults.empty());
		if (!c.faults.empty()) {
			EXPECT_EQ(cycle_faults.front(), c.faults.front()) << std::hex << cycle_faults.front().address;
		}
	}
	current_cpu_config.cpu_model = 68000;
}

TEST_F(MemoryMap, DirectWindowFollowsEveryChangeOfTheMap)
{
	static int counted;
	static MemoryBank counting_bank;
	counting_bank = {};
	counting_bank.lget = [](uint32_t) -> uint32_t {
		counted++;
		return 0x0BADF00D;
	};
	counting_bank.label = "counting";

	Build(true, 0x400000);
	ASSERT_EQ(memory_window.size, 0x3F0000u);

	// A bank placed in the middle of the RAM takes its part out: the
	// window is the longer rest, and the bank sees its accesses.
	Memory_MapBanks(&counting_bank, 0x10, 1, 0);
	EXPECT_EQ(memory_window.lo, 0x110000u);
	EXPECT_EQ(memory_window.size, 0x2F0000u);
	EXPECT_EQ(WindowMismatch(), "");
	counted = 0;
	EXPECT_EQ(get_long(0x100000), 0x0BADF00Du);
	EXPECT_EQ(get_long(0x110000), BankPathLong(0x110000));
	EXPECT_EQ(counted, 1);

	// The ST RAM bank placed again above 16 MB folds those addresses into
	// the 16 MB image (its mask): a longer run, but never the window.
	Build(false, 0x100000);
	Memory_MapBanks(Memory_GetBank(0x10000), 0x100, 0x200, 0);
	EXPECT_EQ(memory_window.lo, 0x10000u);
	EXPECT_EQ(memory_window.size, 0xF0000u);
	EXPECT_EQ(WindowMismatch(), "");
	put_long(0x01010000, 0x13572468);
	EXPECT_EQ(get_long(0x10000), 0x13572468u);

	// A smaller rebuild: the RAM past its end is void again.
	Build(true, 0x80000);
	EXPECT_EQ(memory_window.size, 0x70000u);
	put_long(0x100000, 0x12345678);
	EXPECT_EQ(get_long(0x100000), 0u);

	// TT RAM: the window leaves its buffer with the buffer.
	Build(false, 0x100000, 2 << 20);
	EXPECT_EQ(memory_window.host, tt_memory);
	put_long(0x01100000, 0x12345678);
	EXPECT_EQ(tt_memory[0x100000], 0x12);
	Memory_FreeTTRam();
	EXPECT_EQ(memory_window.lo, 0x10000u);
	EXPECT_EQ(memory_window.host, AtariMemory + 0x10000);
	EXPECT_EQ(WindowMismatch(), "");

	// A map written directly, then announced; and a map taken down.
	Build(true, 0x400000);
	for (int entry = 0; entry < MEMORY_BANKS; entry++)
		MemoryBankMap[entry] = &counting_bank;
	Memory_UpdateWindow();
	EXPECT_EQ(memory_window.size, 0u);
	counted = 0;
	EXPECT_EQ(get_long(0x20000), 0x0BADF00Du);
	EXPECT_EQ(counted, 1);
	Build(true, 0x400000);
	Memory_UnInit();
	EXPECT_EQ(memory_window.size, 0u);
	Memory_Init();
	EXPECT_EQ(memory_window.size, 0u);
}

TEST_F(MemoryMap, MapBanksPlacesMirrorsAndClassBytes)
{
	MemoryBank test_bank{};
	test_bank.label = "test";

	Build(true, 0x100000);
	Memory_MapBanksClass(&test_bank, 0x20, 2, 0, 2, 5);
	for (int k = 0; k < 256; k++) {
		for (int bank : {0x20, 0x21}) {
			ASSERT_EQ(MemoryBankMap[bank + 256 * k], &test_bank);
			ASSERT_EQ(BankTimingClass[bank + 256 * k], 2);
			ASSERT_EQ(BankCacheable[bank + 256 * k], 5);
		}
		ASSERT_EQ(Label(0x22 + 256 * k), "void_mem");
	}

	// Above 16 MB, and with 32-bit addressing, only the entries named.
	Memory_MapBanksClass(&test_bank, 0x1230, 1, 0, 0, 0);
	EXPECT_EQ(Label(0x1230), "test");
	EXPECT_EQ(Label(0x1330), "void_mem");
	Build(false, 0x100000);
	Memory_MapBanksClass(&test_bank, 0x20, 2, 0, 2, 5);
	EXPECT_EQ(Label(0x20), "test");
	EXPECT_EQ(Label(0x120), "bus_err_mem");
	EXPECT_EQ(Label(0xFF20), "void_mem");

	// Without the class bytes, the copies take those of the first entry.
	BankTimingClass[0x30] = 4;
	BankCacheable[0x30] = 1;
	Memory_MapBanks(&test_bank, 0x30, 2, 0);
	EXPECT_EQ(BankTimingClass[0x31], 4);
	EXPECT_EQ(BankCacheable[0x31], 1);

	testing::internal::CaptureStderr();
	Memory_MapBanks(&test_bank, 0x10, 2, 0x30000);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Broken mapping, size=20000, realsize=30000\nStart is 100000\n");

	// Ranges past the end of the map are cut at its end.
	Memory_MapBanksClass(&test_bank, 0xFFFE, 8, 0, 1, 0);
	EXPECT_EQ(Label(0xFFFF), "test");
	Build(true, 0x100000);
	Memory_MapBanksClass(&test_bank, 0xFE, 8, 0, 1, 0);
	EXPECT_EQ(Label(0xFFFF), "test");
	EXPECT_EQ(Label(0x0000), "sys_mem"); // the cut part does not wrap to the start
}

TEST_F(MemoryMap, RamSizesOutsideTheMachineAreRefused)
{
	const struct {
		uint32_t bytes;
		bool accepted;
	} st_cases[] = {
		{0x7FFFF, false}, {0x80000, true}, {0x400000, true}, {0xE00000, true}, {0xE00001, false}, {0xFFFFFFFF, false}, {0, false},
	};
	for (const auto &c : st_cases) {
		STRamSize = 0x100000;
		EXPECT_EQ(Memory_SetSTRamSize(c.bytes), c.accepted) << std::hex << c.bytes;
		EXPECT_EQ(STRamSize, c.accepted ? c.bytes : 0x100000u);
	}
	EXPECT_TRUE(Memory_ValidTTRamSize(0));
	EXPECT_TRUE(Memory_ValidTTRamSize(256u << 20));
	EXPECT_FALSE(Memory_ValidTTRamSize((256u << 20) + 1));

	// The map build brings what it is given into range.
	Build(true, 0xFFFFFFFF);
	EXPECT_EQ(st_mem_size, 0xE00000u);
	EXPECT_EQ(Label(0xDF), "st_mem");
	EXPECT_EQ(Label(0xE0), "rom_mem");
	Build(true, 0);
	EXPECT_EQ(st_mem_size, 0x80000u);
	EXPECT_EQ(Label(0x07), "st_mem");
	Build(false, 0x100000, 0xFFFFFFFF);
	EXPECT_EQ(tt_mem_size, 256u << 20);
	EXPECT_EQ(Label(0x10FF), "tt_mem");
	EXPECT_EQ(Label(0x1100), "bus_err_mem");
}

TEST_F(MemoryMap, TtRamLivesUntilFreed)
{
	Build(false, 0x100000, 2 << 20);
	ASSERT_NE(tt_memory, nullptr);
	put_long(0x01100000, 0x12345678);
	EXPECT_EQ(tt_memory[0x100000], 0x12);
	Build(false, 0x100000, 1 << 20); // a rebuild replaces the buffer
	EXPECT_EQ(tt_mem_size, 1u << 20);
	Memory_FreeTTRam();
	EXPECT_EQ(tt_memory, nullptr);
}

TEST_F(MemoryMap, BusErrorRegions)
{
	Build(false, 0x400000);
	const struct {
		uint32_t address;
		bool bus_error;
	} cases[] = {
		{0x3FFFFF, false}, {0x400000, true}, {0xDFFFFF, true}, {0xE00000, false}, {0xF10000, true},
		{0xFFFF8800, false}, {0x01000000, true}, {0x7FFFFFFF, true}, {0x80000000, true}, {0xFEFFFFFF, true},
		{0xFF000000, false},
	};
	for (const auto &c : cases)
		EXPECT_EQ(memory_region_bus_error(c.address), c.bus_error) << std::hex << c.address;
}

} // namespace
