// The debugger's builtin variables: counters of the machine and getters
// that look at the instruction at the PC or at the running program.
#include "debug/vars.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "cpu/m68k.h"
#include "debug/debuginfo.h"
#include "debug/disasm.h"
#include "debug/debugcpu.h"
#include "debug/debugdsp.h"
#include "debug/symbols.h"
#include "stmemory.h"
#include "video/video.h"
#include "gui/control.h"

namespace {

// Reads memory anew at each call, so the opcode getters built on it describe the instruction about
// to run, not one already executed.
uint16_t WordAtPc() { return STMemory_ReadWord(m68k_getpc()); }

// The word at A7 on a TRAP #n, else $FFFF
uint32_t TrapFunction(uint16_t trap)
{
	// Register index 15 is A7, as D0 to D7 come first and A0 to A7 follow. The caller pushes the
	// function number last, so it is on top of the stack while the PC is still on the TRAP; once
	// that has run, an exception frame lies above it.
	return WordAtPc() == trap ? STMemory_ReadWord(regs.regs[15]) : 0xFFFF;
}

// On a TRAP #2 whose D0.w is `call`: the opcode word of its parameter
// block (the long at D1 points at the control array); `other` answers `reply`
uint32_t Trap2Opcode(uint16_t call, uint16_t other, uint32_t reply)
{
	if (WordAtPc() != 0x4E42)
		return 0xFFFF;
	// Only the low word of D0 counts: 0x000100C8 is taken as 200.
	const uint16_t function = static_cast<uint16_t>(regs.regs[0]);
	if (function == call)
		return STMemory_ReadWord(STMemory_ReadLong(regs.regs[1]));
	return function == other ? reply : 0xFFFF;
}

// With 200 in D0 the opcode is read through the pointer in D1. With 201 the answer is 17, and
// neither D1 nor the parameter block is touched.
uint32_t GetAesOpcode() { return Trap2Opcode(200, 201, 17); }
uint32_t GetVdiOpcode() { return Trap2Opcode(115, 0xFFFE, 0xFFFE); }

uint32_t GetBasepage() { return DebugInfo_GetBasepage(); }
uint32_t GetText() { return DebugInfo_GetTEXT(); }
uint32_t GetTextEnd() { return DebugInfo_GetTEXTEnd(); }
uint32_t GetData() { return DebugInfo_GetDATA(); }
uint32_t GetBss() { return DebugInfo_GetBSS(); }
// A TRAP #n is encoded as 0x4E40 + n, so these three getters look for TRAP #13, #1 and #14.
uint32_t GetBiosOpcode() { return TrapFunction(0x4E4D); }
uint32_t GetGemdosOpcode() { return TrapFunction(0x4E41); }
uint32_t GetXbiosOpcode() { return TrapFunction(0x4E4E); }
// The top four bits identify the opcode group and the low byte is the result: 0xA00A gives 0x0A.
uint32_t GetLineAOpcode() { const uint16_t w = WordAtPc(); return (w >> 12) == 0xA ? (w & 0xFF) : 0xFFFF; }
uint32_t GetLineFOpcode() { const uint16_t w = WordAtPc(); return (w >> 12) == 0xF ? (w & 0xFF) : 0xFFFF; }
uint32_t GetNextPc() { return Disasm_GetNextPC(m68k_getpc()); }
uint32_t GetDspInstr() { return DebugDsp_InstructionCount(); }
uint32_t GetDspOpcodeType() { return DebugDsp_OpcodeType(); }

int BeamValue(int which)
{
	int frame = 0, line = 0, line_cycle = 0;
	Video_GetBeamPosition(&frame, &line, &line_cycle);
	return which == 0 ? frame : line_cycle;
}
uint32_t GetFrameCycles() { return static_cast<uint32_t>(BeamValue(0)); }
uint32_t GetLineCycles() { return static_cast<uint32_t>(BeamValue(1)); }

constexpr const char *NOT_UP = "invalid before Desktop is up";

// Sorted by name without regard to case
const DebugVariable variables[] = {
	{"AesOpcode", GetAesOpcode, nullptr, VarKind::Getter, 16, "$FFFF when not on AES trap"},
	{"Basepage", GetBasepage, nullptr, VarKind::Getter, 0, NOT_UP},
	{"BiosOpcode", GetBiosOpcode, nullptr, VarKind::Getter, 16, "$FFFF when not on BIOS trap"},
	{"BSS", GetBss, nullptr, VarKind::Getter, 0, NOT_UP},
	{"CpuInstr", DebugCpu_InstructionCount, nullptr, VarKind::Getter, 0, "CPU instructions count"},
	{"CpuOpcodeType", DebugCpu_OpcodeType, nullptr, VarKind::Getter, 0, "internal CPU instruction type"},
	{"DATA", GetData, nullptr, VarKind::Getter, 0, NOT_UP},
	{"DspInstr", GetDspInstr, nullptr, VarKind::Getter, 0, "DSP instructions count"},
	{"DspOpcodeType", GetDspOpcodeType, nullptr, VarKind::Getter, 0, "internal DSP instruction type"},
	{"FrameCycles", GetFrameCycles, nullptr, VarKind::Getter, 0, nullptr},
	{"GemdosOpcode", GetGemdosOpcode, nullptr, VarKind::Getter, 16, "$FFFF when not on GEMDOS trap"},
	{"HBL", nullptr, &nHBL, VarKind::Counter, 32, nullptr},
	{"LineAOpcode", GetLineAOpcode, nullptr, VarKind::Getter, 16, "$FFFF when not on Line-A opcode"},
	{"LineCycles", GetLineCycles, nullptr, VarKind::Getter, 0, "is always divisable by 4"},
	{"LineFOpcode", GetLineFOpcode, nullptr, VarKind::Getter, 16, "$FFFF when not on Line-F opcode"},
	{"NextPC", GetNextPc, nullptr, VarKind::Getter, 0, nullptr},
	{"TEXT", GetText, nullptr, VarKind::Getter, 0, NOT_UP},
	{"TEXTEnd", GetTextEnd, nullptr, VarKind::Getter, 0, NOT_UP},
	{"VBL", nullptr, &VblCounter, VarKind::Counter, 32, nullptr},
	{"VdiOpcode", GetVdiOpcode, nullptr, VarKind::Getter, 16, "$FFFF when not on VDI trap"},
	{"XbiosOpcode", GetXbiosOpcode, nullptr, VarKind::Getter, 16, "$FFFF when not on XBIOS trap"},
};
// Taken from the array itself, so the search and the completion follow when entries are added.
constexpr int VARIABLE_COUNT = sizeof(variables) / sizeof(variables[0]);

} // namespace

// The binary search depends on the table's case-insensitive order; an entry put in the wrong place
// could be missed. For "nextpc" it probes index 10 (GemdosOpcode), then 15, which matches. The
// result points into the constant table, so it stays valid and isn't to be freed.
const DebugVariable *Vars_Find(const char *name)
{
	int low = 0, high = VARIABLE_COUNT - 1;
	while (low <= high) {
		const int middle = (low + high) / 2;
		const int order = strcasecmp(name, variables[middle].name);
		if (order == 0)
			return &variables[middle];
		if (order < 0)
			high = middle - 1;
		else
			low = middle + 1;
	}
	return nullptr;
}

// The kind tells which of the two pointers is set, the other being null in the table, so it must
// be checked before either is used. The value is obtained at the time of the call and never
// cached. A kind outside the two cases ends the process.
uint32_t Vars_GetValueOf(const DebugVariable *variable)
{
	switch (variable->kind) {
	case VarKind::Getter: return variable->getter();
	case VarKind::Counter: return static_cast<uint32_t>(*variable->counter);
	}
	Control_RemoteError("ERROR: variable '%s' has unsupported type '%d'\n", variable->name, static_cast<int>(variable->kind));
	exit(-1);
}

// The output is left untouched when the name is unknown.
bool Vars_GetValue(const char *name, uint32_t *value)
{
	const DebugVariable *variable = Vars_Find(name);
	if (variable == nullptr)
		return false;
	*value = Vars_GetValueOf(variable);
	return true;
}

void Vars_List()
{
	fprintf(stderr, "Dovrin debugger builtin symbols and their values are:\n");
	for (const DebugVariable &variable : variables) {
		const uint32_t value = Vars_GetValueOf(&variable);
		// The decimal form is signed, so $FFFFFFFF shows as -1, while the $FFFF of an opcode
		// getter shows as 65535.
		fprintf(stderr, "  - %s: $%X / #%d", variable.name, value, static_cast<int>(value));
		if (variable.note != nullptr)
			fprintf(stderr, " -- %s\n", variable.note);
		else
			fprintf(stderr, "\n");
	}
}

// Offers the builtin variables first, ignoring case, and then the CPU symbols, whose own matching
// is case-sensitive. The index keeps counting beyond the table: with 21 variables, the call that
// finds it at 21 passes state 0 to start the symbol search, and later calls find 22 or more and
// pass 1 to continue it.
char *Vars_MatchCpuVariable(const char *text, int state)
{
	static int index;
	if (state == 0)
		index = 0;
	const size_t length = std::strlen(text);
	while (index < VARIABLE_COUNT) {
		const char *name = variables[index++].name;
		if (strncasecmp(name, text, length) == 0)
			return strdup(name);
	}
	// Then the CPU symbols, from the first of them
	return Symbols_MatchCpuAddress(text, index++ == VARIABLE_COUNT ? 0 : 1);
}
