// The EmuTOS ROM of the shared test data on the default machine (an ST with
// 1 MB), with the cycle-exact 68000 and with the prefetch 68000 (the
// --compatible mode without --cpu-exact): recognised, loaded at 0xE00000 and started
// by a cold reset; it then runs its start-up code with no double fault, no
// address error and no illegal instruction other than the probes it makes
// with its own handler installed, until it waits for its first interrupt.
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

namespace {

constexpr uint32_t ROM_START = 0xE00000, ROM_END = 0xE40000;
constexpr int FRAME_CYCLES = 313 * 512; // a 50 Hz frame of an ST
constexpr int RUN_FRAMES = 150;         // three emulated seconds

int frames_left = 0;
int halts = 0;

// The frame slot's event without host pacing: counts the frames down, then
// asks the run loop to return.
void FrameDone()
{
	CycInt_Acknowledge();
	CycInt_AddRelative(FRAME_CYCLES, CYCINT_CYCLES_CPU8, CYCINT_ID_VIDEO_VBL);
	if (--frames_left <= 0)
		M68000_SetSpecial(SPCFLAG_BRK);
}

void CountHalt() { halts++; }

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
		TraceFlags = saved_flags;
		m68k_halt_hook = saved_halt;
		CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, saved_frame);
		CycInt_Clear();
		Config = saved_config;
	}

private:
	ConfigParams saved_config;
	SavedTosImage saved_image;
	uint64_t saved_flags;
	void (*saved_halt)();

protected:
	CycIntHandler saved_frame = nullptr;
};

TEST_P(EmuTosBoot, StartsOnAnSt)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	Configuration_SetDefaults();
	Config.System.bCompatibleCpu = true;
	Config.System.bCycleExactCpu = GetParam().cycle_exact;
	const std::string path = TestData_Path("tos/etos256us.img");
	snprintf(Config.Rom.szTosImageFileName, sizeof Config.Rom.szTosImageFileName, "%s", path.c_str());
	Configuration_ApplySettings(false);
	M68000_Init();
	IoMem_Init();

	saved_frame = CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, FrameDone);
	ASSERT_EQ(Reset_ColdBoot(), 0);
	// The frame event ends the run below.
	ASSERT_TRUE(CycInt_IsActive(CYCINT_ID_VIDEO_VBL));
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
	frames_left = RUN_FRAMES;
	regs.SpecialFlags &= ~SPCFLAG_BRK;
	const int64_t start = GlobalCpuClock;
	while (frames_left > 0 && halts == 0)
		GetParam().run();
	const uint32_t final_pc = m68k_getpc();
	const std::vector<Exception> exceptions = ReadTrace(trace.Text());

	EXPECT_EQ(halts, 0) << "double fault";
	std::string taken;
	for (const Exception &e : exceptions) {
		char text[80];
		snprintf(text, sizeof text, "  vector %d at $%06X -> $%06X\n", e.vector, e.pc, e.new_pc);
		taken += text;
	}
	for (const Exception &e : exceptions) {
		EXPECT_NE(e.vector, 3) << "address error at $" << std::hex << e.pc << "\n" << taken;
		// Probes of the CPU model take the illegal-instruction and privilege
		// exceptions with EmuTOS's own handler in place.
		if (e.vector == 4 || e.vector == 8 || e.vector == 10 || e.vector == 11) {
			EXPECT_TRUE(e.new_pc >= ROM_START && e.new_pc < ROM_END)
			    << "vector " << e.vector << " at $" << std::hex << e.pc << " without a handler\n"
			    << taken;
		}
	}
	// The start-up code ends waiting in STOP #$2300 for an interrupt of level
	// 4 or above: the first device it needs is the video's vertical blank or
	// the MFP's system timer, which this machine does not have yet.
	EXPECT_TRUE(regs.stopped);
	EXPECT_EQ(regs.imask, 3);
	EXPECT_TRUE(final_pc >= ROM_START && final_pc < ROM_END) << std::hex << final_pc;
	std::printf("[ info ] EmuTOS ran %lld cycles; PC $%06X; %zu exceptions\n%s",
	            static_cast<long long>(GlobalCpuClock - start), final_pc, exceptions.size(), taken.c_str());
}

INSTANTIATE_TEST_SUITE_P(CpuModes, EmuTosBoot,
                         ::testing::Values(CpuMode{"CycleExact", true, m68k_run_1_ce},
                                           CpuMode{"Prefetch", false, m68k_run_1}),
                         [](const ::testing::TestParamInfo<CpuMode> &info) { return std::string(info.param.name); });

} // namespace
