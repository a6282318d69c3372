// The CPU trace (cpu_disasm) shows each instruction disassembled before it runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "log.h"
#include "support/guestmachine.h"

namespace {

TEST(DisasmTrace, TraceLinesShowTheInstructions)
{
	GuestMachine machine;
	ASSERT_TRUE(machine.BootRom("harness_rom"));
	FILE *trace = tmpfile();
	ASSERT_NE(trace, nullptr);
	FILE *saved_file = TraceFile;
	const uint64_t saved_flags = TraceFlags;
	TraceFile = trace;
	TraceFlags = TRACE_CPU_DISASM;
	machine.RunVbls(1);
	TraceFlags = saved_flags;
	TraceFile = saved_file;

	rewind(trace);
	std::string text;
	char line[512];
	for (int i = 0; i < 8 && fgets(line, sizeof(line), trace); i++)
		text += line;
	fclose(trace);
	// The reset code at $e00030 in the CPU core's notation: lea, move.l,
	// move.w, then the loop
	EXPECT_NE(text.find(" : 00E00030 4ff9 0000 8000           LEA.L $00008000,A7\n"), std::string::npos) << text;
	EXPECT_NE(text.find(" MOVE.L #$600df00d,$00000400\n"), std::string::npos) << text;
	EXPECT_NE(text.find(" : 00E00044 60fe                     BRA.B #$fffffffe == $00e00044\n"), std::string::npos)
		<< text;
	EXPECT_EQ(text.rfind("cpu video_cyc=", 0), 0u) << text;
}

} // namespace
