// The DSP half of the debugger.
#include "debug/debugdsp.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "configuration.h"
#include "debug/breakcond.h"
#include "debug/calculate.h"
#include "debug/debugcpu.h"
#include "debug/debugui.h"
#include "debug/symbols.h"
#include "debug/history.h"
#include "debug/profile.h"
#include "dsp/dsp.h"
#include "log.h"
#include "str.h"
#include "gui/control.h"

namespace {

// Drives the DSP side of the debugger through a table of console commands and a hook that counts
// DSP instructions, feeds the profiler, tests breakpoints and counts down steps. DebugDsp_Init
// hands the table to the console; a stepping command stores its count in dsp_steps and leaves the
// console. DebugDsp_UpdateActive must run after breakpoints, steps, profiling, history or tracing
// change, because it decides whether the hook is called and refreshes the profiler and breakpoint
// state the hook tests. A breakpoint hit or the last counted step then enters the console again
// from the hook. The dump and disassembly commands share their next address with later calls, so a
// bare repeat continues there.
DebugSteps dsp_steps;           // DSP instructions still to run before the console
uint32_t dsp_instruction_count; // instructions seen by the hook since it was switched on
uint16_t memdump_address;       // where the next dspmemdump continues
char memdump_space = 'P';       // and in which memory space
// Zero doubles as "no address yet": dspdisasm then starts at the DSP's PC.
uint16_t disasm_address;        // where the next dspdisasm continues
bool profile_active;            // the DSP profiler collects this run
// A copy refreshed by DebugDsp_UpdateActive, so the hook can skip matching with one integer test.
// While the copy is 0, a newly added breakpoint is not matched until that function has run again.
int breakpoint_count;           // DSP breakpoints when the hook was switched

// Instruction types of a program word; the first matching test wins. The
// conditional subroutine calls go on to the next instruction when their
// condition fails, which the profiler tells apart from a call.
struct OpcodeTest {
	// A word matches when (word & mask) == value, so a value may have bits set only where its mask
	// has them too.
	uint32_t mask, value, type;
	bool conditional = false; // a conditional subroutine call (JScc, JSCLR, JSSET)
};
// For example 0x0D0123 under mask 0xFFF000 leaves 0x0D0000, an unconditional CALL_SUBROUTINE,
// while 0x0F5123 under 0xFF0000 leaves 0x0F0000, the same type but marked conditional. A row added
// with a wider mask has to go below the narrower rows it overlaps.
constexpr OpcodeTest opcode_tests[] = {
	{0xFFFFFF, 0x00000C, CALL_SUBRETURN}, // RTS
	// JSR
	{0xFFF000, 0x0D0000, CALL_SUBROUTINE}, {0xFFC0FF, 0x0BC080, CALL_SUBROUTINE},
	// JScc, JSCLR, JSSET
	{0xFF0000, 0x0F0000, CALL_SUBROUTINE, true}, {0xFFC0F0, 0x0BC0A0, CALL_SUBROUTINE, true},
	{0xFF80A0, 0x0B0080, CALL_SUBROUTINE, true}, {0xFFC0A0, 0x0B8080, CALL_SUBROUTINE, true},
	{0xFF80A0, 0x0B00A0, CALL_SUBROUTINE, true}, {0xFFC0C0, 0x0BC000, CALL_SUBROUTINE, true},
	{0xFFC0A0, 0x0B80A0, CALL_SUBROUTINE, true},
	{0xFFFFFF, 0x000004, CALL_EXCRETURN}, // RTI
	// Jumps, conditional jumps, bit-test jumps and the hardware loops
	{0xFFC0FF, 0x0AC080, CALL_BRANCH}, {0xFFF000, 0x0C0000, CALL_BRANCH},
	{0xFF0000, 0x0E0000, CALL_BRANCH}, {0xFFC0F0, 0x0AC0A0, CALL_BRANCH},
	{0xFFC080, 0x0A8080, CALL_BRANCH}, {0xFF8080, 0x0A0080, CALL_BRANCH},
	{0xFFC0C0, 0x0AC000, CALL_BRANCH}, {0xFF809F, 0x060000, CALL_BRANCH},
	{0xFFC0DF, 0x06C000, CALL_BRANCH}, {0xFF00D0, 0x060080, CALL_BRANCH},
};

// Guard for the commands that read DSP state at once. It reports the error itself, so a caller
// just returns DebugCmd_Done when this is false.
bool DspPresent()
{
	if (DSP_IsEnabled())
		return true;
	Control_RemoteError("DSP isn't present or initialized.\n");
	return false;
}

int CmdAddress(int argc, char *argv[])
{
	// The final true selects the DSP rather than the CPU; a null expression stands for a command
	// given without an argument.
	BreakCond_AddressCommand(argc > 1 ? argv[1] : nullptr, true);
	return DebugCmd_Done;
}

int CmdBreak(int argc, char *argv[])
{
	BreakCond_Command(argc > 1 ? argv[1] : nullptr, true);
	return DebugCmd_Done;
}

// The address `words` on from `start`, at most $FFFF
uint16_t EndAfter(uint32_t start, int words)
{
	// The sum is formed in 32 bits so that it can pass 0xFFFF and be clamped instead of wrapping.
	// Start 0xFFF8 with 15 words gives 0x10007 and so ends at 0xFFFF; a negative word count, from
	// a line setting of 0, counts as 0.
	const uint32_t end = start + static_cast<uint32_t>(words > 0 ? words : 0);
	return static_cast<uint16_t>(end > 0xFFFF ? 0xFFFF : end);
}

// A start and optional end address of DSP memory (each at most $FFFF);
// without an end it is `words` on from the start. False after an error.
bool ReadRange(char *text, uint16_t *start, uint16_t *end, int words)
{
	uint32_t lower = 0, upper = 0;
	// A negative result is an error, 1 means that an end address was given, and another value
	// leaves only the start.
	const int range = Calculate_Range(text, &lower, &upper, true);
	if (range < 0)
		return false;
	// The upper bound is tested only when the text supplied it. *start and *end are written after
	// all checks, so a failed call leaves the caller's values as they were.
	if (lower > 0xFFFF || (range == 1 && upper > 0xFFFF)) {
		Control_RemoteError("Invalid address 0x%x!\n", lower > 0xFFFF ? lower : upper);
		return false;
	}
	if (range != 1)
		upper = EndAfter(lower, words);
	*start = static_cast<uint16_t>(lower);
	*end = static_cast<uint16_t>(upper);
	return true;
}

int CmdDisasm(int argc, char *argv[])
{
	if (!DspPresent())
		return DebugCmd_Done;
	// A range includes its end address, as a DSP memory dump's does, so the
	// last program word $FFFF can be shown; without an end it covers
	// nDisasmLines words.
	uint16_t start = disasm_address != 0 ? disasm_address : DSP_GetPC(), end = 0;
	// The end is inclusive, hence the line setting minus 1: a start of 0x100 and 8 lines cover
	// 0x100 to 0x107.
	if (argc > 1) {
		if (!ReadRange(argv[1], &start, &end, Config.Debugger.nDisasmLines - 1))
			return DebugCmd_Done;
	} else {
		end = EndAfter(start, Config.Debugger.nDisasmLines - 1);
	}
	fprintf(DebuggerOutputFile, "DSP disasm 0x%hx-0x%hx:\n", start, end);
	// Held in 32 bits because the loop must be able to reach 0x10000. In 16 bits the address could
	// never exceed an end of 0xFFFF and the loop would not finish.
	uint32_t address = start;
	while (address <= end && !DebugUI_Interrupted()) {
		if (const char *symbol = Symbols_GetByDspAddress(static_cast<uint16_t>(address)))
			fprintf(DebuggerOutputFile, "%s:\n", symbol);
		const uint16_t here = static_cast<uint16_t>(address);
		// An instruction may take more than one word, so the next address comes from the
		// disassembler and not from adding 1.
		const uint16_t next = DSP_DisasmAddress(DebuggerOutputFile, here, here);
		// The last instruction of program memory wraps its next address to 0
		address = next > here ? next : 0x10000;
	}
	DebugUI_FlushOutput();
	// After an interruption this is the first instruction not yet shown. After the end of program
	// memory 0x10000 is cut to 0, which makes the next bare dspdisasm start at the PC.
	disasm_address = static_cast<uint16_t>(address);
	return DebugCmd_Repeat;
}

int CmdMemdump(int argc, char *argv[])
{
	if (!DspPresent())
		return DebugCmd_Done;
	// Stays null when no address is given; the dump then goes on from memdump_address in
	// memdump_space.
	char *range = nullptr;
	char space = memdump_space;
	// Two spellings are accepted: "x:200" as one argument, and "x 200" as two. The test for an
	// empty argument comes first so that the second character is read only if there is one.
	if (argc == 2 && argv[1][0] != 0 && argv[1][1] == ':') {
		space = argv[1][0];
		range = argv[1] + 2;
	} else if (argc == 3) {
		space = argv[1][0];
		range = argv[2];
	} else if (argc != 1) {
		return DebugUI_PrintCmdHelp("dspmemdump");
	}
	// The cast to unsigned char is needed because toupper is undefined for negative values other
	// than EOF.
	space = static_cast<char>(std::toupper(static_cast<unsigned char>(space)));
	if (space != 'X' && space != 'Y' && space != 'P') {
		Control_RemoteError("Invalid DSP address space '%c'!\n", space);
		return DebugCmd_Done;
	}
	// The dump includes its end: nMemdumpLines words without one
	uint16_t start = memdump_address, end = 0;
	if (range != nullptr) {
		if (!ReadRange(range, &start, &end, Config.Debugger.nMemdumpLines - 1))
			return DebugCmd_Done;
	} else {
		end = EndAfter(start, Config.Debugger.nMemdumpLines - 1);
	}
	// The space is remembered only once the whole argument has been accepted, so a mistyped
	// command does not change where the next bare dspmemdump continues.
	memdump_space = space;
	fprintf(DebuggerOutputFile, "DSP memdump from 0x%hx in '%c' address space:\n", start, space);
	memdump_address = static_cast<uint16_t>(DSP_DumpMemory(DebuggerOutputFile, start, end, space));
	DebugUI_FlushOutput();
	return DebugCmd_Repeat;
}

int CmdReg(int argc, char *argv[])
{
	if (!DspPresent())
		return DebugCmd_Done;
	if (argc < 2) {
		DSP_DumpRegisters(DebuggerOutputFile);
		DebugUI_FlushOutput();
		return DebugCmd_Done;
	}
	// The argument is split in place: the '=' becomes a terminator, leaving the name in argv[1]
	// and the value after it.
	char *equals = std::strchr(argv[1], '=');
	bool ok = false;
	if (equals != nullptr) {
		*equals = 0;
		uint32_t value = 0;
		// The value is evaluated first, and a bad expression stops the && before a register is
		// touched. An unknown register name makes the second call fail and ends in the same usage
		// text.
		ok = Calculate_Number(Str_Trim(equals + 1), &value) && DSP_SetRegisterByName(Str_Trim(argv[1]), value);
	}
	if (!ok)
		Control_RemoteError("\tError, usage: dr or dr xx=yyyy\n\tWhere: xx=A0-A2, B0-B2, X0, X1, Y0, Y1, R0-R7,\n"
		                "\t       N0-N7, M0-M7, LA, LC, PC, SR, SP, OMR, SSH, SSL\n");
	return DebugCmd_Done;
}

int CmdProfile(int argc, char *argv[])
{
	return Profile_Command(argc, argv, true);
}

int CmdStep(int, char *[])
{
	// The hook takes the count from 1 to 0 after the next DSP instruction, and DebugSteps::Take
	// then enters the console with REASON_DSP_STEPS.
	dsp_steps.Set(1);
	return DebugCmd_Leave;
}

int CmdNext(int argc, char *argv[])
{
	// These names must agree with the list in MatchNextType. "return" combines two bits, 16 | 64 =
	// 80, so that either kind of return stops the run.
	static constexpr NextType types[] = {{"branch", CALL_BRANCH}, {"exreturn", CALL_EXCRETURN},
	                                     {"subcall", CALL_SUBROUTINE}, {"subreturn", CALL_SUBRETURN},
	                                     {"return", CALL_SUBRETURN | CALL_EXCRETURN}};
	// Conditional calls have this type as well, so dspnext also runs to the address after a call
	// whose condition fails.
	const bool call = DebugDsp_OpcodeType() == CALL_SUBROUTINE;
	bool step = false;
	// The address after the call is worked out only for a plain dspnext on a call; otherwise 0 is
	// passed, since DebugCpu_Next then has no use for it. It reports a plain single step through
	// `step`, which is handed to CmdStep.
	const int result = DebugCpu_Next(argc > 1 ? argv[1] : nullptr, types, std::size(types), "DspOpcodeType", call,
	                                 argc > 1 || !call ? 0 : DSP_GetNextPC(DSP_GetPC()), true, &dsp_steps, &step);
	return step ? CmdStep(argc, argv) : result;
}

int CmdCont(int argc, char *argv[])
{
	return DebugCpu_Continue(argc, argv, &dsp_steps, "DSP");
}

// The registers dspreg knows, offered in lower case
char *MatchRegister(const char *text, int state)
{
	static constexpr const char *names[] = {
		"a0", "a1", "a2", "b0", "b1", "b2", "la", "lc", "m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7",
		"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7",
		"omr", "pc", "sp", "sr", "ssh", "ssl", "x0", "x1", "y0", "y1"};
	return DebugUI_CompleteFromList(names, text, state);
}

char *MatchNextType(const char *text, int state)
{
	static constexpr const char *types[] = {"branch", "exreturn", "return", "subcall", "subreturn"};
	return DebugUI_CompleteFromList(types, text, state);
}

// The first row has no function and only carries the title of the group, yet it counts towards the
// length DebugDsp_Init returns.
const DebuggerCommand dsp_commands[] = {
	{nullptr, "DSP commands", "", nullptr, nullptr, false},
	{CmdAddress, "dspaddress", "da", "set DSP PC address breakpoints",
	 BreakCond_AddressUsage, true},
	{CmdBreak, "dspbreak", "db", "set/remove/list conditional DSP breakpoints",
	 BreakCond_Usage, true, Symbols_MatchDspAddress},
	{CmdDisasm, "dspdisasm", "dd", "disassemble DSP code",
	 "[<start address>[-<end address>]]\n\tDisassemble from DSP-PC, otherwise at given address.", false,
	 Symbols_MatchDspCodeAddress},
	{CmdMemdump, "dspmemdump", "dm", "dump DSP memory",
	 "[<x|y|p> <start address>[-<end address>]]\n\tdump DSP memory from given memory space and address, or\n"
	 "\tcontinue from previous address if not specified.", false, Symbols_MatchDspDataAddress},
	{Symbols_Command, "dspsymbols", "", "load DSP symbols & their addresses", Symbols_Usage, false},
	{CmdProfile, "dspprofile", "dp", "profile DSP code",
	 Profile_Usage, false, Profile_Match},
	{CmdReg, "dspreg", "dr", "read/write DSP registers", "[REG=value]\tSet or dump contents of DSP registers.", true,
	 MatchRegister},
	{CmdStep, "dspstep", "ds", "single-step DSP", "\n\tExecute next DSP instruction (equals 'dc 1')", false},
	{CmdNext, "dspnext", "dn", "step DSP through subroutine calls / to given instruction type",
	 "[instruction type]\n\tSame as 'dspstep' command if there are no subroutine calls.\n"
	 "\tWhen there are, those calls are treated as one instruction.\n"
	 "\tIf argument is given, continues until instruction of given\n\ttype is encountered.", false, MatchNextType},
	{CmdCont, "dspcont", "dc", "continue emulation / DSP single-stepping",
	 "[steps]\n\tLeave debugger and continue emulation for <steps> DSP instructions\n"
	 "\tor forever if no steps have been specified.", false},
};

} // namespace

uint32_t DebugDsp_WordType(uint32_t word, bool *conditional_call)
{
	// DSP program words are 24 bits wide; the top byte is dropped so that stray bits there cannot
	// spoil the full-width tests for RTS and RTI.
	word &= 0xFFFFFF;
	for (const OpcodeTest &test : opcode_tests)
		if ((word & test.mask) == test.value) {
			if (conditional_call != nullptr)
				*conditional_call = test.conditional;
			return test.type;
		}
	// The flag is written on this path too, so a caller need not initialize it.
	if (conditional_call != nullptr)
		*conditional_call = false;
	return CALL_UNKNOWN;
}

uint32_t DebugDsp_OpcodeType()
{
	// Instructions are fetched from the P space. Whether a call is conditional is not asked for
	// here.
	return DebugDsp_WordType(DSP_ReadMemory(DSP_GetPC(), 'P', nullptr), nullptr);
}

// The count restarts at 0 at each DebugDsp_UpdateActive that leaves the hook on, even if it was on
// before.
uint32_t DebugDsp_InstructionCount() { return dsp_instruction_count; }

int DebugDsp_Init(const DebuggerCommand **table)
{
	memdump_space = 'P';
	// An address of 0 makes the first dspdisasm start at the PC, whereas the first dspmemdump
	// really starts at P:0.
	memdump_address = disasm_address = 0;
	Profile_SetDspProcessor(Profile_DspProcessor());
	*table = dsp_commands;
	return static_cast<int>(sizeof(dsp_commands) / sizeof(dsp_commands[0]));
}

void DebugDsp_PrepareEntry()
{
	disasm_address = DSP_GetPC();
	// Collection ends while the console is open; DebugDsp_UpdateActive starts it again through
	// Profile_DspStart.
	Profile_DspStop();
}

void DebugDsp_InstructionHook()
{
	// Counted before the breakpoints are matched, so a condition that reads the instruction count
	// sees this instruction included.
	dsp_instruction_count++;
	if (profile_active)
		Profile_DspUpdate();
	// The cheap trace and symbol-count tests come first because this runs after every DSP
	// instruction.
	if (LOG_TRACE_LEVEL(TRACE_DSP_DISASM | TRACE_DSP_SYMBOLS) && Symbols_DspCount() > 0) {
		if (const char *symbol = Symbols_GetByDspAddress(DSP_GetPC()))
			fprintf(TraceFile != nullptr ? TraceFile : stderr, "%s:\n", symbol);
	}
	bool by_guest = false;
	const bool hit = breakpoint_count > 0 && BreakCond_MatchDsp(&by_guest);
	// If the user types dspstep in the console opened by a hit, the count is 1, is raised to 2 and
	// drops back to 1, so one more instruction still runs.
	dsp_steps.Take(hit, by_guest, REASON_DSP_BREAKPOINT, REASON_DSP_STEPS);
	if (History_TrackMode() & HISTORY_TRACK_DSP)
		History_AddDsp();
}

void DebugDsp_UpdateActive()
{
	// Called on its own and not inside the condition below, where || could skip it: it has the
	// side effect of starting the profiler.
	profile_active = Profile_DspStart();
	breakpoint_count = BreakCond_DspCount();
	// A single reason is enough to keep the hook on. With none left the DSP runs without it, and
	// the old instruction count stays readable.
	const bool active = profile_active || breakpoint_count > 0 || dsp_steps.count != 0 ||
	                    (History_TrackMode() & HISTORY_TRACK_DSP) || LOG_TRACE_LEVEL(TRACE_DSP_DISASM | TRACE_DSP_SYMBOLS);
	DSP_SetDebugging(active);
	if (active)
		dsp_instruction_count = 0;
}
