/* Bound checks of the 68020 and later: CMP2 at every size on data and
 * address registers against random bound pairs (its Z and C), and CHK2 on
 * values within their bounds (Z, no trap). On the host the same values go
 * through a C model of the instructions: the bounds and a data register's
 * value sign-extended from the size, an address register whole; a pair
 * whose lower bound is the arithmetically smaller compares signed, any
 * other pair unsigned. */
#include "kernel.h"

static volatile uint32_t seed = 0x5EED2BD5u;

/* Z in bit 1, C in bit 0 */
#ifdef KERNEL_M68K
#define BOUNDS_DEFINE(name, op, type, size, reg)                                                    \
	NOINLINE static uint32_t name(const type *bounds, uint32_t value)                           \
	{                                                                                           \
		uint8_t z, c;                                                                       \
		__asm__ volatile(op "." size " (%2),%3\n\tseq %0\n\tscs %1"                          \
		                 : "=d"(z), "=d"(c)                                                 \
		                 : "a"(bounds), reg(value), "m"(bounds[0]), "m"(bounds[1])          \
		                 : "cc");                                                           \
		return (z & 2u) | (c & 1u);                                                         \
	}
#else
#define BOUNDS_DEFINE(name, op, type, size, reg)                                                    \
	static uint32_t name(const type *bounds, uint32_t value)                                    \
	{                                                                                           \
		const int32_t lower = bounds[0], upper = bounds[1];                                 \
		const int32_t v = reg[0] == 'a' ? (int32_t)value : (int32_t)(type)value;            \
		const uint32_t u = (uint32_t)v, ul = (uint32_t)lower, uu = (uint32_t)upper;         \
		const int outside = lower <= upper ? v < lower || v > upper : u < ul || u > uu;     \
		return (v == lower || v == upper ? 2u : 0u) | (outside ? 1u : 0u);                  \
	}
#endif
BOUNDS_DEFINE(cmp2_bd, "cmp2", int8_t, "b", "d")
BOUNDS_DEFINE(cmp2_wd, "cmp2", int16_t, "w", "d")
BOUNDS_DEFINE(cmp2_ld, "cmp2", int32_t, "l", "d")
BOUNDS_DEFINE(cmp2_ba, "cmp2", int8_t, "b", "a")
BOUNDS_DEFINE(cmp2_wa, "cmp2", int16_t, "w", "a")
BOUNDS_DEFINE(chk2_wd, "chk2", int16_t, "w", "d")
BOUNDS_DEFINE(chk2_la, "chk2", int32_t, "l", "a")

static int8_t bounds8[2];
static int16_t bounds16[2];
static int32_t bounds32[2];

/* Bits 1-0 of each comparison, shifted into one result */
#define FOLD(acc, bits) ((acc) = (acc) << 2 | (bits))

uint32_t KERNEL_ENTRY(uint32_t *out)
{
	uint32_t s = seed;
	uint32_t n = 0;
	for (int i = 0; i < 24; i++) {
		const uint32_t r = kernel_next(&s), q = kernel_next(&s), v = kernel_next(&s);
		/* Ordered bounds on even rounds; on odd ones as they come, so a
		 * lower bound above the upper one occurs. Every fourth round the
		 * value is a bound. */
		int32_t lo = (int32_t)r, hi = (int32_t)q;
		if (!(i & 1) && lo > hi) {
			const int32_t t = lo;
			lo = hi;
			hi = t;
		}
		const uint32_t value = (i & 3) == 2 ? (uint32_t)lo : (i & 3) == 3 ? (uint32_t)hi : v;
		bounds8[0] = (int8_t)(lo >> 24), bounds8[1] = (int8_t)(hi >> 24);
		bounds16[0] = (int16_t)(lo >> 16), bounds16[1] = (int16_t)(hi >> 16);
		bounds32[0] = lo, bounds32[1] = hi;
		const uint32_t v8 = (i & 3) >= 2 ? value >> 24 : value, v16 = (i & 3) >= 2 ? value >> 16 : value;
		uint32_t flags = 0;
		FOLD(flags, cmp2_bd(bounds8, v8));
		FOLD(flags, cmp2_wd(bounds16, v16));
		FOLD(flags, cmp2_ld(bounds32, value));
		FOLD(flags, cmp2_ba(bounds8, (uint32_t)(int32_t)(int8_t)v8));
		FOLD(flags, cmp2_ba(bounds8, v8 & 0xFF));
		FOLD(flags, cmp2_wa(bounds16, (uint32_t)(int32_t)(int16_t)v16));
		/* CHK2 on a value the ordered bounds hold */
		if (!(i & 1)) {
			const int32_t span16 = bounds16[1] - bounds16[0] + 1, span32 = (int32_t)((uint32_t)hi - (uint32_t)lo);
			const uint32_t in16 = (uint32_t)(bounds16[0] + (int32_t)(v % (uint32_t)span16));
			const uint32_t in32 = span32 < 0 ? (uint32_t)lo : (uint32_t)lo + v % ((uint32_t)span32 + 1u);
			FOLD(flags, chk2_wd(bounds16, (i & 3) == 2 ? (uint32_t)(int32_t)bounds16[0] : in16));
			FOLD(flags, chk2_la(bounds32, (i & 3) == 2 ? (uint32_t)hi : in32));
		}
		out[n++] = flags;
	}
	return n;
}
