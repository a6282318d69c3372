#include "support/ikbdupload.h"

#include <array>

#include "str.h"

namespace {

constexpr uint32_t POLY = 0x04C11DB7;

// Each data bit steps the register by (reg << 1) ^ (apply ? POLY : 0), with
// apply = data bit OR the register's top bit. After 32 steps the start
// value is shifted out and the result is the XOR of POLY << (31 - i) over
// the steps i that applied: those steps follow from the target alone.
// A step whose top bit is set applies whatever the data bit, so the
// solution exists only when no such step must not apply.
bool SolveLastFour(uint32_t state, uint32_t target, uint8_t out[4])
{
	std::array<bool, 32> apply{};
	uint32_t rest = target;
	for (int shift = 0; shift < 32; shift++) {
		if (rest >> shift & 1) {
			apply[31 - shift] = true;
			rest ^= POLY << shift;
		}
	}
	uint32_t reg = state;
	uint32_t data = 0;
	for (int i = 0; i < 32; i++) {
		const bool top = (reg & 0x80000000) != 0;
		if (top && !apply[i])
			return false;
		if (!top && apply[i])
			data |= 0x80000000u >> i;
		reg = (reg << 1) ^ (apply[i] ? POLY : 0);
	}
	for (int i = 0; i < 4; i++)
		out[i] = static_cast<uint8_t>(data >> (24 - 8 * i));
	return reg == target;
}

} // namespace

std::vector<uint8_t> IkbdUpload_Forge(int size, uint32_t crc, uint8_t seed)
{
	std::vector<uint8_t> bytes(static_cast<size_t>(size));
	for (int i = 0; i < size; i++)
		bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + seed * 11 + 5);
	uint32_t prefix;
	Crc32_Init(&prefix);
	for (int i = 0; i < size - 8; i++)
		Crc32_AddByte(&prefix, bytes[static_cast<size_t>(i)]);
	// Four free bytes before the last four, tried until the last four solve.
	for (uint32_t nonce = 0;; nonce++) {
		uint32_t state = prefix;
		for (int i = 0; i < 4; i++) {
			bytes[static_cast<size_t>(size - 8 + i)] = static_cast<uint8_t>(nonce >> (24 - 8 * i));
			Crc32_AddByte(&state, bytes[static_cast<size_t>(size - 8 + i)]);
		}
		if (SolveLastFour(state, crc, &bytes[static_cast<size_t>(size - 4)]))
			return bytes;
	}
}

std::vector<uint8_t> IkbdUpload_Bytes(const KnownUpload &upload)
{
	std::vector<uint8_t> bytes = {0x20, 0xB0, 0x00, static_cast<uint8_t>(upload.loader_size)};
	const std::vector<uint8_t> loader = IkbdUpload_Forge(upload.loader_size, upload.loader_crc, 1);
	bytes.insert(bytes.end(), loader.begin(), loader.end());
	bytes.insert(bytes.end(), {0x22, 0xB0, 0x00});
	const std::vector<uint8_t> main = IkbdUpload_Forge(upload.main_size, upload.main_crc, 2);
	bytes.insert(bytes.end(), main.begin(), main.end());
	return bytes;
}
