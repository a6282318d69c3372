// Feeds the input to the FPU's conversions from guest data, twelve bytes at
// a time as an extended and as a packed-decimal operand (and the first
// eight as a double), with a k-factor from the thirteenth byte. Whatever
// the bits, every conversion returns a value, and a value converted to
// extended and back comes back by its bit pattern.
#include "cpu/fpu/fpuformat.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace {

uint32_t Long(const uint8_t *p)
{
	return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Extended and back: the double's bits again.
void CheckExtendedRoundTrip(double value)
{
	uint32_t x[3];
	fpu_to_extended(value, x);
	if (fpu_double_bits(fpu_from_extended(x[0], x[1], x[2])) != fpu_double_bits(value))
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	for (size_t at = 0; at + 13 <= size; at += 13) {
		const uint32_t longs[3] = {Long(data + at), Long(data + at + 4), Long(data + at + 8)};
		const int k = static_cast<int>(data[at + 12] & 0x7F) - 64;
		const double extended = fpu_from_extended(longs[0], longs[1], longs[2]);
		const double packed = fpu_from_packed(longs);
		const double as_double = fpu_from_double_bits(longs[0], longs[1]);
		for (double value : {extended, packed, as_double, fpu_from_single(longs[2])}) {
			CheckExtendedRoundTrip(value);
			uint32_t out[3];
			bool operr = false;
			fpu_to_packed(value, k, out, &operr);
			for (int bytes : {1, 2, 4})
				for (uint32_t mode = 0; mode < 4; mode++)
					(void)fpu_to_integer(value, bytes, mode);
			(void)fpu_to_single(value);
		}
	}
	return 0;
}
