// Info subjects. Each subject prints through a function of its device or of
// this file; some run a debugger command with a prepared argument. Memory is
// read only after its region has been checked.
#include "debug/debuginfo.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "file.h"
#include "memory.h"
#include "stmemory.h"
#include "tos.h"
#include "cpu/m68k.h"
#include "debug/calculate.h"
#include "debug/debugcpu.h"
#include "debug/debugui.h"
#include "debug/disasm.h"
#include "debug/history.h"
#include "io/blitter.h"
#include "dsp/dsp.h"
#include "sound/crossbar.h"
#include "sound/psg.h"
#include "storage/bios.h"
#include "storage/gemdos.h"
#include "storage/xbios.h"
#include "video/vdi.h"
#include "video/videl.h"
#include "video/video.h"
#include "gui/control.h"

namespace {

// Prints information about the emulated machine by subject, either at once for `info` or at each
// debugger entry point that calls DebugInfo_ShowLocked after a `lock`. DebugInfo_Command looks the
// name up in Subjects, turns the remaining words into one 32-bit argument, and then calls the
// subject's print function or stores its index and argument. Subjects with a check function pack
// their words into that argument, and their print function unpacks it; only a file name is kept
// apart, in ParseFile. The exported getters follow the TOS structures from the OS header to the
// basepage and its segments, and return 0 when a step on the way is invalid.
constexpr uint32_t AREA_RAM = BANK_RAM, AREA_ROM = BANK_ROM;

// These are addresses of low-memory TOS variables, not their contents; the pointers among them
// have to be read from guest memory first.
constexpr uint32_t OS_HEADER_PTR = 0x4F2, COOKIE_JAR_PTR = 0x5A0, RESET_VALID = 0x426, RESET_VECTOR = 0x42A,
                   PHYSTOP = 0x42E;
// Printed beside the values found, so that the user can compare them; the code itself does not
// test against them.
constexpr uint32_t RESET_MAGIC = 0x31415926, GEM_MAGIC = 0x87654321;

// The whole span of `size` bytes has to lie in RAM; ROM is refused.
bool InRam(uint32_t address, uint32_t size) { return STMemory_CheckRegion(address, size, AREA_RAM); }

// The basepage pointer of the running process (0 when the header or the
// pointer is not valid)
uint32_t BasepagePointer(bool verbose)
{
	uint32_t rom;
	// The ROM address is not used here, but DebugInfo_GetSysbase needs somewhere to store it.
	const uint32_t header = DebugInfo_GetSysbase(&rom, verbose);
	if (!header)
		return 0;
	uint32_t pointer;
	// Only headers newer than version 0x0101 hold this pointer, at offset 40. Older ones use a
	// fixed address that depends on the country, the configuration word without its lowest bit: 9
	// >> 1 is 4 and gives 0x873C, while 3 >> 1 is 1 and gives 0x602C.
	if (STMemory_ReadWord(header + 2) > 0x0101)
		pointer = STMemory_ReadLong(header + 40);
	else
		pointer = (STMemory_ReadWord(header + 28) >> 1) == 4 ? 0x873C : 0x602C;
	if (!InRam(pointer, 4)) {
		if (verbose)
			Control_RemoteError("Pointer 0x%06x to basepage address is invalid!\n", pointer);
		return 0;
	}
	// This is the address of the cell that holds the basepage address, so callers still have to
	// read a long from it.
	return pointer;
}

bool ValidBasepage(uint32_t basepage)
{
	// A basepage starts with its own address, which tells it from other memory. The region check
	// comes before that read, and its 256 bytes also cover the fields that are read later by
	// offset.
	return basepage != 0 && InRam(basepage, 256) && STMemory_ReadLong(basepage) == basepage;
}

// Reads one field of the running process's basepage. A result of 0 can mean either no valid
// basepage or a field that holds 0.
uint32_t ValidBasepageLong(uint32_t offset)
{
	const uint32_t basepage = DebugInfo_GetBasepage();
	return ValidBasepage(basepage) ? STMemory_ReadLong(basepage + offset) : 0;
}

// ---------------------------------------------------------------------------
// Subjects of this file

void Basepage(FILE *out, uint32_t address)
{
	// No argument means the running process. Errors on the way to its pointer are reported, but a
	// pointer that holds 0 ends the subject silently.
	if (address == 0) {
		const uint32_t pointer = BasepagePointer(true);
		if (!pointer)
			return;
		address = STMemory_ReadLong(pointer);
		if (!address)
			return;
	}
	fprintf(out, "Process basepage (0x%x) information:\n", address);
	if (!ValidBasepage(address)) {
		fprintf(out, "- address 0x%06x is invalid!\n", address);
		return;
	}
	// Offsets are relative to the basepage, and each format takes exactly one 32-bit value.
	static constexpr struct {
		const char *format;
		uint32_t offset;
	} lines[] = {
	    {"- TPA start      : 0x%06x\n", 0},  {"- TPA end +1     : 0x%06x\n", 4},  {"- Text segment   : 0x%06x\n", 8},
	    {"- Text size      : 0x%x\n", 12},   {"- Data segment   : 0x%06x\n", 16}, {"- Data size      : 0x%x\n", 20},
	    {"- BSS segment    : 0x%06x\n", 24}, {"- BSS size       : 0x%x\n", 28},   {"- Process DTA    : 0x%06x\n", 32},
	    {"- Parent basepage: 0x%06x\n", 36}, {"- Environment    : 0x%06x\n", 44},
	};
	for (const auto &line : lines)
		fprintf(out, line.format, STMemory_ReadLong(address + line.offset));
	const uint32_t env = STMemory_ReadLong(address + 44);
	// The environment is listed only if all 4096 bytes from its start are RAM. That one check
	// covers the reads of both loops, which stop at the same limit.
	if (InRam(env, 4096)) {
		uint32_t at = env;
		// The environment is a run of zero-terminated strings closed by an empty one: "A=1", 0,
		// "B=2", 0, 0 prints two lines. The outer loop ends on the second zero in a row.
		while (at < env + 4096 && STMemory_ReadByte(at)) {
			std::string text;
			while (at < env + 4096 && STMemory_ReadByte(at))
				text += static_cast<char>(STMemory_ReadByte(at++));
			fprintf(out, "  '%s'\n", text.c_str());
			// Steps over the terminator; without this the outer loop would take it for the end of
			// the list.
			at++;
		}
	}
	const uint32_t command = address + 128;
	// The command line is stored as a length byte followed by its characters, so they are read
	// from index 1 up to and including the length.
	const int length = STMemory_ReadByte(command);
	fprintf(out, "- Command argslen: %d (at 0x%06x)\n", length, command);
	if (length) {
		std::string text;
		for (int i = 1; i <= length; i++) {
			const char c = static_cast<char>(STMemory_ReadByte(command + i));
			// Zero bytes become spaces, since printing through c_str() would otherwise stop at the
			// first of them.
			text += c ? c : ' ';
		}
		fprintf(out, "  '%s'\n", text.c_str());
	}
}

void Cookiejar(FILE *out, uint32_t)
{
	const uint32_t jar = STMemory_ReadLong(COOKIE_JAR_PTR);
	if (!jar) {
		fputs("Cookiejar is empty.\n", out);
		return;
	}
	fputs("Cookiejar contents:\n", out);
	int items = 0;
	// Each cookie is 8 bytes, a four-character name and a 32-bit value, and a name of 0 closes the
	// jar. The region is checked for every entry, so a jar without a closing entry ends where RAM
	// does. The closing entry is not counted.
	for (uint32_t at = jar; InRam(at, 8) && STMemory_ReadLong(at); at += 8, items++) {
		fprintf(out, "%c%c%c%c = 0x%08x\n", STMemory_ReadByte(at), STMemory_ReadByte(at + 1), STMemory_ReadByte(at + 2),
		        STMemory_ReadByte(at + 3), STMemory_ReadLong(at + 4));
	}
	fprintf(out, "%d items at 0x%06x.\n", items, jar);
}

void Default(FILE *out, uint32_t)
{
	int frame_cycles, line, line_cycles;
	Video_GetBeamPosition(&frame_cycles, &line, &line_cycles);
	fprintf(out, "\nCPU=$%x, VBL=%d, FrameCycles=%d, HBL=%d, LineCycles=%d, DSP=", m68k_getpc(), VblCounter,
	        frame_cycles, line, line_cycles);
	// The DSP's PC is asked for only when the DSP is enabled.
	if (DSP_IsEnabled())
		fprintf(out, "$%x\n", DSP_GetPC());
	else
		fputs("N/A\n", out);
	uint32_t next;
	Disasm(out, m68k_getpc(), &next, 1);
}

// The caller must have had the 48 bytes at `header` checked, as DebugInfo_GetSysbase does for both
// addresses it yields. The reset values, the basepage and the physical top come from outside the
// header, so they are the same when this runs for the RAM and the ROM header.
void HeaderPrintout(FILE *out, uint32_t header)
{
	fprintf(out, "OS base addr : 0x%06x\n", STMemory_ReadLong(header + 8));
	fprintf(out, "OS RAM end+1 : 0x%06x\n", STMemory_ReadLong(header + 12));
	fprintf(out, "Reset handler: 0x%06x\n", STMemory_ReadLong(header + 4));
	fprintf(out, "Reset vector : 0x%06x\n", STMemory_ReadLong(RESET_VECTOR));
	fprintf(out, "Reset valid  : 0x%x (valid=0x%x)\n", STMemory_ReadLong(RESET_VALID), RESET_MAGIC);
	const uint32_t gem = STMemory_ReadLong(header + 20);
	fputs("GEM Memory Usage Parameter Block:\n", out);
	// The block's address comes from guest memory and may be anything, so its 12 bytes are
	// checked, here with ROM allowed, before the three longs are read.
	if (STMemory_CheckRegion(gem, 12, AREA_RAM | AREA_ROM)) {
		fprintf(out, "- Block addr : 0x%06x\n", gem);
		fprintf(out, "- GEM magic  : 0x%x (valid=0x%x)\n", STMemory_ReadLong(gem), GEM_MAGIC);
		fprintf(out, "- GEM entry  : 0x%06x\n", STMemory_ReadLong(gem + 4));
		fprintf(out, "- GEM end    : 0x%06x\n", STMemory_ReadLong(gem + 8));
	} else {
		fprintf(out, "- is at INVALID 0x%06x address.\n", gem);
	}
	const uint16_t version = STMemory_ReadWord(header + 2);
	// The same version limit as in BasepagePointer: headers before 0x0102 lack these two fields,
	// so fixed addresses are printed.
	if (version < 0x0102) {
		fputs("Memory pool  : 0x0056FA\nKbshift addr : 0x000E1B\n", out);
	} else {
		fprintf(out, "Memory pool  : 0x%06x\n", STMemory_ReadLong(header + 32));
		fprintf(out, "Kbshift addr : 0x%06x\n", STMemory_ReadLong(header + 36));
	}
	const uint32_t basepage = DebugInfo_GetBasepage();
	if (basepage)
		fprintf(out, "Basepage     : 0x%06x\n", basepage);
	fputs("\n", out);
	fprintf(out, "TOS version  : 0x%x%s\n", version, TosImageIsEmuTos ? " (EmuTOS)" : "");
	const uint16_t date = STMemory_ReadWord(header + 30);
	// The date is packed with the day in bits 0-4, the month in bits 5-8 and the years since 1980
	// in bits 9-15; a year field of 13 prints as 1993.
	fprintf(out, "Build date   : %04d-%02d-%02d\n", (date >> 9) + 1980, (date >> 5) & 0x0F, date & 0x1F);
	static constexpr const char *countries[] = {"us", "de", "fr", "uk", "es", "it", "se", "ch", "ch",
	                                            "tr", "fi", "no", "dk", "sa", "nl", "cs", "hu"};
	const uint16_t conf = STMemory_ReadWord(header + 28);
	// Bit 0 is the video standard and the bits above it are the country: 3 means country 1, "de",
	// with PAL.
	const int country = conf >> 1;
	// The table ends at index 16. The tests for 127 and for values above 16 come first, so that
	// the index stays inside it.
	const char *name = country == 127 ? "all" : country > 16 ? "unknown" : countries[country];
	fprintf(out, "OS config    : %s, %s (0x%x)\n", name, (conf & 1) ? "PAL" : "NTSC", conf);
	// Adding 511 before the shift takes a remainder of 513 bytes or more up to the next KB; a top
	// of 0x400000 prints 4096.
	fprintf(out, "Phystop      : %d KB\n", (STMemory_ReadLong(PHYSTOP) + 511) >> 10);
}

void OSHeader(FILE *out, uint32_t)
{
	uint32_t rom;
	const uint32_t header = DebugInfo_GetSysbase(&rom, false);
	if (!header)
		return;
	fputs("OS header information:\n", out);
	HeaderPrintout(out, header);
	// When the system variable points straight at the ROM header both addresses are equal, and a
	// second printout would only repeat the first.
	if (rom != header) {
		fputs("\nROM TOS OS header information:\n", out);
		HeaderPrintout(out, rom);
	}
}

// Runs a debugger command, with "$address" when the argument is not 0
void RunCommand(const char *command, uint32_t argument)
{
	// An argument of 0 cannot be told from a missing one, so `disasm` with 0 runs as a bare
	// command and continues from its own address.
	char line[64];
	if (argument)
		snprintf(line, sizeof line, "%s $%x", command, argument);
	else
		snprintf(line, sizeof line, "%s", command);
	DebugUI_DispatchLine(line);
}

// These wrappers ignore the output stream, because the dispatched command chooses its own.
void Disassemble(FILE *, uint32_t a) { RunCommand("disasm", a); }
void MemDump(FILE *, uint32_t a) { RunCommand("memdump", a); }
void Registers(FILE *, uint32_t a) { RunCommand("cpureg", a); }
void DspDisassemble(FILE *, uint32_t a) { RunCommand("dspdisasm", a); }
void DspRegisters(FILE *, uint32_t a) { RunCommand("dspreg", a); }
// Without a count on the command line this passes 0.
void History(FILE *out, uint32_t count) { History_Show(count, out); }

// The DSP prints its own state
void Crossbar(FILE *out, uint32_t) { Crossbar_Info(out); }
void Videl(FILE *out, uint32_t a) { Videl_Info(out, a); }
void Dsp(FILE *out, uint32_t a) { DSP_Info(out, a); }

void DspMemDump(FILE *, uint32_t argument)
{
	char line[64];
	// Undoes the packing of CheckDspMemDump: 0x580200 holds 'X' (0x58) above the address and
	// becomes "dspmemdump X $200".
	snprintf(line, sizeof line, "dspmemdump %c $%x", static_cast<char>(argument >> 16), argument & 0xFFFF);
	DebugUI_DispatchLine(line);
}

uint32_t CheckDspMemDump(int argc, char *argv[])
{
	// The counts seen by check functions leave out the command and the subject name, so this asks
	// for exactly a space and an address.
	if (argc != 2)
		return 0;
	const char space = static_cast<char>(toupper(static_cast<unsigned char>(argv[0][0])));
	if (argv[0][1] || (space != 'X' && space != 'Y' && space != 'P')) {
		Control_RemoteError("ERROR: invalid DSP address space '%s'!\n", argv[0]);
		return 0;
	}
	uint32_t address;
	if (!Calculate_Number(argv[1], &address) || address > 0xFFFF) {
		Control_RemoteError("ERROR: invalid DSP address '%s'!\n", argv[1]);
		return 0;
	}
	// The letter is never 0, so address 0 still gives a non-zero result; DebugInfo_Command treats
	// 0 as a failed check.
	return static_cast<uint32_t>(space) << 16 | address;
}

// The 32-bit argument has no room for a file name, so CheckFile leaves it here for
// ParseCommandFile to use at a later time.
std::string ParseFile; // the file of the subject `file`

uint32_t CheckFile(int argc, char *argv[])
{
	if (argc != 1)
		return 0;
	if (!File_Exists(argv[0])) {
		Control_RemoteError("ERROR: given file '%s' doesn't exist!\n", argv[0]);
		return 0;
	}
	ParseFile = argv[0];
	// The value carries no information; it only has to differ from 0 to count as accepted.
	return 1;
}

void ParseCommandFile(FILE *, uint32_t)
{
	// Empty until a CheckFile call has succeeded.
	if (ParseFile.empty()) {
		Control_RemoteError("ERROR: debugger input file name to parse isn't set!\n");
		return;
	}
	DebugUI_RunCommandFile(ParseFile.c_str(), true);
}

// regaddr: the operation in bit 16 (1 memdump), the register's two name
// characters in bits 0-15
uint32_t CheckRegAddr(int argc, char *argv[])
{
	if (argc != 2)
		return 0;
	uint32_t operation;
	if (strcmp(argv[0], "disasm") == 0)
		operation = 0;
	else if (strcmp(argv[0], "memdump") == 0)
		operation = 1;
	else {
		Control_RemoteError("ERROR: regaddr operation can be only 'disasm' or 'memdump', not '%s'!\n", argv[0]);
		return 0;
	}
	const char *r = argv[1];
	const char kind = static_cast<char>(toupper(static_cast<unsigned char>(r[0])));
	// The CPU registers end at 7, while R may be followed by any digit here. The second character
	// is looked at only after the first has matched a letter.
	const bool cpu = (kind == 'D' || kind == 'A') && r[1] >= '0' && r[1] <= '7';
	const bool dsp = kind == 'R' && isdigit(static_cast<unsigned char>(r[1]));
	// The name must be exactly two characters long, because only two fit into the argument.
	if (!r[0] || !r[1] || r[2] || !(cpu || dsp)) {
		Control_RemoteError("ERROR: invalid address/data register '%s'!\n", r);
		return 0;
	}
	// "memdump a3" becomes 0x14133: the operation 1, then 'A' (0x41), then '3' (0x33). The letter
	// keeps the result non-zero for disasm too, whose operation is 0.
	return operation << 16 | static_cast<uint32_t>(kind) << 8 | static_cast<uint8_t>(r[1]);
}

void RegAddr(FILE *, uint32_t argument)
{
	const bool memdump = argument & 0x10000;
	// The casts keep the low byte of each shifted value, so the operation bit does not reach the
	// name.
	const char name[3] = {static_cast<char>(argument >> 8), static_cast<char>(argument), '\0'};
	if (name[0] == 'R') {
		// The DSP's address registers: no DSP is running
		Control_RemoteError("ERROR: invalid address/data register '%s'!\n", name);
		return;
	}
	// Only the register's name was stored, so its value is read each time this prints, and a
	// locked regaddr follows the register as the program changes it.
	uint32_t *reg;
	if (DebugCpu_GetRegisterAddress(name, &reg) != 32) {
		Control_RemoteError("ERROR: invalid address/data register '%s'!\n", name);
		return;
	}
	char line[64];
	// The address is written out even when it is 0, unlike in RunCommand, where a 0 would drop it.
	snprintf(line, sizeof line, "%s $%x", memdump ? "memdump" : "disasm", *reg);
	DebugUI_DispatchLine(line);
}

// Thin adapters that give the device functions the signature the table expects, dropping the
// argument where the device takes none.
void Bios(FILE *out, uint32_t a) { Bios_Info(out, a); }
void Xbios(FILE *out, uint32_t a) { XBios_Info(out, a); }
void VideoInfo(FILE *out, uint32_t) { Video_Info(out); }
void Ym(FILE *out, uint32_t) { PSG_Info(out); }

// One row per subject, tying its name to the way its argument is read and printed.
struct InfoSubject {
	// Hides the subject from the list and the completion of `info`. DebugInfo_Command does not
	// test it and still accepts the name.
	bool lock_only;
	const char *name;
	void (*print)(FILE *out, uint32_t argument);
	// Turns the words after the subject into the argument, with 0 meaning refused. When null, the
	// argument is one optional number, 0 if absent.
	uint32_t (*check)(int argc, char *argv[]);
	const char *help;
};

// The position of a row matters: DEFAULT_SUBJECT and LockedSubject are indices into this table.
constexpr InfoSubject Subjects[] = {
    {false, "aes", VDI_InfoAes, nullptr, "Show AES vector contents (with <value>, show opcodes)"},
    {false, "basepage", Basepage, nullptr, "Show program basepage contents at given <address>"},
    {false, "bios", Bios, nullptr, "Show BIOS opcodes"},
    {false, "blitter", Blitter_Info, nullptr, "Show Blitter register contents"},
    {false, "cookiejar", Cookiejar, nullptr, "Show TOS Cookiejar contents"},
    {false, "crossbar", Crossbar, nullptr, "Show Falcon Crossbar register contents"},
    {true, "default", Default, nullptr, "Show default debugger entry information"},
    {true, "disasm", Disassemble, nullptr, "Disasm CPU from PC or given <address>"},
    {false, "dsp", Dsp, nullptr, "Show misc. DSP core info (stack etc)"},
    {true, "dspdisasm", DspDisassemble, nullptr, "Disasm DSP from given <address>"},
    {true, "dspmemdump", DspMemDump, CheckDspMemDump, "Dump DSP memory from given <space> <address>"},
    {true, "dspregs", DspRegisters, nullptr, "Show DSP register contents"},
    {true, "file", ParseCommandFile, CheckFile, "Parse commands from given debugger input <file>"},
    {false, "gemdos", GemDOS_Info, nullptr, "Show GEMDOS HDD emu information (with <value>, show opcodes)"},
    {true, "history", History, nullptr, "Show history of last <count> instructions"},
    {true, "memdump", MemDump, nullptr, "Dump CPU memory from given <address>"},
    {false, "osheader", OSHeader, nullptr, "Show TOS OS header contents"},
    {true, "regaddr", RegAddr, CheckRegAddr, "Show <disasm|memdump> from CPU/DSP address pointed by <register>"},
    {true, "registers", Registers, nullptr, "Show CPU register contents"},
    {false, "vdi", VDI_InfoVdi, nullptr, "Show VDI vector contents (with <value>, show opcodes)"},
    {false, "videl", Videl, nullptr, "Show Falcon Videl register contents"},
    {false, "video", VideoInfo, nullptr, "Show Video information"},
    {false, "xbios", Xbios, nullptr, "Show XBIOS opcodes"},
    {false, "ym", Ym, nullptr, "Show YM-2149 register contents"},
};
// The index of the "default" row. A row inserted above it shifts that row, and this number has to
// move with it.
constexpr int DEFAULT_SUBJECT = 6;

// Until the first successful lock, the "default" subject is shown.
int LockedSubject = DEFAULT_SUBJECT;
uint32_t LockedArgument = 0;

// The list, asked for (no subject) or after a subject or value that is
// none (`wrong`: the command's error)
void ListSubjects(const char *command, bool lock, bool wrong)
{
	// Built as one string, so that an error is sent as a single message and not line by line.
	std::string list = std::string(command) + " subcommands are:\n";
	for (const InfoSubject &s : Subjects)
		if (lock || !s.lock_only)
			list += std::string("- ") + s.name + ": " + s.help + "\n";
	if (wrong)
		Control_RemoteError("%s", list.c_str());
	else
		fputs(list.c_str(), stderr);
}

char *Match(const char *text, int state, bool lock)
{
	// The position is kept between calls and shared by the `info` and `lock` completions. A
	// completion must therefore start with state 0 and finish before another one begins.
	static size_t index;
	if (state == 0)
		index = 0;
	const size_t length = strlen(text);
	while (index < std::size(Subjects)) {
		// The index moves on before the test, so the next call resumes after a match instead of
		// returning it again.
		const InfoSubject &s = Subjects[index++];
		if ((lock || !s.lock_only) && strncmp(s.name, text, length) == 0)
			return strdup(s.name);
	}
	return nullptr;
}

} // namespace

int DebugInfo_Command(int argc, char *argv[])
{
	// One function serves both commands, and the name it was called by decides between printing
	// and storing.
	const bool lock = strcmp(argv[0], "lock") == 0;
	int subject = -1;
	if (argc >= 2)
		for (int i = 0; i < static_cast<int>(std::size(Subjects)); i++)
			if (strcmp(argv[1], Subjects[i].name) == 0)
				subject = i;
	if (subject < 0) {
		ListSubjects(argv[0], lock, argc >= 2);
		return DebugCmd_Done;
	}
	const InfoSubject &s = Subjects[subject];
	uint32_t argument = 0;
	if (s.check) {
		// A subject was found, so argc is at least 2 and the remaining count cannot be negative.
		argument = s.check(argc - 2, argv + 2);
		// The check may already have reported its own error; the list of subjects follows it in
		// either case.
		if (!argument) {
			ListSubjects(argv[0], lock, true);
			return DebugCmd_Done;
		}
	} else if (argc >= 3 && !Calculate_Number(argv[2], &argument)) {
		ListSubjects(argv[0], lock, true);
		return DebugCmd_Done;
	}
	if (lock) {
		// Stored only after the argument has been accepted, so a faulty lock command keeps the
		// previous lock in force.
		LockedSubject = subject;
		LockedArgument = argument;
		Control_RemoteNote("Locked %s output.\n", s.name);
	} else {
		s.print(stderr, argument);
	}
	return DebugCmd_Done;
}

// The stored argument is not evaluated again: an expression given to `lock` keeps the value it had
// at that time.
void DebugInfo_ShowLocked() { Subjects[LockedSubject].print(stderr, LockedArgument); }

char *DebugInfo_MatchInfo(const char *text, int state) { return Match(text, state, false); }
char *DebugInfo_MatchLock(const char *text, int state) { return Match(text, state, true); }

uint32_t DebugInfo_GetSysbase(uint32_t *rom, bool verbose)
{
	const uint32_t header = STMemory_ReadLong(OS_HEADER_PTR);
	// 48 bytes cover the header fields read by this file, the last being the long at offset 40.
	if (!STMemory_CheckRegion(header, 48, AREA_RAM | AREA_ROM)) {
		if (verbose)
			Control_RemoteError("Invalid TOS sysbase RAM address (0x%x)!\n", header);
		return 0;
	}
	// The header names the start of the operating system at offset 8. The header found there is
	// the ROM one, which may differ from the one the system variable points to.
	const uint32_t os_beg = STMemory_ReadLong(header + 8);
	if (!STMemory_CheckRegion(os_beg, 48, AREA_RAM | AREA_ROM)) {
		if (verbose)
			Control_RemoteError("Invalid TOS sysbase ROM address (0x%x)!\n", os_beg);
		return 0;
	}
	// Guest memory can hold a plausible pointer before TOS has set up its variables, so the
	// address must also match that of the loaded TOS image.
	if (os_beg != TosImageAddress) {
		if (verbose)
			Control_RemoteError("os_beg (0x%x) != TOS address (0x%x), header in RAM not set up yet?\n", os_beg,
			        TosImageAddress);
		return 0;
	}
	*rom = os_beg;
	// *rom is written only on this successful path, so callers must test the result before using
	// it.
	return header;
}

uint32_t DebugInfo_GetBasepage()
{
	// Not verbose, so it stays quiet when TOS is not ready. The address returned has not passed
	// ValidBasepage; ValidBasepageLong adds that check.
	const uint32_t pointer = BasepagePointer(false);
	return pointer ? STMemory_ReadLong(pointer) : 0;
}

// The offsets are those of the text, data and BSS lines in the basepage printout.
uint32_t DebugInfo_GetTEXT() { return ValidBasepageLong(8); }
uint32_t DebugInfo_GetDATA() { return ValidBasepageLong(16); }
uint32_t DebugInfo_GetBSS() { return ValidBasepageLong(24); }

uint32_t DebugInfo_GetTEXTEnd()
{
	const uint32_t text = ValidBasepageLong(8);
	// The end is inclusive: a text segment at 0x10000 with size 0x200 ends at 0x101FF. Without a
	// valid basepage the start is 0, and so is the result.
	return text ? text + ValidBasepageLong(12) - 1 : 0;
}
