/* Floating point: double and float arithmetic, conversions to and from
 * integers and between the two widths, comparisons (NaNs, infinities and
 * signed zeros among the operands), and the math functions the FPU has
 * instructions for. On the m68k those are the FPU's own instructions
 * (inline, as the compiler does not emit them itself); on the host the C
 * library's functions, which the emulated FPU computes with.
 *
 * Left out because the emulated FPU and C differ by design: fmod and
 * remainder (FMOD and FREM work through a rounded quotient, C exactly;
 * FREM also rounds halves away from zero); fabs of a NaN or of -0 (FABS
 * negates what does not compare >= 0, so a NaN's sign flips and -0 stays
 * -0), so fabs here only sees operands where neither can matter; and float
 * expressions with more than one operation per statement (a 68881 keeps
 * the intermediate in a wider register). Every float operation here is its
 * own statement, rounded at the assignment (-fexcess-precision=standard on
 * the m68k). */
#include "kernel.h"

#ifdef KERNEL_M68K
#define FPU_UNARY(name, instruction)                                           \
	static double name(double x)                                           \
	{                                                                      \
		double r;                                                      \
		__asm__(instruction " %1,%0" : "=f"(r) : "f"(x));             \
		return r;                                                      \
	}
FPU_UNARY(k_sqrt, "fsqrt.x")
FPU_UNARY(k_fabs, "fabs.x")
FPU_UNARY(k_sin, "fsin.x")
FPU_UNARY(k_cos, "fcos.x")
FPU_UNARY(k_tan, "ftan.x")
FPU_UNARY(k_atan, "fatan.x")
FPU_UNARY(k_exp, "fetox.x")
FPU_UNARY(k_log, "flogn.x")
FPU_UNARY(k_log10, "flog10.x")
FPU_UNARY(k_sinh, "fsinh.x")
FPU_UNARY(k_tanh, "ftanh.x")
FPU_UNARY(k_trunc, "fintrz.x")
static double k_pi(void)
{
	double r;
	__asm__("fmovecr #0,%0" : "=f"(r));
	return r;
}
#else
#include <math.h>
#define k_sqrt sqrt
#define k_fabs fabs
#define k_sin sin
#define k_cos cos
#define k_tan tan
#define k_atan atan
#define k_exp exp
#define k_log log
#define k_log10 log10
#define k_sinh sinh
#define k_tanh tanh
#define k_trunc trunc
static double k_pi(void) { return 3.141592653589793; }
#endif

static volatile uint32_t seed = 0x9E3779B9u;

/* Operands the generator cannot produce: the edges of the format. The NaN
 * is set by its bit pattern when the kernel starts: the m68k compiler's
 * own NaN constant is another pattern than the host's. */
#define SPECIAL_NAN 11
static volatile double specials[] = {
	0.0, -0.0, 1.0, -1.0, 0.5, 1e300, -1e300, 1e-300, 4.9406564584124654e-324,
	__builtin_inf(), -__builtin_inf(), 0.0 /* NaN */, 3.0, 65536.0, 2.5, -2.5,
};
#define SPECIALS (sizeof(specials) / sizeof(specials[0]))

static uint64_t bits_of(double d)
{
	uint64_t u;
	__builtin_memcpy(&u, &d, sizeof(u));
	return u;
}

static uint32_t bits_of_float(float f)
{
	uint32_t u;
	__builtin_memcpy(&u, &f, sizeof(u));
	return u;
}

/* Mixes a double's bit pattern into an accumulator, order-sensitively. */
static void mix(uint32_t *acc, double d)
{
	const uint64_t u = bits_of(d);
	*acc = (*acc << 5 | *acc >> 27) ^ (uint32_t)(u >> 32);
	*acc = (*acc << 5 | *acc >> 27) ^ (uint32_t)u;
}

static void mix_float(uint32_t *acc, float f) { *acc = (*acc << 7 | *acc >> 25) ^ bits_of_float(f); }

/* A double from the generator: a signed fraction scaled by a power of two. */
static double random_double(uint32_t *s)
{
	const int32_t m = (int32_t)kernel_next(s);
	const uint32_t e = kernel_next(s) & 31;
	double scale = 1.0;
	for (uint32_t i = 0; i < e; i++)
		scale *= (e & 1) ? 2.0 : 0.5;
	return (double)m / 65536.0 * scale;
}

static uint32_t compare_bits(double a, double b)
{
	return (uint32_t)(a < b) | (uint32_t)(a <= b) << 1 | (uint32_t)(a > b) << 2 | (uint32_t)(a >= b) << 3 |
	       (uint32_t)(a == b) << 4 | (uint32_t)(a != b) << 5 | (uint32_t)__builtin_isunordered(a, b) << 6;
}

uint32_t KERNEL_ENTRY(uint32_t *out)
{
	uint32_t s = seed;
	uint32_t acc[24] = {0};
	uint32_t n = 0;
	const uint64_t quiet_nan = 0x7FF8000000000000ull;
	double nan;
	__builtin_memcpy(&nan, &quiet_nan, sizeof(nan));
	specials[SPECIAL_NAN] = nan;

	for (int i = 0; i < 64; i++) {
		const double a = (i & 3) == 3 ? specials[kernel_next(&s) % SPECIALS] : random_double(&s);
		const double b = (i & 7) == 5 ? specials[kernel_next(&s) % SPECIALS] : random_double(&s);

		mix(&acc[0], a + b);
		mix(&acc[0], a - b);
		mix(&acc[1], a * b);
		mix(&acc[2], a / b);
		mix(&acc[3], a * b + a / 3.0 - b);
		mix(&acc[4], k_sqrt(a >= 0.0 ? a : -a));
		mix(&acc[4], -a);
		acc[5] = acc[5] * 131u + compare_bits(a, b) + compare_bits(b, a) * 7u + compare_bits(a, a) * 49u;

		/* Conversions: in-range integers both ways, widths both ways. */
		const double bounded = a / (1.0 + k_fabs(a)) * 1.0e9;
		if (bounded == bounded) {
			const int32_t t = (int32_t)bounded;
			acc[6] += (uint32_t)t;
			acc[6] ^= (uint32_t)(int16_t)(bounded / 65536.0) << 3;
			acc[6] += (uint32_t)(int8_t)(bounded / 16777216.0);
			mix(&acc[7], (double)t);
			mix(&acc[7], (double)(int32_t)kernel_next(&s));
			mix(&acc[7], k_trunc(bounded));
		}
		const float fa = (float)a;
		const float fb = (float)b;
		mix_float(&acc[8], fa);
		mix(&acc[8], (double)fa);

		/* Float arithmetic, one operation per statement. */
		const float fsum = fa + fb;
		const float fdiff = fa - fb;
		const float fprod = fa * fb;
		const float fquot = fa / fb;
		mix_float(&acc[9], fsum);
		mix_float(&acc[9], fdiff);
		mix_float(&acc[10], fprod);
		mix_float(&acc[10], fquot);
		acc[11] = acc[11] * 131u + (uint32_t)(fa < fb) + 2u * (uint32_t)(fa == fb) + 4u * (uint32_t)(fsum >= fdiff);

		/* The math functions, on arguments inside their domains. */
		const double x = a / (1.0 + k_fabs(a));      /* |x| < 1 */
		const double y = k_fabs(a) + 1.0e-3;
		if (x == x) {
			mix(&acc[12], k_sin(x * 3.0));
			mix(&acc[13], k_cos(x * 3.0));
			mix(&acc[14], k_tan(x));
			mix(&acc[15], k_atan(a));
			mix(&acc[16], k_exp(x * 10.0));
			mix(&acc[17], k_sinh(x * 4.0));
			mix(&acc[17], k_tanh(x * 4.0));
		}
		if (y == y && y < 1.0e300) {
			mix(&acc[18], k_log(y));
			mix(&acc[19], k_log10(y));
		}
	}
	mix(&acc[20], k_pi());
	for (unsigned i = 0; i < SPECIALS; i++)
		for (unsigned j = 0; j < SPECIALS; j++) {
			acc[21] = acc[21] * 131u + compare_bits(specials[i], specials[j]);
			mix(&acc[22], specials[i] * specials[j]);
			mix(&acc[23], specials[i] - specials[j]);
		}

	for (unsigned i = 0; i < 24; i++)
		out[n++] = acc[i];
	return n;
}
