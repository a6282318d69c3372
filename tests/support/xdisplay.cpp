/*
 * Runs a private Xvfb server for a test, and inspects and drives a program's window through Xlib.
 * The constructor starts the server and, once it has reported its display number, points the
 * process environment at it; the destructor undoes both. The window functions share no connection
 * with that object: each opens the display that DISPLAY names at that moment. A caller first finds
 * the window by process id, then passes it to the others.
 */
#include "support/xdisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "support/processwait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Time the server may take to take connections: a host that runs the whole
// suite on every core beside a build can be slow to start it. Far above
// the second it takes; more in the sanitizer build, whose runs load the
// host longer.
constexpr auto START_TIMEOUT = std::chrono::seconds(120 * TEST_SLOWDOWN);

// Marks a variable that did not exist before. An empty string could not do this, since a variable
// may be set but empty and must then come back empty, not removed.
constexpr const char UNSET[] = "\x01";

std::string FindOnPath(const char *name)
{
	const char *path = std::getenv("PATH");
	std::string dirs = path ? path : "/usr/bin:/bin";
	size_t start = 0;
	for (;;) {
		// An empty entry means the current folder: "/a::/b" is tried as "/a", "." and "/b".
		const size_t end = dirs.find(':', start);
		const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
		const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
		struct stat st;
		if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
			return candidate;
		if (end == std::string::npos)
			return "";
		start = end + 1;
	}
}

std::string ReadText(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

bool TestXDisplay::Installed() { return !FindOnPath("Xvfb").empty(); }

TestXDisplay::TestXDisplay()
{
	Start();
	if (!Ready())
		return;
	const std::pair<const char *, std::string> env[] = {
	    {"DISPLAY", display_}, {"SDL_VIDEODRIVER", "x11"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}};
	for (const auto &[name, value] : env) {
		const char *old = std::getenv(name);
		saved_env_.emplace_back(name, old ? old : UNSET);
		setenv(name, value.c_str(), 1);
	}
}

TestXDisplay::~TestXDisplay()
{
	for (const auto &[name, value] : saved_env_) {
		if (value == UNSET)
			unsetenv(name.c_str());
		else
			setenv(name.c_str(), value.c_str(), 1);
	}
	// The guard matters because kill with -1 would signal every process the user may signal.
	// Waiting reaps the server, and the log folder goes only afterwards, when the members are
	// destroyed.
	if (pid_ > 0) {
		kill(pid_, SIGTERM);
		waitpid(pid_, nullptr, 0);
	}
}

// Starts Xvfb with -displayfd: it tries display numbers until one is free
// and writes that number on the pipe once it takes connections.
void TestXDisplay::Start()
{
	const std::string server = FindOnPath("Xvfb");
	if (server.empty()) {
		error_ = "Xvfb is not on the PATH";
		return;
	}
	if (folder_.Path().empty()) {
		error_ = "no folder for the server's log";
		return;
	}
	int fds[2];
	if (pipe2(fds, O_CLOEXEC) != 0) {
		error_ = std::string("no pipe for the server's display number: ") + strerror(errno);
		return;
	}
	// Everything the child needs is made before the fork: the test may run
	// other threads.
	const std::string log = folder_ / "xvfb.log";
	const std::string fd_text = std::to_string(fds[1]);
	const char *const argv[] = {"Xvfb", "-displayfd", fd_text.c_str(), "-noreset", "-nolisten", "tcp",
				    "-screen", "0", "1600x1200x24", nullptr};
	pid_ = fork();
	if (pid_ == 0) {
		// The dup2 copies do not inherit close-on-exec, so the server keeps writing to the log
		// after execv while the original descriptor closes.
		const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
		if (out >= 0) {
			dup2(out, STDOUT_FILENO);
			dup2(out, STDERR_FILENO);
		}
		fcntl(fds[1], F_SETFD, 0); // the server keeps the write end
		execv(server.c_str(), const_cast<char *const *>(argv));
		// Skips the exit handlers copied from the test's process. The child's write end closes
		// with it, which the parent reads as an early end.
		_exit(127);
	}
	// The parent's copy has to go: while it is open, read would never see end of file if the
	// server died, and the loop would wait out the whole timeout.
	close(fds[1]);
	if (pid_ < 0) {
		error_ = std::string("Xvfb could not be started: ") + strerror(errno);
		close(fds[0]);
		return;
	}

	std::string number;
	const auto deadline = std::chrono::steady_clock::now() + START_TIMEOUT;
	for (;;) {
		const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		if (left.count() <= 0) {
			error_ = "Xvfb took no connections within " + std::to_string(START_TIMEOUT.count()) + " s";
			break;
		}
		pollfd p = {fds[0], POLLIN, 0};
		const int polled = poll(&p, 1, static_cast<int>(left.count()));
		if (polled < 0 && errno == EINTR)
			continue;
		if (polled < 0) {
			error_ = std::string("waiting for Xvfb: ") + strerror(errno);
			break;
		}
		if (polled == 0)
			continue; // the deadline is checked above
		char c;
		const ssize_t got = read(fds[0], &c, 1);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0) {
			error_ = "Xvfb ended before it took connections";
			break;
		}
		// The number arrives byte by byte and is complete only at the newline: '1', '2', '\n'
		// gives ":12".
		if (c == '\n') {
			display_ = ":" + number;
			break;
		}
		number += c;
	}
	close(fds[0]);
	// A failure in the loop leaves a child to be stopped. The log is read after waitpid, when the
	// server can write no more, and pid_ is reset so that the destructor does not signal a reaped
	// process id.
	if (display_.empty()) {
		kill(pid_, SIGTERM);
		waitpid(pid_, nullptr, 0);
		pid_ = -1;
		error_ += "; it said:\n" + ReadText(log);
	}
}

namespace {

int IgnoreXError(Display *, XErrorEvent *) { return 0; }

// A connection to the display for one call. The program's window may be
// gone when a request reaches the server (the program ended meanwhile):
// the error fails the request, where Xlib's own handler would end the
// test's process.
struct XConnection {
	XErrorHandler saved = XSetErrorHandler(IgnoreXError);
	Display *display = XOpenDisplay(nullptr);
	~XConnection()
	{
		// Xlib's error handler is global to the process, and errors arrive asynchronously. Syncing
		// first lets those of this connection's requests reach IgnoreXError before the previous
		// handler returns.
		if (display) {
			XSync(display, False);
			XCloseDisplay(display);
		}
		XSetErrorHandler(saved);
	}
};

} // namespace

unsigned long XDisplay_WindowOf(pid_t pid)
{
	const XConnection x;
	if (!x.display)
		return 0;
	// With True the atom is only looked up: None means the server does not know the name, so no
	// window can carry the property.
	const Atom pid_atom = XInternAtom(x.display, "_NET_WM_PID", True);
	Window root, parent, *children = nullptr;
	unsigned int count = 0;
	if (pid_atom == None || !XQueryTree(x.display, DefaultRootWindow(x.display), &root, &parent, &children, &count))
		return 0;
	Window found = 0;
	for (unsigned int i = 0; i < count && !found; i++) {
		Atom type;
		int format;
		unsigned long items, after;
		unsigned char *data = nullptr;
		if (XGetWindowProperty(x.display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
				       &after, &data) != Success || !data)
			continue;
		XWindowAttributes attributes;
		// Xlib hands 32-bit property items over as longs, also where a long has 64 bits, hence the
		// cast. Windows of the same process that are not viewable are passed over.
		if (items == 1 && format == 32 && static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data)) == pid &&
		    XGetWindowAttributes(x.display, children[i], &attributes) && attributes.map_state == IsViewable)
			found = children[i];
		XFree(data);
	}
	if (children)
		XFree(children);
	return found;
}

bool XDisplay_Close(unsigned long window)
{
	const XConnection x;
	if (!x.display)
		return false;
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(x.display, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = static_cast<long>(XInternAtom(x.display, "WM_DELETE_WINDOW", False));
	event.xclient.data.l[1] = CurrentTime;
	// With an empty event mask the event goes to the client that created the window, so the
	// program is asked to close, not killed.
	const bool sent = XSendEvent(x.display, window, False, NoEventMask, &event) != 0;
	XSync(x.display, False);
	return sent;
}

bool XDisplay_CentreIs(unsigned long window, unsigned red, unsigned green, unsigned blue)
{
	const XConnection x;
	if (!x.display)
		return false;
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(x.display, window, &attributes) || attributes.width < 1 || attributes.height < 1)
		return false;
	XImage *image = XGetImage(x.display, window, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
	if (!image)
		return false;
	// Reads the pixel as 0xRRGGBB: 0xFF8000 matches red 255, green 128, blue 0.
	const unsigned long p = XGetPixel(image, 0, 0);
	XDestroyImage(image);
	return ((p >> 16) & 0xFF) == red && ((p >> 8) & 0xFF) == green && (p & 0xFF) == blue;
}

namespace {

// Presses and releases `key` in the window, with the left Alt held around
// it when `alt` is set.
bool PressKey(unsigned long window, const char *key, bool alt)
{
	const XConnection x;
	int event_base, error_base, major, minor;
	if (!x.display || !XTestQueryExtension(x.display, &event_base, &error_base, &major, &minor))
		return false;
	const KeyCode alt_code = XKeysymToKeycode(x.display, XK_Alt_L), code = XKeysymToKeycode(x.display, XStringToKeysym(key));
	if (alt_code == 0 || code == 0)
		return false;
	// Injected keys go to whatever window has the focus, so it is set, and the server synced,
	// before the first stroke.
	XSetInputFocus(x.display, window, RevertToParent, CurrentTime);
	XSync(x.display, False);
	std::vector<std::pair<KeyCode, Bool>> strokes = {{code, True}, {code, False}};
	if (alt) {
		strokes.insert(strokes.begin(), {alt_code, True});
		strokes.push_back({alt_code, False});
	}
	for (const auto &[keycode, press] : strokes) {
		XTestFakeKeyEvent(x.display, keycode, press, 0);
		// Without the sync a stroke could sit in Xlib's output buffer during the pause, and the
		// strokes would reach the server without the gap between them.
		XSync(x.display, False);
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return true;
}

} // namespace

bool XDisplay_PressWithAlt(unsigned long window, const char *key) { return PressKey(window, key, true); }

bool XDisplay_Press(unsigned long window, const char *key) { return PressKey(window, key, false); }

XPicture XDisplay_Picture(unsigned long window)
{
	XPicture picture;
	const XConnection x;
	if (!x.display)
		return picture;
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(x.display, window, &attributes) || attributes.width < 1 || attributes.height < 1)
		return picture;
	XImage *image = XGetImage(x.display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
	if (!image)
		return picture;
	picture.width = attributes.width;
	picture.height = attributes.height;
	picture.pixels.reserve(static_cast<size_t>(picture.width) * picture.height);
	for (int y = 0; y < picture.height; y++)
		for (int x = 0; x < picture.width; x++)
			picture.pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
	XDestroyImage(image);
	return picture;
}

unsigned long long XDisplay_PictureDigest(unsigned long window)
{
	const XPicture picture = XDisplay_Picture(window);
	if (picture.pixels.empty())
		return 0;
	// FNV-1a over the pixels
	unsigned long long digest = 14695981039346656037ull;
	// Xor and multiplying by an odd number are both reversible in 64 bits, so a difference in a
	// single pixel survives to the end.
	for (const unsigned long pixel : picture.pixels)
		digest = (digest ^ pixel) * 1099511628211ull;
	return digest;
}

bool XDisplay_ShowsDialog(const XPicture &picture, int columns, int rows)
{
	const bool big = picture.width >= 640 && picture.height >= 400;
	const int cell_w = big ? 10 : 5, cell_h = big ? 16 : 8;
	const int w = columns * cell_w, h = rows * cell_h;
	// Integer division centres in whole cells: 40 x 20 cells on 640 x 400 pixels give left (64 -
	// 40) / 2 * 10 = 120 and top (25 - 20) / 2 * 16 = 32.
	const int left = (picture.width / cell_w - columns) / 2 * cell_w, top = (picture.height / cell_h - rows) / 2 * cell_h;
	// The right and bottom limits are needed too: 65 columns on 640 pixels give (64 - 65) / 2 = 0,
	// so left is 0, yet 650 pixels do not fit. An empty picture also ends here, before At reads a
	// pixel.
	if (columns < 2 || rows < 2 || left < 0 || top < 0 || left + w > picture.width || top + h > picture.height)
		return false;
	constexpr unsigned long LIGHT = 0xFFFFFF, DARK = 0x808080;
	// The right and bottom edges are drawn last, over the corners they share.
	for (int x = left; x < left + w; x++)
		if (picture.At(x, top) != (x < left + w - 1 ? LIGHT : DARK) || picture.At(x, top + h - 1) != DARK)
			return false;
	for (int y = top; y < top + h; y++)
		if (picture.At(left, y) != (y < top + h - 1 ? LIGHT : DARK) || picture.At(left + w - 1, y) != DARK)
			return false;
	return true;
}
