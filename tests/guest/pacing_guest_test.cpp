// The frames of the running machine against what the program makes of
// them: the frame pacing holds each machine, in each video mode, to the
// length its frames really have (the cycles from one frame event to the
// next, at the CPU's clock), and a run of N frames runs N more frames from
// wherever the machine stands (tests/guest/framemode_rom.s sets the mode).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "clockstimings.h"
#include "configuration.h"
#include "cycles.h"
#include "m68000.h"
#include "main.h"
#include "stmemory.h"
#include "video/video.h"
#include "support/guestmachine.h"

namespace {

constexpr uint32_t MODE_SHIFT = 0xF00, MODE_SYNC = 0xF01, MODE_TT = 0xF02, MODE_FALCON = 0xF04, DONE = 0x400;

struct ModeCase {
	const char *name;
	int model;
	int monitor;
	uint8_t shift, sync;     // $FF8260, $FF820A
	uint16_t tt, falcon;     // $FF8262, $FF8266 (0: not written)
	int rate;                // the video's nominal rate in that mode
};

// The CPU cycles of one frame, measured over `frames` frames from a frame
// event on, and the frame in microseconds at the CPU's clock: the 8 MHz
// bus clock (the master clock / 4) times the CPU's clock multiple.
double MeasuredFrameMicros(GuestMachine &machine, int frames)
{
	const int64_t start = GlobalCpuClock;
	machine.RunVbls(frames);
	const double cycles = static_cast<double>(GlobalCpuClock - start) / frames;
	const double cpu_hz = MachineClocks.MasterClock / 4.0 * (1 << CpuClockShift);
	return cycles * 1e6 / cpu_hz;
}

// Every machine in its modes: the ST's 50 and 60 Hz colour frames and its
// 71 Hz monochrome one, the STE's, the TT's ST modes and its own 640 x 480
// and 1280 x 960 modes, the Falcon's ST modes and its Videl's own
// (true colour on RGB and VGA). The pacing gives each frame its length to
// the microsecond: the TT and the Falcon used to be paced at 1 / rate
// (16667 us for a 16656 us frame).
TEST(GuestPacing, EachMachineIsPacedAtTheLengthOfItsFrames)
{
	const ModeCase cases[] = {
		{"ST 50 Hz", MACHINE_ST, MONITOR_TYPE_RGB, 0, 2, 0, 0, 50},
		{"ST 60 Hz", MACHINE_ST, MONITOR_TYPE_RGB, 0, 0, 0, 0, 60},
		{"ST 71 Hz monochrome", MACHINE_ST, MONITOR_TYPE_MONO, 2, 2, 0, 0, 71},
		{"STE 50 Hz", MACHINE_STE, MONITOR_TYPE_RGB, 1, 2, 0, 0, 50},
		{"STE 60 Hz", MACHINE_STE, MONITOR_TYPE_RGB, 0, 0, 0, 0, 60},
		{"Mega STE 60 Hz", MACHINE_MEGA_STE, MONITOR_TYPE_RGB, 0, 0, 0, 0, 60},
		{"TT ST low 50 Hz", MACHINE_TT, MONITOR_TYPE_RGB, 0, 2, 0, 0, 50},
		{"TT ST low 60 Hz", MACHINE_TT, MONITOR_TYPE_RGB, 0, 0, 0, 0, 60},
		{"TT medium", MACHINE_TT, MONITOR_TYPE_RGB, 0, 0, 0x0400, 0, 60},
		{"TT ST high 72 Hz", MACHINE_TT, MONITOR_TYPE_MONO, 2, 2, 0, 0, 71},
		{"TT high 72 Hz", MACHINE_TT, MONITOR_TYPE_MONO, 2, 2, 0x0600, 0, 71},
		// The Falcon's sync register keeps bit 1 set for any colour
		// monitor: its frames are the 50 Hz ones, also on VGA.
		{"Falcon ST low", MACHINE_FALCON, MONITOR_TYPE_RGB, 0, 0, 0, 0, 50},
		{"Falcon true colour RGB", MACHINE_FALCON, MONITOR_TYPE_RGB, 0, 2, 0, 0x0100, 50},
		{"Falcon true colour VGA", MACHINE_FALCON, MONITOR_TYPE_VGA, 0, 0, 0, 0x0100, 50},
		{"Falcon ST high", MACHINE_FALCON, MONITOR_TYPE_MONO, 2, 2, 0, 0, 71},
	};
	for (const ModeCase &c : cases) {
		SCOPED_TRACE(c.name);
		GuestMachine machine;
		// Each machine's own CPU clock: 8, 16 (Mega STE, Falcon) or 32 MHz (TT).
		ConfigSystem &sys = machine.Cfg().System;
		sys.nModelType = c.model;
		sys.nCpuLevel = c.model >= MACHINE_TT ? 3 : 0;
		sys.nCpuFreq = c.model == MACHINE_TT ? 32 : c.model >= MACHINE_MEGA_STE ? 16 : 8;
		sys.bAddressSpace24 = c.model < MACHINE_TT;
		machine.Cfg().Screen.nMonitorType = c.monitor;
		ASSERT_TRUE(machine.BootRom("framemode_rom"));
		STMemory_WriteByte(MODE_SHIFT, c.shift);
		STMemory_WriteByte(MODE_SYNC, c.sync);
		STMemory_WriteWord(MODE_TT, c.tt);
		STMemory_WriteWord(MODE_FALCON, c.falcon);
		machine.RunVbls(3); // the mode set, its first whole frame begun
		ASSERT_EQ(machine.ReadLong(DONE), 0x600DF00Du) << "the program did not set the mode";
		ASSERT_EQ(Main_GetVideoVblRate(), c.rate);
		const double frame = MeasuredFrameMicros(machine, 20);
		EXPECT_EQ(Main_PacedFrameMicros(), std::lround(frame)) << frame << " us measured";
		// The frame's sound comes at the same rate: its output frames are
		// the frame's time at the output rate.
		const double samples = ClocksTimings_SamplesPerVblFixed(c.model, c.rate, 44100) / 268435456.0;
		EXPECT_NEAR(samples, frame * 44100 / 1e6, 0.01);
	}
}

// A run of N frames after a boot that took more: N more frames, in
// emulated time too (a run's count used to go on from the boot's, and
// such a run ended at its first frame).
TEST(GuestPacing, ARunOfFramesRunsThatManyMoreFromWhereTheMachineStands)
{
	GuestMachine machine;
	ASSERT_TRUE(machine.BootRom("framemode_rom"));
	STMemory_WriteByte(MODE_SYNC, 2);
	machine.RunVbls(120);
	for (const int frames : {50, 1, 200}) {
		SCOPED_TRACE(frames);
		const uint32_t counter = VblCounter;
		const int64_t clock = GlobalCpuClock;
		EXPECT_EQ(Main_RunVbls(frames), static_cast<uint32_t>(frames));
		EXPECT_EQ(VblCounter - counter, static_cast<uint32_t>(frames));
		EXPECT_NEAR(static_cast<double>(GlobalCpuClock - clock), frames * 160256.0, 200);
	}
}

} // namespace
