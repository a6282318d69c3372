/* Packed BCD: multi-digit sums, differences and negations of 20-digit
 * decimal numbers, a byte pair at a time with the extend flag carrying
 * between bytes (ABCD, SBCD and NBCD on the m68k, the decimal rules in C on
 * the host), with the final extend and zero flags. Zero is cleared by a
 * non-zero byte and otherwise kept, so it says whether the whole number is
 * zero. */
#include "kernel.h"

#define BCD_BYTES 10

static volatile uint32_t seed = 0x0BADC0DEu;

enum { BCD_ADD, BCD_SUB, BCD_NEG };

#ifdef KERNEL_M68K
/* dst = dst op src over `BYTES` bytes from the last one down; returns the
 * final X in bit 0 and Z in bit 1. The flags start with X clear, Z set. */
static uint32_t bcd_run(uint8_t *dst, const uint8_t *src, int op)
{
	uint8_t *d = dst + BCD_BYTES;
	const uint8_t *s = src + BCD_BYTES;
	int count = BCD_BYTES - 1;
	uint8_t x, z;
	if (op == BCD_ADD)
		__asm__ volatile("move.w #4,%%ccr\n1:\tabcd -(%1),-(%0)\n\tdbra %2,1b\n\tscs %3\n\tseq %4"
		                 : "+a"(d), "+a"(s), "+d"(count), "=d"(x), "=d"(z) : : "cc", "memory");
	else if (op == BCD_SUB)
		__asm__ volatile("move.w #4,%%ccr\n1:\tsbcd -(%1),-(%0)\n\tdbra %2,1b\n\tscs %3\n\tseq %4"
		                 : "+a"(d), "+a"(s), "+d"(count), "=d"(x), "=d"(z) : : "cc", "memory");
	else
		__asm__ volatile("move.w #4,%%ccr\n1:\tnbcd -(%0)\n\tdbra %1,1b\n\tscs %2\n\tseq %3"
		                 : "+a"(d), "+d"(count), "=d"(x), "=d"(z) : : "cc", "memory");
	return (x & 1u) | (z & 2u);
}
#else
static uint32_t bcd_run(uint8_t *dst, const uint8_t *src, int op)
{
	unsigned x = 0, z = 1;
	for (int i = BCD_BYTES - 1; i >= 0; i--) {
		const unsigned a = dst[i], b = op == BCD_NEG ? 0 : src[i];
		int value;
		if (op == BCD_ADD) {
			value = (int)((a >> 4) * 10 + (a & 15) + (b >> 4) * 10 + (b & 15) + x);
			x = value >= 100;
			value -= x ? 100 : 0;
		} else {
			const int minuend = op == BCD_NEG ? 0 : (int)((a >> 4) * 10 + (a & 15));
			const int subtrahend = op == BCD_NEG ? (int)((a >> 4) * 10 + (a & 15)) : (int)((b >> 4) * 10 + (b & 15));
			value = minuend - subtrahend - (int)x;
			x = value < 0;
			value += x ? 100 : 0;
		}
		dst[i] = (uint8_t)((value / 10) << 4 | value % 10);
		if (dst[i] != 0)
			z = 0;
	}
	return x | z << 1;
}
#endif

static void bcd_random(uint8_t *p, uint32_t *s)
{
	for (int i = 0; i < BCD_BYTES; i++) {
		const uint32_t r = kernel_next(s);
		p[i] = (uint8_t)(((r >> 8) % 10) << 4 | (r >> 16) % 10);
	}
}

static uint32_t bcd_word(const uint8_t *p, int i)
{
	return (uint32_t)p[i] << 24 | (uint32_t)p[i + 1] << 16 | (uint32_t)p[i + 2] << 8 | p[i + 3];
}

uint32_t KERNEL_ENTRY(uint32_t *out)
{
	uint32_t s = seed;
	uint32_t n = 0;
	uint8_t a[BCD_BYTES], b[BCD_BYTES];
	for (int round = 0; round < 12; round++) {
		bcd_random(a, &s);
		bcd_random(b, &s);
		if (round == 3) /* a - a: zero, Z stays set */
			for (int i = 0; i < BCD_BYTES; i++)
				b[i] = a[i];
		if (round == 5) /* 99..9 + 00..01: a carry through every byte */
			for (int i = 0; i < BCD_BYTES; i++)
				a[i] = 0x99, b[i] = i == BCD_BYTES - 1;
		const int op = round % 3;
		uint32_t flags = bcd_run(a, b, op);
		flags = flags << 2 | bcd_run(a, b, (op + 1) % 3);
		out[n++] = flags;
		out[n++] = bcd_word(a, 0);
		out[n++] = bcd_word(a, 4);
		out[n++] = (uint32_t)a[8] << 8 | a[9];
	}
	return n;
}
