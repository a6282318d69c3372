#include "support/stxfixture.h"

#include <cstddef>

namespace {

void Le(std::vector<uint8_t> &out, uint32_t value, int bytes)
{
	for (int i = 0; i < bytes; i++)
		out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Be16(std::vector<uint8_t> &out, uint16_t value)
{
	out.push_back(static_cast<uint8_t>(value >> 8));
	out.push_back(static_cast<uint8_t>(value));
}

void SetLe32(std::vector<uint8_t> &out, size_t at, uint32_t value)
{
	for (int i = 0; i < 4; i++)
		out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

uint16_t StxFixture_IdCrc(uint8_t track, uint8_t head, uint8_t sector, uint8_t size)
{
	uint16_t crc = 0xFFFF;
	for (uint8_t b : {uint8_t{0xA1}, uint8_t{0xA1}, uint8_t{0xA1}, uint8_t{0xFE}, track, head, sector, size}) {
		crc ^= static_cast<uint16_t>(b << 8);
		for (int i = 0; i < 8; i++)
			crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
	}
	return crc;
}

uint16_t StxFixture_StandardBitPosition(int sector) { return static_cast<uint16_t>(608 + 4912 * (sector - 1)); }

std::vector<uint8_t> StxFixture_Write(const std::vector<StxFixtureTrack> &tracks, uint8_t revision)
{
	std::vector<uint8_t> out = {'R', 'S', 'Y', 0};
	Le(out, 3, 2);      // version
	Le(out, 1, 2);      // imaging tool
	Le(out, 0, 2);
	out.push_back(static_cast<uint8_t>(tracks.size()));
	out.push_back(revision);
	Le(out, 0, 4);
	for (const StxFixtureTrack &t : tracks) {
		const size_t start = out.size();
		const bool has_image = !t.track_image.empty();
		const uint16_t flags = static_cast<uint16_t>((t.descriptors ? 0x01 : 0) | (has_image ? 0x40 : 0) |
		                                             (has_image && t.sync_word ? 0x80 : 0));
		std::vector<uint8_t> fuzzy;
		for (const StxFixtureSector &s : t.sectors)
			fuzzy.insert(fuzzy.end(), s.fuzzy_mask.begin(), s.fuzzy_mask.end());
		Le(out, 0, 4); // block size, set below
		Le(out, static_cast<uint32_t>(t.descriptors ? fuzzy.size() : 0), 4);
		Le(out, static_cast<uint32_t>(t.descriptors ? t.sectors.size() : t.standard_sectors.size()), 2);
		Le(out, flags, 2);
		Le(out, t.mfm_size, 2);
		out.push_back(static_cast<uint8_t>((t.track & 0x7F) | (t.side << 7)));
		out.push_back(0);
		if (!t.descriptors) {
			for (const std::vector<uint8_t> &s : t.standard_sectors)
				out.insert(out.end(), s.begin(), s.end());
			SetLe32(out, start, static_cast<uint32_t>(out.size() - start));
			continue;
		}
		// The track data area: the track image, then the sectors' data.
		std::vector<uint8_t> area;
		if (has_image) {
			if (t.sync_word)
				Le(area, 0, 2);
			Le(area, static_cast<uint32_t>(t.track_image.size()), 2);
			area.insert(area.end(), t.track_image.begin(), t.track_image.end());
		}
		std::vector<uint32_t> offsets;
		for (const StxFixtureSector &s : t.sectors) {
			offsets.push_back(static_cast<uint32_t>(area.size()));
			area.insert(area.end(), s.data.begin(), s.data.end());
		}
		bool timed = false;
		std::vector<uint8_t> timing;
		for (const StxFixtureSector &s : t.sectors) {
			if ((s.fdc_status & 0x01) && !(s.fdc_status & 0x10)) {
				timed = true;
				for (uint16_t e : s.timing)
					Be16(timing, e);
			}
		}
		if (timed && revision == 2) {
			Le(area, 0, 2);
			Le(area, static_cast<uint32_t>(timing.size() + 4), 2);
			area.insert(area.end(), timing.begin(), timing.end());
		}
		for (size_t i = 0; i < t.sectors.size(); i++) {
			const StxFixtureSector &s = t.sectors[i];
			Le(out, offsets[i], 4);
			Le(out, s.bit_position, 2);
			Le(out, s.read_time, 2);
			out.insert(out.end(), {s.id_track, s.id_head, s.id_sector, s.id_size});
			Be16(out, s.id_crc >= 0 ? static_cast<uint16_t>(s.id_crc)
			                        : StxFixture_IdCrc(s.id_track, s.id_head, s.id_sector, s.id_size));
			out.push_back(s.fdc_status);
			out.push_back(0);
		}
		out.insert(out.end(), fuzzy.begin(), fuzzy.end());
		out.insert(out.end(), area.begin(), area.end());
		SetLe32(out, start, static_cast<uint32_t>(out.size() - start));
	}
	return out;
}

std::vector<uint8_t> StxFixture_FromSectorImage(const std::vector<uint8_t> &raw, int tracks, int sectors_per_track,
                                                int sides)
{
	std::vector<StxFixtureTrack> list;
	for (int track = 0; track < tracks; track++) {
		for (int side = 0; side < sides; side++) {
			StxFixtureTrack t;
			t.track = static_cast<uint8_t>(track);
			t.side = static_cast<uint8_t>(side);
			for (int sector = 1; sector <= sectors_per_track; sector++) {
				StxFixtureSector s;
				s.bit_position = StxFixture_StandardBitPosition(sector);
				s.id_track = static_cast<uint8_t>(track);
				s.id_head = static_cast<uint8_t>(side);
				s.id_sector = static_cast<uint8_t>(sector);
				const size_t at = static_cast<size_t>(((track * sides + side) * sectors_per_track + sector - 1) * 512);
				s.data.assign(raw.begin() + static_cast<std::ptrdiff_t>(at),
				              raw.begin() + static_cast<std::ptrdiff_t>(at + 512));
				t.sectors.push_back(std::move(s));
			}
			list.push_back(std::move(t));
		}
	}
	return StxFixture_Write(list);
}

uint8_t StxFixture_DataByte(int sector, int i) { return static_cast<uint8_t>(i * 7 + sector * 31); }
uint8_t StxFixture_TrackImageByte(int i) { return static_cast<uint8_t>(i * 13 + 5); }

StxFixtureTrack StxFixture_ProtectionTrack()
{
	StxFixtureTrack t;
	for (int i = 0; i < 6250; i++)
		t.track_image.push_back(StxFixture_TrackImageByte(i));
	for (int k = 1; k <= STX_FIXTURE_PROTECTION_SECTORS; k++) {
		StxFixtureSector s;
		s.bit_position = StxFixture_StandardBitPosition(k);
		s.id_sector = static_cast<uint8_t>(k);
		for (int i = 0; i < 512; i++)
			s.data.push_back(StxFixture_DataByte(k, i));
		switch (k) {
		case 2:
			s.read_time = 8000;
			break;
		case 3:
			s.fdc_status = 0x80;
			s.fuzzy_mask.assign(256, 0xFF);
			s.fuzzy_mask.resize(512, 0x00);
			break;
		case 4:
			s.fdc_status = 0x18;
			s.id_crc = STX_FIXTURE_DAMAGED_CRC;
			s.data.clear();
			break;
		case 5:
			s.fdc_status = 0x01;
			s.timing.assign(16, 127);
			s.timing.resize(32, 255);
			break;
		case 6:
			s.fdc_status = 0x08;
			break;
		}
		t.sectors.push_back(std::move(s));
	}
	return t;
}
