// STX track images for tests, written from the file layout: tracks with
// sector descriptors (ID positions, read times, damaged IDs, fuzzy masks,
// timing tables), raw track images, and tracks of standard sectors without
// descriptors.
#pragma once

#include <cstdint>
#include <vector>

struct StxFixtureSector {
	uint16_t bit_position = 0;
	uint16_t read_time = 0;          // microseconds, 0 = standard
	uint8_t id_track = 0, id_head = 0, id_sector = 1, id_size = 2;
	int id_crc = -1;                 // -1: the CRC of the ID field
	uint8_t fdc_status = 0;          // 0x01 timed, 0x08 CRC, 0x10 no data, 0x20 deleted, 0x80 fuzzy
	std::vector<uint8_t> data;       // 128 << id_size bytes unless 0x10
	std::vector<uint8_t> fuzzy_mask; // with 0x80
	std::vector<uint16_t> timing;    // with 0x01 in a revision-2 file: one entry per 16 bytes
};

struct StxFixtureTrack {
	uint8_t track = 0, side = 0;
	bool descriptors = true;
	uint16_t mfm_size = 6250;                            // bytes (bits without descriptors)
	std::vector<StxFixtureSector> sectors;               // with descriptors
	std::vector<std::vector<uint8_t>> standard_sectors;  // without: 512 bytes each
	std::vector<uint8_t> track_image;                    // empty: none
	bool sync_word = false;
};

uint16_t StxFixture_IdCrc(uint8_t track, uint8_t head, uint8_t sector, uint8_t size);
// The ID field position of sector `sector` (1-based) of a standard track, in bits.
uint16_t StxFixture_StandardBitPosition(int sector);
std::vector<uint8_t> StxFixture_Write(const std::vector<StxFixtureTrack> &tracks, uint8_t revision = 2);
// A sector image as an STX file: every track with descriptors at the
// standard positions.
std::vector<uint8_t> StxFixture_FromSectorImage(const std::vector<uint8_t> &raw, int tracks, int sectors_per_track,
                                                int sides);

// The test track of protection checks (track 0, side 0), sectors in this order:
//  1  standard                         2  read time 8000 us (half the standard)
//  3  fuzzy: bytes 256-511 unrecorded  4  damaged ID (CRC error, record not found)
//  5  timed: 16 entries 127, 16 of 255 6  CRC error in its data field
// with a track image of 6250 bytes.
constexpr int STX_FIXTURE_PROTECTION_SECTORS = 6;
constexpr uint16_t STX_FIXTURE_DAMAGED_CRC = 0x1234;
uint8_t StxFixture_DataByte(int sector, int i);
uint8_t StxFixture_TrackImageByte(int i);
StxFixtureTrack StxFixture_ProtectionTrack();
