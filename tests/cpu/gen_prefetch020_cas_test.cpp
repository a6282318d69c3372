// CAS, CAS2 and MOVES of the prefetch 68020 table, run on the recording
// bus: the comparison and what each outcome writes (the 68020 writes
// nothing when CAS's comparison fails), the register fields of the
// extension words, the address-register steps, the counts, the privilege
// test of MOVES, and, through a faulting bank, which steps come before a
// write: CAS's write follows the IRC fetch, CAS2's and MOVES' precede it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_bank.h"
#include "generated_output.h"
#include "prefetch020_bus.h"

namespace {

constexpr uint32_t VECTORS = 0x4000, STACK = 0x8000, DATA = 0x2000;
constexpr uint16_t NEXT = 0x4E71; // the word after the instruction under test
constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C;
constexpr int D0 = 0, D1 = 1, D2 = 2, D3 = 3, A0 = 8, A1 = 9, A7 = 15;

class Cas020 : public Prefetch020Bus {
protected:
	// The instruction's words, then NEXT; every vector leads to VECTORS +
	// 4 x its number, the supervisor stack at STACK; supervisor state.
	static void Start(std::vector<uint16_t> words, uint32_t at = CODE)
	{
		PlaceWithNop(words, at);
		PointVectors(VECTORS, STACK);
	}
};

constexpr uint32_t kAt[] = {Prefetch020Bus::CODE, Prefetch020Bus::CODE + 2};

// CAS extension word: Du in bits 8-6, Dc in bits 2-0.
constexpr uint16_t CasExt(int du, int dc) { return static_cast<uint16_t>(du << 6 | dc); }

// CAS: the operand compared with Dc (N, Z, V, C of m - Dc, X kept); equal,
// Du written; different, m loaded into Dc at the size and nothing written.
TEST_F(Cas020, CompareAndSwap)
{
	struct Case {
		const char *what;
		uint16_t opcode, extension;
		std::vector<Reg> in;
		uint32_t memory;             // the long at DATA before
		std::string accesses;
		std::vector<Reg> out;
		uint32_t memory_after, nzvc;
	};
	const Case cases[] = {
		{"CAS.B D1,D2,(A0) equal", 0x0AD0, CasExt(2, 1), {{A0, DATA}, {D1, 0xFFFFFF12}, {D2, 0x00000034}},
		 0x12AABBCC, "rb wb", {{D1, 0xFFFFFF12}}, 0x34AABBCC, Z},
		{"CAS.B D1,D2,(A0) different", 0x0AD0, CasExt(2, 1), {{A0, DATA}, {D1, 0xFFFFFF13}, {D2, 0x00000034}},
		 0x12AABBCC, "rb", {{D1, 0xFFFFFF12}}, 0x12AABBCC, N | C},
		{"CAS.W memory 1, Dc 2", 0x0CD0, CasExt(2, 1), {{A0, DATA}, {D1, 0xABCD0002}}, 0x0001FFFF, "rw",
		 {{D1, 0xABCD0001}}, 0x0001FFFF, N | C},
		{"CAS.L D0,D0,(A0) equal", 0x0ED0, CasExt(0, 0), {{A0, DATA}, {D0, 0x80000000}}, 0x80000000, "rl wl",
		 {{D0, 0x80000000}}, 0x80000000, Z},
		{"CAS.L D1,D2,(A0) different", 0x0ED0, CasExt(2, 1), {{A0, DATA}, {D1, 0x7FFFFFFF}}, 0x80000000, "rl",
		 {{D1, 0x80000000}}, 0x80000000, V},
		{"CAS.B D1,D2,(A7)+ steps A7 by 2", 0x0ADF, CasExt(2, 1), {{A7, DATA}, {D1, 0x12}, {D2, 0x56}}, 0x12000000,
		 "rb wb", {{A7, DATA + 2}}, 0x56000000, Z},
		{"CAS.W D1,D2,-(A0)", 0x0CE0, CasExt(2, 1), {{A0, DATA + 2}, {D1, 0x1234}, {D2, 0x5678}}, 0x12340000,
		 "rw ww", {{A0, DATA}}, 0x56780000, Z},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Start({c.opcode, c.extension});
		SetRegs(c.in);
		SetLong(DATA, c.memory);
		regflags.x = 0x100;
		EXPECT_EQ(Run(), c.accesses);
		for (const Bus020Event &e : Events())
			EXPECT_EQ(e.address, DATA);
		ExpectRegs(c.out);
		EXPECT_EQ(Long(DATA), c.memory_after);
		EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.nzvc);
		EXPECT_EQ(regflags.x, 0x100u);
		ExpectPast(CODE, 4);
	}
}

// CAS in every mode: the address (the extension words after the CAS word,
// the indexed one from PC + 4), PC past every word, the count of its read
// and one write (the write counted on both paths): 8 for a byte or word,
// 16 for a long, 2 more for -(An).
TEST_F(Cas020, ModesAndCounts)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words; // after the opcode and the CAS word
		uint16_t mode;
		uint32_t address;
		int length;
	};
	const Case cases[] = {
		{"(A0)", {}, 0x10, DATA, 4},
		{"(A0)+", {}, 0x18, DATA, 4},
		{"-(A0)", {}, 0x20, DATA - 4, 4},
		{"(d16,A0)", {0x0010}, 0x28, DATA + 0x10, 6},
		{"(d8,A0,D3.W) brief", {0x3008}, 0x30, DATA + 0x100 + 8, 6},
		{"(d8,A0,D3.L) full, word displacement", {0x3920, 0x0020}, 0x30, DATA + 0x100 + 0x20, 8},
		{"(xxx).W", {0x2222}, 0x38, 0x2222, 6},
		{"(xxx).L", {0x0000, 0x2444}, 0x39, 0x2444, 8},
	};
	const struct {
		uint16_t size_bits;
		int bytes, cycles;
	} sizes[] = {{0x0AC0, 1, 8}, {0x0CC0, 2, 8}, {0x0EC0, 4, 16}};
	for (const auto &s : sizes)
		for (const Case &c : cases)
			for (const uint32_t at : kAt) {
				const bool predecrement = c.mode == 0x20;
				const uint32_t address = predecrement ? DATA - s.bytes : c.address;
				SCOPED_TRACE(std::string(c.what) + " size " + std::to_string(s.bytes) + " at " + Hex(at));
				std::vector<uint16_t> words = {static_cast<uint16_t>(s.size_bits | c.mode), CasExt(2, 1)};
				words.insert(words.end(), c.words.begin(), c.words.end());
				Start(words, at);
				SetRegs({{A0, DATA}, {D1, 0}, {D2, 0xFFFFFFFF}, {D3, 0x100}});
				Run();
				ASSERT_EQ(Events().size(), 2u);
				EXPECT_EQ(Events()[0].address, address);
				EXPECT_EQ(Events()[1].kind, 'w');
				EXPECT_EQ(Events()[1].address, address);
				ExpectPast(at, c.length);
				EXPECT_EQ(Cycles(), s.cycles + (predecrement ? 2 : 0));
			}
}

// CAS2: both operands always read, the second compared only when the
// first is equal, the flags those of the last comparison; both equal,
// Du1 then Du2 written; else Dc2 then Dc1 loaded (a shared register keeps
// m1); 12 cycles whatever happens.
TEST_F(Cas020, CompareAndSwapTwo)
{
	// CAS2 extension word: Rn (0-7 Dn, 8-15 An) in bits 15-12, Du, Dc.
	auto ext = [](int rn, int du, int dc) { return static_cast<uint16_t>(rn << 12 | du << 6 | dc); };
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		std::vector<Reg> in;
		uint32_t m1, m2;             // the longs at DATA and DATA + 0x10
		std::string accesses;
		std::vector<Reg> out;
		uint32_t m1_after, m2_after, nzvc;
	};
	const Case cases[] = {
		{"CAS2.W first different", {0x0CFC, ext(A0, D2, D0), ext(A1, D3, D1)},
		 {{A0, DATA}, {A1, DATA + 0x10}, {D0, 0xAAAA0002}, {D1, 0xBBBB0005}}, 0x00010000, 0x00050000, "rw rw",
		 {{D0, 0xAAAA0001}, {D1, 0xBBBB0005}}, 0x00010000, 0x00050000, N | C},
		{"CAS2.W second different", {0x0CFC, ext(A0, D2, D0), ext(A1, D3, D1)},
		 {{A0, DATA}, {A1, DATA + 0x10}, {D0, 0xAAAA0001}, {D1, 0xBBBB0005}}, 0x00010000, 0x00060000, "rw rw",
		 {{D0, 0xAAAA0001}, {D1, 0xBBBB0006}}, 0x00010000, 0x00060000, 0},
		{"CAS2.L both equal, addresses from data registers", {0x0EFC, ext(D2, D0, D0), ext(D3, D1, D1)},
		 {{D2, DATA}, {D3, DATA + 0x10}, {D0, 7}, {D1, 9}}, 7, 9, "rl rl wl wl", {{D0, 7}, {D1, 9}}, 7, 9, Z},
		{"CAS2.L both equal, writes Du1 then Du2", {0x0EFC, ext(A0, D2, D0), ext(A1, D3, D1)},
		 {{A0, DATA}, {A1, DATA + 0x10}, {D0, 7}, {D1, 9}, {D2, 0x11}, {D3, 0x22}}, 7, 9, "rl rl wl wl", {},
		 0x11, 0x22, Z},
		{"CAS2.L same address: memory ends with Du2", {0x0EFC, ext(A0, D2, D0), ext(A1, D3, D1)},
		 {{A0, DATA}, {A1, DATA}, {D0, 7}, {D1, 7}, {D2, 0x11}, {D3, 0x22}}, 7, 0, "rl rl wl wl", {}, 0x22, 0, Z},
		{"CAS2.L shared Dc keeps m1", {0x0EFC, ext(A0, D2, D0), ext(A1, D3, D0)},
		 {{A0, DATA}, {A1, DATA + 0x10}, {D0, 1}}, 5, 6, "rl rl", {{D0, 5}}, 5, 6, 0},
	};
	for (const uint32_t at : kAt)
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.what) + " at " + Hex(at));
			Start(c.words, at);
			SetRegs(c.in);
			SetLong(DATA, c.m1);
			SetLong(DATA + 0x10, c.m2);
			regflags.x = 0x100;
			EXPECT_EQ(Run(), c.accesses);
			ExpectRegs(c.out);
			EXPECT_EQ(Long(DATA), c.m1_after);
			EXPECT_EQ(Long(DATA + 0x10), c.m2_after);
			EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.nzvc);
			EXPECT_EQ(regflags.x, 0x100u);
			ExpectPast(at, 6);
			EXPECT_EQ(Cycles(), 12);
		}
}

// MOVES: the memory access of MOVE (SFC and DFC not consulted), the
// register taken before any step, a load after it (An whole,
// sign-extended); the count of a read and a write, -(An) 4 more.
TEST_F(Cas020, Moves)
{
	struct Case {
		const char *what;
		uint16_t opcode, extension;
		std::vector<Reg> in;
		std::string accesses;
		uint32_t address;
		std::vector<Reg> out;
		uint32_t memory_after; // the long at DATA - 4
		int cycles;
	};
	const Case cases[] = {
		{"MOVES.B (A0),A1", 0x0E10, 0x9000, {{A0, DATA - 4}}, "rb", DATA - 4, {{A1, 0xFFFFFF80}}, 0x80FF0000, 8},
		{"MOVES.B (A0),D1", 0x0E10, 0x1000, {{A0, DATA - 4}, {D1, 0x12345678}}, "rb", DATA - 4, {{D1, 0x12345680}},
		 0x80FF0000, 8},
		{"MOVES.W A0,-(A0)", 0x0E60, 0x8800, {{A0, DATA - 2}}, "ww", DATA - 4, {{A0, DATA - 4}}, 0x1FFE0000, 12},
		{"MOVES.L (A0)+,A0", 0x0E98, 0x8000, {{A0, DATA - 4}}, "rl", DATA - 4, {{A0, 0x80FF0000}}, 0x80FF0000, 16},
		{"MOVES.L D0,-(A1)", 0x0EA1, 0x0800, {{A1, DATA}, {D0, 0xCAFEF00D}}, "wl", DATA - 4, {{A1, DATA - 4}},
		 0xCAFEF00D, 20},
		{"MOVES.B D0,(A7)+", 0x0E1F, 0x0800, {{A7, DATA - 4}, {D0, 0x12}}, "wb", DATA - 4, {{A7, DATA - 2}},
		 0x12FF0000, 8},
		{"MOVES.W (d16,A0),D1", 0x0E68, 0x1000, {{A0, DATA - 0x14}, {D1, 0xFFFFFFFF}}, "rw", DATA - 4,
		 {{D1, 0xFFFF80FF}}, 0x80FF0000, 8},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const bool d16 = (c.opcode & 0x38) == 0x28;
		std::vector<uint16_t> words = {c.opcode, c.extension};
		if (d16)
			words.push_back(0x0010);
		Start(words);
		SetRegs(c.in);
		regs.sfc = regs.dfc = 3;
		SetLong(DATA - 4, 0x80FF0000);
		EXPECT_EQ(Run(), c.accesses);
		ASSERT_EQ(Events().size(), 1u);
		EXPECT_EQ(Events()[0].address, c.address);
		ExpectRegs(c.out);
		EXPECT_EQ(Long(DATA - 4), c.memory_after);
		ExpectPast(CODE, d16 ? 6 : 4);
		EXPECT_EQ(Cycles(), c.cycles);
	}
}

// MOVES in user state: the privilege violation before the extension word
// is read, PC at the instruction, nothing changed; the form's count.
TEST_F(Cas020, MovesIsPrivileged)
{
	const struct {
		uint16_t opcode;
		int cycles;
	} cases[] = {{0x0E10, 8}, {0x0E60, 12}, {0x0E90, 16}, {0x0EA0, 20}};
	for (const auto &c : cases) {
		SCOPED_TRACE(Hex(c.opcode));
		Start({c.opcode, 0x0800});
		regs.s = 0;
		regs.usp = DATA;
		m68k_areg(7) = DATA;
		m68k_areg(0) = DATA;
		Run();
		EXPECT_EQ(regs.pc, VECTORS + 4 * 8);
		EXPECT_EQ(Long(STACK - 6), CODE); // the stacked PC
		EXPECT_EQ(m68k_areg(0), DATA);
		EXPECT_EQ(regs.usp, DATA);
		for (const Bus020Event &e : Events())
			EXPECT_FALSE(e.address >= DATA - 4 && e.address < DATA + 4) << "an access of the operand";
		EXPECT_EQ(Cycles(), c.cycles);
	}
}

// What a fault of a write finds: CAS's write follows the flags, the IRC
// fetch and An's step (PC still at the instruction, or past an indexed
// operand's words); CAS2's second write finds the first done and IRC not
// fetched; MOVES' write finds An stepped and IRC not fetched.
TEST_F(Cas020, WriteFaults)
{
	struct Case {
		const char *what;
		std::vector<uint16_t> words;
		std::vector<Reg> in, out;
		uint32_t nzvc;
		bool irc_updated;
		uint32_t pc;
		bool first_written; // CAS2: Du1 (0x1111) at DATA
	};
	const Case cases[] = {
		{"CAS.L D1,D2,(A0)+", {0x0ED8, CasExt(2, 1)}, {{A0, 0x30000}}, {{A0, 0x30004}}, Z, true, 0, false},
		{"CAS.W D1,D2,(d8,A0,D3.W)", {0x0CF0, CasExt(2, 1), 0x3000}, {{A0, 0x30000}}, {}, Z, true, 6, false},
		{"CAS2.W second write", {0x0CFC, 0x8080, 0x90C1}, {{A0, DATA}, {A1, 0x30000}, {D2, 0x1111}}, {}, Z, false, 0,
		 true},
		{"MOVES.L D0,(A0)+", {0x0E98, 0x0800}, {{A0, 0x30000}}, {{A0, 0x30004}}, V | C, false, 0, false},
		{"MOVES.W D0,-(A0)", {0x0E60, 0x0800}, {{A0, 0x30002}}, {{A0, 0x30000}}, V | C, false, 0, false},
	};
	MemoryBank *const plain = MemoryBankMap[2];
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		MemoryBankMap[3] = plain;
		Start(c.words);
		SetRegs({{D0, 0}, {D1, 0}, {D3, 0}});
		SetRegs(c.in);
		SetLong(DATA, 0);
		fault_bank::Install(3, fault_bank::Faults::Writes);
		regflags.nzvc = V | C;
		Run();
		EXPECT_TRUE(Faulted());
		ExpectRegs(c.out);
		EXPECT_EQ(regflags.nzvc & (N | Z | V | C), c.nzvc);
		EXPECT_EQ(regs.irc, c.irc_updated ? NEXT : c.words[0]);
		EXPECT_EQ(regs.pc, CODE + c.pc);
		if (c.first_written) {
			EXPECT_EQ(Word(DATA), 0x1111);
		}
	}
}

} // namespace
