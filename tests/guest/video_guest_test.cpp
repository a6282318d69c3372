// Guest programs that make the classic border and palette tricks on the
// beam: the machine shows them the line flags, the bytes fetched per line
// and the video counter values the tricks produce.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <vector>

#include "cycint.h"
#include "cycles.h"
#include "memory.h"
#include "support/guestmachine.h"
#include "video/video.h"
#include "video/videostate.h"

namespace {

struct LineSeen {
	uint32_t flags = 0;  // the line's border flags at its scanline event
	uint32_t bytes = 0;  // bytes the line moved the video counter
	int de_start = 0, de_end = 0;
	int pixel_shift = 0;
	bool left16 = false; // the fine-scroll left+16 trick applies to the line
	uint32_t palette_flags = 0; // LineFlagWords bits 0-15
	uint16_t colour0 = 0;       // LinePaletteTable entry 0
	int log_count = 0, log_cycle = -1; // colour-change log of the line
	int sync60_cycle = -1, res2_cycle = -1; // where this line's writes fell
};
struct FrameSeen {
	LineSeen lines[313];
	uint32_t border_flags = 0;
	int display_end = 0;
};
std::map<int, FrameSeen> Frames;

CycIntHandler RealHbl, RealVbl;

void WatchHbl()
{
	if (RestartPending || nHBL >= 313) {
		RealHbl();
		return;
	}
	FrameSeen &f = Frames[VblCounter];
	LineSeen &l = f.lines[nHBL];
	const GlueLineState &r = GlueFrame.Lines[nHBL];
	l.flags = r.BorderFlags;
	l.de_start = r.DeStart;
	l.de_end = r.DeEnd;
	l.pixel_shift = r.PixelShift;
	l.left16 = SteLeft16;
	if (nHBL >= 34 && nHBL < 310) {
		l.palette_flags = LineFlagWords[nHBL - 34] & 0xFFFF;
		l.colour0 = LinePaletteTable[nHBL - 34][0];
	}
	if (GlueFrame.LastSync60Write.Frame == VblCounter && GlueFrame.LastSync60Write.Line == nHBL)
		l.sync60_cycle = GlueFrame.LastSync60Write.LineCycle;
	if (GlueFrame.LastRes2Write.Frame == VblCounter && GlueFrame.LastRes2Write.Line == nHBL)
		l.res2_cycle = GlueFrame.LastRes2Write.LineCycle;
	const uint8_t *before = VideoCounterPtr;
	RealHbl();
	l.bytes = static_cast<uint32_t>(VideoCounterPtr - before);
}

void WatchVbl()
{
	FrameSeen &f = Frames[VblCounter];
	f.border_flags = FrameBorderFlags;
	f.display_end = VideoDisplayEndLine;
	for (int l = 0; l < 313; l++) {
		f.lines[l].log_count = ColourChangeLog.Count[l];
		f.lines[l].log_cycle = ColourChangeLog.Count[l] > 0 ? ColourChangeLog.Entries[l][0].cycle : -1;
	}
	RealVbl();
}

class VideoGuest : public ::testing::Test {
protected:
	void SetUp() override
	{
		Frames.clear();
		RealHbl = CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_HBL, WatchHbl);
		RealVbl = CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, WatchVbl);
	}
	void TearDown() override
	{
		CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_HBL, RealHbl);
		CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, RealVbl);
	}
};

// borders_rom.s opens the right border on lines 74-83 (60 Hz at cycle
// 376), the left border on lines 84-93 (high resolution at cycle 4), both
// on lines 94-103 and the bottom border on line 262, in every frame of the
// default ST (WS1).
TEST_F(VideoGuest, BorderTricksOnEveryFrame)
{
	GuestMachine machine;
	machine.Cfg().System.nModelType = MACHINE_ST;
	machine.Cfg().System.VideoTiming = 1;
	ASSERT_TRUE(machine.BootRom("borders_rom"));
	machine.RunVbls(6);
	ASSERT_GE(machine.ReadLong(0x400), 4u) << "frames the program saw";

	struct {
		int first, last;
		uint32_t flags;
		uint32_t bytes;
		int de_start, de_end;
	} expected[] = {
		{63, 73, 0, 160, 56, 376},
		{74, 83, BORDER_RIGHT_OFF, 204, 56, 462},
		{84, 93, BORDER_LEFT_OFF, 186, 4, 376},
		{94, 103, BORDER_LEFT_OFF | BORDER_RIGHT_OFF, 230, 4, 462},
		{104, 261, 0, 160, 56, 376},
		{262, 262, BORDER_RIGHT_OFF, 204, 56, 462},
		// 60 Hz from its start: left+2 and right-2, 508 cycles
		{263, 263, BORDER_LEFT_PLUS_2 | BORDER_RIGHT_MINUS_2, 160, 52, 372},
		// the lower border: the display runs on to line 310
		{264, 309, 0, 160, 56, 376},
		{310, 312, 0, 0, 56, 376},
	};
	for (int frame = 1; frame <= 5; frame++) {
		SCOPED_TRACE(frame);
		const FrameSeen &f = Frames[frame];
		EXPECT_EQ(f.border_flags, FRAME_BOTTOM_OFF_50);
		EXPECT_EQ(f.display_end, 310);
		for (const auto &e : expected) {
			for (int l = e.first; l <= e.last; l++) {
				SCOPED_TRACE(l);
				ASSERT_EQ(f.lines[l].flags, e.flags);
				ASSERT_EQ(f.lines[l].bytes, e.bytes);
				ASSERT_EQ(f.lines[l].de_start, e.de_start);
				ASSERT_EQ(f.lines[l].de_end, e.de_end);
			}
		}
		EXPECT_EQ(f.lines[74].sync60_cycle, 376);
		EXPECT_EQ(f.lines[84].res2_cycle, 4);
	}
	// The counter's low byte as the program read it early in lines 64-263
	// moves by each line's bytes; on the lines without left border the
	// display has already fetched 6 bytes when it reads.
	const FrameSeen &last = Frames[5];
	for (int l = 64; l < 263; l++) {
		SCOPED_TRACE(l);
		const uint32_t i = static_cast<uint32_t>(l - 64);
		const uint8_t step = static_cast<uint8_t>(machine.ReadByte(0x1001 + i) - machine.ReadByte(0x1000 + i));
		const int early = l == 83 ? 6 : l == 103 ? -6 : 0;
		ASSERT_EQ(step, static_cast<uint8_t>(last.lines[l].bytes + early));
	}
}

// ste_rom.s on an STE: the 16-pixel-shorter left border on lines 74-83,
// the fine-scroll left+16 trick from line 95 to 104 and one colour 0 a line.
TEST_F(VideoGuest, SteLeftBorderFineScrollAndPalettePerLine)
{
	GuestMachine machine;
	machine.Cfg().System.nModelType = MACHINE_STE;
	machine.Cfg().Screen.nSpec512Threshold = 1;
	ASSERT_TRUE(machine.BootRom("ste_rom"));
	machine.RunVbls(6);
	ASSERT_GE(machine.ReadLong(0x400), 4u) << "frames the program saw";

	struct {
		int first, last;
		uint32_t flags;
		int pixel_shift;
		bool left16;
		uint32_t bytes;
		int de_start;
	} expected[] = {
		{64, 73, 0, 0, false, 160, 56},
		{74, 83, BORDER_LEFT_OFF_STE, -8, false, 180, 16},
		{84, 94, 0, 0, false, 160, 56},
		{95, 104, 0, 0, true, 168, 56},
		{105, 262, 0, 0, false, 160, 56},
	};
	for (int frame = 1; frame <= 5; frame++) {
		SCOPED_TRACE(frame);
		const FrameSeen &f = Frames[frame];
		for (const auto &e : expected) {
			for (int l = e.first; l <= e.last; l++) {
				SCOPED_TRACE(l);
				const LineSeen &seen = f.lines[l];
				ASSERT_EQ(seen.flags, e.flags);
				ASSERT_EQ(seen.pixel_shift, e.pixel_shift);
				ASSERT_EQ(seen.left16, e.left16);
				ASSERT_EQ(seen.bytes, e.bytes);
				ASSERT_EQ(seen.de_start, e.de_start);
				// The line's own colour, written at cycle 100, in its palette
				// row and, with its cycle, in the colour-change log.
				ASSERT_EQ(seen.palette_flags, 1u);
				ASSERT_EQ(seen.colour0, ((l - 64) * 0x111) & 0xFFF);
				ASSERT_EQ(seen.log_count, 1);
				ASSERT_EQ(seen.log_cycle, 100);
			}
		}
		EXPECT_EQ(f.lines[73].res2_cycle, 504) << "the high-resolution write ends the line before";
	}
	// The counter's low byte, read at the same cycle of every displayed
	// line, moves by each line's bytes.
	const FrameSeen &last = Frames[5];
	for (int l = 64; l < 262; l++) {
		SCOPED_TRACE(l);
		const uint32_t i = static_cast<uint32_t>(l - 64);
		const uint8_t step = static_cast<uint8_t>(machine.ReadByte(0x1001 + i) - machine.ReadByte(0x1000 + i));
		ASSERT_EQ(step, static_cast<uint8_t>(last.lines[l].bytes));
	}
}

} // namespace
