// The two floppy drives: which image file each holds, loading it whole
// through its format's reader, sector reads and writes for the controller,
// write-back of changed images at eject (or to a new file when that fails),
// write protection, the write-protect signal while a disk moves in or out,
// the geometry of a sector image and the boot drive.
#pragma once

#include <cstdint>

#include "file.h"

enum FloppyImageType : int32_t {
	FLOPPY_IMAGE_TYPE_NONE = 0,
	FLOPPY_IMAGE_TYPE_ST = 1,
	FLOPPY_IMAGE_TYPE_MSA = 2,
	FLOPPY_IMAGE_TYPE_DIM = 3,
	FLOPPY_IMAGE_TYPE_IPF = 4,
	FLOPPY_IMAGE_TYPE_STX = 5,
};

constexpr int MAX_FLOPPYDRIVES = 2;
constexpr int NUMBYTESPERSECTOR = 512;

struct FloppyDriveImage {
	int32_t ImageType;             // FloppyImageType
	uint8_t *pBuffer;              // malloc'd image (raw sectors for ST, MSA, DIM)
	char sFileName[FILE_PATH_MAX]; // host path the image is written back to
	int32_t nImageBytes;
	uint8_t bDiskInserted;
	uint8_t bContentsChanged;
	uint8_t bOKToSave;
	int32_t TransitionState1;      // running insert (1) or eject (2) phase
	int32_t TransitionState1_VBL;
	int32_t TransitionState2;      // phase queued behind it
	int32_t TransitionState2_VBL;
};
extern FloppyDriveImage EmulationDrives[MAX_FLOPPYDRIVES];

extern int BootDriveNumber; // 0 = A, 2 = C, or a host-folder drive

// Start-up, reset, boot drive
void Floppy_Init();
// Ejects both drives, writing changed images back.
void Floppy_UnInit();
// Whether every changed image that left its drive at the last
// Floppy_UnInit reached its own file; false when one could not be written
// back (its changes then went to a new file, or were lost), so that the
// program can end with a failure status.
bool Floppy_AllWrittenBack();
void Floppy_Reset();
void Floppy_SetBootDrive();

// Images of the drives
const char *Floppy_SetDiskFileName(int drive, const char *name, const char *zip_path);
const char *Floppy_ClearDiskFileName(int drive);
bool Floppy_InsertDiskIntoDrive(int drive);
bool Floppy_EjectDiskFromDrive(int drive);

// The whole file of an image for its format's reader, or null after an
// alert that says why (too large, damaged).
uint8_t *Floppy_ReadImageFile(const char *name, long *size);

// Write protection. A disk whose writes could never be saved (DIM, zip, a
// read-only file, a boot sector not to be written) is protected whatever
// the setting.
bool Floppy_IsWriteProtected(int drive);
int Floppy_TransitionWriteProtect(int drive);

// Geometry and sectors
void Floppy_GuessGeometry(const uint8_t *image, long image_size, uint16_t *sectors_per_track, uint16_t *sides);
bool Floppy_ReadSectors(int drive, uint8_t **buffer, uint16_t sector, uint16_t track, uint16_t side, int16_t count,
                        int *sectors_per_track, int *sector_size);
bool Floppy_WriteSectors(int drive, const uint8_t *buffer, uint16_t sector, uint16_t track, uint16_t side,
                         int16_t count, int *sectors_per_track, int *sector_size);

// Snapshot. A restored disk is written back only to the image this run
// configured for its drive. EndRestore closes every restore: after a failed
// one, the disks the snapshot put into the drives leave them unwritten and
// the configured disks go back in, as at start-up.
void Floppy_MemorySnapShot_Capture(bool save);
void Floppy_MemorySnapShot_EndRestore(bool failed);
