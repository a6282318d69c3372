// Runs the TOS loader as a whole (the validity rules, fitting the machine to
// the image, the patch table and the system variables) over each input
// twice: as the image file itself, on a machine chosen from its bytes, and as
// the recipe of a synthetic image:
//   byte 0: image size (bits 0-2) and loader in front (bit 6 short, bit 7 long)
//   byte 1: machine (bits 0-2), CPU level (bits 3-5)
//   byte 2: fast boot, TOS patches, VDI mode, hard-disk image, TT RAM (bits 0-4),
//           monitor (bits 5-6)
//   byte 3: ST RAM size (bits 0-3), FPU (bits 4-5), VDI size (bits 6-7)
//   then the image's first 0x30 bytes (its header), then records of 7 bytes:
//   a 24-bit offset in the image and the long stored there (a patch site).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"
#include "cpu/cpuconfig.h"
#include "fuzzscratch.h"
#include "log.h"
#include "memory.h"
#include "paths.h"
#include "tos.h"

namespace {

const std::string &ImagePath()
{
	static const std::string path = [] {
		const std::string &dir = Fuzz_ScratchDir("tos");
		setenv("HOME", dir.c_str(), 1);
		Paths_Init("dovrin");
		LogFile = nullptr; // the loader's messages are not what is tested
		TraceFile = nullptr;
		Memory_Init();
		return dir + "/tos.img";
	}();
	return path;
}

constexpr uint32_t ImageSizes[8] = {0x4000, 0x30000, 0x38000, 0x40000, 0x80000, 0x100000, 0x100001, 0x30};
constexpr int Machines[8] = {MACHINE_ST, MACHINE_MEGA_ST, MACHINE_STE, MACHINE_MEGA_STE,
                             MACHINE_TT, MACHINE_FALCON, MACHINE_ST, MACHINE_FALCON};
constexpr int MemorySizes[16] = {0, 1, 2, 4, 8, 14, 1, 2, 3, 0, 1, 4, 14, 8, 1, 2};
constexpr int Fpus[4] = {FPU_NONE, FPU_68881, FPU_68882, FPU_CPU};
constexpr int VdiSizes[4][3] = {{640, 480, 2}, {1024, 768, 1}, {320, 200, 0}, {2048, 1280, 2}};

// The machine of the recipe bytes (the defaults for the rest).
void Configure(uint8_t machine, uint8_t flags, uint8_t memory)
{
	Configuration_SetDefaults();
	ConfigSystem &sys = Config.System;
	sys.nModelType = Machines[machine & 7];
	sys.nCpuLevel = (machine >> 3) % 6;
	sys.nCpuFreq = sys.nModelType == MACHINE_TT ? 32 : sys.nModelType == MACHINE_FALCON ? 16 : 8;
	sys.n_FPUType = Fpus[(memory >> 4) & 3];
	sys.bFastBoot = flags & 1;
	Config.Rom.bPatchTos = flags & 2;
	Config.Screen.bUseExtVdiResolutions = flags & 4;
	Config.Acsi[0].bUseDevice = flags & 8;
	Config.Memory.nTTRamSize = (flags & 16) ? 64 : 0;
	Config.Screen.nMonitorType = (flags >> 5) & 3;
	Config.Memory.nMemorySize = MemorySizes[memory & 15];
	const int *vdi = VdiSizes[memory >> 6];
	Config.Screen.nVdiWidth = vdi[0];
	Config.Screen.nVdiHeight = vdi[1];
	Config.Screen.nVdiColors = vdi[2];
	current_cpu_config.address_24bit = 1;
}

void Load(const std::vector<uint8_t> &file)
{
	Fuzz_WriteFile(ImagePath(), file.data(), file.size());
	snprintf(Config.Rom.szTosImageFileName, FILE_PATH_MAX, "%s", ImagePath().c_str());
	TOS_SetAutostartProgram(nullptr);
	TOS_LoadImage();
	Memory_FreeTTRam();
}

std::vector<uint8_t> SyntheticImage(const uint8_t *data, size_t size)
{
	const uint32_t image_size = ImageSizes[data[0] & 7];
	std::vector<uint8_t> image(image_size, 0);
	const uint8_t *header = data + 4;
	const size_t header_size = std::min<size_t>(size - 4, 0x30);
	std::memcpy(image.data(), header, std::min<size_t>(header_size, image.size()));
	for (size_t at = 4 + 0x30; at + 7 <= size; at += 7) {
		const uint32_t offset = uint32_t{data[at]} << 16 | uint32_t{data[at + 1]} << 8 | data[at + 2];
		for (uint32_t i = 0; i < 4; i++)
			if (offset + i < image.size())
				image[offset + i] = data[at + 3 + i];
	}
	// A RAM TOS loader in front: the long one, or the short one of 4.92.
	if (data[0] & 0xC0) {
		const size_t loader = (data[0] & 0x80) ? 0x100 : 0x22;
		std::vector<uint8_t> file(loader, 0);
		file[0] = 0x46, file[1] = 0xFC, file[2] = 0x27, file[3] = 0x00;
		file.insert(file.end(), image.begin(), image.end());
		return file;
	}
	return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	ImagePath();

	// The input as the image file, on a machine picked by a few of its bytes.
	uint32_t pick = static_cast<uint32_t>(size);
	for (size_t i = 0; i < size && i < 64; i++)
		pick = pick * 31 + data[i];
	Configure(static_cast<uint8_t>(pick), static_cast<uint8_t>(pick >> 8), static_cast<uint8_t>(pick >> 16));
	Load(std::vector<uint8_t>(data, data + size));

	if (size >= 4) {
		Configure(data[1], data[2], data[3]);
		Load(SyntheticImage(data, size));
	}
	return 0;
}
