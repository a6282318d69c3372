// Results and flags of the shared integer operations, one table per operation.
#include "cpu/semantics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// X has its own word here and goes in and out of the operations apart from N, Z, V and C. The
// flags column of a table therefore says nothing about X.
constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C, X = CCR_X;

// Size 0 is a byte, 1 a word and 2 a long. The result column holds just the bits of that size: as
// a word, 0x1234FFFF + 1 gives 0x0000 and not 0x12340000, so putting the upper half back is left
// to the caller.
struct BinaryCase {
	uint32_t dst, src;
	int size;
	uint32_t result, flags;
};

TEST(Semantics, AddAndSub)
{
	// C is the carry out of the size, V a result whose sign is wrong for signed operands. 0x80 +
	// 0x80 as bytes is 0x100: the low byte is 0 (Z), bit 8 goes out (C), and two negative operands
	// gave a non-negative result (V).
	const BinaryCase adds[] = {
		{0xFFFFFFFF, 1, 2, 0, Z | C},
		{0x7F, 1, 0, 0x80, N | V},
		{0x80, 0x80, 0, 0x00, Z | V | C},
		{0x1234FFFF, 1, 1, 0x0000, Z | C}, // only the word takes part
		{0x7FFFFFFF, 1, 2, 0x80000000, N | V},
		{5, 3, 1, 8, 0},
	};
	for (const BinaryCase &c : adds) {
		uint32_t flags = 0;
		EXPECT_EQ(sem_add(c.dst, c.src, c.size, flags), c.result) << c.dst << "+" << c.src;
		EXPECT_EQ(flags, c.flags) << c.dst << "+" << c.src;
	}
	// C is the borrow. 1 - 0x80000000 as longs borrows (C) and gives 0x80000001 (N); a positive
	// value less a negative one came out negative, hence V too.
	const BinaryCase subs[] = {
		{0x80, 1, 0, 0x7F, V},
		{0, 1, 2, 0xFFFFFFFF, N | C},
		{5, 5, 1, 0, Z},
		{0x8000, 0x0001, 1, 0x7FFF, V},
		{0x00010000, 1, 1, 0xFFFF, N | C},
		{1, 0x80000000, 2, 0x80000001, N | V | C},
	};
	for (const BinaryCase &c : subs) {
		uint32_t flags = 0;
		EXPECT_EQ(sem_sub(c.dst, c.src, c.size, flags), c.result) << c.dst << "-" << c.src;
		EXPECT_EQ(flags, c.flags) << c.dst << "-" << c.src;
		// A compare is a subtraction without its result, so the same rows must give the same
		// flags, here as the return value.
		EXPECT_EQ(sem_cmp_flags(c.dst, c.src, c.size), c.flags);
	}
}

TEST(Semantics, ExtendedArithmeticOnlyClearsZ)
{
	// z_before is the Z left by the lower part of a longer number. A zero result keeps it and a
	// non-zero one clears it, so after the last part Z tells whether the whole number is zero.
	const struct {
		bool subtract;
		uint32_t dst, src, x, z_before;
		int size;
		uint32_t result, flags;
	} cases[] = {
		{false, 0xFF, 0x00, X, Z, 0, 0x00, Z | C},    // carry out, Z kept
		{false, 0xFF, 0x00, X, 0, 0, 0x00, C},        // Z stays clear
		{false, 0x00, 0x00, 0, Z, 1, 0x0000, Z},
		{false, 0x7FFF, 0, X, Z, 1, 0x8000, N | V},
		{true, 0x00, 0x00, X, Z, 0, 0xFF, N | C},
		{true, 0x01, 0x00, X, Z, 2, 0, Z},
		{true, 0x80000000, 0, X, 0, 2, 0x7FFFFFFF, V},
	};
	for (const auto &c : cases) {
		// The operation reads the old Z from this word, so it has to be seeded before the call.
		// 0xFF + 0 + X gives 0x00 in both of the first two rows, and just the seed makes their
		// flags differ.
		uint32_t flags = c.z_before;
		const uint32_t r = c.subtract ? sem_subx(c.dst, c.src, c.x, c.size, flags) : sem_addx(c.dst, c.src, c.x, c.size, flags);
		EXPECT_EQ(r, c.result) << c.dst << (c.subtract ? "-" : "+") << c.src;
		EXPECT_EQ(flags, c.flags) << c.dst << (c.subtract ? "-" : "+") << c.src;
	}
	uint32_t flags = 0;
	EXPECT_EQ(sem_neg(0x80, 0, flags), 0x80u);
	EXPECT_EQ(flags, N | V | C);
	// The word still holds N, V and C from the negation of 0x80, so expecting Z alone also shows
	// that the old flags are replaced.
	EXPECT_EQ(sem_neg(0, 1, flags), 0u);
	EXPECT_EQ(flags, Z);
	// 0 - 0 - X is 0xFFFFFFFF, a non-zero result, so the Z set here must be gone afterwards.
	flags = Z;
	EXPECT_EQ(sem_negx(0, X, 2, flags), 0xFFFFFFFFu);
	EXPECT_EQ(flags, N | C);
}

TEST(Semantics, LogicFlagsSizesAndExtension)
{
	EXPECT_EQ(sem_logic_flags(0x80, 0), N);
	// Bit 8 lies above a byte; the low eight bits are 0, hence Z.
	EXPECT_EQ(sem_logic_flags(0x100, 0), Z);
	EXPECT_EQ(sem_logic_flags(0x8000, 1), N);
	EXPECT_EQ(sem_logic_flags(0x80000000, 2), N);
	EXPECT_EQ(sem_logic_flags(0, 2), Z);
	// The merge replaces the low 8, 16 or 32 bits of the first value and keeps the bits above
	// them, as a write to part of a data register does.
	EXPECT_EQ(sem_merge(0x12345678, 0xAB, 0), 0x123456ABu);
	EXPECT_EQ(sem_merge(0x12345678, 0xABCD, 1), 0x1234ABCDu);
	EXPECT_EQ(sem_merge(0x12345678, 0xABCDEF01, 2), 0xABCDEF01u);
	EXPECT_EQ(sem_sext16(0x8000), 0xFFFF8000u);
	EXPECT_EQ(sem_sext8(0x7F), 0x7Fu);
	// Byte accesses through A7 step by 2 so that the stack pointer stays even; the other entry
	// tested steps by 1.
	EXPECT_EQ(byte_address_step[7], 2);
	EXPECT_EQ(byte_address_step[0], 1);
	// A quick field of 0 stands for the value 8.
	EXPECT_EQ(quick_value_table[0], 8u);
}

// Shifts and rotates at the counts that matter: 0, 1, inside, the size,
// above it and 63.
TEST(Semantics, ShiftsAtEveryCount)
{
	enum Op { ASL, ASR, LSL, LSR, ROL, ROR, ROXL, ROXR };
	// Rotates through X have one bit more than the operand: a byte turns in 9 steps, a word in 17,
	// a long in 33. ROXL of a byte by 9 therefore returns 0x55 unchanged, while ROL of a byte
	// comes round after 8.
	const struct {
		Op op;
		uint32_t value;
		int count, size;
		uint32_t x_in;
		uint32_t result, flags, x_out;
	} cases[] = {
		{ASL, 0x81, 0, 0, X, 0x81, N, X},              // count 0: C and V clear, X kept
		{ASL, 0x40, 1, 0, 0, 0x80, N | V, 0},          // sign changes
		{ASL, 0xC0, 1, 0, 0, 0x80, N | C, X},          // top two bits equal: no V
		{ASL, 0x01, 8, 0, 0, 0x00, Z | V | C, X},      // n = m: C = bit 0, V = value non-zero
		{ASL, 0x01, 9, 0, X, 0x00, Z | V, 0},          // n > m: C = X = 0
		{ASL, 0x00, 63, 2, X, 0, Z, 0},
		{ASR, 0x80, 1, 0, 0, 0xC0, N, 0},
		{ASR, 0x8001, 1, 1, 0, 0xC000, N | C, X},
		{ASR, 0x80000000, 32, 2, 0, 0xFFFFFFFF, N | C, X},
		{ASR, 0x40000000, 40, 2, X, 0, Z, 0},
		{ASR, 0x81, 0, 0, X, 0x81, N, X},
		{LSL, 0x8001, 1, 1, 0, 0x0002, C, X},
		{LSL, 0x01, 8, 0, 0, 0, Z | C, X},
		{LSL, 0xFF, 9, 0, X, 0, Z, 0},
		{LSR, 0x01, 1, 2, 0, 0, Z | C, X},
		{LSR, 0x80000000, 32, 2, 0, 0, Z | C, X},
		{LSR, 0xFFFF, 17, 1, X, 0, Z, 0},
		{LSR, 0x80, 0, 0, X, 0x80, N, X},
		{ROL, 0x80, 1, 0, 0, 0x01, C, 0},
		{ROL, 0x81, 8, 0, X, 0x81, N | C, X},          // n = m: value unchanged, C = bit 0
		{ROL, 0x1, 33, 2, 0, 0x2, 0, 0},              // n mod m
		{ROL, 0x81, 0, 0, 0, 0x81, N, 0},
		{ROR, 0x01, 1, 0, 0, 0x80, N | C, 0},
		{ROR, 0x8000, 16, 1, 0, 0x8000, N | C, 0},
		{ROXL, 0x80, 1, 0, 0, 0x00, Z | C, X},
		{ROXL, 0x00, 1, 0, X, 0x01, 0, 0},
		{ROXL, 0x55, 9, 0, X, 0x55, C, X},             // k = 0: C = X, X kept
		{ROXL, 0x55, 0, 0, 0, 0x55, 0, 0},
		{ROXR, 0x01, 1, 0, 0, 0x00, Z | C, X},
		{ROXR, 0x00, 1, 1, X, 0x8000, N, 0},
		{ROXR, 0x12345678, 33, 2, X, 0x12345678, C, X},
		{ROXL, 0x00000001, 63, 2, 0, 0x40000000, 0, 0}, // 63 mod 33 = 30
	};
	for (const auto &c : cases) {
		// All sixteen low bits start set, so a flag that an operation fails to clear shows up in
		// the comparison below.
		uint32_t flags = 0xFFFF, x = c.x_in;
		uint32_t r = 0;
		switch (c.op) {
		case ASL: r = sem_asl(c.value, c.count, c.size, flags, x); break;
		case ASR: r = sem_asr(c.value, c.count, c.size, flags, x); break;
		case LSL: r = sem_lsl(c.value, c.count, c.size, flags, x); break;
		case LSR: r = sem_lsr(c.value, c.count, c.size, flags, x); break;
		// ROL and ROR have no X argument, so in their rows x_out equals x_in.
		case ROL: r = sem_rol(c.value, c.count, c.size, flags); break;
		case ROR: r = sem_ror(c.value, c.count, c.size, flags); break;
		case ROXL: r = sem_roxl(c.value, c.count, c.size, flags, x); break;
		case ROXR: r = sem_roxr(c.value, c.count, c.size, flags, x); break;
		}
		SCOPED_TRACE(testing::Message() << "op " << c.op << " value " << std::hex << c.value << " count " << std::dec
		                                << c.count << " size " << c.size);
		EXPECT_EQ(r, c.result);
		EXPECT_EQ(flags, c.flags);
		// Bits of the x word other than X are masked off and may hold anything.
		EXPECT_EQ(x & X, c.x_out);
	}
}

TEST(Semantics, PackedDecimal)
{
	// Each digit above 9 is corrected by 6. 0x45 + 0x38 is 0x7D in binary, and adding 6 for the
	// low digit gives 0x83; bit 7 became set by the correction, which is the V expected there. Z
	// is only cleared, as in the extended arithmetic, so 0x99 + 0x01 appears with Z set and clear
	// before.
	const struct {
		bool subtract;
		uint32_t dst, src, x, z_before;
		uint32_t result, flags;
	} cases[] = {
		{false, 0x45, 0x38, 0, 0, 0x83, N | V},
		{false, 0x99, 0x01, 0, Z, 0x00, Z | C},
		{false, 0x99, 0x01, 0, 0, 0x00, C},
		{false, 0x00, 0x00, X, Z, 0x01, 0},
		{false, 0x0A, 0x0A, 0, 0, 0x1A, 0},
		{true, 0x00, 0x01, 0, 0, 0x99, N | C},
		{true, 0x00, 0x00, X, 0, 0x99, N | C},
		{true, 0x10, 0x01, 0, 0, 0x09, 0},
		{true, 0x01, 0x01, 0, Z, 0x00, Z},
		{true, 0x01, 0x01, 0, 0, 0x00, 0},
	};
	for (const auto &c : cases) {
		uint32_t flags = c.z_before;
		const uint32_t r = c.subtract ? sem_sbcd(c.dst, c.src, c.x, flags) : sem_abcd(c.dst, c.src, c.x, flags);
		SCOPED_TRACE(testing::Message() << std::hex << c.dst << (c.subtract ? " - " : " + ") << c.src);
		EXPECT_EQ(r, c.result);
		EXPECT_EQ(flags, c.flags);
	}
	uint32_t flags = Z;
	// The negation is 0 minus the operand in decimal: 0 - 1 borrows and leaves 99.
	EXPECT_EQ(sem_nbcd(0x01, 0, flags), 0x99u);
	EXPECT_EQ(flags, N | C);
	flags = Z;
	EXPECT_EQ(sem_nbcd(0x00, 0, flags), 0x00u);
	EXPECT_EQ(flags, Z);
}

TEST(Semantics, BitOperations)
{
	// A bit number counts modulo 32 on a register and modulo 8 on a memory byte: 15 in memory is
	// bit 7, and 0xFFFF on a register is bit 31.
	const struct {
		uint32_t number;
		bool on_register;
		uint32_t bit;
	} numbers[] = {{33, true, 1}, {33, false, 1}, {31, true, 31}, {15, false, 7}, {0xFFFF, true, 31}};
	for (const auto &c : numbers)
		EXPECT_EQ(sem_bit_number(c.number, c.on_register), c.bit) << c.number;
	// The bit test changes Z alone, to the inverse of the tested bit, and passes N, V and C
	// through.
	EXPECT_EQ(sem_btst_flags(N | V | C, 0x02, 1), N | V | C);
	EXPECT_EQ(sem_btst_flags(N, 0x02, 0), N | Z);
	EXPECT_EQ(sem_bchg(0x80000000, 31), 0u);
	EXPECT_EQ(sem_bclr(0xFF, 3), 0xF7u);
	EXPECT_EQ(sem_bset(0, 16), 0x10000u);
}

TEST(Semantics, MultiplyAndDivide)
{
	uint32_t flags = 0;
	// Only the low words are multiplied, 0xFFFF x 0xFFFF = 0xFFFE0001, and N is bit 31 of the long
	// product.
	EXPECT_EQ(sem_mulu(0xFFFFFFFF, 0xFFFF, flags), 0xFFFE0001u);
	EXPECT_EQ(flags, N);
	EXPECT_EQ(sem_muls(0xFFFF, 0x0002, flags), 0xFFFFFFFEu); // -1 x 2
	EXPECT_EQ(flags, N);
	EXPECT_EQ(sem_mulu(0x1234, 0, flags), 0u);
	EXPECT_EQ(flags, Z);

	// The remainder is in the high word and the quotient in the low one: 100 / 7 is 2 and 14. A
	// quotient beyond 16 bits leaves dst as it was, with N and V set. Signed limits are uneven:
	// -32768 / 1 fits, 32768 / 1 does not.
	const struct {
		bool is_signed;
		uint32_t dst, src;
		uint32_t result, flags;
	} divides[] = {
		{false, 100, 7, (2u << 16) | 14, 0},
		{false, 0x10000, 1, 0x10000, N | V},                 // quotient too large: unchanged
		{false, 0, 5, 0, Z},
		{false, 0xFFFF0, 0x10, 0xFFFF, N},
		{true, static_cast<uint32_t>(-7), 2, (0xFFFFu << 16) | 0xFFFD, N}, // -3 remainder -1
		{true, 0x80000000, 0xFFFF, 0x80000000, N | V},       // -2^31 / -1
		{true, 32768, 1, 32768, N | V},
		{true, static_cast<uint32_t>(-32768), 1, 0x8000, N},
	};
	for (const auto &c : divides) {
		flags = 0;
		const uint32_t r = c.is_signed ? sem_divs(c.dst, c.src, flags) : sem_divu(c.dst, c.src, flags);
		SCOPED_TRACE(testing::Message() << std::hex << c.dst << " / " << c.src << (c.is_signed ? " signed" : ""));
		EXPECT_EQ(r, c.result);
		EXPECT_EQ(flags, c.flags);
	}
}

TEST(Semantics, TheSixteenConditions)
{
	// The index is the condition number given to sem_condition, so the order of the names matters.
	const char *const names[16] = {"T", "F", "HI", "LS", "CC", "CS", "NE", "EQ",
	                               "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};
	// Flags words and the conditions that hold for each.
	const struct {
		uint32_t flags;
		const char *true_conditions;
	} cases[] = {
		{0, " T HI CC NE VC PL GE GT "},
		{Z, " T LS CC EQ VC PL GE LE "},
		{C, " T LS CS NE VC PL GE GT "},
		{C | Z, " T LS CS EQ VC PL GE LE "},
		{N, " T HI CC NE VC MI LT LE "},
		{V, " T HI CC NE VS PL LT LE "},
		{N | V, " T HI CC NE VS MI GE GT "},
	};
	for (const auto &c : cases)
		for (int cond = 0; cond < 16; cond++) {
			// The spaces keep the one-letter names apart from the others: a bare T would also be
			// found in LT and GT.
			const std::string name = std::string(" ") + names[cond] + " ";
			EXPECT_EQ(sem_condition(cond, c.flags), std::string(c.true_conditions).find(name) != std::string::npos)
				<< names[cond] << " flags " << std::hex << c.flags;
		}
}

TEST(Semantics, MultiplyTimeFollowsTheSourceBits)
{
	// MULU takes 34 cycles plus 2 for each one bit, MULS 34 plus 2 for each change between
	// neighbouring bits with a 0 appended below bit 0. 0x5555 has 8 ones, giving 50, and 16
	// changes, giving 66; 0xFFFF has 16 ones but a single change, giving 66 and 36.
	const struct {
		uint32_t src;
		int mulu, muls;
	} cases[] = {
		{0x0000, 34, 34}, {0xFFFF, 66, 36}, {0x8000, 36, 36}, {0x5555, 50, 66},
		{0xAAAA, 50, 64}, {0x0001, 36, 38}, {0xFFFF0000, 34, 34}, // only the low word counts
	};
	for (const auto &c : cases) {
		EXPECT_EQ(sem_mulu_time(c.src), c.mulu) << std::hex << c.src;
		EXPECT_EQ(sem_muls_time(c.src), c.muls) << std::hex << c.src;
	}
}

// NBCD digit by digit, invalid digits included.
TEST(Semantics, NbcdByte)
{
	// In the 0x7D row, 0 - 0x7D - 1 is 0x82; less 6 for the low digit it is 0x7C, less 0x60 for
	// the high digit 0x1C. Bit 7 is already clear before the last step, so V is not expected. For
	// 0x25 the steps are 0xDB, 0xD5 and 0x75, where the high correction clears bit 7 and V is set.
	const struct {
		uint32_t value, x, flags_in;
		uint32_t result, flags;
	} cases[] = {
		{0x00, 0, Z, 0x00, Z},         // Z kept
		{0x00, X, Z, 0x99, N | C},     // Z cleared
		{0x01, 0, 0, 0x99, N | C},
		{0x25, 0, 0, 0x75, V | C},
		{0x99, X, Z, 0x00, Z | C},
		{0x7D, X, 0, 0x1C, C},         // an invalid low digit: corrected before the high digit
		{0x0A, 0, 0, 0x90, N | C},
	};
	for (const auto &c : cases) {
		uint32_t flags = c.flags_in;
		EXPECT_EQ(sem_nbcd_byte(c.value, c.x, flags), c.result) << std::hex << c.value;
		EXPECT_EQ(flags, c.flags) << std::hex << c.value;
	}
}

// Bit fields: the offset and width of the extension word (immediate or
// from a register), the register field wrapping past bit 0, BFFFO.
TEST(Semantics, BitFieldOperands)
{
	// Bit 11 of the extension word takes the offset from a register, else bits 10-6 hold it; bit 5
	// does the same for the width in bits 4-0.
	const struct {
		uint32_t extension, offset_reg, width_reg;
		int32_t offset;
		int width;
	} operands[] = {
		{0x0000, 0, 0, 0, 32},             // width 0 means 32
		{0x07DF, 0, 0, 31, 31},            // offset 31, width 31
		{0x0820, 0xFFFFFFFF, 33, -1, 1},   // register offset signed, register width 33 is 1
		{0x0820, 40, 65, 40, 1},           // 65 is 1 too
		{0x0020, 0, 32, 0, 32},            // and 0 or 32 is 32
		{0x0020, 0, 0, 0, 32},
	};
	for (const auto &c : operands) {
		EXPECT_EQ(sem_bitfield_offset(c.extension, c.offset_reg), c.offset) << std::hex << c.extension;
		EXPECT_EQ(sem_bitfield_width(c.extension, c.width_reg), c.width) << std::hex << c.extension;
	}
	// The inserted value follows the field round the end of the register: 0xA5 at offset 28 puts A
	// in bits 3-0 and 5 in bits 31-28, giving 0x5000000A.
	const struct {
		uint32_t reg;
		int32_t offset;
		int width;
		uint32_t extu, exts, flags, inserted, after;
	} fields[] = {
		{0x8000000F, 0, 32, 0x8000000F, 0x8000000F, N, 0x12345678, 0x12345678},
		{0xF000000F, 28, 8, 0xFF, 0xFFFFFFFF, N, 0xA5, 0x5000000A}, // bits 3-0, then 31-28
		{0x12345678, 4, 8, 0x23, 0x23, 0, 0, 0x10045678},
		{0x00000000, 36, 4, 0, 0, Z, 0xF, 0x0F000000}, // offset modulo 32
	};
	for (const auto &c : fields) {
		// The field is brought to the top of the long, so the calls that follow need its width but
		// not its offset.
		const uint32_t left = sem_bitfield_register_get(c.reg, c.offset);
		EXPECT_EQ(sem_bitfield_extu(left, c.width), c.extu) << std::hex << c.reg;
		EXPECT_EQ(sem_bitfield_exts(left, c.width), c.exts) << std::hex << c.reg;
		// V and C go in set and must come out clear, while the unrelated bit 0x20 must survive.
		EXPECT_EQ(sem_bitfield_flags(V | C | 0x20, left, c.width), c.flags | 0x20) << std::hex << c.reg;
		EXPECT_EQ(sem_bitfield_register_put(c.reg, c.offset, c.width, c.inserted), c.after) << std::hex << c.reg;
	}
	// BFFFO adds the whole offset as decoded
	EXPECT_EQ(sem_bitfield_ffo(0x00FFFFFF, 40, 8), 48u);
	// The result is the offset plus the zeros before the first one bit, or offset plus width when
	// the field is all zero, as in 40 + 8 above. With offset -8 and three zeros it is -5,
	// 0xFFFFFFFB.
	EXPECT_EQ(sem_bitfield_ffo(0x80000000, 40, 8), 40u);
	EXPECT_EQ(sem_bitfield_ffo(0x00100000, 3, 32), 14u);
	EXPECT_EQ(sem_bitfield_ffo(0x10000000, -8, 4), 0xFFFFFFFBu);
}

// CHK2 and CMP2 compare a signed pair signed, any other pair unsigned;
// PACK and UNPK move digits.
TEST(Semantics, BoundsAndDigits)
{
	// Z means equal to a bound, C outside them. The pair 0x10 and 0xFFFFFFF0 is out of order when
	// signed, so it is compared unsigned and 0xFFFFFF80 lies within.
	const struct {
		uint32_t value, lower, upper, flags;
	} bounds[] = {
		{5, 1, 9, 0},
		{1, 1, 9, Z},
		{9, 1, 9, Z},
		{0, 1, 9, C},
		{10, 1, 9, C},
		{0xFFFFFF80, 0xFFFFFF80, 0x7F, Z},            // -128 in -128..127
		{0x7F, 0xFFFFFF80, 0x7F, Z},
		{0xFFFFFFFF, 0, 0x7FFFFFFF, C},               // -1 below 0
		{0x80000000, 0x7FFFFFFF, 0x7FFFFFFF, C},      // signed: far below
		{0xFFFFFF80, 0x10, 0xFFFFFFF0, 0},            // bytes 0x80 in 0x10..0xF0: unsigned
		{0x05, 0x10, 0xFFFFFFF0, C},
		{0xFFFFFFF8, 0x10, 0xFFFFFFF0, C},
		{0xFFFFFFF0, 0x10, 0xFFFFFFF0, Z},
		{4, 5, 3, C},                                 // no order either way: nothing within
	};
	// N and V go in set and must pass through; Z and C are replaced.
	for (const auto &c : bounds)
		EXPECT_EQ(sem_chk2_flags(N | V | Z | C, c.value, c.lower, c.upper), N | V | c.flags)
			<< std::hex << c.value << " " << c.lower << " " << c.upper;
	EXPECT_EQ(sem_pack(0x0304), 0x34u);
	// Packing keeps the low digit of each byte, F and A, and drops both 3s.
	EXPECT_EQ(sem_pack(0x3F3A), 0xFAu);
	// Unpacking spreads 0x47 to 0x0407; adding 0x3030 turns the digits into the ASCII characters 4
	// and 7.
	EXPECT_EQ(sem_unpk(0x47) + 0x3030, 0x3437u);
	EXPECT_EQ(sem_unpk(0x1FF), 0x0F0Fu);
}

} // namespace
