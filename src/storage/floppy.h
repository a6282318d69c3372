// The two floppy drives: which image file each holds, loading it whole
// through its format's reader, sector reads and writes for the controller,
// write-back of changed images at eject, the write-protect signal while a
// disk moves in or out, the geometry of a sector image and the boot drive.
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
void Floppy_UnInit();
void Floppy_Reset();
void Floppy_SetBootDrive();

// Images of the drives
const char *Floppy_SetDiskFileName(int drive, const char *name, const char *zip_path);
const char *Floppy_ClearDiskFileName(int drive);
bool Floppy_InsertDiskIntoDrive(int drive);
bool Floppy_EjectDiskFromDrive(int drive);
// Write-backs of changed images (of a writable format) that failed since
// the program started; the shut-down compares it around Floppy_UnInit.
int Floppy_FailedWriteBacks();

// Write protection
bool Floppy_IsWriteProtected(int drive);
int Floppy_TransitionWriteProtect(int drive);

// Geometry and sectors
void Floppy_GuessGeometry(const uint8_t *image, long image_size, uint16_t *sectors_per_track, uint16_t *sides);
bool Floppy_ReadSectors(int drive, uint8_t **buffer, uint16_t sector, uint16_t track, uint16_t side, int16_t count,
                        int *sectors_per_track, int *sector_size);
bool Floppy_WriteSectors(int drive, const uint8_t *buffer, uint16_t sector, uint16_t track, uint16_t side,
                         int16_t count, int *sectors_per_track, int *sector_size);

void Floppy_MemorySnapShot_Capture(bool save);
