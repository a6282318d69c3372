// Results and condition codes of the 680x0 integer operations, shared by
// every generated handler family: sizes, logic, add and subtract (with and
// without extend), compare, negate, shifts and rotates at every count,
// packed-decimal arithmetic, bit operations, multiply and divide results and
// the sixteen conditions. Plain inline functions without side effects: each
// returns the result and fills the new flags words, in the host layout of
// CpuCondCodes (N bit 15, Z bit 14, C bit 8, V bit 0; X in bit 8 of its own
// word). A handler that sets X stores the new NZVC word as the X word, so X
// equals the new C.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "cpu/m68k.h"

// Sizes: 0 byte, 1 word, 2 long (DecodedInstruction::size)
constexpr uint32_t sem_mask(int size) { return size == 0 ? 0xFFu : size == 1 ? 0xFFFFu : 0xFFFFFFFFu; }
constexpr uint32_t sem_msb(int size) { return size == 0 ? 0x80u : size == 1 ? 0x8000u : 0x80000000u; }
constexpr int sem_bits(int size) { return size == 0 ? 8 : size == 1 ? 16 : 32; }
constexpr int sem_bytes(int size) { return size == 0 ? 1 : size == 1 ? 2 : 4; }

// The public functions of the hot computations pick their form: on x86-64
// hosts the host's own instructions (cpu/semantics_x86.h, which
// takes the size helpers above) where use_host
// holds, the portable C form (named _portable) otherwise and on every other
// host. The C forms are the reference the host forms are tested against.
#if defined(__x86_64__)
#include "cpu/semantics_x86.h"
#define SEM_HOST_IF(use_host, host, portable) ((use_host) ? (host) : (portable))
#else
#define SEM_HOST_IF(use_host, host, portable) (portable)
#endif
// Not for operands the compiler knows, nor for a value worked out while
// compiling: the portable form folds there.
#define SEM_NOT_KNOWN(a, b) (!std::is_constant_evaluated() && !(__builtin_constant_p(a) && __builtin_constant_p(b)))

// Sign extension of a byte, a word or a value of `size`
constexpr uint32_t sem_sext8(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v))); }
constexpr uint32_t sem_sext16(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))); }
constexpr uint32_t sem_sext(uint32_t v, int size) { return size == 0 ? sem_sext8(v) : size == 1 ? sem_sext16(v) : v; }
// Replaces the low byte, the low word or all of a register value.
constexpr uint32_t sem_merge(uint32_t reg, uint32_t value, int size)
{
	const uint32_t mask = sem_mask(size);
	return (reg & ~mask) | (value & mask);
}

// The step of an (An)+ or -(An) byte operand, by register number: A7 moves by
// 2 so the stack pointer stays even.
inline constexpr int32_t byte_address_step[8] = {1, 1, 1, 1, 1, 1, 1, 2};
// The quick operand of ADDQ, SUBQ and the immediate-count shifts, by opcode
// bits 11-9 (0 means 8).
inline constexpr uint32_t quick_value_table[8] = {8, 1, 2, 3, 4, 5, 6, 7};

// Flags words
constexpr uint32_t sem_nz_portable(uint32_t result, int size)
{
	result &= sem_mask(size);
	return (result == 0 ? CCR_NZVC_Z : 0) | ((result & sem_msb(size)) ? CCR_NZVC_N : 0);
}
constexpr uint32_t sem_nz(uint32_t result, int size)
{
	return SEM_HOST_IF(SEM_NOT_KNOWN(result, 0), sem_x86_nz(result, size), sem_nz_portable(result, size));
}
// Logic results and moves: N and Z from the result, V and C cleared.
constexpr uint32_t sem_logic_flags(uint32_t result, int size) { return sem_nz(result, size); }

// Addition and subtraction: the result at the size, and its flags word.
constexpr uint32_t sem_add_flags(uint32_t dst, uint32_t src, uint32_t result, int size)
{
	const uint32_t m = sem_msb(size);
	uint32_t f = sem_nz_portable(result, size);
	if (((src ^ result) & (dst ^ result)) & m)
		f |= CCR_NZVC_V;
	if ((src & sem_mask(size)) > (~dst & sem_mask(size)))
		f |= CCR_NZVC_C;
	return f;
}
constexpr uint32_t sem_sub_flags(uint32_t dst, uint32_t src, uint32_t result, int size)
{
	const uint32_t m = sem_msb(size);
	uint32_t f = sem_nz_portable(result, size);
	if (((dst ^ src) & (dst ^ result)) & m)
		f |= CCR_NZVC_V;
	if ((src & sem_mask(size)) > (dst & sem_mask(size)))
		f |= CCR_NZVC_C;
	return f;
}
constexpr uint32_t sem_add_portable(uint32_t dst, uint32_t src, int size, uint32_t &nzvc)
{
	const uint32_t result = (dst + src) & sem_mask(size);
	nzvc = sem_add_flags(dst, src, result, size);
	return result;
}
constexpr uint32_t sem_sub_portable(uint32_t dst, uint32_t src, int size, uint32_t &nzvc)
{
	const uint32_t result = (dst - src) & sem_mask(size);
	nzvc = sem_sub_flags(dst, src, result, size);
	return result;
}
// CMP: the flags of dst - src; X is not touched.
constexpr uint32_t sem_cmp_flags_portable(uint32_t dst, uint32_t src, int size)
{
	return sem_sub_flags(dst, src, (dst - src) & sem_mask(size), size);
}
// NEG is 0 - value (the flag rules of SUB).
constexpr uint32_t sem_neg_portable(uint32_t value, int size, uint32_t &nzvc)
{
	return sem_sub_portable(0, value, size, nzvc);
}

constexpr uint32_t sem_add(uint32_t dst, uint32_t src, int size, uint32_t &nzvc)
{
	return SEM_HOST_IF(SEM_NOT_KNOWN(dst, src), sem_x86_add(dst, src, size, nzvc),
	                   sem_add_portable(dst, src, size, nzvc));
}
constexpr uint32_t sem_sub(uint32_t dst, uint32_t src, int size, uint32_t &nzvc)
{
	return SEM_HOST_IF(SEM_NOT_KNOWN(dst, src), sem_x86_sub(dst, src, size, nzvc),
	                   sem_sub_portable(dst, src, size, nzvc));
}
constexpr uint32_t sem_cmp_flags(uint32_t dst, uint32_t src, int size)
{
	return SEM_HOST_IF(SEM_NOT_KNOWN(dst, src), sem_x86_cmp_flags(dst, src, size),
	                   sem_cmp_flags_portable(dst, src, size));
}
constexpr uint32_t sem_neg(uint32_t value, int size, uint32_t &nzvc)
{
	return SEM_HOST_IF(SEM_NOT_KNOWN(value, 0), sem_x86_neg(value, size, nzvc), sem_neg_portable(value, size, nzvc));
}
// CHK2 and CMP2: the value and both bounds sign-extended to 32 bits. A
// pair whose lower bound is the arithmetically smaller one is a signed
// range; any other pair is compared unsigned (its lower bound the logically
// smaller one, as for 0x10..0xF0 in bytes). Z when the value equals a
// bound, C when it lies below the lower or above the upper one; N and V
// stay.
constexpr uint32_t sem_chk2_flags(uint32_t nzvc, uint32_t value, uint32_t lower, uint32_t upper)
{
	const bool is_signed = static_cast<int32_t>(lower) <= static_cast<int32_t>(upper);
	const bool outside = is_signed ? static_cast<int32_t>(value) < static_cast<int32_t>(lower) ||
	                                         static_cast<int32_t>(value) > static_cast<int32_t>(upper)
	                               : value < lower || value > upper;
	return (nzvc & ~(CCR_NZVC_Z | CCR_NZVC_C)) | (value == lower || value == upper ? CCR_NZVC_Z : 0) |
	       (outside ? CCR_NZVC_C : 0);
}

// ADDX and SUBX: with the X flag (bit 8 of x); Z is only ever cleared, so a
// multi-precision result keeps Z set only when every part was zero.
inline uint32_t sem_addx_portable(uint32_t dst, uint32_t src, uint32_t x, int size, uint32_t &nzvc)
{
	const uint32_t mask = sem_mask(size);
	const uint32_t carry_in = (x & CCR_X) ? 1 : 0;
	const uint64_t wide = static_cast<uint64_t>(dst & mask) + (src & mask) + carry_in;
	const uint32_t result = static_cast<uint32_t>(wide) & mask;
	uint32_t f = (nzvc & CCR_NZVC_Z) & (result == 0 ? CCR_NZVC_Z : 0);
	if (result & sem_msb(size))
		f |= CCR_NZVC_N;
	if (((src ^ result) & (dst ^ result)) & sem_msb(size))
		f |= CCR_NZVC_V;
	if (wide > mask)
		f |= CCR_NZVC_C;
	nzvc = f;
	return result;
}
inline uint32_t sem_subx_portable(uint32_t dst, uint32_t src, uint32_t x, int size, uint32_t &nzvc)
{
	const uint32_t mask = sem_mask(size);
	const uint64_t borrow_in = (x & CCR_X) ? 1 : 0;
	const uint32_t result = (dst - src - static_cast<uint32_t>(borrow_in)) & mask;
	uint32_t f = (nzvc & CCR_NZVC_Z) & (result == 0 ? CCR_NZVC_Z : 0);
	if (result & sem_msb(size))
		f |= CCR_NZVC_N;
	if (((dst ^ src) & (dst ^ result)) & sem_msb(size))
		f |= CCR_NZVC_V;
	if (static_cast<uint64_t>(src & mask) + borrow_in > (dst & mask))
		f |= CCR_NZVC_C;
	nzvc = f;
	return result;
}
inline uint32_t sem_negx_portable(uint32_t value, uint32_t x, int size, uint32_t &nzvc)
{
	return sem_subx_portable(0, value, x, size, nzvc);
}
inline uint32_t sem_addx(uint32_t dst, uint32_t src, uint32_t x, int size, uint32_t &nzvc)
{
	return SEM_HOST_IF(true, sem_x86_addx(dst, src, x, size, nzvc), sem_addx_portable(dst, src, x, size, nzvc));
}
inline uint32_t sem_subx(uint32_t dst, uint32_t src, uint32_t x, int size, uint32_t &nzvc)
{
	return SEM_HOST_IF(true, sem_x86_subx(dst, src, x, size, nzvc), sem_subx_portable(dst, src, x, size, nzvc));
}
// NEGX is 0 - value - X (the flag rules of SUBX).
inline uint32_t sem_negx(uint32_t value, uint32_t x, int size, uint32_t &nzvc) { return sem_subx(0, value, x, size, nzvc); }

// Shifts and rotates of a value of `size` by `count` (0-63, as a register
// count gives it). nzvc receives the new flags word; x is updated where the
// instruction changes X (a count of 0 leaves X as it was).
inline uint32_t sem_asl_portable(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	const uint32_t mask = sem_mask(size);
	const int bits = sem_bits(size);
	value &= mask;
	if (count == 0) {
		nzvc = sem_nz(value, size);
		return value;
	}
	// V: the sign bit changes at some step of the shift, that is the top
	// count + 1 bits are not all equal (every bit, once the count reaches the size).
	bool overflow;
	if (count >= bits) {
		overflow = value != 0;
	} else {
		const uint64_t top = mask & ~(uint64_t{mask} >> (count + 1));
		const uint64_t t = value & top;
		overflow = t != 0 && t != top;
	}
	const uint32_t carry = count <= bits ? static_cast<uint32_t>((uint64_t{value} >> (bits - count)) & 1) : 0;
	const uint32_t result = count >= bits ? 0 : (value << count) & mask;
	nzvc = sem_nz(result, size) | (carry ? CCR_NZVC_C : 0) | (overflow ? CCR_NZVC_V : 0);
	x = carry ? CCR_X : 0;
	return result;
}
inline uint32_t sem_asr_portable(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	const uint32_t mask = sem_mask(size);
	const int bits = sem_bits(size);
	const uint32_t s = sem_sext(value & mask, size);
	if (count == 0) {
		nzvc = sem_nz(s, size);
		return s & mask;
	}
	const int n = count >= bits ? bits : count;
	const uint32_t carry = (static_cast<uint32_t>(static_cast<int32_t>(s) >> (n - 1))) & 1;
	const uint32_t result = n >= 32 ? (static_cast<int32_t>(s) < 0 ? mask : 0)
	                                : static_cast<uint32_t>(static_cast<int32_t>(s) >> n) & mask;
	nzvc = sem_nz(result, size) | (carry ? CCR_NZVC_C : 0);
	x = carry ? CCR_X : 0;
	return result;
}
inline uint32_t sem_lsl_portable(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	const uint32_t mask = sem_mask(size);
	const int bits = sem_bits(size);
	value &= mask;
	if (count == 0) {
		nzvc = sem_nz(value, size);
		return value;
	}
	const uint32_t carry = count <= bits ? (static_cast<uint64_t>(value) >> (bits - count)) & 1 : 0;
	const uint32_t result = count >= bits ? 0 : (value << count) & mask;
	nzvc = sem_nz(result, size) | (carry ? CCR_NZVC_C : 0);
	x = carry ? CCR_X : 0;
	return result;
}
inline uint32_t sem_lsr_portable(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	const uint32_t mask = sem_mask(size);
	const int bits = sem_bits(size);
	value &= mask;
	if (count == 0) {
		nzvc = sem_nz(value, size);
		return value;
	}
	const uint32_t carry = count <= bits ? (value >> (count - 1)) & 1 : 0;
	const uint32_t result = count >= bits ? 0 : value >> count;
	nzvc = sem_nz(result, size) | (carry ? CCR_NZVC_C : 0);
	x = carry ? CCR_X : 0;
	return result;
}
// ROL/ROR: X is not changed; C is the last bit rotated (0 for a count of 0).
inline uint32_t sem_rol_portable(uint32_t value, int count, int size, uint32_t &nzvc)
{
	const uint32_t mask = sem_mask(size);
	const int bits = sem_bits(size);
	value &= mask;
	if (count == 0) {
		nzvc = sem_nz(value, size);
		return value;
	}
	const int n = count % bits;
	const uint32_t result = n == 0 ? value : ((value << n) | (value >> (bits - n))) & mask;
	nzvc = sem_nz(result, size) | ((result & 1) ? CCR_NZVC_C : 0);
	return result;
}
inline uint32_t sem_ror_portable(uint32_t value, int count, int size, uint32_t &nzvc)
{
	const uint32_t mask = sem_mask(size);
	const int bits = sem_bits(size);
	value &= mask;
	if (count == 0) {
		nzvc = sem_nz(value, size);
		return value;
	}
	const int n = count % bits;
	const uint32_t result = n == 0 ? value : ((value >> n) | (value << (bits - n))) & mask;
	nzvc = sem_nz(result, size) | ((result & sem_msb(size)) ? CCR_NZVC_C : 0);
	return result;
}
// The public shifts and rotates: counts of 1 to the size's bits - 1 (every
// immediate count of a long or a word) have a host form.
constexpr bool sem_host_count(int count, int size)
{
	return static_cast<unsigned>(count) - 1 < static_cast<unsigned>(sem_bits(size)) - 1;
}
#if defined(__x86_64__)
template <auto host, auto portable, typename... Out>
inline uint32_t sem_counted(uint32_t value, int count, int size, Out &...out)
{
	return sem_host_count(count, size) ? host(value, count, size, out...) : portable(value, count, size, out...);
}
#define SEM_COUNTED(name) sem_counted<sem_x86_##name, sem_##name##_portable>
#else
#define SEM_COUNTED(name) sem_##name##_portable
#endif
inline uint32_t sem_asl(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	return SEM_COUNTED(asl)(value, count, size, nzvc, x);
}
inline uint32_t sem_asr(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	return SEM_COUNTED(asr)(value, count, size, nzvc, x);
}
inline uint32_t sem_lsl(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	return SEM_COUNTED(lsl)(value, count, size, nzvc, x);
}
inline uint32_t sem_lsr(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	return SEM_COUNTED(lsr)(value, count, size, nzvc, x);
}
inline uint32_t sem_rol(uint32_t value, int count, int size, uint32_t &nzvc)
{
	return SEM_COUNTED(rol)(value, count, size, nzvc);
}
inline uint32_t sem_ror(uint32_t value, int count, int size, uint32_t &nzvc)
{
	return SEM_COUNTED(ror)(value, count, size, nzvc);
}
#undef SEM_COUNTED

// ROXL/ROXR: rotate through X (size + 1 bits); C = the new X; a count of 0
// sets C to X.
inline uint32_t sem_roxl(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	const uint32_t mask = sem_mask(size);
	const int bits = sem_bits(size);
	uint64_t v = (static_cast<uint64_t>((x & CCR_X) ? 1 : 0) << bits) | (value & mask);
	const int n = count % (bits + 1);
	const uint64_t all = (uint64_t{1} << (bits + 1)) - 1;
	if (n != 0)
		v = ((v << n) | (v >> (bits + 1 - n))) & all;
	const uint32_t result = static_cast<uint32_t>(v) & mask;
	const bool xbit = (v >> bits) & 1;
	if (count != 0)
		x = xbit ? CCR_X : 0;
	nzvc = sem_nz(result, size) | ((x & CCR_X) ? CCR_NZVC_C : 0);
	return result;
}
inline uint32_t sem_roxr(uint32_t value, int count, int size, uint32_t &nzvc, uint32_t &x)
{
	const uint32_t mask = sem_mask(size);
	const int bits = sem_bits(size);
	uint64_t v = (static_cast<uint64_t>((x & CCR_X) ? 1 : 0) << bits) | (value & mask);
	const int n = count % (bits + 1);
	const uint64_t all = (uint64_t{1} << (bits + 1)) - 1;
	if (n != 0)
		v = ((v >> n) | (v << (bits + 1 - n))) & all;
	const uint32_t result = static_cast<uint32_t>(v) & mask;
	const bool xbit = (v >> bits) & 1;
	if (count != 0)
		x = xbit ? CCR_X : 0;
	nzvc = sem_nz(result, size) | ((x & CCR_X) ? CCR_NZVC_C : 0);
	return result;
}

// Packed-decimal byte arithmetic with extend. N, V and the decimal
// correction follow the 68000's fixed rules for any operand, valid BCD or
// not; Z is only ever cleared.
inline uint32_t sem_abcd(uint32_t dst, uint32_t src, uint32_t x, uint32_t &nzvc)
{
	const int32_t d = static_cast<int32_t>(dst & 0xFF), s = static_cast<int32_t>(src & 0xFF);
	const int32_t xin = (x & CCR_X) ? 1 : 0;
	const int32_t low = (s & 0x0F) + (d & 0x0F) + xin;
	const int32_t value = (s & 0xF0) + (d & 0xF0) + low;
	int32_t result = low > 9 ? value + 6 : value;
	bool carry = false;
	if ((result & 0x3F0) > 0x90) {
		carry = true;
		result += 0x60;
	}
	uint32_t f = (nzvc & CCR_NZVC_Z) & ((result & 0xFF) == 0 ? CCR_NZVC_Z : 0);
	if (result & 0x80)
		f |= CCR_NZVC_N;
	if (!(value & 0x80) && (result & 0x80))
		f |= CCR_NZVC_V;
	if (carry)
		f |= CCR_NZVC_C;
	nzvc = f;
	return static_cast<uint32_t>(result) & 0xFF;
}
inline uint32_t sem_sbcd(uint32_t dst, uint32_t src, uint32_t x, uint32_t &nzvc)
{
	const int32_t d = static_cast<int32_t>(dst & 0xFF), s = static_cast<int32_t>(src & 0xFF);
	const int32_t xin = (x & CCR_X) ? 1 : 0;
	const int32_t low = (d & 0x0F) - (s & 0x0F) - xin;
	const int32_t value = (d & 0xF0) - (s & 0xF0) + low;
	const int32_t adj = (low & 0xF0) ? 6 : 0;
	int32_t result = value - adj;
	if (d - s - xin < 0)
		result -= 0x60;
	uint32_t f = (nzvc & CCR_NZVC_Z) & ((result & 0xFF) == 0 ? CCR_NZVC_Z : 0);
	if (result & 0x80)
		f |= CCR_NZVC_N;
	if ((value & 0x80) && !(result & 0x80))
		f |= CCR_NZVC_V;
	if (d - s - adj - xin < 0)
		f |= CCR_NZVC_C;
	nzvc = f;
	return static_cast<uint32_t>(result) & 0xFF;
}
// NBCD: 0 - value - X in decimal.
inline uint32_t sem_nbcd(uint32_t value, uint32_t x, uint32_t &nzvc) { return sem_sbcd(0, value, x, nzvc); }
// NBCD worked out digit by digit in 16 bits: the low digit first (corrected
// by 6 when it borrows past 9), then the high digit, then the decimal
// correction of 0x60. V is set when the correction clears bit 7; for valid
// BCD operands the result and flags equal sem_nbcd's.
inline uint32_t sem_nbcd_byte(uint32_t value, uint32_t x, uint32_t &nzvc)
{
	uint16_t low = static_cast<uint16_t>(0 - (value & 0x0F) - ((x & CCR_X) ? 1 : 0));
	if (low > 9)
		low = static_cast<uint16_t>(low - 6);
	const uint16_t wide = static_cast<uint16_t>(low - (value & 0xF0));
	const bool carry = (wide & 0x1F0) > 0x90;
	const uint16_t result = carry ? static_cast<uint16_t>(wide - 0x60) : wide;
	uint32_t f = (nzvc & CCR_NZVC_Z) & ((result & 0xFF) == 0 ? CCR_NZVC_Z : 0);
	if (result & 0x80)
		f |= CCR_NZVC_N;
	if ((wide & 0x80) && !(result & 0x80))
		f |= CCR_NZVC_V;
	if (carry)
		f |= CCR_NZVC_C;
	nzvc = f;
	return result & 0xFFu;
}

// PACK: the low digits of the two bytes of `word` (the adjusted pair of
// unpacked digits) as one byte; UNPK: the two digits of `byte` spread into
// the low digits of a word's two bytes, before the adjustment is added.
constexpr uint32_t sem_pack(uint32_t word) { return (word & 0xF) | ((word >> 4) & 0xF0); }
constexpr uint32_t sem_unpk(uint32_t byte) { return (byte & 0xF) | ((byte << 4) & 0xF00); }

// Bit operations: the bit number is taken modulo 32 on a data register and
// modulo 8 on a memory byte. Z = the tested bit was 0; the other flags stay.
constexpr uint32_t sem_bit_number(uint32_t number, bool on_register) { return number & (on_register ? 31u : 7u); }
constexpr uint32_t sem_btst_flags(uint32_t nzvc, uint32_t value, uint32_t bit)
{
	return (nzvc & ~CCR_NZVC_Z) | (((value >> bit) & 1) ? 0 : CCR_NZVC_Z);
}
constexpr uint32_t sem_bchg(uint32_t value, uint32_t bit) { return value ^ (1u << bit); }
constexpr uint32_t sem_bclr(uint32_t value, uint32_t bit) { return value & ~(1u << bit); }
constexpr uint32_t sem_bset(uint32_t value, uint32_t bit) { return value | (1u << bit); }

// Bit fields (BFTST ... BFINS). The extension word gives the offset (bit 11
// set: the data register of bits 8-6, its whole value signed; else bits
// 10-6, 0-31) and the width (bit 5 set: the data register of bits 2-0; else
// bits 4-0); `offset_reg` and `width_reg` are those registers' values. The
// width is 1-32: 0 means 32 and a register's bits 31-5 are ignored.
constexpr int32_t sem_bitfield_offset(uint32_t extension, uint32_t offset_reg)
{
	return static_cast<int32_t>((extension & 0x800) ? offset_reg : (extension >> 6) & 31);
}
constexpr int sem_bitfield_width(uint32_t extension, uint32_t width_reg)
{
	return static_cast<int>((((extension & 0x20) ? width_reg : extension) - 1) & 31) + 1;
}
// The low `width` bits, and a right-aligned field of `width` bits moved to
// the top of a long (the field's first bit in bit 31).
constexpr uint32_t sem_bitfield_low(int width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }
constexpr uint32_t sem_bitfield_left(uint32_t value, int width) { return value << ((32 - width) & 31); }
// The field of a left-aligned long (the top `width` bits of `left`),
// right-aligned: zero-extended, or sign-extended from its first bit.
constexpr uint32_t sem_bitfield_extu(uint32_t left, int width) { return left >> ((32 - width) & 31); }
constexpr uint32_t sem_bitfield_exts(uint32_t left, int width)
{
	return static_cast<uint32_t>(static_cast<int32_t>(left) >> ((32 - width) & 31));
}
// A data register's field at `offset` (taken modulo 32, counted from bit
// 31, wrapping past bit 0 to bit 31): the register rotated left, so the
// field is in the top `width` bits; and the register with the field
// replaced by the low `width` bits of `value`, the other bits kept.
constexpr uint32_t sem_bitfield_register_get(uint32_t reg, int32_t offset) { return std::rotl(reg, offset & 31); }
constexpr uint32_t sem_bitfield_register_put(uint32_t reg, int32_t offset, int width, uint32_t value)
{
	const uint32_t mask = sem_bitfield_left(sem_bitfield_low(width), width);
	const uint32_t rotated = (std::rotl(reg, offset & 31) & ~mask) | sem_bitfield_left(value & sem_bitfield_low(width), width);
	return std::rotr(rotated, offset & 31);
}
// N from the field's first bit, Z when the field is all zero, V and C
// cleared; X and the other bits of the flags word stay.
constexpr uint32_t sem_bitfield_flags(uint32_t nzvc, uint32_t left, int width)
{
	return (nzvc & ~(CCR_NZVC_N | CCR_NZVC_Z | CCR_NZVC_V | CCR_NZVC_C)) | ((left & 0x80000000u) ? CCR_NZVC_N : 0) |
	       (sem_bitfield_extu(left, width) == 0 ? CCR_NZVC_Z : 0);
}
// BFFFO: the offset as decoded (a register's whole value) plus the index of
// the field's first 1 bit from its top, or plus the width when it has none.
constexpr uint32_t sem_bitfield_ffo(uint32_t left, int32_t offset, int width)
{
	const uint32_t field = sem_bitfield_extu(left, width);
	const int index = field == 0 ? width : std::countl_zero(field) - (32 - width);
	return static_cast<uint32_t>(offset) + static_cast<uint32_t>(index);
}

// 16-bit multiply: the 32-bit product, N and Z from it, V and C cleared.
inline uint32_t sem_mulu(uint32_t dst, uint32_t src, uint32_t &nzvc)
{
	const uint32_t result = (dst & 0xFFFF) * (src & 0xFFFF);
	nzvc = sem_nz(result, 2);
	return result;
}
inline uint32_t sem_muls(uint32_t dst, uint32_t src, uint32_t &nzvc)
{
	const int32_t p = static_cast<int32_t>(static_cast<int16_t>(dst)) * static_cast<int16_t>(src);
	const uint32_t result = static_cast<uint32_t>(p);
	nzvc = sem_nz(result, 2);
	return result;
}
// 32-by-16 divide of a non-zero divisor: the register value (remainder in
// the high word, quotient in the low word) and the flags. On overflow the
// register keeps its value, V is set and N is set, Z and C cleared (the
// 68000's result for an overflowing divide). The zero divide is the
// handler's exception (m68k_set_divide_by_zero_flags, cpu/muldiv.h).
inline uint32_t sem_divu(uint32_t dst, uint32_t src, uint32_t &nzvc)
{
	const uint32_t divisor = src & 0xFFFF;
	const uint32_t quotient = dst / divisor;
	if (quotient > 0xFFFF) {
		nzvc = CCR_NZVC_V | CCR_NZVC_N;
		return dst;
	}
	const uint32_t remainder = dst % divisor;
	nzvc = sem_nz(quotient, 1);
	return (remainder << 16) | quotient;
}
inline uint32_t sem_divs(uint32_t dst, uint32_t src, uint32_t &nzvc)
{
	const int32_t divisor = static_cast<int16_t>(src);
	const int64_t dividend = static_cast<int32_t>(dst);
	const int64_t quotient = dividend / divisor;
	if (quotient < -32768 || quotient > 32767) {
		nzvc = CCR_NZVC_V | CCR_NZVC_N;
		return dst;
	}
	const int64_t remainder = dividend % divisor;
	const uint32_t q = static_cast<uint32_t>(quotient) & 0xFFFF;
	nzvc = sem_nz(q, 1);
	return (static_cast<uint32_t>(remainder) << 16) | q;
}

// The sixteen conditions (Scc, DBcc, Bcc) on the NZVC word
constexpr bool sem_condition(int cond, uint32_t nzvc)
{
	const bool n = nzvc & CCR_NZVC_N, z = nzvc & CCR_NZVC_Z, v = nzvc & CCR_NZVC_V, c = nzvc & CCR_NZVC_C;
	switch (cond & 15) {
	case 0: return true;
	case 1: return false;
	case 2: return !c && !z;
	case 3: return c || z;
	case 4: return !c;
	case 5: return c;
	case 6: return !z;
	case 7: return z;
	case 8: return !v;
	case 9: return v;
	case 10: return !n;
	case 11: return n;
	case 12: return n == v;
	case 13: return n != v;
	case 14: return !z && n == v;
	default: return z || n != v;
	}
}

// 68000 MULU and MULS internal time after the final prefetch: 34 cycles plus
// 2 for each 1 bit of the source word (MULU), or for each position at which
// a bit differs from the one below it, a 0 taken below bit 0 (MULS).
constexpr int sem_mulu_time(uint32_t src) { return 34 + 2 * __builtin_popcount(src & 0xFFFF); }
constexpr int sem_muls_time(uint32_t src) { return 34 + 2 * __builtin_popcount((src ^ (src << 1)) & 0xFFFF); }

#undef SEM_NOT_KNOWN
#undef SEM_HOST_IF
