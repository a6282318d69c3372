// Host display seam: the host surface, the OpenGL window that shows it, the
// host's desktop size and video modes, the window icon, cursor and mouse grab.
// The real implementation is SDL 1.2 with OpenGL; the headless one (used
// with SDL's dummy video driver and by tests) opens no window and records
// what was asked of it.
#pragma once

#include <SDL.h>

#include <cstdint>

// How the window is opened
enum class HostWindowKind : int {
	Framed = 0,     // a framed window of the requested size
	Borderless = 1, // a window without frame at a given place
	FullScreen = 2, // real full screen at the given size
};

// A host video mode
struct HostVideoMode {
	int w;
	int h;
};

struct HostDisplayOps {
	void (*desktop_size)(int *w, int *h);
	// The host's video modes of a depth (0 = the display's own format), largest
	// first as the host lists them: the number written into `out` (at most
	// `max`), -1 when any size is possible.
	int (*list_modes)(bool fullscreen, int bits_per_pixel, HostVideoMode *out, int max);
	void (*set_icon)(SDL_Surface *icon);
	// Opens (or re-opens) the window at w x h (x, y: place of a borderless
	// window) with a texture able to hold a surface_w x surface_h surface.
	bool (*open_window)(HostWindowKind kind, int x, int y, int w, int h, int surface_w, int surface_h);
	// Draws the surface as one textured quad: modelview is the column-major
	// matrix that maps the quad's corners (-1..1) to window pixels.
	void (*present)(const SDL_Surface *surface, const double modelview[16]);
	void (*show_cursor)(bool show);
	void (*grab_input)(bool grab);
};

// The active implementation's calls
void HostDisplay_DesktopSize(int *w, int *h);
int HostDisplay_ListModes(bool fullscreen, int bits_per_pixel, HostVideoMode *out, int max);
void HostDisplay_SetIcon(SDL_Surface *icon);
bool HostDisplay_OpenWindow(HostWindowKind kind, int x, int y, int w, int h, int surface_w, int surface_h);
void HostDisplay_Present(const SDL_Surface *surface, const double modelview[16]);
void HostDisplay_ShowCursor(bool show);
void HostDisplay_GrabInput(bool grab);

// The host surface: software, 32 bits, bytes R, G, B, A in memory. Null
// when it cannot be made.
SDL_Surface *HostDisplay_CreateSurface(int w, int h);

// Seam control: install a table (nullptr: the real display, or the headless
// one when SDL runs its dummy video driver).
void HostDisplay_Install(const HostDisplayOps *ops);

// Headless display: what it was asked to do, and the desktop and mode list
// it reports (defaults: 1024 x 768, any size possible).
struct HostHeadlessDisplay {
	int desktop_w = 1024;
	int desktop_h = 768;
	int mode_count = -1;          // -1: any size; else the first mode_count of modes
	HostVideoMode modes[16] = {};
	int windows_opened = 0;       // open_window calls
	HostWindowKind kind = HostWindowKind::Framed;
	int window_x = 0, window_y = 0, window_w = 0, window_h = 0;
	int presents = 0;             // present calls
	double last_modelview[16] = {};
	bool cursor_shown = true;
	bool grabbed = false;
};
extern HostHeadlessDisplay HostHeadless;
// True while the headless display is the active one (no window to show in).
bool HostDisplay_IsHeadless();
// Switches to the headless display with a fresh record.
void HostDisplay_UseHeadless();
