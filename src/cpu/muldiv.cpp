// Divide and multiply helpers of the instruction handlers.
#include "cpu/muldiv.h"

#include <cstdint>

#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"

namespace {

constexpr uint32_t NZVC_ALL = CCR_NZVC_N | CCR_NZVC_Z | CCR_NZVC_V | CCR_NZVC_C;
constexpr int ZERO_DIVIDE_VECTOR = 5;

// Extension word of MULx.L and DIVx.L
constexpr uint16_t EXT_SIGNED = 0x0800;
constexpr uint16_t EXT_64BIT = 0x0400;
int ExtLowRegister(uint16_t extension) { return (extension >> 12) & 7; } // Dl / Dq
int ExtHighRegister(uint16_t extension) { return extension & 7; }        // Dh / Dr

void SetFlag(uint32_t bit, bool on)
{
	if (on)
		regflags.nzvc |= bit;
	else
		regflags.nzvc &= ~bit;
}

// The 64-bit forms are not in the 68060; with the trap configured they take
// its unimplemented-integer-instruction exception.
bool TrapsAs68060Unimplemented(uint16_t opcode, uint16_t extension)
{
	if ((extension & EXT_64BIT) && current_cpu_config.cpu_model == 68060 &&
	    current_cpu_config.trap_unimplemented_integer) {
		m68k_unimplemented_060(opcode);
		return true;
	}
	return false;
}

void SetDivideOverflowFlags()
{
	SetFlag(CCR_NZVC_N, true);
	SetFlag(CCR_NZVC_V, true);
	SetFlag(CCR_NZVC_C, false);
}

// The remainder goes first, so a register named as both keeps the quotient.
void StoreDivideResult(uint16_t extension, uint32_t quotient, uint32_t remainder)
{
	regflags.nzvc &= ~NZVC_ALL;
	if (quotient == 0)
		SetFlag(CCR_NZVC_Z, true);
	else
		SetFlag(CCR_NZVC_N, (quotient & 0x80000000u) != 0);
	m68k_dreg(ExtHighRegister(extension)) = remainder;
	m68k_dreg(ExtLowRegister(extension)) = quotient;
}

} // namespace

// The 68000 divider works bit-serially: each of the 15 quotient steps costs
// 0, 2 or 4 cycles on top of a base of 76, depending on the partial
// remainder.
int m68k_divu_cycles_68000(uint32_t dividend, uint16_t divisor)
{
	if (divisor == 0)
		return 0;
	if ((dividend >> 16) >= divisor)
		return 10; // the quotient overflows: detected at once
	int m = 38;
	const uint32_t h = uint32_t{divisor} << 16;
	for (int step = 0; step < 15; step++) {
		const bool top = (dividend & 0x80000000u) != 0;
		dividend <<= 1;
		if (top) {
			dividend -= h;
		} else {
			m += 2;
			if (dividend >= h) {
				dividend -= h;
				m--;
			}
		}
	}
	return 2 * m;
}

int m68k_divs_cycles_68000(int32_t dividend, int16_t divisor)
{
	if (divisor == 0)
		return 0;
	const uint32_t a = dividend < 0 ? 0u - static_cast<uint32_t>(dividend) : static_cast<uint32_t>(dividend);
	const uint32_t b = divisor < 0 ? static_cast<uint32_t>(-int32_t{divisor}) : static_cast<uint32_t>(divisor);
	if ((a >> 16) >= b)
		return dividend < 0 ? 18 : 16;
	const uint32_t q = a / b;
	int m;
	if (divisor >= 0)
		m = dividend >= 0 ? 60 : 63;
	else
		m = dividend >= 0 ? 61 : 62;
	for (int bit = 15; bit >= 1; bit--)
		if (!(q & (1u << bit)))
			m++;
	return 2 * m;
}

void m68k_set_divide_by_zero_flags(bool is_signed, int32_t dividend)
{
	switch (current_cpu_config.cpu_model) {
	case 68020:
	case 68030:
		regflags.nzvc &= ~NZVC_ALL;
		if (is_signed) {
			SetFlag(CCR_NZVC_Z, true);
		} else {
			SetFlag(CCR_NZVC_V, true);
			SetFlag(dividend < 0 ? CCR_NZVC_N : CCR_NZVC_Z, true);
		}
		break;
	case 68040:
	case 68060:
		SetFlag(CCR_NZVC_C, false);
		break;
	default:
		regflags.nzvc &= ~NZVC_ALL;
		break;
	}
}

bool m68k_divide_long(uint16_t opcode, uint32_t divisor, uint16_t extension)
{
	if (TrapsAs68060Unimplemented(opcode, extension))
		return false;
	if (divisor == 0) {
		m68k_exception(ZERO_DIVIDE_VECTOR);
		return false;
	}

	const bool wide = (extension & EXT_64BIT) != 0;
	const uint32_t dq = m68k_dreg(ExtLowRegister(extension));
	const uint32_t dr = m68k_dreg(ExtHighRegister(extension));

	if (extension & EXT_SIGNED) {
		const int64_t dividend = wide ? static_cast<int64_t>((uint64_t{dr} << 32) | dq)
		                              : int64_t{static_cast<int32_t>(dq)};
		const int64_t by = static_cast<int32_t>(divisor);
		// The one quotient a 64-bit division cannot hold.
		if (wide && dq == 0 && dr == 0x80000000u && by == -1) {
			SetDivideOverflowFlags();
			return true;
		}
		const int64_t quotient = dividend / by; // truncates toward zero
		const int64_t remainder = dividend % by; // takes the dividend's sign
		if (quotient < INT32_MIN || quotient > INT32_MAX) {
			SetDivideOverflowFlags();
			return true;
		}
		StoreDivideResult(extension, static_cast<uint32_t>(quotient), static_cast<uint32_t>(remainder));
		return true;
	}

	const uint64_t dividend = wide ? (uint64_t{dr} << 32) | dq : uint64_t{dq};
	const uint64_t quotient = dividend / divisor;
	const uint64_t remainder = dividend % divisor;
	if (quotient > UINT32_MAX) {
		SetDivideOverflowFlags();
		return true;
	}
	StoreDivideResult(extension, static_cast<uint32_t>(quotient), static_cast<uint32_t>(remainder));
	return true;
}

bool m68k_multiply_long(uint16_t opcode, uint32_t source, uint16_t extension)
{
	if (TrapsAs68060Unimplemented(opcode, extension))
		return false;

	const bool is_signed = (extension & EXT_SIGNED) != 0;
	const int dl = ExtLowRegister(extension);
	uint64_t product;
	bool fits32;
	if (is_signed) {
		const int64_t p = int64_t{static_cast<int32_t>(m68k_dreg(dl))} * int64_t{static_cast<int32_t>(source)};
		product = static_cast<uint64_t>(p);
		fits32 = p >= INT32_MIN && p <= INT32_MAX;
	} else {
		product = uint64_t{m68k_dreg(dl)} * source;
		fits32 = (product >> 32) == 0;
	}

	// N and Z follow the whole product, also in the 32-bit form.
	regflags.nzvc &= ~NZVC_ALL;
	if (product == 0)
		SetFlag(CCR_NZVC_Z, true);
	else
		SetFlag(CCR_NZVC_N, (product >> 63) != 0);

	if (extension & EXT_64BIT) {
		m68k_dreg(ExtHighRegister(extension)) = static_cast<uint32_t>(product >> 32);
		m68k_dreg(dl) = static_cast<uint32_t>(product);
	} else {
		m68k_dreg(dl) = static_cast<uint32_t>(product);
		SetFlag(CCR_NZVC_V, !fits32);
	}
	return true;
}
