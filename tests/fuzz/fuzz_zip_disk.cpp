// Any bytes as a zip archive in drive A: the member search, the extraction
// and the MSA and DIM members' decoding either refuse it or give an image
// that is swept like any other.
#include <cstdint>

#include "fuzzfloppy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	FuzzFloppy_InsertAndSweep("input.zip", data, size);
	return 0;
}
