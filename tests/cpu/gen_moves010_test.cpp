// MOVES in the cycle-exact and prefetch 68010 tables: its rows, its bus
// order and times (the 68010's 18 cycles for a byte or word and 22 for a
// long, plus the operand's effective address time), the register rules of
// its two directions, the privilege violation and the address error of an
// odd word or long, whose status word names SFC or DFC as the function code.
// Each case runs on the cycle-exact handler and on its prefetch twin; the
// time of every form, on each of its paths, in the three 68010 tables.
#include "cpu/ce000_cases.h"
#include "cpu/fast020_bus.h"
#include "fast_handlers.h"

namespace {

using namespace ce000_cases;

constexpr uint32_t DATA = 0x2000;

// MOVES came with the 68010: seven memory modes in three sizes there,
// none on the 68000, in both 68000-class families.
TEST(Moves010Tables, RowsOnThe68010Only)
{
	for (const OpcodeTableEntry *table : {handler_table_ce000_68000, handler_table_prefetch000_68000})
		EXPECT_EQ(Rows(table, 0x0E00, 0x0EFF).size(), 0u);
	for (const OpcodeTableEntry *table : {handler_table_ce000_68010, handler_table_prefetch000_68010}) {
		const std::vector<OpcodeTableEntry> rows = Rows(table, 0x0E00, 0x0EFF);
		ASSERT_EQ(rows.size(), 21u);
		for (const OpcodeTableEntry &row : rows) {
			EXPECT_NE(row.handler, nullptr) << std::hex << row.opcode;
			EXPECT_EQ(Decoded()[row.opcode].mnemonic, MN_MOVES) << std::hex << row.opcode;
			// The extension word, and the address's words: (d16,An) and
			// (xxx).W one, (d8,An,Xn) its brief word, (xxx).L two.
			const int mode = (row.opcode >> 3) & 7, reg = row.opcode & 7;
			const int words = mode == 5 || mode == 6 || (mode == 7 && reg == 0) ? 1 : mode == 7 ? 2 : 0;
			EXPECT_EQ(row.length, 4 + 2 * words) << std::hex << row.opcode;
			EXPECT_EQ(row.branch, 0);
		}
	}
}

class Moves010Bus : public Line4Bus {
protected:
	static Case On68010(Case c)
	{
		c.table = handler_table_ce000_68010;
		return c;
	}
	void RunOn68010(std::vector<Case> cases)
	{
		for (Case &c : cases)
			c = On68010(std::move(c));
		RunCases(cases);
	}
	// SFC 1 and DFC 5, so a fault's status word tells them apart.
	static void Spaces()
	{
		regs.sfc = 1;
		regs.dfc = 5;
	}
};

// Every mode in both directions and the three sizes: the extension word's
// refill, the address's words, the internal time (10 for a byte or word,
// 14 for a long) while SFC or DFC goes out, the access, the end fetch.
TEST_F(Moves010Bus, SequencesAndTimesOfEveryMode)
{
	RunOn68010({
		{"MOVES.B (A0),D1: the low byte only", {0x0E10, 0x1000}, [] { Spaces(); regs.regs[8] = DATA; regs.regs[1] = 0x12345678; SetWord(DATA, 0xAB00); },
		 "P4 I10 rb S P6", 22, [] {
			 EXPECT_EQ(regs.regs[1], 0x123456ABu);
			 EXPECT_EQ(regs.pc, A + 4);
		 }},
		{"MOVES.B (A0),A1: sign-extended", {0x0E10, 0x9000}, [] { Spaces(); regs.regs[8] = DATA; SetWord(DATA, 0x8000); },
		 "P4 I10 rb S P6", 22, [] { EXPECT_EQ(regs.regs[9], 0xFFFFFF80u); }},
		{"MOVES.W D1,(A0)+", {0x0E58, 0x1800}, [] { Spaces(); regs.regs[8] = DATA; regs.regs[1] = 0xCAFE; },
		 "P4 I10 ww S P6", 22, [] {
			 EXPECT_EQ(Word(DATA), 0xCAFE);
			 EXPECT_EQ(regs.regs[8], DATA + 2);
		 }},
		{"MOVES.W (A0)+,A0: the load after the step", {0x0E58, 0x8000}, [] { Spaces(); regs.regs[8] = DATA; SetWord(DATA, 0x8001); },
		 "P4 I10 rw S P6", 22, [] { EXPECT_EQ(regs.regs[8], 0xFFFF8001u); }},
		{"MOVES.B D0,(A7)+ steps A7 by 2", {0x0E1F, 0x0800}, [] { Spaces(); regs.regs[15] = DATA; regs.regs[0] = 0x42; },
		 "P4 I10 wb S P6", 22, [] {
			 EXPECT_EQ(Word(DATA), 0x4200);
			 EXPECT_EQ(regs.regs[15], DATA + 2);
		 }},
		{"MOVES.L A0,-(A0): A0's start value", {0x0EA0, 0x8800}, [] { Spaces(); regs.regs[8] = DATA; },
		 "P4 I2 I14 ww ww S P6", 32, [] {
			 EXPECT_EQ(Word(DATA - 4), DATA >> 16);
			 EXPECT_EQ(Word(DATA - 2), DATA & 0xFFFF);
			 EXPECT_EQ(regs.regs[8], DATA - 4);
		 }},
		{"MOVES.W (d16,A0),A2", {0x0E68, 0xA000, 0x0010}, [] { Spaces(); regs.regs[8] = DATA - 0x10; SetWord(DATA, 0x1234); },
		 "P4 P6 I10 rw S P8", 26, [] {
			 EXPECT_EQ(regs.regs[10], 0x1234u);
			 EXPECT_EQ(regs.pc, A + 6);
		 }},
		{"MOVES.B D0,(4,A0,D1.W)", {0x0E30, 0x0800, 0x1004}, [] { Spaces(); regs.regs[8] = DATA; regs.regs[1] = 2; regs.regs[0] = 0x77; },
		 "P4 I2 P6 I10 wb S P8", 28, [] { EXPECT_EQ(Word(DATA + 6), 0x7700); }},
		{"MOVES.L (xxx).W,D3", {0x0EB8, 0x3000, DATA}, [] { Spaces(); SetWord(DATA, 0x1122); SetWord(DATA + 2, 0x3344); },
		 "P4 P6 I14 rw rw S P8", 34, [] { EXPECT_EQ(regs.regs[3], 0x11223344u); }},
		{"MOVES.W D2,(xxx).L", {0x0E79, 0x2800, 0x0000, DATA}, [] { Spaces(); regs.regs[2] = 0xBEEF; },
		 "P4 P6 P8 I10 ww S P10", 30, [] {
			 EXPECT_EQ(Word(DATA), 0xBEEF);
			 EXPECT_EQ(regs.pc, A + 8);
		 }},
		{"MOVES.L (A0),D0", {0x0E90, 0x0000}, [] { Spaces(); regs.regs[8] = DATA; SetWord(DATA, 0xDEAD); SetWord(DATA + 2, 0xF00D); },
		 "P4 I14 rw rw S P6", 30, [] {
			 EXPECT_EQ(regs.regs[0], 0xDEADF00Du);
			 EXPECT_EQ(instr_base_cycles, 30);
		 }},
	});
}

// In user mode the privilege violation comes first: no access, no word of
// the instruction taken, the frame's PC the MOVES. An odd word or long takes
// the address error before An steps, with the PC one word past an ordinary
// operand's and the function code of SFC (a read) or DFC (a write).
TEST_F(Moves010Bus, PrivilegeViolationAndAddressErrors)
{
	constexpr uint32_t FRAME = 0x8000 - 58; // the format 8 frame
	RunOn68010({
		{"MOVES.W D1,(A0) in user mode", {0x0E50, 0x1800}, [] { UserMode(); regs.regs[8] = DATA; regs.regs[1] = 0xCAFE; SetVector(8, 0x3000); },
		 "", 0, [] {
			 EXPECT_EQ(regs.pc, 0x3000u);
			 EXPECT_EQ(Word(DATA), 0);
			 EXPECT_EQ(Word(0x8000 - 8 + 2) << 16 | Word(0x8000 - 8 + 4), A) << "the frame's PC";
			 EXPECT_EQ(Word(0x8000 - 8 + 6), 0x0020) << "format 0, vector 8";
		 }},
		{"MOVES.W (A0)+,D0 at an odd address", {0x0E58, 0x0000}, [] { Spaces(); regs.regs[8] = DATA + 1; SetVector(3, 0x3000); },
		 "P4 I10", 0, [] {
			 ExpectAddressError(A + 4, DATA + 1, 0, 0x0E58);
			 EXPECT_EQ(regs.regs[8], DATA + 1);
			 EXPECT_EQ(Word(FRAME + 6), 0x800C) << "format 8, vector 3";
			 EXPECT_EQ(Word(FRAME + 8), 0x1101) << "SSW: DF, RW, SFC's 1";
		 }},
		{"MOVES.L D0,-(A0) at an odd address", {0x0EA0, 0x0800}, [] { Spaces(); regs.regs[8] = DATA + 5; SetVector(3, 0x3000); },
		 "P4 I2 I14", 0, [] {
			 ExpectAddressError(A + 6, DATA + 1, 1, 0x0EA0);
			 EXPECT_EQ(regs.regs[8], DATA + 5);
			 EXPECT_EQ(Word(FRAME + 8), 0x0005) << "SSW: a write, DFC's 5";
		 }},
	});
}

// The time of every form in each 68010 table, in both directions, and the
// time its privilege violation and its address error leave with. On the
// 68010's bus (the cycle-exact and prefetch tables) it is the published one:
// 18 cycles for a byte or word, 22 for a long, plus the operand's effective
// address time (a word's: (An) and (An)+ 4, -(An) 6, (d16,An) and (xxx).W 8,
// (d8,An,Xn) 10, (xxx).L 12; a long's 4 more). The fast table counts a read
// and a write of the operand (4 a word), -(An) twice (4 more) and a brief
// index word (2 more). Each handler declares its time on every path; the
// cycle-exact one takes it as bus and internal cycles and returns 0, the
// prefetch and fast ones return it, on the exception paths too (the fast
// mode has no address error: it makes an odd access as it is).
class Moves010Times : public Fast020Handlers {
protected:
	struct Form {
		uint16_t low;                 // the mode and register bits of the opcode
		std::vector<uint16_t> words;  // the address's words after the extension word
		uint32_t a0;                  // A0 before the instruction
		int ea_time;                  // the effective address time of a word
		int fast_terms;               // -(An) 4, a brief index 2
	};
	enum class Path { Made, User, Odd };
	// The instruction placed for `table`'s family, in supervisor mode (or
	// user mode), A0 as the form wants it (+1 for an odd operand), D0 the
	// index (0), D1 the register moved; vectors 3 and 8 at HANDLER.
	void Start(const OpcodeTableEntry *table, const std::vector<uint16_t> &words, const Form &f, Path path)
	{
		if (table == handler_table_fast_68010) {
			PlaceFast(words);
		} else {
			Place(words);
			regs.pc_access_mode = 1;
		}
		current_cpu_config.cpu_model = 68010;
		for (const int vector : {3, 8})
			Memory_StoreBE32(AtariMemory + 4 * vector, HANDLER);
		regs.isp = regs.regs[15] = STACK;
		regs.usp = USTACK;
		regs.sfc = regs.dfc = 5;
		regs.regs[8] = f.a0 + (path == Path::Odd ? 1 : 0);
		regs.regs[1] = 0x12345678;
		regs.s = 1;
		if (path == Path::User) {
			regs.sr = 0x0000;
			m68k_unpack_sr();
			regs.regs[15] = USTACK;
		}
	}
	static constexpr uint32_t HANDLER = 0x3000, STACK = 0x8000, USTACK = 0x6000;
};

TEST_F(Moves010Times, EveryFormHoldsItsTimeInEveryTableOnEveryPath)
{
	const Form forms[] = {
		{0x10, {}, DATA, 4, 0},
		{0x18, {}, DATA, 4, 0},
		{0x20, {}, DATA + 4, 6, 4},
		{0x28, {0x0010}, DATA - 0x10, 8, 0},
		{0x30, {0x0004}, DATA - 4, 10, 2}, // (4,A0,D0.W)
		{0x38, {DATA}, 0, 8, 0},
		{0x39, {0x0000, DATA}, 0, 12, 0},
	};
	const OpcodeTableEntry *const tables[] = {handler_table_ce000_68010, handler_table_prefetch000_68010,
	                                         handler_table_fast_68010};
	for (const Form &f : forms)
		for (const int size : {0, 1, 2})
			for (const uint16_t extension : {0x1000, 0x1800}) { // MOVES <ea>,D1 and MOVES D1,<ea>
				const uint16_t opcode = static_cast<uint16_t>(0x0E00 | size << 6 | f.low);
				const bool is_long = size == 2;
				const uint32_t published = (is_long ? 22 : 18) + f.ea_time + (is_long ? 4 : 0);
				const uint32_t fast = (is_long ? 16 : 8) + f.fast_terms;
				std::vector<uint16_t> words = {opcode, extension};
				words.insert(words.end(), f.words.begin(), f.words.end());
				// An absolute address made odd for the address error.
				std::vector<uint16_t> odd_words = words;
				if (f.a0 == 0)
					odd_words.back() |= 1;
				for (const Path path : {Path::Made, Path::User, Path::Odd}) {
					if (path == Path::Odd && size == 0)
						continue;
					for (const OpcodeTableEntry *table : tables) {
						const bool cycle_exact = table == handler_table_ce000_68010;
						const bool is_fast = table == handler_table_fast_68010;
						SCOPED_TRACE(testing::Message()
						             << std::hex << opcode << " " << extension << std::dec
						             << (path == Path::User ? ", user mode" : path == Path::Odd ? ", odd" : "")
						             << (cycle_exact ? ", cycle-exact" : is_fast ? ", fast" : ", prefetch"));
						const OpcodeTableEntry *row = RowFor(table, opcode);
						ASSERT_NE(row, nullptr);
						Start(table, path == Path::Odd ? odd_words : words, f, path);
						Run(row->handler);
						const uint32_t declared = is_fast ? fast : published;
						EXPECT_EQ(static_cast<uint32_t>(instr_base_cycles), declared);
						EXPECT_EQ(Result(), cycle_exact ? 0 : declared * 256) << "returned";
						if (cycle_exact && path == Path::Made) {
							EXPECT_EQ(Cycles(), published) << "the bus and internal cycles";
						}
						// The exception paths end in their handler, the others past the instruction.
						const bool exception = path == Path::User || (path == Path::Odd && !is_fast);
						if (exception) {
							EXPECT_EQ(regs.pc, HANDLER);
						} else if (is_fast) {
							EXPECT_EQ(Moved(), static_cast<long>(2 * words.size()));
						} else {
							EXPECT_EQ(regs.pc, CODE + 2 * words.size());
						}
					}
				}
			}
}

} // namespace
