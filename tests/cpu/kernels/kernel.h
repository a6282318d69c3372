/* Test kernels: freestanding C programs run on the emulated CPU and, the
 * same source, on the host. Each kernel fills a block of 32-bit results and
 * returns how many it wrote; the host's results are the expected ones.
 *
 * For the m68k the build defines KERNEL_M68K and links the kernel with
 * crt0.S (which calls kernel_run and marks the result block done) and
 * runtime.c (the few compiler helpers the code needs, in place of libgcc,
 * whose one build is for the 68020). For the host it renames the entry
 * point (KERNEL_ENTRY) so every kernel links into the one test binary. */
#ifndef DOVRIN_KERNEL_H
#define DOVRIN_KERNEL_H

#include <stdint.h>

#ifndef KERNEL_ENTRY
#define KERNEL_ENTRY kernel_run
#endif

#define KERNEL_RESULTS_MAX 240
#define NOINLINE __attribute__((noinline))

#ifdef __cplusplus
extern "C"
#endif
uint32_t KERNEL_ENTRY(uint32_t *out);

/* A pseudo-random sequence from a seed the compiler cannot see through, so
 * the operations run on the CPU rather than at compile time. */
static inline uint32_t kernel_next(uint32_t *state)
{
	uint32_t x = *state;
	x ^= x << 13;
	x ^= x >> 17;
	x ^= x << 5;
	*state = x;
	return x;
}

#endif
