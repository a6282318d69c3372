// STX track images: floppy tracks recorded as the WD1772 sees them (where
// each ID field lies, how long each sector takes to read, damaged IDs, fuzzy
// bits, per-16-byte timings, raw track images). The drive keeps the file
// whole; this layer parses it per drive and answers the controller's
// commands through its track buffer. What the guest writes is never put
// into the STX file: it is kept in save lists per drive and written to the
// ".wd1772" file beside the image at eject, read back at insertion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Parsed image (the pointers point into the STX file bytes it was built from)

struct StxSector {
	uint32_t DataOffset;        // sector data, from the start of the track data area
	uint16_t BitPosition;       // the ID field, in bits after the index pulse
	uint16_t ReadTime;          // microseconds to read the sector; 0 = standard
	uint8_t ID_Track, ID_Head, ID_Sector, ID_Size; // the ID field as written
	uint16_t ID_CRC;            // as on the disk
	uint8_t FdcStatus;          // 0x01 timed, 0x08 CRC error, 0x10 no data, 0x20 deleted, 0x80 fuzzy
	uint8_t Reserved;
	uint16_t SectorSize;        // 0 without data
	const uint8_t *pData;       // null without data
	const uint8_t *pFuzzyMask;  // bits set in the mask read as recorded
	const uint8_t *pTiming;     // big-endian entries, one per 16 bytes
	int TimingEntries;          // entries behind pTiming
	int32_t SaveSectorIndex;    // entry in the drive's saved sectors, -1 none
};

struct StxTrack {
	uint32_t BlockSize;
	uint32_t FuzzySize;
	uint16_t SectorsCount;
	uint16_t Flags;             // bit 0 descriptors, bit 6 track image, bit 7 sync offset word
	uint16_t MFMSize;           // track length: bytes with descriptors, bits without
	uint8_t TrackNumber;        // bits 0-6 track, bit 7 side
	uint8_t RecordType;
	std::vector<StxSector> Sectors;
	const uint8_t *pFuzzyData;
	const uint8_t *pTrackData;
	uint16_t TrackImageSyncPosition;
	uint16_t TrackImageSize;    // 0 without a track image
	const uint8_t *pTrackImageData;
	uint16_t TimingFlags;
	uint16_t TimingSize;
	const uint8_t *pTimingData;
	int32_t SaveTrackIndex;     // entry in the drive's saved tracks, -1 none
};

struct StxImage {
	char FileID[4];
	uint16_t Version;
	uint16_t ImagingTool;
	uint16_t Reserved1;
	uint8_t TracksCount;
	uint8_t Revision;           // 2: the timing tables are in the file
	uint32_t Reserved2;
	std::vector<StxTrack> Tracks;
	bool WarnedWriteSector;
	bool WarnedWriteTrack;
};

struct StxSaveSector {
	uint8_t Track, Side;
	uint16_t BitPosition;
	uint8_t ID_Track, ID_Head, ID_Sector, ID_Size;
	uint16_t ID_CRC;
	std::vector<uint8_t> Data;
	bool InUse;
};

struct StxSaveTrack {
	uint8_t Track, Side;
	std::vector<uint8_t> Data;
};

// ---------------------------------------------------------------------------
// Drives

void STX_Init();
bool STX_FileNameIsSTX(const char *name, bool allow_gz);
uint8_t *STX_ReadDisk(int drive, const char *name, long *size, int32_t *image_type);
bool STX_Insert(int drive, const char *name, const uint8_t *buffer, long size);
bool STX_Eject(int drive);
// The parser; on failure null, with the reason in `error` when given.
std::unique_ptr<StxImage> STX_BuildStruct(const uint8_t *buffer, long size, std::string *error = nullptr);
// The parsed image of a drive, null without one.
// The parser, listing on standard error the header, every track and every
// sector as it goes; the STX_LIST_* bits add hex dumps of the parts
constexpr unsigned STX_LIST_TRACK_IMAGE = 1, STX_LIST_SECTOR_DATA = 2, STX_LIST_FUZZY_MASK = 4,
                   STX_LIST_TIMINGS = 8;
std::unique_ptr<StxImage> STX_BuildStructListing(const uint8_t *buffer, long size, unsigned dumps,
                                                 std::string *error = nullptr);
const StxImage *STX_DriveImage(int drive);

// ---------------------------------------------------------------------------
// The controller's operations (times in FDC cycles)

int FDC_RevolutionCycles_STX(int drive, int track, int side);
int FDC_NextIdDelay_STX(int drive, int heads, int track, int side);
uint8_t FDC_NextIdTrack_STX();
uint8_t FDC_NextIdSector_STX();
uint8_t FDC_NextIdSize_STX();
uint8_t FDC_NextIdCrcOk_STX();
uint8_t FDC_ReadSector_STX(int drive, int track, int sector, int side, int *size);
uint8_t FDC_WriteSector_STX(int drive, int track, int sector, int side, int size);
uint8_t FDC_ReadAddress_STX(int drive, int track, int sector, int side);
uint8_t FDC_ReadTrack_STX(int drive, int track, int side);
uint8_t FDC_WriteTrack_STX(int drive, int track, int side, int size);

// ---------------------------------------------------------------------------
// The ".wd1772" write-back file

bool STX_FileNameToSave(const char *image_name, char *out, size_t out_size);
// Whether this process could write the write-back file of the image (it
// may write the file, and its folder may take the new file that replaces it).
bool STX_SaveFileWritable(const char *image_name);
bool STX_WriteDisk(int drive, const char *image_name);
// The drive's save lists as a ".wd1772" file at `path`, written whole or not at all.
bool STX_WriteSaveFile(int drive, const char *path);
// Reads the image's ".wd1772" file into the drive's save lists, if there is
// one; `image` and `image_size` are the STX file's bytes, for the trace. A
// file that cannot be read is ignored with a message, and kept under another
// name before the next write-back replaces it.
void STX_LoadSaveFile(int drive, const char *image_name, const uint8_t *image, long image_size);
// The save lists of a ".wd1772" file's bytes, attached to the drive's parsed
// image; false (lists emptied) when the bytes are damaged.
bool STX_ParseSaveFile(int drive, const uint8_t *bytes, long size, const char *file_name);
int STX_SavedSectorsInUse(int drive);
int STX_SavedTracks(int drive);

void STX_MemorySnapShot_Capture(bool save);
