/* The compiler helpers the kernels call on the m68k, in place of libgcc:
 * its one build is for the 68020 and uses 32-bit multiplies and divides the
 * 68000 lacks, and 64-bit divides the 68060 leaves to software. Written
 * with shifts, adds and compares only, so compiling them calls nothing. */
#include <stddef.h>
#include <stdint.h>

/* The multiply, the divides and the remainders of one width: shift and
 * add, shift and subtract (one bit of the dividend at a time, by constant
 * shifts only); the signed quotient rounds toward zero and the remainder
 * takes the dividend's sign. A divisor is never 0. */
#define WIDTH_HELPERS(U, S, BITS, mul, udiv, umod, sdiv, smod)                          \
	U mul(U a, U b)                                                                  \
	{                                                                                \
		U r = 0;                                                                 \
		for (; b != 0; b >>= 1, a <<= 1)                                         \
			if (b & 1)                                                       \
				r += a;                                                  \
		return r;                                                                \
	}                                                                                \
	static U divmod##BITS(U a, U b, U *rem)                                          \
	{                                                                                \
		U q = 0, r = 0;                                                          \
		for (int i = 0; i < BITS; i++) {                                         \
			r = r << 1 | a >> (BITS - 1);                                    \
			a <<= 1;                                                         \
			q <<= 1;                                                         \
			if (r >= b) {                                                    \
				r -= b;                                                  \
				q |= 1;                                                  \
			}                                                                \
		}                                                                        \
		*rem = r;                                                                \
		return q;                                                                \
	}                                                                                \
	U udiv(U a, U b)                                                                 \
	{                                                                                \
		U r;                                                                     \
		return divmod##BITS(a, b, &r);                                           \
	}                                                                                \
	U umod(U a, U b)                                                                 \
	{                                                                                \
		U r;                                                                     \
		divmod##BITS(a, b, &r);                                                  \
		return r;                                                                \
	}                                                                                \
	S sdiv(S a, S b)                                                                 \
	{                                                                                \
		U r;                                                                     \
		const U q = divmod##BITS(a < 0 ? 0u - (U)a : (U)a, b < 0 ? 0u - (U)b : (U)b, &r); \
		return (S)((a < 0) != (b < 0) ? 0u - q : q);                             \
	}                                                                                \
	S smod(S a, S b)                                                                 \
	{                                                                                \
		U r;                                                                     \
		divmod##BITS(a < 0 ? 0u - (U)a : (U)a, b < 0 ? 0u - (U)b : (U)b, &r);    \
		return (S)(a < 0 ? 0u - r : r);                                          \
	}

WIDTH_HELPERS(uint32_t, int32_t, 32, __mulsi3, __udivsi3, __umodsi3, __divsi3, __modsi3)
WIDTH_HELPERS(uint64_t, int64_t, 64, __muldi3, __udivdi3, __umoddi3, __divdi3, __moddi3)

/* 64-bit shifts one place at a time (a count of 0-63). */
uint64_t __ashldi3(uint64_t a, int k)
{
	while (k-- > 0)
		a <<= 1;
	return a;
}

uint64_t __lshrdi3(uint64_t a, int k)
{
	while (k-- > 0)
		a >>= 1;
	return a;
}

int64_t __ashrdi3(int64_t a, int k)
{
	uint64_t u = (uint64_t)a;
	const uint64_t sign = u & 0x8000000000000000ull;
	while (k-- > 0)
		u = u >> 1 | sign;
	return (int64_t)u;
}

int __clzsi2(uint32_t a)
{
	int n = 0;
	for (uint32_t bit = 0x80000000u; bit != 0 && !(a & bit); bit >>= 1)
		n++;
	return n;
}

int __ctzsi2(uint32_t a)
{
	int n = 0;
	for (uint32_t bit = 1; bit != 0 && !(a & bit); bit <<= 1)
		n++;
	return n;
}

void *memset(void *p, int c, size_t n)
{
	volatile uint8_t *d = p;
	while (n-- > 0)
		*d++ = (uint8_t)c;
	return p;
}

void *memcpy(void *d, const void *s, size_t n)
{
	volatile uint8_t *to = d;
	const uint8_t *from = s;
	while (n-- > 0)
		*to++ = *from++;
	return d;
}
