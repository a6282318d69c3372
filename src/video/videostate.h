// The ST/STE/TT beam model that the video's events, register handlers and
// scanline copy share: the timing sets, the frame geometry, the per-line
// records of the glue and the STE registers. Other components use
// video/video.h.
#pragma once

#include <cstdint>

#include "video/video.h"

// Timing constants of one kind of video chip, in 8 MHz cycles of a line
// (or lines of a frame). Fields the sets of the ST's wake-up states do not
// use hold 0.
struct ShifterTimingSet {
	const char *Name;
	int32_t RemoveLeftSteBase;  // STE: display start of a line without left border, less 16
	int32_t DeStartHi;          // display start of a high-resolution line; last cycle of a left-border removal
	int32_t BlankLineStart;     // a 60 Hz switch after this cycle and up to BlankLineEnd blanks the line
	int32_t BlankLineEnd;
	int32_t SteLeft60Limit;     // STE: last cycle at which 60 Hz still moves the display start
	int32_t DeStart60;          // display start of a 60 Hz line
	int32_t Right60Limit;       // 60 Hz before this cycle makes a 508-cycle line ending at DeEnd60
	int32_t SteNoDeLimit;       // STE: last cycle at which a write still cancels "no display"
	int32_t DeStart50;          // display start of a 50 Hz line
	int32_t DeEndHi;            // display end of a high-resolution line
	int32_t DeEnd60;            // display end of a 60 Hz line
	int32_t DeEnd50;            // display end of a 50 Hz line
	int32_t RemoveRightOffset;  // + line length: end of a line without right border
	int32_t EmptyLineOffset;    // + line length: empty-line trick against next line's left border
	int32_t VDeTopLimit;        // last cycle of the line before the display start that still moves it
	int32_t VDeBottomLimit;     // the same for the display end
	int32_t VDeStart50;         // first displayed line at 50 Hz
	int32_t VDeStart60;
	int32_t VDeStartHi;
	int32_t VDeEnd50;           // line after the last displayed line at 50 Hz
	int32_t VDeEnd60;
	int32_t VDeEndHi;
	int32_t VDeEndNoBottom50;   // display end with the lower border removed at 50 Hz
	int32_t VDeEndNoBottom60;   // display end of a 60 Hz frame leaving 60 Hz before the bottom
	int32_t RestartLine60;      // line on which the video counter is reloaded at 60 Hz
	int32_t RestartLine50;
	int32_t RestartCycle;       // cycle of that line at which the reload happens
	int32_t VblCycle;           // cycle of line 0 at which the end-of-frame event fires
	int32_t HblPos60;           // scanline event of a 60 Hz line
	int32_t HblPos50;
	int32_t HblPosHi;
};

constexpr int VIDEO_TIMING_SETS = 6;
enum VideoTimingIndex : int {
	VIDEO_TIMING_WS1, VIDEO_TIMING_WS2, VIDEO_TIMING_WS3, VIDEO_TIMING_WS4, VIDEO_TIMING_STE, VIDEO_TIMING_TT,
};
extern const ShifterTimingSet ShifterTimingSets[VIDEO_TIMING_SETS];
extern int TimingSetIndex;
extern const ShifterTimingSet *ActiveTimingSet;

// When a register was last written, on the beam
struct RegWriteStamp {
	int32_t Frame;      // VblCounter at the write; -1 = never
	int32_t FrameCycle;
	int32_t Line;
	int32_t LineCycle;  // in 8 MHz cycles
};

// What the glue decided for one scanline
struct GlueLineState {
	int32_t StartCycle;    // frame cycle at which the line began
	uint32_t BorderFlags;  // BORDER_* tricks seen on the line
	int32_t PixelShift;    // picture shift in pixels: < 0 left, > 0 right
	int32_t DeStart;       // display-enable start cycle; -1 undecided; 0 with DeEnd 0: no display
	int32_t DeEnd;         // display-enable end cycle
	int32_t Reserved;
};

constexpr int VIDEO_MAX_LINES = 501; // lines of a high-resolution frame

// The glue's frame: stored whole by the snapshot
struct GlueFrameState {
	int32_t NextHblPos;      // line cycle of the next scanline event
	int32_t Reserved;
	int32_t LastSyncValue;   // last accepted sync value (0 or 2); -1 after reset
	int32_t LastShifterRes;  // last accepted resolution (0-2); -1 after reset
	RegWriteStamp LastSync50Write, LastSync60Write;
	RegWriteStamp LastRes0Write, LastRes1Write, LastRes2Write;
	RegWriteStamp LastHScroll64Write, LastHScroll65Write;
	GlueLineState Lines[VIDEO_MAX_LINES];
};
static_assert(sizeof(GlueFrameState) == 12152, "the snapshot stores the frame block as 32-bit fields");
extern GlueFrameState GlueFrame;

// BorderFlags of a line
constexpr uint32_t BORDER_LEFT_OFF = 0x1;         // left border removed
constexpr uint32_t BORDER_LEFT_PLUS_2 = 0x2;      // display started at the 60 Hz position of a 50 Hz line
constexpr uint32_t BORDER_STOP_MIDDLE = 0x4;      // display ends at DeEndHi
constexpr uint32_t BORDER_RIGHT_MINUS_2 = 0x8;    // display ends at DeEnd60
constexpr uint32_t BORDER_RIGHT_OFF = 0x10;       // right border removed
constexpr uint32_t BORDER_RIGHT_OFF_FULL = 0x20;  // right border removed up to the line's end
constexpr uint32_t BORDER_MED_OVERSCAN = 0x40;    // medium-resolution overscan; byte offset in bits 20-23
constexpr uint32_t BORDER_LEFT_OFF_MED = 0x100;   // left border removed with a medium-resolution switch
constexpr uint32_t BORDER_LEFT_OFF_STE = 0x200;   // STE: left border removed 16 pixels earlier
constexpr uint32_t BORDER_NO_DE = 0x800;          // no display on the line
constexpr uint32_t BORDER_BLANK = 0x1000;         // blank line
constexpr uint32_t BORDER_EMPTY = 0x2000;         // empty line after an empty-line trick
constexpr uint32_t BORDER_EMPTY_RES3 = 0x4000;    // empty line made with resolution 3 before the sync
constexpr uint32_t BORDER_EMPTY_RES2 = 0x8000;    // empty line made with resolution 2 near the line end
constexpr int BORDER_MED_OFFSET_SHIFT = 20;
constexpr uint32_t BORDER_MED_OFFSET_MASK = 0xF << BORDER_MED_OFFSET_SHIFT;

// FrameBorderFlags
constexpr uint32_t FRAME_TOP_OFF = 0x1;
constexpr uint32_t FRAME_BOTTOM_OFF_50 = 0x2;
constexpr uint32_t FRAME_BOTTOM_OFF_60 = 0x4;
constexpr uint32_t FRAME_SHORT_BOTTOM = 0x8;
constexpr uint32_t FRAME_TOP_TOO_LATE = 0x10;

// Frame geometry, taken at frame start (LineCycleCount is at the CPU's clock)
extern int32_t FrameRefreshRate;  // 50, 60 or 71
extern int32_t FrameLineCount;    // 313, 263 or 501
extern int32_t LineCycleCount;    // cycles of the current line at the CPU's clock
extern int32_t FirstVisibleLine;  // first line handed to the converter
extern int32_t LastVisibleLine;   // line after the last one handed to it
extern int32_t EmptyLineCount;    // lines the display was pushed down by empty-line tricks
extern bool RestartPending;       // the next scanline event is the counter reload
extern uint32_t FrameVideoBase;   // screen base latched at frame start and at the counter reload
extern uint8_t *VideoCounterPtr;  // the video address counter, inside AtariMemory
// The counter as an emulated address (the screen base before the first frame)
uint32_t Video_CounterAddress();

// Palette and flags entries of the line being displayed
extern uint32_t *LineFlagsCursor;
extern uint16_t *LinePaletteCursor;

// STE registers beside the I/O image
extern uint8_t LineWidth;           // words added to the counter after each line
extern int32_t PendingLineWidth;    // -1 = none
extern uint8_t HScroll;             // fine scroll of the line being copied, 0-15
extern int32_t PendingHScroll;      // -1 = none
extern bool HScrollPrefetch;        // the fine scroll came through $ff8265
extern bool PendingHScrollPrefetch;
extern bool SteLeft16;              // the left border is 16 pixels wider
extern bool PendingSteLeft16;
extern uint8_t LastHScroll65Value;
extern int32_t CounterAddOffset;    // bytes added to the counter at the end of the line
extern uint32_t CounterNewPtr;      // new counter taken at the end of the line; 0 = none

// TT resolution and special bits kept by the snapshot
extern int32_t TTRes;
extern int32_t TTSpecialBits;

// Frame skipping and trace jitter
extern int32_t FrameSkips;
extern int32_t HblJitterIndex;
extern int32_t VblJitterIndex;

// Registers in the I/O image
constexpr uint32_t VIDEO_BASE_HIGH = 0xFF8201;
constexpr uint32_t VIDEO_BASE_MID = 0xFF8203;
constexpr uint32_t VIDEO_COUNTER_HIGH = 0xFF8205;
constexpr uint32_t VIDEO_COUNTER_MID = 0xFF8207;
constexpr uint32_t VIDEO_COUNTER_LOW = 0xFF8209;
constexpr uint32_t VIDEO_SYNC = 0xFF820A;
constexpr uint32_t VIDEO_BASE_LOW = 0xFF820D;
constexpr uint32_t VIDEO_LINE_WIDTH = 0xFF820F;
constexpr uint32_t VIDEO_PALETTE = 0xFF8240;
constexpr uint32_t VIDEO_SHIFT_MODE = 0xFF8260;
constexpr uint32_t VIDEO_TT_SHIFT_MODE = 0xFF8262;
constexpr uint32_t VIDEO_HSCROLL_64 = 0xFF8264;
constexpr uint32_t VIDEO_HSCROLL_65 = 0xFF8265;
constexpr uint32_t MFP_AER = 0xFFFA03;
constexpr uint32_t MFP_TBCR = 0xFFFA1B;

uint8_t &Video_IoByte(uint32_t address);
inline int Video_Resolution() { return Video_IoByte(VIDEO_SHIFT_MODE) & 3; }
inline bool Video_Sync50() { return (Video_IoByte(VIDEO_SYNC) & 2) != 0; }
bool Video_IsSte();       // STE or Mega STE
bool Video_IsStOrSte();   // ST, Mega ST, STE or Mega STE
bool Video_AboveMegaSt(); // STE and later machines: $ff820d takes part in the base

// Beam position of a register access, cycle in 8 MHz cycles
struct BeamPosition {
	int frame_cycle;
	int line;
	int line_cycle;
};
BeamPosition Video_WritePosition();
BeamPosition Video_ReadPosition();
// The screen base from $ff8201/$ff8203 (and $ff820d on the STE and later)
uint32_t Video_ScreenBaseFromRegisters();
// Schedules a video event at a cycle (at 8 MHz) of line `line`
void Video_ScheduleAtLinePosition(int id, int line, int position);
void Video_TraceLine(uint64_t flag, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Reads of guest memory to recognise a program: no bus error, no register touched
uint32_t Video_ProbeLong(uint32_t address);

// The end of the current line in the copy: deferred register values
void Video_CopyLine();
// The glue's decision for a write of the sync or shift-mode register
void Video_UpdateGlueState(int line, int pos, bool from_shift_mode);

// The Spectrum 512 colour-change log
constexpr int SPEC512_LINES = 502;
constexpr int SPEC512_ENTRIES = 129; // 128 positions of a line and the terminator
struct ColourChange {
	int32_t cycle;
	uint16_t colour;
	uint16_t index;
};
struct ColourChangeLogRecord {
	ColourChange Entries[SPEC512_LINES][SPEC512_ENTRIES];
	int32_t Count[SPEC512_LINES];
};
extern ColourChangeLogRecord ColourChangeLog;
extern int32_t Spec512WriteCount;
extern bool Spec512Active;
void Spec512_StartFrame();
void Spec512_StoreCyclePalette(uint16_t colour, uint32_t address);
