// A TOS image for tests that only need the machine to start: 256 KB at
// 0xE00000, shaped like EmuTOS (so the loader does not fit the machine to
// it), whose reset code is a branch to itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t TEST_TOS_START = 0xE00000;
constexpr uint32_t TEST_TOS_RESET_PC = 0xE00030;
constexpr uint32_t TEST_TOS_RESET_SSP = 0x602E0206; // the header's branch and version words
constexpr uint32_t TOS_HEADER_EMUTOS_MARK = 0x2C;     // offset of "ETOS" in the image
constexpr uint32_t TEST_TOS_MAX_SIZE = 0x100000;    // the largest ROM at 0xE00000

std::vector<uint8_t> TestTos_SpinningImage();

// Keeps what the loader records of the loaded image (and the ST RAM size
// it sets) for the object's life, so a test that loads TOS leaves the next
// one the state it found.
class SavedTosImage {
public:
	SavedTosImage();
	~SavedTosImage();

private:
	uint32_t st_ram_size, address, size;
	uint16_t version;
	bool emutos, ramtos, loaded;
};
// Writes it to `path` and returns the path.
std::string TestTos_WriteSpinning(const std::string &path);
