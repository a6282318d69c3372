// DIVU and DIVS in the cycle-exact tables: rows, the division time before
// the final prefetch, results, overflow, the zero divide and odd sources.
#include "cpu/gen_family_fixture.h"
#include "cpu/mnemonics.h"
#include "cpu/muldiv.h"

using namespace family_test;

namespace {

// Tests the word divisions of the cycle-exact tables, whose running time depends on the operands.
// The handlers declare a fixed count, so elapsed cycles are compared with that count plus the time
// from the cycle functions for the same operands. Further tests cover quotient and remainder,
// overflow, the zero-divide trap and an odd source address. They run on a recording bus and clear
// the state before each run, since registers and memory not set up are expected to be zero.
TEST(GenDivide, Rows)
{
	// One row for each source mode except An, and word size only.
	EXPECT_EQ(FamilyRows(8, {MN_DIVU}).size(), 11u);
	EXPECT_EQ(FamilyRows(8, {MN_DIVS}).size(), 11u);
}

class GenDivideSequences : public FamilySequences {};

TEST_F(GenDivideSequences, DeclaredCyclesCountTheFetchOnly)
{
	// By mode_fields, no An source; the division time comes on top.
	const int declared[12] = {4, -1, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
	for (uint32_t base : {0x80C0u, 0x81C0u}) {
		for (int m = 0; m < 12; m++) {
			if (declared[m] < 0)
				continue;
			// D1 divided by a source of 0x4000 wherever the mode finds it
			const uint32_t opcode = base | 0x200 | static_cast<uint32_t>(mode_fields[m]);
			Clear();
			Place({static_cast<uint16_t>(opcode), 0x4000, 0x4000, 0x0000});
			for (int r = 8; r < 16; r++)
				regs.regs[r] = 0x4000;
			// These addresses cover the memory modes: -(A0) reads 0x3FFE, (d16,PC) 0x5002 and
			// (d16,A0) 0x8000, and the others 0x4000. The indexed PC mode reads its own extension
			// word, which is 0x4000 too.
			for (uint32_t address : {0x3FFEu, 0x4000u, 0x5002u, 0x8000u})
				SetWord(address, 0x4000);
			regs.regs[0] = 0x4000;
			Run(HandlerFor(opcode));
			EXPECT_EQ(instr_base_cycles, declared[m]) << std::hex << opcode;
			const int n = base == 0x80C0u ? m68k_divu_cycles_68000(0, 0x4000) : m68k_divs_cycles_68000(0, 0x4000);
			// The computed time already includes the 4 cycles of the final prefetch, which the
			// declared count holds as well, so they are taken off once. D1 is zero after Clear,
			// hence the dividend 0.
			EXPECT_EQ(Cycles(), static_cast<uint32_t>(declared[m] - 4 + n)) << std::hex << opcode;
		}
	}
}

TEST_F(GenDivideSequences, ResultsAndTime)
{
	const SequenceCase cases[] = {
		{"DIVU.W #7,D0 with 100", {0x80FC, 0x0007}, [] { regs.regs[0] = 100; regflags.nzvc = NZVC; regflags.x = X; },
		 "P4 I126 S P6", 134, [] {
			 // 100 / 7 is 14 remainder 2: the remainder goes to the high word and the quotient to
			 // the low word.
			 EXPECT_EQ(regs.regs[0], 0x0002000Eu);
			 EXPECT_EQ(regflags.nzvc, 0u);
			 EXPECT_EQ(regflags.x, X);
		 }},
		{"DIVU.W D1,D0 overflows", {0x80C1}, [] { regs.regs[0] = 65536; regs.regs[1] = 0xFFFF0001; }, "I6 S P4", 10, [] {
			 // The divisor is the low word of D1 alone, 1. The quotient 65536 does not fit in 16
			 // bits, so D0 stays as it was.
			 EXPECT_EQ(regs.regs[0], 65536u);
			 EXPECT_EQ(regflags.nzvc, N | V);
		 }},
		{"DIVU.W D1,D0 with a zero quotient", {0x80C1}, [] { regs.regs[1] = 1; }, "I132 S P4", 136, [] {
			 EXPECT_EQ(regs.regs[0], 0u);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"DIVS.W #7,D0 with -100", {0x81FC, 0x0007}, [] { regs.regs[0] = static_cast<uint32_t>(-100); }, nullptr, 0, [] {
			 EXPECT_EQ(regs.regs[0], 0xFFFEFFF2u); // remainder -2, quotient -14
			 EXPECT_EQ(regflags.nzvc, N);
		 }},
		{"DIVS.W #-7,D0 with 100", {0x81FC, 0xFFF9}, [] { regs.regs[0] = 100; }, nullptr, 0, [] {
			 EXPECT_EQ(regs.regs[0], 0x0002FFF2u); // the remainder takes the dividend's sign
			 EXPECT_EQ(regflags.nzvc, N);
		 }},
		{"DIVS.W #-1,D0 with the most negative dividend", {0x81FC, 0xFFFF}, [] { regs.regs[0] = 0x80000000; },
		 "P4 I14 S P6", 22, [] {
			 EXPECT_EQ(regs.regs[0], 0x80000000u);
			 EXPECT_EQ(regflags.nzvc, N | V);
		 }},
		{"DIVS.W to exactly -32768", {0x81FC, 0x0002}, [] { regs.regs[0] = static_cast<uint32_t>(-65536); }, nullptr, 0,
		 [] {
			 EXPECT_EQ(regs.regs[0], 0x00008000u);
			 EXPECT_EQ(regflags.nzvc, N);
		 }},
		{"DIVS.W to +32768 overflows", {0x81FC, 0xFFFE}, [] { regs.regs[0] = static_cast<uint32_t>(-65536); }, nullptr, 0,
		 [] {
			 // -65536 / -2 is +32768, one above the signed word range, while -32768 in the case
			 // before still fits.
			 EXPECT_EQ(regs.regs[0], 0xFFFF0000u);
			 EXPECT_EQ(regflags.nzvc, N | V);
		 }},
	};
	// Taken by value because a null sequence is replaced by an empty one, which skips the log and
	// cycle checks below.
	for (SequenceCase c : cases) {
		if (c.sequence == nullptr)
			c.sequence = "";
		SCOPED_TRACE(c.name);
		Clear();
		Place(c.words);
		c.setup();
		const std::string log = Run(HandlerFor(c.words[0]));
		if (*c.sequence != '\0') {
			EXPECT_EQ(log, c.sequence);
			EXPECT_EQ(Cycles(), c.cycles);
		}
		c.check();
	}
}

TEST_F(GenDivideSequences, ZeroDivisorTakesTheTrapPastTheInstruction)
{
	const struct {
		const char *name;
		uint16_t opcode;
		uint32_t flags_after;
	} cases[] = {
		{"DIVU clears the flags", 0x80E8, 0},
		{"DIVS keeps them", 0x81E8, N | V | C},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Clear();
		Place({c.opcode, 0x0010});
		// The source is 0x4000 + 0x10. Nothing is stored there after Clear, so the divisor reads
		// as zero.
		regs.regs[8] = 0x4000;
		regs.regs[0] = 0x12345678;
		regflags.nzvc = N | V | C;
		SetWord(0x0014, 0x0000); // vector 5
		SetWord(0x0016, 0x2000);
		regs.regs[15] = 0x8000;
		const std::string log = Run(HandlerFor(c.opcode));
		// Only the operand fetch is compared, as the rest of the log belongs to the exception.
		EXPECT_EQ(log.substr(0, 6), "P4 rw ") << log;
		EXPECT_EQ(regs.regs[0], 0x12345678u);
		EXPECT_EQ(regflags.nzvc, c.flags_after);
		EXPECT_EQ(regs.pc, 0x2000u);
		// The stacked PC is the instruction's end: (d16,An) is 4 bytes.
		EXPECT_EQ(Word(regs.regs[15] + 4), A + 4);
	}
}

TEST_F(GenDivideSequences, OddSourceFailsBeforeAnyDivisionTime)
{
	const AddressErrorCase c = {"DIVU.W (A0),D0", {0x80D0}, [] { regs.regs[8] = 0x4001; regflags.nzvc = Z; }, "", A + 2,
	                            0x4001, [] { EXPECT_EQ(regflags.nzvc, Z); }};
	Clear();
	RunAddressError(c);
}

} // namespace
