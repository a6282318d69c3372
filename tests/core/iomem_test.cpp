// I/O register dispatch: the machines' register maps as data, the handler
// tables IoMem_Init builds from them, and the dispatch rules (one call per
// register, bus errors only when every byte is unassigned, the Falcon's
// size-checked registers and bus mode, the access index, traces).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"
#include "cycles.h"
#include "dsp/dsp.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "cpu/cpuconfig.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "io/acia.h"
#include "io/joy.h"
#include "cpu/m68kcore.h"
#include "cpu/mnemonics.h"
#include "io/mfp.h"
#include "sound/codec.h"
#include "sound/crossbar.h"
#include "sound/dmasnd.h"
#include "sound/psg.h"
#include "storage/fdc.h"
#include "video/ttvideo.h"
#include "video/video.h"
#include "video/videl.h"
#include "support/capture.h"
#include "support/testdata.h"
#include "io/blitter.h"
#include "io/nvram.h"
#include "io/rs232.h"
#include "io/rtc.h"

namespace {

struct BusError {
	uint32_t address;
	bool read;
	int size;
};

std::vector<BusError> BusErrors;
// Set: a bus error leaves the instruction, as in the CPU's run loop (the
// cycles after the one that faulted are not made).
bool BusErrorsLeave = false;
void RecordBusError(uint32_t address, bool read, int size)
{
	BusErrors.push_back({address, read, size});
	if (BusErrorsLeave)
		throw CpuFault{CPU_FAULT_VALUE};
}

// Handlers that record what the dispatcher told them
struct HandlerCall {
	char id;
	uint32_t current;
	uint32_t base;
	int size;
};
std::vector<HandlerCall> Calls;
void Record(char id) { Calls.push_back({id, IoAccessCurrentAddress, IoAccessBaseAddress, IoMemAccessSize}); }
void HandlerA() { Record('A'); }
void HandlerB() { Record('B'); }
void StoreAt01() { Record('1'); AtariMemory[0xFFFA01] = 0x12; }
void StoreAt03() { Record('3'); AtariMemory[0xFFFA03] = 0x34; }

uint8_t SeenAtWrite;
void SeeWrittenByte() { SeenAtWrite = AtariMemory[IoAccessCurrentAddress]; }

struct Machine {
	int model;
	bool blitter;
	int dsp;
	int bus_mode;
};

constexpr Machine ST{MACHINE_ST, false, DSP_TYPE_NONE, 0};
constexpr Machine ST_BLITTER{MACHINE_ST, true, DSP_TYPE_NONE, 0};
constexpr Machine MEGA_ST{MACHINE_MEGA_ST, false, DSP_TYPE_NONE, 0};
constexpr Machine STE{MACHINE_STE, false, DSP_TYPE_NONE, 0};
constexpr Machine MEGA_STE{MACHINE_MEGA_STE, false, DSP_TYPE_NONE, 0};
constexpr Machine TT{MACHINE_TT, false, DSP_TYPE_NONE, 0};
constexpr Machine FALCON{MACHINE_FALCON, false, DSP_TYPE_NONE, 0};
constexpr Machine FALCON_STRICT{MACHINE_FALCON, false, DSP_TYPE_NONE, 1};
constexpr Machine FALCON_DUMMY_DSP{MACHINE_FALCON, false, DSP_TYPE_DUMMY, 0};
constexpr Machine FALCON_DSP{MACHINE_FALCON, false, DSP_TYPE_EMU, 0};

class IoMemTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { Image.assign(ATARI_MEMORY_SIZE + MEMORY_PADDING, 0); }
	static void TearDownTestSuite() { std::vector<uint8_t>().swap(Image); }

	LogStateGuard log_state;
	void SetUp() override
	{
		// The throttled lines of the log on standard error, each counted from here
		LogFile = stderr;
		TextLogLevel = LOG_INFO;
		Log_ResetThrottles();
		saved_memory = AtariMemory;
		saved_system = Config.System;
		saved_hook = M68000_BusErrorHook;
		saved_s = regs.s;
		saved_pc = regs.pc;
		saved_opcode = regs.opcode;
		saved_shift = CpuClockShift;
		saved_clock = GlobalCpuClock;
		saved_bus_mode = IoMemFalconBusMode;
		AtariMemory = Image.data();
		std::fill(Image.begin() + IOMEM_START, Image.begin() + IOMEM_START + IOMEM_SIZE, 0);
		M68000_BusErrorHook = RecordBusError;
		BusErrors.clear();
		Calls.clear();
		regs.s = 1;
	}

	void TearDown() override
	{
		AtariMemory = saved_memory;
		Config.System = saved_system;
		M68000_BusErrorHook = saved_hook;
		regs.s = saved_s;
		regs.pc = saved_pc;
		regs.opcode = saved_opcode;
		CpuClockShift = saved_shift;
		GlobalCpuClock = saved_clock;
		IoMemFalconBusMode = saved_bus_mode;
		BusErrorsLeave = false;
	}

	static void Build(const Machine &m)
	{
		Config.System.nModelType = m.model;
		Config.System.bBlitter = m.blitter;
		Config.System.nDSPType = m.dsp;
		IoMemFalconBusMode = m.bus_mode;
		IoMem_Init();
	}

	static uint32_t Read(int size, uint32_t address)
	{
		return size == 1 ? IoMem_bget(address) : size == 2 ? IoMem_wget(address) : IoMem_lget(address);
	}
	static void Write(int size, uint32_t address, uint32_t value)
	{
		if (size == 1)
			IoMem_bput(address, value);
		else if (size == 2)
			IoMem_wput(address, value);
		else
			IoMem_lput(address, value);
	}

	// One access, and the bus errors it must take: none, or one at
	// `fault_address` with the access's direction and `fault_size`.
	static void ExpectAccessFaults(bool write, int size, uint32_t address, size_t bus_errors, uint32_t fault_address,
	                               int fault_size)
	{
		BusErrors.clear();
		try {
			if (write)
				Write(size, address, 0);
			else
				Read(size, address);
		} catch (const CpuFault &) {
		}
		ASSERT_EQ(BusErrors.size(), bus_errors);
		if (bus_errors) {
			EXPECT_EQ(BusErrors[0].address, fault_address);
			EXPECT_EQ(BusErrors[0].read, !write);
			EXPECT_EQ(BusErrors[0].size, fault_size);
		}
	}

	static IoMemHandler &ReadHandler(uint32_t address) { return IoMemReadHandlers[address - IOMEM_START]; }
	static IoMemHandler &WriteHandler(uint32_t address) { return IoMemWriteHandlers[address - IOMEM_START]; }

	static std::vector<uint8_t> Image;

private:
	uint8_t *saved_memory;
	ConfigSystem saved_system;
	void (*saved_hook)(uint32_t, bool, int);
	uint8_t saved_s;
	uint32_t saved_pc;
	uint32_t saved_opcode;
	int saved_shift;
	int64_t saved_clock;
	int saved_bus_mode;
};

std::vector<uint8_t> IoMemTest::Image;

// ---------------------------------------------------------------------------
// The register maps as data

struct NamedTable {
	const char *name;
	std::vector<IoMemTabEntry> rows;
};

std::vector<NamedTable> AllTables()
{
	return {
		{"ST", {IoMemTable_ST.begin(), IoMemTable_ST.end()}},
		{"STE", {IoMemTable_STE.begin(), IoMemTable_STE.end()}},
		{"TT", {IoMemTable_TT.begin(), IoMemTable_TT.end()}},
		{"Falcon", {IoMemTable_Falcon.begin(), IoMemTable_Falcon.end()}},
	};
}

TEST(IoMemTables, RowsLieInTheRegisterSpaceAndNeverOverlap)
{
	for (NamedTable &table : AllTables()) {
		SCOPED_TRACE(table.name);
		for (const IoMemTabEntry &row : table.rows) {
			EXPECT_GE(row.start, IOMEM_START) << std::hex << row.start;
			EXPECT_GE(row.size, 1u) << std::hex << row.start;
			EXPECT_LE(uint64_t{row.start} + row.size - 1, 0xFFFFFFu) << std::hex << row.start;
			EXPECT_NE(row.read, nullptr) << std::hex << row.start;
			EXPECT_NE(row.write, nullptr) << std::hex << row.start;
		}
		std::sort(table.rows.begin(), table.rows.end(),
		          [](const IoMemTabEntry &a, const IoMemTabEntry &b) { return a.start < b.start; });
		for (size_t i = 1; i < table.rows.size(); i++)
			EXPECT_GE(table.rows[i].start, table.rows[i - 1].start + table.rows[i - 1].size)
			        << std::hex << table.rows[i - 1].start << " overlaps " << table.rows[i].start;
	}
}

// Building any machine's tables finds nothing defined twice.
TEST_F(IoMemTest, BuildingTheTablesWarnsOfNoDoubleDefinition)
{
	const Machine machines[] = {ST, ST_BLITTER, MEGA_ST, STE, MEGA_STE, TT, FALCON, FALCON_STRICT,
	                            FALCON_DUMMY_DSP, FALCON_DSP};
	for (const Machine &m : machines) {
		SCOPED_TRACE(m.model);
		testing::internal::CaptureStderr();
		Build(m);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	}
}

// ---------------------------------------------------------------------------
// Spot checks of the built tables: address -> read and write handler.
// A null handler stands for "unassigned" (the bus-error handler of the
// byte's parity). Rows of devices not emulated yet answer as void.

constexpr IoMemHandler BE = nullptr;
constexpr IoMemHandler PR = IoMem_PlainRead;
constexpr IoMemHandler PW = IoMem_PlainWrite;
constexpr IoMemHandler VR = IoMem_VoidRead;
constexpr IoMemHandler VW = IoMem_VoidWrite;
constexpr IoMemHandler VZ = IoMem_VoidReadZero;

struct Spot {
	uint32_t address;
	IoMemHandler read;
	IoMemHandler write;
};

struct MachineSpots {
	const char *name;
	Machine machine;
	std::vector<Spot> spots;
};

const std::vector<MachineSpots> &SpotChecks()
{
	static const std::vector<MachineSpots> checks = {
		{"ST without blitter", ST, {
			{0xFF8000, BE, BE}, {0xFF8001, PR, PW},
			{0xFF8201, PR, Video_WriteScreenBase},
			{0xFF8200, BE, BE}, {0xFF820F, VR, VW}, {0xFF860F, VR, VW}, {0xFF8608, BE, BE},
			{0xFF8240, Video_ReadColor0, Video_WriteColor0},
			{0xFF827F, VR, VW}, {0xFF8280, BE, BE},
			{0xFF8604, FDC_DiskControllerStatus_ReadWord, FDC_DiskController_WriteWord},
			{0xFF8605, FDC_DiskControllerStatus_ReadWord, FDC_DiskController_WriteWord},
			{0xFF8606, FDC_DmaStatus_ReadWord, FDC_DmaModeControl_WriteWord},
			{0xFF860D, FDC_DmaAddress_ReadByte, FDC_DmaAddress_WriteByte},
			{0xFF8A04, BE, BE}, {0xFF8A3D, BE, BE}, {0xFF8A3E, BE, BE},
			{0xFF8804, PSG_ff8800_ReadByte, PSG_ff8800_WriteByte}, // mirror of 0xFF8800
			{0xFF8900, BE, BE}, {0xFF8E21, BE, BE}, {0xFF9200, BE, BE},
			{0xFFFA00, BE, BE}, {0xFFFA01, MFP_ReadGPIP, MFP_WriteGPIP},
			{0xFFFA25, MFP_ReadTDDR, MFP_WriteTDDR}, {0xFFFA2F, RS232_ReadUDR, RS232_WriteUDR}, {0xFFFA31, VR, VW},
			{0xFFFA40, BE, BE},
			{0xFFFC00, ACIA_ReadIkbdStatus, ACIA_WriteIkbdControl}, {0xFFFC01, VR, VW}, {0xFFFC20, VR, VW},
			{0xFFFC21, VR, VW}, {0xFFFC25, VR, VW}, {0xFFFC3D, VR, VW}, // no clock chip
			{0xFFFDFF, VR, VW}, {0xFFFE00, BE, BE}, {0xFFFFFF, BE, BE},
		}},
		{"ST with blitter", ST_BLITTER, {
			{0xFF8A04, Blitter_ReadHalftone2, Blitter_WriteHalftone2},
			{0xFF8A3D, Blitter_ReadSkew, Blitter_WriteSkew}, {0xFF8A3E, BE, BE},
		}},
		{"Mega ST", MEGA_ST, {
			{0xFF8000, VR, VW}, {0xFF8002, VR, VW}, {0xFF800D, VR, VW}, {0xFF800E, BE, BE},
			{0xFF8200, VR, VW}, {0xFF820C, VR, VW}, {0xFF820E, BE, BE}, {0xFF820F, BE, BE},
			{0xFF8608, VR, VW}, {0xFF860E, BE, BE}, {0xFF860F, BE, BE},
			{0xFF8A04, Blitter_ReadHalftone2, Blitter_WriteHalftone2}, {0xFF8A3E, VR, VW},
			{0xFFFC21, RTC_ReadSecondsUnits, PW},
			{0xFFFC25, RTC_ReadMinutesUnits, RTC_WriteMinutesUnits},
			{0xFFFC3D, PR, PW}, {0xFFFC22, VR, VW},
		}},
		{"STE", STE, {
			{0xFF8000, VR, VW}, {0xFF8002, VR, VW}, {0xFF800F, VR, VW}, {0xFF8010, BE, BE},
			{0xFF8200, VR, VW}, {0xFF820B, VZ, VW}, {0xFF820E, VR, VW}, {0xFF8261, VZ, VW},
			{0xFF827F, VZ, VW}, {0xFF8280, BE, BE},
			{0xFF8608, VR, VW}, {0xFF860F, VR, VW},
			{0xFF8900, DmaSnd_SoundControl_ReadWord, DmaSnd_SoundControl_WriteWord},
			{0xFF8903, PR, DmaSnd_FrameStartHigh_WriteByte}, {0xFF890D, DmaSnd_FrameCountLow_ReadByte, DmaSnd_FrameCountLow_WriteByte},
			{0xFF8921, DmaSnd_SoundMode_ReadByte, DmaSnd_SoundMode_WriteByte},
			{0xFF8924, DmaSnd_MicrowireMask_ReadWord, DmaSnd_MicrowireMask_WriteWord},
			{0xFF8914, VR, VW}, {0xFF891F, VR, VW}, {0xFF8920, PR, PW}, {0xFF893F, VR, VW},
			{0xFF8940, BE, BE},
			{0xFF8A04, Blitter_ReadHalftone2, Blitter_WriteHalftone2}, {0xFF8A3F, VR, VW}, {0xFF8A40, BE, BE},
			{0xFF9000, VR, VW}, {0xFF9001, VR, VW},
			{0xFF9200, BE, BE},
			{0xFF9201, Joy_ReadJoypadButtons, PW},
			{0xFF9211, VR, PW}, {0xFF9223, VR, PW}, {0xFF9224, BE, BE},
			{0xFF8E21, BE, BE}, {0xFFFC21, VR, VW}, {0xFFFC3D, VR, VW},
		}},
		{"Mega STE", MEGA_STE, {
			{0xFF8E21, PR, IoMemTable_MegaSteSpeedWrite},
			{0xFF8E01, PR, PW}, {0xFF8E0F, PR, PW}, {0xFF8E00, BE, BE}, {0xFF8E20, BE, BE},
			{0xFFFC21, RTC_ReadSecondsUnits, PW}, {0xFFFC3D, PR, PW},
		}},
		{"TT", TT, {
			{0xFF8000, VR, VW}, {0xFF8001, PR, PW}, {0xFF8002, BE, BE},
			{0xFF820B, VZ, VW}, {0xFF820C, VZ, VW}, {0xFF820E, VR, VW},
			{0xFF8240, PR, Video_WriteSTPaletteOnTT}, {0xFF825F, PR, Video_WriteSTPaletteOnTT},
			{0xFF8261, VZ, VW}, {0xFF8262, PR, Video_WriteTTShiftMode}, {0xFF8263, PR, Video_WriteTTShiftMode},
			{0xFF8264, PR, PW},
			{0xFF8400, PR, Video_WriteTTPalette}, {0xFF85FF, PR, Video_WriteTTPalette}, {0xFF8600, BE, BE},
			{0xFF8780, VZ, PW}, {0xFF878F, VZ, PW}, {0xFF8790, BE, BE},
			{0xFF8801, BE, BE}, {0xFF8804, PSG_ff8800_ReadByte, PSG_ff8800_WriteByte},
			{0xFF8805, BE, BE}, {0xFF88FE, PSG_ff880x_ReadByte, PSG_ff8802_WriteByte},
			{0xFF88FF, BE, BE},
			{0xFF8914, BE, BE}, {0xFF8960, BE, BE}, {0xFF8961, NVRAM_ReadIndex, NVRAM_WriteIndex},
			{0xFF8A04, BE, BE}, {0xFF8E01, PR, PW}, {0xFF8E21, BE, BE},
			{0xFF9200, IoMemTable_TTDipSwitchesRead, VW}, {0xFF9201, IoMemTable_TTDipSwitchesRead, VW},
			{0xFF9211, BE, BE},
			{0xFFFA31, VR, VW}, {0xFFFA80, VR, PW}, {0xFFFAAF, VR, PW}, {0xFFFAB0, BE, BE},
			{0xFFFC01, BE, BE}, {0xFFFC07, BE, BE}, {0xFFFC08, VR, VW}, {0xFFFC0E, VR, VW},
			{0xFFFC10, BE, BE}, {0xFFFC21, BE, BE},
		}},
		{"Falcon", FALCON, {
			{0xFF8002, VR, VW}, {0xFF8006, PR, Videl_WriteMonitorType}, {0xFF8007, PR, IoMemTable_FalconBusControlWrite},
			{0xFF800C, VR, VW}, {0xFF8060, VR, VW}, {0xFF8064, VR, VW}, {0xFF81FF, VR, VW},
			{0xFF8200, VR, VW}, {0xFF8212, VR, VW}, {0xFF82C4, VR, VW}, {0xFF83FF, VR, VW},
			{0xFF8400, BE, BE},
			{0xFF8560, IoMemTable_ByteOnlyRead, IoMemTable_ByteOnlyWrite}, {0xFF8561, BE, BE},
			{0xFF860F, FDC_ff860f_ReadByte, FDC_ff860f_WriteByte},
			{0xFF8804, VR, VW}, {0xFF88FF, VR, VW},
			{0xFF8901, PR, Crossbar_AdditionalDmaControl_WriteByte},
			{0xFF8903, Crossbar_FrameStartHigh_ReadByte, Crossbar_FrameStartHigh_WriteByte}, {0xFF8904, VR, VW},
			{0xFF8922, VZ, VW}, {0xFF8934, PR, Crossbar_ExtClockDivider_WriteByte},
			{0xFF893A, PR, Crossbar_CodecAttenuation_WriteWord}, {0xFF8943, PR, PW}, {0xFF8944, BE, BE},
			{0xFF8960, VR, VW}, {0xFF8964, VR, VW},
			{0xFF8A04, Blitter_ReadHalftone2, Blitter_WriteHalftone2}, {0xFF8C80, VR, PW}, {0xFF8C88, VR, VW},
			{0xFF9200, IoMemTable_FalconDipSwitchesRead, PW}, {0xFF9201, Joy_ReadJoypadButtons, PW}, {0xFF9210, VR, VW},
			{0xFF9800, PR, Videl_WriteFalconPalette},
			{0xFF9BFF, PR, Videl_WriteFalconPalette}, {0xFF9C00, VR, VW},
			{0xFFA200, PR, PW}, {0xFFA202, VR, PW}, {0xFFA207, PR, PW}, {0xFFA208, BE, BE},
			{0xFFC020, IoMemTable_ByteOnlyRead, IoMemTable_ByteOnlyWrite},
			{0xFFC021, IoMemTable_ByteOnlyRead, IoMemTable_ByteOnlyWrite},
			{0xFFD074, IoMemTable_WordOnlyRead, IoMemTable_WordOnlyWrite},
			{0xFFD075, IoMemTable_WordOnlyRead, IoMemTable_WordOnlyWrite}, {0xFFD076, BE, BE},
			{0xFFFA00, VR, VW}, {0xFFFA2E, VR, VW}, {0xFFFA31, BE, BE},
			{0xFFFC07, VR, VW}, {0xFFFC08, BE, BE}, {0xFFFC21, BE, BE},
			{0xFFFF82, VR, VW}, {0xFFFF83, VR, VW}, {0xFFFF84, BE, BE},
			// ends of the areas that answer on the STE-compatible bus
			{0xFF8005, VR, VW}, {0xFF8008, VR, VW}, {0xFF800B, VR, VW}, {0xFF800E, VR, VW},
			{0xFF805F, VR, VW}, {0xFF8964, VR, VW}, {0xFF896F, VR, VW}, {0xFF8970, BE, BE},
			{0xFF8C00, VR, VW}, {0xFF8C7F, VR, VW}, {0xFF8CFF, VR, VW}, {0xFF8D00, BE, BE},
			{0xFF9000, VR, VW}, {0xFF91FF, VR, VW}, {0xFF9204, VR, VW}, {0xFF920F, VR, VW},
			{0xFF9218, VR, VW}, {0xFF921F, VR, VW}, {0xFF9224, VR, VW}, {0xFF97FF, VR, VW},
			{0xFF9FFF, VR, VW}, {0xFFA000, BE, BE},
		}},
		{"Falcon without the STE bus", FALCON_STRICT, {
			{0xFF8002, BE, BE}, {0xFF8064, BE, BE}, {0xFF8804, BE, BE}, {0xFF88FF, BE, BE},
			{0xFF9C00, BE, BE}, {0xFF9224, BE, BE}, {0xFF8C00, BE, BE}, {0xFF9000, BE, BE},
			{0xFF8007, PR, IoMemTable_FalconBusControlWrite},
			{0xFFA200, PR, PW}, {0xFFA202, VR, PW},
		}},
		{"Falcon with the dummy DSP", FALCON_DUMMY_DSP, {
			{0xFFA200, PR, PW}, {0xFFA201, IoMemTable_DummyDspToggle7Read, PW},
			{0xFFA202, IoMemTable_DummyDspInvertRead, PW}, {0xFFA203, PR, PW},
		}},
		{"Falcon with the DSP", FALCON_DSP, {
			{0xFFA200, DSP_HostPortRead, DSP_HostPortWrite},
			{0xFFA207, DSP_HostPortRead, DSP_HostPortWrite},
		}},
	};
	return checks;
}

TEST_F(IoMemTest, EachMachineGetsItsRegisterMap)
{
	for (const MachineSpots &machine : SpotChecks()) {
		SCOPED_TRACE(machine.name);
		Build(machine.machine);
		for (const Spot &spot : machine.spots) {
			const bool odd = spot.address & 1;
			const IoMemHandler read = spot.read ? spot.read : odd ? IoMem_BusErrorReadOdd : IoMem_BusErrorReadEven;
			const IoMemHandler write = spot.write ? spot.write : odd ? IoMem_BusErrorWriteOdd : IoMem_BusErrorWriteEven;
			EXPECT_EQ(ReadHandler(spot.address), read) << std::hex << spot.address;
			EXPECT_EQ(WriteHandler(spot.address), write) << std::hex << spot.address;
		}
	}
}

// The YM2149 decodes two address bits: 0xFF8804-0xFF88FF repeat its four bytes.
TEST_F(IoMemTest, SoundChipRegistersRepeatUpTo0xFF88FF)
{
	for (const Machine &m : {ST, MEGA_STE, TT}) {
		SCOPED_TRACE(m.model);
		Build(m);
		for (uint32_t a = 0xFF8804; a <= 0xFF88FF; a++) {
			ASSERT_EQ(ReadHandler(a), ReadHandler(0xFF8800 + (a & 3))) << std::hex << a;
			ASSERT_EQ(WriteHandler(a), WriteHandler(0xFF8800 + (a & 3))) << std::hex << a;
		}
	}
}

TEST_F(IoMemTest, UnknownMachineTypeIsAnInternalError)
{
	Config.System.nModelType = 6;
	EXPECT_DEATH(IoMem_Init(), "Internal error; file .*iomem\\.cpp, line [0-9]+");
}

// ---------------------------------------------------------------------------
// Dispatch

struct AccessCase {
	const char *name;
	Machine machine;
	bool supervisor;
	bool write;
	int size;
	uint32_t address;
	size_t bus_errors;
	uint32_t fault_address; // reported address when a bus error is expected
};

TEST_F(IoMemTest, BusErrorsOnlyWhenRefusedOrEveryByteUnassigned)
{
	const AccessCase cases[] = {
		{"user-mode read of a valid register", ST, false, false, 2, 0xFF8240, 1, 0xFF8240},
		{"user-mode write of a valid register", ST, false, true, 1, 0xFF8001, 1, 0xFF8001},
		{"below the register space", ST, true, false, 2, 0xFF7FFE, 1, 0xFF7FFE},
		{"24-bit mirror of a valid register", ST, true, false, 2, 0xFFFF8240, 0, 0},
		{"unassigned byte", ST, true, false, 1, 0xFF8100, 1, 0xFF8100},
		{"unassigned word", ST, true, false, 2, 0xFF8100, 1, 0xFF8100},
		{"unassigned long", ST, true, false, 4, 0xFF8100, 1, 0xFF8100},
		{"unassigned word write", ST, true, true, 2, 0xFF8100, 1, 0xFF8100},
		{"unassigned long write", ST, true, true, 4, 0xFF8100, 1, 0xFF8100},
		{"word with one register byte", ST, true, false, 2, 0xFFFA00, 0, 0},
		{"long over MFP registers", ST, true, false, 4, 0xFFFA00, 0, 0},
		{"blitter on an ST without one", ST, true, false, 2, 0xFF8A04, 1, 0xFF8A04},
		{"blitter on an STE", STE, true, false, 2, 0xFF8A04, 0, 0},
		{"word at the last byte", ST, true, false, 2, 0xFFFFFF, 0, 0},
		{"long past the end", ST, true, false, 4, 0xFFFFFD, 0, 0},
		{"long write past the end", ST, true, true, 4, 0xFFFFFE, 0, 0},
		{"last whole long, unassigned", ST, true, false, 4, 0xFFFFFC, 1, 0xFFFFFC},
		{"misaligned word over two void bytes", ST, true, false, 2, 0xFFFC3F, 0, 0},
	};
	for (const AccessCase &c : cases) {
		SCOPED_TRACE(c.name);
		Build(c.machine);
		regs.s = c.supervisor;
		ExpectAccessFaults(c.write, c.size, c.address, c.bus_errors, c.fault_address, c.size);
	}
}

// An access the CPU makes in several bus cycles is judged by each cycle,
// as the cycle made alone is: a long over the ST's memory configuration
// register and the unassigned word after it faults at that word's address
// with the word's size, where the 68040 makes the aligned long one cycle,
// which answers; a word at an odd address is two byte cycles on the 68020
// and later. A cycle with one byte that answers still answers. A cycle
// over a register that refuses its width faults too: the Falcon's
// byte-only pair at $FFC020 in a 68000's or 68030's word cycle, where the
// 68040's one long cycle faults whole.
TEST_F(IoMemTest, EachBusCycleOfASplitAccessIsJudgedByItself)
{
	BusErrorsLeave = true;
	struct {
		const char *name;
		Machine machine;
		uint32_t cpu;
		bool write;
		int size;
		uint32_t address;
		size_t bus_errors;
		uint32_t fault_address;
		int fault_size;
	} cases[] = {
		{"68000 long read over a register, then nothing", ST, 68000, false, 4, 0xFF8000, 1, 0xFF8002, 2},
		{"68000 long write over a register, then nothing", ST, 68000, true, 4, 0xFF8000, 1, 0xFF8002, 2},
		{"68030 long read over a register, then nothing", ST, 68030, false, 4, 0xFF8000, 1, 0xFF8002, 2},
		{"68040 aligned long: one cycle", ST, 68040, false, 4, 0xFF8000, 0, 0, 0},
		{"68030 odd word: a register byte, then nothing", ST, 68030, false, 2, 0xFF8001, 1, 0xFF8002, 1},
		{"68060 odd word: a register byte, then nothing", ST, 68060, true, 2, 0xFF8001, 1, 0xFF8002, 1},
		{"68000 long over MFP registers", ST, 68000, false, 4, 0xFFFA00, 0, 0, 0},
		{"68000 long read over byte-only registers", FALCON, 68000, false, 4, 0xFFC020, 1, 0xFFC020, 2},
		{"68030 long write over byte-only registers", FALCON, 68030, true, 4, 0xFFC020, 1, 0xFFC020, 2},
		{"68040 aligned long over byte-only registers", FALCON, 68040, false, 4, 0xFFC020, 1, 0xFFC020, 4},
		{"68000 long write over the DMA words: two word cycles", STE, 68000, true, 4, 0xFF8604, 0, 0, 0},
		{"68030 long read at $FF8606: words, a DMA address byte", ST, 68030, false, 4, 0xFF8606, 0, 0, 0},
		{"68030 long read over a word-only register, STE decoding off", FALCON_STRICT, 68030, false, 4, 0xFFD074,
		 1, 0xFFD074, 2},
	};
	const uint32_t saved_cpu = current_cpu_config.cpu_model;
	// (The Falcon's bus control bit as a program sets it.)
	const auto build = [](const Machine &m) {
		Build(m);
		if (m.model == MACHINE_FALCON)
			IoMem_bput(0xFF8007, m.bus_mode ? 0x20 : 0x00);
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		build(c.machine);
		current_cpu_config.cpu_model = c.cpu;
		ExpectAccessFaults(c.write, c.size, c.address, c.bus_errors, c.fault_address, c.fault_size);
	}
	// Misaligned accesses on the 68020 to the 68060: a long at an odd
	// address is a byte, a word and a byte, a word two bytes. With one byte
	// alone unassigned, the first or last byte faults in its own cycle and
	// a middle one answers with the word cycle it shares with a register.
	// (No machine's map has the third byte alone unassigned.) The DMA
	// chip's words refuse a byte cycle written, and read except on the
	// Falcon, so an access at $FF8605 or $FF8607 faults in its first byte;
	// the Falcon's byte-only $FFC021 takes its byte cycle, except without
	// the STE decoding.
	struct {
		const char *name;
		Machine machine;
		bool write;
		int size;
		uint32_t address;
		uint32_t fault_address; // 0: no bus error; else a byte cycle's
	} odd[] = {
		{"long at $FF823F: the first byte", ST, false, 4, 0xFF823F, 0xFF823F},
		{"long at $FF823F written: the first byte", ST, true, 4, 0xFF823F, 0xFF823F},
		{"long at $FF8207: the second byte", ST, false, 4, 0xFF8207, 0},
		{"long at $FF8207 written: the second byte", ST, true, 4, 0xFF8207, 0},
		{"long at $FF8209: the fourth byte", ST, false, 4, 0xFF8209, 0xFF820C},
		{"long at $FF8209 written: the fourth byte", ST, true, 4, 0xFF8209, 0xFF820C},
		{"ST word read at $FF8605", ST, false, 2, 0xFF8605, 0xFF8605},
		{"ST word write at $FF8605", ST, true, 2, 0xFF8605, 0xFF8605},
		{"ST long write at $FF8605: the DMA byte, not $FF8608", ST, true, 4, 0xFF8605, 0xFF8605},
		{"ST long read at $FF8607", ST, false, 4, 0xFF8607, 0xFF8607},
		{"STE word read at $FF8605", STE, false, 2, 0xFF8605, 0xFF8605},
		{"STE word write at $FF8607", STE, true, 2, 0xFF8607, 0xFF8607},
		{"STE long read at $FF8605", STE, false, 4, 0xFF8605, 0xFF8605},
		{"STE long write at $FF8607", STE, true, 4, 0xFF8607, 0xFF8607},
		{"STE long read at $FF8603: the unassigned byte first", STE, false, 4, 0xFF8603, 0xFF8603},
		{"Mega STE word write at $FF8605", MEGA_STE, true, 2, 0xFF8605, 0xFF8605},
		{"TT word read at $FF8607", TT, false, 2, 0xFF8607, 0xFF8607},
		{"TT long write at $FF8605", TT, true, 4, 0xFF8605, 0xFF8605},
		{"Falcon word read at $FF8605: its bytes answer", FALCON, false, 2, 0xFF8605, 0},
		{"Falcon long read at $FF8607: its cycles answer", FALCON, false, 4, 0xFF8607, 0},
		{"Falcon word write at $FF8605", FALCON, true, 2, 0xFF8605, 0xFF8605},
		{"Falcon long write at $FF8607", FALCON, true, 4, 0xFF8607, 0xFF8607},
		{"Falcon word read at $FFC021: a byte-only byte, then nothing", FALCON, false, 2, 0xFFC021, 0xFFC022},
		{"Falcon word read at $FFC021, STE decoding off", FALCON_STRICT, false, 2, 0xFFC021, 0xFFC021},
		{"Falcon long write at $FFC021, STE decoding off", FALCON_STRICT, true, 4, 0xFFC021, 0xFFC021},
		{"Falcon word read at $FF8605, STE decoding off", FALCON_STRICT, false, 2, 0xFF8605, 0},
	};
	for (const auto &c : odd) {
		build(c.machine);
		for (const uint32_t cpu : {68020u, 68030u, 68040u, 68060u}) {
			SCOPED_TRACE(std::string(c.name) + " by a " + std::to_string(cpu));
			current_cpu_config.cpu_model = cpu;
			ExpectAccessFaults(c.write, c.size, c.address, c.fault_address != 0 ? 1 : 0, c.fault_address, 1);
		}
	}
	// A refused cycle writes nothing, and the cycles after it are not
	// made: the sector count keeps its value and the DMA mode its direction
	// (a long at $FF8605 made whole would write the count's low byte, then
	// the mode word).
	const auto sector_count_set = [] { return (IoMem_wget(0xFF8606) & 2) != 0; };
	for (const uint32_t cpu : {68020u, 68030u, 68040u, 68060u})
		for (const int size : {2, 4}) {
			SCOPED_TRACE(std::to_string(size) + " bytes at $FF8605 by a " + std::to_string(cpu));
			Build(STE);
			current_cpu_config.cpu_model = cpu;
			IoMem_wput(0xFF8606, 0x0010); // the sector count selected, DMA reading
			IoMem_wput(0xFF8604, 0x0000);
			ASSERT_FALSE(sector_count_set());
			BusErrors.clear();
			try {
				Write(size, 0xFF8605, size == 2 ? 0x0510 : 0x05010010);
			} catch (const CpuFault &) {
			}
			EXPECT_EQ(BusErrors.size(), 1u);
			EXPECT_FALSE(sector_count_set());
			EXPECT_FALSE(FDC_DmaIsWriteMode());
		}
	current_cpu_config.cpu_model = saved_cpu;
}

TEST_F(IoMemTest, FaultingAndOverlongReadsReturnAllOnes)
{
	Build(ST);
	struct {
		int size;
		uint32_t address;
	} cases[] = {{1, 0xFF8100}, {2, 0xFF8100}, {4, 0xFF8100}, {2, 0xFFFFFF}, {4, 0xFFFFFD}, {4, 0xFF0000}};
	for (const auto &c : cases)
		EXPECT_EQ(Read(c.size, c.address), 0xFFFFFFFFu) << c.size << " " << std::hex << c.address;
}

TEST_F(IoMemTest, OverlongAccessIsReportedAndStoresNothing)
{
	Build(ST);
	struct {
		int size;
		bool write;
		uint32_t address;
		const char *message;
	} cases[] = {
		{2, false, 0xFFFFFF, "Illegal IO memory access: IoMem_wget($ffffff)\n"},
		{4, false, 0xFFFFFE, "Illegal IO memory access: IoMem_lget($fffffe)\n"},
		{2, true, 0xFFFFFF, "Illegal IO memory access: IoMem_wput($ffffff)\n"},
		{4, true, 0xFFFFFD, "Illegal IO memory access: IoMem_lput($fffffd)\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.message);
		std::fill(Image.begin() + 0xFFFFFC, Image.begin() + 0x1000000 + MEMORY_PADDING, 0x5A);
		testing::internal::CaptureStderr();
		if (c.write)
			Write(c.size, c.address, 0x11223344);
		else
			Read(c.size, c.address);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
		for (uint32_t a = 0xFFFFFC; a < 0x1000000 + MEMORY_PADDING; a++)
			EXPECT_EQ(Image[a], 0x5A) << std::hex << a;
	}
}

// A long read at 0xFFFA00 on an ST: the even bytes are unassigned and read
// 0xFF, the odd ones are MFP registers; no bus error.
TEST_F(IoMemTest, PartlyUnassignedLongReadsTheRegistersAndFF)
{
	Build(ST);
	ReadHandler(0xFFFA01) = StoreAt01;
	ReadHandler(0xFFFA03) = StoreAt03;
	EXPECT_EQ(IoMem_lget(0xFFFA00), 0xFF12FF34u);
	EXPECT_TRUE(BusErrors.empty());
	ASSERT_EQ(Calls.size(), 2u);
	EXPECT_EQ(Calls[0].current, 0xFFFA01u);
	EXPECT_EQ(Calls[1].current, 0xFFFA03u);
	EXPECT_EQ(Calls[1].base, 0xFFFA00u);
	EXPECT_EQ(Calls[1].size, 4);
}

// A handler covering several bytes runs once per access; a change of
// handler starts a new call at that byte, and so does each register of the
// map: the sound chip's one-byte registers at $FF8801-$FF8803 share a
// handler, and each runs for its own byte.
TEST_F(IoMemTest, EachRegisterHandlerRunsOncePerAccess)
{
	struct {
		bool write;
		int size;
		uint32_t address;
		std::string calls; // handler ids in call order
		std::vector<uint32_t> at;
	} cases[] = {
		{false, 4, 0xFF8100, "AB", {0xFF8100, 0xFF8102}},
		{true, 4, 0xFF8100, "AB", {0xFF8100, 0xFF8102}},
		{false, 2, 0xFF8101, "AB", {0xFF8101, 0xFF8102}},
		{false, 2, 0xFF8102, "B", {0xFF8102}},
		{false, 1, 0xFF8103, "B", {0xFF8103}},
		{false, 4, 0xFF8102, "BA", {0xFF8102, 0xFF8104}},
		{false, 4, 0xFF8800, "ABBB", {0xFF8800, 0xFF8801, 0xFF8802, 0xFF8803}},
		{true, 4, 0xFF8800, "ABBB", {0xFF8800, 0xFF8801, 0xFF8802, 0xFF8803}},
		{false, 2, 0xFF8802, "BB", {0xFF8802, 0xFF8803}},
		{false, 2, 0xFF8803, "BA", {0xFF8803, 0xFF8804}},
	};
	Build(ST);
	for (uint32_t a : {0xFF8100u, 0xFF8101u, 0xFF8104u, 0xFF8800u, 0xFF8804u})
		ReadHandler(a) = WriteHandler(a) = HandlerA;
	for (uint32_t a : {0xFF8102u, 0xFF8103u, 0xFF8801u, 0xFF8802u, 0xFF8803u})
		ReadHandler(a) = WriteHandler(a) = HandlerB;
	IoMem_NoteHandlers();
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.size) + (c.write ? " write at " : " read at ") + std::to_string(c.address));
		Calls.clear();
		if (c.write)
			Write(c.size, c.address, 0);
		else
			Read(c.size, c.address);
		std::string ids;
		std::vector<uint32_t> at;
		for (const HandlerCall &call : Calls) {
			ids += call.id;
			at.push_back(call.current);
		}
		EXPECT_EQ(ids, c.calls);
		EXPECT_EQ(at, c.at);
	}
}

// A write over several registers reaches each in the bus cycle its bytes
// come in, given to the handler as its access, before the bytes of later
// cycles are written: a long in two word cycles (on the 68040 too, through
// the 16-bit port), a word at an odd address in two byte cycles (the
// 68000's in the fast mode too), a long at an odd address in a byte, a
// word and a byte. The instruction's timing keeps the CPU's access. A long
// within one register is one call.
TEST_F(IoMemTest, AWriteOverSeveralRegistersReachesEachInItsCycle)
{
	struct CycleCall {
		char id;
		uint32_t base;
		int size;
		uint32_t image; // the access's bytes in the image as the handler runs
	};
	static std::vector<CycleCall> calls;
	static uint32_t access, access_size;
	struct Seen {
		static void Call(char id)
		{
			EXPECT_EQ(IoAccessCpuAddress, access);
			EXPECT_EQ(IoMemCpuAccessSize, static_cast<int>(access_size));
			calls.push_back({id, IoAccessBaseAddress, IoMemAccessSize,
			                 access_size == 4 ? Memory_LoadBE32(&Image[access]) : Memory_LoadBE16(&Image[access])});
		}
		static void A() { Call('A'); }
		static void B() { Call('B'); }
		static void C() { Call('C'); }
	};
	struct {
		const char *name;
		uint32_t cpu;
		uint32_t size;
		uint32_t address;
		std::vector<CycleCall> calls;
	} cases[] = {
		{"68000 long", 68000, 4, 0xFF8100, {{'A', 0xFF8100, 2, 0x11220000}, {'B', 0xFF8102, 2, 0x11223344}}},
		{"68000 odd word", 68000, 2, 0xFF8101, {{'A', 0xFF8101, 1, 0x1100}, {'B', 0xFF8102, 1, 0x1122}}},
		{"68030 odd word", 68030, 2, 0xFF8101, {{'A', 0xFF8101, 1, 0x1100}, {'B', 0xFF8102, 1, 0x1122}}},
		{"68030 odd long", 68030, 4, 0xFF8101,
		 {{'A', 0xFF8101, 1, 0x11000000}, {'B', 0xFF8102, 2, 0x11223300}, {'A', 0xFF8104, 1, 0x11223344}}},
		{"68040 aligned long", 68040, 4, 0xFF8100, {{'A', 0xFF8100, 2, 0x11220000}, {'B', 0xFF8102, 2, 0x11223344}}},
		{"long within one register", 68030, 4, 0xFF8110, {{'C', 0xFF8110, 4, 0x11223344}}},
	};
	const uint32_t saved_cpu = current_cpu_config.cpu_model;
	Build(ST);
	for (uint32_t a : {0xFF8100u, 0xFF8101u, 0xFF8104u, 0xFF8105u})
		WriteHandler(a) = Seen::A;
	for (uint32_t a : {0xFF8102u, 0xFF8103u})
		WriteHandler(a) = Seen::B;
	for (uint32_t a = 0xFF8110; a <= 0xFF8113; a++)
		WriteHandler(a) = Seen::C;
	IoMem_NoteHandlers();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		current_cpu_config.cpu_model = c.cpu;
		std::fill(Image.begin() + 0xFF8100, Image.begin() + 0xFF8120, 0);
		calls.clear();
		access = c.address;
		access_size = c.size;
		Write(static_cast<int>(c.size), c.address, c.size == 4 ? 0x11223344 : 0x1122);
		ASSERT_EQ(calls.size(), c.calls.size());
		for (size_t i = 0; i < calls.size(); i++) {
			EXPECT_EQ(calls[i].id, c.calls[i].id) << i;
			EXPECT_EQ(calls[i].base, c.calls[i].base) << i;
			EXPECT_EQ(calls[i].size, c.calls[i].size) << i;
			EXPECT_EQ(calls[i].image, c.calls[i].image) << std::hex << i << ": $" << calls[i].image;
		}
		EXPECT_TRUE(BusErrors.empty());
	}
	current_cpu_config.cpu_model = saved_cpu;
}

// The image carries the values: writes land before the handlers run, plain
// bytes read back, void bytes read 0xFF (or 0x00) whatever was written.
TEST_F(IoMemTest, RegisterValuesTravelThroughTheImage)
{
	struct {
		const char *name;
		Machine machine;
		int size;
		uint32_t address;
		uint32_t written;
		uint32_t read_back;
	} cases[] = {
		{"plain byte", ST, 1, 0xFF8001, 0x0A, 0x0A},
		{"void byte", ST, 1, 0xFFFC40, 0x55, 0xFF},
		{"void-zero byte", STE, 1, 0xFF820B, 0x55, 0x00},
		{"void and plain in one word", STE, 2, 0xFF8000, 0x1234, 0xFF34},
		{"plain long", FALCON, 4, 0xFF893E, 0x01020304, 0x01020304},
		{"void-zero long", TT, 4, 0xFF8780, 0xDEADBEEF, 0},
		{"an unassigned byte beside a register", ST, 2, 0xFF8000, 0x1122, 0xFF22},
		// (Register 0 selected, then written: the latch, then bytes that read 0xFF.)
		{"the sound chip's four bytes", ST, 4, 0xFF8800, 0x0000ABCD, 0xABFFFFFF},
		{"the sound chip's four bytes on the Falcon", FALCON, 4, 0xFF8800, 0x0000ABCD, 0xABFFFFFF},
		{"the sound chip's data word", STE, 2, 0xFF8802, 0xABCD, 0xFFFF},
		{"a mirror of the sound chip's bytes", MEGA_ST, 4, 0xFF88F0, 0x0000ABCD, 0xABFFFFFF},
		{"TT DIP switches", TT, 2, 0xFF9200, 0x1234, 0xBF00},
		{"Falcon DIP switches", FALCON, 1, 0xFF9200, 0x12, 0xBF},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Build(c.machine);
		Write(c.size, c.address, c.written);
		EXPECT_EQ(Read(c.size, c.address), c.read_back);
		EXPECT_TRUE(BusErrors.empty());
	}
}

TEST_F(IoMemTest, WriteHandlersSeeTheWrittenBytes)
{
	Build(ST);
	WriteHandler(0xFF8100) = SeeWrittenByte;
	WriteHandler(0xFF8101) = HandlerA;
	IoMem_wput(0xFF8100, 0xA55A);
	EXPECT_EQ(SeenAtWrite, 0xA5);
	EXPECT_EQ(Image[0xFF8101], 0x5A);
}

// Falcon registers of one access size, and bit 5 of 0xFF8007 which turns
// the STE-compatible bus off (then unused areas and wrong sizes fault).
TEST_F(IoMemTest, FalconSizedRegistersAndBusMode)
{
	struct {
		const char *name;
		uint8_t bus_control; // written to 0xFF8007 first
		bool write;
		int size;
		uint32_t address;
		size_t bus_errors;
	} cases[] = {
		{"byte-only register, word read", 0x00, false, 2, 0xFFD020, 1},
		{"byte-only register, byte read", 0x00, false, 1, 0xFFD020, 0},
		{"byte-only register, word write", 0x00, true, 2, 0xFFC020, 1},
		{"word-only register, word read", 0x00, false, 2, 0xFFD074, 0},
		{"word-only register, byte read", 0x00, false, 1, 0xFFD075, 1},
		{"word-only register, byte write", 0x00, true, 1, 0xFFD520, 1},
		{"STE-bus area, byte read", 0x00, false, 1, 0xFF8004, 0},
		{"strict bus: byte-only register, byte read", 0x20, false, 1, 0xFFD020, 1},
		{"strict bus: word-only register, word write", 0x20, true, 2, 0xFFD530, 1},
		{"strict bus: STE-bus area, byte read", 0x20, false, 1, 0xFF8004, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Build(FALCON);
		IoMem_bput(0xFF8007, c.bus_control);
		EXPECT_EQ(IoMemFalconBusMode, c.bus_control ? 1 : 0);
		BusErrors.clear();
		uint32_t value = 0;
		if (c.write)
			Write(c.size, c.address, 0);
		else
			value = Read(c.size, c.address);
		ASSERT_EQ(BusErrors.size(), c.bus_errors);
		if (c.bus_errors) {
			EXPECT_EQ(BusErrors[0].address, c.address);
			EXPECT_EQ(BusErrors[0].size, c.size);
		}
		if (c.address == 0xFF8004 && !c.bus_errors) {
			EXPECT_EQ(value, 0xFFu);
		}
	}
}

TEST_F(IoMemTest, DummyDspStatusBitsChangeOnEveryRead)
{
	Build(FALCON_DUMMY_DSP);
	const uint32_t first = IoMem_bget(0xFFA202);
	EXPECT_EQ(IoMem_bget(0xFFA202), first ^ 0xFF);
	EXPECT_EQ(IoMem_bget(0xFFA202), first);
	const uint32_t status = IoMem_bget(0xFFA201);
	EXPECT_EQ(IoMem_bget(0xFFA201), status ^ 0x80);
}

TEST_F(IoMemTest, CpuSpeedRegisters)
{
	struct {
		const char *name;
		Machine machine;
		uint32_t address;
		int cpu_level;
		uint8_t value;
		int shift;
		int freq;
	} cases[] = {
		{"Mega STE 68000 to 16 MHz", MEGA_STE, 0xFF8E21, 0, 0x01, 1, 16},
		{"Mega STE 68000 to 8 MHz", MEGA_STE, 0xFF8E21, 0, 0x00, 0, 8},
		{"Mega STE with a 68030 keeps its speed", MEGA_STE, 0xFF8E21, 3, 0x01, 2, 32},
		{"Falcon 68030 to 16 MHz", FALCON, 0xFF8007, 3, 0x01, 1, 16},
		{"Falcon 68030 to 8 MHz", FALCON, 0xFF8007, 3, 0x00, 0, 8},
		{"Falcon with a 68040 keeps its speed", FALCON, 0xFF8007, 4, 0x01, 2, 32},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Build(c.machine);
		Config.System.nCpuLevel = c.cpu_level;
		Config.System.nCpuFreq = 32;
		CpuClockShift = 2;
		IoMem_bput(c.address, c.value);
		EXPECT_EQ(CpuClockShift, c.shift);
		EXPECT_EQ(Config.System.nCpuFreq, c.freq);
	}
}

// The position of an access within its instruction: 0 for an instruction
// that makes one access, 1, 2, 3 ... for each access of one that makes more.
TEST_F(IoMemTest, AccessIndexCountsTheAccessesOfOneInstruction)
{
	std::vector<DecodedInstruction> decoded(65536);
	DecodedInstruction *saved_table = decoded_instruction_table;
	const int saved_mnemonic = current_mnemonic;
	decoded_instruction_table = decoded.data();

	struct {
		const char *name;
		Mnemonic mnemonic;
		uint32_t operand_size;
		int access_size;
		std::vector<int> indexes;
	} cases[] = {
		{"MOVE.B", MN_MOVE, OPERAND_SIZE_BYTE, 1, {0}},
		{"MOVE.W", MN_MOVE, OPERAND_SIZE_WORD, 2, {0}},
		{"MOVE.L", MN_MOVE, OPERAND_SIZE_LONG, 4, {0}},
		{"MOVEM.L to memory", MN_MVMLE, OPERAND_SIZE_LONG, 4, {1, 2, 3}},
		{"MOVEM.W from memory", MN_MVMEL, OPERAND_SIZE_WORD, 2, {1, 2}},
		{"MOVEP.L to memory", MN_MVPRM, OPERAND_SIZE_LONG, 1, {1, 2, 3, 4}},
		{"MOVE.L split into words", MN_MOVE, OPERAND_SIZE_LONG, 2, {1, 2}},
	};
	Build(ST);
	regs.opcode = 0x1234;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		decoded[0x1234].mnemonic = c.mnemonic;
		decoded[0x1234].size = c.operand_size;
		current_mnemonic = c.mnemonic;
		GlobalCpuClock += 20; // a new instruction
		std::vector<int> seen;
		for (size_t i = 0; i < c.indexes.size(); i++) {
			Write(c.access_size, 0xFF8240, 0);
			seen.push_back(IoMemAccessIndex);
		}
		EXPECT_EQ(seen, c.indexes);
	}
	decoded_instruction_table = saved_table;
	current_mnemonic = saved_mnemonic;
}

TEST_F(IoMemTest, TraceLines)
{
	struct {
		const char *name;
		bool supervisor;
		bool write;
		int size;
		uint32_t address;
		uint32_t value;
		const char *line;
	} cases[] = {
		{"byte read", true, false, 1, 0xFF8001, 0x0A, "IO read.b $ff8001 = $0a pc=1234\n"},
		{"word read", true, false, 2, 0xFF8000, 0x0A, "IO read.w $ff8000 = $ff0a pc=1234\n"},
		{"long write", true, true, 4, 0xFFFF8240, 0x00770123, "IO write.l $ff8240 = $00770123 pc=1234\n"},
		{"word write, size-masked", true, true, 2, 0xFF8240, 0x12345678, "IO write.w $ff8240 = $5678 pc=1234\n"},
		{"refused write is traced too", false, true, 1, 0xFF8001, 0x07, "IO write.b $ff8001 = $07 pc=1234\n"},
	};
	const uint64_t saved_flags = TraceFlags;
	FILE *saved_file = TraceFile;
	Build(STE);
	regs.pc = 0x1234;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		FILE *trace = tmpfile();
		ASSERT_NE(trace, nullptr);
		TraceFile = trace;
		regs.s = 1;
		if (!c.write)
			Write(c.size, c.address, c.value);
		TraceFlags = c.write ? TRACE_IOMEM_WR : TRACE_IOMEM_RD;
		regs.s = c.supervisor;
		if (c.write)
			Write(c.size, c.address, c.value);
		else
			Read(c.size, c.address);
		TraceFlags = 0;
		char line[128] = {};
		rewind(trace);
		ASSERT_NE(fgets(line, sizeof(line), trace), nullptr);
		EXPECT_STREQ(line, c.line);
		fclose(trace);
	}
	TraceFlags = saved_flags;
	TraceFile = saved_file;
}

// The Falcon bus mode travels in snapshots and takes effect on restore; a
// value no save could have written fails the restore.
TEST_F(IoMemTest, FalconBusModeSnapshot)
{
	const std::string dir = TestData_ScratchDir("iomem_snapshot");
	struct {
		const char *name;
		bool through_capture; // else the raw value is written
		uint32_t saved;
		bool fails;
		int restored;
	} cases[] = {
		{"STE bus off", true, 1, false, 1},
		{"STE bus on", true, 0, false, 0},
		{"impossible mode", false, 2, true, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string file = dir + "/state.sav";
		Build(FALCON);
		IoMemFalconBusMode = static_cast<int>(c.saved);
		ASSERT_TRUE(MemorySnapShot_OpenFile(file.c_str(), true, false));
		if (c.through_capture)
			IoMem_MemorySnapShot_Capture(true);
		else
			MemorySnapShot_PutU32(c.saved);
		ASSERT_TRUE(MemorySnapShot_CloseFile());

		Build(FALCON); // bus mode 0 again
		ASSERT_TRUE(MemorySnapShot_OpenFile(file.c_str(), false, false));
		IoMem_MemorySnapShot_Capture(false);
		EXPECT_EQ(MemorySnapShot_HasFailed(), c.fails);
		MemorySnapShot_CloseFile();
		EXPECT_EQ(IoMemFalconBusMode, c.restored);
		const bool strict = ReadHandler(0xFF8002) == IoMem_BusErrorReadEven;
		EXPECT_EQ(strict, c.restored == 1);
	}
}

} // namespace
