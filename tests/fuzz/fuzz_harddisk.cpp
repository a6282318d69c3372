// Random command bytes, DMA addresses and register accesses to the hard-disk
// controllers over small images (a disk and a CD-ROM on IDE): no crash, no access outside the image (the
// image never changes size), no copy outside emulated memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "configuration.h"
#include "fuzzscratch.h"
#include "log.h"
#include "memory.h"
#include "stmemory.h"
#include "tos.h"
#include "storage/fdc.h"
#include "storage/hdc.h"
#include "storage/ide.h"

namespace {

constexpr size_t IMAGE_BYTES = 16 * 512;
constexpr size_t IDE_IMAGE_BYTES = 2016 * 512; // the smallest IDE image

std::string image, ide_image, cd_image;

void Setup()
{
	TextLogLevel = LOG_FATAL; // bad commands are expected: keep the log quiet
	Configuration_SetDefaults();
	Config.System.nModelType = MACHINE_ST;
	Memory_InitMap(1 << 20, 0, 0xE00000);
	STRamSize = 1 << 20;
	FDC_Init();
	FDC_Reset(true);
	image = Fuzz_ScratchDir("harddisk") + "/disk.img";
	std::vector<uint8_t> bytes(IMAGE_BYTES);
	for (size_t i = 0; i < bytes.size(); i++)
		bytes[i] = static_cast<uint8_t>(i * 7);
	Fuzz_WriteFile(image, bytes.data(), bytes.size());
	Config.Acsi[0].bUseDevice = true;
	snprintf(Config.Acsi[0].sDeviceFile, sizeof Config.Acsi[0].sDeviceFile, "%s", image.c_str());
	if (!HDC_Init())
		abort();
	ide_image = Fuzz_ScratchDir("harddisk") + "/ide.img";
	const std::vector<uint8_t> ide(IDE_IMAGE_BYTES, 0x5A);
	Fuzz_WriteFile(ide_image, ide.data(), ide.size());
	// The slave is a CD-ROM, so the packet commands are reached too.
	cd_image = Fuzz_ScratchDir("harddisk") + "/cd.iso";
	Fuzz_WriteFile(cd_image, ide.data(), ide.size());
	Config.HardDisk.bUseIdeMasterHardDiskImage = true;
	snprintf(Config.HardDisk.szIdeMasterHardDiskImage, FILE_PATH_MAX, "%s", ide_image.c_str());
	Config.HardDisk.bUseIdeSlaveHardDiskImage = true;
	snprintf(Config.HardDisk.szIdeSlaveHardDiskImage, FILE_PATH_MAX, "%s", cd_image.c_str());
	IdeImageType[1] = 1;
	IDE_Init();
}

uint64_t FileSize(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Each step takes an operation byte and its operands. ACSI:
//   0: a first command byte (A1 low)   1: a further byte (A1 high)
//   2: a DMA address of three bytes    3: the status byte read
// IDE (offsets in the window 0xF00000-0xF0003F):
//   4: a byte write (offset, value)    5: a byte read (offset)
//   6: 16 x (op >> 3) + 16 word writes of the data register (word)
//   7: 16 x (op >> 3) + 16 word reads of the data register
void Run(const uint8_t *data, size_t size)
{
	size_t i = 0;
	while (i < size) {
		const uint8_t op = data[i++];
		const int repeat = 16 * ((op >> 3) + 1);
		switch (op & 7) {
		case 0:
		case 1:
			if (i < size)
				HDC_ReceiveCommandByte((op & 1) << 1, data[i++]);
			break;
		case 2:
			if (i + 3 <= size) {
				FDC_SetDmaAddress(static_cast<uint32_t>(data[i] << 16 | data[i + 1] << 8 | data[i + 2]));
				i += 3;
			}
			break;
		case 3:
			(void)HDC_StatusByte();
			break;
		case 4:
			if (i + 2 <= size) {
				IDE_Mem_bput(0xF00000 + (data[i] & 0x3F), data[i + 1]);
				i += 2;
			}
			break;
		case 5:
			if (i < size)
				(void)IDE_Mem_bget(0xF00000 + (data[i++] & 0x3F));
			break;
		case 6:
			if (i + 2 <= size) {
				for (int n = 0; n < repeat; n++)
					IDE_Mem_wput(0xF00000, static_cast<uint32_t>(data[i] << 8 | data[i + 1]));
				i += 2;
			}
			break;
		default:
			for (int n = 0; n < repeat; n++)
				(void)IDE_Mem_wget(0xF00000);
			break;
		}
	}
	HDC_ClearStatus();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static bool ready = false;
	if (!ready) {
		Setup();
		ready = true;
	}
	Run(data, size);
	if (FileSize(image) != IMAGE_BYTES || FileSize(ide_image) != IDE_IMAGE_BYTES || FileSize(cd_image) != IDE_IMAGE_BYTES)
		abort();
	return 0;
}
