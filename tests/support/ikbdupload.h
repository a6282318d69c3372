// Byte sequences the keyboard processor takes for its known uploaded
// programs. Only the length and CRC of each program are known, so the
// tests build stand-ins: bytes of that length whose CRC, as the keyboard
// processor computes it, is the program's.
#pragma once

#include <cstdint>
#include <vector>

struct KnownUpload {
	const char *title;
	int loader_size;        // any length will do for the loader
	uint32_t loader_crc;
	int main_size;
	uint32_t main_crc;
};

constexpr KnownUpload UPLOAD_FROGGIES = {"Froggies Over The Fence Main Menu", 32, 0x2EFB11B1, 167, 0xE7110B6D};
constexpr KnownUpload UPLOAD_TRANSBEAUCE = {"Transbeauce 2 Main Menu", 40, 0xADB6B503, 165, 0x5617C33C};
constexpr KnownUpload UPLOAD_DRAGONNELS = {"Dragonnels Main Menu", 24, 0x33C23CDF, 83, 0xDF3E5A88};
constexpr KnownUpload UPLOAD_CHAOS = {"Chaos A.D.", 48, 0x9AD7FCDF, 109, 0xA11D8BE5};

// `size` bytes (at least 8) whose CRC from 0xFFFFFFFF is `crc`; `seed`
// varies the filler.
std::vector<uint8_t> IkbdUpload_Forge(int size, uint32_t crc, uint8_t seed);

// What the CPU sends for an upload: LoadMemory with the loader, Execute,
// then the main program the loader receives.
std::vector<uint8_t> IkbdUpload_Bytes(const KnownUpload &upload);
