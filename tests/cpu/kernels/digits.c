/* Digit conversions of the 68020 and later: PACK and UNPK on data
 * registers and through -(An), with and without an adjustment, on random
 * digits. On the host the same values go through a C model of the two
 * instructions. */
#include "kernel.h"

/* The kernel copies this into a local and leaves it unwritten, so a run repeats the same sequence.
   It must not be 0: the shifts and XORs of kernel_next turn 0 into 0 again. */
static volatile uint32_t seed = 0x0D161751u;

/* PACK and UNPK: Dy,Dx and -(Ay),-(Ax) with an adjustment. The memory forms
 * read the bytes below `end` and write those below `out`. */
#ifdef KERNEL_M68K
#define DIGITS_DEFINE(adjust)                                                                        \
	NOINLINE static uint32_t pack_reg_##adjust(uint32_t src, uint32_t dst)                       \
	{                                                                                            \
		__asm__("pack %1,%0,#" #adjust : "+d"(dst) : "d"(src));                              \
		return dst;                                                                          \
	}                                                                                            \
	NOINLINE static uint32_t unpk_reg_##adjust(uint32_t src, uint32_t dst)                       \
	{                                                                                            \
		__asm__("unpk %1,%0,#" #adjust : "+d"(dst) : "d"(src));                              \
		return dst;                                                                          \
	}                                                                                            \
	NOINLINE static void pack_mem_##adjust(const uint8_t *end, uint8_t *out)                     \
	{                                                                                            \
		__asm__ volatile("pack -(%0),-(%1),#" #adjust : "+a"(end), "+a"(out) : : "memory");  \
	}                                                                                            \
	NOINLINE static void unpk_mem_##adjust(const uint8_t *end, uint8_t *out)                     \
	{                                                                                            \
		__asm__ volatile("unpk -(%0),-(%1),#" #adjust : "+a"(end), "+a"(out) : : "memory");  \
	}
#else
/* Keeps the low digit of each byte of a word and drops the high ones: 0x1234 gives 0x04 | 0x20 =
   0x24. */
static uint32_t pack_word(uint32_t w) { return (w & 0xF) | ((w >> 4) & 0xF0); }
/* PACK adds the adjustment to the word before the digits are squeezed together, UNPK after they
   are spread out. The register forms replace only the low byte (PACK) or low word (UNPK) of dst
   and keep the rest, as the instructions do. */
#define DIGITS_DEFINE(adjust)                                                                        \
	static uint32_t pack_reg_##adjust(uint32_t src, uint32_t dst)                                \
	{                                                                                            \
		return (dst & ~0xFFu) | pack_word((src + adjust) & 0xFFFF);                          \
	}                                                                                            \
	static uint32_t unpk_reg_##adjust(uint32_t src, uint32_t dst)                                \
	{                                                                                            \
		const uint32_t w = ((src & 0xF) | ((src << 4) & 0xF00)) + adjust;                    \
		return (dst & ~0xFFFFu) | (w & 0xFFFF);                                              \
	}                                                                                            \
	static void pack_mem_##adjust(const uint8_t *end, uint8_t *out)                              \
	{                                                                                            \
		out[-1] = (uint8_t)pack_word(((uint32_t)end[-2] << 8 | end[-1]) + adjust);           \
	}                                                                                            \
	static void unpk_mem_##adjust(const uint8_t *end, uint8_t *out)                              \
	{                                                                                            \
		const uint32_t b = end[-1];                                                          \
		const uint32_t w = ((b & 0xF) | ((b << 4) & 0xF00)) + adjust;                        \
		out[-2] = (uint8_t)(w >> 8);                                                         \
		out[-1] = (uint8_t)w;                                                                \
	}
#endif
/* The argument is pasted into the names as spelled and is also the number added, so callers must
   write the suffix the same way, as in pack_reg_0x3030. */
DIGITS_DEFINE(0)
DIGITS_DEFINE(0x3030)

static uint8_t bytes[6];

/* Writes 12 rounds of 4 words, 48 in all, which must stay within KERNEL_RESULTS_MAX. */
uint32_t KERNEL_ENTRY(uint32_t *out)
{
	uint32_t s = seed;
	uint32_t n = 0;
	for (int i = 0; i < 12; i++) {
		/* The two declarators are evaluated left to right, so r and d take the same places in the
		   sequence on both builds. */
		const uint32_t r = kernel_next(&s), d = kernel_next(&s);
		/* PACK bytes 0-1 into byte 2, UNPK byte 3 into bytes 4-5 */
		bytes[0] = (uint8_t)(r >> 24), bytes[1] = (uint8_t)(r >> 16), bytes[3] = (uint8_t)(r >> 8);
		/* The pointers lie one past the operands because the instruction decrements first: bytes +
		   2 reads bytes 0 and 1, bytes + 3 writes byte 2. */
		pack_mem_0(bytes + 2, bytes + 3);
		/* With byte 3 = 0x47 the digits spread to 0x0407, and adding 0x3030 gives 0x3437, stored
		   high byte first. */
		unpk_mem_0x3030(bytes + 4, bytes + 6);
		/* Stored before the second pair overwrites bytes 2, 4 and 5. */
		out[n++] = (uint32_t)bytes[2] << 16 | (uint32_t)bytes[4] << 8 | bytes[5];
		/* Bytes 0, 1 and 3 are still the same, so the adjustments swap over equal input. Here
		   0x3030 shows only through a carry between the bytes: 0x12F4 becomes 0x4324 and packs to
		   0x34, not 0x24. */
		pack_mem_0x3030(bytes + 2, bytes + 3);
		unpk_mem_0(bytes + 4, bytes + 6);
		out[n++] = (uint32_t)bytes[2] << 16 | (uint32_t)bytes[4] << 8 | bytes[5];
		/* The shift binds tighter than the XOR. The untouched upper bits of d are part of the
		   result, so a PACK that changed them would show. */
		out[n++] = pack_reg_0(r, d) ^ pack_reg_0x3030(r >> 16, d) << 8;
		/* The shift drops the upper half of the second result, so its kept bits of d are not seen;
		   those of the first are. */
		out[n++] = unpk_reg_0(r, d) ^ unpk_reg_0x3030(r >> 8, d) << 16;
	}
	return n;
}
