/*
 * Builds a minimal ROM image whose reset code loops forever, writes it to a file, and snapshots
 * the loader's global variables so that a destructor can put them back.
 */
#include "tosimage.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "memory.h"
#include "tos.h"

SavedTosImage::SavedTosImage()
	: st_ram_size(STRamSize), address(TosImageAddress), size(TosImageSize), version(TosImageVersion),
	  emutos(TosImageIsEmuTos), ramtos(TosImageIsRamTos), loaded(TosImageLoaded)
{
}

SavedTosImage::~SavedTosImage()
{
	STRamSize = st_ram_size;
	TosImageAddress = address;
	TosImageSize = size;
	TosImageVersion = version;
	TosImageIsEmuTos = emutos;
	TosImageIsRamTos = ramtos;
	TosImageLoaded = loaded;
}

std::vector<uint8_t> TestTos_SpinningImage()
{
	std::vector<uint8_t> image(0x40000, 0);
	// BRA.S over the header, version 2.06, reset PC, ROM base
	const uint8_t header[] = {0x60, 0x2E, 0x02, 0x06, 0x00, 0xE0, 0x00, 0x30, 0x00, 0xE0, 0x00, 0x00};
	std::copy(std::begin(header), std::end(header), image.begin());
	const uint8_t mark[] = {'E', 'T', 'O', 'S'};
	std::copy(std::begin(mark), std::end(mark), image.begin() + TOS_HEADER_EMUTOS_MARK);
	// The displacement counts from the next word: 0xFE is -2, so the branch at 0xE00030 returns to
	// 0xE00030. The header's own branch, 0x2E from offset 2, also lands at offset 0x30, just past
	// the four mark bytes.
	image[TEST_TOS_RESET_PC - TEST_TOS_START] = 0x60; // BRA.S *
	image[TEST_TOS_RESET_PC - TEST_TOS_START + 1] = 0xFE;
	return image;
}

std::string TestTos_WriteSpinning(const std::string &path)
{
	const std::vector<uint8_t> image = TestTos_SpinningImage();
	std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(image.data()),
	                                            static_cast<std::streamsize>(image.size()));
	return path;
}
