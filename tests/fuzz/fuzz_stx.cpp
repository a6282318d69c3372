// The STX parser and the ".wd1772" reader on any bytes. An STX image that
// parses is inserted into drive A and every command the controller can give
// it runs against every sector it records (read sector, read address, write
// sector, read and write track); its save lists then go through the
// write-back file and back. The same bytes are also read as a ".wd1772" file
// of a small fixed image in drive B.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cycles.h"
#include "file.h"
#include "fuzzscratch.h"
#include "log.h"
#include "storage/fdc.h"
#include "storage/floppy.h"
#include "storage/stx.h"

namespace {

void Le(std::vector<uint8_t> &out, uint32_t value, int bytes)
{
	for (int i = 0; i < bytes; i++)
		out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One track (0, side 0) of two 512-byte sectors with descriptors, their ID
// fields at bits 608 and 5520.
std::vector<uint8_t> FixedImage()
{
	std::vector<uint8_t> f = {'R', 'S', 'Y', 0, 3, 0, 1, 0, 0, 0, 1, 2, 0, 0, 0, 0};
	Le(f, 16 + 32 + 1024, 4);
	Le(f, 0, 4);
	Le(f, 2, 2);
	Le(f, 1, 2);
	Le(f, 6250, 2);
	f.push_back(0);
	f.push_back(0);
	for (int s = 0; s < 2; s++) {
		Le(f, static_cast<uint32_t>(512 * s), 4);
		Le(f, static_cast<uint32_t>(608 + 4912 * s), 2);
		Le(f, 0, 2);
		f.insert(f.end(), {0, 0, static_cast<uint8_t>(s + 1), 2, 0, 0, 0, 0});
	}
	f.resize(f.size() + 1024, 0xE5);
	return f;
}

// Runs the controller's operations on every sector of the drive's image,
// the head placed just before each ID field.
void Sweep(int drive)
{
	const StxImage *image = STX_DriveImage(drive);
	if (!image)
		return;
	FDC_SetDriveSide(7, drive == 0 ? 5 : 3);
	volatile uint32_t sum = 0;
	for (size_t t = 0; t < image->Tracks.size(); t++) {
		const StxTrack &track = image->Tracks[t];
		const int number = track.TrackNumber & 0x7F, side = track.TrackNumber >> 7;
		sum = sum + static_cast<uint32_t>(FDC_RevolutionCycles_STX(drive, number, side));
		for (size_t s = 0; s < track.Sectors.size() && s < 64; s++) {
			// The last index pulse a cycle less than the ID field's position
			// ago (never in the future, as in the machine).
			const uint32_t at = track.Sectors[s].BitPosition * 32u;
			FdcDriveState[drive].IndexPulse_Time = static_cast<uint64_t>(GlobalCpuClock) - (at ? at - 1 : 0);
			sum = sum + static_cast<uint32_t>(FDC_NextIdDelay_STX(drive, 2, number, side));
			int size = 0;
			FDC_TrackBuffer_Clear();
			sum = sum + FDC_ReadSector_STX(drive, number, FDC_NextIdSector_STX(), side, &size);
			sum = sum + FDC_WriteSector_STX(drive, number, 1, side, FDC_TrackBuffer_Size());
			FDC_TrackBuffer_Clear();
			sum = sum + FDC_ReadAddress_STX(drive, number, 1, side);
		}
		FDC_TrackBuffer_Clear();
		sum = sum + FDC_ReadTrack_STX(drive, number, side);
		if (t % 8 == 0)
			sum = sum + FDC_WriteTrack_STX(drive, number, side, FDC_TrackBuffer_Size());
		for (int i = 0; i < FDC_TrackBuffer_Size(); i++)
			sum = sum + FDC_TrackBuffer_ByteAt(i);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	TextLogLevel = LOG_FATAL; // damaged inputs are expected: keep the log quiet
	static bool started = false;
	if (!started) {
		started = true;
		GlobalCpuClock = int64_t{1} << 32;
		STX_Init();
		FDC_Init();
	}
	const std::string dir = Fuzz_ScratchDir("stx");
	const std::string save = dir + "/input.wd1772";

	// The bytes as an STX image; what it keeps is written and read back.
	if (STX_Insert(0, (dir + "/input.stx").c_str(), data, static_cast<long>(size))) {
		EmulationDrives[0].ImageType = FLOPPY_IMAGE_TYPE_STX;
		Sweep(0);
		if (STX_WriteSaveFile(0, save.c_str())) {
			const int sectors = STX_SavedSectorsInUse(0), tracks = STX_SavedTracks(0);
			long length = 0;
			uint8_t *bytes = File_ReadAll(save.c_str(), &length, nullptr);
			if (!bytes || !STX_ParseSaveFile(0, bytes, length, save.c_str()))
				abort(); // the writer's own file must read back
			if (STX_SavedSectorsInUse(0) > sectors || STX_SavedTracks(0) != tracks)
				abort();
			free(bytes);
		}
		STX_Eject(0);
		EmulationDrives[0].ImageType = FLOPPY_IMAGE_TYPE_NONE;
		std::remove(save.c_str()); // the next input starts without it
	}

	// The bytes as the write-back file of a fixed image.
	static const std::vector<uint8_t> fixed = FixedImage();
	if (!STX_Insert(1, (dir + "/fixed.stx").c_str(), fixed.data(), static_cast<long>(fixed.size())))
		abort();
	EmulationDrives[1].ImageType = FLOPPY_IMAGE_TYPE_STX;
	STX_ParseSaveFile(1, data, static_cast<long>(size), "input.wd1772");
	Sweep(1);
	STX_Eject(1);
	EmulationDrives[1].ImageType = FLOPPY_IMAGE_TYPE_NONE;
	return 0;
}
