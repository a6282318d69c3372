// The FPU's operand formats and their conversions to and from host doubles.
#include "cpu/fpu/fpuformat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t DOUBLE_FRACTION = (uint64_t{1} << 52) - 1;
constexpr uint64_t EXTENDED_INTEGER_BIT = uint64_t{1} << 63;
constexpr int EXTENDED_BIAS = 16383;

double FromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

} // namespace

double fpu_from_single(uint32_t bits) { return static_cast<double>(std::bit_cast<float>(bits)); }

double fpu_from_double_bits(uint32_t high, uint32_t low) { return FromBits(uint64_t{high} << 32 | low); }

uint32_t fpu_to_single(double value) { return std::bit_cast<uint32_t>(static_cast<float>(value)); }

uint64_t fpu_double_bits(double value) { return std::bit_cast<uint64_t>(value); }

double fpu_from_extended(uint32_t w1, uint32_t hi, uint32_t lo)
{
	const bool negative = (w1 & 0x80000000u) != 0;
	const int exponent = static_cast<int>((w1 >> 16) & 0x7FFF);
	const uint64_t mantissa = uint64_t{hi} << 32 | lo;
	if (exponent == 0x7FFF) {
		// The integer bit does not count: a zero fraction is an infinity,
		// any other a NaN that keeps the top 52 bits of its payload (and
		// stays a NaN when only the lower bits were set).
		const uint64_t fraction = mantissa & ~EXTENDED_INTEGER_BIT;
		if (fraction == 0)
			return negative ? -INFINITY : INFINITY;
		uint64_t payload = (fraction >> 11) & DOUBLE_FRACTION;
		if (payload == 0)
			payload = 1;
		return FromBits((negative ? uint64_t{1} << 63 : 0) | uint64_t{0x7FF} << 52 | payload);
	}
	// An unnormal or denormal counts by its mantissa as it stands; a zero
	// mantissa is a zero whatever the exponent says.
	const double magnitude = mantissa == 0 ? 0.0 : std::ldexp(static_cast<double>(mantissa), exponent - EXTENDED_BIAS - 63);
	return negative ? -magnitude : magnitude;
}

void fpu_to_extended(double value, uint32_t out[3])
{
	const uint32_t sign = std::signbit(value) ? 0x80000000u : 0;
	uint32_t exponent = 0;
	uint64_t mantissa = 0;
	if (std::isnan(value)) {
		exponent = 0x7FFF;
		mantissa = EXTENDED_INTEGER_BIT | (fpu_double_bits(value) & DOUBLE_FRACTION) << 11;
	} else if (std::isinf(value)) {
		exponent = 0x7FFF;
	} else if (value != 0.0) {
		int e = 0;
		const double fraction = std::frexp(std::fabs(value), &e); // 0.5 <= fraction < 1
		exponent = static_cast<uint32_t>(e + EXTENDED_BIAS - 1);
		mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
	}
	out[0] = sign | exponent << 16;
	out[1] = static_cast<uint32_t>(mantissa >> 32);
	out[2] = static_cast<uint32_t>(mantissa);
}

double fpu_from_packed(const uint32_t in[3])
{
	const bool negative = (in[0] & 0x80000000u) != 0;
	// Exponent digits, both exponent and Y bits all set: an infinity (no
	// mantissa digits) or a NaN.
	if ((in[0] & 0x7FFF0000u) == 0x7FFF0000u) {
		if ((in[0] & 0xF) == 0 && in[1] == 0 && in[2] == 0)
			return negative ? -INFINITY : INFINITY;
		return negative ? -NAN : NAN;
	}
	// The decimal text, each nibble as the character '0' + n: a nibble
	// above 9 ends the number where it stands, as the decimal scan stops
	// at the first character that is not a digit.
	char text[32];
	int n = 0;
	if (negative)
		text[n++] = '-';
	text[n++] = static_cast<char>('0' + (in[0] & 0xF));
	text[n++] = '.';
	for (int i = 0; i < 16; i++) {
		const uint32_t word = in[1 + i / 8];
		text[n++] = static_cast<char>('0' + ((word >> (28 - 4 * (i % 8))) & 0xF));
	}
	text[n++] = 'E';
	if (in[0] & 0x40000000u)
		text[n++] = '-';
	for (int shift = 24; shift >= 16; shift -= 4)
		text[n++] = static_cast<char>('0' + ((in[0] >> shift) & 0xF));
	text[n] = '\0';
	return std::strtod(text, nullptr);
}

void fpu_to_packed(double value, int k, uint32_t out[3], bool *operr)
{
	out[0] = out[1] = out[2] = 0;
	if (std::isnan(value)) {
		out[0] = 0x6FFF0000u;
		return;
	}
	const uint32_t sign = std::signbit(value) ? 0x80000000u : 0;
	if (std::isinf(value)) {
		out[0] = sign | 0x7FFF0000u;
		return;
	}
	// Eighteen significant digits and the decimal exponent of the value.
	char text[40];
	std::snprintf(text, sizeof(text), "%#.17e", std::fabs(value));
	char digits[20];
	int count = 0;
	const char *p = text;
	for (; *p != 'e' && *p != '\0'; p++)
		if (*p >= '0' && *p <= '9' && count < 18)
			digits[count++] = *p;
	int exponent = *p == 'e' ? static_cast<int>(std::strtol(p + 1, nullptr, 10)) : 0;
	while (count > 0 && digits[count - 1] == '0')
		count--;

	// The digit count: k > 0 asks for k significant digits, k <= 0 for -k
	// digits after the decimal point (at least one digit). Seventeen is the
	// most the format holds; a k above that is an operand error.
	int wanted;
	if (k <= 0) {
		wanted = exponent + 1 - k;
	} else if (k <= 17) {
		wanted = k;
	} else {
		wanted = 17;
		*operr = true;
	}
	wanted = std::clamp(wanted, 1, 17);
	char result[17];
	for (int i = 0; i < wanted; i++)
		result[i] = i < count ? digits[i] : '0';
	if (wanted < count && digits[wanted] >= '5') {
		int i = wanted - 1;
		for (; i >= 0 && result[i] == '9'; i--)
			result[i] = '0';
		if (i >= 0) {
			result[i]++;
		} else {
			result[0] = '1';
			exponent++;
		}
	}

	const uint32_t magnitude = static_cast<uint32_t>(std::abs(exponent));
	out[0] = sign | static_cast<uint32_t>(result[0] - '0');
	if (exponent < 0)
		out[0] |= 0x40000000u;
	out[0] |= (magnitude / 100 % 10) << 24 | (magnitude / 10 % 10) << 20 | (magnitude % 10) << 16;
	for (int i = 1; i < wanted; i++)
		out[1 + (i - 1) / 8] |= static_cast<uint32_t>(result[i] - '0') << (28 - 4 * ((i - 1) % 8));
}

double fpu_round(double value, uint32_t mode)
{
	switch (mode & 3) {
	case FPU_ROUND_NEAREST: {
		// A value halfway between two integers goes to the even one; the
		// sign stays (-0.4 gives -0).
		double r = std::round(value);
		if (std::fabs(r - value) == 0.5 && std::fmod(r, 2.0) != 0.0)
			r -= std::copysign(1.0, value);
		return std::copysign(r, value);
	}
	case FPU_ROUND_ZERO: return std::trunc(value);
	case FPU_ROUND_MINUS: return std::floor(value);
	default: return std::ceil(value);
	}
}

int32_t fpu_to_integer(double value, int bytes, uint32_t mode, bool *inexact, bool *invalid)
{
	const double high = bytes == 1 ? 127.0 : bytes == 2 ? 32767.0 : 2147483647.0;
	const double low = -high - 1.0;
	const double rounded = fpu_round(value, mode);
	if (invalid != nullptr)
		*invalid = std::isnan(value) || rounded < low || rounded > high;
	if (inexact != nullptr)
		*inexact = std::isfinite(value) && rounded != value;
	if (std::isnan(value))
		return bytes == 4 ? INT32_MIN : static_cast<int32_t>(high);
	// Limited first, then rounded: the result is in range before the cast.
	const double limited = value < low ? low : value > high ? high : value;
	return static_cast<int32_t>(fpu_round(limited, mode));
}
