/*
 * Makes floppy, hard disk and ZIP images for tests. Pattern images, boot sectors and the partition
 * table are computed in memory, while FAT file systems are made and filled by mkfs.fat and mtools
 * through Run. Those functions work on image files by path and pass data through a temporary host
 * file beside the image. DiskFixture_HardDisk returns a name with an offset, which the mtools
 * functions take as their image.
 */
#include "support/diskfixture.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <minizip/zip.h> // minizip's archive writer

#include "support/command.h"

namespace {

// mkfs.fat and mtools on the image, without asking (no check of the
// geometry, no long names); their output is not needed.
bool Run(std::vector<std::string> args)
{
	const Command command{.args = std::move(args), .env = {"MTOOLS_SKIP_CHECK=1", "MTOOLS_NO_VFAT=1"}, .out = "/dev/null"};
	const int status = Command_Run(command);
	// A tool that is not installed counts as failed too, through the exit value 127.
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

uint8_t DiskFixture_PatternByte(int track, int side, int sector, int i)
{
	// i * 3 repeats after 256 bytes, so i >> 8 is what makes a sector's halves differ: track 1,
	// side 0, sector 2 starts with 45 and has 46 at byte 256.
	return static_cast<uint8_t>(track * 31 + side * 101 + sector * 7 + i * 3 + (i >> 8));
}

size_t DiskFixture_Offset(int track, int side, int sector, int sectors_per_track, int sides)
{
	// Sectors count from 1, tracks and sides from 0. With 9 sectors and 2 sides, track 1, side 1,
	// sector 3 is sector 29 of the image, at byte 14848.
	return static_cast<size_t>(((track * sides + side) * sectors_per_track + sector - 1) * 512);
}

std::vector<uint8_t> DiskFixture_Pattern(int tracks, int sectors_per_track, int sides)
{
	std::vector<uint8_t> image(static_cast<size_t>(tracks * sectors_per_track * sides) * 512);
	for (int t = 0; t < tracks; t++)
		for (int h = 0; h < sides; h++)
			for (int s = 1; s <= sectors_per_track; s++)
				for (int i = 0; i < 512; i++)
					image[DiskFixture_Offset(t, h, s, sectors_per_track, sides) + i] =
					    DiskFixture_PatternByte(t, h, s, i);
	// The boot sector's disk parameters, low byte first, replace the pattern at these offsets, so
	// the first sector does not match DiskFixture_PatternByte there. 80 tracks of 9 sectors on 2
	// sides give 1440, stored as A0 05.
	const int total = tracks * sectors_per_track * sides;
	image[13] = 2;
	image[19] = static_cast<uint8_t>(total);
	image[20] = static_cast<uint8_t>(total >> 8);
	image[24] = static_cast<uint8_t>(sectors_per_track);
	image[25] = 0;
	image[26] = static_cast<uint8_t>(sides);
	image[27] = 0;
	return image;
}

std::vector<uint8_t> DiskFixture_ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool DiskFixture_WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	return static_cast<bool>(out);
}

bool DiskFixture_HaveMtools()
{
	// Searched once per process; later calls return the first answer.
	static const bool have = !Command_Find("mkfs.fat").empty() && !Command_Find("mcopy").empty() &&
	                         !Command_Find("mmd").empty();
	return have;
}

bool DiskFixture_Format(const std::string &image, int tracks, int sectors_per_track, int sides)
{
	std::remove(image.c_str());
	const int sectors = tracks * sectors_per_track * sides;
	// The size is given in blocks of 1024 bytes: 1440 sectors are 720.
	return Run({"mkfs.fat", "-C", "-f", "2", "-r", "112", "-s", "2", "-S", "512", "-g",
	            std::to_string(sides) + "/" + std::to_string(sectors_per_track), image, std::to_string(sectors / 2)});
}

std::string DiskFixture_HardDisk(const std::string &image, int partition_sectors)
{
	constexpr uint32_t START = 2048;
	std::vector<uint8_t> mbr(512, 0);
	// The first of the partition table's entries: the type is at 4, the start sector at 8 and the
	// length at 12, both low byte first, so 2048 becomes 00 08 00 00.
	uint8_t *entry = &mbr[446];
	entry[4] = 0x04; // FAT16 below 32 MB
	const uint32_t fields[2] = {START, static_cast<uint32_t>(partition_sectors)};
	for (int f = 0; f < 2; f++)
		for (int b = 0; b < 4; b++)
			entry[8 + 4 * f + b] = static_cast<uint8_t>(fields[f] >> (8 * b));
	mbr[510] = 0x55;
	mbr[511] = 0xAA;
	// The file gets its full size first, since mkfs.fat is run here without -C and formats what
	// exists.
	std::vector<uint8_t> disk((START + static_cast<size_t>(partition_sectors)) * 512, 0);
	std::copy(mbr.begin(), mbr.end(), disk.begin());
	if (!DiskFixture_WriteFile(image, disk))
		return {};
	if (!Run({"mkfs.fat", "-F", "16", "-S", "512", "-h", std::to_string(START), "--offset", std::to_string(START), image,
	          std::to_string(partition_sectors / 2)}))
		return {};
	// mtools reads the number after @@ as a byte offset: 2048 * 512 = 1048576.
	return image + "@@" + std::to_string(START * 512);
}

bool DiskFixture_CopyIn(const std::string &image, const std::string &name, const std::vector<uint8_t> &bytes)
{
	const std::string host = image + ".in";
	if (!DiskFixture_WriteFile(host, bytes))
		return false;
	const bool ok = Run({"mcopy", "-o", "-i", image, host, "::" + name});
	std::remove(host.c_str());
	return ok;
}

bool DiskFixture_MakeDir(const std::string &image, const std::string &name)
{
	return Run({"mmd", "-i", image, "::" + name});
}

// An empty result means either a failed copy or an empty file.
std::vector<uint8_t> DiskFixture_CopyOut(const std::string &image, const std::string &name)
{
	const std::string host = image + ".out";
	std::remove(host.c_str());
	if (!Run({"mcopy", "-n", "-i", image, "::" + name, host}))
		return {};
	std::vector<uint8_t> bytes = DiskFixture_ReadFile(host);
	std::remove(host.c_str());
	return bytes;
}

bool DiskFixture_Zip(const std::string &path,
                     const std::vector<std::pair<std::string, std::vector<uint8_t>>> &members)
{
	std::remove(path.c_str());
	zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
	if (!zf)
		return false;
	bool ok = true;
	for (const auto &[name, data] : members) {
		zip_fileinfo zi{};
		// After a failure the remaining steps are skipped.
		ok = ok && zipOpenNewFileInZip(zf, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
		                               Z_BEST_COMPRESSION) == ZIP_OK;
		ok = ok && zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
		ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
	}
	// zipClose stands first so that it runs, and frees the archive, even after a failed member.
	return zipClose(zf, nullptr) == ZIP_OK && ok;
}

// Needs at least 512 bytes of disk. The code has the 480 bytes from 0x1E up to the checksum word.
// Call this after any other change to the boot sector, because the checksum covers it all.
void DiskFixture_SetBootCode(std::vector<uint8_t> &disk, const std::vector<uint8_t> &code, bool executable)
{
	// The branch counts from byte 2: 2 + 0x1C = 0x1E.
	disk[0] = 0x60; // bra.s over the disk parameters to the code
	disk[1] = 0x1C;
	std::copy(code.begin(), code.end(), disk.begin() + 0x1E);
	uint16_t sum = 0;
	for (size_t i = 0; i < 510; i += 2)
		sum = static_cast<uint16_t>(sum + (disk[i] << 8 | disk[i + 1]));
	// TOS runs a boot sector whose big-endian words add up to 0x1234, modulo 0x10000. If the first
	// 255 words give 0x6020, the last is 0xB214; otherwise one more, 0xB215, makes the sum 0x1235
	// and the sector is not executable.
	const uint16_t last = static_cast<uint16_t>(0x1234 - sum + (executable ? 0 : 1));
	disk[510] = static_cast<uint8_t>(last >> 8);
	disk[511] = static_cast<uint8_t>(last);
}
