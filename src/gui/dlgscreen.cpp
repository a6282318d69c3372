// The "Atari screen" dialog (monitor, borders, extended VDI screen) and the
// emulator's own screen dialog (full screen, indicators, frame skip, window
// limits, screenshot and AVI recording).
#include "gui/dialogs.h"

#include "clockstimings.h"
#include "configuration.h"
#include "gui/sdlgui.h"
#include "main.h"
#include "options.h"
#include "video/avirecord.h"
#include "video/resolution.h"
#include "video/screen.h"
#include "video/screensnapshot.h"
#include "video/statusbar.h"

#include <cstdio>

namespace {

// An underscore in a button, radio button or check box label is not drawn. It makes the next
// character the shortcut, and CollectShortcuts ends the program if two labels of one dialog claim
// the same character. VdiWidth and VdiHeight hold four characters and a terminator, and the table
// below points at them, so rewriting them changes what the next run draws.
char MonitorTitle[] = "Atari monitor", Mono[] = "_Mono", Rgb[] = "_RGB", Vga[] = "_VGA", Tv[] = "_TV",
     BordersText[] = "Show _borders", ExtVdiText[] = "Use _extended VDI screen", SizeText[] = "Size:",
     LeftArrow[] = "\004", RightArrow[] = "\003", VdiWidth[5], XText[] = "x", VdiHeight[5],
     Colors2[] = " _2 colors", Colors4[] = " _4 colors", Colors16[] = "1_6 colors",
     BackText[] = "Back to main menu";

// Row order matters: adjacent SGRADIOBUT rows form one group, so a row of another type has to
// stand between two groups. The colour buttons carry SG_EXIT so that choosing one returns to the
// loop in DlgMonitor_Show, which then fits the size to the new depth.
DialogObject MonitorDialog[] = {
	{SGBOX, 0, 0, 0, 0, 34, 18, nullptr, 0},
	{SGBOX, 0, 0, 1, 1, 32, 6, nullptr, 0},
	{SGTEXT, 0, 0, 10, 1, 14, 1, MonitorTitle, 0},
	{SGRADIOBUT, 0, 0, 4, 3, 6, 1, Mono, 0},
	{SGRADIOBUT, 0, 0, 12, 3, 5, 1, Rgb, 0},
	{SGRADIOBUT, 0, 0, 19, 3, 5, 1, Vga, 0},
	{SGRADIOBUT, 0, 0, 26, 3, 4, 1, Tv, 0},
	{SGCHECKBOX, 0, 0, 12, 5, 14, 1, BordersText, 0},
	{SGBOX, 0, 0, 1, 8, 32, 7, nullptr, 0},
	{SGCHECKBOX, 0, 0, 4, 9, 25, 1, ExtVdiText, 0},
	{SGTEXT, 0, 0, 4, 11, 5, 1, SizeText, 0},
	{SGBUTTON, 0, 0, 6, 12, 1, 1, LeftArrow, '<'},
	{SGTEXT, 0, 0, 8, 12, 4, 1, VdiWidth, 0},
	{SGBUTTON, 0, 0, 13, 12, 1, 1, RightArrow, '>'},
	{SGTEXT, 0, 0, 4, 13, 1, 1, XText, 0},
	{SGBUTTON, 0, 0, 6, 13, 1, 1, LeftArrow, '^'},
	{SGTEXT, 0, 0, 8, 13, 4, 1, VdiHeight, 0},
	{SGBUTTON, 0, 0, 13, 13, 1, 1, RightArrow, '|'},
	{SGRADIOBUT, SG_EXIT, 0, 18, 11, 11, 1, Colors2, 0},
	{SGRADIOBUT, SG_EXIT, 0, 18, 12, 11, 1, Colors4, 0},
	{SGRADIOBUT, SG_EXIT, 0, 18, 13, 11, 1, Colors16, 0},
	{SGBUTTON, SG_DEFAULT, 0, 7, 16, 20, 1, BackText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
enum {
	// These are row indices into MonitorDialog and have to be renumbered when a row is added or
	// moved. A radio group is named by its first row: COLORS is 18, and its three buttons are rows
	// 18 to 20.
	MONITOR = 3, BORDERS = 7, EXTVDI = 9, NARROWER = 11, WIDER = 13, LOWER = 15, HIGHER = 17, COLORS = 18,
	MONITOR_BACK = 21
};

char WindowTitle[] = "Dovrin screen options", FullText[] = "_Fullscreen", IndicatorsText[] = "Indicators:",
     StatusText[] = "Status_bar", LedText[] = "Drive _led", NoneText[] = "_None", SkipText[] = "Frame skip:",
     SkipOff[] = "_Off", Skip1[] = "_1", Skip2[] = "_2", Skip4[] = "_4", SkipAuto[] = "_Auto",
     KeepText[] = "Keep desktop", ResText[] = "resolution:", KeepSt[] = "ST/ST_e", KeepTt[] = "_TT/Falcon",
     MaxText[] = "Max zoomed win:", MaxWidth[5], MaxHeight[5], CaptureText[] = "Screen capture",
     CropText[] = "_Crop statusbar", ShotText[] = " _Screenshot ", RecordAvi[] = "_Record AVI",
     StopAvi[] = "Stop _record";

// The width and height texts point at buffers that DlgWindow_Show refills before each run, and the
// text of the AVI row is swapped between RecordAvi and StopAvi. Both of those labels use R as
// shortcut, so the key stays the same in either state.
DialogObject WindowDialog[] = {
	{SGBOX, 0, 0, 0, 0, 52, 20, nullptr, 0},
	{SGBOX, 0, 0, 1, 1, 50, 10, nullptr, 0},
	{SGTEXT, 0, 0, 4, 2, 20, 1, WindowTitle, 0},
	{SGCHECKBOX, 0, 0, 4, 4, 12, 1, FullText, 0},
	{SGTEXT, 0, 0, 4, 6, 12, 1, IndicatorsText, 0},
	{SGRADIOBUT, 0, 0, 6, 7, 11, 1, StatusText, 0},
	{SGRADIOBUT, 0, 0, 6, 8, 11, 1, LedText, 0},
	{SGRADIOBUT, 0, 0, 6, 9, 6, 1, NoneText, 0},
	{SGTEXT, 0, 0, 19, 4, 12, 1, SkipText, 0},
	{SGRADIOBUT, 0, 0, 21, 5, 5, 1, SkipOff, 0},
	{SGRADIOBUT, 0, 0, 21, 6, 3, 1, Skip1, 0},
	{SGRADIOBUT, 0, 0, 21, 7, 3, 1, Skip2, 0},
	{SGRADIOBUT, 0, 0, 21, 8, 3, 1, Skip4, 0},
	{SGRADIOBUT, 0, 0, 21, 9, 6, 1, SkipAuto, 0},
	{SGTEXT, 0, 0, 33, 2, 14, 1, KeepText, 0},
	{SGTEXT, 0, 0, 33, 3, 14, 1, ResText, 0},
	{SGCHECKBOX, 0, 0, 35, 4, 8, 1, KeepSt, 0},
	{SGCHECKBOX, 0, 0, 35, 5, 11, 1, KeepTt, 0},
	{SGTEXT, 0, 0, 33, 7, 15, 1, MaxText, 0},
	{SGBUTTON, 0, 0, 35, 8, 1, 1, LeftArrow, '<'},
	{SGTEXT, 0, 0, 37, 8, 4, 1, MaxWidth, 0},
	{SGBUTTON, 0, 0, 43, 8, 1, 1, RightArrow, '>'},
	{SGTEXT, 0, 0, 33, 9, 1, 1, XText, 0},
	{SGBUTTON, 0, 0, 35, 9, 1, 1, LeftArrow, '^'},
	{SGTEXT, 0, 0, 37, 9, 4, 1, MaxHeight, 0},
	{SGBUTTON, 0, 0, 43, 9, 1, 1, RightArrow, '|'},
	{SGBOX, 0, 0, 1, 12, 50, 5, nullptr, 0},
	{SGTEXT, 0, 0, 7, 13, 16, 1, CaptureText, 0},
	{SGCHECKBOX, 0, 0, 8, 15, 16, 1, CropText, 0},
	{SGBUTTON, 0, 0, 29, 13, 14, 1, ShotText, 0},
	{SGBUTTON, 0, 0, 29, 15, 14, 1, RecordAvi, 0},
	{SGBUTTON, SG_DEFAULT, 0, 17, 18, 20, 1, BackText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
enum {
	// Row indices into WindowDialog. INDICATORS covers rows 5 to 7 and SKIP rows 9 to 13, each
	// ended by a text row.
	FULLSCREEN = 3, INDICATORS = 5, SKIP = 9, KEEP_ST = 16, KEEP_TT = 17, MAX_NARROWER = 19, MAX_WIDER = 21,
	MAX_LOWER = 23, MAX_HIGHER = 25, CROP = 28, SCREENSHOT = 29, AVI = 30, WINDOW_BACK = 31
};
// Indexed by the position in the SKIP group: the fourth button, position 3, stands for 4, and the
// automatic one, position 4, for 5.
constexpr int SkipValues[] = {0, 1, 2, 4, 5};

// Right-aligns the number in four characters, so 640 becomes " 640". The size of 5 matches the
// buffers it is used with, terminator included.
void ShowSize(char *text, int value) { snprintf(text, 5, "%4i", value); }

} // namespace

void DlgMonitor_Show()
{
	DialogObject *d = MonitorDialog;
	ConfigScreen &s = Config.Screen;
	SDLGUI_CenterDialog(d);
	Dialog_SetRadio(d, MONITOR, 4, s.nMonitorType);
	Dialog_SetCheck(d, BORDERS, s.bAllowOverscan);
	Dialog_SetCheck(d, EXTVDI, s.bUseExtVdiResolutions);
	Dialog_SetRadio(d, COLORS, 3, s.nVdiColors);
	// The size is edited in local copies and reaches the configuration after the loop has ended.
	int width = s.nVdiWidth, height = s.nVdiHeight;
	// The steps follow the colour depth: 2 colours 128 x 16, 4 colours
	// 64 x 8, 16 colours 32 x 8.
	auto steps = [&](int *w, int *h) {
		const int colors = Dialog_GetRadio(d, COLORS, 3);
		*w = colors == 2 ? 32 : colors == 1 ? 64 : 128;
		*h = colors == 0 || colors < 0 ? 16 : 8;
	};
	int result;
	do {
		ShowSize(VdiWidth, width);
		ShowSize(VdiHeight, height);
		// Each run returns after one action that ends it, and the loop starts it again with the
		// new numbers. Toggles without SG_EXIT change only their own state inside the run.
		result = SDLGUI_DoDialog(d, nullptr, false);
		int wstep, hstep;
		// The steps are read after the run, so a colour button just pressed already counts. Going
		// from 2 to 16 colours changes them from 128 x 16 to 32 x 8.
		steps(&wstep, &hstep);
		switch (result) {
		case NARROWER: width -= wstep; break;
		case WIDER: width += wstep; break;
		case LOWER: height -= hstep; break;
		case HIGHER: height += hstep; break;
		default: break;
		}
		// A changed depth needs this as much as an arrow does, because a width that fitted a step
		// of 32 may not fit one of 128. Both dimensions are passed through, since the depth
		// affects both steps.
		if ((result >= NARROWER && result <= HIGHER) || (result >= COLORS && result < COLORS + 3)) {
			width = Options_ClampToStep(width, wstep, VDI_WIDTH_MIN, VDI_WIDTH_MAX);
			height = Options_ClampToStep(height, hstep, VDI_HEIGHT_MIN, VDI_HEIGHT_MAX);
		}
	} while (result != MONITOR_BACK && !Dialog_LoopEnds(result));

	s.bAllowOverscan = Dialog_GetCheck(d, BORDERS);
	// A negative index means that no button of the group is selected; the configured monitor then
	// stays as it was.
	if (const int monitor = Dialog_GetRadio(d, MONITOR, 4); monitor >= 0)
		s.nMonitorType = monitor;
	s.nVdiWidth = width;
	s.nVdiHeight = height;
	s.bUseExtVdiResolutions = Dialog_GetCheck(d, EXTVDI);
	if (const int colors = Dialog_GetRadio(d, COLORS, 3); colors >= 0)
		s.nVdiColors = colors;
}

void DlgWindow_Show()
{
	DialogObject *d = WindowDialog;
	ConfigScreen &s = Config.Screen;
	SDLGUI_CenterDialog(d);
	Dialog_SetCheck(d, FULLSCREEN, s.bFullScreen);
	Dialog_SetCheck(d, KEEP_ST, s.bKeepResolutionST);
	Dialog_SetCheck(d, KEEP_TT, s.bKeepResolution);
	Dialog_SetCheck(d, CROP, s.bCrop);
	// The status bar wins when both flags are set, so the drive LED flag is then cleared by the
	// write-back at the end.
	Dialog_SetRadio(d, INDICATORS, 3, s.bShowStatusbar ? 0 : s.bShowDriveLed ? 1 : 2);
	// Values without a button of their own are shown as the nearest lower one: 3 selects the "2"
	// button and is stored as 2 on leaving, while 7 selects the automatic one and is stored as 5.
	Dialog_SetRadio(d, SKIP, 5,
			s.nFrameSkips >= 5 ? 4 : s.nFrameSkips == 4 ? 3 : s.nFrameSkips >= 2 ? 2 : s.nFrameSkips == 1 ? 1 : 0);
	int desktop_w, desktop_h;
	// The desktop size is the upper limit for the maximum window size; it is read once, before the
	// loop.
	Resolution_GetDesktopSize(&desktop_w, &desktop_h);
	int width = s.nMaxWidth, height = s.nMaxHeight;
	// A recording can already be running when the dialog opens, so the label is chosen from the
	// recorder's state.
	d[AVI].text = Avi_IsRecording() ? StopAvi : RecordAvi;

	int result;
	do {
		ShowSize(MaxWidth, width);
		ShowSize(MaxHeight, height);
		result = SDLGUI_DoDialog(d, nullptr, false);
		switch (result) {
		case MAX_NARROWER:
		case MAX_WIDER:
			// One press moves the width by 8 pixels, with 320 and the desktop width as limits:
			// from 640 the two arrows aim at 632 and 648.
			width = Options_ClampToStep(width + (result == MAX_WIDER ? 8 : -8), 8, 320, desktop_w);
			break;
		case MAX_LOWER:
		case MAX_HIGHER:
			height = Options_ClampToStep(height + (result == MAX_HIGHER ? 8 : -8), 8, 208, desktop_h);
			break;
		case SCREENSHOT:
			Screen_UpdateArea(nullptr, true);
			// The check box is copied to the configuration before the picture is saved, so that a
			// crop setting changed in this dialog applies to it. SDLGUI_DoDialog has already put
			// back the picture under the dialog by now.
			s.bCrop = Dialog_GetCheck(d, CROP);
			ScreenSnapShot_SaveScreen();
			break;
		case AVI:
			if (Avi_IsRecording()) {
				// The message is put up before AviStopRecording is called, so that it can be seen
				// while the file is being finished. The second message replaces it for the time
				// the dialog stays open.
				Statusbar_AddMessage("Finishing AVI file...", 100);
				Statusbar_Update(HostScreen.Surface, true);
				AviStopRecording();
				d[AVI].text = RecordAvi;
				Statusbar_AddMessage("Emulation paused", 100);
				Statusbar_Update(HostScreen.Surface, true);
			} else {
				s.bCrop = Dialog_GetCheck(d, CROP);
				const ConfigVideo &v = Config.Video;
				// The rate is a fixed-point number with 24 fraction bits, passed along with 1 <<
				// 24 as its scale. A configured 25 becomes 419430400, and divided by 16777216 that
				// is 25 again. With 0 configured, the rate follows from the machine type and the
				// current VBL rate.
				const uint32_t fps = v.AviRecordFps ? static_cast<uint32_t>(v.AviRecordFps) << 24
								    : ClocksTimings_VblRateFixed(Config.System.nModelType,
												 Main_GetVideoVblRate());
				AviStartRecording(v.AviRecordFile, s.bCrop, fps, 1 << 24, v.AviRecordVcodec);
				d[AVI].text = StopAvi;
			}
			break;
		default: break;
		}
	} while (result != WINDOW_BACK && !Dialog_LoopEnds(result));

	s.nMaxWidth = width;
	s.nMaxHeight = height;
	s.bFullScreen = Dialog_GetCheck(d, FULLSCREEN);
	s.bKeepResolution = Dialog_GetCheck(d, KEEP_TT);
	s.bKeepResolutionST = Dialog_GetCheck(d, KEEP_ST);
	s.bCrop = Dialog_GetCheck(d, CROP);
	const int indicator = Dialog_GetRadio(d, INDICATORS, 3);
	// With "None", or with no button selected, both comparisons fail and both flags end up false.
	s.bShowStatusbar = indicator == 0;
	s.bShowDriveLed = indicator == 1;
	if (const int skip = Dialog_GetRadio(d, SKIP, 5); skip >= 0)
		s.nFrameSkips = SkipValues[skip];
}
