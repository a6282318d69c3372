// The FPU's operand formats at the edges: every value lives in the FPU as a
// host double, and becomes a byte, word, long, single, double, extended or
// packed-decimal operand only when it crosses to or from guest memory, an
// FSAVE frame or the snapshot. The conversions from guest data accept any
// bit pattern: unnormals, denormals, NaNs with payloads, BCD digits above 9
// and exponents beyond a double's range all give a defined result.
#pragma once

#include <cstdint>

// Raw values to doubles
double fpu_from_single(uint32_t bits);
double fpu_from_double_bits(uint32_t high, uint32_t low);
// Extended: w1 = sign (bit 31) | biased exponent (bits 30-16); hi/lo the
// 64-bit mantissa with its explicit integer bit at bit 63 of hi:lo.
double fpu_from_extended(uint32_t w1, uint32_t hi, uint32_t lo);

// Doubles to raw values
uint32_t fpu_to_single(double value);
uint64_t fpu_double_bits(double value);
// Exact for every double: finite values normalised, infinities with exponent
// 0x7FFF and a zero mantissa, NaNs with exponent 0x7FFF, the integer bit and
// the double's fraction (payload included) in the mantissa's top bits.
void fpu_to_extended(double value, uint32_t out[3]);

// Packed decimal, three longs. `from`: the digits as decimal text read back;
// `to`: the value rounded to the digit count of k-factor `k` (-64..63):
// k > 0 significant digits, or for k <= 0 the digits up to -k places after
// the decimal point, from 1 to 17 digits; *operr is set when k is above 17.
double fpu_from_packed(const uint32_t in[3]);
void fpu_to_packed(double value, int k, uint32_t out[3], bool *operr);

// Rounding modes of FPCR bits 5-4
enum FpuRounding : uint32_t { FPU_ROUND_NEAREST = 0, FPU_ROUND_ZERO = 1, FPU_ROUND_MINUS = 2, FPU_ROUND_PLUS = 3 };
// Rounds to an integer: to nearest with halves to the even one, toward zero,
// toward minus or plus infinity.
double fpu_round(double value, uint32_t mode);
// A value as a signed integer of `bytes` (1, 2, 4): limited to the range,
// then rounded by `mode`; a NaN gives 127, 32767 or 0x80000000. *inexact
// tells that rounding changed a finite value, *invalid that the value was a
// NaN or rounded outside the range.
int32_t fpu_to_integer(double value, int bytes, uint32_t mode, bool *inexact = nullptr, bool *invalid = nullptr);
