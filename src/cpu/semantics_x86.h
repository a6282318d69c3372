// The hot condition-code computations of cpu/semantics.h done by the x86-64
// host itself: the operation runs at the guest size (byte, word or long) and
// the flags are read back with LAHF (SF, ZF, CF into bits 15, 14, 8) and SETO
// (OF into bit 0), masked to those four bits. CpuCondCodes keeps NZVC in
// exactly that layout, so no bit has to move. The 68000's flags of these
// operations are the host's: C of a subtract or compare is the borrow, as
// the host's CF after SUB and CMP, and after NEG CF is set for any non-zero
// operand, which is the borrow of 0 - value. LAHF in 64-bit mode is there
// on every x86-64 processor but a few of the very first ones.
//
// Included by cpu/semantics.h on x86-64 hosts only, after its size helpers;
// the portable forms there are the reference that semantics_x86_test
// compares these with.
#pragma once

#include <bit>
#include <cstdint>

#include "cpu/m68k.h"

// LAHF leaves AF and PF in bits 12 and 10 and SETO writes all of AL; the
// mask keeps N, Z, C and V and clears the rest of the register.
#define SEM_X86_FLAGS_NZVC "\n\tlahf\n\tseto %%al\n\tandl $0xC101, %%eax"
#define SEM_X86_FLAGS_NZC "\n\tlahf\n\tandl $0xC100, %%eax"
#define SEM_X86_FLAGS_NZ "\n\tlahf\n\tandl $0xC000, %%eax"

// A constant source goes in as an immediate reduced to the operand size (so
// the assembler sees a value that fits), a variable one in a register as it
// is: the instruction reads only the low byte or word.
#define SEM_X86_SOURCE(src, mask) (__builtin_constant_p(src) ? ((src) & (mask)) : (src))

// dst + src and dst - src at the size, with their flags words.
#define SEM_X86_BINARY(insn) \
	uint32_t f; \
	switch (size) { \
	case 0: \
		asm(insn "b %b[s], %b[d]" SEM_X86_FLAGS_NZVC \
		    : [d] "+q"(dst), "=a"(f) \
		    : [s] "qi"(SEM_X86_SOURCE(src, 0xFFu)) \
		    : "cc"); \
		nzvc = f; \
		return dst & 0xFFu; \
	case 1: \
		asm(insn "w %w[s], %w[d]" SEM_X86_FLAGS_NZVC \
		    : [d] "+r"(dst), "=a"(f) \
		    : [s] "ri"(SEM_X86_SOURCE(src, 0xFFFFu)) \
		    : "cc"); \
		nzvc = f; \
		return dst & 0xFFFFu; \
	default: \
		asm(insn "l %k[s], %k[d]" SEM_X86_FLAGS_NZVC : [d] "+r"(dst), "=a"(f) : [s] "ri"(src) : "cc"); \
		nzvc = f; \
		return dst; \
	}

inline uint32_t sem_x86_add(uint32_t dst, uint32_t src, int size, uint32_t &nzvc) { SEM_X86_BINARY("add") }
inline uint32_t sem_x86_sub(uint32_t dst, uint32_t src, int size, uint32_t &nzvc) { SEM_X86_BINARY("sub") }

// dst + src + X and dst - src - X at the size: BT copies X (bit 8 of x)
// into the host's CF, which ADC and SBB add or take off. Z is only ever
// cleared: the host's ZF of this part, and Z of the parts before.
#define SEM_X86_EXTENDED(insn) \
	uint32_t f; \
	switch (size) { \
	case 0: \
		asm("btl $8, %k[x]\n\t" insn "b %b[s], %b[d]" SEM_X86_FLAGS_NZVC \
		    : [d] "+q"(dst), "=a"(f) \
		    : [s] "q"(src), [x] "rm"(x) \
		    : "cc"); \
		dst &= 0xFFu; \
		break; \
	case 1: \
		asm("btl $8, %k[x]\n\t" insn "w %w[s], %w[d]" SEM_X86_FLAGS_NZVC \
		    : [d] "+r"(dst), "=a"(f) \
		    : [s] "r"(src), [x] "rm"(x) \
		    : "cc"); \
		dst &= 0xFFFFu; \
		break; \
	default: \
		asm("btl $8, %k[x]\n\t" insn "l %k[s], %k[d]" SEM_X86_FLAGS_NZVC \
		    : [d] "+r"(dst), "=a"(f) \
		    : [s] "r"(src), [x] "rm"(x) \
		    : "cc"); \
		break; \
	} \
	nzvc = f & (nzvc | ~CCR_NZVC_Z); \
	return dst;

inline uint32_t sem_x86_addx(uint32_t dst, uint32_t src, uint32_t x, int size, uint32_t &nzvc)
{
	SEM_X86_EXTENDED("adc")
}
inline uint32_t sem_x86_subx(uint32_t dst, uint32_t src, uint32_t x, int size, uint32_t &nzvc)
{
	SEM_X86_EXTENDED("sbb")
}

// The flags of dst - src; nothing else is changed.
inline uint32_t sem_x86_cmp_flags(uint32_t dst, uint32_t src, int size)
{
	uint32_t f;
	switch (size) {
	case 0:
		asm("cmpb %b[s], %b[d]" SEM_X86_FLAGS_NZVC : "=a"(f) : [d] "q"(dst), [s] "qi"(SEM_X86_SOURCE(src, 0xFFu)) : "cc");
		return f;
	case 1:
		asm("cmpw %w[s], %w[d]" SEM_X86_FLAGS_NZVC
		    : "=a"(f)
		    : [d] "r"(dst), [s] "ri"(SEM_X86_SOURCE(src, 0xFFFFu))
		    : "cc");
		return f;
	default:
		asm("cmpl %k[s], %k[d]" SEM_X86_FLAGS_NZVC : "=a"(f) : [d] "r"(dst), [s] "ri"(src) : "cc");
		return f;
	}
}

// 0 - value at the size.
inline uint32_t sem_x86_neg(uint32_t value, int size, uint32_t &nzvc)
{
	uint32_t f;
	switch (size) {
	case 0:
		asm("negb %b[v]" SEM_X86_FLAGS_NZVC : [v] "+q"(value), "=a"(f) : : "cc");
		nzvc = f;
		return value & 0xFFu;
	case 1:
		asm("negw %w[v]" SEM_X86_FLAGS_NZVC : [v] "+r"(value), "=a"(f) : : "cc");
		nzvc = f;
		return value & 0xFFFFu;
	default:
		asm("negl %k[v]" SEM_X86_FLAGS_NZVC : [v] "+r"(value), "=a"(f) : : "cc");
		nzvc = f;
		return value;
	}
}

// N and Z of a value at the size, V and C clear.
inline uint32_t sem_x86_nz(uint32_t value, int size)
{
	uint32_t f;
	switch (size) {
	case 0: asm("testb %b[v], %b[v]" SEM_X86_FLAGS_NZ : "=a"(f) : [v] "q"(value) : "cc"); return f;
	case 1: asm("testw %w[v], %w[v]" SEM_X86_FLAGS_NZ : "=a"(f) : [v] "r"(value) : "cc"); return f;
	default: asm("testl %k[v], %k[v]" SEM_X86_FLAGS_NZ : "=a"(f) : [v] "r"(value) : "cc"); return f;
	}
}

// Shifts by a count of 1 to the size's bits - 1 (the caller takes the other
// counts to the portable forms): there the host's CF is the last bit shifted
// out, as the 68000's C and X. The host's OF is defined for a count of 1
// only, so V is worked out apart where the 68000 sets it (ASL).
#define SEM_X86_SHIFT(insn) \
	uint32_t f; \
	switch (size) { \
	case 0: \
		asm(insn "b %%cl, %b[v]" SEM_X86_FLAGS_NZC : [v] "+q"(value), "=a"(f) : "c"(count) : "cc"); \
		value &= 0xFFu; \
		break; \
	case 1: \
		asm(insn "w %%cl, %w[v]" SEM_X86_FLAGS_NZC : [v] "+r"(value), "=a"(f) : "c"(count) : "cc"); \
		value &= 0xFFFFu; \
		break; \
	default: \
		asm(insn "l %%cl, %k[v]" SEM_X86_FLAGS_NZC : [v] "+r"(value), "=a"(f) : "c"(count) : "cc"); \
		break; \
	} \
	nzvc = f; \
	x = f & CCR_X;

static_assert(CCR_X == CCR_NZVC_C, "X is read off the host's CF like C");

inline uint32_t sem_x86_lsl(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	SEM_X86_SHIFT("shl")
	return value;
}
inline uint32_t sem_x86_lsr(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	SEM_X86_SHIFT("shr")
	return value;
}
inline uint32_t sem_x86_asr(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	SEM_X86_SHIFT("sar")
	return value;
}
// V: the top count + 1 bits of the operand are not all equal, so the sign
// changes at some step; they are, sign-extended, 0 or all ones.
inline uint32_t sem_x86_asl(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	const uint32_t top = static_cast<uint32_t>(static_cast<int32_t>(value << (32 - sem_bits(size))) >> (31 - count));
	SEM_X86_SHIFT("shl")
	if (top + 1 > 1)
		nzvc |= CCR_NZVC_V;
	return value;
}

// Rotates by a count of 1 to the size's bits - 1, which the compiler turns
// into the host's rotate; N and Z from sem_x86_nz, C is the last bit rotated:
// bit 0 of the result after ROL, its top bit (N) after ROR.
inline uint32_t sem_x86_rotate_left(uint32_t value, int count, int size)
{
	switch (size) {
	case 0: return std::rotl(static_cast<uint8_t>(value), count);
	case 1: return std::rotl(static_cast<uint16_t>(value), count);
	default: return std::rotl(value, count);
	}
}
inline uint32_t sem_x86_rol(uint32_t value, int count, int size, uint32_t &nzvc)
{
	const uint32_t result = sem_x86_rotate_left(value, count, size);
	nzvc = sem_x86_nz(result, size) | ((result & 1) ? CCR_NZVC_C : 0);
	return result;
}
inline uint32_t sem_x86_ror(uint32_t value, int count, int size, uint32_t &nzvc)
{
	const uint32_t result = sem_x86_rotate_left(value, sem_bits(size) - count, size);
	const uint32_t f = sem_x86_nz(result, size);
	nzvc = f | ((f & CCR_NZVC_N) ? CCR_NZVC_C : 0);
	return result;
}

#undef SEM_X86_SHIFT
#undef SEM_X86_EXTENDED
#undef SEM_X86_BINARY
#undef SEM_X86_SOURCE
#undef SEM_X86_FLAGS_NZC
#undef SEM_X86_FLAGS_NZ
#undef SEM_X86_FLAGS_NZVC
