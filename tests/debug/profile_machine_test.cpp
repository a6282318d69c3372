// The CPU profiler on a running machine: dovrin boots a small guest ROM
// headless, a --parse command file loads its symbols and switches profiling
// on, a breakpoint stops the machine after some frames and the console
// prints what the profile command lists.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

// A percentage after blanks; it depends on how long the guest spun at the end
const std::string P = " *[0-9]+\\.[0-9]{2}%";

// Text as a regular expression that matches it
std::string Lit(const std::string &text)
{
	static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
	return std::regex_replace(text, special, R"(\$&)");
}

TEST(ProfileMachine, GuestLoopAddressesCarryTheirCountsAndCycles)
{
	const std::string dir = TestData_ScratchDir("profile");
	ASSERT_TRUE(Guest_WriteRomImage("profile_rom", dir + "/rom.img"));
	std::ofstream(dir + "/syms.txt") << "00e00060 T loop\n00e00080 T leaf\n00e00090 T outer\n00e000a0 T inner\n";
	std::ofstream(dir + "/start.ini") << "symbols syms.txt\nprofile loops loops.txt\nprofile on\nb VBL = 3 :once\n";
	std::ofstream(dir + "/input.txt") << "profile counts\n"
	                                     "profile cycles 5\n"
	                                     "profile counts\n"
	                                     "profile symbols\n"
	                                     "profile\n"
	                                     "\n"
	                                     "profile addresses $e00060-$e00066\n"
	                                     "profile callers\n"
	                                     "profile stack\n"
	                                     "profile save prof.txt\n"
	                                     "profile counts\n"
	                                     "profile loops\n"
	                                     "q 3\n";
	Command command = TestData_DovrinCommand(
	    dir, {"--tos", "rom.img", "--fast-forward", "on", "--parse", "start.ini", "--run-vbls", "100"});
	command.in = "input.txt";
	const int status = Command_Run(command);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 3) << "output in " << dir << "/out.txt";
	const std::string out = TestData_ReadText(dir + "/out.txt");
	const auto has = [&](const std::string &text) { return out.find(text) != std::string::npos; };
	const auto matches = [](const std::string &text, const std::string &pattern) {
		return std::regex_search(text, std::regex(pattern));
	};

	// The stop in the spin closes the two open calls and shows the areas
	EXPECT_TRUE(has("You have entered debug mode. Type c to continue emulation, h for help.\n"
	                "Finalizing costs for 2 non-returned functions:\n"
	                "- 0xe000a0: inner (return = 0xe00092)\n"
	                "- 0xe00090: outer (return = 0xe00068)\n"
	                "Allocated CPU profile address buffer (2 KB).\n"
	                "Normal RAM (0-0x100000):\n- no activity\n"
	                "ROM TOS (0xE00000-0xE40000):\n- active address range:\n  0xe00030-0xe000a2\n"
	                "- active instruction addresses:\n  17 (100.00% of all)\n")) << out;
	EXPECT_TRUE(has("Cartridge ROM (0xFA0000-FC0000):\n- no activity\n")) << out;
	// The loop file's name set the list length to 0; cycles 5 sets it to 5 for counts too
	EXPECT_TRUE(has("> addr:\t\tcount:\n0 CPU addresses listed.\n")) << out;
	EXPECT_TRUE(matches(out, "> addr:\t\tcycles:\n0xe000a2\t" + P + "\t[0-9]+\tbra.s     \\$e000a2\n"
	                         "0xe00062\t" + P + "\t802\tbeq.s     \\$e00066\n"
	                         "0xe00064\t" + P + "\t792\tjmp       \\(a0\\)\n"
	                         "0xe00060\t" + P + "\t400\tsubq.w    #1,d0\n"
	                         "0xe00050\t" + P + "\t54\tbsr.s     \\$e00080\n"
	                         "5 CPU addresses listed.\n")) << out;
	EXPECT_TRUE(matches(out, "> addr:\t\tcount:\n0xe000a2\t" + P + "\t[0-9]+\tbra.s     \\$e000a2\n"
	                         "0xe00062\t" + P + "\t100\tbeq.s     \\$e00066\n"
	                         "0xe00060\t" + P + "\t100\tsubq.w    #1,d0\n"
	                         "0xe00064\t" + P + "\t99\tjmp       \\(a0\\)\n"
	                         "0xe00050\t" + P + "\t3\tbsr.s     \\$e00080\n"
	                         "5 CPU addresses listed.\n")) << out;
	EXPECT_TRUE(matches(out, "> addr:\t\tcount:\t\tsymbol:\n"
	                         "0xe00060\t" + P + "\t100\tloop\tsubq.w    #1,d0\n"
	                         "0xe00080\t" + P + "\t3\tleaf\tnop\n"
	                         "0xe00090\t" + P + "\t1\touter\tbsr.s     \\$e000a0\n"
	                         "0xe000a0\t" + P + "\t1\tinner\tnop\n"
	                         "4 CPU symbols listed.\n")) << out;
	// The profiled code from its first executed address, 8 lines at a time
	const std::string legend = "# disassembly with profile data: <instructions percentage>% (<sum of instructions>, "
	                           "<sum of cycles>, <sum of i-cache misses>, <sum of d-cache hits>)\n";
	EXPECT_TRUE(matches(out, "> " + Lit(legend + "$00e00030 :             lea       $8000,sp") + P + Lit(" (1, 12, 0, 0)\n") +
	                         "(.*\n){4}" + Lit("[...]\n") + "(.*\n){3}" +
	                         Lit("Disassembled 8 (of active 17) CPU addresses.\n> " + legend + "loop:\n") +
	                         Lit("$00e00060 :             subq.w    #1,d0") + P + Lit(" (100, 400, 0, 0)\n") +
	                         Lit("$00e00062 :             beq.s     $e00066") + P + Lit(" (100, 802, 0, 0)\n") +
	                         Lit("$00e00064 :             jmp       (a0)") + P + Lit(" (99, 792, 0, 0)\n")))
		<< out;
	// A range ends before its end address
	EXPECT_TRUE(matches(out, "> " + Lit(legend + "loop:\n") + "(.*\n){3}" + Lit("Disassembled 3 (of active 17) CPU addresses.\n")))
		<< out;
	// The call graph: three calls of the leaf, each of a nop and an rts;
	// the inner call's costs are all its own
	const std::string callers = "0xe00060: 0xe00064 = 99 b, 0xe00056 = 1 b, loop\n"
	                            "0xe00080: 0xe00050 = 3 s 3/6/60 3/6/60, leaf\n";
	EXPECT_TRUE(has("# totals: calls/instructions/cycles/i-misses/d-hits\n" + callers)) << out;
	const std::string nested = "0xe00090: 0xe00066 = 1 s 2/[0-9]+/[0-9]+ 1/1/20, outer\n"
	                           "0xe000a0: 0xe00090 = 1 s 1/([0-9]+)/([0-9]+) 1/\\1/\\2, inner\n";
	EXPECT_TRUE(matches(out, nested)) << out;
	EXPECT_TRUE(has("> Empty stack.\n")) << out;

	// The saved profile: header, areas, the code with its data, the call graph
	const std::string saved = TestData_ReadText(dir + "/prof.txt");
	EXPECT_EQ(saved.substr(0, saved.find(legend)),
	          "Dovrin CPU profile (Dovrin v2.0.0, Brovik CPU core)\nCycles/second:\t8021247\n"
	          "Field names:\tExecuted instructions, Used cycles, Instruction cache misses, Data cache hits\n"
	          "Field regexp:\t^\\$([0-9a-f]+) :.*% \\((.*)\\)$\n"
	          "ST_RAM:\t\t0x000000-0x100000\nROM_TOS:\t0xe00000-0xe40000\nCARTRIDGE:\t0xfa0000-0xfc0000\n");
	EXPECT_TRUE(matches(saved, "\ninner:\n\\$00e000a0 : .*\\(1, 4, 0, 0\\)\n\\$00e000a2 : .*\n# <callee>")) << saved;
	EXPECT_TRUE(has("> Disassembled 17 (of active 17) CPU addresses.\n")) << out;
	EXPECT_NE(saved.find(callers), std::string::npos) << saved;
	EXPECT_TRUE(matches(saved, nested)) << saved;
	// Every line of the code matches the file's own field pattern
	const std::regex field("^\\$([0-9a-f]+) :.*% \\((.*)\\)$");
	std::istringstream lines(saved.substr(saved.find(legend) + legend.size()));
	int fields = 0;
	for (std::string line; std::getline(lines, line) && line[0] != '#';)
		fields += std::regex_match(line, field);
	EXPECT_EQ(fields, 17);
	// The save's file name set the list length to 0
	EXPECT_TRUE(has("> addr:\t\tcount:\n0 CPU addresses listed.\n> Disabling loop profiling.\n")) << out;

	// The loop left forwards after 99 jumps back over 4 bytes
	EXPECT_TRUE(matches(TestData_ReadText(dir + "/loops.txt"),
	                    "^# <processor> <VBLs from boot> <address> <size> <loops>\nCPU [0-9]+ 0xe00060 4 99\n$"));
}

} // namespace
