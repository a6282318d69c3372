// Feeds its input to the single-instruction vector reader: a damaged or
// hostile vector file must be refused without reading past its end.
#include <cstdint>
#include <string>
#include <vector>

#include "vectorfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	std::vector<VectorTest> tests;
	std::string error;
	VectorFile_Parse(data, size, tests, error);
	return 0;
}
