// Status bar: a grey strip below the emulated screen whose first row shows a
// message (queued messages newest first, else the machine text) and whose
// second row shows the drive lights, the floppy controller's state, the
// frame-skip count and the recording light.
#include "video/statusbar.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"
#include "host/hostclock.h"
#include "main.h"
#include "memory.h"
#include "tos.h"
#include "sound/sound.h"
#include "storage/fdc.h"
#include "video/avirecord.h"
#include "video/videostate.h"
#include "video/screen.h"
#include "video/textfont.h"

namespace {

constexpr int MESSAGE_MAX_CHARS = 60;
constexpr uint32_t DEFAULT_MESSAGE_MS = 2500;
constexpr uint32_t HD_LED_MS = 500;
constexpr int FLOPPY_TEXT_BYTES = 20;

// Expiry is set when the message is first drawn, so a message still waiting behind a newer one
// loses none of its time. Once set it keeps running even while a newer message covers it: shown at
// 1000 for 2500 ms, it ends at 3500, and if uncovered at 4500 it is drawn once more and dropped by
// the next update.
struct StatusbarMessage {
	char Text[64];
	uint32_t Timeout; // ms the message stays; 0 = forever
	uint32_t Expiry;  // tick count at which it ends; 0 until first shown
	bool Shown;
};

// State is what was last requested and DrawnState what the bar shows; Statusbar_Update repaints a
// light when the two differ. X is the column Statusbar_Init chose for the light.
struct DriveLight {
	DriveLedState State;
	DriveLedState DrawnState;
	uint32_t Expiry; // 0 = never
	int X;
};

int BarHeight = 0;
int ScreenHeight = 0;
DriveLight Lights[3]; // floppy A, floppy B, hard disk

// Queued messages, the newest last; below them the permanent machine text.
std::vector<StatusbarMessage> Messages;
// The timeout of 0 keeps Expiry at 0, so this entry never counts as expired. Statusbar_Update
// relies on that when it pops the head without testing for an empty queue.
StatusbarMessage MachineText{{}, 0, 0, false};

// Statusbar_Update goes to 1 when it draws the light, Statusbar_RestoreOverlay goes from 1 to 2,
// and the next update either draws the light again or reports the area once and returns to 0.
int OverlayState = 0; // 0 not drawn, 1 drawn over the picture, 2 picture restored (one more update)
SDL_Surface *OverlayBackup = nullptr;

char LastFloppyText[FLOPPY_TEXT_BYTES];
int LastFrameSkips = 0;
bool LastFastForward = false;
bool RecordingShown = false;

// LedRect is shared by the three drive lights: y and size stay as laid out, and x is moved to the
// light being drawn.
SDL_Rect BarRect, MessageRect, FloppyTextRect, FrameSkipRect, LedRect, RecLedRect, OverlayRect;
SDL_Rect Reported; // the rectangle Statusbar_Update hands back

// LedColour is indexed by DriveLedState, so its size must cover the three LED_STATE values.
uint32_t LedColour[3], FrameColour, RecOffColour, RecOnColour, GreyColour, OverlayRecColour;
TextFontSize Font = TextFontSize::Small;
int FontW = 5, FontH = 8;

StatusbarMessage &Head() { return Messages.empty() ? MachineText : Messages.back(); }

void Fill(SDL_Surface *surface, const SDL_Rect &rect, uint32_t colour)
{
	// SDL_FillRect takes a writable rectangle and may store the clipped area in it, so a copy
	// keeps the layout rectangles intact.
	SDL_Rect r = rect;
	SDL_FillRect(surface, &r, colour);
}

void DrawText(SDL_Surface *surface, int x, int y, const char *text)
{
	TextFont_DrawText(surface, Font, x, y, text, FrameColour);
}

// Drawn with a black frame one pixel larger on every side.
void DrawLight(SDL_Surface *surface, const SDL_Rect &light, uint32_t colour)
{
	// The frame is painted when the bar is laid out. Later colour changes fill just the inner
	// rectangle and leave it standing.
	const SDL_Rect frame = {static_cast<Sint16>(light.x - 1), static_cast<Sint16>(light.y - 1),
				static_cast<Uint16>(light.w + 2), static_cast<Uint16>(light.h + 2)};
	Fill(surface, frame, FrameColour);
	Fill(surface, light, colour);
}

// The floppy controller's state text.
void GetFloppyText(char *buffer, int size)
{
	if (size > 0)
		FDC_GetStatusBarText(buffer, size);
}

// Any sound or AVI recording running.
bool AnyRecording() { return Avi_IsRecording() || Sound_IsRecording(); }

void DrawFrameSkips(SDL_Surface *surface, int skips, bool fast_forward)
{
	char text[8];
	// One character is kept for the count, so 10 or more shows as X. The longest text, "X >>", has
	// four characters, the width reserved in FrameSkipRect.
	snprintf(text, sizeof(text), "%c%s", skips >= 10 ? 'X' : static_cast<char>('0' + skips), fast_forward ? " >>" : "");
	Fill(surface, FrameSkipRect, GreyColour);
	DrawText(surface, FrameSkipRect.x, FrameSkipRect.y, text);
}

SDL_Rect Rect(int x, int y, int w, int h)
{
	// A negative size becomes 0 because the unsigned 16-bit fields would turn -1 into 65535.
	return {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w < 0 ? 0 : w),
		static_cast<Uint16>(h < 0 ? 0 : h)};
}

const SDL_Rect *Report(const SDL_Rect &rect)
{
	// The copy stays valid after LedRect moves on to another light, but the next report overwrites
	// it, so a caller must use the returned rectangle before updating again.
	Reported = rect;
	return &Reported;
}

// The name of the ST's active video timing set (its wake-up state).
const char *StTimingName() { return ActiveTimingSet->Name; }

} // namespace

int Statusbar_GetHeightForSize(int width, int height)
{
	if (!Config.Screen.bShowStatusbar)
		return 0;
	// These heights are two rows of glyph height plus 2: 2 x (8 + 2) = 20 and 2 x (16 + 2) = 36. A
	// 640 x 400 picture gets 36, a 640 x 200 one 20.
	return width < 640 || height < 384 ? 20 : 36;
}

int Statusbar_SetHeight(int width, int height)
{
	// Statusbar_Init reads both values to place the bar, so this has to run before it whenever the
	// picture size changes.
	ScreenHeight = height;
	BarHeight = Statusbar_GetHeightForSize(width, height);
	return BarHeight;
}

int Statusbar_GetHeight() { return BarHeight; }

void Statusbar_Init(SDL_Surface *surface)
{
	if (!surface)
		return;
	const int w = surface->w, h = surface->h;
	const SDL_PixelFormat *fmt = surface->format;
	LedColour[LED_STATE_OFF] = SDL_MapRGB(fmt, 0, 64, 0);
	LedColour[LED_STATE_ON] = SDL_MapRGB(fmt, 0, 192, 0);
	LedColour[LED_STATE_ON_BUSY] = SDL_MapRGB(fmt, 0, 224, 0);
	FrameColour = SDL_MapRGB(fmt, 0, 0, 0);
	RecOffColour = SDL_MapRGB(fmt, 64, 0, 0);
	RecOnColour = SDL_MapRGB(fmt, 224, 0, 0);
	OverlayRecColour = RecOnColour;
	GreyColour = SDL_MapRGB(fmt, 192, 192, 192);
	for (DriveLight &light : Lights)
		light = {LED_STATE_OFF, LED_STATE_OFF, 0, 0};

	// The corner light is laid out before the early returns below, since it is used exactly when
	// there is no bar. On a 640 x 400 surface it is 16 x 8 pixels at (620, 4), which leaves 4
	// pixels to the right edge.
	OverlayRect = Rect(w - (5 * (h / 50)) / 2, h / 100, 2 * (h / 50), h / 50);
	OverlayState = 0;
	// The saved background must match the overlay's size at this layout.
	if (OverlayBackup && (OverlayBackup->w != OverlayRect.w || OverlayBackup->h != OverlayRect.h)) {
		SDL_FreeSurface(OverlayBackup);
		OverlayBackup = nullptr;
	}

	// A surface too low for picture and bar together gets no bar; with BarHeight at 0,
	// Statusbar_Update takes the corner-light branch.
	if (ScreenHeight + BarHeight > h) {
		BarHeight = 0;
		return;
	}
	if (BarHeight == 0)
		return;

	// The dialogs' glyphs and their rule (SDLGUI_SetScreen): the big font
	// from 640 x 400 up.
	Font = TextFont_ForSurface(surface);
	const TextFontCell cell = TextFont_CellSize(Font);
	FontW = cell.w;
	FontH = cell.h;
	const int row = FontH + 2;
	// Spare lines below the bar are absorbed by moving it to the bottom edge and sizing it for the
	// chosen font. ScreenHeight then means the bar's top row, which the positions below build on.
	if (h > ScreenHeight + BarHeight) {
		BarHeight = 2 * row;
		ScreenHeight = h - BarHeight;
	}

	BarRect = Rect(0, h - BarHeight, w, BarHeight);
	Fill(surface, BarRect, GreyColour);
	MessageRect = Rect(FontW, ScreenHeight + row / 2 - FontH / 2, w - FontW, FontH);
	for (StatusbarMessage &m : Messages)
		m.Shown = false;
	// The grey fill wiped the message row, so clearing Shown makes the next update draw the head
	// again. Expiry is left alone, so a message does not gain time from a new layout.
	MachineText.Shown = false;

	const int text_y = ScreenHeight + row + row / 2 - FontH / 2;
	const int led_w = FontH / 2, led_h = FontH - 4;
	const int led_y = ScreenHeight + row + row / 2 - (FontH - 4) / 2;
	LedRect = Rect(0, led_y, led_w, led_h);
	int x = FontW;
	static constexpr const char *labels[3] = {"A:", "B:", "HD:"};
	for (int i = 0; i < 3; i++) {
		DrawText(surface, x, text_y, labels[i]);
		// With a 5 x 8 font the lights are 4 wide: x starts at 5, "A:" takes 10 plus a gap of 2,
		// the light sits at 17 and the next label starts at 26.
		x += static_cast<int>(strlen(labels[i])) * FontW + FontW / 2;
		LedRect.x = static_cast<Sint16>(x);
		DrawLight(surface, LedRect, LedColour[LED_STATE_OFF]);
		Lights[i].X = x;
		x += led_w + FontW;
	}

	GetFloppyText(LastFloppyText, FLOPPY_TEXT_BYTES);
	DrawText(surface, x, text_y, LastFloppyText);
	FloppyTextRect = Rect(x, text_y, static_cast<int>(strlen(LastFloppyText)) * FontW + FontW / 2, FontH);

	DrawText(surface, w - 15 * FontW, text_y, "FS:");
	// The value starts half a cell after "FS:". With 5-pixel cells it spans w - 58 to w - 38,
	// clear of "REC:", which starts at w - 32.
	FrameSkipRect = Rect(w - 12 * FontW + FontW / 2, text_y, 4 * FontW, FontH);
	DrawText(surface, FrameSkipRect.x, FrameSkipRect.y, Config.System.bFastForward ? "0 >>" : "0");
	LastFrameSkips = 0;
	LastFastForward = Config.System.bFastForward;

	const int rec_x = w - FontW - led_w;
	RecLedRect = Rect(rec_x, led_y, led_w, led_h);
	DrawText(surface, (rec_x - 1) - 4 * FontW - FontW / 2, text_y, "REC:");
	DrawLight(surface, RecLedRect, RecOffColour);
	RecordingShown = false;

	Screen_UpdateArea(&BarRect, false);
}

void Statusbar_AddMessage(const char *text, int milliseconds)
{
	if (!Config.Screen.bShowStatusbar)
		return;
	StatusbarMessage m{};
	// Longer text is cut to 60 characters plus the terminator, and a null text becomes an empty
	// message, which blanks the row while it lasts.
	snprintf(m.Text, MESSAGE_MAX_CHARS + 1, "%s", text ? text : "");
	m.Timeout = milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : DEFAULT_MESSAGE_MS;
	// Nothing is drawn here. The new message becomes the head, and the next Statusbar_Update shows
	// it because Shown is false.
	Messages.push_back(m);
}

void Statusbar_SetFloppyLed(int drive, DriveLedState state)
{
	// Other drive numbers are ignored. No expiry is set, so a floppy light stays as it is until
	// the next call.
	if (drive == 0 || drive == 1)
		Lights[drive].State = state;
}

void Statusbar_EnableHDLed(DriveLedState state)
{
	Lights[2].State = state;
	// Each call restarts the time: calls at 1000 and 1300 keep the light on until the first update
	// after 1800.
	Lights[2].Expiry = HostClock_Ticks() + HD_LED_MS;
}

void Statusbar_UpdateInfo()
{
	std::string text;
	const ConfigSystem &sys = Config.System;
	text += std::to_string(sys.nCpuFreq) + "MHz";
	// Level 3 gives "/030", level 5 gives "/060", and level 0 adds nothing.
	if (sys.nCpuLevel > 0)
		text += "/0" + std::to_string(sys.nCpuLevel == 5 ? 6 : sys.nCpuLevel) + "0";
	// A 68040 or 68060 with an FPU has its own, whichever was configured.
	const int fpu = sys.nCpuLevel >= 4 && sys.n_FPUType != FPU_NONE ? FPU_CPU : sys.n_FPUType;
	switch (fpu) {
	case FPU_68881: text += "/68881"; break;
	case FPU_68882: text += "/68882"; break;
	case FPU_CPU: text += "/040"; break;
	default: text += "/-"; break;
	}
	if (sys.bMMU)
		text += "/MMU";
	const int mem = Config.Memory.nMemorySize;
	text += mem == 0 ? std::string(" 0.5") : " " + std::to_string(mem);
	// TT-RAM shows only when the memory map has it.
	if (tt_mem_size != 0 && Config.Memory.nTTRamSize != 0)
		text += "/" + std::to_string(Config.Memory.nTTRamSize);
	text += "MB ";
	switch (sys.nModelType) {
	case MACHINE_ST: text += std::string("ST(") + StTimingName() + ")"; break;
	case MACHINE_MEGA_ST: text += "MegaST"; break;
	case MACHINE_STE: text += "STE"; break;
	case MACHINE_MEGA_STE: text += "MegaSTE"; break;
	case MACHINE_TT: text += "TT"; break;
	case MACHINE_FALCON: text += "Falcon"; break;
	default: text += "???"; break;
	}
	if (TosImageIsEmuTos) {
		text += ", EmuTOS";
	} else {
		// d.dd from the version's three low nibbles
		const char digits[] = {static_cast<char>('0' + ((TosImageVersion >> 8) & 0xF)), '.',
				       static_cast<char>('0' + ((TosImageVersion >> 4) & 0xF)),
				       static_cast<char>('0' + (TosImageVersion & 0xF)), '\0'};
		// A version of 0x0206 gives "2.06".
		text += std::string(", TOS v") + digits;
	}
	// Indexed by nMonitorType, so the order must match the MONITOR_TYPE values; anything outside 0
	// to 3 shows "?".
	static constexpr const char *monitors[] = {"MONO", "RGB", "VGA", "TV"};
	const int monitor = Config.Screen.nMonitorType;
	if (Config.Screen.bUseExtVdiResolutions)
		text += ", VDI";
	else
		text += std::string(", ") + (monitor >= 0 && monitor <= 3 ? monitors[monitor] : "?");
	text += ", ";
	for (const JoystickPortConfig &port : Config.Joysticks) {
		if (port.nJoystickMode == JOYSTICK_DISABLED)
			text += "-";
		else if (port.nJoystickMode == JOYSTICK_REALSTICK)
			text += "J";
		else if (port.nJoystickMode == JOYSTICK_KEYBOARD)
			text += "K";
	}
	snprintf(MachineText.Text, sizeof(MachineText.Text), "%s", text.c_str());
	// The new text appears at the next update, or once the queued messages above it have ended.
	MachineText.Shown = false;
}

const char *Statusbar_GetMachineText() { return MachineText.Text; }

const SDL_Rect *Statusbar_Update(SDL_Surface *surface, bool updateNow)
{
	if (!surface)
		return nullptr;
	const uint32_t now = HostClock_Ticks();
	const SDL_Rect *rect = nullptr;

	if (BarHeight > 0 && Config.Screen.bShowStatusbar) {
		int changes = 0;
		// 1. The message
		StatusbarMessage *m = &Head();
		bool draw = true;
		if (m->Shown && m->Expiry != 0 && now >= m->Expiry) {
			// The entry uncovered by the pop is drawn even if it was shown before, because draw is
			// still true.
			Messages.pop_back();
			m = &Head();
		} else if (m->Shown) {
			draw = false;
		}
		if (draw) {
			m->Shown = true;
			if (m->Timeout != 0 && m->Expiry == 0)
				m->Expiry = now + m->Timeout;
			Fill(surface, MessageRect, GreyColour);
			if (m->Text[0]) {
				const int len = static_cast<int>(strlen(m->Text));
				DrawText(surface, MessageRect.x + (MessageRect.w - len * FontW) / 2, MessageRect.y, m->Text);
			}
			changes = 1;
			rect = Report(MessageRect);
		}
		// 2. The drive lights
		for (DriveLight &light : Lights) {
			if (light.Expiry != 0 && now > light.Expiry)
				light.State = LED_STATE_OFF;
			if (light.State != light.DrawnState) {
				light.DrawnState = light.State;
				LedRect.x = static_cast<Sint16>(light.X);
				Fill(surface, LedRect, LedColour[light.State]);
				changes++;
				rect = Report(LedRect);
			}
		}
		// 3. The floppy controller's state
		char floppy[FLOPPY_TEXT_BYTES];
		GetFloppyText(floppy, FLOPPY_TEXT_BYTES);
		if (strcmp(floppy, LastFloppyText) != 0) {
			memcpy(LastFloppyText, floppy, sizeof(LastFloppyText));
			Fill(surface, FloppyTextRect, GreyColour);
			DrawText(surface, FloppyTextRect.x, FloppyTextRect.y, floppy);
			changes++;
			rect = Report(FloppyTextRect);
		}
		// 4. Frame skips
		const int skips = Main_GetVideoFrameSkips();
		if (skips != LastFrameSkips || Config.System.bFastForward != LastFastForward) {
			LastFrameSkips = skips;
			LastFastForward = Config.System.bFastForward;
			DrawFrameSkips(surface, skips, LastFastForward);
			changes++;
			rect = Report(FrameSkipRect);
		}
		// 5. The recording light
		const bool recording = AnyRecording();
		if (recording != RecordingShown) {
			RecordingShown = recording;
			Fill(surface, RecLedRect, recording ? RecOnColour : RecOffColour);
			changes++;
			rect = Report(RecLedRect);
		}
		// One rectangle can be returned, so several changes in one pass are covered by reporting
		// the whole bar.
		if (changes > 1)
			rect = Report(BarRect);
	} else {
		// No bar: the corner light over the picture.
		if (!Config.Screen.bShowDriveLed)
			return nullptr;
		// Recording is tested first and sets state 1, so its colour wins over the drive lights.
		// Among those the first lit one wins: A, then B, then the hard disk.
		if (AnyRecording() && OverlayState != 1) {
			Fill(surface, OverlayRect, FrameColour);
			Fill(surface, Rect(OverlayRect.x + 1, OverlayRect.y + 1, OverlayRect.w - 2, OverlayRect.h - 2), OverlayRecColour);
			OverlayState = 1;
		}
		for (DriveLight &light : Lights) {
			if (light.Expiry != 0 && now > light.Expiry)
				light.State = LED_STATE_OFF;
			if (light.State != LED_STATE_OFF) {
				if (OverlayState != 1) {
					Fill(surface, OverlayRect, FrameColour);
					Fill(surface, Rect(OverlayRect.x + 1, OverlayRect.y + 1, OverlayRect.w - 2, OverlayRect.h - 2),
					     LedColour[light.State]);
					OverlayState = 1;
				}
				break;
			}
		}
		if (OverlayState == 1) {
			rect = Report(OverlayRect);
		} else if (OverlayState == 2) {
			// The restored picture is reported one time so that the erased light also leaves the
			// display.
			OverlayState = 0;
			rect = Report(OverlayRect);
		} else {
			return nullptr;
		}
	}
	// With updateNow the area is shown here and null returned; otherwise the caller has to show
	// the returned rectangle. Null also means that nothing changed.
	if (updateNow && rect) {
		Screen_UpdateArea(rect, false);
		return nullptr;
	}
	return rect;
}

void Statusbar_UnInit()
{
	Messages.clear();
	Messages.shrink_to_fit();
	if (OverlayBackup) {
		SDL_FreeSurface(OverlayBackup);
		OverlayBackup = nullptr;
	}
	BarHeight = ScreenHeight = 0;
	OverlayState = 0;
	for (DriveLight &light : Lights)
		light = {LED_STATE_OFF, LED_STATE_OFF, 0, 0};
}

void Statusbar_SaveOverlay(SDL_Surface *surface)
{
	// This must run while the picture is free of the light, after Statusbar_Init has set
	// OverlayRect, or the light itself would be saved as background.
	if (!surface || BarHeight > 0 || !Config.Screen.bShowDriveLed)
		return;
	if (!OverlayBackup) {
		const SDL_PixelFormat *f = surface->format;
		OverlayBackup = SDL_CreateRGBSurface(surface->flags, OverlayRect.w, OverlayRect.h, f->BitsPerPixel,
						     f->Rmask, f->Gmask, f->Bmask, f->Amask);
		if (!OverlayBackup)
			return;
	}
	SDL_Rect src = OverlayRect;
	SDL_SetAlpha(surface, 0, 255); // copy the pixels as they are, alpha included
	SDL_BlitSurface(surface, &src, OverlayBackup, nullptr);
}

void Statusbar_RestoreOverlay(SDL_Surface *surface)
{
	if (!surface || BarHeight > 0 || !Config.Screen.bShowDriveLed || OverlayState != 1 || !OverlayBackup)
		return;
	// SDL_BlitSurface may write the clipped area back into the destination rectangle, so
	// OverlayRect is passed as a copy.
	SDL_Rect dst = OverlayRect;
	SDL_SetAlpha(OverlayBackup, 0, 255);
	SDL_BlitSurface(OverlayBackup, nullptr, surface, &dst);
	OverlayState = 2;
}
