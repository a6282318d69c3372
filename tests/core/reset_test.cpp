#include "reset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "configuration.h"
#include "cycles.h"
#include "cycint.h"
#include "iomem.h"
#include "m68000.h"
#include "main.h"
#include "memory.h"
#include "stmemory.h"
#include "support/testdata.h"
#include "support/tosimage.h"
#include "tos.h"
#include "cpu/m68k.h"

namespace {

int frame_events = 0;
void CountFrame()
{
	frame_events++;
	CycInt_Acknowledge();
}

class ResetTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		Configuration_SetDefaults();
		const std::string dir = TestData_ScratchDir("reset");
		snprintf(Config.Rom.szTosImageFileName, sizeof Config.Rom.szTosImageFileName, "%s",
		         TestTos_WriteSpinning(dir + "/tos.img").c_str());
		Configuration_ApplySettings(false);
		M68000_Init();
		IoMem_Init();
		saved_frame = CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, CountFrame);
		frame_events = 0;
	}
	void TearDown() override
	{
		CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, saved_frame);
		CycInt_Clear();
		Config = saved_config;
	}

private:
	ConfigParams saved_config;
	SavedTosImage saved_image;
	CycIntHandler saved_frame = nullptr;
};

// A cold boot loads TOS, starts the CPU at its reset vectors and schedules
// the first frame; a missing image stops before any device is reset.
TEST_F(ResetTest, ColdBootLoadsTosAndStartsTheCpu)
{
	regs.pc = 0x1234;
	ASSERT_EQ(Reset_ColdBoot(), 0);
	EXPECT_TRUE(TosImageLoaded);
	EXPECT_EQ(regs.pc, TEST_TOS_RESET_PC);
	EXPECT_EQ(m68k_areg(7), TEST_TOS_RESET_SSP);
	EXPECT_EQ(regs.ir, 0x60FE); // the prefetch holds the first instruction
	// The video's scanline events lead to the end-of-frame event. The reset
	// leaves the sync register at 60 Hz, so it falls one frame of 263 lines
	// of 508 cycles (and the few cycles of its line-0 position) later.
	for (int line = 0; line < 264; line++) {
		SCOPED_TRACE(line);
		PendingCpuCycles += 508;
		GlobalCpuClock += 508;
		CycInt_ChargeCpuCycles(508);
		CycInt_RunDueEvents();
		if (line < 262) {
			ASSERT_EQ(frame_events, 0);
		}
	}
	EXPECT_EQ(frame_events, 1);

	snprintf(Config.Rom.szTosImageFileName, sizeof Config.Rom.szTosImageFileName, "%s",
	         (TestData_ScratchDir("reset") + "/missing.img").c_str());
	regs.pc = 0x1234;
	testing::internal::CaptureStderr();
	EXPECT_NE(Reset_ColdBoot(), 0);
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(TosImageLoaded);
	EXPECT_EQ(regs.pc, 0x1234u) << "the CPU was reset after a failed TOS load";
}

// A warm reset restarts the CPU from the loaded image without reloading it:
// RAM written since the cold boot keeps its contents.
TEST_F(ResetTest, WarmBootKeepsTheLoadedImages)
{
	ASSERT_EQ(Reset_ColdBoot(), 0);
	STMemory_WriteLong(0x10000, 0xCAFEF00D);
	STMemory_WriteWord(TEST_TOS_RESET_PC + 2, 0x4E71); // changes the ROM image in place
	regs.pc = 0x1234;
	EXPECT_EQ(Reset_WarmBoot(), 0);
	EXPECT_EQ(regs.pc, TEST_TOS_RESET_PC);
	EXPECT_EQ(STMemory_ReadLong(0x10000), 0xCAFEF00Du);
	EXPECT_EQ(STMemory_ReadWord(TEST_TOS_RESET_PC + 2), 0x4E71u) << "a warm reset reloaded TOS";
	// A cold boot does reload it.
	ASSERT_EQ(Reset_ColdBoot(), 0);
	EXPECT_EQ(STMemory_ReadWord(TEST_TOS_RESET_PC + 2), 0u);
}

} // namespace
