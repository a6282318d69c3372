// EmuTOS from the cold boot to the GEM desktop on the default ST, on the
// STE, on an ST with the prefetch 68000 and on an ST with a monochrome
// monitor, headless: the frame the machine shows in the converted host surface
// holds the menu bar, the desktop's pattern and the icons of both floppy
// drives within a fixed number of frames, and TOS names the machine it
// found in its _MCH cookie. This US image runs at 60 Hz and
// waits on the two empty drives before the desktop comes (after about 1320
// frames).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "configuration.h"
#include "cpu/cpuconfig.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/memaccess.h"
#include "cpu/mmu/mmu030.h"
#include "altfast_handlers.h"
#include "altindirect_handlers.h"
#include "host/hostdisplay.h"
#include "options.h"
#include "support/desktop.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "video/screen.h"

namespace {

constexpr int DESKTOP_VBLS = 1400;
// In the fast mode TOS waits longer for the empty drives: it times those
// waits with counted loops, which take longer at the fast tables' counts
// (about 1600 frames to the desktop).
constexpr int DESKTOP_VBLS_FAST = 2000;
// EmuTOS starts a 68060 from an estimate of 110000 turns of its delay loop
// per millisecond (3800 for a 68030 or 68040), so its first calibration,
// 100 ms by that estimate, runs 11 million turns: in the fast mode and with
// the MMU, at about 17 cycles a turn, some 1360 frames more than a 68040's
// on an 8 MHz machine (340 in the cycle-exact mode). The floppy timeouts
// after it take as long as on the other models.
constexpr int DESKTOP_EXTRA_VBLS_68060 = 1400;

class EmuTosDesktop : public DisplayTest {
protected:
	// Boots with the defaults and the given command-line options.
	void BootToDesktop(MachineType model, uint32_t mch_cookie, std::vector<const char *> argv,
	                   bool cycle_exact = true, int cpu_cookie = -1, int extra_vbls = 0)
	{
		GuestMachine machine;
		argv.insert(argv.begin(), "dovrin");
		ASSERT_TRUE(Options_Parse(static_cast<int>(argv.size()), argv.data()));
		// What the program's start does with the options (the monitor type, ...)
		Configuration_ApplySettings(true);
		ASSERT_EQ(machine.Cfg().System.nModelType, model);
		ASSERT_EQ(machine.Cfg().System.bCycleExactCpu, cycle_exact);
		machine.Cfg().Screen.nFrameSkips = 0; // every frame drawn, also the last one
		StartScreen();
		ASSERT_TRUE(machine.BootTos(TestData_Path(rom_)));
		if (after_boot_)
			after_boot_();
		const bool fast = !machine.Cfg().System.bCompatibleCpu && !machine.Cfg().System.bCycleExactCpu;
		const int frames = (fast ? DESKTOP_VBLS_FAST : DESKTOP_VBLS) + extra_vbls;
		machine.RunVbls(frames);
		if (after_run_)
			after_run_();
		const bool mono = machine.Cfg().Screen.nMonitorType == MONITOR_TYPE_MONO;
		const bool vdi = vdi_screen_.width != 0;
		// The TT shows even the ST's modes through the generic converter.
		// On the Falcon this TOS leaves the Videl as reset: the desktop is
		// only in RAM.
		const DesktopPicture picture = vdi    ? Desktop_FromVdiSurface(HostScreen.Surface)
		                               : mono ? Desktop_FromMonoSurface(HostScreen.Surface)
		                               : model == MACHINE_TT ? Desktop_FromGenericSurface(HostScreen.Surface)
		                               : model == MACHINE_FALCON ? Desktop_FromStLowRam(machine)
		                                                     : Desktop_FromSurface(HostScreen.Surface);
		const std::string missing =
			vdi ? Desktop_VdiMissing(picture, vdi_screen_.width, vdi_screen_.height, vdi_screen_.planes)
			: mono ? Desktop_MonoMissing(picture)
			       : Desktop_Missing(picture);
		if (!missing.empty()) {
			const std::string shot = TestData_ScratchDir("desktop") + "/screen.ppm";
			Desktop_WritePpm(picture, shot);
			ADD_FAILURE() << "no desktop after " << frames << " frames: " << missing << "(picture in "
				      << shot << ")";
		}
		EXPECT_GT(HostHeadless.presents, 0);
		// The machine TOS found by probing its hardware: the _MCH cookie,
		// and the processor it found, the _CPU cookie
		const uint32_t jar = machine.ReadLong(0x5A0);
		EXPECT_EQ(Cookie(machine, 0x5F4D4348), mch_cookie) << std::hex << "cookie jar at $" << jar; // "_MCH"
		if (cpu_cookie >= 0) {
			EXPECT_EQ(Cookie(machine, 0x5F435055), static_cast<uint32_t>(cpu_cookie)); // "_CPU"
		}
	}

	// What the test does between the cold boot and the run, and after the
	// run (nothing by default).
	std::function<void()> after_boot_, after_run_;
	// The TOS booted (the STE-class image by default), and the screen it
	// sets up when that is not the ST's (width 0): shown 1:1 at the top.
	const char *rom_ = "tos/etos256us.img";
	struct {
		int width = 0, height = 0, planes = 0;
	} vdi_screen_;

	static uint32_t Cookie(GuestMachine &machine, uint32_t name)
	{
		const uint32_t jar = machine.ReadLong(0x5A0);
		for (uint32_t c = jar; jar != 0 && c < jar + 8 * 64 && machine.ReadLong(c) != 0; c += 8)
			if (machine.ReadLong(c) == name)
				return machine.ReadLong(c + 4);
		return 0xFFFFFFFF;
	}
};

TEST_F(EmuTosDesktop, ReachedOnTheDefaultSt)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_ST, 0x00000000, {});
}

TEST_F(EmuTosDesktop, ReachedOnTheSte)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_STE, 0x00010000, {"--machine", "ste"});
}

// The prefetch 68000 (compatible, not cycle-exact) comes as far.
TEST_F(EmuTosDesktop, ReachedOnAnStWithThePrefetch68000)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_ST, 0x00000000, {"--compatible", "on", "--cpu-exact", "off"}, false);
}

// The prefetch 68020 on an STE, on its own table: TOS finds a 68020. Its
// counted waits for the empty drives take as many frames as in the fast
// mode.
TEST_F(EmuTosDesktop, ReachedOnAnSteWithThePrefetch68020)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_STE, 0x00010000,
	              {"--machine", "ste", "--cpulevel", "2", "--compatible", "on", "--cpu-exact", "off"}, false, 20, DESKTOP_VBLS_FAST - DESKTOP_VBLS);
}

// The cycle-exact 68020 on an STE, on its own table, as far.
TEST_F(EmuTosDesktop, ReachedOnAnSteWithTheCycleExact68020)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_STE, 0x00010000,
	              {"--machine", "ste", "--cpulevel", "2", "--compatible", "on", "--cpu-exact", "on"}, true, 20,
	              DESKTOP_VBLS_FAST - DESKTOP_VBLS);
}

// The prefetch 68030 on an STE, on its own table: TOS finds a 68030, and
// waits for the empty drives as long as in the fast mode.
TEST_F(EmuTosDesktop, ReachedOnAnSteWithThePrefetch68030)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_STE, 0x00010000,
	              {"--machine", "ste", "--cpulevel", "3", "--compatible", "on", "--cpu-exact", "off"}, false, 30,
	              DESKTOP_VBLS_FAST - DESKTOP_VBLS);
}

// The cycle-exact 68030 on an STE, on its own table, as far.
TEST_F(EmuTosDesktop, ReachedOnAnSteWithTheCycleExact68030)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_STE, 0x00010000,
	              {"--machine", "ste", "--cpulevel", "3", "--compatible", "on", "--cpu-exact", "on"}, true, 30,
	              DESKTOP_VBLS_FAST - DESKTOP_VBLS);
}

// The 68040 and the 68060 on an STE, in the prefetch and the cycle-exact
// modes, on their cache tables: TOS finds the model it runs on. Their run
// loops charge an instruction about a cycle, so TOS's counted waits take
// as many frames as in the fast mode (the 68060's first delay calibration
// longer still, as there).
class EmuTosCacheDesktop : public EmuTosDesktop, public testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(EmuTosCacheDesktop, ReachedOnAnSte)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const auto [level, cycle_exact] = GetParam();
	const std::string level_text = std::to_string(level);
	BootToDesktop(MACHINE_STE, 0x00010000,
	              {"--machine", "ste", "--cpulevel", level_text.c_str(), "--compatible", "on", "--cpu-exact",
	               cycle_exact ? "on" : "off"},
	              cycle_exact, level * 10,
	              DESKTOP_VBLS_FAST - DESKTOP_VBLS + (level == 6 ? DESKTOP_EXTRA_VBLS_68060 : 0));
}

INSTANTIATE_TEST_SUITE_P(Cache040, EmuTosCacheDesktop, testing::Combine(testing::Values(4, 6), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<int, bool>> &info) {
	                         return "level" + std::to_string(std::get<0>(info.param)) +
	                                (std::get<1>(info.param) ? "_cycle_exact" : "_prefetch");
                         });

// The 68040 and the 68060 on an STE with their MMU on (--mmu on), in the
// fast mode: TOS reaches its desktop on the MMU tables, which are still
// installed at the end.
class EmuTosMmuSteDesktop : public EmuTosDesktop, public testing::WithParamInterface<int> {};

TEST_P(EmuTosMmuSteDesktop, ReachedOnAnSte)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const int level = GetParam();
	const std::string level_text = std::to_string(level);
	after_run_ = [] { EXPECT_EQ(handler_table_mode, HANDLER_MODE_MMU); };
	BootToDesktop(MACHINE_STE, 0x00010000,
	              {"--machine", "ste", "--cpulevel", level_text.c_str(), "--mmu", "on", "--compatible", "off",
	               "--cpu-exact", "off"},
	              false, level * 10, level == 6 ? DESKTOP_EXTRA_VBLS_68060 : 0);
}

INSTANTIATE_TEST_SUITE_P(Mmu, EmuTosMmuSteDesktop, testing::Values(4, 6),
                         [](const testing::TestParamInfo<int> &info) { return "level" + std::to_string(info.param); });

// The fast CPU mode (neither prefetch nor cycle-exact) on the default ST,
// and on an ST and an STE with each CPU model (--cpulevel 6 is the 68060):
// TOS names the model it found in its _CPU cookie.
TEST_F(EmuTosDesktop, ReachedOnTheStInFastMode)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_ST, 0x00000000, {"--compatible", "off", "--cpu-exact", "off"}, false, 0);
}

class EmuTosFastDesktop : public EmuTosDesktop, public testing::WithParamInterface<std::tuple<const char *, int>> {};

TEST_P(EmuTosFastDesktop, ReachedWithEachCpuModel)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const auto [machine, level] = GetParam();
	const std::string level_text = std::to_string(level);
	const bool ste = std::string(machine) == "ste";
	BootToDesktop(ste ? MACHINE_STE : MACHINE_ST, ste ? 0x00010000 : 0x00000000,
	              {"--machine", machine, "--cpulevel", level_text.c_str(), "--compatible", "off", "--cpu-exact", "off"},
	              false, level * 10, level == 6 ? DESKTOP_EXTRA_VBLS_68060 : 0);
}

INSTANTIATE_TEST_SUITE_P(Fast, EmuTosFastDesktop,
                         testing::Combine(testing::Values("st", "ste"), testing::Values(0, 1, 2, 3, 4, 6)),
                         [](const testing::TestParamInfo<std::tuple<const char *, int>> &info) {
	                         return std::string(std::get<0>(info.param)) + "_level" +
	                                std::to_string(std::get<1>(info.param));
                         });

// The alternate fast and the alternate indirect-access tables, which the
// configuration never selects (its translation-cache size is always 0),
// installed by the test after the cold boot as the CPU core selects them
// with a cache size set, on an STE in the fast mode with a 68000 and with a
// 68030: TOS reaches its desktop on them, and they are still installed at
// the end.
struct AlternateSet {
	const char *name;
	uint32_t alt_mode; // 0 the alternate fast column, 1 the alternate indirect-access one
	cpuop_func nop;    // the table's NOP handler
};

class EmuTosAlternateDesktop : public EmuTosDesktop,
                               public testing::WithParamInterface<std::tuple<AlternateSet, int>> {};

TEST_P(EmuTosAlternateDesktop, ReachedOnAnSte)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	const auto [set, level] = GetParam();
	const std::string level_text = std::to_string(level);
	after_boot_ = [set = set] {
		current_cpu_config.jit_cache_size = 1;
		current_cpu_config.jit_alt_mode = set.alt_mode;
		m68k_select_handlers();
		m68k_select_access_funcs();
		ASSERT_EQ(opcode_handler_table[0x4E71], set.nop);
	};
	after_run_ = [set = set] {
		EXPECT_EQ(handler_table_mode, set.alt_mode ? HANDLER_MODE_JIT_ALT : HANDLER_MODE_JIT);
		EXPECT_EQ(opcode_handler_table[0x4E71], set.nop);
		EXPECT_EQ(regs.pc_access_mode, set.alt_mode ? -1 : 0);
	};
	BootToDesktop(MACHINE_STE, 0x00010000,
	              {"--machine", "ste", "--cpulevel", level_text.c_str(), "--compatible", "off", "--cpu-exact", "off"},
	              false, level * 10);
}

INSTANTIATE_TEST_SUITE_P(Tables, EmuTosAlternateDesktop,
                         testing::Combine(testing::Values(AlternateSet{"altfast", 0, handler_altfast_4e71},
                                                          AlternateSet{"altindirect", 1, handler_altindirect_4e71}),
                                          testing::Values(0, 3)),
                         [](const testing::TestParamInfo<std::tuple<AlternateSet, int>> &info) {
	                         return std::string(std::get<0>(info.param).name) + "_level" +
	                                std::to_string(std::get<1>(info.param));
                         });

// The TT in its default CPU mode, the cycle-exact 68030. This image is
// built for the STE class: it keeps the ST low resolution, which the TT
// shows in the colours its ST palette writes put into the TT palette,
// and, knowing no TT, names the machine with the system control unit it
// finds a Mega STE.
TEST_F(EmuTosDesktop, ReachedOnTheTt)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_TT, 0x00010010, {"--machine", "tt"}, true, 30);
}

// The Falcon as the --machine preset gives it (the 68030 at 16 MHz in the
// cycle-exact mode). This STE-class image
// knows no Videl: it names the machine an STE with an STE shifter (_MCH
// and _VDO), sets up the ST low resolution through the ST shifter's
// registers alone and never writes the Videl's display window (VDB, VDE),
// so the Videl, as its reset leaves it, shows no picture. The desktop is
// checked in RAM.
TEST_F(EmuTosDesktop, ReachedInRamOnTheFalcon)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_FALCON, 0x00010000, {"--machine", "falcon"}, true, 30);
}

// The TT with its 68030 in the prefetch mode, on the prefetch 68030 table.
TEST_F(EmuTosDesktop, ReachedOnTheTtWithThePrefetch68030)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_TT, 0x00010010, {"--machine", "tt", "--compatible", "on", "--cpu-exact", "off"}, false,
	              30, DESKTOP_VBLS_FAST - DESKTOP_VBLS);
}

// The TT and the Falcon with the 68030's MMU, on its table: this TT- and
// Falcon-class image turns the MMU's translation on with a table of its
// own before its desktop comes, which it shows on the VGA monitor in the
// 640 x 480 mode of 16 colours.
class EmuTosMmuDesktop : public EmuTosDesktop,
                         public testing::WithParamInterface<std::tuple<MachineType, uint32_t, const char *>> {};

TEST_P(EmuTosMmuDesktop, ReachedWithTranslationOn)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const auto [model, mch, name] = GetParam();
	rom_ = "tos/etos512us.img";
	vdi_screen_ = {640, 480, 4};
	after_run_ = [] {
		EXPECT_EQ(current_cpu_config.mmu_model, 68030u);
		EXPECT_NE(mmu030_regs.tc & 0x80000000u, 0u) << "TOS left translation off";
	};
	BootToDesktop(model, mch, {"--machine", name, "--mmu", "on", "--monitor", "vga"}, true, 30);
}

INSTANTIATE_TEST_SUITE_P(Mmu030, EmuTosMmuDesktop,
                         testing::Values(std::make_tuple(MACHINE_TT, 0x00020000u, "tt"),
                                         std::make_tuple(MACHINE_FALCON, 0x00030000u, "falcon")),
                         [](const auto &info) { return std::string(std::get<2>(info.param)); });

// A monochrome monitor: the high-resolution desktop, black on white, in
// the generic converter's 640 x 400 picture.
TEST_F(EmuTosDesktop, ReachedOnAMonochromeMonitor)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	BootToDesktop(MACHINE_ST, 0x00000000, {"--monitor", "mono"});
}

} // namespace
