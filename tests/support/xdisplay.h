// A virtual X display of a test's own, for the tests of the real window.
// Each test starts its own X server (Xvfb with a 1600 x 1200 screen), so
// window tests run side by side under `ctest -j` and none depends on what
// another left behind. The server picks a free display number itself and
// names it once it takes connections, and it does not reset when its last
// client leaves: a client connecting during that reset was refused, and
// the next window failed to open with "x11 not available" on a loaded host.
//
// While the object lives, DISPLAY names the server, SDL_VIDEODRIVER is x11
// and Mesa renders in software; the programs a test starts inherit them.
//
//   TestXDisplay display;
//   XDISPLAY_REQUIRE(display);
#pragma once

#include <sys/types.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/require.h"
#include "support/tempfolder.h"

class TestXDisplay {
public:
	TestXDisplay();
	~TestXDisplay();
	TestXDisplay(const TestXDisplay &) = delete;
	TestXDisplay &operator=(const TestXDisplay &) = delete;

	// Xvfb is on the PATH.
	static bool Installed();
	// The server takes connections.
	bool Ready() const { return !display_.empty(); }
	// Why it does not: what went wrong and what the server said.
	const std::string &Error() const { return error_; }

private:
	void Start();
	TempFolder folder_{"xdisplay"};
	pid_t pid_ = -1;
	std::string display_, error_;
	std::vector<std::pair<std::string, std::string>> saved_env_; // name, value ("\x01" when unset)
};

// A program's window on the display the environment names, as a user
// meets it: found by the program's process, closed as a window manager's
// close button asks, typed into through the server's own input (the X
// test extension), as the keyboard does. Each opens a connection of its
// own; false (0) when the display or the window is not there.
unsigned long XDisplay_WindowOf(pid_t pid);
bool XDisplay_Close(unsigned long window);
bool XDisplay_PressWithAlt(unsigned long window, const char *key);
// The same without Alt; `key` is an X key name ("Tab", "Return", "a").
bool XDisplay_Press(unsigned long window, const char *key);
// A digest of the window's whole picture now (0 when it cannot be read):
// two pictures that differ in a pixel give different digests.
unsigned long long XDisplay_PictureDigest(unsigned long window);
// Whether the pixel at the middle of the window shows this colour now.
bool XDisplay_CentreIs(unsigned long window, unsigned red, unsigned green, unsigned blue);

// The window's picture now, each pixel as 0xRRGGBB, row by row; empty
// (0 x 0) when it cannot be read.
struct XPicture {
	int width = 0, height = 0;
	std::vector<unsigned long> pixels;
	unsigned long At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
XPicture XDisplay_Picture(unsigned long window);
// Whether the picture shows a dialog of the program `columns` x `rows`
// character cells large, as the program draws one into a window that
// shows its surface unscaled: centred in whole cells (of 10 x 16 pixels
// on a surface of at least 640 x 400, else 5 x 8), its frame whole on
// top (a white top and left edge, a dark bottom and right edge), whatever
// its texts say or wherever they fall.
bool XDisplay_ShowsDialog(const XPicture &picture, int columns, int rows);

// Skips the test when Xvfb is missing (fails instead when CI is set:
// tools/setup-debian.sh installs it), and fails it, with the reason, when
// the server did not start.
#define XDISPLAY_REQUIRE(display)                                                                  \
	do {                                                                                       \
		TEST_REQUIRE_OR_SKIP(TestXDisplay::Installed(), "Xvfb missing: tools/setup-debian.sh installs it"); \
		ASSERT_TRUE((display).Ready()) << (display).Error();                               \
	} while (0)
