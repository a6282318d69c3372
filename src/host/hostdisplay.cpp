// Host display through SDL 1.2 and OpenGL, or headless.
#include "host/hostdisplay.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The HostDisplay_ calls for window, modes, cursor and grab go through a table of function
// pointers that Active picks anew each time: the installed one, else the headless or the SDL and
// OpenGL one, by SDL's video driver. On the real side RealOpenWindow creates one GL texture and
// sets the projection, and RealPresent copies a surface into that texture and draws it, so
// presenting does nothing until a window is open. The headless side answers from HostHeadless and
// records requests there.
HostHeadlessDisplay HostHeadless;

namespace {

// ---- SDL 1.2 with OpenGL ----

GLuint texture = 0;
int texture_w = 0, texture_h = 0; // size of the texture (powers of two)

void RealDesktopSize(int *w, int *h)
{
	// SDL 1.2 reports the desktop's size here only before the first SDL_SetVideoMode; afterwards
	// it is the size of the current mode.
	const SDL_VideoInfo *info = SDL_GetVideoInfo();
	*w = info ? info->current_w : 0;
	*h = info ? info->current_h : 0;
}

int RealListModes(bool fullscreen, int bits_per_pixel, HostVideoMode *out, int max)
{
	SDL_PixelFormat format{};
	SDL_PixelFormat *asked = nullptr;
	if (bits_per_pixel != 0) {
		format.BitsPerPixel = static_cast<Uint8>(bits_per_pixel);
		// Rounded up to whole bytes: 15 bits give (15 + 7) / 8 = 2.
		format.BytesPerPixel = static_cast<Uint8>((bits_per_pixel + 7) / 8);
		asked = &format;
	}
	SDL_Rect **modes = SDL_ListModes(asked, fullscreen ? SDL_FULLSCREEN : 0);
	// SDL's "any size" answer is -1 cast to a pointer, so it must be caught before the loop
	// dereferences it. Null, for no fitting mode, falls through to a count of 0.
	if (modes == reinterpret_cast<SDL_Rect **>(-1))
		return -1;
	int n = 0;
	for (; modes && modes[n] && n < max; n++)
		out[n] = {modes[n]->w, modes[n]->h};
	return n;
}

void RealSetIcon(SDL_Surface *icon) { SDL_WM_SetIcon(icon, nullptr); }

// Smallest power of two not below n: 640 gives 1024, 512 stays 512, and 0 gives 1.
int NextPowerOfTwo(int n)
{
	int p = 1;
	while (p < n)
		p <<= 1;
	return p;
}

bool RealOpenWindow(HostWindowKind kind, int x, int y, int w, int h, int surface_w, int surface_h)
{
	Uint32 flags = SDL_OPENGL;
	if (kind == HostWindowKind::Borderless) {
		char pos[42];
		snprintf(pos, sizeof(pos), "%d,%d", x, y);
		// SDL reads this variable while setting the mode, so it has to be in place before
		// SDL_SetVideoMode.
		setenv("SDL_VIDEO_WINDOW_POS", pos, 1);
		flags |= SDL_NOFRAME;
	} else if (kind == HostWindowKind::FullScreen) {
		flags |= SDL_FULLSCREEN;
	}
	// The old texture goes with the old window (whose context may not
	// survive the new video mode).
	if (texture != 0) {
		// Deleted before SDL_SetVideoMode, while the context that owns it is still current. The
		// zeroed name also keeps RealPresent idle if setting the mode fails.
		glDeleteTextures(1, &texture);
		texture = 0;
	}
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	if (!SDL_SetVideoMode(w, h, 0, flags))
		return false;

	glViewport(0, 0, w, h);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glOrtho(0, w, h, 0, -1, 1); // origin top-left, y growing downward
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();

	// The texture holds the whole surface: TT and extended-VDI surfaces are
	// larger than an ST's, so it is sized to the surface, within the GL limit.
	GLint max_size = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
	texture_w = NextPowerOfTwo(surface_w);
	texture_h = NextPowerOfTwo(surface_h);
	// max_size stays 0 if the query gives nothing, and the limit is then not applied.
	if (max_size > 0 && (texture_w > max_size || texture_h > max_size)) {
		fprintf(stderr, "WARNING: host surface %dx%d exceeds the OpenGL texture limit %d, showing a part of it\n",
			surface_w, surface_h, max_size);
		if (texture_w > max_size)
			texture_w = max_size;
		if (texture_h > max_size)
			texture_h = max_size;
	}
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	// GL's default minifying filter expects mipmaps; with only level 0 defined, the texture would
	// be incomplete and not be drawn.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture_w, texture_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	// A texture defined without data holds undefined texels: clear it once.
	{
		// One zeroed row is uploaded texture_h times, so a 2048-wide texture needs just 8 KB. If
		// the allocation fails, the window still opens without the clearing.
		const size_t bytes = static_cast<size_t>(texture_w) * 4;
		auto *zero = static_cast<uint8_t *>(calloc(bytes, 1));
		if (zero) {
			for (int row = 0; row < texture_h; row++)
				glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, texture_w, 1, GL_RGBA, GL_UNSIGNED_BYTE, zero);
			free(zero);
		}
	}
	glEnable(GL_TEXTURE_2D);
	return true;
}

void RealPresent(const SDL_Surface *surface, const double modelview[16])
{
	if (texture == 0 || !surface)
		return;
	// GL rejects an upload that reaches outside the texture, so a larger surface is cut at its
	// right and bottom.
	const int w = surface->w < texture_w ? surface->w : texture_w;
	const int h = surface->h < texture_h ? surface->h : texture_h;
	glBindTexture(GL_TEXTURE_2D, texture);
	// GL counts the row length in pixels of four bytes: a pitch of 2560 gives 640. This skips any
	// padding at the row ends; the 0 set afterwards restores the default for other uploads.
	glPixelStorei(GL_UNPACK_ROW_LENGTH, surface->pitch / 4);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, surface->pixels);
	glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	glPushMatrix();
	glLoadMatrixd(modelview);
	// The share of the texture that the surface fills: 640x400 in 1024x512 gives u = 0.625 and v =
	// 0.78125, which keeps the unused rest out of the picture.
	const double u = static_cast<double>(w) / texture_w;
	const double v = static_cast<double>(h) / texture_h;
	glBegin(GL_QUADS);
	glTexCoord2d(0, 0); glVertex2d(-1, -1);
	glTexCoord2d(u, 0); glVertex2d(1, -1);
	glTexCoord2d(u, v); glVertex2d(1, 1);
	glTexCoord2d(0, v); glVertex2d(-1, 1);
	glEnd();
	glPopMatrix();
	SDL_GL_SwapBuffers();
}

void RealShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
void RealGrabInput(bool grab) { SDL_WM_GrabInput(grab ? SDL_GRAB_ON : SDL_GRAB_OFF); }

// The entries are positional and must follow the field order of HostDisplayOps.
constexpr HostDisplayOps real_ops = {
	RealDesktopSize, RealListModes, RealSetIcon, RealOpenWindow, RealPresent, RealShowCursor, RealGrabInput,
};

// ---- Headless ----

void HeadlessDesktopSize(int *w, int *h)
{
	*w = HostHeadless.desktop_w;
	*h = HostHeadless.desktop_h;
}

int HeadlessListModes(bool, int, HostVideoMode *out, int max)
{
	if (HostHeadless.mode_count < 0)
		return -1;
	int n = 0;
	// 16 is the size of HostHeadless.modes, so a larger mode_count cannot read past the array.
	for (; n < HostHeadless.mode_count && n < max && n < 16; n++)
		out[n] = HostHeadless.modes[n];
	return n;
}

void HeadlessSetIcon(SDL_Surface *) {}

bool HeadlessOpenWindow(HostWindowKind kind, int x, int y, int w, int h, int, int)
{
	HostHeadless.windows_opened++;
	HostHeadless.kind = kind;
	HostHeadless.window_x = x;
	HostHeadless.window_y = y;
	HostHeadless.window_w = w;
	HostHeadless.window_h = h;
	return true;
}

void HeadlessPresent(const SDL_Surface *, const double modelview[16])
{
	HostHeadless.presents++;
	// The size comes from the member, because the modelview parameter is really a pointer.
	memcpy(HostHeadless.last_modelview, modelview, sizeof(HostHeadless.last_modelview));
}

void HeadlessShowCursor(bool show) { HostHeadless.cursor_shown = show; }
void HeadlessGrabInput(bool grab) { HostHeadless.grabbed = grab; }

constexpr HostDisplayOps headless_ops = {
	HeadlessDesktopSize, HeadlessListModes, HeadlessSetIcon, HeadlessOpenWindow,
	HeadlessPresent, HeadlessShowCursor, HeadlessGrabInput,
};

const HostDisplayOps *installed = nullptr;

// SDL's dummy driver has no OpenGL: a run under it is headless.
bool DummyVideoDriver()
{
	char name[32];
	if (SDL_VideoDriverName(name, sizeof(name)))
		return strcmp(name, "dummy") == 0;
	// SDL names no driver until its video part is initialised; until then the environment tells
	// which one is wanted.
	const char *env = getenv("SDL_VIDEODRIVER");
	return env && strcmp(env, "dummy") == 0;
}

const HostDisplayOps &Active()
{
	if (installed)
		return *installed;
	return DummyVideoDriver() ? headless_ops : real_ops;
}

} // namespace

void HostDisplay_DesktopSize(int *w, int *h) { Active().desktop_size(w, h); }
int HostDisplay_ListModes(bool fullscreen, int bits_per_pixel, HostVideoMode *out, int max)
{
	return Active().list_modes(fullscreen, bits_per_pixel, out, max);
}
void HostDisplay_SetIcon(SDL_Surface *icon) { Active().set_icon(icon); }
bool HostDisplay_OpenWindow(HostWindowKind kind, int x, int y, int w, int h, int surface_w, int surface_h)
{
	return Active().open_window(kind, x, y, w, h, surface_w, surface_h);
}
void HostDisplay_Present(const SDL_Surface *surface, const double modelview[16]) { Active().present(surface, modelview); }
void HostDisplay_ShowCursor(bool show) { Active().show_cursor(show); }
void HostDisplay_GrabInput(bool grab) { Active().grab_input(grab); }

// On a little-endian host these masks put the bytes in the order that RealPresent's GL_RGBA upload
// reads.
SDL_Surface *HostDisplay_CreateSurface(int w, int h)
{
	return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
}

void HostDisplay_Install(const HostDisplayOps *ops) { installed = ops; }

// Compares table addresses, so a test's own installed table does not count as headless.
bool HostDisplay_IsHeadless() { return &Active() == &headless_ops; }

void HostDisplay_UseHeadless()
{
	// This also resets the desktop size and mode list, so a test sets those after the call.
	HostHeadless = HostHeadlessDisplay{};
	installed = &headless_ops;
}
