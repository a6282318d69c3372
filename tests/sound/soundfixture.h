// A machine with just its sound chips: the I/O register tables of the chosen
// model, the YM2149 and the mix ring freshly reset, and the host audio
// replaced by the headless device, so a test drives the callback itself.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "clockstimings.h"
#include "cycint.h"
#include "configuration.h"
#include "cycles.h"
#include "iomem.h"
#include "main.h"
#include "m68000.h"
#include "memory.h"
#include "cpu/m68k.h"
#include "host/hostaudio.h"
#include "sound/audio.h"
#include "sound/crossbar.h"
#include "sound/dmasnd.h"
#include "sound/psg.h"
#include "sound/sound.h"
#include "video/video.h"
#include "video/videostate.h"

class SoundFixture : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_memory = AtariMemory;
		saved_s = regs.s;
		saved_clock = GlobalCpuClock;
		std::copy(CycleCounters, CycleCounters + 3, saved_counters);
		saved_pending_cycles = PendingCpuCycles;
		saved_wait = WaitCycleCount;
		saved_vbl_rate = Main_GetVideoVblRate();
		saved_clock_shift = CpuClockShift;
		CpuClockShift = 0; // an 8 MHz CPU: the frame's cycles are the machine's
		Main_SetVideoVblRate(50); // a 50 Hz frame, whatever ran before
		// The beam at the frame's first cycle, as trace lines show it: the
		// first line of a frame just started, whatever frame ran before.
		saved_line = nHBL;
		saved_first_line_start = GlueFrame.Lines[0].StartCycle;
		nHBL = 0;
		GlueFrame.Lines[0].StartCycle = 0;
		std::fill(CycleCounters, CycleCounters + 3, 0);
		PendingCpuCycles = 0;
		image.assign(ATARI_MEMORY_SIZE + MEMORY_PADDING, 0);
		AtariMemory = image.data();
		regs.s = 1;
		HostAudio_UseHeadless();
		Machine(MACHINE_ST, 44100);
	}

	void TearDown() override
	{
		Audio_UnInit();
		HostAudio_Install(nullptr);
		// The Falcon's crossbar clocks run from its reset on.
		CycInt_RemovePending(CYCINT_ID_CROSSBAR_25MHZ);
		CycInt_RemovePending(CYCINT_ID_CROSSBAR_32MHZ);
		PsgPorts = PsgMachineWiring;
		Config = saved_config;
		ClocksTimings_SetMachine(Config.System.nModelType);
		Audio_SetOutputRate(Config.Sound.nPlaybackFreq);
		AtariMemory = saved_memory;
		regs.s = saved_s;
		GlobalCpuClock = saved_clock;
		std::copy(saved_counters, saved_counters + 3, CycleCounters);
		nHBL = saved_line;
		GlueFrame.Lines[0].StartCycle = saved_first_line_start;
		PendingCpuCycles = saved_pending_cycles;
		WaitCycleCount = saved_wait; // the register accesses' wait states
		Main_SetVideoVblRate(saved_vbl_rate);
		CpuClockShift = saved_clock_shift;
	}

	// Rebuilds the sound of a machine model at an output rate, as start-up does.
	static void Machine(int model, int rate, int mixing = 2)
	{
		Config.System.nModelType = model;
		Config.System.bCycleExactCpu = false;
		Config.Sound.nPlaybackFreq = rate;
		Config.Sound.YmVolumeMixing = mixing;
		ClocksTimings_SetMachine(model);
		Audio_SetOutputRate(rate);
		IoMem_Init();
		Sound_Init();
		PSG_Reset();
		if (model == MACHINE_FALCON)
			Crossbar_Reset(true);
		else
			DmaSnd_Reset(true);
	}

	// A register write as the guest does it: select, then data.
	static void WriteYm(int reg, uint8_t value)
	{
		IoMem_bput(0xFF8800, static_cast<uint32_t>(reg));
		IoMem_bput(0xFF8802, value);
	}

	std::vector<uint8_t> image;

private:
	ConfigParams saved_config;
	uint8_t *saved_memory = nullptr;
	uint8_t saved_s = 0;
	int64_t saved_clock = 0;
	int32_t saved_counters[3] = {};
	int32_t saved_pending_cycles = 0;
	int32_t saved_wait = 0;
	int saved_vbl_rate = 50;
	int saved_line = 0;
	int saved_clock_shift = 0;
	int32_t saved_first_line_start = 0;
};
