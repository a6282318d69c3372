// Host screen: the host surface and its OpenGL window, presentation, and
// the host mode (size, zoom, borders) chosen for each emulated picture.
#include "video/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "configuration.h"
#include "file.h"
#include "log.h"
#include "host/hostclock.h"
#include "host/hostdisplay.h"
#include "main.h"
#include "options.h"
#include "paths.h"
#include "gui/control.h"
#include "video/avirecord.h"
#include "video/resolution.h"
#include "video/screenconvert.h"
#include "video/statusbar.h"
#include "video/ttvideo.h"
#include "video/vdi.h"
#include "video/video.h"
#include "video/videl.h"

// A guest may switch its video mode at every frame: the lines about the host size it takes are throttled.
static Log_Throttle screen_size_lines = {"Screen size lines: further reports suppressed until the next reset."};

// The initialisers follow the declaration order of HostScreenState. Both zooms and the shrink
// start at 1 since they are used as factors, and the null Surface marks that no window exists yet.
HostScreenState HostScreen = {
	nullptr, false, false, {nullptr, nullptr, nullptr}, 0, 0, 0.0, 0.0, 1.0, 1.0, {0.0, 0.0, 1.0, 1.0},
	{0, 0, 0, 0}, 1, 1, 1,
};
int AreaOffsetX = 0, AreaOffsetY = 0;
int ScreenStRes = 0;
int LeftBorderPixels = 0, RightBorderPixels = 0;
int TopBorderLines = 0, BottomBorderLines = 0;
int LineByteOffsets[FRAME_COPY_LINES];

namespace {

// The last request of Screen_SetupMode after halving; the full-screen
// switches repeat it.
struct ModeRequest {
	// These defaults serve a full-screen switch that comes before any Screen_SetupMode call has
	// stored a request.
	int width = 640, height = 400, depth = 32;
};
ModeRequest LastModeRequest;

// The configured monitor and VDI mode choose the host screen; the video
// takes them from the same settings when they are applied.
bool MonoScreen() { return Config.Screen.nMonitorType == MONITOR_TYPE_MONO; }
bool VdiScreen() { return Config.Screen.bUseExtVdiResolutions; }
bool TtOrFalcon()
{
	return Config.System.nModelType == MACHINE_TT || Config.System.nModelType == MACHINE_FALCON;
}


// An unset variable, or text that does not start with a number, leaves the field at its current
// value.
void ReadEnvDouble(const char *name, double *field)
{
	const char *value = getenv(name);
	if (value)
		sscanf(value, "%lf", field);
}

// The environment's window size, within the desktop: a larger window, or
// one of no size, cannot be opened.
void KeepWindowShowable(int *w, int *h)
{
	int desktop_w, desktop_h;
	Resolution_GetDesktopSize(&desktop_w, &desktop_h);
	const int want_w = *w, want_h = *h;
	if (want_w <= 0 || want_h <= 0) {
		*w = 640;
		*h = 480;
	} else {
		*w = std::min(want_w, desktop_w);
		*h = std::min(want_h, desktop_h);
	}
	// Said once for each size, not at every window change.
	static bool told = false;
	// The size asked for is remembered, not the corrected one: 4000x3000 on a 1920x1080 desktop is
	// reported once, and the same request at the next window stays silent.
	static int told_w, told_h;
	if ((*w != want_w || *h != want_h) && (!told || told_w != want_w || told_h != want_h)) {
		fprintf(stderr, "WARNING: QORN_GEOMETRY window size %dx%d cannot be shown, using %dx%d!\n", want_w, want_h,
			*w, *h);
		told = true;
		told_w = want_w;
		told_h = want_h;
	}
}

void FillArea(uint32_t colour)
{
	if (!HostScreen.Surface)
		return;
	// SDL 1.2 writes the clipped rectangle back through the pointer, so a copy is passed and
	// ScreenArea keeps its values.
	SDL_Rect area = HostScreen.ScreenArea;
	SDL_FillRect(HostScreen.Surface, &area, colour);
}

// Full screen captures the input whatever GrabMouse says; in a window the user's wish decides.
void GrabAsConfigured()
{
	HostDisplay_GrabInput(HostScreen.FullScreen || HostScreen.GrabMouse);
}

} // namespace

// ---- Start-up and the window ----

void Screen_Init()
{
	// The old copies are released before the memset wipes their pointers, so a repeated call does
	// not leak them. On the first call both are null, which free accepts.
	const uint8_t *old_current = FrameCopy.CurrentCopy, *old_previous = FrameCopy.PreviousCopy;
	free(const_cast<uint8_t *>(old_current));
	free(const_cast<uint8_t *>(old_previous));
	memset(&FrameCopy, 0, sizeof(FrameCopy));
	FrameCopy.CurrentCopy = static_cast<uint8_t *>(calloc(FRAME_COPY_BYTES, 1));
	FrameCopy.PreviousCopy = static_cast<uint8_t *>(calloc(FRAME_COPY_BYTES, 1));
	if (!FrameCopy.CurrentCopy || !FrameCopy.PreviousCopy) {
		fputs("Failed to allocate frame buffer memory.\n", stderr);
		exit(-1);
	}

	char icon_path[FILE_PATH_MAX];
	// The icon is optional: a path too long for the buffer or a file that does not load just
	// leaves the window without one.
	if (snprintf(icon_path, sizeof(icon_path), "%s%cdovrin-icon.bmp", Paths_GetDataDir(), PATHSEP) <
	    static_cast<int>(sizeof(icon_path))) {
		if (SDL_Surface *icon = SDL_LoadBMP(icon_path)) {
			SDL_SetColorKey(icon, SDL_SRCCOLORKEY, SDL_MapRGB(icon->format, 255, 255, 255));
			HostDisplay_SetIcon(icon);
			SDL_FreeSurface(icon);
		}
	}

	// This must come before the mode selection, which reads FullScreen when it chooses sizes and
	// grabs the input.
	HostScreen.FullScreen = Config.Screen.bFullScreen;
	Screen_SelectHostMode(false);
	// Screen_SetupStMode fills only entries 0 and 1, so the high-resolution converter is set here.
	HostScreen.StConverters[2] = StConv_Mono;
	Video_ResetLineCursors();
	HostDisplay_ShowCursor(false);
	Screen_SetFullUpdate();
}

void Screen_UnInit()
{
	free(FrameCopy.CurrentCopy);
	free(FrameCopy.PreviousCopy);
	// Cleared so that a later Screen_Init does not free the same buffers again.
	FrameCopy.CurrentCopy = FrameCopy.PreviousCopy = nullptr;
	Statusbar_UnInit();
	if (HostScreen.Surface) {
		SDL_FreeSurface(HostScreen.Surface);
		HostScreen.Surface = nullptr;
	}
}

// Returns true only when a new surface was made; the caller must then redo what depends on it,
// such as the palette and the status bar. A surface or window that cannot be made ends the
// program.
bool Screen_OpenWindow(int width, int height, int, bool forceChange)
{
	// The surface is always 32 bits: whatever depth a selection asks for,
	// the same size keeps the window (and a running recording).
	SDL_Surface *old = HostScreen.Surface;
	if (old && old->w == width && old->h == height && !forceChange)
		return false;
	// The recording is stopped while the surface it is bound to still exists; the old one is freed
	// further down.
	Avi_StopForNewWindow(width, height);

	SDL_Surface *surface = HostDisplay_CreateSurface(width, height);
	if (!surface) {
		fprintf(stderr, "Could not set video mode:\n %s\n", SDL_GetError());
		SDL_Quit();
		exit(-2);
	}
	// The new surface is published before the old one is freed, so HostScreen.Surface does not
	// point at released memory.
	HostScreen.Surface = surface;
	if (old)
		SDL_FreeSurface(old);

	// Mode 0, also the result of an unset or unreadable variable, gives a framed window, 1 a
	// borderless one and any other number full screen. A geometry with fewer than four numbers
	// keeps the defaults for the rest: "100,50" moves the window but leaves 640x480.
	int mode = 0;
	int x = 0, y = 0, w = 640, h = 480;
	if (const char *env = getenv("QORN_FULLSCREEN"))
		sscanf(env, "%d", &mode);
	if (const char *env = getenv("QORN_GEOMETRY"))
		sscanf(env, "%d,%d,%d,%d", &x, &y, &w, &h);
	HostWindowKind kind = HostWindowKind::Framed;
	// A framed window takes the surface's own size, so only the position is used from the
	// geometry.
	if (mode == 0) {
		w = width;
		h = height;
	} else {
		kind = mode == 1 ? HostWindowKind::Borderless : HostWindowKind::FullScreen;
		KeepWindowShowable(&w, &h);
	}
	if (!HostDisplay_OpenWindow(kind, x, y, w, h, width, height)) {
		fprintf(stderr, "Could not set video mode:\n %s\n", SDL_GetError());
		SDL_Quit();
		exit(-2);
	}
	HostScreen.WindowWidth = w;
	HostScreen.WindowHeight = h;

	ReadEnvDouble("FILTER_VERT_OFFSET", &HostScreen.FilterOffsetY);
	ReadEnvDouble("FILTER_HORIZ_OFFSET", &HostScreen.FilterOffsetX);
	ReadEnvDouble("FILTER_VERT_ZOOM", &HostScreen.FilterZoomY);
	ReadEnvDouble("FILTER_HORIZ_ZOOM", &HostScreen.FilterZoomX);
	return true;
}

// Example: a 640x400 surface in a 1920x1080 window has scales 3 and 2.7. The smaller gives a
// 1728x1080 quad, so with zoom 1 and offset 0 the half sizes are 864 and 540, the centre is
// 960,540 and QuadLeft is 96.
void Screen_PresentMatrix(int window_w, int window_h, int surface_w, int surface_h, double zoom_x, double zoom_y,
			  double offset_x, double offset_y, double m[16], PresentGeometryRecord *geometry)
{
	const double scale_x = static_cast<double>(window_w) / surface_w;
	const double scale_y = static_cast<double>(window_h) / surface_h;
	const double scale = scale_x < scale_y ? scale_x : scale_y;
	const int quad_w = static_cast<int>(surface_w * scale + 0.5);
	const int quad_h = static_cast<int>(surface_h * scale + 0.5);
	// Translate to the window centre, scale to half the quad, then the
	// filter zoom, then the offsets in units of the zoomed half-picture.
	const double sx = quad_w * 0.5 * zoom_x, sy = quad_h * 0.5 * zoom_y;
	const double cx = (window_w - quad_w) * 0.5 + quad_w * 0.5;
	const double cy = (window_h - quad_h) * 0.5 + quad_h * 0.5;
	// The matrix is in OpenGL's column-major order: the diagonal holds the scale, and elements 12
	// to 14 the translation.
	for (int i = 0; i < 16; i++)
		m[i] = 0;
	m[0] = sx;
	m[5] = sy;
	m[10] = 1;
	// An offset of 1.0 moves the picture by half its zoomed size.
	m[12] = cx + sx * offset_x;
	m[13] = cy + sy * offset_y;
	m[14] = 1;
	m[15] = 1;
	geometry->ScaleX = scale * zoom_x;
	geometry->ScaleY = scale * zoom_y;
	geometry->QuadLeft = m[12] - m[0];
	geometry->QuadTop = m[13] - m[5];
}

void Screen_PresentGl()
{
	SDL_Surface *s = HostScreen.Surface;
	if (!s)
		return;
	double m[16];
	Screen_PresentMatrix(HostScreen.WindowWidth, HostScreen.WindowHeight, s->w, s->h, HostScreen.FilterZoomX,
			     HostScreen.FilterZoomY, HostScreen.FilterOffsetX, HostScreen.FilterOffsetY, m,
			     &HostScreen.PresentGeometry);
	HostDisplay_Present(s, m);
}

// The host surface is a software surface that never needs locking.
bool Screen_Lock() { return true; }
void Screen_Unlock() {}

// Both arguments are ignored: the whole surface is presented on each call.
void Screen_UpdateArea(const SDL_Rect *, bool) { Screen_PresentGl(); }

uint16_t Screen_GetAreaWidth() { return HostScreen.ScreenArea.w; }
uint16_t Screen_GetAreaHeight() { return HostScreen.ScreenArea.h; }

// ---- Host mode selection ----

void Screen_ShrinkToFit(int *width, int *height, int max_w, int max_h)
{
	// 64-bit values keep the products below from overflowing. Sizes or limits that are not
	// positive leave the picture unchanged.
	const int64_t w = *width, h = *height;
	if ((w <= max_w && h <= max_h) || w <= 0 || h <= 0 || max_w <= 0 || max_h <= 0)
		return;
	// Compares max_w/w with max_h/h by cross-multiplying, without rounding. 1280x400 into 1024x768
	// gives 409600 against 983040, so the width limits and the result is 1024x320.
	if (max_w * h <= max_h * w) { // the width limits
		*width = max_w;
		*height = static_cast<int>(std::max<int64_t>(1, h * max_w / w));
	} else {
		*height = max_h;
		*width = static_cast<int>(std::max<int64_t>(1, w * max_h / h));
	}
}

// Works in a fixed order: halve, correct the aspect, zoom by whole steps, shrink to the desktop,
// add the status bar, let Resolution_PickMode choose the host size, then open the window. Each
// step starts from the size the one before it left.
void Screen_SetupMode(int width, int height, int bitsPerPixel, bool forceChange)
{
	if (bitsPerPixel == 24)
		bitsPerPixel = 32;
	const bool keep = Config.Screen.bKeepResolution;

	// A picture larger than the desktop is halved, by one factor for both
	// axes so that it keeps its aspect.
	int s = 1;
	// Example: 2560x1024 on a 1920x1080 desktop needs one step, s = 2, and goes on as 1280x512.
	while (s * DesktopWidth < width || s * DesktopHeight < height)
		s *= 2;
	if (s != 1) {
		Log_Throttled(screen_size_lines, LOG_WARN, "WARNING: too large screen size %dx%d -> divided by %dx%d!\n", width,
		              height, s, s);
		width /= s;
		height /= s;
	}

	int max_w, max_h;
	Resolution_GetMaxSize(&max_w, &max_h, bitsPerPixel, keep);

	int zoom_x = 1, zoom_y = 1;
	if (Config.Screen.bAspectCorrect) {
		// The first doubling is the picture's aspect (TT low's pixels are
		// twice as wide as high, a 200-line mode's twice as high as wide):
		// taken also when the doubled picture does not fit, which is then
		// shrunk whole.
		if (width < height) {
			// Example: 320x480 becomes 640x480; the loop does not run, as 480 is not above 320 *
			// 2.
			zoom_x = 2;
			while (height > width * zoom_x && width * 2 * zoom_x < max_w)
				zoom_x *= 2;
		}
		if (width > 2 * height) {
			// Example: 640x200 becomes 640x400; the loop does not run, as 640 is not above 200 *
			// 4.
			zoom_y = 2;
			while (width > height * 2 * zoom_y && height * 2 * zoom_y < max_h)
				zoom_y *= 2;
		}
		if (zoom_x * zoom_y > 2)
			Log_Throttled(screen_size_lines, LOG_WARN,
			              "WARNING: strange screen size %dx%d -> aspect corrected by %dx%d!\n", width, height, zoom_x,
			              zoom_y);
	}
	// A further whole zoom is taken only if both axes have room for at least two, and the smaller
	// count is used for both to keep the aspect. 640x400 within 1920x1080 has 3 and 2, so it is
	// shown at 1280x800.
	const int nx = max_w / (width * zoom_x), ny = max_h / (height * zoom_y);
	if (nx > 1 && ny > 1) {
		const int n = nx < ny ? nx : ny;
		zoom_x *= n;
		zoom_y *= n;
	}
	HostScreen.HostZoomX = zoom_x;
	HostScreen.HostZoomY = zoom_y;
	HostScreen.HostShrink = s;
	LastModeRequest = {width, height, bitsPerPixel};

	// An aspect-doubled picture the desktop cannot hold is shrunk whole.
	int picture_w = width * zoom_x, picture_h = height * zoom_y;
	Screen_ShrinkToFit(&picture_w, &picture_h, DesktopWidth, DesktopHeight);
	// This height is provisional, because the mode picked next may be larger than asked for. The
	// bar is set again from the final size, and the emulated screen gets what remains above it.
	const int first_bar = Statusbar_GetHeightForSize(picture_w, picture_h);
	int host_w = picture_w, host_h = picture_h + first_bar;
	Resolution_PickMode(&host_w, &host_h, bitsPerPixel, keep);

	const int bar = Statusbar_SetHeight(host_w, host_h - first_bar);
	HostScreen.ScreenArea = {0, 0, static_cast<Uint16>(host_w), static_cast<Uint16>(host_h - bar)};

	if (Screen_OpenWindow(host_w, host_h, bitsPerPixel, forceChange)) {
		ScreenConvert_RemapPalette();
		Statusbar_Init(HostScreen.Surface);
		Main_WarpMouse(host_w / 2, host_h / 2, false);
	} else if (host_w > picture_w || picture_h + bar < host_h) {
		FillArea(0);
		Statusbar_Init(HostScreen.Surface);
	}
}

// Sets up the ST/STE colour screen from ScreenStRes, which must be set beforehand: picture size,
// optional low-resolution doubling, borders, line offsets, window and converters.
void Screen_SetupStMode(bool forceChange)
{
	// A remote line's reset or restore sets one up too: its line then goes
	// under the remote control's throttle.
	if (Control_RemoteActive())
		Control_RemoteNote("...forcing 32-bit mode\n");
	else
		puts("...forcing 32-bit mode");
	// Borders are assigned again only with overscan, and zooms only in some cases, so values from
	// an earlier mode must be cleared first.
	LeftBorderPixels = RightBorderPixels = TopBorderLines = BottomBorderLines = 0;
	HostScreen.HostZoomX = HostScreen.HostZoomY = HostScreen.HostShrink = 1;

	// factor is the number of host pixels for one low-resolution ST pixel; the border sizes below
	// are divided and multiplied by it.
	int picture_w = 320, picture_h = 200, factor = 1;
	if (ScreenStRes != 0) {
		picture_w = 640;
		picture_h = 400;
		factor = 2;
		if (ScreenStRes == 1)
			HostScreen.HostZoomY = 2;
	}
	const bool keep = (TtOrFalcon() || MonoScreen() || VdiScreen()) ? Config.Screen.bKeepResolution
									   : Config.Screen.bKeepResolutionST;
	int max_w, max_h;
	Resolution_GetMaxSize(&max_w, &max_h, 32, keep);

	bool doubled = false;
	// Low resolution is doubled only if 640x400 and its status bar both fit the maximum size.
	if (ScreenStRes == 0 && max_w >= 640 && Statusbar_GetHeightForSize(640, 400) + 400 <= max_h) {
		picture_w = 640;
		picture_h = 400;
		factor = 2;
		HostScreen.HostZoomX = HostScreen.HostZoomY = 2;
		doubled = true;
	}

	if (Config.Screen.bAllowOverscan && !MonoScreen()) {
		// Example: a maximum width of 832 with a 640 picture and factor 2 leaves 96 ST pixels, 48
		// for each side.
		const int side = Options_ClampToStep(((max_w - picture_w) / factor) / 2, 16, 0, 48);
		LeftBorderPixels = RightBorderPixels = side;
		// Spare ST lines go to both borders evenly up to 29 each, an odd one being dropped. From
		// 59 the top stays at 29 and the bottom takes the rest, so 60 gives 29 and 31, until 76
		// fills both at 29 and 47.
		const int lines = (max_h - picture_h - Statusbar_GetHeightForSize(picture_w, picture_h)) / factor;
		if (lines <= 0) {
			TopBorderLines = BottomBorderLines = 0;
		} else if (lines < 59) {
			TopBorderLines = BottomBorderLines = lines / 2;
		} else if (lines < 76) {
			TopBorderLines = 29;
			BottomBorderLines = lines - 29;
		} else {
			TopBorderLines = 29;
			BottomBorderLines = 47;
		}
		picture_w += 2 * side * factor;
		picture_h += (TopBorderLines + BottomBorderLines) * factor;
	}

	// A line has 160 bytes of display, and each border byte holds two low-resolution pixels. Two
	// 48-pixel borders make 160 + 24 + 24 = 208 bytes.
	const int line_bytes = 160 + LeftBorderPixels / 2 + RightBorderPixels / 2;
	for (int i = 0; i < FRAME_COPY_LINES; i++)
		LineByteOffsets[i] = i * line_bytes;

	const int bar = Statusbar_SetHeight(picture_w, picture_h);
	int host_w = picture_w, host_h = picture_h + bar;
	AreaOffsetX = AreaOffsetY = 0;
	// With the resolution kept, the surface takes the desktop's size and the picture is centred by
	// the offsets: 832x588 on 1920x1080 starts at 544,246.
	if (HostScreen.FullScreen && Config.Screen.bKeepResolutionST) {
		int dw, dh;
		Resolution_GetDesktopSize(&dw, &dh);
		Statusbar_SetHeight(dw, dh - Statusbar_GetHeightForSize(dw, dh));
		AreaOffsetY = (dh - host_h) / 2;
		AreaOffsetX = (dw - host_w) / 2;
		host_w = dw;
		host_h = dh;
	}

	if (Screen_OpenWindow(host_w, host_h, 32, forceChange)) {
		Screen_BuildStColourTable();
		Statusbar_Init(HostScreen.Surface);
		SDL_Surface *s = HostScreen.Surface;
		HostScreen.ScreenArea = {0, 0, static_cast<Uint16>(s->w), static_cast<Uint16>(s->h - Statusbar_GetHeight())};
	}
	HostScreen.StConverters[1] = StConv_Mixed640;
	// The low-resolution converter must match the picture width chosen above, 640 when doubled and
	// 320 otherwise.
	HostScreen.StConverters[0] = doubled ? StConv_LowDoubled640 : StConv_Low320;
	// Borders, offsets or converter may have changed even when the window was kept, so every line
	// is drawn again.
	Screen_SetFullUpdate();
}

// The order of the tests matters: a VDI screen wins over any machine type, and a TT or Falcon
// takes its own path even with a monochrome monitor.
void Screen_SelectHostMode(bool forceChange)
{
	const int model = Config.System.nModelType;
	if (VdiScreen()) {
		Screen_SetupMode(VDIWidth, VDIHeight, Config.Screen.nForceBpp, forceChange);
	} else if (model == MACHINE_FALCON) {
		Videl_SetHostMode(forceChange);
	} else if (model == MACHINE_TT) {
		int width, height, planes;
		Video_GetTTResolution(&width, &height, &planes);
		Screen_SetupMode(width, height, Config.Screen.nForceBpp, forceChange);
	} else if (MonoScreen()) {
		Screen_SetupMode(640, 400, Config.Screen.nForceBpp, forceChange);
	} else {
		Screen_SetupStMode(forceChange);
	}
	GrabAsConfigured();
}

// Ignored until a window exists; Screen_Init opens the first one by calling Screen_SelectHostMode
// directly.
void Screen_ModeChanged(bool forceChange)
{
	if (!HostScreen.Surface)
		return;
	Screen_SelectHostMode(forceChange);
}

// The resolution state is set even without a window, and before the mode selection that reads it.
// No change is forced, so a reset at the same size keeps the window and a running recording.
void Screen_Reset()
{
	if (VdiScreen()) {
		ScreenStRes = VDIRes;
		if (!HostScreen.Surface)
			return;
		Screen_SetupMode(VDIWidth, VDIHeight, Config.Screen.nForceBpp, false);
	} else {
		ScreenStRes = MonoScreen() ? 2 : 0;
		Video_SetTTResolution(MonoScreen() ? 6 : 4);
		if (!HostScreen.Surface)
			return;
		Screen_SelectHostMode(false);
		// Screen_SelectHostMode has already set the input grab; the VDI branch bypasses it and
		// does so below.
		return;
	}
	GrabAsConfigured();
}

namespace {

// The pictures of the generic path: TT, Falcon, monochrome and VDI screens.
bool GenericPath() { return TtOrFalcon() || MonoScreen() || VdiScreen(); }

// Both full-screen switches: the new host mode, then the picture again.
void SwitchFullScreen(bool enter)
{
	const bool running = Main_Pause(false);
	// The flag is set before the mode setup, which reads it. The change is then forced, so the
	// window is made again even at the same size.
	HostScreen.FullScreen = enter;
	const bool generic = GenericPath();
	if (generic) {
		Screen_SetupMode(LastModeRequest.width, LastModeRequest.height, LastModeRequest.depth, true);
		Screen_UpdateArea(&HostScreen.ScreenArea, false);
	} else {
		Screen_SetupStMode(true);
		if (enter)
			FillArea(0);
	}
	if (!(generic ? Config.Screen.bKeepResolution : Config.Screen.bKeepResolutionST))
		HostClock_Delay(20);
	// A resumed emulation draws its own next frame. If it was already paused none would come, so
	// the current picture is rendered once here by the routine for its screen type.
	if (running) {
		Main_Resume();
	} else if (VdiScreen()) {
		VDI_RenderFrame();
	} else if (Config.System.nModelType == MACHINE_FALCON) {
		Videl_RenderFrame();
	} else if (Config.System.nModelType == MACHINE_TT) {
		Video_RenderTTFrame();
	} else {
		Screen_DrawStFrame(true);
	}
}

} // namespace

void Screen_EnterFullScreen()
{
	if (HostScreen.FullScreen)
		return;
	SwitchFullScreen(true);
	HostDisplay_GrabInput(true);
}

void Screen_LeaveFullScreen()
{
	if (!HostScreen.FullScreen)
		return;
	SwitchFullScreen(false);
	// The capture is released only if the user has not asked to keep the mouse.
	if (!HostScreen.GrabMouse)
		HostDisplay_GrabInput(false);
}
