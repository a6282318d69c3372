// Stand-in frame copy: until the video's scanline events copy each shown
// line into the frame copy, the stand-in frame event fills it once per frame
// from the shifter's registers as last written (screen base, resolution,
// palette), so that the screen, screenshots and recordings show the
// machine's picture. No border tricks, no mid-frame changes.
#include "video/screenstandin.h"

#include <cstring>

#include "configuration.h"
#include "memory.h"
#include "video/screen.h"
#include "video/screenconvert.h"
#include "video/video.h"

namespace {

constexpr uint32_t SCREEN_BASE_HIGH = 0xFF8201;
constexpr uint32_t SCREEN_BASE_MID = 0xFF8203;
constexpr uint32_t SCREEN_BASE_LOW = 0xFF820D; // STE only
constexpr uint32_t SHIFT_MODE = 0xFF8260;
constexpr uint32_t PALETTE = 0xFF8240;
constexpr int DISPLAY_LINES = 200;
constexpr int LINE_BYTES = 160;
constexpr int MONO_BYTES = 400 * 80;

// Copies `count` bytes of emulated memory from `address`; every address
// wraps inside the 16 MB image, whatever base the guest set.
void CopyScreenBytes(uint8_t *dest, uint32_t address, int count)
{
	for (int i = 0; i < count; i++)
		dest[i] = AtariMemory[(address + static_cast<uint32_t>(i)) & (ATARI_MEMORY_SIZE - 1)];
}

} // namespace

uint32_t Screen_StandInScreenBase()
{
	const int model = Config.System.nModelType;
	uint32_t base = static_cast<uint32_t>(AtariMemory[SCREEN_BASE_HIGH]) << 16 |
		static_cast<uint32_t>(AtariMemory[SCREEN_BASE_MID]) << 8;
	if (model == MACHINE_STE || model == MACHINE_MEGA_STE)
		base |= AtariMemory[SCREEN_BASE_LOW] & 0xFE;
	return base;
}

void Screen_FillStandInFrameCopy()
{
	uint8_t *copy = FrameCopy.CurrentCopy;
	if (!copy)
		return;
	const uint32_t base = Screen_StandInScreenBase();
	const bool ste = Config.System.nModelType == MACHINE_STE || Config.System.nModelType == MACHINE_MEGA_STE;
	// The ST's palette registers hold 3 bits per component, the STE's 4.
	const uint16_t colour_mask = ste ? 0xFFF : 0x777;
	memset(LineFlagWords, 0, sizeof(LineFlagWords));
	for (int k = 0; k < 16; k++)
		LinePaletteTable[0][k] =
			static_cast<uint16_t>((AtariMemory[PALETTE + 2 * k] << 8 | AtariMemory[PALETTE + 2 * k + 1]) & colour_mask);

	if (Config.Screen.nMonitorType == MONITOR_TYPE_MONO) {
		// Bit 0 of colour 0 set: white paper, black ink; clear: inverted.
		const uint8_t paper = (LinePaletteTable[0][0] & 1) ? 255 : 0;
		ScreenConvert_SetPaletteEntry(0, paper, paper, paper);
		ScreenConvert_SetPaletteEntry(1, 255 - paper, 255 - paper, 255 - paper);
		CopyScreenBytes(copy, base, MONO_BYTES);
		return;
	}
	// Line 0 loads the whole palette; every line has the same resolution.
	const uint32_t resolution = (AtariMemory[SHIFT_MODE] & 3) == 1 ? 1u << 16 : 0;
	for (uint32_t &flags : LineFlagWords)
		flags = resolution;
	LineFlagWords[0] |= 0xFFFF;
	const int left = LeftBorderPixels / 2, right = RightBorderPixels / 2;
	const int line_bytes = left + LINE_BYTES + right;
	for (int line = 0; line < FRAME_COPY_LINES; line++) {
		uint8_t *dest = copy + LineByteOffsets[line];
		if (LineByteOffsets[line] + line_bytes > FRAME_COPY_BYTES)
			break;
		memset(dest, 0, static_cast<size_t>(line_bytes));
		const int display_line = line - FRAME_FIRST_DISPLAY_LINE;
		if (display_line >= 0 && display_line < DISPLAY_LINES)
			CopyScreenBytes(dest + left, base + static_cast<uint32_t>(display_line * LINE_BYTES), LINE_BYTES);
	}
}
