// XBIOS calls: trace lines before TOS performs them, and the emulator's
// own extension calls 11, 20 and 255 when --bios-intercept switched them on.
#include "storage/xbios.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "configuration.h"
#include "debug/debugui.h"
#include "log.h"
#include "main.h"
#include "stmemory.h"
#include "cpu/m68k.h"
#include "video/screensnapshot.h"
#include "gui/control.h"

namespace {

bool CommandsEnabled = false;
bool ScrdmpRefusalSaid = false; // a refused Scrdmp is logged once a run

constexpr uint16_t XBIOS_NAMED = 0xA6; // names for 0x00-0xA5
constexpr uint16_t XBIOS_LISTED = 0xA8; // the debugger lists 0x00-0xA7

struct CallName {
	uint16_t number;
	const char *name;
};
constexpr CallName CallNameRows[] = {
	{0x00, "Initmous"}, {0x01, "Ssbrk"}, {0x02, "Physbase"}, {0x03, "Logbase"}, {0x04, "Getrez"},
	{0x05, "Setscreen"}, {0x06, "Setpalette"}, {0x07, "Setcolor"}, {0x08, "Floprd"}, {0x09, "Flopwr"},
	{0x0A, "Flopfmt"}, {0x0B, "Dbmsg"}, {0x0C, "Midiws"}, {0x0D, "Mfpint"}, {0x0E, "Iorec"},
	{0x0F, "Rsconf"}, {0x10, "Keytbl"}, {0x11, "Random"}, {0x12, "Protobt"}, {0x13, "Flopver"},
	{0x14, "Scrdmp"}, {0x15, "Cursconf"}, {0x16, "Settime"}, {0x17, "Gettime"}, {0x18, "Bioskeys"},
	{0x19, "Ikbdws"}, {0x1A, "Jdisint"}, {0x1B, "Jenabint"}, {0x1C, "Giaccess"}, {0x1D, "Offgibit"},
	{0x1E, "Ongibit"}, {0x1F, "Xbtimer"}, {0x20, "Dosound"}, {0x21, "Setprt"}, {0x22, "Kbdvbase"},
	{0x23, "Kbrate"}, {0x24, "Prtblk"}, {0x25, "Vsync"}, {0x26, "Supexec"}, {0x27, "Puntaes"},
	{0x29, "Floprate"}, {0x2A, "DMAread"}, {0x2B, "DMAwrite"}, {0x2C, "Bconmap"}, {0x2E, "NVMaccess"},
	{0x2F, "Waketime"}, {0x30, "Metainit"}, {0x40, "Blitmode"}, {0x50, "EsetShift"}, {0x51, "EgetShift"},
	{0x52, "EsetBank"}, {0x53, "EsetColor"}, {0x54, "EsetPalette"}, {0x55, "EgetPalette"}, {0x56, "EsetGray"},
	{0x57, "EsetSmear"}, {0x58, "VsetMode"}, {0x59, "VgetMonitor"}, {0x5A, "VsetSync"}, {0x5B, "VgetSize"},
	{0x5C, "VsetVars"}, {0x5D, "VsetRGB"}, {0x5E, "VgetRGB"}, {0x5F, "VcheckMode"}, {0x60, "Dsp_DoBlock"},
	{0x61, "Dsp_BlkHandShake"}, {0x62, "Dsp_BlkUnpacked"}, {0x63, "Dsp_InStream"}, {0x64, "Dsp_OutStream"},
	{0x65, "Dsp_IOStream"}, {0x66, "Dsp_RemoveInterrupts"}, {0x67, "Dsp_GetWordSize"}, {0x68, "Dsp_Lock"},
	{0x69, "Dsp_Unlock"}, {0x6A, "Dsp_Available"}, {0x6B, "Dsp_Reserve"}, {0x6C, "Dsp_LoadProg"},
	{0x6D, "Dsp_ExecProg"}, {0x6E, "Dsp_ExecBoot"}, {0x6F, "Dsp_LodToBinary"}, {0x70, "Dsp_TriggerHC"},
	{0x71, "Dsp_RequestUniqueAbility"}, {0x72, "Dsp_GetProgAbility"}, {0x73, "Dsp_FlushSubroutines"},
	{0x74, "Dsp_LoadSubroutine"}, {0x75, "Dsp_InqSubrAbility"}, {0x76, "Dsp_RunSubroutine"}, {0x77, "Dsp_Hf0"},
	{0x78, "Dsp_Hf1"}, {0x79, "Dsp_Hf2"}, {0x7A, "Dsp_Hf3"}, {0x7B, "Dsp_BlkWords"}, {0x7C, "Dsp_BlkBytes"},
	{0x7D, "Dsp_HStat"}, {0x7E, "Dsp_SetVectors"}, {0x7F, "Dsp_MultBlocks"}, {0x80, "Locksnd"},
	{0x81, "Unlocksnd"}, {0x82, "Soundcmd"}, {0x83, "Setbuffer"}, {0x84, "Setmode"}, {0x85, "Settracks"},
	{0x86, "Setmontracks"}, {0x87, "Setinterrupt"}, {0x88, "Buffoper"}, {0x89, "Dsptristate"}, {0x8A, "Gpio"},
	{0x8B, "Devconnect"}, {0x8C, "Sndstatus"}, {0x8D, "Buffptr"}, {0x96, "VsetMask"}, {0xA5, "WavePlay"},
};
constexpr auto CallNames = [] {
	std::array<const char *, XBIOS_NAMED> names{};
	for (const char *&name : names)
		name = "???";
	for (const CallName &row : CallNameRows)
		names[row.number] = row.name;
	return names;
}();

const char *NameOf(uint16_t number) { return number < XBIOS_NAMED ? CallNames[number] : "???"; }

// How a call's trace line shows its arguments (w: word, l: long)
enum class Shape : uint8_t { Other, None, W, L, WW, WL, WWL, LL, LLW };
struct ShapeGroup {
	Shape shape;
	std::initializer_list<uint16_t> numbers;
};
constexpr auto Shapes = [] {
	std::array<Shape, XBIOS_NAMED> shapes{};
	const ShapeGroup groups[] = {
		{Shape::None, {0x02, 0x03, 0x04, 0x11, 0x17, 0x18, 0x22, 0x25, 0x27, 0x51, 0x59, 0x67, 0x68, 0x69, 0x71,
		               0x72, 0x73, 0x79, 0x7A, 0x7D, 0x80, 0x81}},
		{Shape::W, {0x01, 0x0E, 0x1A, 0x1B, 0x1D, 0x1E, 0x21, 0x2C, 0x40, 0x50, 0x52, 0x56, 0x57, 0x58, 0x5A, 0x5B,
		            0x5F, 0x66, 0x70, 0x75, 0x76, 0x77, 0x78, 0x84, 0x86, 0x88, 0x8C}},
		{Shape::L, {0x06, 0x16, 0x20, 0x24, 0x26, 0x30, 0x8D}},
		{Shape::WW, {0x07, 0x15, 0x1C, 0x23, 0x29, 0x53, 0x82, 0x85, 0x87, 0x89, 0x8A}},
		{Shape::WL, {0x0C, 0x0D, 0x19}},
		{Shape::WWL, {0x54, 0x55, 0x5D, 0x5E}},
		{Shape::LL, {0x6A, 0x6B, 0x6F, 0x7E}},
		{Shape::LLW, {0x6D, 0x6E, 0x74, 0x96}},
	};
	for (const ShapeGroup &g : groups)
		for (uint16_t n : g.numbers)
			shapes[n] = g.shape;
	return shapes;
}();

constexpr size_t MESSAGE_MAX = 1024; // longest guest text printed or handed on

// A NUL-terminated guest string of at most `max` characters
std::string GuestText(uint32_t address, size_t max)
{
	std::string text;
	for (size_t i = 0; i < max; i++) {
		const char c = static_cast<char>(STMemory_ReadByte(address + static_cast<uint32_t>(i)));
		if (c == '\0')
			break;
		text += c;
	}
	return text;
}

bool Traced() { return LOG_TRACE_LEVEL(TRACE_OS_XBIOS) && TraceFile != nullptr; }

// The floppy image that a Floprd or Flopwr device word names
const char *FloppyImageName(uint16_t device)
{
	// The names of the inserted images join here from the floppy drives'
	// records when they exist; until then the configured image names.
	if (device == 0)
		return Config.DiskImage.szDiskAFileName;
	if (device == 1)
		return Config.DiskImage.szDiskBFileName;
	return "n/a";
}

void TraceCall(uint16_t n, uint32_t params, uint32_t pc)
{
	if (!Traced())
		return;
	auto w = [params](uint32_t o) { return STMemory_ReadWord(params + o); };
	auto l = [params](uint32_t o) { return STMemory_ReadLong(params + o); };
	auto sw = [params](uint32_t o) { return static_cast<int16_t>(STMemory_ReadWord(params + o)); };
	FILE *f = TraceFile;
	const char *name = NameOf(n);
	const Shape shape = n < XBIOS_NAMED ? Shapes[n] : Shape::Other;
	if (n == 0x05) {
		if (w(8) == 3)
			fprintf(f, "XBIOS 0x%02hX VsetScreen(0x%X, 0x%X, 3, 0x%hX) at PC 0x%X\n", n, l(0), l(4), w(10), pc);
		else
			fprintf(f, "XBIOS 0x%02hX %s(0x%X, 0x%X, 0x%hX) at PC 0x%X\n", n, name, l(0), l(4), w(8), pc);
	} else if (n == 0x08 || n == 0x09) {
		fprintf(f, "XBIOS 0x%02hX %s(0x%x, %d, %d, %d, %d, %d) at PC 0x%X for: %s\n", n, name, l(0), w(8), w(10),
		        w(12), w(14), w(16), pc, FloppyImageName(w(8)));
	} else if (n == 0x0F) {
		fprintf(f, "XBIOS 0x0F Rsconf(%d, %d, %d, %d, %d, %d) at PC 0x%X\n", sw(0), sw(2), sw(4), sw(6), sw(8),
		        sw(10), pc);
	} else if (n == 0x8B) {
		fprintf(f, "XBIOS 0x8B Devconnect(%hd, 0x%hx, %hd, %hd, %hd) at PC 0x%X\n", sw(0), w(2), sw(4), sw(6),
		        sw(8), pc);
	} else {
		switch (shape) {
		case Shape::None: fprintf(f, "XBIOS 0x%02hX %s() at PC 0x%X\n", n, name, pc); break;
		case Shape::W: fprintf(f, "XBIOS 0x%02hX %s(0x%hX) at PC 0x%X\n", n, name, w(0), pc); break;
		case Shape::L: fprintf(f, "XBIOS 0x%02hX %s(0x%X) at PC 0x%X\n", n, name, l(0), pc); break;
		case Shape::WW: fprintf(f, "XBIOS 0x%02hX %s(0x%hX, 0x%hX) at PC 0x%X\n", n, name, w(0), w(2), pc); break;
		case Shape::WL: fprintf(f, "XBIOS 0x%02hX %s(%hd, 0x%X) at PC 0x %X\n", n, name, sw(0), l(2), pc); break;
		case Shape::WWL:
			fprintf(f, "XBIOS 0x%02hX %s(0x%hX, 0x%hX, 0x%X) at PC 0x%X\n", n, name, w(0), w(2), l(4), pc);
			break;
		case Shape::LL: fprintf(f, "XBIOS 0x%02hX %s(0x%X, 0x%X) at PC 0x%X\n", n, name, l(0), l(4), pc); break;
		case Shape::LLW:
			fprintf(f, "XBIOS 0x%02hX %s(0x%X, 0x%X, 0x%hX) at PC 0x%X\n", n, name, l(0), l(4), w(8), pc);
			break;
		case Shape::Other: fprintf(f, "XBIOS 0x%02hX (%s)\n", n, name); break;
		}
	}
	fflush(f);
}

// Dbmsg(5, message, argument): a message to the developer, maybe a halt
bool Dbmsg(uint32_t params, uint32_t pc)
{
	const uint16_t reserved = STMemory_ReadWord(params);
	const uint16_t message = STMemory_ReadWord(params + 2);
	const uint32_t argument = STMemory_ReadLong(params + 4);
	if (Traced()) {
		fprintf(TraceFile, "XBIOS 0x0B Dbmsg(%d, 0x%04X, 0x%x) at PC 0x%X\n", reserved, message, argument, pc);
		fflush(TraceFile);
	}
	if (reserved != 5 || !CommandsEnabled)
		return false;
	// The result first: a snapshot saved in the debugger holds what the
	// program sees after the call.
	m68k_dreg(0) = 0;
	// The guest's own call for the console, and its own text, which stays
	// on standard error as the program's output (as NF_STDERR's does) under
	// the byte budget of the guest's debugger entries. The console opens its
	// own scope, which ends when the user types a line: this one must not
	// outlive it.
	bool halt = true;
	{
		const Control_GuestEntryOutput output;
		fprintf(stderr, "Dbmsg: 0x%04X, 0x%x\n", message, argument);
		if (message == 0xF000) {
			fprintf(stderr, "-> \"%s\"\n", GuestText(argument, MESSAGE_MAX).c_str());
			halt = false;
		} else if (message >= 0xF001 && message <= 0xF0FF) {
			fprintf(stderr, "-> \"%s\"\n", GuestText(argument, message & 0xFF).c_str());
		} else if (message == 0xF100) {
			fprintf(stderr, "-> \"%s\"\n", GuestText(argument, MESSAGE_MAX).c_str());
		}
		if (halt)
			fputs("-> HALT", stderr);
	}
	// The program stops in the debugger console, once its trap is done.
	if (halt)
		DebugUI_EnterAfterInstruction(REASON_PROGRAM, true);
	return true;
}

bool Scrdmp(uint32_t pc)
{
	if (Traced()) {
		fprintf(TraceFile, "XBIOS 0x14 Scrdmp() at PC 0x%X\n", pc);
		fflush(TraceFile);
	}
	if (!CommandsEnabled)
		return false;
	// The guest's screen dump becomes a host screenshot of what the machine
	// shows, a new numbered file of the working folder: only where that lies
	// in the folder shared with the guest, as for a remote line's
	// screenshot. A guest that dumps in a loop elsewhere is told no (-1)
	// and the log says so once.
	if (!Control_GuestScreenshotShared("XBIOS Scrdmp", !ScrdmpRefusalSaid)) {
		ScrdmpRefusalSaid = true;
		m68k_dreg(0) = static_cast<uint32_t>(-1);
		return true;
	}
	ScreenSnapShot_SaveScreen();
	m68k_dreg(0) = 0;
	return true;
}

bool DovrinControl(uint32_t params, uint32_t pc)
{
	const std::string commands = GuestText(STMemory_ReadLong(params), MESSAGE_MAX);
	if (Traced()) {
		fprintf(TraceFile, "XBIOS 0x%02X DovrinControl(%s) at PC 0x%X\n", 255, commands.c_str(), pc);
		fflush(TraceFile);
	}
	if (!CommandsEnabled)
		return false;
	// The result first: a snapshot a line saves holds what the program sees
	// after the call, and a snapshot a line restores keeps its own D0.
	m68k_dreg(0) = 0;
	Control_ProcessCommands(commands.c_str());
	return true;
}

} // namespace

bool XBios_HandleCall()
{
	// The call number and its parameters on the caller's stack, before the
	// exception frame is pushed
	const uint32_t sp = m68k_areg(7);
	const uint16_t number = STMemory_ReadWord(sp);
	const uint32_t params = sp + 2;
	const uint32_t pc = m68k_getpc();
	bool (*call)(uint32_t params, uint32_t pc);
	switch (number) {
	case 0x0B: call = Dbmsg; break;
	case 0x14: call = [](uint32_t, uint32_t at) { return Scrdmp(at); }; break;
	case 0xFF: call = DovrinControl; break;
	default: TraceCall(number, params, pc); return false;
	}
	// The emulator's own calls take host time the machine does not run in
	// (a screen dump, the remote lines, a message).
	const Main_GuestCall guest_call;
	return call(params, pc);
}

void XBios_ToggleCommands()
{
	if (!CommandsEnabled)
		Control_RemoteNote("XBios 11/20/255 Dovrin versions enabled: Dbmsg(), Scrdmp(), DovrinControl().\n");
	else
		Control_RemoteNote("XBios 11/20/255 Dovrin versions disabled.\n");
	CommandsEnabled = !CommandsEnabled;
}

bool XBios_CommandsEnabled() { return CommandsEnabled; }

void XBios_Info(FILE *out, unsigned)
{
	for (uint16_t n = 0; n < XBIOS_LISTED; n++) {
		fprintf(out, "%02x %-21s", n, NameOf(n));
		if ((n + 1) % 3 == 0)
			fputc('\n', out);
	}
}
