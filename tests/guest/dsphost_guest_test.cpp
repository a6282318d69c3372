// Falcon guest programs bootstrap DSP programs through the host port at
// $FFA200, exchange words with one while the run loop runs the DSP, and
// route DMA playback through the DSP's SSI to the DAC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "configuration.h"
#include "dsp/dsp.h"
#include "dsp/dspcore.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "sound/sound.h"
#include "../sound/soundprobe.h"

namespace {

constexpr uint32_t READY = 0x600, ANSWERS = 0x610;

bool BootFalconWithDsp(GuestMachine &machine, const char *rom = "dsphost_rom", int cpu_freq = 16)
{
	machine.Cfg().System.nModelType = MACHINE_FALCON;
	machine.Cfg().System.nCpuLevel = 3;
	machine.Cfg().System.nCpuFreq = cpu_freq;
	machine.Cfg().System.nDSPType = DSP_TYPE_EMU;
	return machine.BootRom(rom);
}

TEST(GuestDspHost, BootstrappedProgramAnswersEachWord)
{
	GuestMachine machine;
	ASSERT_TRUE(BootFalconWithDsp(machine));
	EXPECT_TRUE(DSP_IsEnabled());
	machine.RunVbls(3);
	ASSERT_EQ(machine.ReadLong(READY), 0x600DF00Du);
	EXPECT_EQ(dsp_core.running, 1u);
	EXPECT_EQ(dsp_core.internalRam[DSP_SPACE_P][0x40], 0x44F400u) << "the bootstrap loaded the program";
	// Plus one; $7FFFFF + 1 leaves the accumulator as $00:800000:000000,
	// which the move to HTX limits to $7FFFFF
	EXPECT_EQ(machine.ReadLong(ANSWERS), 0x000011u);
	EXPECT_EQ(machine.ReadLong(ANSWERS + 4), 0x123457u);
	EXPECT_EQ(machine.ReadLong(ANSWERS + 8), 0x7FFFFFu);
	EXPECT_EQ(dsp_core.pc >= 0x42 && dsp_core.pc <= 0x43, true) << "the DSP waits for the next word";
}

// A snapshot of the running DSP, restored into a machine booted without
// one, brings back the DSP enabled with its program, registers and budget
TEST(GuestDspHost, SnapshotCarriesTheDsp)
{
	const std::string path = TestData_ScratchDir("guest_dsphost") + "/dsp.sav";
	GuestMachine machine;
	ASSERT_TRUE(BootFalconWithDsp(machine));
	machine.RunVbls(3);
	ASSERT_EQ(machine.ReadLong(READY), 0x600DF00Du);
	static DspState saved;
	saved = dsp_core;
	MemorySnapShot_SaveFile(path.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());

	GuestMachine other;
	other.Cfg().System.nModelType = MACHINE_FALCON;
	other.Cfg().System.nDSPType = DSP_TYPE_NONE;
	ASSERT_TRUE(other.BootRom("harness_rom"));
	EXPECT_FALSE(DSP_IsEnabled());
	EXPECT_EQ(dsp_core.running, 0u);
	MemorySnapShot_RestoreFile(path.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	EXPECT_TRUE(DSP_IsEnabled());
	EXPECT_EQ(std::memcmp(&dsp_core, &saved, sizeof saved), 0);
}

// DMA playback through the DSP's SSI and back out to the DAC: the recorded
// WAV holds the sine at its frequency and at the half amplitude the DSP
// gives it, in the left channel it was played in (the DSP answers each word
// two slots later, a frame on), and the right channel stays silent, at every
// clock and CPU mode, however long the start took.
TEST(GuestDspHost, SamplesRouteThroughTheSsi)
{
	struct Mode {
		int cpu_freq;
		bool compatible, cycle_exact;
	};
	for (const Mode mode : {Mode{16, true, true}, Mode{8, true, true}, Mode{32, true, true}, Mode{16, false, false},
	                        Mode{16, true, false}}) {
		SCOPED_TRACE(testing::Message() << mode.cpu_freq << " MHz, compatible " << mode.compatible
		                                << ", cycle-exact " << mode.cycle_exact);
		const std::string path = TestData_ScratchDir("guest_dsphost") + "/ssi.wav";
		GuestMachine machine;
		machine.Cfg().System.bCompatibleCpu = mode.compatible;
		machine.Cfg().System.bCycleExactCpu = mode.cycle_exact;
		ASSERT_TRUE(BootFalconWithDsp(machine, "dspssi_rom", mode.cpu_freq));
		machine.RunVbls(5);
		ASSERT_EQ(machine.ReadLong(READY), 0x600DF00Du);
		ASSERT_TRUE(Sound_StartRecording(path.c_str()));
		machine.RunVbls(30);
		Sound_StopRecording();
		const SoundProbeWav wav = SoundProbe_ReadWav(path);
		ASSERT_TRUE(wav.ok);
		int peak = 0, right_peak = 0;
		for (const int16_t v : wav.left)
			peak = std::max(peak, std::abs(static_cast<int>(v)));
		for (const int16_t v : wav.right)
			right_peak = std::max(right_peak, std::abs(static_cast<int>(v)));
		EXPECT_NEAR(peak, 8000, 200);
		EXPECT_LT(right_peak, 100);
		EXPECT_NEAR(SoundProbe_Frequency(wav.left, 44100), 49170.0 / 64, 0.5);
	}
}

// A DSP stuck on an illegal instruction: one message while it runs, and
// how often it ran when the DSP is reset.
TEST(GuestDspHost, StuckOnAnIllegalInstructionItSaysSoOnce)
{
	GuestMachine machine;
	ASSERT_TRUE(BootFalconWithDsp(machine, "dspillegal_rom"));
	testing::internal::CaptureStderr();
	machine.RunVbls(20);
	EXPECT_EQ(dsp_core.pc, 0x40u);
	DSP_Reset();
	const std::string err = testing::internal::GetCapturedStderr();
	const std::string message = "Dsp: 0x0040: 0x205804 Illegal instruction";
	ASSERT_NE(err.find(message + "\n"), std::string::npos) << err.substr(0, 1000);
	EXPECT_EQ(err.find(message + "\n"), err.rfind(message + "\n")) << err.substr(0, 1000);
	const size_t count_at = err.find(message + " executed ");
	ASSERT_NE(count_at, std::string::npos) << err.substr(0, 1000);
	EXPECT_GT(std::stoull(err.substr(count_at + message.size() + 10)), 10000u) << err.substr(count_at);
}

// The 68030's clocks and modes the DSP's timing is shown at
struct CpuMode {
	int cpu_freq;
	bool compatible, cycle_exact;
	const char *name;
};
constexpr CpuMode CPU_MODES[] = {
	{16, true, true, "cycle-exact"}, {32, true, true, "cycle-exact"}, {16, false, false, "fast"},
	{32, false, false, "fast"},      {8, true, false, "prefetch"},
};

// Boots the guest ROM on a Falcon with its DSP, the 68030 in the mode
bool BootFalconWithDsp(GuestMachine &machine, const char *rom, const CpuMode &mode)
{
	machine.Cfg().System.bCompatibleCpu = mode.compatible;
	machine.Cfg().System.bCycleExactCpu = mode.cycle_exact;
	return BootFalconWithDsp(machine, rom, mode.cpu_freq);
}

// The DSP runs at its own clock, 32 MHz, beside the 68030: a loop of 8
// clock cycles a turn turns an eighth of the clock's rate each second that
// the MFP's 200 Hz timer counts, whether the 68030 works or waits in STOP,
// at each CPU clock and in each CPU mode. While the DSP waits for its
// program it saves up no time: the first answer after the bootstrap counts
// only the few turns since.
TEST(GuestDspHost, DspRunsAtItsClockBusyOrStoppedAndOnlyOnceLoaded)
{
	constexpr uint32_t LOADED = 0x604, BUSY = 0x608, STOPPED = 0x60C;
	constexpr double TURNS_PER_SECOND = 32084988.0 / 8;
	for (const auto &c : CPU_MODES) {
		SCOPED_TRACE(::testing::Message() << c.cpu_freq << " MHz, " << c.name);
		GuestMachine machine;
		ASSERT_TRUE(BootFalconWithDsp(machine, "dsppace_rom", c));
		// A little over three seconds
		for (int vbls = 0; vbls < 300 && machine.ReadLong(READY) != 0x600DF00Du; vbls += 10)
			machine.RunVbls(10);
		ASSERT_EQ(machine.ReadLong(READY), 0x600DF00Du);
		EXPECT_LT(machine.ReadLong(LOADED), 1000u);
		EXPECT_NEAR(machine.ReadLong(BUSY), TURNS_PER_SECOND, TURNS_PER_SECOND / 200);
		EXPECT_NEAR(machine.ReadLong(STOPPED), TURNS_PER_SECOND, TURNS_PER_SECOND / 200);
	}
}

// The DSP's host interrupt ends the 68030's STOP in the pass the DSP
// raises it, also among the passes run as one batch: from the word the
// 68030 sends before it stops to its interrupt handler, timer A (614.4 kHz)
// counts the DSP's delay of 8000 clock cycles and little more (a batch that
// ran on to its end woke it 3 to 5 ticks late).
TEST(GuestDspHost, HostInterruptEndsTheStopAtOnce)
{
	constexpr uint32_t ELAPSED = 0x604;
	constexpr double DELAY_TICKS = 8000 / 32084988.0 * 614400;
	for (const auto &c : CPU_MODES) {
		SCOPED_TRACE(::testing::Message() << c.cpu_freq << " MHz, " << c.name);
		GuestMachine machine;
		ASSERT_TRUE(BootFalconWithDsp(machine, "dspwake_rom", c));
		machine.RunVbls(3);
		ASSERT_EQ(machine.ReadLong(READY), 0x600DF00Du);
		EXPECT_NEAR(machine.ReadLong(ELAPSED), DELAY_TICKS, 2.0);
	}
}

} // namespace
