/* Integer arithmetic: add, subtract, 16- and 32-bit multiply and divide
 * (signed and unsigned, quotients and remainders), shifts and rotates at
 * every count and size, compares, and 64-bit multiply, divide and shifts. */
#include "kernel.h"

/* Volatile makes the compiler load the seed at run time, so it cannot fold the kernel's results
   into constants. */
static volatile uint32_t seed = 0x2545F491u;

/* A divisor that is neither 0 nor -1 (so no quotient overflows). */
static int32_t divisor32(int32_t d)
{
	return d == 0 || d == -1 ? 7 : d;
}

static int64_t divisor64(int64_t d)
{
	return d == 0 || d == -1 ? 13 : d;
}

NOINLINE static uint32_t rotate_left(uint32_t x, unsigned k)
{
	k &= 31;
	/* A count of 0 returns early because x >> 32 is undefined in C. */
	return k == 0 ? x : (x << k) | (x >> (32 - k));
}

uint32_t KERNEL_ENTRY(uint32_t *out)
{
	uint32_t s = seed;
	uint32_t acc[16] = {0};
	for (int i = 0; i < 48; i++) {
		const uint32_t a = kernel_next(&s), b = kernel_next(&s);
		const int32_t sa = (int32_t)a, sb = (int32_t)b;
		const int16_t ha = (int16_t)a, hb = (int16_t)(b >> 16);
		const uint16_t ua = (uint16_t)a, ub = (uint16_t)(b >> 8);
		const unsigned k = b & 31;

		acc[0] += a + b;
		acc[0] ^= a - b;
		acc[1] += a * b;
		/* ha * hb fits in an int, but 65535 * 65535 does not, so ua is widened to unsigned first. */
		acc[1] += (uint32_t)((int32_t)ha * hb) + (uint32_t)ua * ub;
		/* The | 1 keeps each divisor non-zero; the shifts vary its width. */
		acc[2] += a / ((b >> (b & 15)) | 1) + a % ((b >> 20) | 1);
		acc[3] += (uint32_t)(sa / divisor32(sb >> (b & 15))) + (uint32_t)(sa % divisor32(sb >> 22));
		/* hb >> 5 lies within -1024 to 1023, so the cast back to int16_t loses nothing. */
		acc[4] += (uint32_t)(ua / (ub | 1)) + (uint32_t)(ha / (int16_t)divisor32(hb >> 5));
		acc[5] += (a << k) ^ (a >> k) ^ (uint32_t)(sa >> k);
		acc[6] += rotate_left(a, k) + (uint32_t)((uint16_t)(ua << (k & 15)) | (uint16_t)(ua >> (k & 15)));
		acc[6] ^= (uint32_t)(uint8_t)((uint8_t)a >> (k & 7)) + (uint32_t)((int8_t)a >> (k & 7));
		/* Weights 1 to 16 give each compare its own bit: a == b == 0 yields 8 + 16 = 24. */
		acc[7] += (uint32_t)(sa < sb) + 2u * (a < b) + 4u * (ha > hb) + 8u * (ua >= ub) + 16u * (a == b);

		const uint64_t p = (uint64_t)a * b;
		const int64_t sp = (int64_t)sa * sb;
		acc[8] += (uint32_t)p ^ (uint32_t)(p >> 32);
		acc[9] += (uint32_t)sp + (uint32_t)((uint64_t)sp >> 32);
		const uint64_t q = p / ((b >> (b & 7)) | 1);
		const uint64_t r = p % ((uint64_t)(a >> 3) | 1);
		acc[10] += (uint32_t)q + (uint32_t)(q >> 32) + (uint32_t)r;
		const int64_t sq = sp / divisor64((int64_t)sb >> (a & 15));
		const int64_t sr = sp % divisor64(sa);
		acc[11] += (uint32_t)sq + (uint32_t)((uint64_t)sq >> 32) + (uint32_t)sr;
		const unsigned k64 = a & 63;
		acc[12] += (uint32_t)(p << k64) + (uint32_t)((p >> k64) >> 32) + (uint32_t)(sp >> k64);
		/* Adding as uint64_t wraps, where a signed sum could overflow. */
		acc[13] += (uint32_t)((p + (uint64_t)sp) >> 16) - (uint32_t)(p - (uint64_t)sp);
		acc[14] += (uint32_t)((int64_t)(0 - p) < sp) + 2u * (p > (uint64_t)sp);
		/* Chains the other accumulators in turn, so order matters; when i & 15 is 15, acc[15] is
		   mixed with its own old value. */
		acc[15] = rotate_left(acc[15], 5) ^ acc[i & 15];
	}
	uint32_t n = 0;
	for (int i = 0; i < 16; i++)
		out[n++] = acc[i];
	return n;
}
