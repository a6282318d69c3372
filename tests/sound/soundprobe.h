// What a test hears of Dovrin's sound: the frequency of a square wave in a
// run of samples, and a WAV file read back field by field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The frequency of a square wave: rising crossings of the midpoint between
// its extremes, first to last, over the samples between them; 0 when the
// samples hold no such wave.
inline double SoundProbe_Frequency(const std::vector<int16_t> &samples, int rate)
{
	if (samples.empty())
		return 0;
	const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
	if (*hi - *lo < 100)
		return 0;
	const int mid = (*lo + *hi) / 2;
	long first = -1, last = -1, rises = 0;
	for (size_t i = 1; i < samples.size(); i++) {
		if (samples[i - 1] < mid && samples[i] >= mid) {
			if (first < 0)
				first = static_cast<long>(i);
			last = static_cast<long>(i);
			rises++;
		}
	}
	if (rises < 2)
		return 0;
	return static_cast<double>(rises - 1) * rate / static_cast<double>(last - first);
}

// A PCM WAV file as written: the header fields and the samples of each channel.
struct SoundProbeWav {
	bool ok = false;          // a complete 44-byte header of the RIFF/WAVE/fmt/data form
	uint32_t riff_size = 0;
	uint16_t format = 0, channels = 0, block_align = 0, bits = 0;
	uint32_t fmt_size = 0, rate = 0, byte_rate = 0, data_size = 0;
	size_t file_size = 0;
	std::vector<int16_t> left, right;
};

inline SoundProbeWav SoundProbe_ReadWav(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	SoundProbeWav wav;
	wav.file_size = b.size();
	if (b.size() < 44)
		return wav;
	auto u16 = [&](size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); };
	auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
	auto tag = [&](size_t at, const char *t) { return std::equal(t, t + 4, b.begin() + static_cast<long>(at)); };
	wav.ok = tag(0, "RIFF") && tag(8, "WAVE") && tag(12, "fmt ") && tag(36, "data");
	wav.riff_size = u32(4);
	wav.fmt_size = u32(16);
	wav.format = u16(20);
	wav.channels = u16(22);
	wav.rate = u32(24);
	wav.byte_rate = u32(28);
	wav.block_align = u16(32);
	wav.bits = u16(34);
	wav.data_size = u32(40);
	for (size_t at = 44; at + 4 <= b.size(); at += 4) {
		wav.left.push_back(static_cast<int16_t>(u16(at)));
		wav.right.push_back(static_cast<int16_t>(u16(at + 2)));
	}
	return wav;
}
