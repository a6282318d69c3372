// The disk DMA chip and the WD1772 on a bare machine: registers through the
// I/O dispatcher, time moved forward by the scheduler alone (no CPU), the
// interrupt line watched through the controller's hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "clockstimings.h"
#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "iomem.h"
#include "m68000.h"
#include "memory.h"
#include "stmemory.h"
#include "str.h"
#include "cpu/m68k.h"
#include "host/hostfs.h"
#include "host/hostrandom.h"
#include "storage/fdc.h"
#include "storage/floppy.h"
#include "storage/msa.h"
#include "storage/stx.h"
#include "support/diskfixture.h"
#include "support/gzfile.h"
#include "support/stxfixture.h"
#include "support/testdata.h"

namespace {

constexpr int BYTE = 256;              // FDC cycles of one double-density byte
constexpr int64_t REVOLUTION = 1604249; // CPU cycles per turn on an ST at 8 MHz

struct LineChange {
	int64_t time;
	int level;
};
std::vector<LineChange> Line;
void RecordLine(int level) { Line.push_back({GlobalCpuClock, level}); }

struct BusError {
	uint32_t address;
	bool read;
};
std::vector<BusError> BusErrors;
void RecordBusError(uint32_t address, bool read, int) { BusErrors.push_back({address, read}); }

// Another device's periodic event, as a running machine always has one: the
// scheduler only picks counts that fit its 32-bit unit counter, and the time
// other events fold in brings the controller's long waits within reach.
constexpr int TICK_CYCLES = 50000;
void Tick()
{
	CycInt_Acknowledge();
	CycInt_AddAbsolute(TICK_CYCLES, CYCINT_CYCLES_CPU, CYCINT_ID_MIDI);
}
CycIntHandler SavedMidiHandler;

// CPU cycles to FDC cycles is 1:1 on an 8 MHz ST, whose controller runs at
// the nominal clock.
class FdcTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_clock = GlobalCpuClock;
		Configuration_SetDefaults();
		Config.DiskImage.nWriteProtection = 0;
		Config.DiskImage.bAutoInsertDiskB = false;
		M68000_BusErrorHook = RecordBusError;
		FDC_IrqLineHook = RecordLine;
		SavedMidiHandler = CycInt_SetHandlerForTest(CYCINT_ID_MIDI, Tick);
		Machine(MACHINE_ST, 1);
	}

	void TearDown() override
	{
		for (int drive = 0; drive < MAX_FLOPPYDRIVES; drive++) {
			EmulationDrives[drive].bContentsChanged = 0;
			Floppy_EjectDiskFromDrive(drive);
		}
		CycInt_SetHandlerForTest(CYCINT_ID_MIDI, SavedMidiHandler);
		CycInt_Clear();
		FDC_IrqLineHook = nullptr;
		M68000_BusErrorHook = nullptr;
		Config = saved_config;
		ClocksTimings_SetMachine(Config.System.nModelType);
		GlobalCpuClock = saved_clock;
	}

	// A machine of that type with `megabytes` of ST RAM, drive A and side 0 selected.
	void Machine(int model, int megabytes)
	{
		Config.System.nModelType = model;
		Config.Memory.nMemorySize = megabytes;
		ClocksTimings_SetMachine(model);
		Memory_InitMap(static_cast<uint32_t>(megabytes) << 20, 0, 0xE00000);
		STRamSize = static_cast<uint32_t>(megabytes) << 20;
		std::memset(AtariMemory, 0, ATARI_MEMORY_SIZE);
		IoMem_Init();
		regs.s = 1;
		CpuClockShift = 0;
		CycInt_Clear();
		CycInt_AddRelative(TICK_CYCLES, CYCINT_CYCLES_CPU, CYCINT_ID_MIDI);
		GlobalCpuClock = int64_t{1} << 32;
		HostRandom_Seed(7);
		FDC_Init();
		FDC_Reset(true);
		FDC_SetDriveSide(7, 5);
		Line.clear();
		BusErrors.clear();
	}

	// A 9-sector, 2-sided, 80-track pattern image in drive A.
	void InsertPattern(int tracks = 80, int sectors = 9, int sides = 2)
	{
		image = DiskFixture_Pattern(tracks, sectors, sides);
		path = TestData_ScratchDir("fdc") + "/disk.st";
		ASSERT_TRUE(DiskFixture_WriteFile(path, image));
		ASSERT_NE(Floppy_SetDiskFileName(0, path.c_str(), nullptr), nullptr);
		ASSERT_TRUE(Floppy_InsertDiskIntoDrive(0));
	}

	// The protection-check track as an STX image in drive A (revision 2, or
	// another revision whose timed sectors take the built-in table).
	void InsertStx(uint8_t revision = 2)
	{
		image = StxFixture_Write({StxFixture_ProtectionTrack()}, revision);
		path = TestData_ScratchDir("fdc") + "/disk.stx";
		std::remove((path.substr(0, path.size() - 4) + ".wd1772").c_str());
		ASSERT_TRUE(DiskFixture_WriteFile(path, image));
		ASSERT_NE(Floppy_SetDiskFileName(0, path.c_str(), nullptr), nullptr);
		ASSERT_TRUE(Floppy_InsertDiskIntoDrive(0));
	}
	// Starts a read sector of `sector` with the head just before its ID field.
	void ReadStxSector(int sector, uint32_t address)
	{
		MotorOnWithIndex(StxFixture_StandardBitPosition(sector) * 32 - 1500);
		DmaAddress(address);
		Mode(0x190); // a fresh DMA in the read direction
		SectorCount(1);
		Reg(1, 0);
		Reg(2, static_cast<uint8_t>(sector));
		Reg(0, 0x88);
		RunUntilDone();
	}
	// Writes `sector` from 0x30000 with the head just before its ID field.
	void WriteStxSector(int sector)
	{
		MotorOnWithIndex(StxFixture_StandardBitPosition(sector) * 32 - 1500);
		DmaAddress(0x30000);
		// As a guest does: the direction flipped to write, which starts the
		// DMA afresh, then the registers in the write direction.
		Mode(0x90);
		Mode(0x190);
		IoMem_wput(0xFF8604, 1);
		for (const auto &[reg, value] : {std::pair{1, 0}, std::pair{2, sector}, std::pair{0, 0xA8}}) {
			Mode(static_cast<uint16_t>(0x180 | reg << 1));
			IoMem_wput(0xFF8604, static_cast<uint32_t>(value));
		}
		RunUntilDone();
	}
	static int TimingSum(int from, int to)
	{
		int sum = 0;
		for (int i = from; i < to; i++)
			sum += FdcTrackBuffer.Data[i].Timing;
		return sum;
	}

	// Moves time forward event by event, as the CPU's instructions would.
	void Advance(int64_t cycles)
	{
		const int64_t end = GlobalCpuClock + cycles;
		while (GlobalCpuClock < end) {
			int64_t step = std::min<int64_t>(end - GlobalCpuClock, 100000);
			if (pending_handler)
				step = std::min<int64_t>(step, std::max<int64_t>(1, (pending_count + 9599) / 9600));
			GlobalCpuClock += step;
			if (pending_handler) {
				CycInt_ChargeCpuCycles(static_cast<int>(step));
				CycInt_RunDueEvents();
			}
		}
	}

	// Runs until the controller is idle (motor stop included) or the time is up.
	void RunUntilIdle(int64_t limit = 40 * REVOLUTION)
	{
		const int64_t end = GlobalCpuClock + limit;
		while (GlobalCpuClock < end && FdcState.Command != FDCEMU_CMD_NULL)
			Advance(1000);
	}

	// Runs until the command has ended (busy clear), not waiting for the motor.
	// `step` is how closely the end is seen; 1 gives its exact cycle.
	int64_t RunUntilDone(int64_t limit = 40 * REVOLUTION, int step = 1)
	{
		const int64_t end = GlobalCpuClock + limit;
		while (GlobalCpuClock < end && (FdcState.STR & FDC_STR_BUSY))
			Advance(step);
		return GlobalCpuClock;
	}

	static void Mode(uint16_t mode) { IoMem_wput(0xFF8606, mode); }
	static void Reg(int reg, uint8_t value)
	{
		Mode(static_cast<uint16_t>(0x80 | reg << 1));
		IoMem_wput(0xFF8604, value);
	}
	static uint8_t ReadReg(int reg)
	{
		Mode(static_cast<uint16_t>(0x80 | reg << 1));
		return static_cast<uint8_t>(IoMem_wget(0xFF8604));
	}
	static void SectorCount(int count)
	{
		Mode(0x90);
		IoMem_wput(0xFF8604, static_cast<uint32_t>(count));
	}
	static void DmaAddress(uint32_t address)
	{
		IoMem_bput(0xFF8609, address >> 16);
		IoMem_bput(0xFF860B, address >> 8);
		IoMem_bput(0xFF860D, address);
	}
	// The motor running and drive A's last index pulse `ago` CPU cycles back.
	static void MotorOnWithIndex(int64_t ago)
	{
		FdcState.STR |= FDC_STR_MOTOR_ON;
		FdcDriveState[0].IndexPulse_Time = static_cast<uint64_t>(GlobalCpuClock - ago);
	}
	int LowTransitions() const
	{
		return static_cast<int>(std::count_if(Line.begin(), Line.end(), [](const LineChange &c) { return c.level == 0; }));
	}
	// When the line last went low (a request).
	int64_t FirstLow() const
	{
		for (const LineChange &c : Line)
			if (c.level == 0)
				return c.time;
		return -1;
	}
	uint8_t Ram(uint32_t address) const { return STMemory_ReadByte(address); }

	ConfigParams saved_config;
	int64_t saved_clock = 0;
	std::vector<uint8_t> image;
	std::string path;
};

// ---------------------------------------------------------------------------
// DMA

TEST_F(FdcTest, SectorCountIsWrittenButReadsBackTheLastControllerValue)
{
	Reg(1, 0x2A); // the track register: the last 0xFF8604 value
	SectorCount(1);
	EXPECT_EQ(FdcDma.SectorCount, 1);
	EXPECT_EQ(IoMem_wget(0xFF8604) & 0xFF, 0x2Au);
	EXPECT_EQ(IoMem_wget(0xFF8606) & 3, 3u); // no error, count not zero
}

TEST_F(FdcTest, OnlyAChangeOfDirectionResetsTheDma)
{
	SectorCount(5);
	FDC_DmaPushByte(1);
	Mode(0x90); // same mode again
	EXPECT_EQ(FdcDma.SectorCount, 5);
	EXPECT_EQ(FdcDma.FifoSize, 1);
	Mode(0x190); // direction bit flipped: reset
	EXPECT_EQ(FdcDma.SectorCount, 0);
	EXPECT_EQ(FdcDma.FifoSize, 0);
	IoMem_wput(0xFF8604, 5); // sector count in this mode too
	Mode(0x90);              // and back again: a second reset
	EXPECT_EQ(FdcDma.SectorCount, 0);
}

TEST_F(FdcTest, PushedSectorReachesRamSixteenBytesAtATime)
{
	DmaAddress(0x10000);
	SectorCount(1);
	for (int i = 0; i < 15; i++)
		FDC_DmaPushByte(static_cast<uint8_t>(i + 1));
	EXPECT_EQ(Ram(0x10000), 0) << "a part block stays in the FIFO";
	for (int i = 15; i < 512; i++)
		FDC_DmaPushByte(static_cast<uint8_t>(i + 1));
	for (int i = 0; i < 512; i++)
		ASSERT_EQ(Ram(0x10000 + i), static_cast<uint8_t>(i + 1)) << i;
	EXPECT_EQ(FDC_GetDmaAddress(), 0x10200u);
	EXPECT_EQ(FdcDma.SectorCount, 0);
	EXPECT_EQ(IoMem_wget(0xFF8606) & 3, 1u);

	FDC_DmaPushByte(0xEE); // the 513th byte, with the count at 0
	EXPECT_EQ(IoMem_wget(0xFF8606) & 1, 0u);
	EXPECT_EQ(FDC_GetDmaAddress(), 0x10200u);
}

TEST_F(FdcTest, PulledBytesComeOutInOrderAndTheCountDropsOneBlockLate)
{
	for (int i = 0; i < 1024; i++)
		STMemory_WriteByte(0x20000 + i, static_cast<uint8_t>(i * 5));
	DmaAddress(0x20000);
	SectorCount(2);
	for (int i = 0; i < 512; i++)
		ASSERT_EQ(FDC_DmaPullByte(), static_cast<uint8_t>(i * 5)) << i;
	EXPECT_EQ(FdcDma.SectorCount, 2) << "one sector pulled leaves the count untouched";
	FDC_DmaPullByte();
	EXPECT_EQ(FdcDma.SectorCount, 1);
	EXPECT_EQ(FDC_GetDmaAddress(), 0x20210u);
}

TEST_F(FdcTest, AddressRegistersKeepTheirBusWidth)
{
	Machine(MACHINE_ST, 4);
	IoMem_bput(0xFF8609, 0xFF);
	IoMem_bput(0xFF860D, 0x35);
	EXPECT_EQ(IoMem_bget(0xFF8609), 0x3Fu);
	EXPECT_EQ(IoMem_bget(0xFF860D), 0x34u);

	// A block at the top of the 22-bit range is stored there; the address wraps.
	DmaAddress(0x3FFFF0);
	SectorCount(1);
	for (int i = 0; i < 16; i++)
		FDC_DmaPushByte(0xA5);
	EXPECT_EQ(Ram(0x3FFFF0), 0xA5);
	EXPECT_EQ(Ram(0x3FFFFF), 0xA5);
	EXPECT_EQ(FDC_GetDmaAddress(), 0u);

	Machine(MACHINE_TT, 4);
	IoMem_bput(0xFF8609, 0xFF);
	EXPECT_EQ(IoMem_bget(0xFF8609), 0xFFu);
}

TEST_F(FdcTest, PullAtTheTopOfMemoryStaysInsideTheImage)
{
	Machine(MACHINE_TT, 4);
	FDC_SetDmaAddress(0xFFFFF8);
	SectorCount(1);
	FDC_DmaPullByte();
	EXPECT_EQ(FDC_GetDmaAddress(), 0x000008u);
}

TEST_F(FdcTest, WordRegistersRefuseByteAccessesExceptFalconReads)
{
	struct Case {
		int model;
		bool write;
		uint32_t address;
		bool bus_error;
	};
	const Case cases[] = {
		{MACHINE_STE, false, 0xFF8606, true}, {MACHINE_FALCON, false, 0xFF8606, false},
		{MACHINE_STE, false, 0xFF8604, true}, {MACHINE_FALCON, false, 0xFF8605, false},
		{MACHINE_ST, true, 0xFF8604, true},   {MACHINE_FALCON, true, 0xFF8606, true},
		{MACHINE_FALCON, true, 0xFF8605, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.model) + (c.write ? " write " : " read ") + std::to_string(c.address));
		Machine(c.model, 1);
		if (c.write)
			IoMem_bput(c.address, 0x10);
		else
			IoMem_bget(c.address);
		ASSERT_EQ(BusErrors.size(), c.bus_error ? 1u : 0u);
		if (c.bus_error) {
			EXPECT_EQ(BusErrors[0].read, !c.write);
		}
	}
	// The Falcon's byte at 0xFF860F always reads 0x80.
	Machine(MACHINE_FALCON, 1);
	IoMem_bput(0xFF860F, 0x12);
	EXPECT_EQ(IoMem_bget(0xFF860F), 0x80u);
}

// ---------------------------------------------------------------------------
// Interrupt latch on GPIP 5

TEST_F(FdcTest, LatchPullsTheLineOnceAndMergesItsSources)
{
	FDC_RaiseIrq(FDC_IRQ_SOURCE_COMPLETE);
	FDC_RaiseIrq(FDC_IRQ_SOURCE_INDEX);
	EXPECT_EQ(LowTransitions(), 1);
	EXPECT_EQ(FdcState.IRQ_Signal, FDC_IRQ_SOURCE_COMPLETE | FDC_IRQ_SOURCE_INDEX);

	FDC_RaiseIrq(FDC_IRQ_SOURCE_HDC); // the hard disk replaces the floppy bits
	EXPECT_EQ(FdcState.IRQ_Signal, FDC_IRQ_SOURCE_HDC);
	FDC_RaiseIrq(FDC_IRQ_SOURCE_COMPLETE); // and a floppy source drops the hard disk's
	EXPECT_EQ(FdcState.IRQ_Signal, FDC_IRQ_SOURCE_COMPLETE);
	EXPECT_EQ(LowTransitions(), 1);

	FDC_ClearIrq();
	ASSERT_FALSE(Line.empty());
	EXPECT_EQ(Line.back().level, 1);

	// With a forced interrupt pending a clear keeps the line low.
	FDC_RaiseIrq(FDC_IRQ_SOURCE_FORCED | FDC_IRQ_SOURCE_COMPLETE);
	Line.clear();
	FDC_ClearIrq();
	EXPECT_TRUE(Line.empty());
	EXPECT_EQ(FdcState.IRQ_Signal, FDC_IRQ_SOURCE_FORCED);

	FdcState.IRQ_Signal = FDC_IRQ_SOURCE_HDC;
	FDC_ClearHdcIrq();
	ASSERT_FALSE(Line.empty());
	EXPECT_EQ(Line.back().level, 1);
}

// ---------------------------------------------------------------------------
// Type I and IV commands

TEST_F(FdcTest, RestoreOnTrackZeroInterruptsAfter728Cycles)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	FdcState.TR = 7;
	const int64_t start = GlobalCpuClock;
	Reg(0, 0x08); // restore, no spin-up wait, no verify
	RunUntilDone();
	ASSERT_EQ(LowTransitions(), 1);
	EXPECT_EQ(FirstLow() - start, 728);
	EXPECT_EQ(FdcState.TR, 0);
	EXPECT_EQ(FdcState.STR & (FDC_STR_TRACK0 | FDC_STR_SPINUP), FDC_STR_TRACK0 | FDC_STR_SPINUP);
}

TEST_F(FdcTest, RestoreGivesUpAfter255StepsWithoutTrackZero)
{
	FDC_EnableDrive(0, false); // no head to reach track 0
	Reg(0, 0x0B);              // restore, no spin-up wait, 3 ms steps
	const int64_t start = GlobalCpuClock;
	RunUntilDone(8 * REVOLUTION, 100);
	EXPECT_EQ(FdcState.TR, 0);
	EXPECT_TRUE(FdcState.STR & FDC_STR_RNF);
	EXPECT_EQ(LowTransitions(), 1);
	EXPECT_GE(GlobalCpuClock - start, 255 * 24000);
	FDC_EnableDrive(0, true);
}

TEST_F(FdcTest, RestoreWithSpinUpWaitsForTheSixthIndexPulse)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	Reg(0, 0x00);
	int64_t sixth = 0;
	while (FdcState.STR & FDC_STR_BUSY) {
		const int before = FdcState.IndexPulse_Counter;
		Advance(1);
		if (FdcState.IndexPulse_Counter == 6 && before == 5)
			sixth = GlobalCpuClock;
		ASSERT_LT(GlobalCpuClock, (int64_t{1} << 32) + 10 * REVOLUTION);
	}
	ASSERT_NE(sixth, 0);
	ASSERT_EQ(LowTransitions(), 1);
	EXPECT_EQ(FirstLow() - sixth, 8) << "8 cycles after the poll that sees the sixth pulse";
}

TEST_F(FdcTest, SeekStepsTheHeadAndAFailedVerifyEndsWithSeekError)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	FdcState.TR = 5;
	FdcDriveState[0].HeadTrack = 3;
	const int64_t start = GlobalCpuClock;
	Reg(3, 10);
	Reg(0, 0x1C); // seek, h, V, 6 ms
	RunUntilDone();
	EXPECT_EQ(FdcState.TR, 10);
	EXPECT_EQ(FdcDriveState[0].HeadTrack, 8);
	EXPECT_TRUE(FdcState.STR & FDC_STR_RNF);
	EXPECT_GE(GlobalCpuClock - start, 4 * REVOLUTION) << "five index pulses pass first";
	EXPECT_LE(GlobalCpuClock - start, 6 * REVOLUTION);
	EXPECT_EQ(LowTransitions(), 1);

	// A restore brings the head and TR together again: its verify passes.
	Line.clear();
	Reg(0, 0x0C); // restore with verify: head and TR both reach 0
	RunUntilDone();
	EXPECT_FALSE(FdcState.STR & FDC_STR_RNF);
	EXPECT_EQ(FdcDriveState[0].HeadTrack, 0);
}

TEST_F(FdcTest, StepsMoveTheHeadAndTheTrackRegisterOnlyWithU)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	struct Case {
		uint8_t command;
		int head_before, tr_before;
		int head_after, tr_after;
		bool track0;
	};
	const Case cases[] = {
		{0x48, 3, 3, 4, 3, false}, // step in, u clear: the head moves, TR does not
		{0x58, 3, 3, 4, 4, false}, // step in with u
		{0x78, 0, 5, 0, 4, true},  // step out at track 0 with u: TR counts, the head stays
		{0x68, 1, 1, 0, 1, true},  // step out reaching track 0
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.command);
		FdcDriveState[0].HeadTrack = static_cast<uint8_t>(c.head_before);
		FdcState.TR = static_cast<uint8_t>(c.tr_before);
		Reg(0, c.command);
		RunUntilDone();
		EXPECT_EQ(FdcDriveState[0].HeadTrack, c.head_after);
		EXPECT_EQ(FdcState.TR, c.tr_after);
		EXPECT_EQ((FdcState.STR & FDC_STR_TRACK0) != 0, c.track0);
	}
}

TEST_F(FdcTest, ACommandReplacesOneOfItsTypeOnlyDuringSpinUp)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	SectorCount(1);
	Reg(2, 1);
	Reg(0, 0x80); // read sector with spin-up
	Advance(REVOLUTION);
	Reg(0, 0x90); // another type II command during the spin-up: taken
	EXPECT_EQ(FdcState.CR, 0x90);
	Reg(0, 0x00); // a type I command is not
	EXPECT_EQ(FdcState.CR, 0x90);
	Advance(20000); // the replacement runs on a turning disk: its search has begun
	ASSERT_TRUE(FdcState.STR & FDC_STR_BUSY);
	ASSERT_EQ(FdcState.ReplaceCommandPossible, 0);
	Reg(0, 0x80);
	EXPECT_EQ(FdcState.CR, 0x90);
}

TEST_F(FdcTest, ForceInterruptWhileIdleSetsTheMotorAndStopsItNinePulsesLater)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	MotorOnWithIndex(100);
	FdcState.STR = 0;
	Reg(0, 0xD0);
	EXPECT_TRUE(FdcState.STR & FDC_STR_MOTOR_ON);
	EXPECT_TRUE(FdcState.StatusTypeI);
	Advance(8 * REVOLUTION);
	EXPECT_TRUE(FdcState.STR & FDC_STR_MOTOR_ON);
	Advance(2 * REVOLUTION);
	EXPECT_FALSE(FdcState.STR & FDC_STR_MOTOR_ON);
	EXPECT_EQ(LowTransitions(), 0);
}

TEST_F(FdcTest, ImmediateForceInterruptHoldsTheLineUntilTheNextCommand)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	Reg(0, 0xD8);
	ASSERT_EQ(LowTransitions(), 1);
	ReadReg(0);
	ReadReg(0);
	EXPECT_EQ(Line.back().level, 0) << "status reads do not release it";
	Reg(0, 0xD0);
	EXPECT_EQ(Line.back().level, 0);
	ReadReg(0);
	EXPECT_EQ(Line.back().level, 1);
}

TEST_F(FdcTest, IndexForceInterruptRaisesAtEachPulseUntilTheNextCommand)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	MotorOnWithIndex(1000); // a pulse counts at the poll after it, every 500 cycles
	Reg(0, 0xD4);
	for (int pulse = 1; pulse <= 3; pulse++) {
		Advance(REVOLUTION);
		EXPECT_EQ(LowTransitions(), pulse);
		ReadReg(0); // acknowledged
		EXPECT_EQ(Line.back().level, 1);
	}
	Reg(0, 0x08); // restore: the condition is gone
	RunUntilDone();
	Line.clear();
	ReadReg(0);
	Advance(2 * REVOLUTION);
	EXPECT_EQ(LowTransitions(), 0);
}

TEST_F(FdcTest, TypeIStatusShowsLiveIndexAndTrackZero)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	Reg(0, 0x08);
	RunUntilDone();
	MotorOnWithIndex(10);
	FdcState.STR |= FDC_STR_CRC_ERROR;
	const uint8_t status = ReadReg(0);
	EXPECT_TRUE(status & FDC_STR_INDEX);
	EXPECT_TRUE(status & FDC_STR_TRACK0);
	EXPECT_FALSE(status & FDC_STR_CRC_ERROR);
	Advance(40000);
	EXPECT_FALSE(ReadReg(0) & FDC_STR_INDEX);

	Config.DiskImage.nWriteProtection = 1;
	EXPECT_TRUE(ReadReg(0) & FDC_STR_WPRT);
}

TEST_F(FdcTest, StatusBarTextNamesTheCommandAndRegisters)
{
	const struct {
		uint8_t cr;
		const char *text;
	} cases[] = {{0x80, "RS:80 00:00:01:0"}, {0x03, "RE:03 00:00:01:0"}, {0xD8, "FI:D8 00:00:01:0"},
	             {0x5F, "SI:5F 00:00:01:0"}, {0xF0, "WT:F0 00:00:01:0"}};
	for (const auto &c : cases) {
		FdcState.CR = c.cr;
		char text[32];
		FDC_GetStatusBarText(text, sizeof text);
		EXPECT_STREQ(text, c.text);
	}
}

// ---------------------------------------------------------------------------
// Type II and III commands

TEST_F(FdcTest, ReadSectorDeliversEachByteOneByteTimeApart)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	MotorOnWithIndex(REVOLUTION - 8); // the pulse comes as the search begins
	DmaAddress(0x10000);
	SectorCount(1);
	Reg(2, 1);
	const int64_t index = GlobalCpuClock + 8;
	Reg(0, 0x88); // read sector, no spin-up

	std::vector<int64_t> byte_times;
	while (FdcState.STR & FDC_STR_BUSY) {
		const int before = FdcTrackBuffer.PosRead;
		Advance(1);
		if (FdcTrackBuffer.PosRead != before)
			byte_times.push_back(GlobalCpuClock);
		ASSERT_LT(GlobalCpuClock, index + 10 * REVOLUTION) << "the read never ended";
	}
	ASSERT_EQ(byte_times.size(), 512u);
	EXPECT_EQ(byte_times[0] - index, 121 * BYTE) << "72 + 10 + 38 + 1 byte times after the index";
	for (size_t i = 1; i < byte_times.size(); i++)
		ASSERT_EQ(byte_times[i] - byte_times[i - 1], BYTE) << i;
	ASSERT_EQ(LowTransitions(), 1);
	EXPECT_EQ(FirstLow() - byte_times.back(), 2 * BYTE + 8);
	EXPECT_EQ(FdcState.STR, FDC_STR_MOTOR_ON);
	for (int i = 0; i < 512; i++)
		ASSERT_EQ(Ram(0x10000 + i), image[i]) << i;
	EXPECT_EQ(FdcDma.SectorCount, 0);
}

TEST_F(FdcTest, ReadSectorFindsNoRecordAfterFiveRevolutions)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	struct Case {
		const char *what;
		int sr, tr;
	};
	const Case cases[] = {{"sector 10 of a 9-sector track", 10, 0}, {"TR 5 with the head on track 0", 1, 5}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		MotorOnWithIndex(1000);
		Line.clear();
		SectorCount(1);
		Reg(1, static_cast<uint8_t>(c.tr));
		Reg(2, static_cast<uint8_t>(c.sr));
		const int64_t start = GlobalCpuClock;
		Reg(0, 0x88);
		RunUntilDone();
		EXPECT_TRUE(FdcState.STR & FDC_STR_RNF);
		EXPECT_EQ(LowTransitions(), 1);
		EXPECT_GT(GlobalCpuClock - start, 4 * REVOLUTION);
		EXPECT_LT(GlobalCpuClock - start, 5 * REVOLUTION + REVOLUTION / 10);
		ReadReg(0);
	}
}

TEST_F(FdcTest, MultiSectorReadTakesTheWholeTrackThenEndsWithRecordNotFound)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	MotorOnWithIndex(1000);
	DmaAddress(0x10000);
	SectorCount(9);
	Reg(2, 1);
	Reg(0, 0x98);
	RunUntilDone();
	EXPECT_TRUE(FdcState.STR & FDC_STR_RNF);
	EXPECT_EQ(FdcState.SR, 10);
	for (int s = 1; s <= 9; s++)
		for (int i = 0; i < 512; i += 97)
			ASSERT_EQ(Ram(0x10000 + (s - 1) * 512 + i), DiskFixture_PatternByte(0, 0, s, i)) << s << " " << i;
}

TEST_F(FdcTest, ReadAddressGivesTheNextIdWithItsCrc)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	FdcDriveState[0].HeadTrack = 2;
	FDC_SetDriveSide(5, 4); // side 1
	MotorOnWithIndex(0);
	DmaAddress(0x10000);
	SectorCount(1);
	Reg(0, 0xC8);
	RunUntilDone();
	EXPECT_FALSE(FdcState.STR & FDC_STR_RNF);
	EXPECT_EQ(FdcState.SR, 2) << "SR takes the track number";
	// The six bytes wait in the FIFO (a block is 16 bytes).
	ASSERT_EQ(FdcDma.FifoSize, 6);
	const uint8_t *id = FdcDma.Fifo;
	EXPECT_EQ(id[0], 2);
	EXPECT_EQ(id[1], 1);
	EXPECT_EQ(id[2], 1);
	EXPECT_EQ(id[3], 2);
	uint16_t crc;
	Crc16_Init(&crc);
	for (uint8_t b : {0xA1, 0xA1, 0xA1, 0xFE, 2, 1, 1, 2})
		Crc16_AddByte(&crc, b);
	EXPECT_EQ(id[4] << 8 | id[5], crc);
}

TEST_F(FdcTest, ReadTrackLaysOutGapsIdsAndData)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	FdcDriveState[0].HeadTrack = 1;
	MotorOnWithIndex(1000);
	Reg(0, 0xE8);
	RunUntilDone(3 * REVOLUTION);
	ASSERT_EQ(FdcTrackBuffer.Size, 6268);
	auto byte = [](int i) { return FdcTrackBuffer.Data[i].Byte; };
	for (int i = 0; i < 60; i++)
		ASSERT_EQ(byte(i), 0x4E);
	for (int s = 1; s <= 9; s++) {
		const int block = 60 + 614 * (s - 1);
		ASSERT_EQ(byte(block + 12 + 3), 0xFE) << s;
		EXPECT_EQ(byte(block + 12 + 4), 1);
		EXPECT_EQ(byte(block + 12 + 6), s);
		const int data = block + 12 + 10 + 22 + 12 + 4;
		ASSERT_EQ(byte(data - 1), 0xFB);
		for (int i = 0; i < 512; i += 51)
			ASSERT_EQ(byte(data + i), DiskFixture_PatternByte(1, 0, s, i)) << s << " " << i;
	}
	for (int i = 60 + 9 * 614; i < 6268; i++)
		ASSERT_EQ(byte(i), 0x4E) << i;
	EXPECT_TRUE(FdcState.STR & FDC_STR_MOTOR_ON);
	EXPECT_FALSE(FdcState.STR & (FDC_STR_RNF | FDC_STR_LOST_DATA));
}

TEST_F(FdcTest, ATrackOfMoreSectorsThanFitIsCutAtTheBuffersEnd)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern(2, 60, 1)); // 60 sectors of 614 bytes: more than a track buffer holds
	ASSERT_EQ(FdcDriveState[0].Density, 4);
	MotorOnWithIndex(1000);
	Reg(0, 0xE8);
	RunUntilDone(3 * REVOLUTION);
	EXPECT_EQ(FdcTrackBuffer.Size, FDC_TRACK_BUFFER_SIZE);
	EXPECT_FALSE(FdcState.STR & FDC_STR_BUSY);
}

TEST_F(FdcTest, ReadTrackOfAMissingSideIsNoise)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern(80, 9, 1));
	FDC_SetDriveSide(5, 4);
	MotorOnWithIndex(1000);
	Reg(0, 0xE8);
	RunUntilDone(3 * REVOLUTION);
	ASSERT_EQ(FdcTrackBuffer.Size, 6268);
	int gap_bytes = 0;
	for (int i = 0; i < 60; i++)
		gap_bytes += FdcTrackBuffer.Data[i].Byte == 0x4E;
	EXPECT_LT(gap_bytes, 10);
}

TEST_F(FdcTest, WriteSectorStoresConsecutiveSectorsUntilOneIsMissing)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	for (int i = 0; i < 9 * 512; i++)
		STMemory_WriteByte(0x30000 + i, static_cast<uint8_t>(i ^ 0x5A));
	MotorOnWithIndex(1000);
	DmaAddress(0x30000);
	SectorCount(9);
	Reg(2, 1);
	Reg(0, 0xB8); // write sector, multiple, no spin-up
	RunUntilDone();
	EXPECT_TRUE(FdcState.STR & FDC_STR_RNF);
	EXPECT_TRUE(EmulationDrives[0].bContentsChanged);
	const uint8_t *disk = EmulationDrives[0].pBuffer;
	for (int i = 0; i < 9 * 512; i++)
		ASSERT_EQ(disk[i], static_cast<uint8_t>(i ^ 0x5A)) << i;
	EXPECT_EQ(disk[9 * 512], DiskFixture_PatternByte(0, 1, 1, 0)) << "side 1 untouched";
}

TEST_F(FdcTest, WriteSectorOnAProtectedDiskEndsAtItsFirstEvent)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	Config.DiskImage.nWriteProtection = 1;
	MotorOnWithIndex(1000);
	SectorCount(1);
	Reg(2, 1);
	const int64_t start = GlobalCpuClock;
	Reg(0, 0xA8);
	RunUntilDone();
	EXPECT_EQ(GlobalCpuClock - start, 8);
	EXPECT_TRUE(FdcState.STR & FDC_STR_WPRT);
	EXPECT_EQ(LowTransitions(), 1);
	EXPECT_FALSE(EmulationDrives[0].bContentsChanged);
}

TEST_F(FdcTest, WriteTrackPullsTheTrackButLeavesASectorImageAlone)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	MotorOnWithIndex(1000);
	DmaAddress(0x40000);
	SectorCount(13);
	Reg(0, 0xF8);
	RunUntilDone(3 * REVOLUTION);
	EXPECT_TRUE(FdcState.STR & FDC_STR_LOST_DATA);
	EXPECT_EQ(FdcTrackBuffer.Size, 6268);
	EXPECT_FALSE(EmulationDrives[0].bContentsChanged);
}

TEST_F(FdcTest, AStateThatDoesNotExistEndsTheCommand)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	FdcState.STR = FDC_STR_BUSY;
	FdcState.Command = FDCEMU_CMD_READSECTORS;
	FdcState.CommandState = 99;
	CycInt_AddRelative(10, CYCINT_CYCLES_CPU, CYCINT_ID_FDC);
	RunUntilIdle(2 * REVOLUTION);
	EXPECT_FALSE(FdcState.STR & FDC_STR_BUSY);
	EXPECT_TRUE(FdcState.STR & FDC_STR_RNF);
	EXPECT_EQ(LowTransitions(), 1);
}

TEST_F(FdcTest, MtoolsDisksReadThroughTheControllerInEveryForm)
{
	DISKFIXTURE_REQUIRE_MTOOLS();
	struct Geometry {
		int tracks, spt, sides;
	};
	const std::string dir = TestData_ScratchDir("fdc_mtools_forms");
	// 14 sectors a track hold more ID fields than a double-density track
	// does: sectors 12 to 14 are found only at the density that holds them.
	for (const Geometry &g : {Geometry{80, 9, 1}, Geometry{80, 9, 2}, Geometry{82, 10, 2}, Geometry{80, 14, 2}}) {
		const std::string fat = dir + "/fat.img";
		ASSERT_TRUE(DiskFixture_Format(fat, g.tracks, g.spt, g.sides));
		std::vector<uint8_t> file(40000);
		for (size_t i = 0; i < file.size(); i++)
			file[i] = static_cast<uint8_t>(i * 11 + (i >> 8));
		ASSERT_TRUE(DiskFixture_CopyIn(fat, "DATA.BIN", file));
		const std::vector<uint8_t> disk = DiskFixture_ReadFile(fat);

		for (const char *form : {"d.st", "d.st.gz", "d.msa", "d.msa.gz", "d.zip"}) {
			SCOPED_TRACE(std::to_string(g.tracks) + "x" + std::to_string(g.spt) + "x" + std::to_string(g.sides) +
			             " " + form);
			const std::string name = form;
			const std::string image = dir + "/" + name;
			if (name == "d.st")
				ASSERT_TRUE(DiskFixture_WriteFile(image, disk));
			else if (name == "d.st.gz")
				ASSERT_TRUE(TestGz_Write(image, disk));
			else if (name == "d.zip")
				ASSERT_TRUE(DiskFixture_Zip(image, {{"DISK.ST", disk}}));
			else
				ASSERT_TRUE(MSA_WriteDisk(0, image.c_str(), disk.data(), static_cast<int>(disk.size())));
			ASSERT_NE(Floppy_SetDiskFileName(0, image.c_str(), nullptr), nullptr);
			ASSERT_TRUE(Floppy_InsertDiskIntoDrive(0));

			for (int track : {0, 1, g.tracks - 1}) {
				Reg(3, static_cast<uint8_t>(track));
				Reg(0, 0x18); // seek, no spin-up
				RunUntilDone();
				for (int side = 0; side < g.sides; side++) {
					FDC_SetDriveSide(static_cast<uint8_t>(4 | side), static_cast<uint8_t>(4 | (1 - side))); // bit 0 low: side 1
					std::memset(AtariMemory + 0x10000, 0, static_cast<size_t>(g.spt) * 512);
					DmaAddress(0x10000);
					SectorCount(g.spt);
					Reg(2, 1);
					Reg(0, 0x98); // read sectors from 1 until none is left
					RunUntilDone(40 * REVOLUTION, 10000);
					ASSERT_EQ(FdcState.SR, g.spt + 1) << "track " << track << " side " << side;
					const size_t at = DiskFixture_Offset(track, side, 1, g.spt, g.sides);
					ASSERT_EQ(std::memcmp(AtariMemory + 0x10000, disk.data() + at, static_cast<size_t>(g.spt) * 512), 0)
					    << "track " << track << " side " << side;
				}
			}
			EmulationDrives[0].bContentsChanged = 0;
			Floppy_EjectDiskFromDrive(0);
		}
	}
}

// ---------------------------------------------------------------------------
// Drive timing

TEST_F(FdcTest, SectorIdsLieWhereTheTrackModelPutsThem)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	FdcDriveState[0].Density = 1;
	MotorOnWithIndex(1301 * BYTE);
	EXPECT_EQ(FDC_NextSectorIdDelay_Image(0, 2, 0, 0), 613 * BYTE);
	EXPECT_EQ(FdcState.NextSector_ID_Field_SR, 4);
	MotorOnWithIndex(10 * BYTE);
	EXPECT_EQ(FDC_NextSectorIdDelay_Image(0, 2, 0, 0), 62 * BYTE);
	EXPECT_EQ(FdcState.NextSector_ID_Field_SR, 1);
	MotorOnWithIndex(6000 * BYTE); // past the last ID: sector 1 of the next turn
	EXPECT_EQ(FDC_NextSectorIdDelay_Image(0, 2, 0, 0), (6268 - 6000 + 72) * BYTE);
	EXPECT_EQ(FdcState.NextSector_ID_Field_SR, 1);
	EXPECT_EQ(FDC_NextSectorIdDelay_Image(0, 2, 80, 0), -1) << "beyond the image's tracks";
	EXPECT_EQ(FDC_NextSectorIdDelay_Image(0, 1, 0, 1), -1) << "side 1 on a one-head drive";
	FdcDriveState[0].IndexPulse_Time = 0;
	EXPECT_EQ(FDC_IndexPosition(nullptr), -1);
}

TEST_F(FdcTest, DensityFollowsTheSectorsPerTrack)
{
	// A track holds the sectors whose ID field starts inside it: 11 at
	// double density (6268 bytes), 21 at high density.
	struct Case {
		int spt, density;
	};
	for (const Case &c : {Case{9, 1}, Case{11, 1}, Case{12, 2}, Case{17, 2}, Case{18, 2}, Case{21, 2}, Case{22, 4},
	                      Case{36, 4}}) {
		SCOPED_TRACE(c.spt);
		ASSERT_NO_FATAL_FAILURE(InsertPattern(80, c.spt, 2));
		EXPECT_EQ(FdcDriveState[0].Density, c.density);
		EXPECT_EQ(FDC_TrackLengthBytes(0), 6268 * c.density);
	}
}

TEST_F(FdcTest, DelaysBecomeCpuCyclesByMachineAndFastFloppy)
{
	struct Case {
		int model;
		int shift;
		bool fast;
		int64_t expected; // CPU cycles from the write to the restore's interrupt
	};
	const Case cases[] = {
		{MACHINE_ST, 0, false, 728},
		{MACHINE_ST, 0, true, 72 + 8},
		{MACHINE_FALCON, 1, false, 2 * 2 * 728 / 2}, // doubled delays, controller at 16 MHz, 16 MHz CPU
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.model);
		Machine(c.model, 1);
		CpuClockShift = c.shift;
		Config.DiskImage.FastFloppy = c.fast;
		const int64_t start = GlobalCpuClock;
		Reg(0, 0x08);
		RunUntilDone();
		ASSERT_EQ(LowTransitions(), 1);
		EXPECT_EQ(FirstLow() - start, c.expected);
	}
}

TEST_F(FdcTest, SelectingADriveStartsItsRotationAtARandomPhase)
{
	ASSERT_NO_FATAL_FAILURE(InsertPattern());
	FdcState.STR |= FDC_STR_MOTOR_ON;
	FDC_SetDriveSide(5, 3); // drive B: empty
	EXPECT_EQ(FdcState.DriveSelSignal, 1);
	EXPECT_EQ(FdcDriveState[1].IndexPulse_Time, 0u);
	FDC_SetDriveSide(3, 5); // back to A with the motor on
	const uint64_t phase = static_cast<uint64_t>(GlobalCpuClock) - FdcDriveState[0].IndexPulse_Time;
	EXPECT_LT(phase, 32768u);
	FDC_SetDriveSide(5, 7); // none
	EXPECT_EQ(FdcState.DriveSelSignal, -1);
	EXPECT_EQ(FdcDriveState[0].IndexPulse_Time, 0u);
	FDC_SetDriveSide(7, 0); // both low: drive A, side 1
	EXPECT_EQ(FdcState.DriveSelSignal, 0);
	EXPECT_EQ(FdcState.Side, 1);
}


// ---------------------------------------------------------------------------
// STX track images

// Each sector streams its bytes at its own pace: the standard 256 cycles a
// byte, a read time in microseconds, or a timing table per 16 bytes (the
// file's own, or the built-in one of files without tables).
TEST_F(FdcTest, StxSectorsStreamAtTheirRecordedPace)
{
	struct Case {
		uint8_t revision;
		int sector;
		int total, first16; // FDC cycles of the whole sector and of its first 16 bytes
		uint8_t status;
	};
	const Case cases[] = {
		{2, 1, 512 * BYTE, 16 * BYTE, 0},
		{2, 2, 64000, 2000, 0},
		{2, 5, 16 * 4092 + 16 * 8188, 4092, 0},
		{0, 5, 8 * (4092 + 4284 + 3900 + 4092), 4092, 0},
		{2, 6, 512 * BYTE, 16 * BYTE, FDC_STR_CRC_ERROR},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE("revision " + std::to_string(c.revision) + " sector " + std::to_string(c.sector));
		ASSERT_NO_FATAL_FAILURE(InsertStx(c.revision));
		ReadStxSector(c.sector, 0x10000);
		ASSERT_EQ(FdcTrackBuffer.Size, 512);
		EXPECT_EQ(TimingSum(0, 512), c.total);
		EXPECT_EQ(TimingSum(0, 16), c.first16);
		EXPECT_EQ(FdcState.STR & (FDC_STR_RNF | FDC_STR_CRC_ERROR), c.status);
		for (int i = 0; i < 512; i++)
			ASSERT_EQ(Ram(0x10000 + i), StxFixture_DataByte(c.sector, i)) << i;
		Floppy_EjectDiskFromDrive(0);
	}
}

TEST_F(FdcTest, StxFuzzyBytesReadDifferentlyOnEveryPass)
{
	ASSERT_NO_FATAL_FAILURE(InsertStx());
	ReadStxSector(3, 0x10000);
	ReadStxSector(3, 0x10200);
	int differ = 0;
	for (int i = 0; i < 512; i++) {
		if (i < 256) {
			ASSERT_EQ(Ram(0x10000 + i), StxFixture_DataByte(3, i)) << i;
			ASSERT_EQ(Ram(0x10200 + i), StxFixture_DataByte(3, i)) << i;
		} else {
			differ += Ram(0x10000 + i) != Ram(0x10200 + i);
		}
	}
	EXPECT_GT(differ, 200) << "the unrecorded half is noise";
}

// The damaged ID field reads back as recorded, its bad CRC included, and
// no read of the sector finds it.
TEST_F(FdcTest, StxDamagedIdIsReadByReadAddressButNeverFound)
{
	ASSERT_NO_FATAL_FAILURE(InsertStx());
	MotorOnWithIndex(StxFixture_StandardBitPosition(4) * 32 - 1500);
	DmaAddress(0x10000);
	SectorCount(1);
	Reg(0, 0xC8);
	RunUntilDone();
	EXPECT_FALSE(FdcState.STR & FDC_STR_RNF);
	ASSERT_EQ(FdcDma.FifoSize, 6);
	const uint8_t expect[6] = {0, 0, 4, 2, STX_FIXTURE_DAMAGED_CRC >> 8, STX_FIXTURE_DAMAGED_CRC & 0xFF};
	EXPECT_EQ(std::memcmp(FdcDma.Fifo, expect, 6), 0);

	ReadStxSector(4, 0x10000);
	EXPECT_TRUE(FdcState.STR & FDC_STR_RNF);
	// The search: the next ID after the head, the first of the next turn
	// after the last one, none on a side the drive lacks.
	MotorOnWithIndex(0);
	EXPECT_EQ(FDC_NextIdDelay_STX(0, 2, 0, 0), 608 * 32 - 1024);
	EXPECT_EQ(FDC_NextIdSector_STX(), 1);
	MotorOnWithIndex(StxFixture_StandardBitPosition(6) * 32 + 10);
	EXPECT_EQ(FDC_NextIdDelay_STX(0, 2, 0, 0), 6250 * BYTE - (StxFixture_StandardBitPosition(6) * 32 + 10) + 608 * 32 - 1024);
	EXPECT_EQ(FDC_NextIdDelay_STX(0, 1, 0, 1), -1);
}

// Written sectors are kept beside the STX data and read back at the
// standard pace; a write track drops them, and read track still gives the
// recorded image. The ".wd1772" file takes them at eject, the STX file
// never changes, and the next insertion reads them back.
TEST_F(FdcTest, StxWritesGoToTheWriteBackFileAndReturnAtInsertion)
{
	ASSERT_NO_FATAL_FAILURE(InsertStx());
	const std::string save = path.substr(0, path.size() - 4) + ".wd1772";
	for (int i = 0; i < 512; i++)
		STMemory_WriteByte(0x30000 + i, static_cast<uint8_t>(i ^ 0xC3));
	WriteStxSector(6);
	EXPECT_EQ(FdcState.STR & (FDC_STR_RNF | FDC_STR_CRC_ERROR), FDC_STR_CRC_ERROR) << "a damaged data field refuses";
	WriteStxSector(4);
	EXPECT_TRUE(FdcState.STR & FDC_STR_RNF);
	EXPECT_FALSE(EmulationDrives[0].bContentsChanged);
	WriteStxSector(2);
	EXPECT_FALSE(FdcState.STR & (FDC_STR_RNF | FDC_STR_CRC_ERROR));
	EXPECT_TRUE(EmulationDrives[0].bContentsChanged);
	ReadStxSector(2, 0x10000);
	EXPECT_EQ(TimingSum(0, 512), 512 * BYTE) << "the written copy streams at the standard pace";
	for (int i = 0; i < 512; i++)
		ASSERT_EQ(Ram(0x10000 + i), static_cast<uint8_t>(i ^ 0xC3)) << i;

	ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));
	EXPECT_TRUE(DiskFixture_ReadFile(path) == image) << "the STX file is never written";
	const std::vector<uint8_t> file = DiskFixture_ReadFile(save);
	ASSERT_EQ(file.size(), 16u + 20 + 512);
	EXPECT_EQ(std::memcmp(file.data(), "WD1772\1\0\0\0\0\1\0\0\0\0SECT", 20), 0);

	ASSERT_TRUE(Floppy_InsertDiskIntoDrive(0));
	ReadStxSector(2, 0x10000);
	for (int i = 0; i < 512; i++)
		ASSERT_EQ(Ram(0x10000 + i), static_cast<uint8_t>(i ^ 0xC3)) << i;

	MotorOnWithIndex(1000);
	DmaAddress(0x40000);
	Mode(0x190);
	IoMem_wput(0xFF8604, 13);
	Mode(0x180);
	IoMem_wput(0xFF8604, 0xF8); // write track
	RunUntilDone(3 * REVOLUTION);
	EXPECT_FALSE(FdcState.STR & FDC_STR_LOST_DATA);
	EXPECT_EQ(STX_SavedTracks(0), 1);
	EXPECT_EQ(STX_SavedSectorsInUse(0), 0);
	ReadStxSector(2, 0x10000);
	EXPECT_EQ(Ram(0x10000 + 1), StxFixture_DataByte(2, 1)) << "the recorded sector again";
	MotorOnWithIndex(1000);
	Reg(0, 0xE8);
	RunUntilDone(3 * REVOLUTION);
	ASSERT_EQ(FdcTrackBuffer.Size, 6250);
	for (int i = 0; i < 6250; i += 97)
		ASSERT_EQ(FdcTrackBuffer.Data[i].Byte, StxFixture_TrackImageByte(i)) << i;
	EXPECT_EQ(TimingSum(0, 6250), 1600000) << "one revolution";
	ASSERT_TRUE(Floppy_EjectDiskFromDrive(0));
	const std::vector<uint8_t> after = DiskFixture_ReadFile(save);
	ASSERT_EQ(after.size(), 16u + 12 + 6268);
	EXPECT_EQ(std::memcmp(after.data() + 8, "\0\0\0\0\0\0\0\1TRCK", 12), 0) << "only the track";
}


// A write-back file that cannot be written keeps the changes in a new one
// beside it, as for sector images.
int FailOnce = 0;
int FailOnceSync(int fd)
{
	if (FailOnce > 0) {
		FailOnce--;
		errno = ENOSPC;
		return -1;
	}
	return fsync(fd);
}

TEST_F(FdcTest, StxChangesThatCannotReachTheWriteBackFileGoToANewOne)
{
	ASSERT_NO_FATAL_FAILURE(InsertStx());
	const std::string stem = path.substr(0, path.size() - 4);
	std::remove((stem + "-unsaved.wd1772").c_str());
	WriteStxSector(1);
	ASSERT_TRUE(EmulationDrives[0].bContentsChanged);
	FailOnce = 1;
	HostFs_SyncHook = FailOnceSync;
	EXPECT_TRUE(Floppy_EjectDiskFromDrive(0));
	HostFs_SyncHook = nullptr;
	EXPECT_FALSE(DiskFixture_ReadFile(stem + ".wd1772").size());
	const std::vector<uint8_t> saved = DiskFixture_ReadFile(stem + "-unsaved.wd1772");
	ASSERT_EQ(saved.size(), 16u + 20 + 512);
	EXPECT_EQ(std::memcmp(saved.data() + 16, "SECT", 4), 0);
	EXPECT_TRUE(DiskFixture_ReadFile(path) == image);
}

} // namespace
