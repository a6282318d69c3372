// The MSA decoder on any bytes: it either refuses them with size 0 or
// returns exactly the tracks its header announces; the decoded image then
// goes through a drive's sector reads and writes.
#include <cstdint>
#include <cstdlib>

#include "fuzzfloppy.h"
#include "memory.h"
#include "storage/msa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	long image_size = -1;
	uint8_t *image = MSA_UnCompress(data, &image_size, static_cast<long>(size));
	if (!image) {
		if (image_size != 0)
			abort();
	} else {
		const long spt = Memory_LoadBE16(data + 2), sides = Memory_LoadBE16(data + 4) + 1;
		const long tracks = Memory_LoadBE16(data + 8) - Memory_LoadBE16(data + 6) + 1;
		if (image_size != tracks * sides * spt * 512)
			abort();
		volatile uint8_t sum = 0;
		for (long i = 0; i < image_size; i++)
			sum = sum + image[i];
		free(image);
	}
	FuzzFloppy_InsertAndSweep("input.msa", data, size);
	return 0;
}
