// The clock registers read the host's local time as plain numbers (not
// BCD); the RAM bytes hold TOS's settings, checked by a sum in bytes 62-63.
// At start-up and machine reset the video mode word (bytes 28-29) is
// adjusted to the configured monitor or to the extended VDI resolution.
#include "io/nvram.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "configuration.h"
#include "file.h"
#include "log.h"
#include "memory.h"
#include "paths.h"
#include "tos.h"
#include "host/hosttime.h"

// The guest's accesses to the NVRAM registers may repeat without end: their lines are throttled.
static Log_Throttle nvram_lines = {"NVRAM register lines: further reports suppressed until the next reset."};

uint8_t NvramImage[NVRAM_SIZE];
char NvramPath[260];

namespace {

constexpr uint32_t NVRAM_INDEX_REG = 0xFF8961;
constexpr uint32_t NVRAM_DATA_REG = 0xFF8963;
constexpr int NVRAM_VIDEO_HIGH = 28, NVRAM_VIDEO_LOW = 29;
constexpr int NVRAM_CHECKSUM_NOT = 62, NVRAM_CHECKSUM = 63;

// Contents at program start: the clock and control registers, then TOS's
// defaults (boot preference, language, keyboard, date format, video mode).
constexpr uint8_t NvramDefaults[NVRAM_SIZE] = {
	0x30, 0xFF, 0x15, 0xFF, 0x17, 0xFF, 0x01, 0x19, 0x03, 0x21, 0x2A, 0x0E, 0x70, 0x80,
	0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x2E, 0x20, 0x01, 0xFF, 0x00,
	0x01, 0x0A, 0x87,
};

uint8_t NvramIndex = 0;
bool NvramUpdateToggle = true; // bit 7 of control register A alternates on reads
bool NvramLoaded = false;      // NvramImage has been set up (defaults or the file)
bool NvramFileRefused = false; // the file at NvramPath was not one this run could take

uint8_t &RegisterByte(uint32_t address) { return AtariMemory[address]; }

void SetChecksum()
{
	uint8_t sum = 0;
	for (int i = NVRAM_RAM_START; i < NVRAM_CHECKSUM_NOT; i++)
		sum = static_cast<uint8_t>(sum + NvramImage[i]);
	NvramImage[NVRAM_CHECKSUM] = sum;
	NvramImage[NVRAM_CHECKSUM_NOT] = static_cast<uint8_t>(~sum);
}

// The extended VDI resolution decides the video mode word when it is active.
void SetVdiVideoBytes()
{
	if (!TOS_ExtVdiActive())
		return;
	const int planes = Config.Screen.nVdiColors == 2 ? 4 : Config.Screen.nVdiColors == 1 ? 2 : 1;
	if (Config.Screen.nVdiWidth >= 400) {
		NvramImage[NVRAM_VIDEO_HIGH] = 0x01;
		NvramImage[NVRAM_VIDEO_LOW] = planes == 2 ? 0x09 : planes == 4 ? 0x0A : 0x08;
	} else {
		NvramImage[NVRAM_VIDEO_HIGH] = 0x00;
		NvramImage[NVRAM_VIDEO_LOW] = planes == 2 ? 0x01 : 0x02;
	}
	SetChecksum();
}

void SetDefaults()
{
	std::memcpy(NvramImage, NvramDefaults, sizeof NvramImage);
	if (Config.Screen.nMonitorType == MONITOR_TYPE_VGA) {
		NvramImage[NVRAM_VIDEO_HIGH] &= ~0x01;
		NvramImage[NVRAM_VIDEO_LOW] = (NvramImage[NVRAM_VIDEO_LOW] & ~0x20) | 0x10;
	} else {
		NvramImage[NVRAM_VIDEO_HIGH] |= 0x01;
		NvramImage[NVRAM_VIDEO_LOW] = (NvramImage[NVRAM_VIDEO_LOW] & ~0x10) | 0x20;
	}
	SetChecksum();
}

} // namespace

void NVRAM_Load()
{
	const char *dir = Paths_GetUserConfigDir();
	// A path that does not fit is not cut short or moved to the working
	// folder: the NVRAM then lives in memory for this run only.
	if (dir[0] == '\0' || std::strlen(dir) + 14 > 259) {
		NvramPath[0] = '\0';
		Log_Print(LOG_WARN, "NVRAM: no usable user folder for '%s', the NVRAM is kept in memory only\n",
		          "dovrin.nvram");
	} else {
		snprintf(NvramPath, sizeof NvramPath, "%s/dovrin.nvram", dir);
	}

	bool loaded = false;
	NvramFileRefused = false;
	if (NvramPath[0] != '\0') {
		// Read bounded and without waiting: a FIFO or device is refused, and
		// so is a file of another size.
		long size = 0;
		uint8_t *bytes = File_ReadRegular(NvramPath, &size, NVRAM_FILE_SIZE);
		if (bytes && size == NVRAM_FILE_SIZE) {
			std::memcpy(NvramImage, NvramDefaults, NVRAM_RAM_START);
			std::memcpy(NvramImage + NVRAM_RAM_START, bytes, NVRAM_FILE_SIZE);
			loaded = true;
			if (LOG_TRACE_LEVEL(TRACE_NVRAM))
				fprintf(TraceFile, "NVRAM: loaded from '%s'\n", NvramPath);
		} else if (!bytes && errno == ENOENT) {
			Log_Print(LOG_INFO, "NVRAM not found at '%s'\n", NvramPath);
		} else {
			Log_Print(LOG_WARN, "ERROR: NVRAM loading from '%s' failed\n", NvramPath);
			// What is there is not an NVRAM file this run can take: it is
			// left as it is rather than replaced (and so cut) at exit.
			Log_Print(LOG_WARN, "NVRAM: '%s' is left as it is, the NVRAM is kept in memory only\n", NvramPath);
			NvramPath[0] = '\0';
			NvramFileRefused = true;
		}
		std::free(bytes);
	}
	if (!loaded)
		SetDefaults();
	SetVdiVideoBytes();
	NvramIndex = 0;
	NvramLoaded = true;
}

// The file is replaced whole (a temporary file renamed over it), so a
// failed save leaves the previous NVRAM file as it was.
bool NVRAM_Save()
{
	// A file that could not be taken at start-up keeps what it held: this
	// run's NVRAM is not saved, which the shut-down reports.
	if (NvramLoaded && NvramFileRefused)
		return false;
	if (!NvramLoaded || NvramPath[0] == '\0')
		return true;
	if (!File_Save(NvramPath, NvramImage + NVRAM_RAM_START, NVRAM_FILE_SIZE, false)) {
		Log_Print(LOG_WARN, "ERROR: storing NVRAM to '%s' failed\n", NvramPath);
		return false;
	}
	if (LOG_TRACE_LEVEL(TRACE_NVRAM))
		fprintf(TraceFile, "NVRAM: saved to '%s'\n", NvramPath);
	return true;
}

void NVRAM_Reset()
{
	SetVdiVideoBytes();
	NvramIndex = 0;
}

void NVRAM_ReadIndex() { RegisterByte(NVRAM_INDEX_REG) = NvramIndex; }

void NVRAM_WriteIndex()
{
	const uint8_t value = RegisterByte(NVRAM_INDEX_REG);
	if (value >= NVRAM_SIZE) {
		Log_Throttled(nvram_lines, LOG_WARN, "NVRAM: trying to set out-of-bound position (%d)\n", value);
		return;
	}
	NvramIndex = value;
}

void NVRAM_ReadData()
{
	struct tm now {};
	uint8_t value;
	switch (NvramIndex) {
	case 0: case 2: case 4: case 7: case 8: case 9:
		HostTime_Local(HostTime_Now(), &now);
		value = static_cast<uint8_t>(NvramIndex == 0 ? now.tm_sec
		                             : NvramIndex == 2 ? now.tm_min
		                             : NvramIndex == 4 ? now.tm_hour
		                             : NvramIndex == 7 ? now.tm_mday
		                             : NvramIndex == 8 ? now.tm_mon + 1
		                                               : now.tm_year - 68);
		break;
	case 10:
		value = NvramUpdateToggle ? 0x80 : 0x00;
		NvramUpdateToggle = !NvramUpdateToggle;
		break;
	case 13:
		value = 0x80;
		break;
	case 1: case 3: case 5: case 6: case 11: case 12:
		Log_Throttled(nvram_lines, LOG_DEBUG, "Read from unsupported RTC/NVRAM register 0x%x.\n", NvramIndex);
		value = NvramImage[NvramIndex];
		break;
	default:
		value = NvramImage[NvramIndex];
		break;
	}
	if (LOG_TRACE_LEVEL(TRACE_NVRAM))
		fprintf(TraceFile, "NVRAM: read data at %d = %d ($%02x)\n", NvramIndex, value, value);
	RegisterByte(NVRAM_DATA_REG) = value;
}

void NVRAM_WriteData()
{
	const uint8_t value = RegisterByte(NVRAM_DATA_REG);
	if (LOG_TRACE_LEVEL(TRACE_NVRAM))
		fprintf(TraceFile, "NVRAM: write data at %d = %d ($%02x)\n", NvramIndex, value, value);
	NvramImage[NvramIndex] = value;
}
