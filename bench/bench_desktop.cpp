// The whole default ST (cycle-exact 68000, video, MFP, keyboard, YM at
// 44.1 kHz) booting EmuTOS, headless and without frame pacing (fast forward):
// - the host time from the program's start to the EmuTOS desktop;
// - 20 emulated seconds at the idle desktop: the emulated time over the
//   host time it took, and the CPU's emulated MHz;
// - the same with the sound off;
// - the TT in its default CPU mode (the cycle-exact 68030 at 32 MHz): its
//   boot and its idle desktop, with the aim of at least 20 times real time.
// With options after "--", it only boots the machine those options of the
// program make (on top of fast forward and sound; a host folder among them
// is drive C:) and prints the frame of the desktop and the host time it
// took (how late a CPU model or mode gets there).
// The desktop counts as reached when GEM's menu bar is in screen memory: a
// top line of background, menu titles on the lines below it and a solid
// line across the whole screen under them, in whichever of its machine's
// modes the TOS chose (on the TT, a current EmuTOS boots in TT medium). The benchmark looks for it after
// every frame, from the frame event, so the boot runs without a break.
//   bench_desktop [EmuTOS image, default tos/etos256us.img of the test data]
//                 [-- dovrin options, as --machine tt --cpulevel 6 --mmu on]
#include <unistd.h>

#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clockstimings.h"
#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "file.h"
#include "host/hostaudio.h"
#include "host/hostclock.h"
#include "host/hostdisplay.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "main.h"
#include "options.h"
#include "memory.h"
#include "paths.h"
#include "reset.h"
#include "stmemory.h"
#include "tos.h"
#include "cpu/m68k.h"
#include "dsp/dsp.h"
#include "io/acia.h"
#include "io/ikbd.h"
#include "io/joy.h"
#include "io/keymap.h"
#include "sound/audio.h"
#include "sound/sound.h"
#include "storage/fdc.h"
#include "storage/floppy.h"
#include "storage/gemdos.h"
#include "video/resolution.h"
#include "video/screen.h"
#include "video/ttvideo.h"
#include "video/videl.h"
#include "video/video.h"

namespace {

constexpr double AIM_TT_X_REAL = 20.0; // the TT at its idle desktop
constexpr int IDLE_SECONDS = 20;       // emulated, at the desktop
constexpr int DESKTOP_VBL_LIMIT = 6000;   // two minutes of emulated time

std::string DefaultImage()
{
	if (const char *env = std::getenv("DOVRIN_TESTDATA"))
		return std::string(env) + "/tos/etos256us.img";
	return std::string(DOVRIN_TESTDATA_DIR) + "/tos/etos256us.img";
}

// The program's start-up as far as the emulated machine needs it, with the
// display and the audio device headless, then the cold boot of the machine
// the options make.
bool StartMachine(const std::string &image, bool sound, std::vector<const char *> options)
{
	Log_SetDefaults();
	Paths_Init("bench_desktop");
	Joy_Init();
	FDC_Init();
	Video_InitTimings();
	Configuration_SetDefaults();
	options.insert(options.begin(), "bench_desktop");
	if (!Options_Parse(static_cast<int>(options.size()), options.data()))
		return false;
	Config.System.bFastForward = true;
	Config.Sound.bEnableSound = sound;
	snprintf(Config.Rom.szTosImageFileName, sizeof Config.Rom.szTosImageFileName, "%s", image.c_str());
	Configuration_ApplySettings(true);
	HostDisplay_UseHeadless();
	HostAudio_UseHeadless();
	ClocksTimings_SetMachine(Config.System.nModelType);
	Video_SetSystemTimings(Config.System.nModelType, Config.System.VideoTiming);
	Resolution_Init();
	Videl_Init();
	Screen_Init();
	ACIA_Init(AciaArray, MachineClocks.AciaClock, MachineClocks.AciaClock);
	IKBD_Init();
	DSP_Init();
	Floppy_Init();
	M68000_Init();
	Audio_Init();
	Keymap_Init();
	GemDOS_Init();
	if (Config.HardDisk.bUseHardDiskDirectory)
		GemDOS_InitDrives();
	if (Reset_ColdBoot() != 0 || !TosImageLoaded)
		return false;
	IoMem_Init();
	Sound_Init();
	return true;
}

bool MenuBarShown();

// The frame event while the machine boots: the video's own, then the look
// for the desktop, which stops the run loop once it is there.
bool WatchingForDesktop = false;
bool DesktopReached = false;
void FrameEventWatchingForDesktop()
{
	Video_VblHandler();
	if (!WatchingForDesktop)
		return;
	DesktopReached = MenuBarShown();
	if (DesktopReached || VblCounter >= DESKTOP_VBL_LIMIT) {
		WatchingForDesktop = false;
		QuitRequested = true;
		M68000_SetSpecial(SPCFLAG_BRK);
	}
}

// Runs the machine for `vbls` more paced frames and returns the frames it
// paced. The speed report that a pause prints to standard output is kept
// out of the benchmark's own output.
uint32_t RunVbls(int vbls)
{
	fflush(stdout);
	const int saved = dup(STDOUT_FILENO);
	if (!freopen("/dev/null", "w", stdout))
		return 0;
	const uint32_t paced = Main_RunVbls(vbls);
	fflush(stdout);
	dup2(saved, STDOUT_FILENO);
	close(saved);
	return paced;
}

// The picture of the mode the machine shows: pixels across and down, and
// bit planes (interleaved by words).
struct ShownMode {
	int width, height, planes;
};

// The ST's modes by the resolution TOS keeps at $44C (3 is no mode); the TT
// shows the mode of its own shift mode register, ST modes included, and the
// Falcon, outside the ST's modes, the Videl's picture (its modes of up to 8
// bit planes, the true-colour one has none).
ShownMode CurrentMode()
{
	if (Config.System.nModelType == MACHINE_TT) {
		ShownMode m{};
		Video_GetTTResolution(&m.width, &m.height, &m.planes);
		return m;
	}
	constexpr ShownMode ST_MODES[4] = {{320, 200, 4}, {640, 200, 2}, {640, 400, 1}, {0, 0, 0}};
	const int rez = STMemory_ReadByte(0x44C) & 3;
	if (rez == 3 && Config.System.nModelType == MACHINE_FALCON && Videl.Bpp <= 8)
		return {Videl.LineWidth, Videl.DisplayHeight, Videl.Bpp};
	return ST_MODES[rez];
}

// GEM's menu bar, seen in plane 0 (which the foreground colour sets in every
// mode): the screen's first line is background; below it, a line whose
// words are all set across the whole width; between them, menu titles:
// foreground in at least 8 of the 16-pixel columns inside the bar's edges.
// The bar is taller in the modes of 400 lines and more, whose system font
// is twice as high.
bool MenuBarShown()
{
	constexpr int MAX_COLUMNS = 1280 / 16; // TT high
	const ShownMode mode = CurrentMode();
	const uint32_t base = STMemory_ReadLong(0x44E);
	const uint32_t planes = static_cast<uint32_t>(mode.planes);
	const uint32_t columns = static_cast<uint32_t>(mode.width) / 16;
	const uint32_t line_bytes = columns * 2 * planes;
	const int lines_max = mode.height >= 400 ? 24 : 16;
	if (columns < 3 || columns > MAX_COLUMNS || base < 0x400 || base + line_bytes * 40 > STRamSize)
		return false;
	for (uint32_t i = 0; i < line_bytes; i += 2)
		if (STMemory_ReadWord(base + i) != 0)
			return false;
	std::bitset<MAX_COLUMNS> title_columns; // columns with foreground above the line
	for (int y = 1; y < lines_max; y++) {
		const uint32_t line = base + static_cast<uint32_t>(y) * line_bytes;
		bool solid = true;
		std::bitset<MAX_COLUMNS> inked;
		for (uint32_t col = 0; col < columns; col++) {
			const uint32_t w = STMemory_ReadWord(line + 2 * col * planes);
			inked[col] = w != 0;
			if (w != 0xFFFF)
				solid = false;
		}
		if (solid) {
			title_columns[0] = false;
			title_columns[columns - 1] = false;
			return y >= 8 && title_columns.count() >= 8;
		}
		title_columns |= inked;
	}
	return false;
}

struct Figures {
	double desktop_seconds = 0; // host, from the start
	int desktop_vbls = 0;
	int desktop_vbl_rate = 0;   // Hz, the frames' nominal rate there
	double idle_emulated_seconds = 0, idle_host_seconds = 0;
	double idle_ratio = 0; // emulated time over host time
	double idle_mhz = 0;   // CPU cycles over host time
};

// From the program's start to the desktop.
bool Boot(const std::string &image, bool sound, const std::vector<const char *> &options, Figures *out)
{
	const int64_t start = HostClock_Micros();
	CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, FrameEventWatchingForDesktop);
	if (!StartMachine(image, sound, options)) {
		printf("bench_desktop: the machine did not start with %s\n", image.c_str());
		return false;
	}
	WatchingForDesktop = true;
	DesktopReached = false;
	QuitRequested = false;
	Main_Resume(); // the run before this one ended paused
	M68000_Run();
	QuitRequested = false;
	if (!DesktopReached) {
		printf("bench_desktop: no desktop after %d VBLs\n", VblCounter);
		return false;
	}
	out->desktop_seconds = static_cast<double>(HostClock_Micros() - start) / 1e6;
	out->desktop_vbls = static_cast<int>(VblCounter);
	out->desktop_vbl_rate = Main_GetVideoVblRate();
	return true;
}

bool Measure(const std::string &image, bool sound, const char *machine, Figures *out)
{
	if (!Boot(image, sound, {"--machine", machine}, out))
		return false;
	const int idle_vbls = IDLE_SECONDS * Main_GetVideoVblRate();
	const int64_t clock_start = GlobalCpuClock;
	const int64_t idle_start = HostClock_Micros();
	const uint32_t paced = RunVbls(idle_vbls);
	const int64_t micros = std::max<int64_t>(HostClock_Micros() - idle_start, 1);
	const double cycles = static_cast<double>(GlobalCpuClock - clock_start);
	out->idle_mhz = cycles / static_cast<double>(micros);
	// The machine's time: its CPU clock's cycles at the clock's own rate
	// (8021247 Hz on the ST, 32084988 Hz on the TT), which the frames are
	// counted in too.
	out->idle_emulated_seconds = cycles / MachineClocks.CpuClock;
	out->idle_host_seconds = static_cast<double>(micros) / 1e6;
	out->idle_ratio = out->idle_emulated_seconds / out->idle_host_seconds;
	// A figure only for the time asked for: the frames, and the emulated
	// seconds that they are (a frame is a little shorter than 1 / rate).
	if (paced != static_cast<uint32_t>(idle_vbls) || out->idle_emulated_seconds < IDLE_SECONDS * 0.99) {
		printf("bench_desktop: the idle run paced %u of its %d frames, %.3f of its %d emulated seconds; "
		       "no figure\n", paced, idle_vbls, out->idle_emulated_seconds, IDLE_SECONDS);
		return false;
	}
	if (!MenuBarShown()) {
		printf("bench_desktop: the desktop went away while idle\n");
		return false;
	}
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	const std::string image = argc > 1 && std::strcmp(argv[1], "--") != 0 ? argv[1] : DefaultImage();
	if (!File_Exists(image.c_str())) {
		printf("bench_desktop: EmuTOS image %s is missing; nothing to measure "
		       "(give its path as the argument)\n", image.c_str());
		return 0;
	}
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], "--") != 0)
			continue;
		const std::vector<const char *> options(argv + i + 1, argv + argc);
		Figures boot;
		if (!Boot(image, true, options, &boot))
			return 1;
		printf("desktop at VBL %d (%d Hz), %.3f host s\n", boot.desktop_vbls, boot.desktop_vbl_rate,
		       boot.desktop_seconds);
		return 0;
	}
	const struct {
		const char *name, *machine;
		bool sound;
	} workloads[] = {
		{"ST desktop, sound", "st", true},
		{"ST desktop, no sound", "st", false},
		{"TT desktop, sound", "tt", true},
	};
	Figures figures[3];
	for (int i = 0; i < 3; i++)
		if (!Measure(image, workloads[i].sound, workloads[i].machine, &figures[i]))
			return 1;
	printf("%-22s %10s %7s %11s %8s %9s %13s\n", "workload", "desktop s", "at VBL", "emulated s", "host s",
	       "x real", "emulated MHz");
	for (int i = 0; i < 3; i++)
		printf("%-22s %10.3f %7d %11.3f %8.3f %9.2f %13.1f\n", workloads[i].name, figures[i].desktop_seconds,
		       figures[i].desktop_vbls, figures[i].idle_emulated_seconds, figures[i].idle_host_seconds,
		       figures[i].idle_ratio, figures[i].idle_mhz);
	printf("\nAim: the TT at its idle desktop in its default CPU mode at least %.0f x real time: %.2f x, %s\n",
	       AIM_TT_X_REAL, figures[2].idle_ratio, figures[2].idle_ratio >= AIM_TT_X_REAL ? "met" : "NOT met");
	return 0;
}
