// Shared by the floppy image fuzz targets: an image file in drive A, every
// sector the geometry allows (and the ones just beyond) read and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzscratch.h"
#include "log.h"
#include "storage/floppy.h"

// Writes the bytes as `name` in the scratch folder, inserts that file into
// drive A and sweeps its sectors; aborts when a reader breaks its contract.
inline void FuzzFloppy_InsertAndSweep(const char *name, const uint8_t *data, size_t size)
{
	TextLogLevel = LOG_FATAL; // damaged inputs are expected: keep the log quiet
	const std::string path = Fuzz_ScratchDir("floppy") + "/" + name;
	Fuzz_WriteFile(path, data, size);
	if (!Floppy_SetDiskFileName(0, path.c_str(), nullptr) || !Floppy_InsertDiskIntoDrive(0))
		return;
	const FloppyDriveImage &d = EmulationDrives[0];
	if (!d.pBuffer || d.nImageBytes <= 0)
		abort();
	uint16_t spt = 0, sides = 0;
	Floppy_GuessGeometry(d.pBuffer, d.nImageBytes, &spt, &sides);
	const int last_sector = spt < 63 ? spt + 1 : 64;
	// A whole-track write takes as many sectors as the image's geometry says,
	// never more than the image holds: a buffer of the image's size serves any.
	const std::vector<uint8_t> sector(static_cast<size_t>(d.nImageBytes), 0xA5);
	volatile uint8_t sum = 0;
	for (uint16_t track = 0; track <= 86; track++) {
		for (uint16_t side = 0; side <= 2; side++) {
			for (int s = 0; s <= last_sector; s++) {
				uint8_t *p = nullptr;
				if (Floppy_ReadSectors(0, &p, static_cast<uint16_t>(s), track, side, 1, nullptr, nullptr))
					for (int i = 0; i < 512; i++)
						sum = sum + p[i];
			}
			Floppy_WriteSectors(0, sector.data(), 1, track, side, -1, nullptr, nullptr);
		}
	}
	EmulationDrives[0].bContentsChanged = 0; // never write the input back
	Floppy_EjectDiskFromDrive(0);
}
