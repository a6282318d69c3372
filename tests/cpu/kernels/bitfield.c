/* Bit fields: packed structure members of odd widths read, written and
 * incremented in memory, fields at any offset of a bit string, and the
 * count of leading zeros (the 68020 and later have instructions for all of
 * them; the 68000 shifts and masks). */
#include "kernel.h"

struct packed_fields {
	uint32_t a : 3;
	uint32_t b : 7;
	int32_t c : 5;
	uint32_t d : 11;
	uint32_t e : 6;
	uint32_t f : 13;
	int32_t g : 9;
	uint32_t h : 10;
};

static volatile uint32_t seed = 0x9E3779B9u;
static struct packed_fields fields[12];
static uint8_t bits[64];

/* The field of `width` bits (1-32) at bit `offset` of the string, the most
 * significant bit of byte 0 first. */
NOINLINE static uint32_t field_get(const uint8_t *p, unsigned offset, unsigned width)
{
	uint32_t value = 0;
	for (unsigned i = 0; i < width; i++) {
		const unsigned bit = offset + i;
		value = (value << 1) | ((p[bit >> 3] >> (7 - (bit & 7))) & 1u);
	}
	return value;
}

NOINLINE static void field_put(uint8_t *p, unsigned offset, unsigned width, uint32_t value)
{
	for (unsigned i = 0; i < width; i++) {
		const unsigned bit = offset + width - 1 - i;
		const uint8_t mask = (uint8_t)(0x80u >> (bit & 7));
		p[bit >> 3] = (uint8_t)((value >> i) & 1u ? p[bit >> 3] | mask : p[bit >> 3] & ~mask);
	}
}

/* A field of a 32-bit word by shifts: the form compilers turn into
 * bit-field extracts. */
NOINLINE static uint32_t word_field(uint32_t word, unsigned offset, unsigned width)
{
	return (word << offset) >> (32 - width);
}

uint32_t KERNEL_ENTRY(uint32_t *out)
{
	uint32_t s = seed;
	uint32_t n = 0;
	for (int i = 0; i < 12; i++) {
		struct packed_fields *f = &fields[i];
		const uint32_t x = kernel_next(&s), y = kernel_next(&s);
		f->a = x;
		f->b = x >> 3;
		f->c = (int32_t)(x >> 10);
		f->d = x >> 15;
		f->e = y;
		f->f = y >> 6;
		f->g = (int32_t)(y >> 19);
		f->h = y >> 22;
	}
	for (int i = 0; i < 12; i++) {
		struct packed_fields *f = &fields[i];
		f->b += f->a;
		f->c -= 3;
		f->d ^= f->h;
		f->g = f->g * 3 + f->c;
		f->f |= f->e;
		out[n++] = f->a + 10u * f->b + 1000u * f->d + ((uint32_t)f->c << 20);
		out[n++] = f->e + 100u * f->f + ((uint32_t)f->g << 16) + ((uint32_t)f->h << 7);
	}
	for (unsigned i = 0; i < sizeof bits; i++)
		bits[i] = (uint8_t)kernel_next(&s);
	uint32_t sum = 0;
	for (unsigned i = 0; i < 40; i++) {
		const uint32_t r = kernel_next(&s);
		const unsigned offset = r % 400, width = 1 + (r >> 12) % 32;
		const uint32_t old = field_get(bits, offset, width);
		field_put(bits, offset, width, old * 5 + r);
		sum = sum * 31 + old + field_get(bits, offset, width);
		const uint32_t word = kernel_next(&s);
		const unsigned wo = r & 31, ww = 1 + ((r >> 5) % (32 - wo));
		sum += word_field(word, wo, ww) + (uint32_t)__builtin_clz(word | 1) + (uint32_t)__builtin_ctz(word | 0x80000000u);
	}
	out[n++] = sum;
	for (unsigned i = 0; i < sizeof bits; i += 4)
		out[n++] = (uint32_t)bits[i] << 24 | (uint32_t)bits[i + 1] << 16 | (uint32_t)bits[i + 2] << 8 | bits[i + 3];
	return n;
}
