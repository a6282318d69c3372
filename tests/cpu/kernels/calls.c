/* Calls that save and restore many registers: recursive functions keeping a
 * dozen values live across their calls (the compiler saves them with MOVEM
 * on entry and restores them on return), a recursive quicksort, and calls
 * through a table of function pointers. */
#include "kernel.h"

static volatile uint32_t seed = 0x5EED1234u;
static uint32_t data[96];

typedef uint32_t (*step_fn)(uint32_t, uint32_t);

NOINLINE static uint32_t step_add(uint32_t a, uint32_t b) { return a + b * 3; }
NOINLINE static uint32_t step_xor(uint32_t a, uint32_t b) { return (a ^ b) + (a >> 3); }
NOINLINE static uint32_t step_sub(uint32_t a, uint32_t b) { return a - (b << 2); }
static step_fn const steps[3] = {step_add, step_xor, step_sub};

/* Many values live across two recursive calls. */
NOINLINE static uint32_t walk(int depth, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
	if (depth == 0)
		return a ^ (b << 1) ^ (c << 2) ^ (d << 3);
	const uint32_t e = a + b, f = b ^ c, g = c - d, h = d + a * 5, i = e ^ (f >> 2);
	const uint32_t j = g + (h << 3), k = i - j, l = e + f + g;
	const uint32_t left = walk(depth - 1, e, f, g, h);
	const uint32_t m = steps[left % 3](i, j);
	const uint32_t right = walk(depth - 1, k, l, m, left);
	return left + right + e + f + g + h + i + j + k + l + m;
}

NOINLINE static void quicksort(uint32_t *v, int lo, int hi)
{
	while (lo < hi) {
		const uint32_t pivot = v[(lo + hi) / 2];
		int i = lo, j = hi;
		while (i <= j) {
			while (v[i] < pivot)
				i++;
			while (v[j] > pivot)
				j--;
			if (i <= j) {
				const uint32_t t = v[i];
				v[i++] = v[j];
				v[j--] = t;
			}
		}
		/* Recurse into the smaller part, loop over the larger. */
		if (j - lo < hi - i) {
			quicksort(v, lo, j);
			lo = i;
		} else {
			quicksort(v, i, hi);
			hi = j;
		}
	}
}

uint32_t KERNEL_ENTRY(uint32_t *out)
{
	uint32_t s = seed;
	uint32_t n = 0;
	for (int i = 0; i < 4; i++) {
		const uint32_t a = kernel_next(&s), b = kernel_next(&s);
		out[n++] = walk(6 + i, a, b, a ^ b, a + b);
	}
	for (int i = 0; i < 96; i++)
		data[i] = kernel_next(&s) % 1000u;
	quicksort(data, 0, 95);
	uint32_t ordered = 1, sum = 0;
	for (int i = 0; i < 96; i++) {
		if (i > 0 && data[i - 1] > data[i])
			ordered = 0;
		sum = sum * 7 + data[i];
	}
	out[n++] = ordered;
	out[n++] = sum;
	out[n++] = data[0] << 20 | data[47] << 10 | data[95];
	return n;
}
