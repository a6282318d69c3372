// The hot condition-code computations of cpu/semantics.h done by the x86-64
// host itself: the operation runs at the guest size (byte, word or long) and
// the flags are read back with LAHF (SF, ZF, CF into bits 15, 14, 8) and SETO
// (OF into bit 0), masked to those four bits. CpuCondCodes keeps NZVC in
// exactly that layout, so no bit has to move. The 68000's flags of these
// operations are the host's: C of a subtract or compare is the borrow, as
// the host's CF after SUB and CMP, and after NEG CF is set for any non-zero
// operand, which is the borrow of 0 - value.
//
// Included by cpu/semantics.h on x86-64 hosts only; the portable forms there
// are the reference that semantics_test compares these with.
#pragma once

#include <cstdint>

// LAHF leaves AF and PF in bits 12 and 10 and SETO writes all of AL; the
// mask keeps N, Z, C and V and clears the rest of the register.
#define SEM_X86_FLAGS_NZVC "\n\tlahf\n\tseto %%al\n\tandl $0xC101, %%eax"
#define SEM_X86_FLAGS_NZ "\n\tlahf\n\tandl $0xC000, %%eax"

// A constant source goes in as an immediate reduced to the operand size (so
// the assembler sees a value that fits), a variable one in a register as it
// is: the instruction reads only the low byte or word.
#define SEM_X86_SOURCE(src, mask) (__builtin_constant_p(src) ? ((src) & (mask)) : (src))

// dst + src and dst - src at the size, with their flags words.
#define SEM_X86_BINARY(insn)                                                                                         \
	uint32_t f;                                                                                                      \
	switch (size) {                                                                                                  \
	case 0:                                                                                                          \
		asm(insn "b %b[s], %b[d]" SEM_X86_FLAGS_NZVC : [d] "+q"(dst), "=a"(f) : [s] "qi"(SEM_X86_SOURCE(src, 0xFFu)) \
		    : "cc");                                                                                                 \
		nzvc = f;                                                                                                    \
		return dst & 0xFFu;                                                                                          \
	case 1:                                                                                                          \
		asm(insn "w %w[s], %w[d]" SEM_X86_FLAGS_NZVC                                                                 \
		    : [d] "+r"(dst), "=a"(f)                                                                                 \
		    : [s] "ri"(SEM_X86_SOURCE(src, 0xFFFFu))                                                                 \
		    : "cc");                                                                                                 \
		nzvc = f;                                                                                                    \
		return dst & 0xFFFFu;                                                                                        \
	default:                                                                                                         \
		asm(insn "l %k[s], %k[d]" SEM_X86_FLAGS_NZVC : [d] "+r"(dst), "=a"(f) : [s] "ri"(src) : "cc");              \
		nzvc = f;                                                                                                    \
		return dst;                                                                                                  \
	}

inline uint32_t sem_x86_add(uint32_t dst, uint32_t src, int size, uint32_t &nzvc) { SEM_X86_BINARY("add") }
inline uint32_t sem_x86_sub(uint32_t dst, uint32_t src, int size, uint32_t &nzvc) { SEM_X86_BINARY("sub") }

// The flags of dst - src; nothing else is changed.
inline uint32_t sem_x86_cmp_flags(uint32_t dst, uint32_t src, int size)
{
	uint32_t f;
	switch (size) {
	case 0:
		asm("cmpb %b[s], %b[d]" SEM_X86_FLAGS_NZVC : "=a"(f) : [d] "q"(dst), [s] "qi"(SEM_X86_SOURCE(src, 0xFFu)) : "cc");
		return f;
	case 1:
		asm("cmpw %w[s], %w[d]" SEM_X86_FLAGS_NZVC : "=a"(f) : [d] "r"(dst), [s] "ri"(SEM_X86_SOURCE(src, 0xFFFFu)) : "cc");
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

#undef SEM_X86_BINARY
#undef SEM_X86_SOURCE
#undef SEM_X86_FLAGS_NZ
#undef SEM_X86_FLAGS_NZVC
