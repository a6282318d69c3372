// Keyboard processor (HD6301 in the keyboard) at the level of its command
// protocol: its serial link to the keyboard ACIA, the output ring, the
// commands and their replies, key codes, mouse, joystick and clock reports,
// its battery-less clock, and the imitation of a few known uploaded programs.
#pragma once

#include <cstdint>

// The keyboard processor's own serial interface, followed by its clock.
// Kept in snapshots as it lies in memory (little-endian host).
struct IkbdSerialState {
	uint8_t reserved;
	uint8_t Status;    // IKBD_STATUS_*
	uint8_t Tdr;       // next byte to shift out
	uint8_t rdr;       // last byte received
	int32_t tx_state;  // 0 idle, 1 data bits, 2 stop bit
	uint8_t tsr;       // transmit shift register
	uint8_t TxBits;    // data bits still to send
	int32_t tx_delay;  // idle bit times before the next byte leaves the ring
	int32_t rx_state;  // 0 waiting for a start bit, 1 data bits, 2 stop bit
	uint8_t rsr;       // receive shift register
	uint8_t RxBits;    // data bits still to receive
	uint8_t Clock[6];  // BCD year, month, day, hours, minutes, seconds
	uint64_t ClockMicros; // time gathered towards the clock's next second
};
constexpr uint8_t IKBD_STATUS_RDRF = 0x80; // a received byte waits
constexpr uint8_t IKBD_STATUS_FE = 0x40;   // the last byte had a framing error
constexpr uint8_t IKBD_STATUS_TDRE = 0x20; // nothing waits in Tdr

constexpr int IKBD_SCANCODE_COUNT = 115;   // ST scancodes 0..114
constexpr int IKBD_OUTBUFFER_SIZE = 1024;  // output ring towards the CPU
constexpr int IKBD_INBUFFER_SIZE = 8;      // command bytes

struct IkbdKeyboardState {
	uint8_t HostKeyDown[IKBD_SCANCODE_COUNT];  // 1 while a host key mapped to the scancode is held
	uint8_t OutBuffer[IKBD_OUTBUFFER_SIZE];
	int32_t OutHead;         // next byte to send
	int32_t OutTail;         // next free slot
	int32_t OutCount;        // bytes in the ring
	uint8_t PauseOutput;     // command 0x13: nothing leaves the ring
	uint8_t InBuffer[IKBD_INBUFFER_SIZE];
	int32_t InCount;         // command bytes received so far
	int32_t LButton, RButton;       // bit 0: host button; RButton bit 1: joystick 1 fire
	int32_t OldLButton, OldRButton; // states at the last report
	int32_t LDoubleClick, RDoubleClick; // step of a simulated double click
	int32_t LHistory, RHistory;     // one bit per periodic tick of the past states
	int32_t AutoSendCycles;  // interval of the periodic handler, 8 MHz cycles
};

struct IkbdProcessorState {
	int32_t AbsX, AbsY;           // absolute mouse position
	int32_t AbsMaxX, AbsMaxY;
	uint8_t AbsPrevButtons;       // button bits at the last absolute report
	int32_t MouseDx, MouseDy;     // host motion gathered since the last tick
	int32_t MouseDeltaX, MouseDeltaY; // motion reported this tick
	int32_t MouseScaleX, MouseScaleY;
	int32_t MouseThresholdX, MouseThresholdY; // stored and reported, not applied
	uint8_t KeycodeDeltaX, KeycodeDeltaY;     // stored and reported, not applied
	int32_t MouseYAxis;           // +1: Y 0 at the top, -1: at the bottom
	uint8_t MouseAction;          // bit 0 report on press, 1 on release, 2 buttons as keys
	uint8_t MouseActionPadding[3];
	uint8_t JoyData[2];           // ports 0 and 1 sampled this tick
	uint8_t JoyPrevData[2];       // as last reported in event mode
	int32_t MouseMode;            // IKBD_MOUSE_*
	int32_t JoystickMode;         // IKBD_JOY_*
};

constexpr int IKBD_MOUSE_OFF = 0;
constexpr int IKBD_MOUSE_RELATIVE = 1;
constexpr int IKBD_MOUSE_ABSOLUTE = 2;
constexpr int IKBD_MOUSE_KEYCODE = 3;
constexpr int IKBD_JOY_OFF = 0;      // also interrogation
constexpr int IKBD_JOY_EVENT = 4;
constexpr int IKBD_JOY_MONITOR = 5;

extern IkbdSerialState IkbdSerial;
extern IkbdKeyboardState IkbdKeyboard;
extern IkbdProcessorState IkbdProcessor;
extern uint8_t IkbdKeyMatrix[128];     // 1 while the ST key is down
extern uint8_t IkbdExeMode;            // an imitated uploaded program runs
extern uint8_t SpaceKeyState;          // 0 idle, 1 press space next tick, 2 release it

// Reset-window flags
extern bool IkbdResetting;             // from a boot to the end of its reset timer

// Start-up, reset, snapshot
void IKBD_Init();
void IKBD_Reset(bool cold);
void IKBD_Snapshot(bool save);

// Serial link: the keyboard ACIA calls each once per bit time
uint8_t IKBD_SciTxBit();               // level the keyboard drives on the ACIA's receive line
void IKBD_SciRxBit(int level);         // level of the ACIA's transmit line

// Keys and output
void IKBD_SendKey(uint8_t scancode, bool pressed);
void IKBD_QueueByte(uint8_t byte);
void IKBD_QueueByteDelayed(uint8_t byte, int delay);
void IKBD_ReceiveByte(uint8_t byte);
void IKBD_Boot(bool clear_all);

// Scheduler handlers and the frame tick
void IKBD_ResetTimerHandler();         // CYCINT_ID_IKBD_RESET: the end of a reset
void IKBD_AutoSendHandler();           // CYCINT_ID_IKBD_AUTOSEND: reports and the host event pump
void IKBD_ClockTick();                 // once per emulated frame: advances the keyboard's clock

// The imitated "Chaos A.D." upload keeps its state for the whole run;
// tests start it afresh.
void IKBD_RestartChaosForTest();

// Host mouse input (from the host event pump)
void IKBD_AddMouseMotion(int dx, int dy);
void IKBD_SetMouseButton(int button, bool pressed); // HOSTBUTTON_* numbering
