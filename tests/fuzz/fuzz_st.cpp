// Any bytes as an ST image in drive A: the geometry guess and every sector
// access stay inside the image.
#include <cstdint>

#include "fuzzfloppy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	FuzzFloppy_InsertAndSweep("input.st", data, size);
	return 0;
}
