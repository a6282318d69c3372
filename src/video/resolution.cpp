// Host desktop size and video modes.
#include "video/resolution.h"

#include <algorithm>
#include <cstdio>

#include "configuration.h"
#include "host/hostdisplay.h"
#include "video/screen.h"

int DesktopWidth = 832, DesktopHeight = 588;

namespace {

constexpr int ST_OPTIMAL_W = 832, ST_OPTIMAL_H = 588;
constexpr int MAX_MODES = 64;

struct ModeList {
	HostVideoMode modes[MAX_MODES];
	int count; // -1: any size possible
};

ModeList List(int bits_per_pixel)
{
	ModeList list;
	list.count = HostDisplay_ListModes(HostScreen.FullScreen, bits_per_pixel, list.modes, MAX_MODES);
	return list;
}

// The first list that says something: modes of the depth, else of the
// display's own format (an empty one is reported).
ModeList ValidList(int bits_per_pixel)
{
	if (bits_per_pixel != 0) {
		ModeList list = List(bits_per_pixel);
		if (list.count > 0)
			return list;
	}
	ModeList list = List(0);
	if (list.count == 0)
		fputs("WARNING: No suitable video modes available!\n", stderr);
	return list;
}

// Walks the list from the current size: a wider mode that is at least as
// high replaces it.
void LargestScan(const ModeList &list, int *width, int *height)
{
	for (int i = 0; i < list.count; i++) {
		if (list.modes[i].w > *width && list.modes[i].h >= *height) {
			*width = list.modes[i].w;
			*height = list.modes[i].h;
		}
	}
}

// The smallest mode at least as large as wanted; false when none fits.
bool BestFit(const ModeList &list, int *width, int *height)
{
	int best_w = 32767, best_h = 32767;
	for (int i = 0; i < list.count; i++) {
		const HostVideoMode &m = list.modes[i];
		if (m.w >= *width && m.h >= *height && (m.w < best_w || m.h < best_h)) {
			best_w = m.w;
			best_h = m.h;
		}
	}
	if (best_w == 32767 || best_h == 32767)
		return false;
	*width = best_w;
	*height = best_h;
	return true;
}

// One pick from a list: the largest mode when no size is wanted, else the
// best fit; false when nothing was taken.
bool PickFrom(const ModeList &list, int *width, int *height)
{
	if (list.count < 0)
		return true; // any size: the wanted one stays
	if (*width == 0 || *height == 0) {
		LargestScan(list, width, height);
		return true;
	}
	return BestFit(list, width, height);
}

// The largest size the host can show: its desktop, or a larger mode it lists.
void ShowableSize(int bits_per_pixel, int *width, int *height)
{
	*width = DesktopWidth;
	*height = DesktopHeight;
	for (const int bpp : {bits_per_pixel, 0}) {
		const ModeList list = List(bpp);
		for (int i = 0; i < list.count; i++) {
			*width = std::max(*width, list.modes[i].w);
			*height = std::max(*height, list.modes[i].h);
		}
	}
}

// The configured maximum size within what the host can show: a larger one
// would ask for a host surface that cannot be made.
void ConfiguredMaxSize(int bits_per_pixel, int *width, int *height)
{
	*width = Config.Screen.nMaxWidth;
	*height = Config.Screen.nMaxHeight;
	int show_w, show_h;
	ShowableSize(bits_per_pixel, &show_w, &show_h);
	if (*width <= show_w && *height <= show_h)
		return;
	// Said once for each size, not at every mode selection.
	static bool told = false;
	static int told_w, told_h;
	if (!told || told_w != *width || told_h != *height) {
		fprintf(stderr, "WARNING: max resolution %dx%d is larger than the host can show, using %dx%d!\n", *width,
			*height, std::min(*width, show_w), std::min(*height, show_h));
		told = true;
		told_w = *width;
		told_h = *height;
	}
	*width = std::min(*width, show_w);
	*height = std::min(*height, show_h);
}

} // namespace

void Resolution_Init()
{
	int w = 0, h = 0;
	HostDisplay_DesktopSize(&w, &h);
	if (w > 639 && h > 399) {
		DesktopWidth = w;
		DesktopHeight = h;
	} else {
		fprintf(stderr, "WARNING: invalid desktop size %dx%d, defaulting to %dx%d!\n", w, h, ST_OPTIMAL_W, ST_OPTIMAL_H);
		DesktopWidth = ST_OPTIMAL_W;
		DesktopHeight = ST_OPTIMAL_H;
	}
	if (Config.Screen.nMaxWidth == 0 || Config.Screen.nMaxHeight == 0) {
		Config.Screen.nMaxWidth = DesktopWidth;
		Config.Screen.nMaxHeight = DesktopHeight;
	}
	fprintf(stderr, "Configured max Dovrin resolution = %dx%d, optimal for ST = %dx%d\n", Config.Screen.nMaxWidth,
		Config.Screen.nMaxHeight, ST_OPTIMAL_W, ST_OPTIMAL_H);
}

void Resolution_GetDesktopSize(int *width, int *height)
{
	*width = DesktopWidth;
	*height = DesktopHeight;
}

void Resolution_GetMaxSize(int *width, int *height, int bitsPerPixel, bool keep)
{
	*width = *height = 0;
	if (keep && HostScreen.FullScreen) {
		Resolution_GetDesktopSize(width, height);
		return;
	}
	int max_w, max_h;
	ConfiguredMaxSize(bitsPerPixel, &max_w, &max_h);
	if (Config.Screen.bForceMax) {
		*width = max_w;
		*height = max_h;
		return;
	}
	const ModeList list = ValidList(bitsPerPixel);
	LargestScan(list, width, height);
	// The largest mode stays unless it exceeds the configured maximum both ways.
	if (*width == 0 || *height == 0 || (*width > max_w && *height > max_h)) {
		*width = max_w;
		*height = max_h;
	}
}

void Resolution_PickMode(int *width, int *height, int bitsPerPixel, bool keep)
{
	if (keep && HostScreen.FullScreen) {
		Resolution_GetDesktopSize(width, height);
		return;
	}
	if (Config.Screen.bForceMax) {
		ConfiguredMaxSize(bitsPerPixel, width, height);
		return;
	}
	if (bitsPerPixel != 0) {
		const ModeList list = List(bitsPerPixel);
		if (list.count > 0 && PickFrom(list, width, height))
			return;
	}
	const ModeList list = List(0);
	if (list.count == 0) {
		fputs("WARNING: No suitable video modes available!\n", stderr);
		return;
	}
	PickFrom(list, width, height); // when nothing fits the wanted size stays
}
