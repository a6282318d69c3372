// Keyboard processor. Commands from the CPU arrive bit by bit through the
// keyboard ACIA and are looked up in the command table; replies, key codes
// and mouse, joystick and clock reports go into a 1024-byte ring that the
// transmitter shifts out, one bit per ACIA bit time. The controller's own
// code is not executed, nor is code uploaded into it: four known uploads
// are recognised by their CRC and imitated.
#include "io/ikbd.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "clockstimings.h"
#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "log.h"
#include "main.h"
#include "memorysnapshot.h"
#include "str.h"
#include "host/hostevents.h"
#include "host/hostrandom.h"
#include "io/acia.h"
#include "io/joy.h"
#include "cpu/m68k.h"
#include "video/video.h"

// A guest that never reads the keyboard fills its buffer at every byte: the line is throttled.
static Log_Throttle ikbd_lines = {"IKBD buffer lines: further reports suppressed until the next reset."};

IkbdSerialState IkbdSerial;
// From power-on the periodic interval is the boot one (150000 cycles), so
// that no saved record ever holds the interval 0 a restore refuses.
IkbdKeyboardState IkbdKeyboard = [] {
	IkbdKeyboardState k{};
	k.AutoSendCycles = 150000;
	return k;
}();
IkbdProcessorState IkbdProcessor;
uint8_t IkbdKeyMatrix[128];
uint8_t IkbdExeMode;
uint8_t SpaceKeyState;
bool IkbdResetting;

// The snapshot stores these records as they lie in memory.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(IkbdSerialState) == 40 && offsetof(IkbdSerialState, tx_delay) == 12 &&
              offsetof(IkbdSerialState, Clock) == 22 && offsetof(IkbdSerialState, ClockMicros) == 32);
static_assert(sizeof(IkbdKeyboardState) == 1204 && offsetof(IkbdKeyboardState, OutHead) == 1140 &&
              offsetof(IkbdKeyboardState, InCount) == 1164 && offsetof(IkbdKeyboardState, AutoSendCycles) == 1200);
static_assert(sizeof(IkbdProcessorState) == 76 && offsetof(IkbdProcessorState, MouseDx) == 20 &&
              offsetof(IkbdProcessorState, MouseYAxis) == 56 && offsetof(IkbdProcessorState, JoyData) == 64 &&
              offsetof(IkbdProcessorState, JoystickMode) == 72);

namespace {

constexpr uint64_t TRACE_IKBD_ALL = TRACE_IKBD_CMDS | TRACE_IKBD_ACIA | TRACE_IKBD_EXEC;

constexpr int IKBD_RESET_CYCLES = 502000;      // boot to the end of the reset, 8 MHz cycles
constexpr int IKBD_AUTOSEND_CYCLES = 150000;   // periodic handler after a boot
constexpr int IKBD_BIT_CYCLES = 1024;          // one ACIA bit time at divide-by-64
constexpr uint32_t IKBD_CPU8_CLOCK = 8021247;
constexpr int IKBD_ABS_POSITION_DELAY = 10800; // the longest reply delay, of the absolute position
constexpr int IKBD_MAX_REPLY_DELAY = IKBD_ABS_POSITION_DELAY;
constexpr int IKBD_REPORT_VBL_MIN = 20;        // no reports until the 21st frame after a machine reset

// Reset-window flags
bool RelMouseInReset;   // 0x08 arrived while resetting
bool MouseOffSeen;      // 0x12 arrived since the last boot
bool JoystickOffSeen;   // 0x1A arrived since the last boot
bool BothReportsOn;     // a reset-time command pair enabled mouse and joystick reports together

// Uploaded programs: while LoadMemRemaining counts, received bytes are the
// program's, not commands. The write handler takes every byte from the CPU
// while an imitated program runs; the read handler reacts to ticks and keys.
using IkbdWriteFn = void (*)(uint8_t byte);
using IkbdReadFn = void (*)();
IkbdWriteFn IkbdWriteHandler = nullptr;
IkbdReadFn IkbdReadHandler = nullptr;
uint32_t IkbdCrc = 0xFFFFFFFF;
int32_t LoadMemRemaining = 0;
int32_t LoadMemTotal = 0;
int32_t ExeBootCount = 0; // bytes of the main program collected after Execute

IkbdKeyboardState &Kbd() { return IkbdKeyboard; }
IkbdProcessorState &Proc() { return IkbdProcessor; }

int FreeBytes() { return IKBD_OUTBUFFER_SIZE - IkbdKeyboard.OutCount; }

// A packet goes into the ring whole or not at all; an imitated program
// answers in place of every reply.
bool RoomFor(int bytes)
{
	if (FreeBytes() >= bytes)
		return true;
	LOG_TRACE(TRACE_IKBD_ACIA, "ikbd acia output buffer is full, can't send %d bytes VBL=%d HBL=%d\n", bytes,
	         VblCounter, nHBL);
	return false;
}
bool CanReply(int bytes) { return !IkbdExeMode && RoomFor(bytes); }

// Pseudo-random delay of a reply's first byte
int DrawDelay() { return static_cast<int>(HostRandom_Next() & 0x7FFF); }
int StatusDelay() { return 7000 + DrawDelay() % 500; }

bool Pressed(int32_t button) { return button != 0; }

void QueueBytes(const uint8_t *bytes, int count)
{
	for (int i = 0; i < count; i++)
		IKBD_QueueByte(bytes[i]);
}

/*-----------------------------------------------------------------------*/
/* Replies */

// 0xF6 and seven bytes; with the mouse off 0x88-0x8A send the header alone.
void SendStatusReply(const uint8_t *body, int body_size)
{
	if (!CanReply(8))
		return;
	IKBD_QueueByteDelayed(0xF6, StatusDelay());
	QueueBytes(body, body_size);
}
void SendStatusReply(uint8_t first)
{
	const uint8_t body[7] = {first, 0, 0, 0, 0, 0, 0};
	SendStatusReply(body, 7);
}

// Absolute position reply; the button bits say what changed since the last one.
void SendAbsMousePosition()
{
	IkbdProcessorState &p = Proc();
	const uint8_t now = static_cast<uint8_t>((Pressed(Kbd().LButton) ? 0x04 : 0x08) |
	                                         (Pressed(Kbd().RButton) ? 0x01 : 0x02));
	const uint8_t report = now & static_cast<uint8_t>(~p.AbsPrevButtons);
	p.AbsPrevButtons = now;
	if (CanReply(6)) {
		IKBD_QueueByteDelayed(0xF7, IKBD_ABS_POSITION_DELAY);
		const uint8_t body[5] = {report, static_cast<uint8_t>(p.AbsX >> 8), static_cast<uint8_t>(p.AbsX),
		                         static_cast<uint8_t>(p.AbsY >> 8), static_cast<uint8_t>(p.AbsY)};
		QueueBytes(body, 5);
	}
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_ReadAbsMousePos %d,%d 0x%X\n", p.AbsX, p.AbsY, report);
}

// Joystick 0 is sampled with the mouse off, or with the relative mouse
// when a reset-time command pair turned both reports on.
void SampleJoysticks()
{
	IkbdProcessorState &p = Proc();
	p.JoyData[1] = Joy_ReadPort(1);
	if (p.MouseMode == IKBD_MOUSE_OFF || (p.MouseMode == IKBD_MOUSE_RELATIVE && BothReportsOn))
		p.JoyData[0] = Joy_ReadPort(0);
	else
		p.JoyData[0] = 0;
}

void SendJoystickEvents()
{
	IkbdProcessorState &p = Proc();
	for (int i = 0; i < 2; i++) {
		if (p.JoyData[i] == p.JoyPrevData[i])
			continue;
		if (CanReply(2)) {
			IKBD_QueueByte(static_cast<uint8_t>(0xFE + i));
			IKBD_QueueByte(p.JoyData[i]);
		}
		p.JoyPrevData[i] = p.JoyData[i];
	}
}

void SendJoystickMonitor()
{
	const IkbdProcessorState &p = Proc();
	if (IkbdExeMode)
		return;
	IKBD_QueueByte(static_cast<uint8_t>((p.JoyData[0] & 0x80) >> 6 | p.JoyData[1] >> 7));
	IKBD_QueueByte(static_cast<uint8_t>(p.JoyData[0] << 4 | (p.JoyData[1] & 0x0F)));
}

/*-----------------------------------------------------------------------*/
/* Reset-time rules */

void EnableBothReports(bool joystick_too, const char *message)
{
	Proc().MouseMode = IKBD_MOUSE_RELATIVE;
	if (joystick_too)
		Proc().JoystickMode = IKBD_JOY_EVENT;
	BothReportsOn = true;
	LOG_TRACE(TRACE_IKBD_ALL, "%s", message);
}

constexpr const char *CANCEL_PAIR_MESSAGE = "ikbd cancel commands 0x12 and 0x1a received during reset, enabling "
                                            "joystick and mouse reporting at the same time\n";

/*-----------------------------------------------------------------------*/
/* Command handlers; parameter n is InBuffer[n] */

uint8_t Param(int n) { return Kbd().InBuffer[n]; }
int32_t ParamWord(int n) { return Param(n) << 8 | Param(n + 1); }

void IKBD_Cmd_Reset()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_Reset VBLs=%i framecyc=%i\n", VblCounter,
	         Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO));
	if (Param(1) == 0x01)
		IKBD_Boot(false);
}

void IKBD_Cmd_MouseAction()
{
	Proc().MouseAction = Param(1);
	Proc().AbsPrevButtons = 0x0A;
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_MouseAction %d\n", Proc().MouseAction);
}

void IKBD_Cmd_RelMouseMode()
{
	Proc().MouseMode = IKBD_MOUSE_RELATIVE;
	if (IkbdResetting)
		RelMouseInReset = true;
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_RelMouseMode\n");
}

void IKBD_Cmd_AbsMouseMode()
{
	Proc().AbsMaxX = ParamWord(1);
	Proc().AbsMaxY = ParamWord(3);
	Proc().MouseMode = IKBD_MOUSE_ABSOLUTE;
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_AbsMouseMode %d,%d\n", Proc().AbsMaxX, Proc().AbsMaxY);
}

void IKBD_Cmd_MouseCursorKeycodes()
{
	Proc().KeycodeDeltaX = Param(1);
	Proc().KeycodeDeltaY = Param(2);
	Proc().MouseMode = IKBD_MOUSE_KEYCODE;
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_MouseCursorKeycodes %d,%d\n", Param(1), Param(2));
}

void IKBD_Cmd_SetMouseThreshold()
{
	Proc().MouseThresholdX = Param(1);
	Proc().MouseThresholdY = Param(2);
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_SetMouseThreshold %d,%d\n", Param(1), Param(2));
}

void IKBD_Cmd_SetMouseScale()
{
	Proc().MouseScaleX = Param(1);
	Proc().MouseScaleY = Param(2);
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_SetMouseScale %d,%d\n", Param(1), Param(2));
}

void IKBD_Cmd_ReadAbsMousePos() { SendAbsMousePosition(); }

void IKBD_Cmd_SetInternalMousePos()
{
	Proc().AbsX = ParamWord(2);
	Proc().AbsY = ParamWord(4);
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_SetInternalMousePos %d,%d\n", Proc().AbsX, Proc().AbsY);
}

void IKBD_Cmd_SetYAxisDown()
{
	Proc().MouseYAxis = -1;
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_SetYAxisDown\n");
}

void IKBD_Cmd_SetYAxisUp()
{
	Proc().MouseYAxis = 1;
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_SetYAxisUp\n");
}

void IKBD_Cmd_StartKeyboardTransfer()
{
	Kbd().PauseOutput = 0;
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_StartKeyboardTransfer\n");
}

void IKBD_Cmd_TurnMouseOff()
{
	Proc().MouseMode = IKBD_MOUSE_OFF;
	MouseOffSeen = true;
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_TurnMouseOff\n");
	if (JoystickOffSeen && IkbdResetting)
		EnableBothReports(true, CANCEL_PAIR_MESSAGE);
}

void IKBD_Cmd_StopKeyboardTransfer()
{
	if (IkbdResetting) {
		LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_StopKeyboardTransfer ignored during ikbd reset\n");
		return;
	}
	Kbd().PauseOutput = 1;
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_StopKeyboardTransfer\n");
}

void IKBD_Cmd_ReturnJoystickAuto()
{
	Proc().JoystickMode = IKBD_JOY_EVENT;
	Proc().MouseMode = IKBD_MOUSE_OFF;
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_ReturnJoystickAuto\n");
	if (IkbdResetting && RelMouseInReset)
		EnableBothReports(false, "ikbd commands 0x08 and 0x14 received during reset, enabling joystick and "
		                         "mouse reporting at the same time\n");
	else if (IkbdResetting && MouseOffSeen)
		EnableBothReports(false, "ikbd commands 0x12 and 0x14 received during reset, enabling joystick and "
		                         "mouse reporting at the same time\n");
	// A stick that is not neutral is reported at once.
	Proc().JoyPrevData[0] = Proc().JoyPrevData[1] = 0;
	SampleJoysticks();
	SendJoystickEvents();
}

void IKBD_Cmd_StopJoystick()
{
	Proc().JoystickMode = IKBD_JOY_OFF;
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_StopJoystick\n");
}

void IKBD_Cmd_ReturnJoystick()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_ReturnJoystick\n");
	if (!CanReply(3))
		return;
	IKBD_QueueByteDelayed(0xFD, 7500 + DrawDelay() % 2500);
	IKBD_QueueByte(Joy_ReadPort(0));
	IKBD_QueueByte(Joy_ReadPort(1));
}

void IKBD_Cmd_SetJoystickMonitoring()
{
	const uint32_t rate = Param(1);
	Proc().JoystickMode = IKBD_JOY_MONITOR;
	Proc().MouseMode = IKBD_MOUSE_OFF;
	const uint32_t interval = rate != 0 ? rate * IKBD_CPU8_CLOCK / 100 : 80212;
	Kbd().AutoSendCycles = static_cast<int32_t>(interval);
	CycInt_AddRelative(Kbd().AutoSendCycles, CYCINT_CYCLES_CPU8, CYCINT_ID_IKBD_AUTOSEND);
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_SetJoystickMonitoring %d\n", rate);
}

void IKBD_Cmd_SetJoystickFireDuration()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_SetJoystickFireDuration (not implemented)\n");
}

void IKBD_Cmd_SetCursorForJoystick()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_SetCursorForJoystick (not implemented)\n");
}

void IKBD_Cmd_DisableJoysticks()
{
	Proc().JoystickMode = IKBD_JOY_OFF;
	JoystickOffSeen = true;
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_DisableJoysticks\n");
	if (MouseOffSeen && IkbdResetting)
		EnableBothReports(true, CANCEL_PAIR_MESSAGE);
}

bool IsBcd(uint8_t v) { return (v & 0x0F) <= 9 && (v >> 4) <= 9; }

void IKBD_Cmd_SetClock()
{
	for (int i = 0; i < 6; i++) {
		if (IsBcd(Param(1 + i)))
			IkbdSerial.Clock[i] = Param(1 + i);
	}
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_SetClock: %02x %02x %02x %02x %02x %02x\n", Param(1), Param(2), Param(3),
	         Param(4), Param(5), Param(6));
}

void IKBD_Cmd_ReadClock()
{
	const uint8_t *c = IkbdSerial.Clock;
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_ReadClock: %02x %02x %02x %02x %02x %02x\n", c[0], c[1], c[2], c[3], c[4],
	         c[5]);
	if (!CanReply(7))
		return;
	IKBD_QueueByteDelayed(0xFC, StatusDelay());
	QueueBytes(c, 6);
}

void IKBD_Cmd_LoadMemory()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_LoadMemory addr 0x%x count %d\n", ParamWord(1), Param(3));
	LoadMemRemaining = LoadMemTotal = Param(3);
	Crc32_Init(&IkbdCrc);
}

void IKBD_Cmd_ReadMemory()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_ReadMemory (not implemented)\n");
	SendStatusReply(0x20);
}

void IKBD_Cmd_Execute()
{
	const int addr = ParamWord(1);
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_Execute addr 0x%x\n", addr);
	if (IkbdWriteHandler) {
		LOG_TRACE(TRACE_IKBD_EXEC, "ikbd execute addr 0x%x using custom handler\n", addr);
		IkbdExeMode = 1;
	} else {
		LOG_TRACE(TRACE_IKBD_EXEC, "ikbd execute addr 0x%x ignored, no custom handler found\n", addr);
	}
}

void IKBD_Cmd_ReportMouseAction()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_ReportMouseAction\n");
	const uint8_t body[7] = {0x07, Proc().MouseAction, 0, 0, 0, 0, 0};
	SendStatusReply(body, 7);
}

void IKBD_Cmd_ReportMouseMode()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_ReportMouseMode\n");
	const IkbdProcessorState &p = Proc();
	switch (p.MouseMode) {
	case IKBD_MOUSE_RELATIVE:
		SendStatusReply(0x08);
		break;
	case IKBD_MOUSE_ABSOLUTE: {
		const uint8_t body[7] = {0x09, static_cast<uint8_t>(p.AbsMaxX >> 8), static_cast<uint8_t>(p.AbsMaxX),
		                         static_cast<uint8_t>(p.AbsMaxY >> 8), static_cast<uint8_t>(p.AbsMaxY), 0, 0};
		SendStatusReply(body, 7);
		break;
	}
	case IKBD_MOUSE_KEYCODE: {
		const uint8_t body[7] = {0x0A, p.KeycodeDeltaX, p.KeycodeDeltaY, 0, 0, 0, 0};
		SendStatusReply(body, 7);
		break;
	}
	default:
		SendStatusReply(nullptr, 0);
		break;
	}
}

void IKBD_Cmd_ReportMouseThreshold()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_ReportMouseThreshold\n");
	const uint8_t body[7] = {0x0B, static_cast<uint8_t>(Proc().MouseThresholdX),
	                         static_cast<uint8_t>(Proc().MouseThresholdY), 0, 0, 0, 0};
	SendStatusReply(body, 7);
}

void IKBD_Cmd_ReportMouseScale()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_ReportMouseScale\n");
	const uint8_t body[7] = {0x0C, static_cast<uint8_t>(Proc().MouseScaleX), static_cast<uint8_t>(Proc().MouseScaleY),
	                         0, 0, 0, 0};
	SendStatusReply(body, 7);
}

void IKBD_Cmd_ReportMouseVertical()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_ReportMouseVertical\n");
	SendStatusReply(Proc().MouseYAxis == -1 ? 0x0F : 0x10);
}

void IKBD_Cmd_ReportMouseAvailability()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_ReportMouseAvailability\n");
	SendStatusReply(Proc().MouseMode == IKBD_MOUSE_OFF ? 0x12 : 0x00);
}

void IKBD_Cmd_ReportJoystickMode()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_ReportJoystickMode\n");
	SendStatusReply(Proc().JoystickMode == IKBD_JOY_EVENT ? 0x14 : 0x15);
}

void IKBD_Cmd_ReportJoystickAvailability()
{
	LOG_TRACE(TRACE_IKBD_CMDS, "IKBD_Cmd_ReportJoystickAvailability\n");
	SendStatusReply(Proc().JoystickMode == IKBD_JOY_OFF ? 0x1A : 0x00);
}

struct IkbdCommandEntry {
	uint8_t command;
	uint8_t length; // bytes including the command byte
	void (*handler)();
};

constexpr IkbdCommandEntry IkbdCommands[] = {
	{0x80, 2, IKBD_Cmd_Reset},
	{0x07, 2, IKBD_Cmd_MouseAction},
	{0x08, 1, IKBD_Cmd_RelMouseMode},
	{0x09, 5, IKBD_Cmd_AbsMouseMode},
	{0x0A, 3, IKBD_Cmd_MouseCursorKeycodes},
	{0x0B, 3, IKBD_Cmd_SetMouseThreshold},
	{0x0C, 3, IKBD_Cmd_SetMouseScale},
	{0x0D, 1, IKBD_Cmd_ReadAbsMousePos},
	{0x0E, 6, IKBD_Cmd_SetInternalMousePos},
	{0x0F, 1, IKBD_Cmd_SetYAxisDown},
	{0x10, 1, IKBD_Cmd_SetYAxisUp},
	{0x11, 1, IKBD_Cmd_StartKeyboardTransfer},
	{0x12, 1, IKBD_Cmd_TurnMouseOff},
	{0x13, 1, IKBD_Cmd_StopKeyboardTransfer},
	{0x14, 1, IKBD_Cmd_ReturnJoystickAuto},
	{0x15, 1, IKBD_Cmd_StopJoystick},
	{0x16, 1, IKBD_Cmd_ReturnJoystick},
	{0x17, 2, IKBD_Cmd_SetJoystickMonitoring},
	{0x18, 1, IKBD_Cmd_SetJoystickFireDuration},
	{0x19, 7, IKBD_Cmd_SetCursorForJoystick},
	{0x1A, 1, IKBD_Cmd_DisableJoysticks},
	{0x1B, 7, IKBD_Cmd_SetClock},
	{0x1C, 1, IKBD_Cmd_ReadClock},
	{0x20, 4, IKBD_Cmd_LoadMemory},
	{0x21, 3, IKBD_Cmd_ReadMemory},
	{0x22, 3, IKBD_Cmd_Execute},
	{0x87, 1, IKBD_Cmd_ReportMouseAction},
	{0x88, 1, IKBD_Cmd_ReportMouseMode},
	{0x89, 1, IKBD_Cmd_ReportMouseMode},
	{0x8A, 1, IKBD_Cmd_ReportMouseMode},
	{0x8B, 1, IKBD_Cmd_ReportMouseThreshold},
	{0x8C, 1, IKBD_Cmd_ReportMouseScale},
	{0x8F, 1, IKBD_Cmd_ReportMouseVertical},
	{0x90, 1, IKBD_Cmd_ReportMouseVertical},
	{0x92, 1, IKBD_Cmd_ReportMouseAvailability},
	{0x94, 1, IKBD_Cmd_ReportJoystickMode},
	{0x95, 1, IKBD_Cmd_ReportJoystickMode},
	{0x99, 1, IKBD_Cmd_ReportJoystickMode},
	{0x9A, 1, IKBD_Cmd_ReportJoystickAvailability},
	{0xFF, 0, nullptr},
};

const IkbdCommandEntry *FindCommand(uint8_t command)
{
	for (const IkbdCommandEntry &row : IkbdCommands) {
		if (row.handler == nullptr)
			break;
		if (row.command == command)
			return &row;
	}
	return nullptr;
}

/*-----------------------------------------------------------------------*/
/* Mouse */

// Button states of a double click, by step.
constexpr uint8_t DoubleClickTable[12] = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};

// A requested double click starts where the button's recent history lets
// two full clicks be seen; a recent press counts as the first.
void RunDoubleClick(int32_t &button, int32_t &step, int32_t history)
{
	if (step == 1) {
		if ((history & 0x3F) == 0) {
			button = 1;
			step = 2;
		} else if ((history & 0x07) == 0) {
			button = 1;
			step = 9;
		} else if ((history & 0x03) == 0) {
			button = 0;
			step = 8;
		} else if ((history & 0x01) == 0) {
			button = 0;
			step = 7;
		} else {
			button = 0;
			step = 5;
		}
	} else if (step >= 2) {
		button = step < 12 ? DoubleClickTable[step] : 0;
		step++;
		if (step > 11) {
			step = 0;
			button = 0;
		}
	}
}

bool NewlyPressed(int32_t now, int32_t old) { return Pressed(now) && !Pressed(old); }
bool NewlyReleased(int32_t now, int32_t old) { return !Pressed(now) && Pressed(old); }

// Buttons as key codes 0x74/0xF4 (left) and 0x75/0xF5 (right); each pair
// needs 2 free bytes.
void SendButtonKeys()
{
	const IkbdKeyboardState &k = Kbd();
	if (!CanReply(2))
		return;
	if (NewlyPressed(k.LButton, k.OldLButton))
		IKBD_QueueByte(0x74);
	else if (NewlyReleased(k.LButton, k.OldLButton))
		IKBD_QueueByte(0xF4);
	if (NewlyPressed(k.RButton, k.OldRButton))
		IKBD_QueueByte(0x75);
	else if (NewlyReleased(k.RButton, k.OldRButton))
		IKBD_QueueByte(0xF5);
}

void RunMouseAction()
{
	IkbdKeyboardState &k = Kbd();
	IkbdProcessorState &p = Proc();
	if (p.MouseAction & 0x04) {
		SendButtonKeys();
		return;
	}
	bool applied = false;
	if (p.MouseAction & 0x01) {
		if (NewlyPressed(k.LButton, k.OldLButton)) {
			p.AbsPrevButtons = static_cast<uint8_t>((p.AbsPrevButtons & ~0x04) | 0x02);
			applied = true;
		}
		if (NewlyPressed(k.RButton, k.OldRButton)) {
			p.AbsPrevButtons = static_cast<uint8_t>((p.AbsPrevButtons & ~0x01) | 0x08);
			applied = true;
		}
	}
	if (p.MouseAction & 0x02) {
		if (NewlyReleased(k.LButton, k.OldLButton)) {
			p.AbsPrevButtons = static_cast<uint8_t>((p.AbsPrevButtons & ~0x08) | 0x01);
			applied = true;
		}
		if (NewlyReleased(k.RButton, k.OldRButton)) {
			p.AbsPrevButtons = static_cast<uint8_t>((p.AbsPrevButtons & ~0x02) | 0x04);
			applied = true;
		}
	}
	if (applied && p.MouseMode == IKBD_MOUSE_ABSOLUTE) {
		LOG_TRACE(TRACE_IKBD_CMDS, "Report ABS on MouseAction\n");
		SendAbsMousePosition();
	}
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void TakeMotion()
{
	IkbdProcessorState &p = Proc();
	p.MouseDeltaX = p.MouseDx;
	p.MouseDeltaY = p.MouseDy;
	p.MouseDx = p.MouseDy = 0;
	p.AbsX += p.MouseScaleX > 1 ? p.MouseScaleX * p.MouseDeltaX : p.MouseDeltaX;
	p.AbsX = Clamp(p.AbsX, 0, p.AbsMaxX);
	p.AbsY += (p.MouseScaleY > 1 ? p.MouseScaleY * p.MouseDeltaY : p.MouseDeltaY) * p.MouseYAxis;
	p.AbsY = Clamp(p.AbsY, 0, p.AbsMaxY);
}

bool ButtonsChanged()
{
	const IkbdKeyboardState &k = Kbd();
	return Pressed(k.LButton) != Pressed(k.OldLButton) || Pressed(k.RButton) != Pressed(k.OldRButton);
}

void KeepButtons()
{
	Kbd().OldLButton = Kbd().LButton;
	Kbd().OldRButton = Kbd().RButton;
}

// Motion beyond one packet's -128..127 goes out in further packets of the
// same tick.
void SendRelativeMouse()
{
	IkbdKeyboardState &k = Kbd();
	IkbdProcessorState &p = Proc();
	if (p.MouseDeltaX == 0 && p.MouseDeltaY == 0 && !ButtonsChanged())
		return;
	for (;;) {
		const int32_t dx = Clamp(p.MouseDeltaX, -128, 127);
		const int32_t dy = Clamp(p.MouseDeltaY, -128, 127);
		if (CanReply(3)) {
			IKBD_QueueByte(static_cast<uint8_t>(0xF8 | (Pressed(k.LButton) ? 2 : 0) | (Pressed(k.RButton) ? 1 : 0)));
			IKBD_QueueByte(static_cast<uint8_t>(dx));
			IKBD_QueueByte(static_cast<uint8_t>(dy * p.MouseYAxis));
		}
		p.MouseDeltaX -= dx;
		p.MouseDeltaY -= dy;
		if (p.MouseDeltaX == 0 && p.MouseDeltaY == 0)
			break;
		KeepButtons();
	}
	KeepButtons();
}

void QueueKeyPair(uint8_t make)
{
	if (CanReply(2)) {
		IKBD_QueueByte(make);
		IKBD_QueueByte(static_cast<uint8_t>(make | 0x80));
	}
}

// Motion as cursor key presses, one unit per axis and pass, at most ten
// passes per tick; what is left is replaced by the next tick's motion.
void SendKeycodeMouse()
{
	IkbdProcessorState &p = Proc();
	for (int pass = 0; pass < 10; pass++) {
		if (p.MouseDeltaX == 0 && p.MouseDeltaY == 0 && !ButtonsChanged())
			break;
		if (p.MouseDeltaX < 0) {
			QueueKeyPair(0x4B);
			p.MouseDeltaX++;
		} else if (p.MouseDeltaX > 0) {
			QueueKeyPair(0x4D);
			p.MouseDeltaX--;
		}
		if (p.MouseDeltaY < 0) {
			QueueKeyPair(0x48);
			p.MouseDeltaY++;
		} else if (p.MouseDeltaY > 0) {
			QueueKeyPair(0x50);
			p.MouseDeltaY--;
		}
		if (ButtonsChanged())
			SendButtonKeys();
		KeepButtons();
	}
}

// The port-1 joystick's second button presses space for one periodic tick.
void RunSpaceKey()
{
	if (SpaceKeyState != 1 && SpaceKeyState != 2)
		return;
	const bool press = SpaceKeyState == 1;
	IkbdKeyMatrix[0x39] = press ? 1 : 0;
	if (!IkbdExeMode && RoomFor(1))
		IKBD_QueueByte(press ? 0x39 : 0xB9);
	if (IkbdExeMode && IkbdReadHandler)
		IkbdReadHandler();
	SpaceKeyState = press ? 2 : 0;
}

/*-----------------------------------------------------------------------*/
/* Clock */

// BCD increment; `wrapped` when the tens digit ran past 9.
uint8_t BcdIncrement(uint8_t v, bool *wrapped)
{
	int w = v + 1;
	if (((v + 1) & 0x0F) >= 10)
		w += 6;
	*wrapped = (w >> 4) > 9;
	if (*wrapped)
		w += 0x60;
	return static_cast<uint8_t>(w);
}

// Days + 1 in BCD, by BCD month - 1 (no entries for 0x0A-0x0F).
constexpr uint8_t MonthLimit[18] = {0x32, 0x29, 0x32, 0x31, 0x32, 0x31, 0x32, 0x32, 0x31,
                                    0, 0, 0, 0, 0, 0, 0x32, 0x31, 0x32};

bool LeapYear(uint8_t year) { return (year & 0x10) == 0 ? (year & 3) == 0 : ((year + 10) & 3) == 0; }

// Month 0x00, as after a cold reset until the CPU sets the clock, has the
// limit of the months above 0x12.
uint8_t DayLimit(uint8_t month, uint8_t year)
{
	if (month == 0x02 && LeapYear(year))
		return 0x30;
	if (month >= 0x01 && month <= 0x12)
		return MonthLimit[month - 1];
	return 0x32;
}

// Seconds and minutes carry at 0x60; a value past the tens digit 9 wraps
// to 0 without a carry.
bool IncrementSixty(uint8_t &field)
{
	bool wrapped;
	const uint8_t v = BcdIncrement(field, &wrapped);
	if (wrapped) {
		field = v;
		return false;
	}
	if (v == 0x60) {
		field = 0;
		return true;
	}
	field = v;
	return false;
}

void AdvanceClockSecond()
{
	uint8_t *c = IkbdSerial.Clock; // year, month, day, hours, minutes, seconds
	bool wrapped;
	if (!IncrementSixty(c[5]) || !IncrementSixty(c[4]))
		return;
	uint8_t v = BcdIncrement(c[3], &wrapped);
	if (v != 0x24) {
		c[3] = v;
		return;
	}
	c[3] = 0;
	v = BcdIncrement(c[2], &wrapped);
	if (v != DayLimit(c[1], c[0])) {
		c[2] = v;
		return;
	}
	c[2] = 1;
	v = BcdIncrement(c[1], &wrapped);
	if (v != 0x13) {
		c[1] = v;
		return;
	}
	c[1] = 1;
	c[0] = BcdIncrement(c[0], &wrapped);
}

/*-----------------------------------------------------------------------*/
/* Uploaded programs */

// Known uploads are recognised in two stages: the small loader sent with
// LoadMemory, then the main program the loader itself receives after
// Execute. Each is imitated by the bytes its code would send.

void IKBD_CustomNoOp(uint8_t) {}
void IKBD_CustomNoRead() {}

// Motion of the current tick as one direction byte per axis
uint8_t FroggiesAxis(int32_t delta) { return delta < 0 ? 0x7A : delta > 0 ? 0x06 : 0x00; }
bool LeftButtonDown() { return (Kbd().LButton & 1) != 0; }
bool KeyHeld(uint8_t scancode) { return IkbdKeyMatrix[scancode] != 0; }

void IKBD_FroggiesWrite(uint8_t byte)
{
	if (byte & 0x80) {
		IKBD_Boot(false);
		return;
	}
	uint8_t y = FroggiesAxis(Proc().MouseDeltaY);
	uint8_t x = FroggiesAxis(Proc().MouseDeltaX);
	uint8_t b = LeftButtonDown() ? 0x80 : 0x00;
	if (KeyHeld(0x48))
		y |= 0x7A;
	if (KeyHeld(0x50))
		y |= 0x06;
	if (KeyHeld(0x4B))
		x |= 0x7A;
	if (KeyHeld(0x4D))
		x |= 0x06;
	if (KeyHeld(0x70)) // keypad 0 fires
		b = 0x80;
	if (byte == 1) {
		IKBD_QueueByte(y | b);
	} else if (byte == 4) {
		IKBD_QueueByteDelayed(0xFC, 7000);
		IKBD_QueueByte(b);
		IKBD_QueueByte(x | b);
		IKBD_QueueByte(y | b);
	}
}

// One byte per tick and key event: the cursor keys, Help and Space over
// joystick 1 (Space and fire share bit 7).
void IKBD_TransbeauceRead()
{
	uint8_t keys = 0;
	constexpr struct {
		uint8_t scancode, bit;
	} map[] = {{0x48, 0x01}, {0x50, 0x02}, {0x4B, 0x04}, {0x4D, 0x08}, {0x62, 0x40}, {0x39, 0x80}};
	for (const auto &m : map) {
		if (KeyHeld(m.scancode))
			keys |= m.bit;
	}
	IKBD_QueueByte(static_cast<uint8_t>(keys | (Joy_ReadPort(1) & 0x8F)));
}

// Every byte is answered with the button or the vertical motion.
void IKBD_DragonnelsWrite(uint8_t)
{
	const int32_t dy = Proc().MouseDeltaY;
	IKBD_QueueByte(LeftButtonDown() ? 0x80 : dy < 0 ? 0xFC : dy > 0 ? 0x04 : 0x00);
}

// The "Chaos A.D." program skips its first eight bytes, then answers 6081
// bytes each XORed with a repeating eight-byte key, and greets once per
// run. Its state outlives boots, resets and snapshots.
constexpr int CHAOS_SKIP = 8;
constexpr int CHAOS_ANSWERS = 6081;
constexpr uint32_t CHAOS_KEY[2] = {0x5AC3E117, 0x8D2B6F49};
struct ChaosState {
	int skip = CHAOS_SKIP;
	int answered = 0;
	int index = 0;      // into the key
	bool greeting = true;
} Chaos;

uint8_t ChaosKeyByte(int index) { return static_cast<uint8_t>(CHAOS_KEY[index / 4] >> (24 - 8 * (index % 4))); }

void IKBD_ChaosWrite(uint8_t byte)
{
	if (Chaos.skip > 0) {
		Chaos.skip--;
		return;
	}
	if (Chaos.answered < CHAOS_ANSWERS) {
		Chaos.answered++;
		IKBD_QueueByte(byte ^ ChaosKeyByte(Chaos.index));
		Chaos.index = (Chaos.index + 1) % 8;
		return;
	}
	if (byte == 0x08)
		IKBD_Boot(false);
}

void IKBD_ChaosRead()
{
	if (!Chaos.greeting)
		return;
	Chaos.greeting = false;
	IKBD_QueueByte(0xFE);
}

void IKBD_CustomBoot(uint8_t byte);

struct IkbdCustomProgram {
	uint32_t loader_crc;
	int32_t main_size;    // bytes of the main program
	uint32_t main_crc;
	IkbdWriteFn boot;     // collects the main program after Execute
	IkbdReadFn read;
	IkbdWriteFn write;
	const char *title;
};

constexpr IkbdCustomProgram CustomPrograms[] = {
	{0x2EFB11B1, 167, 0xE7110B6D, IKBD_CustomBoot, IKBD_CustomNoRead,    IKBD_FroggiesWrite,   "Froggies Over The Fence Main Menu"},
	{0xADB6B503, 165, 0x5617C33C, IKBD_CustomBoot, IKBD_TransbeauceRead, IKBD_CustomNoOp,      "Transbeauce 2 Main Menu"},
	{0x33C23CDF,  83, 0xDF3E5A88, IKBD_CustomBoot, IKBD_CustomNoRead,    IKBD_DragonnelsWrite, "Dragonnels Main Menu"},
	{0x9AD7FCDF, 109, 0xA11D8BE5, IKBD_CustomBoot, IKBD_ChaosRead,       IKBD_ChaosWrite,      "Chaos A.D."},
};

// The imitation answers from an empty ring.
void StartImitation(const IkbdCustomProgram &row)
{
	Kbd().OutHead = Kbd().OutTail = Kbd().OutCount = 0;
	IkbdReadHandler = row.read;
	IkbdWriteHandler = row.write;
}

// The main program is recognised by its length and CRC together.
void IKBD_CustomBoot(uint8_t byte)
{
	Crc32_AddByte(&IkbdCrc, byte);
	ExeBootCount++;
	LOG_TRACE(TRACE_IKBD_EXEC, "ikbd custom exe common boot write 0x%02x count %d crc=0x%x\n", byte, ExeBootCount,
	         IkbdCrc);
	for (const IkbdCustomProgram &row : CustomPrograms) {
		if (ExeBootCount != row.main_size || IkbdCrc != row.main_crc)
			continue;
		LOG_TRACE(TRACE_IKBD_EXEC, "ikbd custom exe common boot, uploaded code matches <%s>\n", row.title);
		StartImitation(row);
		return;
	}
}

// The last byte of a LoadMemory: a known loader arms its row's boot handler
// for Execute; any other upload disarms.
void LookUpLoadedProgram()
{
	for (const IkbdCustomProgram &row : CustomPrograms) {
		if (IkbdCrc != row.loader_crc)
			continue;
		LOG_TRACE(TRACE_IKBD_EXEC, "ikbd loadmemory %d bytes crc=0x%x matches <%s>\n", LoadMemTotal, IkbdCrc,
		         row.title);
		Crc32_Init(&IkbdCrc);
		ExeBootCount = 0;
		IkbdReadHandler = nullptr;
		IkbdWriteHandler = row.boot;
		return;
	}
	LOG_TRACE(TRACE_IKBD_EXEC, "ikbd loadmemory %d bytes crc=0x%x : unknown code\n", LoadMemTotal, IkbdCrc);
	IkbdReadHandler = nullptr;
	IkbdWriteHandler = nullptr;
}

// A snapshot taken while a program was imitated goes on with it, found by
// its main program's CRC; one taken while the main program was still
// arriving goes on with the controller's own firmware.
void ResumeUploadedProgram()
{
	if (!IkbdExeMode)
		return;
	for (const IkbdCustomProgram &row : CustomPrograms) {
		if (IkbdCrc == row.main_crc) {
			StartImitation(row);
			return;
		}
	}
	IkbdExeMode = 0;
}

/*-----------------------------------------------------------------------*/
/* Snapshot */

// Restored records are taken over only when they are ones a save could
// have written.
bool KeyboardValid(const IkbdKeyboardState &k)
{
	return k.OutHead >= 0 && k.OutHead < IKBD_OUTBUFFER_SIZE && k.OutTail >= 0 && k.OutTail < IKBD_OUTBUFFER_SIZE &&
	       k.OutCount >= 0 && k.OutCount <= IKBD_OUTBUFFER_SIZE &&
	       (k.OutHead + k.OutCount) % IKBD_OUTBUFFER_SIZE == k.OutTail && k.InCount >= 0 &&
	       k.InCount <= IKBD_INBUFFER_SIZE && k.LDoubleClick >= 0 && k.LDoubleClick <= 11 && k.RDoubleClick >= 0 &&
	       k.RDoubleClick <= 11 && k.AutoSendCycles > 0; // an interval of 0 would re-arm at once, for ever
}

bool Within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

bool ProcessorValid(const IkbdProcessorState &p)
{
	return p.MouseMode >= IKBD_MOUSE_OFF && p.MouseMode <= IKBD_MOUSE_KEYCODE &&
	       (p.JoystickMode == IKBD_JOY_OFF || p.JoystickMode == IKBD_JOY_EVENT || p.JoystickMode == IKBD_JOY_MONITOR) &&
	       p.MouseYAxis >= -1 && p.MouseYAxis <= 1 && // 0 before the first boot
	       // The commands set the scales from bytes and the maxima and the
	       // position from words; the motion of a tick scaled and added to
	       // the position must stay within 32 bits.
	       Within(p.MouseScaleX, 0, 0xFF) && Within(p.MouseScaleY, 0, 0xFF) && Within(p.AbsMaxX, 0, 0xFFFF) &&
	       Within(p.AbsMaxY, 0, 0xFFFF) && Within(p.AbsX, 0, 0xFFFF) && Within(p.AbsY, 0, 0xFFFF) &&
	       Within(p.MouseDx, -0xFFFF, 0xFFFF) && Within(p.MouseDy, -0xFFFF, 0xFFFF) &&
	       Within(p.MouseDeltaX, -0xFFFF, 0xFFFF) && Within(p.MouseDeltaY, -0xFFFF, 0xFFFF);
}

bool SerialValid(const IkbdSerialState &s)
{
	return s.tx_state >= 0 && s.tx_state <= 2 && s.rx_state >= 0 && s.rx_state <= 2 && s.TxBits <= 8 &&
	       s.RxBits <= 8 && s.tx_delay >= 0 && s.tx_delay <= IKBD_MAX_REPLY_DELAY / IKBD_BIT_CYCLES;
}

void InstallLineHooks()
{
	pAciaIkbd->get_line_rx = IKBD_SciTxBit;
	pAciaIkbd->set_line_tx = IKBD_SciRxBit;
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Start-up, reset, snapshot */

void IKBD_Init()
{
	LOG_TRACE(TRACE_IKBD_ALL, "ikbd init\n");
	InstallLineHooks();
}

void IKBD_Reset(bool cold)
{
	LOG_TRACE(TRACE_IKBD_ALL, "ikbd reset mode=%s\n", cold ? "cold" : "warm");
	IkbdSerialState &s = IkbdSerial;
	s.Status = IKBD_STATUS_TDRE;
	s.tx_state = 0;
	s.tsr = 0;
	s.TxBits = 0;
	s.tx_delay = 0;
	s.rx_state = 0;
	s.rsr = 0;
	s.RxBits = 0;
	IKBD_Boot(cold);
}

void IKBD_Boot(bool clear_all)
{
	LOG_TRACE(TRACE_IKBD_ALL, "ikbd boot rom clear_all=%s\n", clear_all ? "yes" : "no");
	IkbdKeyboardState &k = Kbd();
	IkbdProcessorState &p = Proc();
	if (clear_all) {
		memset(IkbdSerial.Clock, 0, sizeof IkbdSerial.Clock);
		IkbdSerial.ClockMicros = 0;
	}
	memset(IkbdKeyMatrix, 0, sizeof IkbdKeyMatrix);
	memset(k.HostKeyDown, 0, sizeof k.HostKeyDown);
	p.MouseMode = IKBD_MOUSE_RELATIVE;
	p.JoystickMode = IKBD_JOY_EVENT;
	p.AbsX = p.AbsY = 0;
	p.AbsMaxX = 320;
	p.AbsMaxY = 200;
	p.AbsPrevButtons = 0x0A;
	p.MouseDeltaX = p.MouseDeltaY = 0;
	p.MouseScaleX = p.MouseScaleY = 0;
	p.MouseThresholdX = p.MouseThresholdY = 1;
	p.MouseYAxis = 1;
	p.MouseAction = 0;
	p.JoyPrevData[0] = p.JoyPrevData[1] = 0;
	k.OutHead = k.OutTail = k.OutCount = 0;
	k.InCount = 0;
	k.PauseOutput = 0;
	k.LButton = k.RButton = k.OldLButton = k.OldRButton = 0;
	k.LDoubleClick = k.RDoubleClick = 0;
	k.LHistory = k.RHistory = 0;
	JoystickOffSeen = MouseOffSeen = BothReportsOn = RelMouseInReset = false;
	IkbdResetting = true;
	if (IkbdExeMode) {
		// A recognised program that has not been executed yet stays armed.
		LOG_TRACE(TRACE_IKBD_ALL, "ikbd custom exe off\n");
		LoadMemRemaining = 0;
		IkbdReadHandler = nullptr;
		IkbdWriteHandler = nullptr;
		IkbdExeMode = 0;
	}
	CycInt_AddRelative(IKBD_RESET_CYCLES, CYCINT_CYCLES_CPU8, CYCINT_ID_IKBD_RESET);
	k.AutoSendCycles = IKBD_AUTOSEND_CYCLES;
	if (!CycInt_IsActive(CYCINT_ID_IKBD_AUTOSEND))
		CycInt_AddRelative(k.AutoSendCycles, CYCINT_CYCLES_CPU8, CYCINT_ID_IKBD_AUTOSEND);
	LOG_TRACE(TRACE_IKBD_ALL, "ikbd reset done, starting reset timer\n");
}

void IKBD_Snapshot(bool save)
{
	if (save) {
		MemorySnapShot_Transfer(&IkbdKeyboard, sizeof IkbdKeyboard);
		MemorySnapShot_Transfer(&IkbdProcessor, sizeof IkbdProcessor);
		uint8_t flags[6] = {MouseOffSeen, JoystickOffSeen, IkbdResetting, BothReportsOn, RelMouseInReset, IkbdExeMode};
		MemorySnapShot_Transfer(flags, sizeof flags);
		MemorySnapShot_PutU32(IkbdCrc);
		MemorySnapShot_Transfer(&IkbdSerial, sizeof IkbdSerial);
		return;
	}
	IkbdKeyboardState k;
	IkbdProcessorState p;
	IkbdSerialState s;
	uint8_t flags[6];
	const bool complete = MemorySnapShot_Transfer(&k, sizeof k) && MemorySnapShot_Transfer(&p, sizeof p) &&
	                      MemorySnapShot_Transfer(flags, sizeof flags);
	const uint32_t crc = MemorySnapShot_GetU32();
	if (!complete || !MemorySnapShot_Transfer(&s, sizeof s))
		return;
	if (!KeyboardValid(k) || !ProcessorValid(p) || !SerialValid(s)) {
		MemorySnapShot_MarkFailed();
		return;
	}
	IkbdKeyboard = k;
	IkbdProcessor = p;
	IkbdSerial = s;
	MouseOffSeen = flags[0] != 0;
	JoystickOffSeen = flags[1] != 0;
	IkbdResetting = flags[2] != 0;
	BothReportsOn = flags[3] != 0;
	RelMouseInReset = flags[4] != 0;
	IkbdCrc = crc;
	IkbdExeMode = flags[5] != 0 ? 1 : 0;
	ResumeUploadedProgram();
	InstallLineHooks();
}

/*-----------------------------------------------------------------------*/
/* Serial link */

uint8_t IKBD_SciTxBit()
{
	IkbdSerialState &s = IkbdSerial;
	IkbdKeyboardState &k = Kbd();
	LOG_TRACE(TRACE_IKBD_ACIA, "ikbd acia tx_state=%d tx_delay=%d VBL=%d HBL=%d\n", s.tx_state, s.tx_delay,
	         VblCounter, nHBL);
	switch (s.tx_state) {
	case 1: {
		const uint8_t bit = s.tsr & 1;
		s.tsr >>= 1;
		if (--s.TxBits == 0)
			s.tx_state = 2;
		return bit;
	}
	case 2:
		s.tx_state = 0;
		return 1; // stop bit
	case 0:
		if (s.tx_delay > 0) {
			s.tx_delay--;
			return 1;
		}
		if (k.OutCount > 0 && !k.PauseOutput) {
			s.Tdr = k.OutBuffer[k.OutHead];
			k.OutHead = (k.OutHead + 1) % IKBD_OUTBUFFER_SIZE;
			k.OutCount--;
			s.Status &= static_cast<uint8_t>(~IKBD_STATUS_TDRE);
		}
		if (s.Status & IKBD_STATUS_TDRE)
			return 1; // idle line
		s.tsr = s.Tdr;
		s.TxBits = 8;
		s.Status |= IKBD_STATUS_TDRE;
		s.tx_state = 1;
		LOG_TRACE(TRACE_IKBD_ACIA, "ikbd acia prepare tx tsr=0x%02x size=%d VBL=%d HBL=%d\n", s.tsr, 8, VblCounter,
		         nHBL);
		return 0; // start bit
	default:
		return 1;
	}
}

void IKBD_SciRxBit(int level)
{
	IkbdSerialState &s = IkbdSerial;
	LOG_TRACE(TRACE_IKBD_ACIA, "ikbd acia rx_state=%d bit=%d VBL=%d HBL=%d\n", s.rx_state, level, VblCounter, nHBL);
	switch (s.rx_state) {
	case 0:
		if (level == 0) {
			s.rsr = 0;
			s.RxBits = 8;
			s.rx_state = 1;
			LOG_TRACE(TRACE_IKBD_ACIA, "ikbd acia prepare rx size=%d VBL=%d HBL=%d\n", 8, VblCounter, nHBL);
		}
		break;
	case 1:
		if (level)
			s.rsr |= 0x80;
		if (--s.RxBits != 0)
			s.rsr >>= 1;
		else
			s.rx_state = 2;
		break;
	case 2:
		if (level) {
			s.Status = static_cast<uint8_t>((s.Status & ~IKBD_STATUS_FE) | IKBD_STATUS_RDRF);
			s.rdr = s.rsr;
			LOG_TRACE(TRACE_IKBD_ACIA, "ikbd acia get_rx received rsr=0x%02x VBL=%d HBL=%d\n", s.rsr, VblCounter,
			         nHBL);
			IKBD_ReceiveByte(s.rdr);
		} else {
			s.Status |= IKBD_STATUS_FE;
			LOG_TRACE(TRACE_IKBD_ACIA, "ikbd acia get_rx framing error VBL=%d HBL=%d\n", VblCounter, nHBL);
		}
		s.rx_state = 0;
		break;
	default:
		break;
	}
}

/*-----------------------------------------------------------------------*/
/* Output ring */

void IKBD_QueueByteDelayed(uint8_t byte, int delay)
{
	if (IkbdResetting) {
		LOG_TRACE(TRACE_IKBD_ACIA, "ikbd is resetting, can't send byte=0x%02x VBL=%d HBL=%d\n", byte, VblCounter, nHBL);
		return;
	}
	if (pAciaIkbd->divider == 0) {
		LOG_TRACE(TRACE_IKBD_ACIA, "ikbd acia not initialized, can't send byte=0x%02x VBL=%d HBL=%d\n", byte,
		         VblCounter, nHBL);
		return;
	}
	if (delay > 0)
		IkbdSerial.tx_delay = delay / IKBD_BIT_CYCLES;
	IkbdKeyboardState &k = Kbd();
	if (k.OutCount == IKBD_OUTBUFFER_SIZE) {
		LOG_TRACE(TRACE_IKBD_ACIA, "ikbd acia output buffer is full, can't send %d bytes VBL=%d HBL=%d\n", 1,
		         VblCounter, nHBL);
		Log_Throttled(ikbd_lines, LOG_ERROR, "IKBD buffer is full, can't send 0x%02x!\n", byte);
		return;
	}
	k.OutBuffer[k.OutTail] = byte;
	k.OutTail = (k.OutTail + 1) % IKBD_OUTBUFFER_SIZE;
	k.OutCount++;
}

void IKBD_QueueByte(uint8_t byte) { IKBD_QueueByteDelayed(byte, 0); }

void IKBD_ReceiveByte(uint8_t byte)
{
	IkbdKeyboardState &k = Kbd();
	IkbdSerial.Status &= static_cast<uint8_t>(~IKBD_STATUS_RDRF);
	if (IkbdExeMode && IkbdWriteHandler) {
		IkbdWriteHandler(byte);
		return;
	}
	if (LoadMemRemaining > 0) {
		Crc32_AddByte(&IkbdCrc, byte);
		if (--LoadMemRemaining == 0)
			LookUpLoadedProgram();
		return;
	}
	if (k.InCount < IKBD_INBUFFER_SIZE)
		k.InBuffer[k.InCount++] = byte;
	const IkbdCommandEntry *row = FindCommand(k.InBuffer[0]);
	if (row == nullptr) {
		k.InCount = 0; // resynchronise on the next byte
		return;
	}
	if (k.InCount == row->length) {
		k.PauseOutput = 0; // every complete command resumes output
		row->handler();
		k.InCount = 0;
	}
}

void IKBD_SendKey(uint8_t scancode, bool pressed)
{
	if (Proc().JoystickMode == IKBD_JOY_MONITOR)
		return;
	IkbdKeyMatrix[scancode & 0x7F] = pressed ? 1 : 0;
	if (!IkbdExeMode && RoomFor(1))
		IKBD_QueueByte(pressed ? scancode : static_cast<uint8_t>(scancode | 0x80));
	if (IkbdExeMode && IkbdReadHandler)
		IkbdReadHandler();
}

void IKBD_RestartChaosForTest() { Chaos = ChaosState{}; }

/*-----------------------------------------------------------------------*/
/* Scheduler handlers and the frame tick */

void IKBD_ResetTimerHandler()
{
	LOG_TRACE(TRACE_IKBD_ALL, "ikbd reset timer completed, resuming ikbd processing VBLs=%i framecyc=%i\n",
	         VblCounter, Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO));
	CycInt_Acknowledge();
	IkbdResetting = false;
	RelMouseInReset = false;
	const int r = DrawDelay();
	if (!IkbdExeMode)
		IKBD_QueueByteDelayed(0xF1, r % 3000);
}

void IKBD_AutoSendHandler()
{
	// After a quit request (--run-vbls pauses the emulation first) the pump
	// would wait for host events; the quit ends the run instead.
	if (!QuitRequested)
		Main_PollHostEvents();
	CycInt_Acknowledge();
	if (QuitRequested) {
		CycInt_AddAbsolute(4, CYCINT_CYCLES_CPU, CYCINT_ID_NONE);
		M68000_SetSpecial(SPCFLAG_BRK);
		return;
	}
	IkbdKeyboardState &k = Kbd();
	IkbdProcessorState &p = Proc();
	CycInt_AddRelative(k.AutoSendCycles, CYCINT_CYCLES_CPU8, CYCINT_ID_IKBD_AUTOSEND);
	if (VblCounter <= IKBD_REPORT_VBL_MIN || IkbdResetting)
		return;

	SampleJoysticks();
	RunDoubleClick(k.LButton, k.LDoubleClick, k.LHistory);
	RunDoubleClick(k.RButton, k.RDoubleClick, k.RHistory);
	k.LHistory = static_cast<int32_t>(static_cast<uint32_t>(k.LHistory) << 1) | (k.LButton ? 1 : 0);
	k.RHistory = static_cast<int32_t>(static_cast<uint32_t>(k.RHistory) << 1) | (k.RButton ? 1 : 0);

	if (p.MouseMode == IKBD_MOUSE_OFF) {
		// The mouse buttons are the fire buttons of the two joysticks.
		if (k.RButton & 1)
			p.JoyData[1] |= 0x80;
		if (k.LButton & 1)
			p.JoyData[0] |= 0x80;
	} else if (p.JoyData[1] & 0x80) {
		// Joystick 1's fire is the right mouse button.
		p.JoyData[1] &= 0x7F;
		k.RButton |= 2;
	} else {
		k.RButton &= ~2;
	}
	RunMouseAction();
	TakeMotion();

	if (p.JoystickMode == IKBD_JOY_MONITOR) {
		SendJoystickMonitor();
		return;
	}
	if (p.JoystickMode == IKBD_JOY_EVENT)
		SendJoystickEvents();
	// An imitated program reads this tick's motion when the CPU's bytes
	// arrive between ticks: the reports it stands in for must not use it up.
	switch (IkbdExeMode ? IKBD_MOUSE_OFF : p.MouseMode) {
	case IKBD_MOUSE_RELATIVE:
		SendRelativeMouse();
		break;
	case IKBD_MOUSE_KEYCODE:
		SendKeycodeMouse();
		break;
	default:
		KeepButtons();
		break;
	}
	RunSpaceKey();
	if (IkbdExeMode && IkbdReadHandler)
		IkbdReadHandler();
}

void IKBD_ClockTick()
{
	// One frame at the video's nominal refresh rate (50, 60 or 71 Hz)
	const int refresh_rate = Main_GetVideoVblRate();
	IkbdSerial.ClockMicros += ClocksTimings_VblMicroseconds(Config.System.nModelType, refresh_rate);
	if (IkbdSerial.ClockMicros >= 1000000) {
		IkbdSerial.ClockMicros -= 1000000;
		AdvanceClockSecond();
	}
}

/*-----------------------------------------------------------------------*/
/* Host mouse input */

void IKBD_AddMouseMotion(int dx, int dy)
{
	Proc().MouseDx += dx;
	Proc().MouseDy += dy;
}

void IKBD_SetMouseButton(int button, bool pressed)
{
	IkbdKeyboardState &k = Kbd();
	switch (button) {
	case HOSTBUTTON_LEFT:
		if (!pressed)
			k.LButton &= ~1;
		else if (k.LDoubleClick == 0)
			k.LButton |= 1;
		break;
	case HOSTBUTTON_RIGHT:
		if (pressed)
			k.RButton |= 1;
		else
			k.RButton &= ~1;
		break;
	case HOSTBUTTON_MIDDLE:
		if (pressed)
			k.LDoubleClick = 1;
		break;
	case HOSTBUTTON_WHEELUP:
		IKBD_SendKey(0x48, pressed);
		break;
	case HOSTBUTTON_WHEELDOWN:
		IKBD_SendKey(0x50, pressed);
		break;
	default:
		break;
	}
}
