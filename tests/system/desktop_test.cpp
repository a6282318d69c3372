// EmuTOS from the cold boot to the GEM desktop on the default ST and on the
// STE, headless: the frame the machine shows in the converted host surface
// holds the menu bar, the desktop's pattern and the icons of both floppy
// drives within a fixed number of frames. This US image runs at 60 Hz and
// waits on the two empty drives before the desktop comes (after about 1320
// frames).
#include <gtest/gtest.h>

#include <string>

#include "configuration.h"
#include "host/hostdisplay.h"
#include "support/desktop.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "video/screen.h"

namespace {

constexpr int DESKTOP_VBLS = 1400;

class EmuTosDesktop : public DisplayTest {
protected:
	void BootToDesktop(MachineType model)
	{
		GuestMachine machine;
		machine.Cfg().System.nModelType = model;
		machine.Cfg().Screen.nFrameSkips = 0; // every frame drawn, also the last one
		StartScreen();
		ASSERT_TRUE(machine.BootTos(TestData_Path("tos/etos256us.img")));
		machine.RunVbls(DESKTOP_VBLS);
		const DesktopPicture picture = Desktop_FromSurface(HostScreen.Surface);
		const std::string missing = Desktop_Missing(picture);
		if (!missing.empty()) {
			const std::string shot = TestData_ScratchDir("desktop") + "/screen.ppm";
			Desktop_WritePpm(picture, shot);
			ADD_FAILURE() << "no desktop after " << DESKTOP_VBLS << " frames: " << missing << "(picture in "
				      << shot << ")";
		}
		EXPECT_GT(HostHeadless.presents, 0);
	}
};

TEST_F(EmuTosDesktop, ReachedOnTheDefaultSt)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_ST);
}

TEST_F(EmuTosDesktop, ReachedOnTheSte)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_STE);
}

} // namespace
