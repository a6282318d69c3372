// Random command bytes, DMA addresses and register accesses to the hard-disk
// controllers over a small image: no crash, no access outside the image (the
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

namespace {

constexpr size_t IMAGE_BYTES = 16 * 512;

std::string image;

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
}

uint64_t ImageSize()
{
	struct stat st;
	return stat(image.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Each step takes an operation byte and its operands:
//   0: a first command byte (A1 low)   1: a further byte (A1 high)
//   2: a DMA address of three bytes    3: the status byte read
void RunAcsi(const uint8_t *data, size_t size)
{
	size_t i = 0;
	while (i < size) {
		const uint8_t op = data[i++];
		switch (op & 3) {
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
		default:
			(void)HDC_StatusByte();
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
	RunAcsi(data, size);
	if (ImageSize() != IMAGE_BYTES)
		abort();
	return 0;
}
