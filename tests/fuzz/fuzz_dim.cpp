// Any bytes as a DIM image in drive A: a header that lies or a file shorter
// than the header is refused; an accepted image is swept like any other.
#include <cstdint>

#include "fuzzfloppy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	FuzzFloppy_InsertAndSweep("input.dim", data, size);
	return 0;
}
