/* Compare-and-swap loops (68020 and later): counters of each size updated
 * by CAS loops, a first try that meets a value changed since it was read
 * (CAS then loads the current value and the loop goes round again), and a
 * lock-free stack whose pushes swing its head with CAS. On the host
 * the same loops run on a C model of the instruction. */
#include "kernel.h"

static volatile uint32_t seed = 0xC0FFEE11u;

#ifdef KERNEL_M68K
#define CAS_DEFINE(name, type, size)                                                                          \
	static int name(volatile type *p, type *compare, type update)                                         \
	{                                                                                                     \
		uint8_t equal;                                                                                \
		__asm__ volatile("cas." size " %0,%3,%1\n\tseq %2"                                            \
		                 : "+d"(*compare), "+m"(*p), "=d"(equal) : "d"(update) : "cc", "memory");     \
		return equal & 1;                                                                             \
	}
#else
#define CAS_DEFINE(name, type, size)                                          \
	static int name(volatile type *p, type *compare, type update)         \
	{                                                                     \
		if (*p == *compare) {                                         \
			*p = update;                                          \
			return 1;                                             \
		}                                                             \
		*compare = *p;                                                \
		return 0;                                                     \
	}
#endif
CAS_DEFINE(cas8, uint8_t, "b")
CAS_DEFINE(cas16, uint16_t, "w")
CAS_DEFINE(cas32, uint32_t, "l")

static volatile uint8_t count8;
static volatile uint16_t count16;
static volatile uint32_t count32;

/* A stack of nodes linked by number (1-16, 0 ends it), so the head is one
 * 32-bit word on the host as on the m68k. */
struct node {
	uint32_t next;
	uint32_t value;
};
static struct node nodes[17];
static volatile uint32_t head;

/* Pushes node `item` through CAS on the head; returns the tries. */
static uint32_t push(uint32_t item)
{
	uint32_t tries = 0, old = head;
	do {
		nodes[item].next = old;
		tries++;
	} while (!cas32(&head, &old, item));
	return tries;
}

uint32_t KERNEL_ENTRY(uint32_t *out)
{
	uint32_t s = seed;
	/* The update of each size meets a stale compare value in its own phase
	 * of four (a counter, not i & 3, which gcc tests with BFTST: this kernel
	 * keeps to CAS). */
	uint32_t n = 0, tries = 0, loads = 0, phase = 0;
	/* The host runs the kernel more than once. */
	count8 = 0;
	count16 = 0;
	count32 = 0;
	head = 0;
	for (int i = 0; i < 40; i++) {
		const uint32_t r = kernel_next(&s);
		/* A stale first compare value on every fourth update. */
		uint8_t c8 = (uint8_t)(count8 + (phase == 0));
		while (!cas8(&count8, &c8, (uint8_t)(c8 + r)))
			loads++;
		uint16_t c16 = (uint16_t)(count16 - (phase == 1));
		while (!cas16(&count16, &c16, (uint16_t)(c16 * 3 + r)))
			loads++;
		uint32_t c32 = count32 ^ (phase == 2 ? r : 0);
		while (!cas32(&count32, &c32, c32 + (r | 1) * 7))
			loads += c32 == count32;
		tries++;
		phase = phase == 3 ? 0 : phase + 1;
	}
	out[n++] = count8;
	out[n++] = count16;
	out[n++] = count32;
	out[n++] = tries << 16 | loads;
	/* CAS compares the whole operand: a value equal in its low byte only fails. */
	uint32_t word = 0x12345678u, compare = 0xFF345678u;
	out[n++] = (uint32_t)cas32(&word, &compare, 1) << 31 | (compare ^ word);
	uint32_t pushes = 0;
	for (uint32_t i = 1; i <= 16; i++) {
		nodes[i].value = kernel_next(&s);
		pushes += push(i);
	}
	uint32_t sum = 0;
	for (uint32_t i = head; i != 0; i = nodes[i].next)
		sum = sum * 33 + nodes[i].value;
	out[n++] = pushes;
	out[n++] = sum;
	return n;
}
