// Floppy images for tests: sector images filled with a pattern that names
// each sector, and FAT-formatted images made with the host's mkfs.fat and
// mtools, so what the emulator reads and writes is checked by another
// program's idea of the disk.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/require.h"

// The byte `i` of sector `sector` (1-based) on `track`, `side` of a pattern image.
uint8_t DiskFixture_PatternByte(int track, int side, int sector, int i);
// A raw image whose every sector holds the pattern; the boot sector declares
// the geometry (total sectors, sectors per track, sides, 2 sectors per cluster).
std::vector<uint8_t> DiskFixture_Pattern(int tracks, int sectors_per_track, int sides);
// Offset of a sector in a raw image of that geometry.
size_t DiskFixture_Offset(int track, int side, int sector, int sectors_per_track, int sides);

// Puts `code` into the boot sector of a raw image, after a bra.s over the
// disk parameters, with the sector's big-endian words summing to 0x1234
// (an executable boot sector) or, when not `executable`, to one more.
void DiskFixture_SetBootCode(std::vector<uint8_t> &disk, const std::vector<uint8_t> &code, bool executable);

std::vector<uint8_t> DiskFixture_ReadFile(const std::string &path);
bool DiskFixture_WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);

// Whether mkfs.fat and mtools are there (mkfs.fat also in /usr/sbin, where
// dosfstools puts it, outside an ordinary user's PATH).
bool DiskFixture_HaveMtools();
// A FAT12 image of tracks x sectors x sides 512-byte sectors with 112 root
// entries and 2 sectors per cluster, as a floppy formatter lays it out.
bool DiskFixture_Format(const std::string &image, int tracks, int sectors_per_track, int sides);
// A hard-disk image of `partition_sectors` + 2048 sectors: a DOS master
// boot record with one FAT16 partition (type 0x04) at sector 2048, formatted
// with mkfs.fat. Returns the image name that mtools takes for that
// partition ("path@@offset"), for CopyIn, CopyOut and MakeDir; empty on failure.
std::string DiskFixture_HardDisk(const std::string &image, int partition_sectors);
// Copies bytes into the image as file `name` (8.3, in the root directory).
bool DiskFixture_CopyIn(const std::string &image, const std::string &name, const std::vector<uint8_t> &bytes);
// Makes the folder `name` in the image (mmd); then CopyIn and CopyOut take
// names of the form "FOLDER/NAME.EXT".
bool DiskFixture_MakeDir(const std::string &image, const std::string &name);
// The bytes of file `name` in the image as mtools reads them; empty when absent.
std::vector<uint8_t> DiskFixture_CopyOut(const std::string &image, const std::string &name);

// A zip archive of the members, in this order.
bool DiskFixture_Zip(const std::string &path,
                     const std::vector<std::pair<std::string, std::vector<uint8_t>>> &members);

// Requires mkfs.fat and mtools: skips without them, fails when CI is set.
#define DISKFIXTURE_REQUIRE_MTOOLS() TEST_REQUIRE_OR_SKIP(DiskFixture_HaveMtools(), "mkfs.fat or mtools missing")
