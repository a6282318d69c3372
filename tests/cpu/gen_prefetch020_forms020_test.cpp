// The 68020's own integer forms in the prefetch 68020 table, run on the
// recording bus: EXTB.L, TST An and #imm, TRAPcc, Bcc.L and BSR.L, JSR with
// an indexed target, LINK.L, the long multiply and divide, CHK.L, CHK2 and
// CMP2, PACK and UNPK, BKPT, CALLM and RTM. Each case runs at an opcode
// address on a long and one off it, so a stream word read out of order or
// left out shows in the words the buffer hands back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "generated_output.h"
#include "prefetch020_bus.h"
#include "table_rows.h"
#include "cpu/caches.h"

namespace {

constexpr uint32_t VECTORS = 0x4000, STACK = 0x8000, DATA = 0x2000;
constexpr uint16_t NEXT = 0x4E71; // the word after the instruction under test
constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C;

class Forms020 : public Prefetch020Bus {
protected:
	// The instruction's words, then NEXT, at `at`; every vector leads to
	// VECTORS + 4 x its number, the supervisor stack starts at STACK.
	static void Start(std::vector<uint16_t> words, uint32_t at = CODE)
	{
		PlaceWithNop(words, at);
		PointVectors(VECTORS, STACK);
	}
	// The vector the handler's exception entered (-1 none) and what its
	// frame holds: the PC, the format word and a format-2 frame's
	// instruction address.
	static int Vector() { return VectorEntered(VECTORS); }
	static uint32_t StackedInstruction() { return Long(m68k_areg(7) + 8); }
	// The data accesses of the run before the exception entry's own.
	static std::string Accesses(size_t count)
	{
		std::string text;
		for (size_t i = 0; i < count && i < Events().size(); i++) {
			const Bus020Event &e = Events()[i];
			text += (text.empty() ? "" : " ") + Token(e.kind, e.size);
		}
		return text;
	}
	// Whether the run wrote `value` as a long at `address` (before or
	// during an exception entry).
	static bool Pushed(uint32_t address, uint32_t value)
	{
		for (const Bus020Event &e : Events())
			if (e.kind == 'w' && e.size == 2 && e.address == address && e.value == value)
				return true;
		return false;
	}
	// The run ended at the next instruction with its word in IRC.
	static void ExpectNext(uint32_t at, int length)
	{
		EXPECT_EQ(Vector(), -1);
		EXPECT_EQ(regs.pc, at + length);
		EXPECT_EQ(regs.irc, NEXT);
	}
};

constexpr uint32_t kAt[] = {Prefetch020Bus::CODE, Prefetch020Bus::CODE + 2};

// EXTB.L and TST An / #imm: flags from the value (logic pattern, X kept),
// no data access, 4 per instruction word with a byte immediate's word
// free; EXTB.L writes all of Dn, TST.B #imm tests the low byte of its word.
TEST_F(Forms020, ExtbAndTstOnTheNewOperands)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		uint32_t reg;             // D0, or A0 for TST An
		uint32_t nzvc, d0_after;  // the flags; D0 after (EXTB)
		int cycles;
	};
	const Case cases[] = {
		{"EXTB.L D0 negative", {0x49C0}, 0x12345680, N, 0xFFFFFF80, 4},
		{"EXTB.L D0 positive", {0x49C0}, 0xFFFFFF7F, 0, 0x0000007F, 4},
		{"EXTB.L D0 zero", {0x49C0}, 0xABCDEF00, Z, 0, 4},
		{"TST.W A0 low word", {0x4A48}, 0x00018000, N, 0, 4},
		{"TST.W A0 low word zero", {0x4A48}, 0x7FFF0000, Z, 0, 4},
		{"TST.L A0", {0x4A88}, 0x80000000, N, 0, 4},
		{"TST.B #imm low byte", {0x4A3C, 0x1280}, 0, N, 0, 4},
		{"TST.B #imm zero", {0x4A3C, 0xFF00}, 0, Z, 0, 4},
		{"TST.W #imm", {0x4A7C, 0x8000}, 0, N, 0, 8},
		{"TST.L #imm", {0x4ABC, 0x0000, 0x0001}, 0, 0, 0, 12},
	};
	for (const Case &c : cases)
		for (const uint32_t at : kAt) {
			SCOPED_TRACE(std::string(c.what) + " at " + Hex(at));
			Start(c.words, at);
			const bool extb = c.words[0] == 0x49C0;
			regs.regs[extb ? 0 : 8] = c.reg;
			regflags.nzvc = V | C;
			regflags.x = 0x100;
			EXPECT_EQ(Run(), "");
			EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.nzvc);
			EXPECT_EQ(regflags.x, 0x100u);
			if (extb) {
				EXPECT_EQ(regs.regs[0], c.d0_after);
			}
			ExpectNext(at, 2 * static_cast<int>(c.words.size()));
			EXPECT_EQ(Cycles(), c.cycles);
		}
}

// TRAPcc reads its operand words before the test and uses none; PC moves
// past the whole instruction first, so a trap stacks a format-2 frame
// with the next instruction and the TRAPcc's own address; 4, 8 or 12
// whether it traps or not.
TEST_F(Forms020, TrapccTrapsPastTheInstruction)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		uint32_t nzvc;
		bool traps;
		int cycles;
	};
	const Case cases[] = {
		{"TRAPT.L", {0x50FB, 0x1234, 0x5678}, 0, true, 12},
		{"TRAPF.L", {0x51FB, 0x1234, 0x5678}, 0, false, 12},
		{"TRAPHI Z and C clear", {0x52FC}, 0, true, 4},
		{"TRAPHI C set", {0x52FC}, C, false, 4},
		{"TRAPEQ.W Z clear", {0x57FA, 0xFFFF}, 0, false, 8},
		{"TRAPEQ.W Z set", {0x57FA, 0xFFFF}, Z, true, 8},
	};
	for (const Case &c : cases)
		for (const uint32_t at : kAt) {
			SCOPED_TRACE(std::string(c.what) + " at " + Hex(at));
			Start(c.words, at);
			regflags.nzvc = c.nzvc;
			Run();
			const int length = 2 * static_cast<int>(c.words.size());
			if (c.traps) {
				EXPECT_EQ(Vector(), 7);
				EXPECT_EQ(StackedPc(), at + length);
				EXPECT_EQ(StackedFormat(), 0x2000 | 7 * 4);
				EXPECT_EQ(StackedInstruction(), at);
			} else {
				ExpectNext(at, length);
			}
			EXPECT_EQ(regflags.nzvc, c.nzvc);
			EXPECT_EQ(Cycles(), c.cycles);
		}
}

// Bcc.L and BRA.L read both displacement words before the condition: taken
// to the opcode's address + 2 + displacement (10), not taken past the six
// bytes (12), an odd target an address error with PC on the branch (12).
// BSR.L pushes the address after its six bytes as one long through the
// bank (10); an odd target pushes nothing (10).
TEST_F(Forms020, LongBranches)
{
	struct Case {
		const char *what;
		uint16_t opcode;
		uint32_t displacement, nzvc;
		bool taken, odd;
		int cycles;
	};
	const Case cases[] = {
		{"BEQ.L taken", 0x67FF, 0x00000100, Z, true, false, 10},
		{"BEQ.L not taken", 0x67FF, 0x00000100, 0, false, false, 12},
		{"BEQ.L not taken, odd", 0x67FF, 0x00000101, 0, false, false, 12},
		{"BEQ.L taken, odd", 0x67FF, 0x00000101, Z, true, true, 12},
		{"BRA.L backwards", 0x60FF, 0xFFFFFF00, 0, true, false, 10},
		{"BSR.L", 0x61FF, 0x00010000, 0, true, false, 10},
		{"BSR.L odd", 0x61FF, 0x00000011, 0, true, true, 10},
	};
	for (const Case &c : cases)
		for (const uint32_t at : kAt) {
			SCOPED_TRACE(std::string(c.what) + " at " + Hex(at));
			const bool bsr = c.opcode == 0x61FF;
			Start({c.opcode, static_cast<uint16_t>(c.displacement >> 16), static_cast<uint16_t>(c.displacement)}, at);
			const uint32_t target = at + 2 + c.displacement;
			if (!c.odd)
				SetWord(target, 0x4E75);
			AddressErrorInfo = {};
			regflags.nzvc = c.nzvc;
			const std::string accesses = Run();
			if (c.odd) {
				EXPECT_EQ(Vector(), 3);
				EXPECT_EQ(AddressErrorInfo.fault_e3, target);
				if (!bsr) {
					EXPECT_EQ(AddressErrorInfo.addr_e3, at);
				}
				EXPECT_FALSE(Pushed(STACK - 4, at + 6));
			} else if (c.taken) {
				EXPECT_EQ(regs.instr_pc, at); // a relative branch leaves it
				EXPECT_EQ(regs.pc, target);
				EXPECT_EQ(regs.irc, 0x4E75);
				EXPECT_EQ(accesses, bsr ? "wl" : "");
				EXPECT_EQ(m68k_areg(7), bsr ? STACK - 4 : STACK);
				if (bsr) {
					EXPECT_EQ(Long(STACK - 4), at + 6);
				}
			} else {
				ExpectNext(at, 6);
				EXPECT_EQ(regs.instr_pc, at);
			}
			EXPECT_EQ(Cycles(), c.cycles);
		}
}

// JSR (d8,An,Xn) / (d8,PC,Xn), brief and full format: PC past the
// extension words by the indexed step, the target loaded (PC and the
// instruction PC), then the return address pushed as one long; 14. An odd
// target faults with PC past the extension words and nothing pushed.
TEST_F(Forms020, JsrWithAnIndexedTarget)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		uint32_t a0;
		uint32_t target; // from the instruction's address
		bool odd;
	};
	const Case cases[] = {
		{"(d8,A0,D1.W*2) brief", {0x4EB0, 0x1210}, 0x3000, 0, false},
		{"(bd.L,A0,D1.L) full", {0x4EB0, 0x1930, 0x0000, 0x0100}, 0x3000, 0, false},
		{"(d8,PC,D1.W) brief", {0x4EBB, 0x1020}, 0, 0, false},
		{"(d8,A0,D1.W) odd", {0x4EB0, 0x1001}, 0x3000, 0, true},
	};
	for (const Case &c : cases)
		for (const uint32_t at : kAt) {
			SCOPED_TRACE(std::string(c.what) + " at " + Hex(at));
			Start(c.words, at);
			regs.regs[8] = c.a0;
			regs.regs[1] = 0x40;
			const uint16_t ext = c.words[1];
			uint32_t target;
			if (c.words[0] == 0x4EBB)
				target = at + 2 + 0x20 + 0x40;
			else if (ext & 0x100)
				target = c.a0 + 0x100 + 0x40;
			else
				target = c.a0 + static_cast<int8_t>(ext & 0xFF) + 0x40 * ((ext >> 9) & 3 ? 2 : 1);
			const uint32_t next = at + 2 * static_cast<uint32_t>(c.words.size());
			if (!c.odd)
				SetWord(target, 0x4E75);
			AddressErrorInfo = {};
			const std::string accesses = Run();
			if (c.odd) {
				EXPECT_EQ(Vector(), 3);
				EXPECT_EQ(AddressErrorInfo.fault_e3, target);
				EXPECT_EQ(StackedPc(), next);
				EXPECT_FALSE(Pushed(STACK - 4, next));
			} else {
				EXPECT_EQ(accesses, "wl");
				EXPECT_EQ(regs.pc, target);
				EXPECT_EQ(regs.instr_pc, target);
				EXPECT_EQ(regs.irc, 0x4E75);
				EXPECT_EQ(m68k_areg(7), STACK - 4);
				EXPECT_EQ(Long(STACK - 4), next);
			}
			EXPECT_EQ(Cycles(), 14);
		}
}

// LINK.L An,#d32: An pushed as one long at A7 - 4, An the new A7, A7
// lowered by the displacement after it; LINK.L A7 pushes the decremented
// A7, as LINK.W does; 8.
TEST_F(Forms020, LinkLong)
{
	for (const uint32_t at : kAt)
		for (const int reg : {6, 7}) {
			SCOPED_TRACE("A" + std::to_string(reg) + " at " + Hex(at));
			Start({static_cast<uint16_t>(0x4808 | reg), 0xFFFE, 0x0000}, at); // #-$20000
			regs.regs[14] = 0x12345678;
			EXPECT_EQ(Run(), "wl");
			ASSERT_EQ(Events().size(), 1u);
			EXPECT_EQ(Events()[0].address, STACK - 4);
			EXPECT_EQ(Events()[0].value, reg == 6 ? 0x12345678u : STACK - 4); // LINK A7: the decremented A7
			if (reg == 6) {
				EXPECT_EQ(regs.regs[14], STACK - 4);
			}
			EXPECT_EQ(m68k_areg(7), STACK - 4 - 0x20000);
			ExpectNext(at, 6);
			EXPECT_EQ(Cycles(), 8);
		}
}

// MULU/MULS.L and DIVU/DIVS.L: the extension word, the long source (one
// access, An stepped by 4), PC past the instruction, then the core's
// routine; a divide by zero stacks the next instruction and fetches no
// IRC. 8, -(An) 10, #imm 16, whatever the operands.
TEST_F(Forms020, LongMultiplyAndDivide)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		uint32_t d1, d2, a0, memory; // the long at DATA
		uint32_t d1_after, d2_after, a0_after, nzvc;
		int vector;
		const char *accesses;
		int cycles;
	};
	const Case cases[] = {
		{"MULU.L (A0)+,D1", {0x4C18, 0x1000}, 3, 0x77, DATA, 5, 15, 0x77, DATA + 4, 0, -1, "rl", 8},
		{"MULU.L D0,D2:D1 64-bit", {0x4C00, 0x1402}, 0x80000000, 0, DATA, 0, 0, 0, DATA, 0, -1, "", 8},
		{"MULS.L #$10000,D1 overflows", {0x4C3C, 0x1800, 0x0001, 0x0000}, 0x10000, 0x77, DATA, 0, 0, 0x77, DATA,
		 V, -1, "", 16},
		{"MULS.L -(A0),D1", {0x4C20, 0x1800}, 7, 0x77, DATA + 4, 0xFFFFFFFE, 0xFFFFFFF2, 0x77, DATA, N, -1, "rl", 10},
		{"DIVU.L #0,D1", {0x4C7C, 0x1000, 0x0000, 0x0000}, 100, 0x77, DATA, 0, 100, 0x77, DATA, 0, 5, "", 16},
		{"DIVS.L #-1,D1 overflows", {0x4C7C, 0x1800, 0xFFFF, 0xFFFF}, 0x80000000, 0x77, DATA, 0, 0x80000000, 0x77,
		 DATA, N | V, -1, "", 16},
		{"DIVU.L (A0),D2:D1 remainder", {0x4C50, 0x1002}, 100, 0, DATA, 7, 14, 2, DATA, 0, -1, "rl", 8},
	};
	for (const Case &c : cases)
		for (const uint32_t at : kAt) {
			SCOPED_TRACE(std::string(c.what) + " at " + Hex(at));
			Start(c.words, at);
			regs.regs[0] = c.words[0] == 0x4C00 ? 2 : 0;
			regs.regs[1] = c.d1;
			regs.regs[2] = c.d2;
			regs.regs[8] = c.a0;
			SetLong(DATA, c.memory);
			const std::string accesses = Run();
			if (c.vector >= 0) {
				EXPECT_EQ(Vector(), c.vector);
				EXPECT_EQ(StackedPc(), at + 2 * c.words.size());
			} else {
				EXPECT_EQ(accesses, c.accesses);
				ExpectNext(at, 2 * static_cast<int>(c.words.size()));
			}
			if (c.words[0] == 0x4C00) {
				EXPECT_EQ(regs.regs[2], 1u); // the 64-bit product's high long
			} else {
				EXPECT_EQ(regs.regs[2], c.d2_after);
			}
			EXPECT_EQ(regs.regs[1], c.d1_after);
			EXPECT_EQ(regs.regs[8], c.a0_after);
			if (c.vector < 0) {
				EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.nzvc);
			}
			EXPECT_EQ(Cycles(), c.cycles);
		}
}

// CHK.L <ea>,Dn: PC past the instruction before the tests; Dn above the
// bound clears N and traps (first), a negative Dn sets N and traps; Z, V
// and C stay; 32-bit signed compare. 4 from Dn, 14 from memory, 16 from
// -(An), 12 with an immediate.
TEST_F(Forms020, ChkLong)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		uint32_t d1, bound;
		bool traps;
		uint32_t n_after;
		const char *accesses;
		int cycles;
	};
	const Case cases[] = {
		{"CHK.L D0,D1 in bounds", {0x4300}, 0x10000, 0x10000, false, N, "", 4},
		{"CHK.L D0,D1 above", {0x4300}, 0x10001, 0x10000, true, 0, "", 4},
		{"CHK.L D0,D1 negative", {0x4300}, 0xFFFFFFFF, 0x10000, true, N, "", 4},
		{"CHK.L D0,D1 negative above a negative bound", {0x4300}, 0xFFFFFFFF, 0xFFFFFFFB, true, 0, "", 4},
		{"CHK.L (A0),D1", {0x4310}, 0x7FFF, 0x8000, false, N, "rl", 14},
		{"CHK.L -(A0),D1 above", {0x4320}, 0x8001, 0x8000, true, 0, "rl", 16},
		{"CHK.L #imm,D1 in bounds", {0x433C, 0x0001, 0x0000}, 0xFFFF, 0, false, N, "", 12},
	};
	for (const Case &c : cases)
		for (const uint32_t at : kAt) {
			SCOPED_TRACE(std::string(c.what) + " at " + Hex(at));
			Start(c.words, at);
			regs.regs[0] = c.bound;
			regs.regs[1] = c.d1;
			regs.regs[8] = c.words[0] == 0x4320 ? DATA + 4 : DATA;
			SetLong(DATA, c.bound);
			regflags.nzvc = N | Z | V | C;
			Run();
			EXPECT_EQ(Accesses(std::string(c.accesses).empty() ? 0 : 1), c.accesses);
			if (c.traps) {
				EXPECT_EQ(Vector(), 6);
				EXPECT_EQ(StackedPc(), at + 2 * c.words.size());
			} else {
				ExpectNext(at, 2 * static_cast<int>(c.words.size()));
			}
			EXPECT_EQ(regflags.nzvc, c.n_after | Z | V | C);
			EXPECT_EQ(regs.regs[8], DATA);
			EXPECT_EQ(Cycles(), c.cycles);
		}
}

// CMP2 and CHK2 (bit 11 of the extension word): the lower bound at the
// address, the upper one after it, both sign-extended from the size; a
// data register at the size, an address register whole; a pair ordered
// signed compares signed, any other unsigned; Z on either bound, C outside
// them; N and V kept; CHK2 out of bounds traps with the next instruction
// stacked.
TEST_F(Forms020, Cmp2AndChk2)
{
	struct Case {
		const char *what;
		uint16_t opcode, extension;
		uint32_t value;
		std::vector<uint8_t> bounds; // the bytes at DATA
		uint32_t zc;
		bool traps;
	};
	const Case cases[] = {
		{"CMP2.B D1 low byte only", 0x00D0, 0x1000, 0xFFFFFF15, {0x10, 0x20}, 0, false},
		{"CMP2.W A1 whole", 0x02D0, 0x9000, 0x10000, {0x00, 0x00, 0x7F, 0xFF}, C, false},
		{"CMP2.B signed bounds admit all", 0x00D0, 0x1000, 0x80, {0x80, 0x7F}, Z, false},
		{"CMP2.B unsigned pair, within", 0x00D0, 0x1000, 0x80, {0x10, 0xF0}, 0, false},
		{"CMP2.B unsigned pair, below", 0x00D0, 0x1000, 0x05, {0x10, 0xF0}, C, false},
		{"CMP2.L on the upper bound", 0x04D0, 0x1000, 0x12345678, {0, 0, 0, 1, 0x12, 0x34, 0x56, 0x78}, Z, false},
		{"CMP2.B lower above upper, on the lower", 0x00D0, 0x1000, 0x30, {0x30, 0x10}, Z | C, false},
		{"CHK2.B in bounds", 0x00D0, 0x1800, 0x15, {0x10, 0x20}, 0, false},
		{"CHK2.W out of bounds", 0x02D0, 0x1800, 0x0021, {0x00, 0x10, 0x00, 0x20}, C, true},
	};
	for (const Case &c : cases)
		for (const uint32_t at : kAt) {
			SCOPED_TRACE(std::string(c.what) + " at " + Hex(at));
			Start({c.opcode, c.extension}, at);
			regs.regs[8] = DATA;
			regs.regs[1] = c.value;
			regs.regs[9] = c.value;
			for (size_t i = 0; i < c.bounds.size(); i++)
				SetByte(DATA + static_cast<uint32_t>(i), c.bounds[i]);
			regflags.nzvc = N | V | (c.zc ^ (Z | C));
			Run();
			const char *two = c.opcode == 0x00D0 ? "rb rb" : c.opcode == 0x02D0 ? "rw rw" : "rl rl";
			EXPECT_EQ(Accesses(2), two);
			EXPECT_EQ(Events()[1].address, DATA + (c.opcode == 0x00D0 ? 1u : c.opcode == 0x02D0 ? 2u : 4u));
			EXPECT_EQ(regflags.nzvc, N | V | c.zc);
			if (c.traps) {
				EXPECT_EQ(Vector(), 6);
				EXPECT_EQ(StackedPc(), at + 4);
			} else {
				ExpectNext(at, 4);
			}
			EXPECT_EQ(Cycles(), 8);
		}
}

// CMP2/CHK2 count twice their length, a brief index word counting 2, in
// every size; the stream ends past the address's words.
TEST_F(Forms020, Cmp2CountsByMode)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words; // opcode (byte size), extension, the address's words
		uint32_t address;            // from the instruction's address for the PC-relative ones
		int cycles;
	};
	const Case cases[] = {
		{"(d16,A0)", {0x00E8, 0x1000, 0x0010}, DATA + 0x10, 12},
		{"(d8,A0,D2.W)", {0x00F0, 0x1000, 0x2008}, DATA + 8 + 2, 12},
		{"(xxx).W", {0x00F8, 0x1000, DATA}, DATA, 12},
		{"(xxx).L", {0x00F9, 0x1000, 0x0000, DATA}, DATA, 16},
		{"(d16,PC)", {0x00FA, 0x1000, 0x0100}, 4 + 0x100, 12},
		{"(d8,PC,D2.W)", {0x00FB, 0x1000, 0x2010}, 4 + 0x10 + 2, 12},
	};
	for (const Case &c : cases)
		for (const uint32_t at : kAt)
			for (const uint16_t size : {0x0000, 0x0200, 0x0400}) {
				SCOPED_TRACE(std::string(c.what) + " size " + Hex(size) + " at " + Hex(at));
				std::vector<uint16_t> words = c.words;
				words[0] |= size;
				Start(words, at);
				regs.regs[8] = DATA;
				regs.regs[2] = 2;
				const bool pc_relative = (c.words[0] & 0x3F) >= 0x3A;
				Run();
				ASSERT_EQ(Events().size(), 2u);
				EXPECT_EQ(Events()[0].address, pc_relative ? at + c.address : c.address);
				ExpectNext(at, 2 * static_cast<int>(words.size()));
				EXPECT_EQ(Cycles(), c.cycles);
			}
}

// PACK and UNPK, 8 in both forms: the adjustment added to the unpacked
// word; on -(An) each step written to An before the access it addresses
// (A7 by 2), UNPK's low byte first, every access before the next
// instruction's word; no flag changes.
TEST_F(Forms020, PackAndUnpack)
{
	struct Access {
		char kind;
		uint32_t address, value;
	};
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		uint32_t d0, d1;             // before
		std::vector<uint8_t> source; // bytes below the source address
		uint32_t d0_after;
		std::vector<Access> accesses;
		uint32_t a0_after, a1_after, a7_after;
	};
	const uint32_t A0 = DATA + 0x10, A1 = DATA + 0x20;
	const Case cases[] = {
		{"PACK D1,D0,#$0101", {0x8141, 0x0101}, 0xAABBCCDD, 0x0304, {}, 0xAABBCC45, {}, A0, A1, STACK},
		{"PACK D1,D0 wraps", {0x8141, 0x0003}, 0, 0xFFFE, {}, 0x01, {}, A0, A1, STACK},
		{"UNPK D1,D0,#$3030", {0x8181, 0x3030}, 0xAABBCCDD, 0x34, {}, 0xAABB3334, {}, A0, A1, STACK},
		{"PACK -(A0),-(A1),#0", {0x8348, 0x0000}, 0, 0, {0x03, 0x04}, 0,
		 {{'r', A0 - 1, 0x04}, {'r', A0 - 2, 0x03}, {'w', A1 - 1, 0x34}}, A0 - 2, A1 - 1, STACK},
		{"UNPK -(A0),-(A1),#$3030", {0x8388, 0x3030}, 0, 0, {0x34}, 0,
		 {{'r', A0 - 1, 0x34}, {'w', A1 - 1, 0x34}, {'w', A1 - 2, 0x33}}, A0 - 1, A1 - 2, STACK},
		{"PACK -(A7),-(A7)", {0x8F4F, 0x0000}, 0, 0, {0x01, 0x02}, 0,
		 {{'r', STACK - 2, 0x02}, {'r', STACK - 4, 0x01}, {'w', STACK - 6, 0x12}}, A0, A1, STACK - 6},
		{"UNPK -(A7),-(A7)", {0x8F8F, 0x0000}, 0, 0, {0x12}, 0,
		 {{'r', STACK - 2, 0x12}, {'w', STACK - 4, 0x02}, {'w', STACK - 6, 0x01}}, A0, A1, STACK - 6},
	};
	for (const Case &c : cases)
		for (const uint32_t at : kAt) {
			SCOPED_TRACE(std::string(c.what) + " at " + Hex(at));
			Start(c.words, at);
			regs.regs[0] = c.d0;
			regs.regs[1] = c.d1;
			regs.regs[8] = A0;
			regs.regs[9] = A1;
			const bool a7 = (c.words[0] & 7) == 7;
			const uint32_t below = a7 ? STACK : A0;
			const uint32_t step = a7 ? 2 : 1;
			for (size_t i = 0; i < c.source.size(); i++)
				SetByte(below - step * static_cast<uint32_t>(c.source.size() - i), c.source[i]);
			regflags.nzvc = N | Z | V | C;
			regflags.x = 0x100;
			Run();
			ASSERT_EQ(Events().size(), c.accesses.size());
			for (size_t i = 0; i < c.accesses.size(); i++) {
				EXPECT_EQ(Events()[i].kind, c.accesses[i].kind) << i;
				EXPECT_EQ(Events()[i].size, 0) << i;
				EXPECT_EQ(Events()[i].address, c.accesses[i].address) << i;
				EXPECT_EQ(Events()[i].value, c.accesses[i].value) << i;
			}
			if (c.accesses.empty()) {
				EXPECT_EQ(regs.regs[0], c.d0_after);
			}
			EXPECT_EQ(regs.regs[8], c.a0_after);
			EXPECT_EQ(regs.regs[9], c.a1_after);
			EXPECT_EQ(m68k_areg(7), c.a7_after);
			EXPECT_EQ(regflags.nzvc, N | Z | V | C);
			EXPECT_EQ(regflags.x, 0x100u);
			ExpectNext(at, 4);
			EXPECT_EQ(Cycles(), 8);
		}
}

// BKPT, CALLM and RTM: the illegal-instruction exception with the
// instruction's own address stacked and no extension word read; 4.
TEST_F(Forms020, BkptCallmRtmAreIllegal)
{
	for (const uint16_t opcode : {0x484B /* BKPT #3 */, 0x06C0 /* RTM D0 */, 0x06D0 /* CALLM (A0) */,
	                              0x06E8 /* CALLM (d16,A0) */, 0x06FB /* CALLM (d8,PC,Xn) */})
		for (const uint32_t at : kAt) {
			SCOPED_TRACE(Hex(opcode) + " at " + Hex(at));
			Start({opcode, 0x0004, 0x0010}, at);
			regs.regs[8] = DATA;
			Run();
			EXPECT_EQ(Vector(), 4);
			EXPECT_EQ(StackedPc(), at);
			EXPECT_EQ(Cycles(), 4);
		}
}

// The rows of these forms: the families' handlers, the 68020 row format
// (the indexed JSR rows 2/2/0, the long branches 6, CALLM and RTM 2 in
// every mode), branch kind 1 for the flow forms; and the table's lengths
// as published.
TEST(Forms020Table, Rows)
{
	const struct {
		uint16_t opcode;
		int length, disp1, branch;
	} rows[] = {
		{0x49C0, 2, 0, 0}, {0x4A48, 2, 0, 0}, {0x4ABC, 6, 0, 0}, {0x50FA, 4, 0, 0}, {0x5FFB, 6, 0, 0},
		{0x5FFC, 2, 0, 0}, {0x60FF, 6, 0, 1}, {0x61FF, 6, 0, 1}, {0x6FFF, 6, 0, 1}, {0x4EB0, 2, 2, 1},
		{0x4EBB, 2, 2, 1}, {0x4808, 6, 0, 0}, {0x4C00, 4, 0, 0}, {0x4C70, 4, 2, 0}, {0x4C7C, 8, 0, 0},
		{0x4100, 2, 0, 0}, {0x413C, 6, 0, 0}, {0x00F0, 4, 2, 0}, {0x04F9, 8, 0, 0}, {0x8148, 4, 0, 0},
		{0x8188, 4, 0, 0}, {0x4848, 2, 0, 0}, {0x06C0, 2, 0, 0}, {0x06E8, 2, 0, 0}, {0x06F0, 2, 2, 0},
		{0x06F9, 2, 0, 0}, {0x06FA, 2, 0, 0},
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(Hex(r.opcode));
		const OpcodeTableEntry *row = table_rows::RowFor(handler_table_prefetch020_68020, r.opcode);
		ASSERT_NE(row, nullptr);
		EXPECT_EQ(row->opcode, r.opcode);
		EXPECT_NE(row->handler, nullptr);
		EXPECT_EQ(row->length, r.length);
		EXPECT_EQ(row->disp1, r.disp1);
		EXPECT_EQ(row->disp2, 0);
		EXPECT_EQ(row->branch, r.branch);
	}
	std::map<int, int> lengths;
	for (const OpcodeTableEntry *row = handler_table_prefetch020_68020; row->handler != nullptr; row++)
		lengths[row->length]++;
	EXPECT_EQ(lengths, (std::map<int, int>{{-1, 40}, {2, 769}, {4, 601}, {6, 334}, {8, 73}, {10, 10}}));
}

} // namespace
