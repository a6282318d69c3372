// The EmuTOS ROM of the shared test data on the default machine (an ST with
// 1 MB), with the cycle-exact 68000 and with the prefetch 68000 (the
// --compatible mode without --cpu-exact): recognised, loaded at 0xE00000 and started
// by a cold reset; it then runs its start-up code with no double fault, no
// address error and no illegal instruction other than the probes it makes
// with its own handler installed, and takes the video's frame interrupt
// every frame for three emulated seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "iomem.h"
#include "log.h"
#include "main.h"
#include "m68000.h"
#include "memory.h"
#include "reset.h"
#include "stmemory.h"
#include "support/capture.h"
#include "support/testdata.h"
#include "support/tosimage.h"
#include "tos.h"
#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/handlertable.h"
#include "cpu/memaccess.h"
#include "cpu/m68k.h"
#include "cpu/runloop.h"
#include "video/video.h"
#include "video/videostate.h"

namespace {

constexpr uint32_t ROM_START = 0xE00000, ROM_END = 0xE40000;
constexpr int RUN_FRAMES = 150;         // three emulated seconds

int halts = 0;

// The video's end-of-frame event, which asks the run loop to return once the
// frames of the run have passed.
std::vector<int64_t> frame_due; // CPU clock at which each end-of-frame event was due

// Video cycle at which each scanline event of the last frame was due
std::vector<int> line_due;

void LineDone()
{
	if (nHBL == 0)
		line_due.clear();
	if (!RestartPending)
		line_due.push_back(Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO) + pending_count / CYCINT_UNITS_PER_CPU_CYCLE);
	Video_HblHandler();
}

void FrameDone()
{
	frame_due.push_back(GlobalCpuClock + pending_count / CYCINT_UNITS_PER_CPU_CYCLE);
	Video_VblHandler();
	if (VblCounter >= RUN_FRAMES)
		M68000_SetSpecial(SPCFLAG_BRK);
}

bool CountHalt() { halts++; return true; }

struct Exception {
	int vector;
	uint32_t pc, new_pc;
};

// The exception trace lines: "cpu exception N [vector V] currpc X buspc Y newpc Z ...".
std::vector<Exception> ReadTrace(const std::string &trace)
{
	std::vector<Exception> list;
	std::istringstream lines(trace);
	std::string line;
	while (std::getline(lines, line)) {
		Exception e{};
		unsigned pc = 0, bus_pc = 0, new_pc = 0;
		// Outside the cycle-exact mode the line also gives the vector's address.
		if (sscanf(line.c_str(), "cpu exception %d currpc %x buspc %x newpc %x", &e.vector, &pc, &bus_pc, &new_pc) ==
		        4 ||
		    sscanf(line.c_str(), "cpu exception %d vector %*x currpc %x buspc %x newpc %x", &e.vector, &pc, &bus_pc,
		           &new_pc) == 4) {
			e.pc = pc;
			e.new_pc = new_pc;
			list.push_back(e);
		}
	}
	return list;
}

// The CPU mode a boot runs in and the run loop of that mode.
struct CpuMode {
	const char *name;
	bool cycle_exact;
	void (*run)();
};

class EmuTosBoot : public ::testing::TestWithParam<CpuMode> {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_flags = TraceFlags;
		saved_halt = m68k_halt_hook;
	}
	void TearDown() override
	{
		// A test that skipped or stopped before it replaced the handlers
		// leaves the real ones in place.
		if (saved_frame != nullptr)
			CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, saved_frame);
		if (saved_line != nullptr)
			CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_HBL, saved_line);
		TraceFlags = saved_flags;
		m68k_halt_hook = saved_halt;
		CycInt_Clear();
		Config = saved_config;
	}

private:
	ConfigParams saved_config;
	SavedTosImage saved_image;
	uint64_t saved_flags;
	bool (*saved_halt)();

protected:
	CycIntHandler saved_frame = nullptr;
	CycIntHandler saved_line = nullptr;
};

TEST_P(EmuTosBoot, StartsOnAnSt)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	Configuration_SetDefaults();
	Config.System.bCompatibleCpu = true;
	Config.System.bCycleExactCpu = GetParam().cycle_exact;
	const std::string path = TestData_Path("tos/etos256us.img");
	snprintf(Config.Rom.szTosImageFileName, sizeof Config.Rom.szTosImageFileName, "%s", path.c_str());
	Config.System.bFastForward = true; // no host pacing of the frames
	Configuration_ApplySettings(false);
	M68000_Init();
	IoMem_Init();
	// Power-on RAM: nothing that earlier tests left there looks like the
	// system variables of a warm start.
	memset(AtariMemory, 0, 0x100000);

	saved_frame = CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, FrameDone);
	saved_line = CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_HBL, LineDone);
	ASSERT_EQ(Reset_ColdBoot(), 0);
	EXPECT_TRUE(TosImageLoaded);
	EXPECT_TRUE(TosImageIsEmuTos);
	EXPECT_EQ(TosImageAddress, ROM_START);
	EXPECT_EQ(TosImageSize, ROM_END - ROM_START);
	EXPECT_EQ(Config.System.nModelType, MACHINE_ST);
	// The reset took the ROM's initial stack and start address.
	EXPECT_EQ(regs.pc, STMemory_ReadLong(ROM_START + 4));
	EXPECT_EQ(m68k_areg(7), STMemory_ReadLong(ROM_START));
	EXPECT_TRUE(regs.s);

	// What m68k_go does on a change of the CPU mode, then the mode's own loop.
	m68k_select_access_funcs();
	M68000_UnsetSpecial(SPCFLAG_MODE_CHANGE);
	ASSERT_EQ(m68k_choose_run_loop(current_cpu_config), GetParam().run);
	ASSERT_EQ(handler_table_mode, GetParam().cycle_exact ? HANDLER_MODE_CYCLE_EXACT : HANDLER_MODE_PREFETCH);

	FileCapture trace(TraceFile);
	TraceFlags |= TRACE_CPU_EXCEPTION;
	halts = 0;
	m68k_halt_hook = CountHalt;
	regs.SpecialFlags &= ~SPCFLAG_BRK;
	frame_due.clear();
	const int64_t start = GlobalCpuClock;
	// The frames end the run; a machine whose frames stopped ends it after
	// their time has passed.
	while (VblCounter < RUN_FRAMES && halts == 0 && GlobalCpuClock - start < int64_t{RUN_FRAMES} * 200000)
		GetParam().run();
	EXPECT_EQ(VblCounter, RUN_FRAMES) << "the frames stopped";
	const uint32_t final_pc = m68k_getpc();
	const std::vector<Exception> exceptions = ReadTrace(trace.Text());

	EXPECT_EQ(halts, 0) << "double fault";
	std::string taken;
	int vbl_interrupts = 0;
	for (const Exception &e : exceptions) {
		if (e.vector == 28) {
			vbl_interrupts++;
			continue;
		}
		char text[80];
		snprintf(text, sizeof text, "  vector %d at $%06X -> $%06X\n", e.vector, e.pc, e.new_pc);
		taken += text;
	}
	for (const Exception &e : exceptions) {
		EXPECT_NE(e.vector, 3) << "address error at $" << std::hex << e.pc << "\n" << taken;
		// Probes of the CPU model take the illegal-instruction and privilege
		// exceptions with EmuTOS's own handler in place; the level-4
		// interrupt goes to its vertical-blank handler.
		if (e.vector == 4 || e.vector == 8 || e.vector == 10 || e.vector == 11 || e.vector == 28) {
			EXPECT_TRUE(e.new_pc >= ROM_START && e.new_pc < ROM_END)
			    << "vector " << e.vector << " at $" << std::hex << e.pc << " without a handler\n"
			    << taken;
		}
	}
	// Once its start-up code lowers the mask to 3, every frame's level-4
	// interrupt reaches EmuTOS; the level-2 scanline interrupt stays masked.
	// This US image keeps the sync register at 60 Hz, so the frames are 263
	// lines of 508 cycles from one end-of-frame event to the next.
	EXPECT_GE(vbl_interrupts, RUN_FRAMES - 10);
	EXPECT_EQ(STMemory_ReadByte(0xFF820A) & 2, 0);
	ASSERT_EQ(frame_due.size(), static_cast<size_t>(RUN_FRAMES));
	for (size_t i = RUN_FRAMES - 50; i < frame_due.size(); i++)
		ASSERT_EQ(frame_due[i] - frame_due[i - 1], 263 * 508) << "frame " << i;
	// The scanline events of a frame fall at the end of each 508-cycle line
	// (WS3) and raise level 2, which EmuTOS leaves masked.
	ASSERT_EQ(line_due.size(), 263u);
	for (int l = 0; l < 263; l++)
		ASSERT_EQ(line_due[static_cast<size_t>(l)], (l + 1) * 508) << "line " << l;
	EXPECT_NE(pending_interrupts & (1u << 2), 0u);
	// The prefetch loop may stop inside the last frame's level-4 interrupt,
	// which it takes before it sees the break request.
	EXPECT_LE(regs.imask, 4);
	EXPECT_TRUE(final_pc >= ROM_START && final_pc < ROM_END) << std::hex << final_pc;
	std::printf("[ info ] EmuTOS ran %lld cycles; PC $%06X; %d VBL interrupts; other exceptions:\n%s",
	            static_cast<long long>(GlobalCpuClock - start), final_pc, vbl_interrupts, taken.c_str());
}

INSTANTIATE_TEST_SUITE_P(CpuModes, EmuTosBoot,
                         ::testing::Values(CpuMode{"CycleExact", true, m68k_run_1_ce},
                                           CpuMode{"Prefetch", false, m68k_run_1}),
                         [](const ::testing::TestParamInfo<CpuMode> &info) { return std::string(info.param.name); });

} // namespace
