// The FPU's general instruction (arithmetic, FMOVECR, FMOVE and FMOVEM of
// data and control registers), its operand access and its exceptions.
#include "cpu/fpu/fpu.h"

#include <bit>
#include <cfenv>
#include <cmath>

#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/fpu/fpucommon.h"
#include "cpu/fpu/fpuformat.h"
#include "cpu/m68k.h"
#include "cpu/mmu040.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/semantics.h"
#include "log.h"

// A guest may take FPU exceptions and run missing FPU instructions in a loop: their lines are throttled.
static Log_Throttle fpu_lines = {"FPU exception lines: further reports suppressed until the next reset."};

using namespace fpu_common;

namespace {

uint32_t Model() { return current_cpu_config.cpu_model; }

// Operand formats (extension bits 12-10)
enum Format : int { FMT_L = 0, FMT_S = 1, FMT_X = 2, FMT_P = 3, FMT_W = 4, FMT_D = 5, FMT_B = 6, FMT_PK = 7 };
constexpr int FORMAT_BYTES[8] = {4, 4, 12, 12, 2, 8, 1, 12};

// Set when an (An)+ or -(An) of this instruction made an MMU fix-up record.
bool fixup_made = false;

void Push(uint32_t value, int bytes)
{
	regs.regs[15] -= static_cast<uint32_t>(bytes);
	if (bytes == 4)
		x_put_long(regs.regs[15], value);
	else
		x_put_word(regs.regs[15], value);
}

// Enters supervisor state on the stack an FPU exception uses: the ISP on a
// 68060 (and below the 68020), else the MSP when M is set.
void EnterSupervisorForFpu()
{
	regs.t1 = regs.t0 = 0;
	m68k_compose_sr();
	if (regs.s)
		return;
	regs.usp = regs.regs[15];
	const bool master = Model() >= 68020 && Model() != 68060 && regs.m;
	regs.regs[15] = master ? regs.msp : regs.isp;
	regs.s = 1;
	if (current_cpu_config.mmu_model != 0)
		mmu_set_super(true);
}

// The host's floating-point exception flags as FPSR exception bits.
uint32_t HostFlags()
{
	static constexpr struct {
		int host;
		uint32_t fpsr;
	} flags[] = {
		{FE_INEXACT, FPSR_INEX2}, {FE_DIVBYZERO, FPSR_DZ}, {FE_UNDERFLOW, FPSR_UNFL},
		{FE_OVERFLOW, FPSR_OVFL}, {FE_INVALID, FPSR_OPERR},
	};
	const int raised = std::fetestexcept(FE_ALL_EXCEPT);
	uint32_t bits = 0;
	for (const auto &f : flags)
		if (raised & f.host)
			bits |= f.fpsr;
	return bits;
}

// The end of an operation: its own exception bits replace those of the
// one before, and the accrued byte gathers them.
void SetExceptions(uint32_t bits)
{
	FpuState &f = regs.fpu;
	f.status_bits = bits;
	f.fpsr |= fpu_accrued_bits(bits);
}

double RoundToSingle(double value) { return static_cast<double>(static_cast<float>(value)); }

// --- Operand access ---------------------------------------------------------

double ReadMemory(int format, uint32_t ea)
{
	switch (format) {
	case FMT_L: return static_cast<int32_t>(aux_get_long(ea));
	case FMT_S: return fpu_from_single(aux_get_long(ea));
	case FMT_W: return static_cast<int16_t>(aux_get_word(ea));
	case FMT_B: return static_cast<int8_t>(aux_get_byte(ea));
	case FMT_D: {
		const uint32_t high = aux_get_long(ea);
		return fpu_from_double_bits(high, aux_get_long(ea + 4));
	}
	default: {
		uint32_t longs[3];
		for (int i = 0; i < 3; i++)
			longs[i] = aux_get_long(ea + 4u * static_cast<uint32_t>(i));
		return format == FMT_X ? fpu_from_extended(longs[0], longs[1], longs[2]) : fpu_from_packed(longs);
	}
	}
}

double ReadImmediate(int format)
{
	switch (format) {
	case FMT_L: return static_cast<int32_t>(aux_next_ilong());
	case FMT_S: return fpu_from_single(aux_next_ilong());
	case FMT_W: return static_cast<int16_t>(aux_next_iword());
	case FMT_B: return static_cast<int8_t>(aux_next_iword() & 0xFF);
	case FMT_D: {
		const uint32_t high = aux_next_ilong();
		return fpu_from_double_bits(high, aux_next_ilong());
	}
	default: {
		uint32_t longs[3];
		for (uint32_t &value : longs)
			value = aux_next_ilong();
		return format == FMT_X ? fpu_from_extended(longs[0], longs[1], longs[2]) : fpu_from_packed(longs);
	}
	}
}

void WriteMemory(int format, uint32_t ea, double value, uint32_t rounding)
{
	switch (format) {
	case FMT_L: aux_put_long(ea, static_cast<uint32_t>(fpu_to_integer(value, 4, rounding))); break;
	case FMT_W: aux_put_word(ea, static_cast<uint32_t>(fpu_to_integer(value, 2, rounding)) & 0xFFFF); break;
	case FMT_B: aux_put_byte(ea, static_cast<uint32_t>(fpu_to_integer(value, 1, rounding)) & 0xFF); break;
	case FMT_S: aux_put_long(ea, fpu_to_single(value)); break;
	case FMT_D: {
		const uint64_t bits = fpu_double_bits(value);
		aux_put_long(ea, static_cast<uint32_t>(bits >> 32));
		aux_put_long(ea + 4, static_cast<uint32_t>(bits));
		break;
	}
	default: break;
	}
}

void WriteLongs(uint32_t ea, const uint32_t longs[3])
{
	for (uint32_t i = 0; i < 3; i++)
		aux_put_long(ea + 4 * i, longs[i]);
}

// The k-factor of a packed store: extension bits 6-0, or the low 7 bits of
// the data register in bits 6-4, as a signed 7-bit number.
int KFactor(int format, uint32_t extension)
{
	const uint32_t raw = format == FMT_PK ? m68k_dreg(static_cast<int>((extension >> 4) & 7)) : extension;
	const int k = static_cast<int>(raw & 0x7F);
	return k >= 64 ? k - 128 : k;
}

// --- The general instruction's classes --------------------------------------

// FMOVECR #offset,FPn
void MoveConstant(uint32_t opcode, uint32_t extension, uint32_t instruction)
{
	FpuState &f = regs.fpu;
	f.fpiar = instruction;
	const int n = static_cast<int>((extension >> 7) & 7);
	if (fpu_check_unimplemented(opcode, extension, 0, instruction, nullptr, n))
		return;
	double value;
	if (!fpu_get_rom_constant(static_cast<int>(extension & 0x7F), &value)) {
		UnknownInstruction(opcode, instruction);
		return;
	}
	f.fp_regs[n] = value;
	f.last_result = value;
	SetExceptions(0); // the constants are doubles as they stand
}

using Operation = double (*)(double src, double dst);

// FINT and FINTRZ: the value rounded by `mode`, inexact when it changed.
double RoundToInteger(double value, uint32_t mode)
{
	const double rounded = fpu_round(value, mode);
	if (std::isfinite(value) && rounded != value)
		std::feraiseexcept(FE_INEXACT);
	return rounded;
}

// FSCALE's factor: the source toward zero as a 32-bit integer (limited
// like FMOVE.L), the host flags of the conversion dropped: d x 2^t is
// exact, or overflows or underflows by its own flags.
int ScaleFactor(double s)
{
	std::fexcept_t flags;
	std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
	const int t = fpu_to_integer(s, 4, FPU_ROUND_ZERO);
	std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
	return t;
}

// The FPSR quotient byte of FMOD (quotient toward zero) or FREM (to
// nearest, halves to the even one) of dst by src: the quotient's sign in
// bit 7 and the low seven bits of its magnitude. 0 when there is no
// quotient (a NaN operand, a zero divisor, an infinite dividend).
uint32_t ModuloQuotient(double src, double dst, bool to_nearest)
{
	if (!std::isfinite(dst) || std::isnan(src) || src == 0.0)
		return 0;
	const double divisor = std::fabs(src);
	const double dividend = std::fabs(dst);
	// The quotient toward zero modulo 128: 128 x divisor fits the range
	// or, where it does not, the quotient is below 128 anyway.
	const double rest = std::fmod(dividend, 128.0 * divisor);
	double low = std::trunc(rest / divisor);
	if (std::fma(low, divisor, -rest) > 0.0) // the division rounded up to the next integer
		low -= 1.0;
	uint32_t quotient = static_cast<uint32_t>(low);
	// To nearest: one more where the remainder went past half the divisor.
	if (to_nearest && std::remainder(dividend, divisor) < 0.0)
		quotient++;
	const uint32_t sign = std::signbit(src) != std::signbit(dst) ? 0x80 : 0;
	return sign | (quotient & 0x7F);
}

// FCMP and FTST leave FPn as it is; Arithmetic sets their last result.
double Dst(double, double dst) { return dst; }

// The arithmetic opmodes; a null entry is not an instruction.
struct OpmodeTable {
	Operation op[128] = {};
	constexpr OpmodeTable()
	{
		auto src = [](double s, double) { return s; };
		for (int m : {0x00, 0x40, 0x44})
			op[m] = src;
		op[0x01] = [](double s, double) { return RoundToInteger(s, (regs.fpu.fpcr >> 4) & 3); };
		op[0x02] = [](double s, double) { return std::sinh(s); };
		op[0x03] = [](double s, double) { return RoundToInteger(s, FPU_ROUND_ZERO); };
		for (int m : {0x04, 0x41, 0x45})
			op[m] = [](double s, double) { return std::sqrt(s); };
		op[0x06] = [](double s, double) { return std::log1p(s); };
		op[0x08] = [](double s, double) { return std::expm1(s); };
		op[0x09] = [](double s, double) { return std::tanh(s); };
		op[0x0A] = [](double s, double) { return std::atan(s); };
		op[0x0C] = [](double s, double) { return std::asin(s); };
		op[0x0D] = [](double s, double) { return std::atanh(s); };
		op[0x0E] = [](double s, double) { return std::sin(s); };
		op[0x0F] = [](double s, double) { return std::tan(s); };
		op[0x10] = [](double s, double) { return std::exp(s); };
		op[0x11] = [](double s, double) { return std::pow(2.0, s); };
		op[0x12] = [](double s, double) { return std::pow(10.0, s); };
		op[0x14] = [](double s, double) { return std::log(s); };
		op[0x15] = [](double s, double) { return std::log10(s); };
		op[0x16] = [](double s, double) { return std::log2(s); };
		// A negative zero is not below zero: it stays as it is.
		for (int m : {0x18, 0x58, 0x5C})
			op[m] = [](double s, double) { return s >= 0.0 ? s : -s; };
		op[0x19] = [](double s, double) { return std::cosh(s); };
		for (int m : {0x1A, 0x5A, 0x5E})
			op[m] = [](double s, double) { return -s; };
		op[0x1C] = [](double s, double) { return std::acos(s); };
		op[0x1D] = [](double s, double) { return std::cos(s); };
		// FGETEXP and FGETMAN split s = m x 2^e with 1 <= |m| < 2. A zero
		// gives itself, a NaN a NaN; an infinity has neither part: s - s
		// is the invalid operation's NaN, with its flag.
		op[0x1E] = [](double s, double) {
			if (!std::isfinite(s))
				return s - s;
			return s == 0.0 ? s : static_cast<double>(std::ilogb(s));
		};
		op[0x1F] = [](double s, double) {
			if (!std::isfinite(s))
				return s - s;
			return s == 0.0 ? s : std::scalbn(s, -std::ilogb(s));
		};
		for (int m : {0x20, 0x60, 0x64})
			op[m] = [](double s, double d) { return d / s; };
		// FMOD and FREM are exact: the quotient toward zero, or to nearest
		// with halves to the even one (ModuloQuotient gives its low bits).
		op[0x21] = [](double s, double d) { return std::fmod(d, s); };
		for (int m : {0x22, 0x62, 0x66})
			op[m] = [](double s, double d) { return s + d; };
		for (int m : {0x23, 0x63, 0x67})
			op[m] = [](double s, double d) { return s * d; };
		op[0x24] = [](double s, double d) { return RoundToSingle(d / s); };
		op[0x25] = [](double s, double d) { return std::remainder(d, s); };
		op[0x26] = [](double s, double d) { return std::isnan(s) ? s + d : std::ldexp(d, ScaleFactor(s)); };
		op[0x27] = [](double s, double d) { return RoundToSingle(s * d); };
		for (int m : {0x28, 0x68, 0x6C})
			op[m] = [](double s, double d) { return d - s; };
		for (int m = 0x30; m <= 0x37; m++)
			op[m] = [](double s, double) { return std::sin(s); }; // and cos(src) into FPc
		op[0x38] = Dst; // FCMP
		op[0x3A] = Dst; // FTST
	}
};
constexpr OpmodeTable OPMODES;

// The opmodes of the 68040's single- and double-rounding forms, which a
// 68881/68882 with the trap flag does not accept.
bool Only68040(int opmode)
{
	for (int m : {0x41, 0x45, 0x58, 0x5A, 0x5C, 0x5E, 0x62, 0x63, 0x66, 0x67, 0x68, 0x6C})
		if (opmode == m)
			return true;
	return false;
}

// Runs an operation between cleared and read host flags; the volatile
// operands and result keep the arithmetic between the two.
double Compute(Operation op, double src, double dst, bool single, uint32_t *flags)
{
	std::feclearexcept(FE_ALL_EXCEPT);
	volatile double s = src, d = dst;
	volatile double result = op(s, d);
	if (single)
		result = RoundToSingle(result);
	*flags = HostFlags();
	return result;
}

// Classes 000 and 010: <ea>,FPn or FPm,FPn
void Arithmetic(uint32_t opcode, uint32_t extension, uint32_t instruction)
{
	FpuState &f = regs.fpu;
	f.fpiar = instruction;
	const int opmode = static_cast<int>(extension & 0x7F);
	const int n = static_cast<int>((extension >> 7) & 7);
	const Operation op = OPMODES.op[opmode];
	if (op == nullptr || (Is6888x() && current_cpu_config.trap_unimplemented_fpu && Only68040(opmode))) {
		UnknownInstruction(opcode, instruction);
		return;
	}
	double src = 0.0;
	uint32_t ea = 0;
	const int fetched = fpu_fetch_source(opcode, extension, &src, instruction, &ea);
	if (fetched == 0)
		UnknownInstruction(opcode, instruction);
	if (fetched <= 0)
		return;
	if (fpu_check_unimplemented(opcode, extension, ea, instruction, &src, n))
		return;

	const double dst = f.fp_regs[n];
	uint32_t flags = 0;
	if (opmode == 0x38 || opmode == 0x3A) {
		// FCMP compares by dst - src, except that two equal infinities
		// compare equal (their difference would be a NaN).
		double result = src;
		if (opmode == 0x38)
			result = std::isinf(src) && src == dst
			                 ? 0.0
			                 : Compute([](double s, double d) { return d - s; }, src, dst, false, &flags);
		SetExceptions(flags);
		f.last_result = result;
		return;
	}
	if (opmode == 0x21 || opmode == 0x25)
		f.fpsr = (f.fpsr & ~0x00FF0000u) | ModuloQuotient(src, dst, opmode == 0x25) << 16;
	const bool single = ((opmode & 0x44) == 0x40) || ((f.fpcr >> 6) & 3) == 1;
	if (opmode >= 0x30 && opmode <= 0x37)
		f.fp_regs[extension & 7] = Compute([](double s, double) { return std::cos(s); }, src, dst, false, &flags);
	uint32_t more = 0;
	f.fp_regs[n] = Compute(op, src, dst, single, &more);
	SetExceptions(flags | more);
	f.last_result = f.fp_regs[n];
}

// The exception bits of storing `value` in a destination format: a
// single's rounding, overflow and underflow; an integer's rounding, or an
// operand error for a NaN or a value beyond its range. A double or
// extended takes every double exactly.
uint32_t StoreExceptions(double value, int format, uint32_t rounding)
{
	if (format == FMT_S) {
		uint32_t flags = 0;
		Compute([](double s, double) { return RoundToSingle(s); }, value, 0.0, false, &flags);
		return flags;
	}
	if (format != FMT_L && format != FMT_W && format != FMT_B)
		return 0;
	bool inexact = false, invalid = false;
	fpu_to_integer(value, format == FMT_L ? 4 : format == FMT_W ? 2 : 1, rounding, &inexact, &invalid);
	return invalid ? FPSR_OPERR : inexact ? FPSR_INEX2 : 0;
}

// Class 011: FMOVE FPn,<ea>
void StoreRegister(uint32_t opcode, uint32_t extension, uint32_t instruction)
{
	const double value = regs.fpu.fp_regs[(extension >> 7) & 7];
	if (!fpu_store_operand(value, opcode, extension, instruction))
		UnknownInstruction(opcode, instruction);
}

// Classes 100 and 101: FMOVE(M) of FPCR, FPSR and FPIAR, always in that order.
void ControlRegisters(uint32_t opcode, uint32_t extension, uint32_t instruction)
{
	FpuState &f = regs.fpu;
	const bool to_fpu = (extension & 0x2000) == 0;
	const uint32_t list = (extension >> 10) & 7;
	const int count = std::popcount(list);
	const int mode = static_cast<int>((opcode >> 3) & 7);
	const int reg = static_cast<int>(opcode & 7);
	auto transfer = [&](auto &&access) {
		if (list & 4)
			access(0);
		if (list & 2)
			access(1);
		if (list & 1)
			access(2);
	};
	auto write = [&](int which, uint32_t value) {
		if (which == 0)
			f.fpcr = value;
		else if (which == 1)
			fpu_write_fpsr(value);
		else
			f.fpiar = value;
	};
	auto read = [&](int which) { return which == 0 ? f.fpcr & 0xFFFF : which == 1 ? fpu_compose_fpsr() : f.fpiar; };

	if (!Present()) {
		fpu_absent_exception(opcode, extension, 0, instruction);
		return;
	}
	if (mode <= 1) {
		uint32_t &r = regs.regs[mode * 8 + reg];
		transfer([&](int which) {
			if (to_fpu)
				write(which, r);
			else
				r = read(which);
		});
		return;
	}
	uint32_t ea = 0;
	bool immediate = false;
	if (!OperandAddress(opcode, 4 * count, &ea, &immediate)) {
		UnknownInstruction(opcode, instruction);
		return;
	}
	if (immediate) {
		if (!to_fpu)
			return;
		if (count > 1 && (list & 6) && fpu_check_unimplemented_ea(opcode, extension, 0, instruction))
			return;
		transfer([&](int which) { write(which, aux_next_ilong()); });
		return;
	}
	transfer([&](int which) {
		if (to_fpu)
			write(which, aux_get_long(ea));
		else
			aux_put_long(ea, read(which));
		ea += 4;
	});
}

// Classes 110 and 111: FMOVEM of FP0-FP7 in extended format.
void MoveMultiple(uint32_t opcode, uint32_t extension, uint32_t instruction)
{
	FpuState &f = regs.fpu;
	const bool to_fpu = (extension & 0x2000) == 0;
	const int mode = static_cast<int>((opcode >> 3) & 7);
	const int reg = static_cast<int>(opcode & 7);
	const int list_mode = static_cast<int>((extension >> 11) & 3);
	const bool predecrement_order = list_mode < 2;
	const bool dynamic = (list_mode & 1) != 0;

	uint32_t address = 0;
	if (mode == 3 || mode == 4) {
		address = m68k_areg(reg);
	} else {
		bool immediate = false;
		if (mode <= 1 || !OperandAddress(opcode, 0, &address, &immediate) || immediate) {
			UnknownInstruction(opcode, instruction);
			return;
		}
	}
	if (!Present()) {
		fpu_absent_exception(opcode, extension, address, instruction);
		return;
	}
	if (dynamic && fpu_check_unimplemented_ea(opcode, extension, address, instruction))
		return;
	const uint32_t list = dynamic ? m68k_dreg(static_cast<int>((extension >> 4) & 7)) & 0xFF : extension & 0xFF;
	for (int i = 0; i < 8; i++) {
		const int fp = predecrement_order ? 7 - i : i;
		const uint32_t bit = predecrement_order ? 1u << fp : 0x80u >> fp;
		if ((list & bit) == 0)
			continue;
		if (mode == 4)
			address -= 12;
		if (to_fpu) {
			const uint32_t w1 = x_get_long(address);
			const uint32_t hi = x_get_long(address + 4);
			f.fp_regs[fp] = fpu_from_extended(w1, hi, x_get_long(address + 8));
		} else {
			uint32_t longs[3];
			fpu_to_extended(f.fp_regs[fp], longs);
			for (uint32_t k = 0; k < 3; k++)
				x_put_long(address + 4 * k, longs[k]);
		}
		if (mode != 4)
			address += 12;
	}
	if (mode == 3 || mode == 4)
		m68k_areg(reg) = address;
}

} // namespace

// --- Shared pieces ----------------------------------------------------------

namespace fpu_common {

uint32_t FpuModel() { return current_cpu_config.fpu_model; }

bool Is6888x() { return FpuModel() == 68881 || FpuModel() == 68882; }

bool Present() { return FpuModel() != 0 && !(Model() == 68060 && (regs.pcr & 2)); }

bool TrapsUnimplemented()
{
	return current_cpu_config.trap_unimplemented_fpu && (FpuModel() == 68040 || FpuModel() == 68060);
}

bool NoFpuModel() { return FpuModel() == 0 && Model() <= 68030; }

bool OperandAddress(uint32_t opcode, int bytes, uint32_t *ea, bool *immediate)
{
	const int mode = static_cast<int>((opcode >> 3) & 7);
	const int reg = static_cast<int>(opcode & 7);
	*immediate = false;
	const uint32_t step = bytes == 1 && reg == 7 ? 2u : static_cast<uint32_t>(bytes);
	auto record_fixup = [&] {
		if (current_cpu_config.mmu_model != 0) {
			MmuRegisterFixup[0].reg = 8 + reg;
			MmuRegisterFixup[0].value = m68k_areg(reg);
			fixup_made = true;
		}
	};
	switch (mode) {
	case 2: *ea = m68k_areg(reg); return true;
	case 3:
		record_fixup();
		*ea = m68k_areg(reg);
		m68k_areg(reg) += step;
		return true;
	case 4:
		record_fixup();
		m68k_areg(reg) -= step;
		*ea = m68k_areg(reg);
		return true;
	case 5: *ea = m68k_areg(reg) + sem_sext16(aux_next_iword()); return true;
	case 6: *ea = aux_ea_indexed(m68k_areg(reg), 0); return true;
	case 7:
		switch (reg) {
		case 0: *ea = sem_sext16(aux_next_iword()); return true;
		case 1: *ea = aux_next_ilong(); return true;
		case 2: {
			const uint32_t base = m68k_getpc();
			*ea = base + sem_sext16(aux_next_iword());
			return true;
		}
		case 3: *ea = aux_ea_indexed(m68k_getpc(), 0); return true;
		case 4: *immediate = true; return true;
		default: return false;
		}
	default: return false;
	}
}

void UnknownInstruction(uint32_t opcode, uint32_t instruction_address)
{
	Log_Throttled(fpu_lines, LOG_INFO, "Unknown FPU instruction %04X %08X\n", opcode & 0xFFFF, instruction_address);
	m68k_setpc(instruction_address);
	regs.fpu.exception_taken = 1;
	m68k_illegal_instruction(opcode);
}

} // namespace fpu_common

// --- Operands ---------------------------------------------------------------

int fpu_fetch_source(uint32_t opcode, uint32_t extension, double *value, uint32_t instruction, uint32_t *ea)
{
	FpuState &f = regs.fpu;
	const int format = static_cast<int>((extension >> 10) & 7);
	*ea = 0;
	if ((extension & 0x4000) == 0) {
		if (!Present()) {
			fpu_absent_exception(opcode, extension, 0, instruction);
			return -1;
		}
		*value = f.fp_regs[format];
		return 1;
	}
	if (format == FMT_PK)
		return 0;
	if (((opcode >> 3) & 7) == 0) {
		const uint32_t d = m68k_dreg(static_cast<int>(opcode & 7));
		switch (format) {
		case FMT_L: *value = static_cast<int32_t>(d); return 1;
		case FMT_S: *value = fpu_from_single(d); return 1;
		case FMT_W: *value = static_cast<int16_t>(d & 0xFFFF); return 1;
		case FMT_B: *value = static_cast<int8_t>(d & 0xFF); return 1;
		default: return 0;
		}
	}
	bool immediate = false;
	if (!OperandAddress(opcode, FORMAT_BYTES[format], ea, &immediate))
		return 0;
	if (immediate && (format == FMT_X || format == FMT_P) && Model() == 68060 &&
	    fpu_check_unimplemented_ea(opcode, extension, 0, instruction))
		return -1;
	if (Model() == 68060 && fpu_check_unimplemented(opcode, extension, *ea, instruction, nullptr, -1))
		return -1;
	if (format == FMT_P && Present() && TrapsUnimplemented()) {
		// The 68040 reads the operand for its software first; the 68060
		// traps before the access.
		if (FpuModel() == 68040)
			for (uint32_t i = 0; i < 3; i++)
				f.pending_packed[i] = immediate ? aux_next_ilong() : aux_get_long(*ea + 4 * i);
		fpu_raise_exception(opcode, extension, *ea, instruction, FPU_KIND_PACKED_SOURCE, nullptr,
		                    static_cast<int>((extension >> 7) & 7));
		return -1;
	}
	*value = immediate ? ReadImmediate(format) : ReadMemory(format, *ea);
	return 1;
}

int fpu_store_operand(double value, uint32_t opcode, uint32_t extension, uint32_t instruction)
{
	FpuState &f = regs.fpu;
	const int format = static_cast<int>((extension >> 10) & 7);
	const uint32_t rounding = (f.fpcr >> 4) & 3;
	if ((extension & 0x4000) == 0) {
		if (!Present())
			fpu_absent_exception(opcode, extension, 0, instruction);
		else
			f.fp_regs[(extension >> 7) & 7] = value;
		return 1;
	}
	if (((opcode >> 3) & 7) == 0) {
		if (format == FMT_X || format == FMT_P || format == FMT_PK || format == FMT_D)
			return 0;
		// A 68040 or 68060 without a working FPU traps for Dn too.
		if (!Present()) {
			fpu_absent_exception(opcode, extension, 0, instruction);
			return 1;
		}
		uint32_t &d = m68k_dreg(static_cast<int>(opcode & 7));
		switch (format) {
		case FMT_S: d = fpu_to_single(value); break;
		case FMT_L: d = static_cast<uint32_t>(fpu_to_integer(value, 4, rounding)); break;
		case FMT_W: d = (d & 0xFFFF0000u) | (static_cast<uint32_t>(fpu_to_integer(value, 2, rounding)) & 0xFFFF); break;
		default: d = (d & 0xFFFFFF00u) | (static_cast<uint32_t>(fpu_to_integer(value, 1, rounding)) & 0xFF); break;
		}
		SetExceptions(StoreExceptions(value, format, rounding));
		return 1;
	}
	uint32_t ea = 0;
	bool immediate = false;
	if (!OperandAddress(opcode, FORMAT_BYTES[format], &ea, &immediate) || immediate)
		return 0;
	if (!Present()) {
		fpu_absent_exception(opcode, extension, ea, instruction);
		return 1;
	}
	if (format == FMT_X) {
		uint32_t longs[3];
		fpu_to_extended(value, longs);
		WriteLongs(ea, longs);
		SetExceptions(0);
	} else if (format == FMT_P || format == FMT_PK) {
		if (TrapsUnimplemented()) {
			fpu_raise_exception(opcode, extension, ea, instruction, FPU_KIND_PACKED_DESTINATION, &value, -1);
			return 1;
		}
		uint32_t longs[3];
		bool operr = false;
		fpu_to_packed(value, KFactor(format, extension), longs, &operr);
		WriteLongs(ea, longs);
		SetExceptions(operr ? FPSR_OPERR : 0);
	} else {
		WriteMemory(format, ea, value, rounding);
		SetExceptions(StoreExceptions(value, format, rounding));
	}
	return 1;
}

// --- FPSR, the constant ROM -------------------------------------------------

uint32_t fpu_accrued_bits(uint32_t exceptions)
{
	uint32_t accrued = 0;
	if (exceptions & (FPSR_BSUN | FPSR_SNAN | FPSR_OPERR))
		accrued |= FPSR_AEXC_IOP;
	if (exceptions & FPSR_OVFL)
		accrued |= FPSR_AEXC_OVFL;
	if ((exceptions & FPSR_UNFL) && (exceptions & FPSR_INEX2))
		accrued |= FPSR_AEXC_UNFL;
	if (exceptions & FPSR_DZ)
		accrued |= FPSR_AEXC_DZ;
	if (exceptions & (FPSR_INEX1 | FPSR_INEX2 | FPSR_OVFL))
		accrued |= FPSR_AEXC_INEX;
	return accrued;
}

uint32_t fpu_compose_fpsr()
{
	const FpuState &f = regs.fpu;
	uint32_t value = (f.fpsr & 0x00FF00F8u) | (f.status_bits & 0xFF00u);
	// N is the sign of a number, -0 and minus infinity included; a NaN's
	// sign is the host's and sets nothing.
	const double r = f.last_result;
	if (std::isnan(r))
		return value | FPSR_CC_NAN;
	if (std::signbit(r))
		value |= FPSR_CC_N;
	if (r == 0.0)
		value |= FPSR_CC_Z;
	else if (std::isinf(r))
		value |= FPSR_CC_I;
	return value;
}

void fpu_write_fpsr(uint32_t value)
{
	FpuState &f = regs.fpu;
	f.status_bits = value & 0xFF00u;
	f.fpsr = value;
	const double magnitude = (value & FPSR_CC_Z) ? 0.0 : (value & FPSR_CC_I) ? INFINITY : 1.0;
	f.last_result = (value & FPSR_CC_NAN) ? NAN : std::copysign(magnitude, (value & FPSR_CC_N) ? -1.0 : 1.0);
}

bool fpu_get_rom_constant(int offset, double *value)
{
	static constexpr struct {
		int offset;
		double value;
	} rom[] = {
		{0x00, 3.141592653589793},  {0x0B, 0.3010299956639812}, {0x0C, 2.718281828459045},
		{0x0D, 1.4426950408889634}, {0x0E, 0.4342944819032518}, {0x0F, 0.0},
		{0x30, 0.6931471805599453}, {0x31, 2.302585092994046},  {0x32, 1.0},
		{0x33, 10.0},               {0x34, 100.0},              {0x35, 1.0e4},
		{0x36, 1.0e8},              {0x37, 1.0e16},             {0x38, 1.0e32},
		{0x39, 1.0e64},             {0x3A, 1.0e128},            {0x3B, 1.0e256},
	};
	if (offset >= 0x3C && offset <= 0x3F) {
		*value = INFINITY;
		return true;
	}
	for (const auto &c : rom)
		if (c.offset == offset) {
			*value = c.value;
			return true;
		}
	return false;
}

// --- Exceptions -------------------------------------------------------------

void fpu_raise_exception(uint32_t opcode, uint32_t extension, uint32_t ea, uint32_t instruction_address, int kind,
                         const double *operand, int fp_register)
{
	FpuState &f = regs.fpu;
	EnterSupervisorForFpu();
	f.pending_state = 1;
	f.pending_extension = static_cast<uint16_t>(extension);
	f.pending_opcode = static_cast<uint16_t>(opcode);
	f.pending_marker = 0xFFFF;
	f.fpiar = instruction_address;
	if (operand != nullptr)
		f.pending_operand1 = *operand;
	f.pending_kind = static_cast<uint16_t>(kind);
	const uint32_t next = m68k_getpc();
	uint32_t stacked_pc = next;
	uint32_t format = 0x202C;
	if (Model() == 68060) {
		if (kind == FPU_KIND_ABSENT) {
			Push(instruction_address, 4);
			Push(ea, 4);
			format = 0x402C;
			stacked_pc = instruction_address;
		} else if (kind == FPU_KIND_UNIMPLEMENTED_INSTRUCTION) {
			Push(ea, 4);
		} else if (kind <= FPU_KIND_PACKED_DESTINATION) {
			f.pending_state = 2;
			Push(ea, 4);
			format = 0x20DC;
		} else {
			format = 0x00F0;
			stacked_pc = instruction_address;
		}
	} else {
		f.pending_operand2 = fp_register >= 0 && fp_register < 8 ? f.fp_regs[fp_register] : 0.0;
		if (kind >= 2 && kind <= FPU_KIND_PACKED_DESTINATION) {
			f.pending_state = 2;
			format = 0x20DC;
		}
		Push(ea, 4);
	}
	Push(format, 2);
	Push(stacked_pc, 4);
	Push(regs.sr, 2);
	const int vector = format == 0x20DC ? 55 : format == 0x00F0 ? 60 : 11;
	const uint32_t new_pc = x_get_long(regs.vbr + 4u * static_cast<uint32_t>(vector));
	Log_Throttled(fpu_lines, LOG_INFO, "FPU EXCEPTION %d OP=%04X-%04X EA=%08X PC=%08X -> %08X\n", kind, opcode & 0xFFFF,
	              extension & 0xFFFF, ea, stacked_pc, new_pc);
	m68k_setpc(new_pc);
	f.exception_taken = 1;
}

void fpu_absent_exception(uint32_t opcode, uint32_t extension, uint32_t ea, uint32_t instruction_address)
{
	if (Model() <= 68030) {
		// No 68881/68882: the instruction is an F-line opcode.
		Log_Throttled(fpu_lines, LOG_INFO, "6888x no FPU: %04X-%04X PC=%08X\n", opcode & 0xFFFF, extension & 0xFFFF,
		              instruction_address);
	} else {
		// A 68040 without FPU, a 68060 whose FPU is absent or disabled by
		// PCR: the unimplemented-FPU frame.
		Log_Throttled(fpu_lines, LOG_INFO, "no FPU: %04X-%04X PC=%08X\n", opcode & 0xFFFF, extension & 0xFFFF,
		              instruction_address);
		fpu_raise_exception(opcode, extension, ea, instruction_address, FPU_KIND_ABSENT, nullptr, -1);
		return;
	}
	m68k_setpc(instruction_address);
	regs.fpu.exception_taken = 1;
	m68k_illegal_instruction(opcode);
}

bool fpu_check_unimplemented(uint32_t opcode, uint32_t extension, uint32_t ea, uint32_t instruction_address,
                             const double *source, int fp_register)
{
	if (!Present()) {
		fpu_absent_exception(opcode, extension, ea, instruction_address);
		return true;
	}
	if (!TrapsUnimplemented() || (extension & 0xA000) != 0)
		return false;
	const int opmode = static_cast<int>(extension & 0x7F);
	bool unimplemented = (extension & 0xFC00) == 0x5C00 || (FpuModel() == 68040 && (opmode == 0x01 || opmode == 0x03));
	for (int m : {0x02, 0x06, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x14, 0x15, 0x16, 0x19,
	              0x1C, 0x1D, 0x1E, 0x1F, 0x21, 0x25, 0x26})
		unimplemented = unimplemented || opmode == m;
	unimplemented = unimplemented || (opmode >= 0x30 && opmode <= 0x37);
	if (!unimplemented)
		return false;
	fpu_raise_exception(opcode, extension, ea, instruction_address, FPU_KIND_UNIMPLEMENTED_INSTRUCTION, source,
	                    fp_register);
	return true;
}

bool fpu_check_unimplemented_ea(uint32_t opcode, uint32_t extension, uint32_t ea, uint32_t instruction_address)
{
	if (!(FpuModel() == 68060 && Present() && current_cpu_config.trap_unimplemented_fpu))
		return false;
	fpu_raise_exception(opcode, extension, ea, instruction_address, FPU_KIND_UNIMPLEMENTED_EA, nullptr, -1);
	return true;
}

// --- The general instruction ------------------------------------------------

void fpu_execute_general(uint32_t opcode, uint32_t extension)
{
	FpuState &f = regs.fpu;
	const uint32_t instruction = m68k_getpc() - 4;
	f.busy = 1;
	f.exception_taken = 0;
	fixup_made = false;
	if (NoFpuModel()) {
		fpu_absent_exception(opcode, extension, 0, instruction);
		return;
	}
	switch (extension >> 13) {
	case 0:
	case 2:
		if ((extension & 0xFC00) == 0x5C00)
			MoveConstant(opcode, extension, instruction);
		else
			Arithmetic(opcode, extension, instruction);
		break;
	case 3: StoreRegister(opcode, extension, instruction); break;
	case 4:
	case 5: ControlRegisters(opcode, extension, instruction); break;
	case 6:
	case 7: MoveMultiple(opcode, extension, instruction); break;
	default: UnknownInstruction(opcode, instruction); break;
	}
	if (fixup_made)
		MmuRegisterFixup[0].reg = -1;
}
