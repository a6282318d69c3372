// TT video: the shift mode register, the 256-entry palette with its ST
// window, and the whole-frame render. The TT picture is not built line by
// line: the end-of-frame event draws the frame from memory through the
// generic converter.
#include "video/ttvideo.h"

#include <cstdint>
#include <cstdio>

#include "configuration.h"
#include "iomem.h"
#include "log.h"
#include "video/screen.h"
#include "video/screenconvert.h"
#include "video/vdi.h"
#include "video/videostate.h"

bool TTPaletteSynced = false;

namespace {

// A guest may switch into an invalid mode again and again.
Log_Throttle tt_mode_lines = {"TT mode lines: further reports suppressed until the next reset."};

constexpr uint32_t TT_BANK = 0xFF8263;        // low byte of the shift mode register: bank in bits 0-3
constexpr uint32_t TT_PALETTE = 0xFF8400;     // 256 words
constexpr uint32_t TT_PALETTE_END = 0xFF8600;
constexpr uint32_t ST_WINDOW_END = VIDEO_PALETTE + 32;
constexpr int TT_SPECIAL_MASK = 0x90;         // bit 7 sample-and-hold, bit 4 grey
constexpr int TT_SAMPLE_HOLD = 0x80;
constexpr int TT_GREY = 0x10;

int LastTTHostRes = -1;     // the mode the host screen was last set up for
int LastTTSpecialBits = 0;  // TTSpecialBits at the last host palette update

// The TT modes' pictures; 3 and 5 are not modes of the TT.
struct TTMode {
	int width, height, planes, line_words;
};
constexpr TTMode TT_MODES[8] = {
	{320,  200, 4,  80}, // ST low
	{640,  200, 2,  80}, // ST medium
	{640,  400, 1,  40}, // ST high, or duochrome
	{0,      0, 0,   0},
	{640,  480, 4, 160}, // TT medium
	{0,      0, 0,   0},
	{1280, 960, 1,  80}, // TT high
	{320,  480, 8, 160}, // TT low
};

bool ValidMode(int res) { return res >= 0 && res < 8 && TT_MODES[res].planes != 0; }
const TTMode &ModeOf(int res) { return TT_MODES[ValidMode(res) ? res : 0]; }

int Bank() { return Video_IoByte(TT_BANK) & 0x0F; }

uint16_t ReadWord(uint32_t address)
{
	return static_cast<uint16_t>((Video_IoByte(address) << 8) | Video_IoByte(address + 1));
}

void WriteWord(uint32_t address, uint16_t value)
{
	Video_IoByte(address) = static_cast<uint8_t>(value >> 8);
	Video_IoByte(address + 1) = static_cast<uint8_t>(value);
}

// A TT colour (red in bits 8-11, blue in 0-3) in the ST/STE register
// format, whose lowest level bit is bit 3 of each nibble, and back.
uint16_t TTToSt(uint16_t v) { return static_cast<uint16_t>(((v & 0xEEE) >> 1) | ((v & 0x111) << 3)); }
uint16_t StToTT(uint16_t v) { return static_cast<uint16_t>(((v & 0x777) << 1) | ((v & 0x888) >> 3)); }

uint32_t TTEntry(int index) { return TT_PALETTE + 2 * static_cast<uint32_t>(index); }
uint32_t StRegister(int index) { return VIDEO_PALETTE + 2 * static_cast<uint32_t>(index & 15); }

// The words of the running access that lie in [first, end), as the even
// addresses of the registers they touch (a 68030 word access may be odd).
template <typename Each>
void ForEachWordOfAccess(uint32_t first, uint32_t end, Each each)
{
	const uint32_t from = IoAccessBaseAddress & ~1u, to = IoAccessBaseAddress + IoMemAccessSize;
	for (uint32_t a = from; a < to; a += 2)
		if (a >= first && a < end)
			each(a);
}

void CopyBankToStWindow()
{
	const int first = 16 * Bank();
	for (int i = 0; i < 16; i++)
		WriteWord(StRegister(i), TTToSt(ReadWord(TTEntry(first + i))));
}

void SetHostColour(int host_index, uint16_t colour)
{
	uint8_t r, g, b;
	if (TTSpecialBits & TT_GREY) {
		r = g = b = static_cast<uint8_t>(colour);
	} else {
		r = static_cast<uint8_t>(17 * ((colour >> 8) & 0xF));
		g = static_cast<uint8_t>(17 * ((colour >> 4) & 0xF));
		b = static_cast<uint8_t>(17 * (colour & 0xF));
	}
	ScreenConvert_SetPaletteEntry(static_cast<uint8_t>(host_index), r, g, b);
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Registers */

void Video_WriteTTShiftMode()
{
	const uint8_t value = Video_IoByte(VIDEO_TT_SHIFT_MODE);
	TTSpecialBits = value & TT_SPECIAL_MASK;
	TTRes = value & 7;
	ScreenConvert_SetSampleHold((TTSpecialBits & TT_SAMPLE_HOLD) != 0);
	if (TTRes <= 2) {
		// The ST modes go through the ST shift mode register as well.
		Video_IoByte(VIDEO_SHIFT_MODE) = static_cast<uint8_t>(TTRes);
		Video_WriteShiftMode();
		Video_IoByte(VIDEO_TT_SHIFT_MODE) = static_cast<uint8_t>(TTSpecialBits | TTRes);
	}
	CopyBankToStWindow();
	TTPaletteSynced = false;
}

void Video_WriteTTPalette()
{
	const int bank = Bank();
	ForEachWordOfAccess(TT_PALETTE, TT_PALETTE_END, [bank](uint32_t a) {
		const int index = static_cast<int>(a - TT_PALETTE) / 2;
		if (index / 16 == bank)
			WriteWord(StRegister(index), TTToSt(ReadWord(a)));
	});
	TTPaletteSynced = false;
}

void Video_WriteSTPaletteOnTT()
{
	// A byte write changes the register image only.
	if (IoMemAccessSize == 1)
		return;
	const int first = 16 * Bank();
	ForEachWordOfAccess(VIDEO_PALETTE, ST_WINDOW_END, [first](uint32_t a) {
		const uint16_t value = ReadWord(a) & 0xFFF;
		WriteWord(a, value);
		WriteWord(TTEntry(first + static_cast<int>(a - VIDEO_PALETTE) / 2), StToTT(value));
	});
	TTPaletteSynced = false;
}

/*-----------------------------------------------------------------------*/
/* Modes and frames */

void Video_GetTTResolution(int *width, int *height, int *planes)
{
	const TTMode &m = ModeOf(TTRes);
	*width = m.width;
	*height = m.height;
	*planes = m.planes;
}

void Video_SetTTResolution(int res) { TTRes = res; }

void Video_UpdateTTPalette(int planes)
{
	if (TTRes == 6 || (VdiMode && planes == 1)) {
		ScreenConvert_SetPaletteEntry(0, 255, 255, 255);
		ScreenConvert_SetPaletteEntry(1, 0, 0, 0);
	} else if (planes == 1) {
		// Duochrome: entries 254 and 255 are the two colours, and bit 9 of
		// entry 0 says which of them pixel value 0 shows.
		const int inverse = (ReadWord(TTEntry(0)) >> 9) & 1;
		SetHostColour(inverse, ReadWord(TTEntry(254)));
		SetHostColour(inverse ^ 1, ReadWord(TTEntry(255)));
	} else {
		const int count = 1 << planes;
		const int first = count <= 16 ? 16 * Bank() : 0;
		for (int i = 0; i < count; i++)
			SetHostColour(i, ReadWord(TTEntry(first + i)));
	}
	LastTTSpecialBits = TTSpecialBits;
	TTPaletteSynced = true;
}

void Video_RenderTTFrame()
{
	if (!HostScreen.Surface)
		return;
	const TTMode &m = ModeOf(TTRes);
	bool reload = !TTPaletteSynced || TTSpecialBits != LastTTSpecialBits;
	if (TTRes != LastTTHostRes) {
		// Said once when the mode is entered, not at every frame it shows.
		if (!ValidMode(TTRes))
			Log_Throttled(tt_mode_lines, LOG_WARN, "TT res error!\n");
		Screen_SetupMode(m.width, m.height, Config.Screen.nForceBpp, false);
		LastTTHostRes = TTRes;
		reload = reload || m.planes == 1;
	}
	if (reload)
		Video_UpdateTTPalette(m.planes);
	ScreenConvert_RenderFrame(FrameVideoBase, m.width, m.height, m.planes, m.line_words, 0, 0, 0, 0);
}

/*-----------------------------------------------------------------------*/
/* Reset and snapshot */

void Video_ResetTT()
{
	TTSpecialBits = 0;
	LastTTSpecialBits = 0;
	ScreenConvert_SetSampleHold(false);
	TTPaletteSynced = false;
}

void Video_RestoredTT()
{
	ScreenConvert_SetSampleHold((TTSpecialBits & TT_SAMPLE_HOLD) != 0);
	TTPaletteSynced = false;
	LastTTHostRes = -1;
}
