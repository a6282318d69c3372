// The CPU half of the debugger.
#include "debug/debugcpu.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "configuration.h"
#include "file.h"
#include "debug/breakcond.h"
#include "debug/calculate.h"
#include "debug/console.h"
#include "debug/debugui.h"
#include "debug/disasm.h"
#include "debug/history.h"
#include "debug/profile.h"
#include "debug/symbols.h"
#include "debug/vars.h"
#include "gui/control.h"
#include "log.h"
#include "main.h"
#include "str.h"

#include "cpu/disasmcore.h"
#include "cpu/exceptions.h"
#include "cpu/m68k.h"
#include "stmemory.h"

DebugSteps DebugCpu_CpuSteps;

// Control_RemoteActive() is sampled when the command runs, because the count is used up later, in
// the instruction hook.
void DebugSteps::Set(int steps)
{
	count = steps;
	by_guest = Control_RemoteActive();
}

namespace {

uint32_t cpu_instruction_count; // instructions seen by the hook since it was switched on
uint32_t memdump_address;       // where the next memdump continues
uint32_t disasm_address;        // where the next disasm continues
bool profile_active;            // the CPU profiler collects this run
bool odd_pc_set;                // the console set an odd PC: its fetch faults when the CPU goes on

// The PC set from the console is reached as a jump reaches it: the prefetch,
// from which the prefetch and cycle-exact modes take their next opcode, is
// refilled at the new address, and an odd address takes the CPU's address
// error before any instruction runs there (the hook's last step).
void SetPc(uint32_t pc)
{
	// The PC has to be in place before the prefetch is refilled from it. Setting an even PC also
	// clears the fault left waiting by an earlier odd one.
	m68k_setpc(pc);
	odd_pc_set = (pc & 1) != 0;
	if (!odd_pc_set)
		m68k_resync_prefetch();
}

} // namespace

// Returns 32, the register's width in bits, or 0 with the pointer left untouched. The pointer
// leads into the live register file, so writing through it changes the CPU's register.
int DebugCpu_GetRegisterAddress(const char *name, uint32_t **address)
{
	if (std::strlen(name) != 2)
		return 0;
	const char bank = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
	if (bank != 'D' && bank != 'A')
		return 0;
	// Only a two-character name starting with D or A gets this message; other names fail silently,
	// so callers can go on to try them as something else.
	if (name[1] < '0' || name[1] > '7') {
		Control_RemoteError("%s", bank == 'D' ? "\tBad data register, valid values are 0-7\n"
		                                      : "\tBad address register, valid values are 0-7\n");
		return 0;
	}
	*address = &regs.regs[(bank == 'A' ? 8 : 0) + (name[1] - '0')];
	return 32;
}

// Sorts an instruction word into one CALL_ type. The order of the tests matters: a BSR such as
// $6108 also matches the $6000 branch mask further down and must be caught as a subroutine call
// first.
uint32_t DebugCpu_OpcodeTypeOf(uint16_t word)
{
	if (word == 0x4E73)
		return CALL_EXCRETURN;
	if (word == 0x4E74 || word == 0x4E75 || word == 0x4E77)
		return CALL_SUBRETURN;
	if ((word >> 8) == 0x61 || (word & 0xFFC0) == 0x4E80)
		return CALL_SUBROUTINE;
	// The mask $FFFB ignores bit 2, so one comparison covers both $4E72 (STOP) and $4E76 (TRAPV).
	if ((word & 0xFFFB) == 0x4E72 || word == 0x4AFC || (word >> 4) == 0x4E4 || (word & 0xF1C0) == 0x4180 ||
	    (word >> 3) == 0x0909)
		return CALL_EXCEPTION;
	if ((word & 0xF000) == 0x6000 || (word & 0xFFC0) == 0x4EC0 || (word & 0xF0F8) == 0x50C8)
		return CALL_BRANCH;
	return CALL_UNKNOWN;
}

uint32_t DebugCpu_OpcodeType()
{
	return DebugCpu_OpcodeTypeOf(STMemory_ReadWord(m68k_getpc()));
}

uint32_t DebugCpu_InstructionCount() { return cpu_instruction_count; }

// ---------------------------------------------------------------------------
// Console commands and the instruction hook

namespace {

int CmdAddress(int argc, char *argv[])
{
	BreakCond_AddressCommand(argc > 1 ? argv[1] : nullptr, false);
	return DebugCmd_Done;
}

int CmdBreakpoint(int argc, char *argv[])
{
	BreakCond_Command(argc > 1 ? argv[1] : nullptr, false);
	return DebugCmd_Done;
}

// A range a remote line may show: more would hold the machine (and fill the
// log) for as long as a guest likes, up to the whole 4 GB address space.
constexpr uint32_t REMOTE_RANGE_MAX = 0x10000;

bool RangeAllowed(const char *command, uint32_t start, uint32_t end)
{
	// A span of exactly 64 KiB passes, as $1000-$11000 does. Control_RemoteAllows is asked only
	// about longer ones, and an empty or reversed span needs no permission.
	return end <= start || end - start <= REMOTE_RANGE_MAX ||
	       Control_RemoteAllows(command, "a remote line shows at most 64 KiB of the address space");
}

// Without an argument it goes on from disasm_address, where 0 means that no position is known and
// the PC is used. A start alone shows the configured number of lines; a range runs up to its end
// address, which is not included.
int CmdDisasm(int argc, char *argv[])
{
	uint32_t start = disasm_address != 0 ? disasm_address : m68k_getpc(), end = 0;
	int range = 0;
	if (argc > 1) {
		range = Calculate_Range(argv[1], &start, &end, false);
		if (range < 0 || (range == 1 && !RangeAllowed("disasm", start, end)))
			return DebugCmd_Done;
	}
	// A range ends at its end address or at the end of the address space,
	// where the addresses would wrap around to 0.
	uint32_t address = start;
	// Counts in 64 bits beside the 32-bit address. A two-byte instruction at $FFFFFFFE moves the
	// address to 0 but this to $100000000, which is above any end and stops the loop.
	uint64_t reached = start;
	for (int i = 0; range == 1 ? reached < end : i < Config.Debugger.nDisasmLines; i++) {
		if (DebugUI_Interrupted())
			break;
		if (const char *symbol = Symbols_GetByCpuAddress(address))
			fprintf(DebuggerOutputFile, "%s:\n", symbol);
		uint32_t next = address;
		Disasm(DebuggerOutputFile, address, &next, 1);
		// The unsigned 32-bit difference stays right across the wrap: 0 - $FFFFFFFE is 2.
		reached += next - address;
		address = next;
	}
	DebugUI_FlushOutput();
	// The next call continues here, also after an interrupted listing. A refused range returned
	// earlier and left the old position.
	disasm_address = address;
	return DebugCmd_Repeat;
}

int CmdMemdump(int argc, char *argv[])
{
	uint32_t end = 0;
	int range = 0;
	if (argc > 1) {
		// The start is parsed into a local, so an invalid or refused range does not move the
		// position a later memdump continues from.
		uint32_t start = memdump_address;
		range = Calculate_Range(argv[1], &start, &end, false);
		if (range < 0 || (range == 1 && !RangeAllowed("memdump", start, end)))
			return DebugCmd_Done;
		memdump_address = start;
	}
	// A range ends at its end address or at the end of the address space
	uint64_t reached = memdump_address;
	// Lines are written whole, so the range $100-$108 still shows the 16 bytes from $100 to $10F.
	for (int line = 0; range == 1 ? reached < end : line < Config.Debugger.nMemdumpLines; line++) {
		if (DebugUI_Interrupted())
			break;
		char chars[17];
		fprintf(DebuggerOutputFile, "%8.8X: ", memdump_address);
		for (int i = 0; i < 16; i++) {
			const uint8_t byte = STMemory_ReadByte(memdump_address + i);
			fprintf(DebuggerOutputFile, "%2.2x ", byte);
			chars[i] = byte >= 32 && byte < 127 ? static_cast<char>(byte) : '.';
		}
		chars[16] = 0;
		fprintf(DebuggerOutputFile, "  %s\n", chars);
		memdump_address += 16;
		reached += 16;
	}
	DebugUI_FlushOutput();
	return DebugCmd_Repeat;
}

int CmdCpuReg(int argc, char *argv[])
{
	if (argc < 2) {
		DebugCpu_DumpRegisters(DebuggerOutputFile);
		DebugUI_FlushOutput();
		return DebugCmd_Done;
	}
	char *equals = std::strchr(argv[1], '=');
	bool ok = false;
	if (equals != nullptr) {
		*equals = 0;
		// Spaces around the name and the value are trimmed, so "d0 = 12" works when it arrives as
		// one argument. The value must be a plain number; expressions are not evaluated here.
		char *name = Str_Trim(argv[1]);
		uint32_t value = 0;
		if (Calculate_Number(Str_Trim(equals + 1), &value) && std::strlen(name) == 2) {
			uint32_t *reg = nullptr;
			if (strcasecmp(name, "PC") == 0) {
				SetPc(value);
				ok = true;
			} else if (strcasecmp(name, "SR") == 0) {
				// Only the low 16 bits are kept, so $12700 becomes $2700. The register is stored
				// first because m68k_apply_sr takes no argument and works from regs.sr.
				regs.sr = static_cast<uint16_t>(value);
				m68k_apply_sr();
				ok = true;
			} else if (DebugCpu_GetRegisterAddress(name, &reg) == 32) {
				*reg = value;
				ok = true;
			}
		}
	}
	if (!ok)
		Control_RemoteError("\tError, usage: r or r xx=yyyy\n\tWhere: xx=A0-A7, D0-D7, PC or SR.\n");
	return DebugCmd_Done;
}

int CmdMemWrite(int argc, char *argv[])
{
	if (argc < 3)
		return DebugUI_PrintCmdHelp(argv[0]);
	uint32_t address = 0;
	if (!Calculate_Number(argv[1], &address)) {
		Control_RemoteError("Bad address!\n");
		return DebugCmd_Done;
	}
	uint8_t bytes[64];
	for (int i = 2; i < argc; i++) {
		uint32_t value = 0;
		if (!Calculate_Number(argv[i], &value) || value > 255) {
			Control_RemoteError("Bad byte argument: '%s'!\n", argv[i]);
			return DebugCmd_Done;
		}
		bytes[i - 2] = static_cast<uint8_t>(value);
	}
	// Writing starts after the whole argument list has been parsed, so a bad byte late in the list
	// leaves memory unchanged.
	for (int i = 0; i < argc - 2; i++)
		STMemory_WriteByte(address + i, bytes[i]);
	return DebugCmd_Done;
}

// At most the 16 MB of the address space is loaded
int CmdLoadBin(int argc, char *argv[])
{
	if (argc < 3)
		return DebugUI_PrintCmdHelp(argv[0]);
	uint32_t address = 0;
	if (!Calculate_Number(argv[2], &address)) {
		Control_RemoteError("Invalid address!\n");
		return DebugCmd_Done;
	}
	long size = 0;
	uint8_t *data = File_ReadRegular(argv[1], &size, 0x1000000);
	if (data == nullptr) {
		Control_RemoteError("Cannot open file '%s'!\n", argv[1]);
		return DebugCmd_Done;
	}
	for (long i = 0; i < size; i++)
		STMemory_WriteByte(address + static_cast<uint32_t>(i), data[i]);
	// The buffer from File_ReadRegular belongs to this function, so every path added after the
	// read has to release it.
	free(data);
	Control_RemoteNote("  Read 0x%x bytes.\n", static_cast<unsigned>(size));
	return DebugCmd_Done;
}

// The file is written whole or not at all
int CmdSaveBin(int argc, char *argv[])
{
	if (argc < 4)
		return DebugUI_PrintCmdHelp(argv[0]);
	uint32_t address = 0, length = 0;
	if (!Calculate_Number(argv[2], &address)) {
		Control_RemoteError("  Invalid address!\n");
		return DebugCmd_Done;
	}
	// The length is limited before the buffer is allocated, which keeps a mistyped number from
	// asking for up to 4 GB.
	if (!Calculate_Number(argv[3], &length) || length > 0x1000000) {
		Control_RemoteError("  Invalid length!\n");
		return DebugCmd_Done;
	}
	std::vector<uint8_t> data(length);
	for (uint32_t i = 0; i < length; i++)
		data[i] = STMemory_ReadByte(address + i);
	if (!File_Save(argv[1], data.data(), data.size(), false)) {
		Control_RemoteError("  Cannot open file '%s'!\n", argv[1]);
		Main_NoteNotSaved(std::string("The memory dump could not be saved: '") + argv[1] + "' is left as it was.");
		return DebugCmd_Done;
	}
	Control_RemoteNote("  Wrote 0x%x bytes.\n", length);
	return DebugCmd_Done;
}

int CmdProfile(int argc, char *argv[])
{
	return Profile_Command(argc, argv, false);
}

// A count of 1 is left for the hook, which hands it to Take after the next instruction.
int CmdStep(int, char *[])
{
	DebugCpu_CpuSteps.Set(1);
	return DebugCmd_Leave;
}

// Gathers what the shared DebugCpu_Next needs to know about the instruction at the PC. With a type
// argument it runs to the next instruction of that type; without one it passes over a call or
// makes a single step.
int CmdNext(int argc, char *argv[])
{
	static constexpr NextType types[] = {{"branch", CALL_BRANCH}, {"exception", CALL_EXCEPTION},
	                                     {"exreturn", CALL_EXCRETURN}, {"subcall", CALL_SUBROUTINE},
	                                     {"subreturn", CALL_SUBRETURN}, {"return", CALL_SUBRETURN | CALL_EXCRETURN}};
	const uint32_t pc = m68k_getpc();
	const uint16_t word = STMemory_ReadWord(pc);
	const uint32_t type = DebugCpu_OpcodeTypeOf(word);
	// A DBcc whose displacement word has bit 15 set jumps backwards, as with $FFFA = -6. It closes
	// a loop and is treated like a call, so that "next" runs the loop to its end.
	const bool backward_dbcc = (word & 0xF0F8) == 0x50C8 && (STMemory_ReadWord(pc + 2) & 0x8000);
	const bool call = type == CALL_SUBROUTINE || type == CALL_EXCEPTION || backward_dbcc;
	// DebugCpu_Next only ever sets this to true, so it must start as false.
	bool step = false;
	const int result = DebugCpu_Next(argc > 1 ? argv[1] : nullptr, types, std::size(types), "CpuOpcodeType", call,
	                                 argc > 1 || !call ? 0 : Disasm_GetNextPC(pc), false, &DebugCpu_CpuSteps, &step);
	return step ? CmdStep(argc, argv) : result;
}

int CmdCont(int argc, char *argv[])
{
	return DebugCpu_Continue(argc, argv, &DebugCpu_CpuSteps, "CPU");
}

// The registers cpureg knows
char *MatchRegister(const char *text, int state)
{
	static constexpr const char *names[] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "d0", "d1",
	                                        "d2", "d3", "d4", "d5", "d6", "d7", "pc", "sr"};
	return DebugUI_CompleteFromList(names, text, state);
}

// These are the type names of CmdNext's table; a type added there is not completed until it is
// listed here too.
char *MatchNextType(const char *text, int state)
{
	static constexpr const char *types[] = {"branch", "exception", "exreturn", "return", "subcall", "subreturn"};
	return DebugUI_CompleteFromList(types, text, state);
}

// The row with a null function is only a heading, yet it counts in the size DebugCpu_Init returns.
// Rows without a completion function leave that last field out.
const DebuggerCommand cpu_commands[] = {
	{nullptr, "CPU commands", "", nullptr, nullptr, false},
	{CmdAddress, "address", "a", "set CPU PC address breakpoints",
	 BreakCond_AddressUsage, true, Symbols_MatchCpuCodeAddress},
	{CmdBreakpoint, "breakpoint", "b", "set/remove/list conditional CPU breakpoints",
	 BreakCond_Usage, true, Vars_MatchCpuVariable},
	{CmdDisasm, "disasm", "d", "disassemble from PC, or given address",
	 "[<start address>[-<end address>]]\n\tIf no address is given, this command disassembles from the last\n"
	 "\tposition or from current PC if no last position is available.", false, Symbols_MatchCpuCodeAddress},
	{CmdProfile, "profile", "", "profile CPU code",
	 Profile_Usage, false, Profile_Match},
	{CmdCpuReg, "cpureg", "r", "dump register values or set register to value",
	 "[REG=value]\n\tSet CPU register to value or dumps all register if no parameter\n\thas been specified.", true,
	 MatchRegister},
	{CmdMemdump, "memdump", "m", "dump memory",
	 "[<start address>[-<end address>]]\n\tdump memory at address or continue dump from previous address.", false,
	 Symbols_MatchCpuDataAddress},
	{CmdMemWrite, "memwrite", "w", "write bytes to memory",
	 "address byte1 [byte2 ...]\n\tWrite bytes to a memory address, bytes are space separated\n"
	 "\tvalues in current number base.", false, Symbols_MatchCpuAddress},
	{CmdLoadBin, "loadbin", "l", "load a file into memory",
	 "filename address\n\tLoad the file <filename> into memory starting at <address>.", false},
	{CmdSaveBin, "savebin", "", "save memory to a file",
	 "filename address length\n\tSave the memory block at <address> with given <length> to\n\tthe file <filename>.", false},
	{Symbols_Command, "symbols", "", "load CPU symbols & their addresses", Symbols_Usage, false, Symbols_MatchCommand},
	{CmdStep, "step", "s", "single-step CPU", "\n\tExecute next CPU instruction (equals 'c 1')", false},
	{CmdNext, "next", "n", "step CPU through subroutine calls / to given instruction type",
	 "[instruction type]\n\tSame as 'step' command if there are no subroutine calls.\n"
	 "\tWhen there are, those calls are treated as one instruction.\n"
	 "\tIf argument is given, continues until instruction of given\n\ttype is encountered.", false, MatchNextType},
	{CmdCont, "cont", "c", "continue emulation / CPU single-stepping",
	 "[steps]\n\tLeave debugger and continue emulation for <steps> CPU instructions\n"
	 "\tor forever if no steps have been specified.", false},
};

} // namespace

// The count is read by atoi, so it is decimal whatever the debugger's number base: "c 10" means
// ten. Zero, a negative number or a word that is no number runs without a limit.
int DebugCpu_Continue(int argc, char *argv[], DebugSteps *steps, const char *processor)
{
	const int count = argc > 1 ? atoi(argv[1]) : 0;
	if (count > 0) {
		steps->Set(count);
		Control_RemoteNote("Returning to emulation for %i %s instructions...\n", count, processor);
	} else {
		steps->Set(0);
		Control_RemoteNote("Returning to emulation...\n");
	}
	return DebugCmd_Leave;
}

// Turns "next" into a temporary breakpoint and lets the emulation run until it matches. When there
// is neither a type word nor a call to pass over, it only sets step, and the caller makes the
// single step itself.
int DebugCpu_Next(const char *word, const NextType *types, size_t count, const char *variable, bool call,
                  uint32_t after, bool for_dsp, DebugSteps *steps, bool *step)
{
	char command[64];
	if (word) {
		uint32_t type = 0;
		for (size_t i = 0; i < count; i++)
			if (std::strcmp(word, types[i].name) == 0)
				type = types[i].type;
		// Zero serves as "not found", so no entry of the table may have the type 0.
		if (type == 0) {
			Control_RemoteError("Unrecognized opcode type given!\n");
			return DebugCmd_Done;
		}
		// The types are tested as bits, so "return", which combines two of them, stops at either
		// kind. The "$" fixes the number as hexadecimal whatever the default base is.
		snprintf(command, sizeof(command), "%s & $%x > 0 :once :quiet\n", variable, type);
	} else {
		if (!call) {
			*step = true;
			return DebugCmd_Leave;
		}
		// For a four-byte BSR at $1000 the condition is pc=$1004, the address the subroutine
		// returns to.
		snprintf(command, sizeof(command), "pc=$%x :once :quiet\n", after);
	}
	if (!BreakCond_Command(command, for_dsp))
		return DebugCmd_Done;
	// A step count left from an earlier command would stop the run before the breakpoint does, so
	// it is cleared. If the breakpoint could not be added, the count stays as it was.
	steps->Set(0);
	return DebugCmd_Leave;
}

int DebugCpu_Init(const DebuggerCommand **table)
{
	memdump_address = disasm_address = 0;
	*table = cpu_commands;
	return static_cast<int>(sizeof(cpu_commands) / sizeof(cpu_commands[0]));
}

void DebugCpu_PrepareEntry()
{
	// Each entry restarts the disassembly at the current PC, while memdump keeps its position.
	disasm_address = m68k_getpc();
	Profile_CpuStop();
}

// Runs the work that DebugCpu_UpdateActive found a reason for. The profiler goes first and the
// fault of an odd PC last, since raising the exception changes the PC that the other steps look
// at.
void DebugCpu_InstructionHook()
{
	cpu_instruction_count++;
	if (profile_active)
		Profile_CpuUpdate();
	if (LOG_TRACE_LEVEL(TRACE_CPU_DISASM | TRACE_CPU_SYMBOLS) && Symbols_CpuCount() > 0) {
		if (const char *symbol = Symbols_GetByCpuAddress(m68k_getpc()))
			fprintf(TraceFile != nullptr ? TraceFile : stderr, "%s:\n", symbol);
	}
	bool by_guest = false;
	// The count is tested first, so without breakpoints no match pass is made and by_guest stays
	// false.
	const bool hit = BreakCond_CpuBreakPointCount() > 0 && BreakCond_MatchCpu(&by_guest);
	DebugCpu_CpuSteps.Take(hit, by_guest, REASON_CPU_BREAKPOINT, REASON_CPU_STEPS);
	if (History_TrackMode() & HISTORY_TRACK_CPU)
		History_AddCpu();
	if (ConOutDevice != CONOUT_DEVICE_NONE)
		Console_CheckOutput();
	if (odd_pc_set) {
		// Cleared before the fault is raised, so one odd PC gives one address error. The PC is
		// then tested again, and no error is raised if it has become even in the meantime.
		odd_pc_set = false;
		if (m68k_getpc() & 1)
			m68k_address_error_on_fetch(regs.opcode, m68k_getpc());
	}
}

// Decides whether the hook is needed at all and sets or clears the CPU's special flag to match. It
// has to run again after a change to any of these conditions, and new work in the hook needs its
// condition here as well, or it will not run when it is the only reason. A waiting odd PC counts
// as one because the hook raises its fault.
void DebugCpu_UpdateActive()
{
	profile_active = Profile_CpuStart();
	const bool active = profile_active || BreakCond_CpuBreakPointCount() > 0 || DebugCpu_CpuSteps.count != 0 ||
	                    (History_TrackMode() & HISTORY_TRACK_CPU) || ConOutDevice != CONOUT_DEVICE_NONE ||
	                    LOG_TRACE_LEVEL(TRACE_CPU_DISASM | TRACE_CPU_SYMBOLS) || odd_pc_set;
	if (active) {
		M68000_SetSpecial(SPCFLAG_DEBUGGER);
		// The count restarts with every call that finds a reason, not only when the hook goes from
		// off to on.
		cpu_instruction_count = 0;
	} else {
		M68000_UnsetSpecial(SPCFLAG_DEBUGGER);
	}
}

void DebugCpu_DumpRegisters(FILE *out)
{
	// The dump call also reports a following address, which is not used here.
	uint32_t next = 0;
	m68k_dump_registers_to_file(out, &next);
}
