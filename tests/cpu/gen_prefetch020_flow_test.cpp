// The 68020 prefetch handlers of the address and flow instructions (LEA,
// PEA, JMP, JSR, CHK.W, LINK.W, UNLK, RTS, RTD, RTR, RTE) and of the
// branches with a byte or word displacement (Bcc, BRA, BSR), run on the
// recording bus with the table installed: their counts, results, stacks
// and faults. What the bus cannot tell (the IRC fetch against the writes,
// RTS's and BSR's bank slots) is read from the generated handlers.
#include <functional>

#include "cpu/m68kcore.h"
#include "generated_output.h"
#include "prefetch020_bus.h"

namespace {

constexpr uint32_t STACK = 0x8000; // A7 at the start: the interrupt stack
constexpr uint32_t DATA = 0x2000;  // operands and jump targets
// Where exception n leads: every vector has a handler address of its own.
constexpr uint32_t Vector(int n) { return 0x6000 + 8 * static_cast<uint32_t>(n); }

class Prefetch020Flow : public Prefetch020Bus {
protected:
	// Place() in supervisor state, mask 7, with A7 at STACK (the interrupt
	// stack), and the vectors set.
	static void Start(const std::vector<uint16_t> &words)
	{
		Place(words);
		regs.s = 1;
		regs.m = 0;
		regs.t1 = regs.t0 = 0;
		regs.imask = 7;
		regs.regs[15] = STACK;
		for (int n = 2; n < 64; n++)
			SetLong(4 * n, Vector(n));
	}
	// The status register as the handlers' m68k_apply_sr takes it (A7
	// switches between USP, ISP and MSP).
	static void SetSr(uint16_t sr)
	{
		regs.sr = sr;
		m68k_apply_sr();
	}
	// User state with A7 = `usp`, the interrupt stack at STACK.
	static void UserMode(uint32_t usp)
	{
		regs.usp = usp;
		SetSr(0x0000);
	}
	// Exception n was taken: its handler runs, and its frame on the
	// supervisor stack holds `pc`.
	static void ExpectException(int n, uint32_t pc)
	{
		EXPECT_EQ(regs.pc, Vector(n));
		EXPECT_EQ(Word(regs.regs[15] + 6) & 0xFFF, 4 * n);
		EXPECT_EQ(Long(regs.regs[15] + 2), pc);
	}
	// An address error on the fetch at `target`.
	static void ExpectOddTarget(uint32_t target, uint32_t pc)
	{
		ExpectException(3, pc);
		EXPECT_EQ(AddressErrorInfo.fault_e3, target);
		EXPECT_EQ(AddressErrorInfo.instruction_access, 1);
		EXPECT_EQ(AddressErrorInfo.write, 0);
	}
};

struct CountCase {
	const char *what;
	std::vector<uint16_t> words;
	int declared, returned;
	std::function<void()> setup; // after Start
};

// Each handler's declared count (instr_base_cycles) and the count it returns.
TEST_F(Prefetch020Flow, Counts)
{
	const auto a0 = [] { regs.regs[8] = DATA; };
	const auto frame = [] {
		SetWord(STACK, 0x2700);
		SetLong(STACK + 2, DATA);
		SetWord(STACK + 6, 0x0000);
	};
	const auto ret = [] { SetLong(STACK, DATA); };
	const CountCase cases[] = {
		{"LEA (A0),A1", {0x43D0}, 4, 4, a0},
		{"LEA (d16,A0),A1", {0x43E8, 0x0010}, 8, 8, a0},
		{"LEA (d8,A0,D0.W),A1", {0x43F0, 0x0004}, 8, 8, a0},
		{"LEA (xxx).W,A1", {0x43F8, 0x2000}, 8, 8, nullptr},
		{"LEA (xxx).L,A1", {0x43F9, 0x0000, 0x2000}, 12, 12, nullptr},
		{"LEA (d16,PC),A1", {0x43FA, 0x0010}, 8, 8, nullptr},
		{"LEA (d8,PC,D0.W),A1", {0x43FB, 0x0004}, 8, 8, nullptr},
		{"PEA (A0)", {0x4850}, 8, 8, a0},
		{"PEA (d16,A0)", {0x4868, 0x0010}, 8, 8, a0},
		{"PEA (d8,A0,D0.W)", {0x4870, 0x0004}, 12, 12, a0},
		{"PEA (xxx).W", {0x4878, 0x2000}, 8, 8, nullptr},
		{"PEA (xxx).L", {0x4879, 0x0000, 0x2000}, 8, 8, nullptr},
		{"PEA (d16,PC)", {0x487A, 0x0010}, 8, 8, nullptr},
		{"PEA (d8,PC,D0.W)", {0x487B, 0x0004}, 12, 12, nullptr},
		{"JMP (A0)", {0x4ED0}, 4, 4, a0},
		{"JMP (d16,A0)", {0x4EE8, 0x0010}, 8, 8, a0},
		{"JMP (d8,A0,D0.W)", {0x4EF0, 0x0004}, 8, 8, a0},
		{"JMP (xxx).W", {0x4EF8, 0x2000}, 8, 8, nullptr},
		{"JMP (xxx).L", {0x4EF9, 0x0000, 0x2000}, 12, 12, nullptr},
		{"JMP (d16,PC)", {0x4EFA, 0x0010}, 8, 8, nullptr},
		{"JMP (d8,PC,D0.W)", {0x4EFB, 0x0004}, 8, 8, nullptr},
		{"JSR (A0)", {0x4E90}, 8, 8, a0},
		{"JSR (d16,A0)", {0x4EA8, 0x0010}, 10, 10, a0},
		{"JSR (xxx).W", {0x4EB8, 0x2000}, 10, 10, nullptr},
		{"JSR (xxx).L", {0x4EB9, 0x0000, 0x2000}, 8, 8, nullptr},
		{"JSR (d16,PC)", {0x4EBA, 0x0010}, 10, 10, nullptr},
		{"CHK.W D1,D0", {0x4181}, 4, 4, nullptr},
		{"CHK.W (A0),D0", {0x4190}, 10, 10, a0},
		{"CHK.W -(A0),D0", {0x41A0}, 12, 12, a0},
		{"CHK.W (d16,A0),D0", {0x41A8, 0x0010}, 10, 10, a0},
		{"CHK.W (d8,A0,D0.W),D0", {0x41B0, 0x0004}, 10, 10, a0},
		{"CHK.W (xxx).L,D0", {0x41B9, 0x0000, 0x2000}, 10, 10, nullptr},
		{"CHK.W (d16,PC),D0", {0x41BA, 0x0010}, 10, 10, nullptr},
		{"CHK.W #imm,D0", {0x41BC, 0x0005}, 8, 8, nullptr},
		{"LINK.W A6,#-8", {0x4E56, 0xFFF8}, 8, 8, nullptr},
		{"UNLK A6", {0x4E5E}, 8, 8, [] { regs.regs[14] = STACK; }},
		{"RTS", {0x4E75}, 8, 8, ret},
		{"RTD #8", {0x4E74, 0x0008}, 8, 8, ret},
		{"RTR", {0x4E77}, 12, 12, [] { SetLong(STACK + 2, DATA); }},
		{"RTE", {0x4E73}, 16, 16, frame},
		{"BRA.B", {0x6010}, 8, 10, nullptr},
		{"BRA.W", {0x6000, 0x0010}, 12, 10, nullptr},
		{"BEQ.B taken", {0x6710}, 8, 10, [] { regflags.nzvc = 0x4000; }},
		{"BEQ.B not taken", {0x6710}, 8, 8, nullptr},
		{"BHI.W taken", {0x6200, 0x0010}, 12, 10, nullptr},
		{"BHI.W not taken", {0x6200, 0x0010}, 12, 12, [] { regflags.nzvc = 0x0100; }},
		{"BSR.B", {0x6110}, 10, 10, nullptr},
		{"BSR.W", {0x6100, 0x0010}, 10, 10, nullptr},
		// Faults and exceptions return the declared count.
		{"BEQ.B to an odd target", {0x6711}, 8, 8, [] { regflags.nzvc = 0x4000; }},
		{"BRA.W to an odd target", {0x6000, 0x0011}, 12, 12, nullptr},
		{"BSR.B to an odd target", {0x6111}, 10, 10, nullptr},
		{"JSR (d16,A0) to an odd target", {0x4EA8, 0x0011}, 10, 10, a0},
		{"CHK.W #imm,D0 out of bounds", {0x41BC, 0x0005}, 8, 8, [] { regs.regs[0] = 6; }},
		{"RTE in user state", {0x4E73}, 16, 16, [] { UserMode(0x7000); }},
	};
	for (const CountCase &c : cases) {
		SCOPED_TRACE(c.what);
		Start(c.words);
		if (c.setup)
			c.setup();
		Run();
		EXPECT_FALSE(Faulted());
		EXPECT_EQ(static_cast<int>(instr_base_cycles), c.declared);
		EXPECT_EQ(Cycles(), c.returned);
	}
}

// LEA and PEA: the address into An or pushed as one long at A7 - 4; the
// PC-relative base is the extension word's own address; PEA (A7) pushes
// the A7 it started with.
TEST_F(Prefetch020Flow, LoadAndPushAddresses)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		uint32_t address;
	};
	const Case lea[] = {
		{"LEA (d16,A0),A1", {0x43E8, 0xFFF0, 0x4E71}, DATA - 0x10},
		{"LEA (d8,A0,D1.L*4),A1", {0x43F0, 0x1C10, 0x4E71}, DATA + 0x10 + 4 * 0x100},
		{"LEA (xxx).W,A1 sign-extends", {0x43F8, 0x8000, 0x4E71}, 0xFFFF8000},
		{"LEA (d16,PC),A1", {0x43FA, 0x0100, 0x4E71}, CODE + 2 + 0x100},
		{"LEA (d8,PC,D1.W),A1", {0x43FB, 0x1020, 0x4E71}, CODE + 2 + 0x20 + 0x100},
		{"LEA (full: base suppressed, d32),A1", {0x43F0, 0x11B0, 0x0001, 0x0000, 0x4E71}, 0x10000 + 0x100},
	};
	for (const Case &c : lea) {
		SCOPED_TRACE(c.what);
		Start(c.words);
		regs.regs[8] = DATA;
		regs.regs[1] = 0x100;
		EXPECT_EQ(Run(), "");
		EXPECT_EQ(regs.regs[9], c.address);
		EXPECT_EQ(regs.pc, CODE + 2 * (c.words.size() - 1));
		EXPECT_EQ(regs.irc, 0x4E71);
	}
	Start({0x4857, 0x4E71}); // PEA (A7)
	EXPECT_EQ(Run(), "wl");
	EXPECT_EQ(Events()[0].address, STACK - 4);
	EXPECT_EQ(Long(STACK - 4), STACK);
	EXPECT_EQ(regs.regs[15], STACK - 4);
	EXPECT_EQ(regs.pc, CODE + 2);
	EXPECT_EQ(regs.irc, 0x4E71);
}

// JMP and JSR: PC and the instruction PC at the target; JSR pushes the
// address after itself. An odd target takes the address error with PC at
// the instruction, A7 and memory untouched.
TEST_F(Prefetch020Flow, Jumps)
{
	Start({0x4EBA, 0x0100}); // JSR (d16,PC)
	SetWord(CODE + 2 + 0x100, 0x4E71);
	EXPECT_EQ(Run(), "wl");
	EXPECT_EQ(Long(STACK - 4), CODE + 4);
	EXPECT_EQ(regs.regs[15], STACK - 4);
	EXPECT_EQ(regs.pc, CODE + 0x102);
	EXPECT_EQ(regs.instr_pc, CODE + 0x102);
	EXPECT_EQ(regs.irc, 0x4E71);

	Start({0x4EF9, 0x0000, 0x2000}); // JMP (xxx).L
	SetWord(DATA, 0x4E75);
	EXPECT_EQ(Run(), "");
	EXPECT_EQ(regs.pc, DATA);
	EXPECT_EQ(regs.instr_pc, DATA);
	EXPECT_EQ(regs.irc, 0x4E75);

	for (const uint16_t opcode : {0x4ED0, 0x4E90}) { // JMP (A0), JSR (A0)
		SCOPED_TRACE(opcode);
		Start({opcode});
		UserMode(0x7000);
		regs.regs[8] = DATA + 1;
		Run();
		ExpectOddTarget(DATA + 1, CODE);
		EXPECT_EQ(regs.usp, 0x7000u);
		EXPECT_EQ(Long(0x7000 - 4), 0u);
	}
}

// CHK.W: the upper bound first (N cleared), then the sign (N set), both as
// signed words; vector 6 with PC at the next instruction; Z, V and C kept.
TEST_F(Prefetch020Flow, CheckBounds)
{
	struct Case {
		uint32_t value;
		uint16_t bound;
		bool traps, n;
	};
	const Case cases[] = {
		{0xFFFF, 10, true, true},         // -1 below 0
		{11, 10, true, false},            // above the bound
		{10, 10, false, false},           // at the bound
		{0, 0, false, false},             // at both
		{0xFFFF, 0xFFFB, true, false},    // -1 above -5: the upper test first
		{0x7FFF0005, 10, false, false},   // the high word is not compared
		{0x00008000, 0x7FFF, true, true}, // -32768
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.value << " against " << c.bound);
		Start({0x41BC, c.bound, 0x4E71}); // CHK.W #bound,D0
		regs.regs[0] = c.value;
		regflags.nzvc = c.n ? 0x4101 : 0xC101; // N the opposite of the outcome, Z V C set
		Run();
		if (c.traps) {
			ExpectException(6, CODE + 4);
			EXPECT_EQ(regflags.nzvc, c.n ? 0xC101u : 0x4101u);
		} else {
			EXPECT_EQ(regs.pc, CODE + 4);
			EXPECT_EQ(regs.irc, 0x4E71);
			EXPECT_EQ(regflags.nzvc, 0xC101u);
		}
	}
	// A bound from memory, -(An) stepped by 2.
	Start({0x41A0, 0x4E71}); // CHK.W -(A0),D0
	regs.regs[8] = DATA;
	SetWord(DATA - 2, 4);
	regs.regs[0] = 3;
	EXPECT_EQ(Run(), "rw");
	EXPECT_EQ(Events()[0].address, DATA - 2);
	EXPECT_EQ(regs.regs[8], DATA - 2);
	EXPECT_EQ(regs.pc, CODE + 2);
}

// LINK.W and UNLK. LINK A7 pushes the decremented A7 (as LINK.L does).
TEST_F(Prefetch020Flow, LinkAndUnlink)
{
	Start({0x4E56, 0xFFF8, 0x4E71}); // LINK.W A6,#-8
	regs.regs[14] = 0x12345678;
	EXPECT_EQ(Run(), "wl");
	EXPECT_EQ(Long(STACK - 4), 0x12345678u);
	EXPECT_EQ(regs.regs[14], STACK - 4);
	EXPECT_EQ(regs.regs[15], STACK - 12);
	EXPECT_EQ(regs.pc, CODE + 4);
	EXPECT_EQ(regs.irc, 0x4E71);

	Start({0x4E57, 0xFFF8}); // LINK.W A7,#-8: the decremented A7 pushed
	Run();
	EXPECT_EQ(Long(STACK - 4), STACK - 4);
	EXPECT_EQ(regs.regs[15], STACK - 12);

	Start({0x4E5E, 0x4E71}); // UNLK A6
	regs.regs[14] = DATA;
	SetLong(DATA, 0xCAFEF00D);
	EXPECT_EQ(Run(), "rl");
	EXPECT_EQ(regs.regs[14], 0xCAFEF00Du);
	EXPECT_EQ(regs.regs[15], DATA + 4);
	EXPECT_EQ(regs.pc, CODE + 2);
	EXPECT_EQ(regs.irc, 0x4E71);

	Start({0x4E5F}); // UNLK A7
	SetLong(STACK, 0x00003000);
	Run();
	EXPECT_EQ(regs.regs[15], 0x3000u);
}

// RTS, RTD and RTR: the return address popped; an odd one takes the
// address error with PC at the instruction and A7 (and RTR's condition
// codes) as restored; RTR keeps the system byte.
TEST_F(Prefetch020Flow, Returns)
{
	Start({0x4E75}); // RTS
	SetLong(STACK, DATA);
	SetWord(DATA, 0x4E71);
	EXPECT_EQ(Run(), "rl");
	EXPECT_EQ(regs.pc, DATA);
	EXPECT_EQ(regs.instr_pc, DATA);
	EXPECT_EQ(regs.irc, 0x4E71);
	EXPECT_EQ(regs.regs[15], STACK + 4);

	Start({0x4E75});
	UserMode(0x7000);
	SetLong(0x7000, DATA + 1);
	Run();
	ExpectOddTarget(DATA + 1, CODE);
	EXPECT_EQ(regs.usp, 0x7004u);

	for (const uint16_t d : {0x0010, 0xFFF0}) { // RTD #16, RTD #-16
		SCOPED_TRACE(d);
		Start({0x4E74, d});
		SetLong(STACK, DATA);
		EXPECT_EQ(Run(), "rl");
		EXPECT_EQ(regs.pc, DATA);
		EXPECT_EQ(regs.regs[15], STACK + 4 + static_cast<uint32_t>(static_cast<int16_t>(d)));
	}
	Start({0x4E74, 0x0010});
	UserMode(0x7000);
	SetLong(0x7000, DATA + 1);
	Run();
	ExpectOddTarget(DATA + 1, CODE);
	EXPECT_EQ(regs.usp, 0x7014u);

	Start({0x4E77}); // RTR
	SetSr(0x2300);
	SetWord(STACK, 0xFF1F);
	SetLong(STACK + 2, DATA);
	EXPECT_EQ(Run(), "rw rl");
	m68k_compose_sr();
	EXPECT_EQ(regs.sr, 0x231F);
	EXPECT_EQ(regs.pc, DATA);
	EXPECT_EQ(regs.regs[15], STACK + 6);

	Start({0x4E77});
	UserMode(0x7000);
	SetWord(0x7000, 0x0004);
	SetLong(0x7002, DATA + 1);
	Run();
	ExpectOddTarget(DATA + 1, CODE);
	EXPECT_EQ(regs.usp, 0x7006u);
	EXPECT_EQ(regflags.nzvc & 0xC101, 0x4000u); // Z from the popped word
}

// RTE: SR, PC and the format word read; A7 past the frame of its format;
// a throwaway frame's SR applied first and the frame under it taken; an
// unknown format a format error with the frame left on the stack and SR
// kept; in
// user state a privilege violation, nothing read.
TEST_F(Prefetch020Flow, ReturnFromException)
{
	struct Case {
		uint16_t format;
		uint32_t size;
	};
	for (const Case c : {Case{0x0, 8}, Case{0x2, 12}, Case{0x9, 20}, Case{0xA, 32}, Case{0xB, 92}}) {
		SCOPED_TRACE(c.format);
		Start({0x4E73});
		SetWord(STACK, 0x0004);
		SetLong(STACK + 2, DATA);
		SetWord(STACK + 6, static_cast<uint16_t>(c.format << 12 | 0x008));
		SetWord(DATA, 0x4E71);
		regs.usp = 0x7000;
		EXPECT_EQ(Run(), "rw rl rw");
		EXPECT_EQ(regs.isp, STACK + c.size);
		EXPECT_EQ(regs.s, 0);
		EXPECT_EQ(regs.regs[15], 0x7000u);
		EXPECT_EQ(regflags.nzvc & 0xC101, 0x4000u);
		EXPECT_EQ(regs.pc, DATA);
		EXPECT_EQ(regs.instr_pc, DATA);
		EXPECT_EQ(regs.irc, 0x4E71);
	}

	Start({0x4E73}); // format 3
	SetWord(STACK, 0x0000);
	SetLong(STACK + 2, DATA);
	SetWord(STACK + 6, 0x3000);
	Run();
	ExpectException(14, CODE);
	EXPECT_EQ(regs.regs[15], STACK - 8);    // its format-0 frame below the kept frame
	EXPECT_EQ(Word(regs.regs[15]), 0x2700); // the SR it kept
	EXPECT_EQ(Word(STACK + 6), 0x3000);

	Start({0x4E73}); // an odd return address: the new SR and A7 in place
	SetWord(STACK, 0x2000);
	SetLong(STACK + 2, DATA + 1);
	Run();
	ExpectOddTarget(DATA + 1, CODE);
	EXPECT_EQ(regs.imask, 0);

	Start({0x4E73});
	UserMode(0x7000);
	Run();
	ExpectException(8, CODE);
	for (const Bus020Event &e : Events())
		EXPECT_FALSE(e.kind == 'r' && e.address >= 0x7000 && e.address < 0x7010) << std::hex << e.address;
	EXPECT_EQ(regs.usp, 0x7000u);
}

// The throwaway frame: its SR selects the stack of the frame under it, and
// both stack pointers end past their frames.
TEST_F(Prefetch020Flow, ReturnThroughAThrowawayFrame)
{
	// An interrupt taken in master state: the throwaway frame on the
	// interrupt stack, its SR with M set, the frame on the master stack.
	Start({0x4E73});
	regs.msp = 0x9000;
	SetWord(STACK, 0x3700);
	SetLong(STACK + 2, 0x4444);
	SetWord(STACK + 6, 0x1064);
	SetWord(0x9000, 0x0000);
	SetLong(0x9002, DATA);
	SetWord(0x9006, 0x0064);
	regs.usp = 0x7000;
	EXPECT_EQ(Run(), "rw rl rw rw rl rw");
	EXPECT_EQ(Events()[3].address, 0x9000u);
	EXPECT_EQ(regs.isp, STACK + 8);
	EXPECT_EQ(regs.msp, 0x9008u);
	EXPECT_EQ(regs.regs[15], 0x7000u);
	EXPECT_EQ(regs.pc, DATA);

	// On the master stack, a throwaway frame whose SR has M clear.
	Start({0x4E73});
	regs.msp = 0x9000;
	SetSr(0x3700);
	SetWord(0x9000, 0x2000);
	SetLong(0x9002, 0x4444);
	SetWord(0x9006, 0x1064);
	SetWord(STACK, 0x2700);
	SetLong(STACK + 2, DATA);
	SetWord(STACK + 6, 0x0064);
	EXPECT_EQ(Run(), "rw rl rw rw rl rw");
	EXPECT_EQ(regs.msp, 0x9008u);
	EXPECT_EQ(regs.regs[15], STACK + 8);
	EXPECT_EQ(regs.m, 0);
	EXPECT_EQ(regs.pc, DATA);
}

// Bcc, BRA and BSR: the target is PC + 2 + displacement, wrapping at 32
// bits; a branch not taken raises nothing whatever its displacement; an
// odd target faults with PC at the branch, BSR with nothing pushed.
TEST_F(Prefetch020Flow, Branches)
{
	Start({0x60FE}); // BRA.B *
	EXPECT_EQ(Run(), "");
	EXPECT_EQ(regs.pc, CODE);
	EXPECT_EQ(regs.instr_pc, CODE); // a relative branch leaves it
	EXPECT_EQ(regs.irc, 0x60FE);

	Start({0x6000, 0xE000}); // BRA.W to below zero
	EXPECT_EQ(Run(), "");
	EXPECT_EQ(regs.pc, CODE + 2 - 0x2000);

	Start({0x6711, 0x4E71}); // BEQ.B odd, not taken
	EXPECT_EQ(Run(), "");
	EXPECT_EQ(regs.pc, CODE + 2);
	EXPECT_EQ(regs.irc, 0x4E71);

	Start({0x6700, 0x0011, 0x4E71}); // BEQ.W odd, not taken
	Run();
	EXPECT_EQ(regs.pc, CODE + 4);
	EXPECT_EQ(regs.irc, 0x4E71);

	Start({0x6711});
	regflags.nzvc = 0x4000;
	Run();
	ExpectOddTarget(CODE + 0x13, CODE);

	struct Bsr {
		std::vector<uint16_t> words;
		uint32_t target, pushed;
	};
	for (const Bsr &b : {Bsr{{0x6110}, CODE + 0x12, CODE + 2}, Bsr{{0x6100, 0x0100}, CODE + 0x102, CODE + 4}}) {
		SCOPED_TRACE(b.words.size());
		Start(b.words);
		SetWord(b.target, 0x4E75);
		EXPECT_EQ(Run(), "wl");
		EXPECT_EQ(Long(STACK - 4), b.pushed);
		EXPECT_EQ(regs.regs[15], STACK - 4);
		EXPECT_EQ(regs.pc, b.target);
		EXPECT_EQ(regs.instr_pc, CODE);
		EXPECT_EQ(regs.irc, 0x4E75);
	}
	for (const std::vector<uint16_t> &words : {std::vector<uint16_t>{0x6111}, std::vector<uint16_t>{0x6100, 0x0101}}) {
		Start(words);
		UserMode(0x7000);
		Run();
		ExpectOddTarget(CODE + (words.size() == 1 ? 0x13 : 0x103), CODE);
		EXPECT_EQ(regs.usp, 0x7000u);
		EXPECT_EQ(Long(0x7000 - 4), 0u);
	}
}

// The steps the bus cannot order: the IRC fetch before PEA's and LINK's
// push and before LINK's and UNLK's register writes, JSR's push after PC
// and before the refill, BSR's push and RTS's pop through the stack
// page's bank (the other stack longs through the access set), CHK's PC
// before its tests and its IRC fetch only after them.
TEST(Prefetch020FlowSteps, InOrder)
{
	const struct {
		const char *file, *handler;
		std::vector<std::string> steps; // statements beginning so, in this order
	} handlers[] = {
		{"line4", "4850",
		 {"m68k_areg(7) = sp;", "regs.irc = m68k_irc_020(2);", "x_put_long(sp, address);", "regs.pc += 2;"}},
		{"line4", "4e50",
		 {"m68k_areg(7) = sp;", "const uint32_t value = m68k_areg(src_reg);", "const uint32_t displacement = m68k_iword_020(2);",
		  "regs.irc = m68k_irc_020(4);", "x_put_long(sp, value);", "m68k_areg(src_reg) = sp;",
		  "m68k_areg(7) = sp + sem_sext16(displacement);", "regs.pc += 4;"}},
		{"line4", "4e58",
		 {"uint32_t value = x_get_long(address);", "m68k_areg(7) = address + 4;", "regs.irc = m68k_irc_020(2);",
		  "m68k_areg(src_reg) = value;", "regs.pc += 2;"}},
		{"line4", "4e90",
		 {"if (target & 1)", "m68k_address_error_on_fetch(opcode, target);", "regs.pc = target;",
		  "regs.instr_pc = regs.pc;", "m68k_areg(7) = sp;", "x_put_long(sp, return_pc);",
		  "m68k_refill_prefetch_020();"}},
		{"line6", "6100",
		 {"const uint32_t displacement = m68k_iword_020(2);", "m68k_address_error(opcode, target, 0, 1, target);",
		  "m68k_areg(7) = stack;", "put_long(stack, return_address);", "regs.pc = target;",
		  "m68k_refill_prefetch_020();"}},
		{"line4", "4e75",
		 {"const uint32_t target = get_long(sp);", "m68k_areg(7) = sp + 4;", "m68k_address_error_on_fetch(opcode, target);",
		  "regs.pc = target;", "m68k_refill_prefetch_020();"}},
		{"line4", "4190",
		 {"const uint32_t bound = x_get_word(address);", "regs.pc += 2;", "if (value > static_cast<int16_t>(bound))",
		  "m68k_exception(6);", "if (value < 0)", "m68k_exception(6);", "regs.irc = m68k_irc_020(0);"}},
	};
	for (const auto &h : handlers) {
		SCOPED_TRACE(h.handler);
		const std::vector<std::string> body =
			Body(std::string("prefetch020_") + h.file + ".cpp", std::string("handler_prefetch020_") + h.handler);
		ASSERT_FALSE(body.empty());
		EXPECT_EQ(StepOrder(body, h.steps), "in order");
	}
}

} // namespace
