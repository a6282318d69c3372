/* The compiler helpers the kernels call on the m68k, in place of libgcc:
 * its one build is for the 68020 and uses 32-bit multiplies and divides the
 * 68000 lacks, and 64-bit divides the 68060 leaves to software. Written
 * with shifts, adds and compares only, so compiling them calls nothing. */
#include <stddef.h>
#include <stdint.h>

uint32_t __mulsi3(uint32_t a, uint32_t b);
uint32_t __udivsi3(uint32_t a, uint32_t b);
uint32_t __umodsi3(uint32_t a, uint32_t b);
int32_t __divsi3(int32_t a, int32_t b);
int32_t __modsi3(int32_t a, int32_t b);
uint64_t __muldi3(uint64_t a, uint64_t b);
uint64_t __udivdi3(uint64_t a, uint64_t b);
uint64_t __umoddi3(uint64_t a, uint64_t b);
int64_t __divdi3(int64_t a, int64_t b);
int64_t __moddi3(int64_t a, int64_t b);
uint64_t __ashldi3(uint64_t a, int k);
uint64_t __lshrdi3(uint64_t a, int k);
int64_t __ashrdi3(int64_t a, int k);
int __clzsi2(uint32_t a);
int __ctzsi2(uint32_t a);
void *memset(void *p, int c, size_t n);
void *memcpy(void *d, const void *s, size_t n);

uint32_t __mulsi3(uint32_t a, uint32_t b)
{
	uint32_t r = 0;
	for (; b != 0; b >>= 1, a <<= 1)
		if (b & 1)
			r += a;
	return r;
}

uint64_t __muldi3(uint64_t a, uint64_t b)
{
	uint64_t r = 0;
	for (; b != 0; b >>= 1, a <<= 1)
		if (b & 1)
			r += a;
	return r;
}

/* Quotient and remainder by shift and subtract; b is not 0. */
static uint32_t divmod32(uint32_t a, uint32_t b, uint32_t *rem)
{
	uint32_t q = 0, r = 0;
	for (int i = 31; i >= 0; i--) {
		r = r << 1 | ((a >> i) & 1);
		if (r >= b) {
			r -= b;
			q |= 1u << i;
		}
	}
	*rem = r;
	return q;
}

static uint64_t divmod64(uint64_t a, uint64_t b, uint64_t *rem)
{
	uint64_t q = 0, r = 0;
	for (int i = 63; i >= 0; i--) {
		r = r << 1 | ((a >> i) & 1);
		q <<= 1;
		if (r >= b) {
			r -= b;
			q |= 1;
		}
	}
	*rem = r;
	return q;
}

uint32_t __udivsi3(uint32_t a, uint32_t b)
{
	uint32_t r;
	return divmod32(a, b, &r);
}

uint32_t __umodsi3(uint32_t a, uint32_t b)
{
	uint32_t r;
	divmod32(a, b, &r);
	return r;
}

/* Signed forms: the quotient rounds toward zero, the remainder takes the
 * dividend's sign. */
int32_t __divsi3(int32_t a, int32_t b)
{
	uint32_t r;
	const uint32_t q = divmod32(a < 0 ? 0u - (uint32_t)a : (uint32_t)a, b < 0 ? 0u - (uint32_t)b : (uint32_t)b, &r);
	return (int32_t)((a < 0) != (b < 0) ? 0u - q : q);
}

int32_t __modsi3(int32_t a, int32_t b)
{
	uint32_t r;
	divmod32(a < 0 ? 0u - (uint32_t)a : (uint32_t)a, b < 0 ? 0u - (uint32_t)b : (uint32_t)b, &r);
	return (int32_t)(a < 0 ? 0u - r : r);
}

uint64_t __udivdi3(uint64_t a, uint64_t b)
{
	uint64_t r;
	return divmod64(a, b, &r);
}

uint64_t __umoddi3(uint64_t a, uint64_t b)
{
	uint64_t r;
	divmod64(a, b, &r);
	return r;
}

int64_t __divdi3(int64_t a, int64_t b)
{
	uint64_t r;
	const uint64_t q = divmod64(a < 0 ? 0u - (uint64_t)a : (uint64_t)a, b < 0 ? 0u - (uint64_t)b : (uint64_t)b, &r);
	return (int64_t)((a < 0) != (b < 0) ? 0u - q : q);
}

int64_t __moddi3(int64_t a, int64_t b)
{
	uint64_t r;
	divmod64(a < 0 ? 0u - (uint64_t)a : (uint64_t)a, b < 0 ? 0u - (uint64_t)b : (uint64_t)b, &r);
	return (int64_t)(a < 0 ? 0u - r : r);
}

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
