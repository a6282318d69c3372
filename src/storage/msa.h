// MSA images: a 10-byte header, then each track and side run-length coded.
#pragma once

#include <cstdint>

constexpr int MSA_HEADER_BYTES = 10;

// Where the tracks of an image came from: the header's geometry and first
// track. An image may hold only some of a disk's tracks; writing it back
// with the layout it was read with saves the same disk.
struct MsaLayout {
	int sectors;     // per track
	int sides;       // 1 or 2
	int first_track; // the image's first track on the disk
	bool damaged;    // a track record did not decode to its track, or the file holds more
	                 // than its header's tracks: never written back
};

bool MSA_FileNameIsMSA(const char *name, bool allow_gz);
// Decodes the file's bytes into the raw sectors of its tracks (malloc'd), or
// null with the alert "MSA image has a bad header!" or a premature end of
// file; the layout, when asked for, is the header's. A damaged track record,
// or bytes after the header's last track, are told in an alert and mark the
// layout damaged.
uint8_t *MSA_UnCompress(const uint8_t *file, long *image_size, long file_size, MsaLayout *layout = nullptr);
uint8_t *MSA_ReadDisk(int drive, const char *name, long *size, int32_t *image_type,
                      MsaLayout *layout = nullptr); // malloc'd or null
// Without a layout the geometry is guessed from the image and the first
// track is 0 (a new or whole disk).
bool MSA_WriteDisk(int drive, const char *name, const uint8_t *buffer, int size, const MsaLayout *layout = nullptr);
