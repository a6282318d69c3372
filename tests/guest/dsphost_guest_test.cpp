// A Falcon guest program bootstraps a DSP program through the host port at
// $FFA200 and exchanges words with it while the run loop runs the DSP.
#include <gtest/gtest.h>

#include "configuration.h"
#include "dsp/dsp.h"
#include "dsp/dspcore.h"
#include "support/guestmachine.h"

namespace {

constexpr uint32_t READY = 0x600, ANSWERS = 0x610;

TEST(GuestDspHost, BootstrappedProgramAnswersEachWord)
{
	GuestMachine machine;
	machine.Cfg().System.nModelType = MACHINE_FALCON;
	machine.Cfg().System.nCpuLevel = 3;
	machine.Cfg().System.nCpuFreq = 16;
	machine.Cfg().System.nDSPType = DSP_TYPE_EMU;
	ASSERT_TRUE(machine.BootRom("dsphost_rom"));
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

} // namespace
