// The generated cycle-exact 68000/68010 tables: rows, shared handlers, and
// the bus sequences, cycle counts and results of the handlers of opcodes
// 0x0000-0x3FFF, run on a recording bus.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ce000_handlers.h"
#include "cpu/handlertable.h"
#include "cpu/faults.h"
#include "cpu/m68kcore.h"
#include "cpu/readcpu.h"
#include "cpu/recording_bus.h"
#include "table_rows.h"

namespace {

using table_rows::Decoded;
using table_rows::Rows;
using table_rows::RowFor;

// MOVE.L has one row per pair of modes, so an opcode with register numbers in it, such as 0x2318,
// has to be resolved by RowFor to the row of its form. RunCase stops on a null result; the callers
// that hand the result straight to Run count on the row being there.
cpuop_func HandlerFor(uint32_t opcode, const OpcodeTableEntry *table = handler_table_ce000_68000)
{
	const OpcodeTableEntry *row = RowFor(table, opcode);
	return row != nullptr ? row->handler : nullptr;
}

// Tables

TEST(Ce000Tables, RowsAreSortedEndedAndCountedPerLevel)
{
	const struct {
		const OpcodeTableEntry *table;
		size_t rows;
		uint16_t last;
	} cases[] = {
		{handler_table_ce000_68000, 1541, 0xE7F9},
		{handler_table_ce000_68010, 1573, 0xE7F9}, // 1552 and the 21 of MOVES, which came with the 68010
	};
	for (const auto &c : cases) {
		const std::vector<OpcodeTableEntry> rows = Rows(c.table);
		EXPECT_EQ(rows.size(), c.rows);
		ASSERT_FALSE(rows.empty());
		EXPECT_EQ(rows.back().opcode, c.last);
		// The comparison is strict, so it rules out duplicate opcodes as well as a wrong order.
		for (size_t i = 1; i < rows.size(); i++)
			EXPECT_LT(rows[i - 1].opcode, rows[i].opcode);
		// The first 68020 extension position: 4 in the indexed rows of 0x4000
		// and up, 2 in JMP's and JSR's indexed rows, 0 elsewhere.
		const struct {
			uint16_t opcode;
			int8_t disp1;
		} positions[] = {
			{0x41F0, 4}, {0x41FB, 4}, {0xD0B0, 4}, {0x4CF0, 4}, {0x4EB0, 2}, {0x4EFB, 2},
			{0x41D0, 0}, {0x2030, 0}, {0x0030, 0}, {0x6000, 0},
		};
		for (const auto &p : positions)
			for (const OpcodeTableEntry &row : rows)
				if (row.opcode == p.opcode) {
					EXPECT_EQ(row.disp1, p.disp1) << std::hex << p.opcode;
				}
		for (const OpcodeTableEntry &row : rows) {
			// No row has a second extension position, not even MOVE between two indexed operands.
			// The longest rows are those of MOVE.L with two long operands in the instruction: 2 +
			// 4 + 4 = 10 bytes.
			EXPECT_EQ(row.disp2, 0);
			EXPECT_GE(row.length, 2);
			EXPECT_LE(row.length, 10);
		}
	}
}

// Rows per opcode line as far as the families are generated: the same
// handlers in both tables, and MOVES (0x0E00-0x0EFF) in the 68010's alone,
// which came with the 68010: 21 rows more in line 0 there.
TEST(Ce000Tables, GeneratedLinesAreSharedByBothLevels)
{
	const struct {
		uint32_t first, last;
		size_t rows, rows_010;
	} ranges[] = {
		{0x0000, 0x0FFF, 223, 244},
		{0x1000, 0x1FFF, 88, 88},   // MOVE.B
		{0x2000, 0x2FFF, 108, 108}, // MOVE.L: 12 sources x 8 destinations; MOVEA.L 12
		{0x3000, 0x3FFF, 108, 108}, // MOVE.W, MOVEA.W
	};
	// The MOVES rows are kept out of the 68010 list, since they would shift it against the 68000
	// list and the comparison below goes by index.
	const auto moves = [](const OpcodeTableEntry &row) { return row.opcode >= 0x0E00 && row.opcode <= 0x0EFF; };
	const std::vector<OpcodeTableEntry> a = Rows(handler_table_ce000_68000), b = Rows(handler_table_ce000_68010);
	for (const auto &r : ranges) {
		std::vector<OpcodeTableEntry> ra, rb;
		size_t rows_010 = 0;
		for (const OpcodeTableEntry &row : a)
			if (row.opcode >= r.first && row.opcode <= r.last)
				ra.push_back(row);
		for (const OpcodeTableEntry &row : b)
			if (row.opcode >= r.first && row.opcode <= r.last) {
				rows_010++;
				if (moves(row))
					EXPECT_NE(row.handler, nullptr) << std::hex << row.opcode;
				else
					rb.push_back(row);
			}
		// These sizes must be asserted, not just expected: the loop below uses one index for both
		// vectors and would run past the end of a shorter one.
		ASSERT_EQ(ra.size(), r.rows) << std::hex << r.first;
		ASSERT_EQ(rows_010, r.rows_010) << std::hex << r.first;
		ASSERT_EQ(rb.size(), r.rows) << std::hex << r.first;
		for (size_t i = 0; i < ra.size(); i++) {
			EXPECT_EQ(ra[i].opcode, rb[i].opcode);
			EXPECT_EQ(ra[i].handler, rb[i].handler) << std::hex << ra[i].opcode;
			EXPECT_EQ(ra[i].length, rb[i].length);
			EXPECT_EQ(ra[i].branch, 0);
			EXPECT_NE(ra[i].handler, nullptr) << std::hex << ra[i].opcode;
			EXPECT_FALSE(moves(ra[i])) << std::hex << ra[i].opcode;
		}
	}
}

// Membership of the immediate, bit and MOVEP families: per base opcode
// range, how many handlers stand there.
TEST(Ce000Tables, FamilyMembership)
{
	const struct {
		const char *what;
		std::vector<std::pair<uint32_t, uint32_t>> ranges;
		// The 73 are 11 dynamic and 10 static BTST forms, the static one having no immediate
		// operand, 8 forms each of BCHG, BCLR and BSET in both kinds (48), and 4 of MOVEP.
		size_t handlers;
	} cases[] = {
		// six instructions x three sizes x eight modes, plus the six CCR/SR forms
		{"immediates", {{0x0000, 0x00FF}, {0x0200, 0x02FF}, {0x0400, 0x04FF}, {0x0600, 0x06FF},
		                {0x0A00, 0x0AFF}, {0x0C00, 0x0CFF}}, 150},
		// dynamic and static bit instructions plus MOVEP
		{"bits and MOVEP", {{0x0100, 0x01FF}, {0x0800, 0x08FF}}, 73},
	};
	const std::vector<OpcodeTableEntry> rows = Rows(handler_table_ce000_68000);
	for (const auto &c : cases) {
		size_t n = 0;
		// The ranges of a case do not overlap, so a row adds at most 1 to the count.
		for (const OpcodeTableEntry &row : rows)
			for (const auto &[first, last] : c.ranges)
				n += row.opcode >= first && row.opcode <= last;
		EXPECT_EQ(n, c.handlers) << c.what;
	}
	// These are the forms that take the place of an ordinary mode: CCR and SR stand where an
	// immediate destination would be, and MOVEP where a bit instruction would have an An operand.
	for (uint16_t op : {0x003C, 0x007C, 0x023C, 0x027C, 0x0A3C, 0x0A7C, 0x0cb9, 0x0010, 0x0108, 0x0148, 0x0188, 0x01C8})
		EXPECT_NE(RowFor(handler_table_ce000_68000, op), nullptr) << std::hex << op;
}

// Bus sequences and results

struct SequenceCase {
	const char *name;
	std::vector<uint16_t> words;           // opcode, extension words, following words
	std::function<void()> setup;
	const char *sequence;                  // expected recording (prefix when ending in an exception)
	uint32_t cycles;                       // elapsed cycles; 0 when not checked
	std::function<void()> check;
};

class Ce000Sequences : public RecordingBus {
protected:
	// The setup runs after Clear and Place, so the registers and memory it fills last until the
	// handler starts. A missing handler ends the case before Run.
	void RunCase(const SequenceCase &c)
	{
		SCOPED_TRACE(c.name);
		Clear();
		Place(c.words);
		if (c.setup)
			c.setup();
		cpuop_func handler = HandlerFor(c.words[0]);
		ASSERT_NE(handler, nullptr);
		const std::string log = Run(handler);
		EXPECT_EQ(log, c.sequence);
		if (c.cycles != 0) {
			EXPECT_EQ(Cycles(), c.cycles);
		}
		if (c.check)
			c.check();
	}
};

constexpr uint32_t N = CCR_NZVC_N, Z = CCR_NZVC_Z, V = CCR_NZVC_V, C = CCR_NZVC_C, X = CCR_X;
// The address of the opcode under test, from which the expected PCs and fetch addresses are
// counted.
constexpr uint32_t A = RecordingBus::CODE;

TEST_F(Ce000Sequences, ImmediateInstructions)
{
	const SequenceCase cases[] = {
		{"ORI.B #$80,D0", {0x0000, 0x0080}, [] { regs.regs[0] = 0x12345600; regflags.x = X; },
		 "P4 S P6", 8, [] {
			 EXPECT_EQ(regs.regs[0], 0x12345680u);
			 EXPECT_EQ(regflags.nzvc, N);
			 EXPECT_EQ(regflags.x, X);
			 EXPECT_EQ(regs.pc, A + 4);
			 EXPECT_EQ(regs.ir, 0);
		 }},
		{"ADDI.L #1,D0", {0x0680, 0x0000, 0x0001}, [] { regs.regs[0] = 0xFFFFFFFF; },
		 "P4 P6 S P8 I4", 16, [] {
			 // 0xFFFFFFFF + 1 wraps to 0 with a carry, which sets Z, C and X. The long register
			 // form adds 4 internal cycles to its three fetches.
			 EXPECT_EQ(regs.regs[0], 0u);
			 EXPECT_EQ(regflags.nzvc & (N | Z | V | C), Z | C);
			 EXPECT_TRUE(regflags.x & X);
		 }},
		{"SUBI.B #1,D0", {0x0400, 0x0001}, [] { regs.regs[0] = 0x80; },
		 "P4 S P6", 8, [] {
			 // As a signed byte 0x80 is -128, and taking 1 from it overflows to 0x7F: V is set,
			 // while C and X stay clear as nothing is borrowed.
			 EXPECT_EQ(regs.regs[0], 0x7Fu);
			 EXPECT_EQ(regflags.nzvc & (N | Z | V | C), V);
			 EXPECT_FALSE(regflags.x & X);
		 }},
		{"ORI.W #imm,(d16,A0)", {0x0068, 0x0F00, 0x0010}, [] { regs.regs[8] = 0x4000; SetWord(0x4010, 0x00F0); },
		 "P4 P6 rw S P8 S ww", 20, [] {
			 EXPECT_EQ(Word(0x4010), 0x0FF0);
			 EXPECT_EQ(bus_error_pc_offset, 2);
			 EXPECT_EQ(regs.pc, A + 6);
		 }},
		{"CMPI.L #0,-(A1)", {0x0CA1, 0x0000, 0x0000}, [] { regs.regs[9] = 0x4004; },
		 "P4 P6 I2 rw rw S P8", 22, [] {
			 EXPECT_EQ(regs.regs[9], 0x4000u);
			 EXPECT_EQ(bus_error_pc_offset, 4);
			 // CMPI only compares, so not one write may appear on the bus.
			 for (const BusEvent &e : Events())
				 EXPECT_NE(e.kind, 'w');
		 }},
		{"ANDI.L #imm,(A0): low word written first", {0x0290, 0x00FF, 0x0F0F}, [] {
			 regs.regs[8] = 0x4000;
			 SetWord(0x4000, 0xFFFF);
			 SetWord(0x4002, 0xFFFF);
		 },
		 "P4 P6 rw rw S P8 ww S ww", 28, [] {
			 // The seven entries are two fetches, two reads, a fetch and two writes. That makes
			 // e[5] the first write, the low word at 0x4002, and e[6] the high word at 0x4000.
			 const std::vector<BusEvent> &e = Events();
			 ASSERT_EQ(e.size(), 7u);
			 EXPECT_EQ(e[5].address, 0x4002u);
			 EXPECT_EQ(e[5].value, 0x0F0Fu);
			 EXPECT_EQ(e[6].address, 0x4000u);
			 EXPECT_EQ(e[6].value, 0x00FFu);
		 }},
		{"ADDI.B #1,(A7)+ moves A7 by 2", {0x061F, 0x0001}, [] { regs.regs[15] = 0x4000; },
		 "P4 rb S P6 S wb", 16, [] { EXPECT_EQ(regs.regs[15], 0x4002u); EXPECT_EQ(Byte(0x4000), 1); }},
		{"ORI.B #1,(A0)+ moves A0 by 1", {0x0018, 0x0001}, [] { regs.regs[8] = 0x4000; },
		 "P4 rb S P6 S wb", 16, [] { EXPECT_EQ(regs.regs[8], 0x4001u); }},
		{"EORI.W #imm,(xxx).L", {0x0A79, 0xFFFF, 0x0000, 0x4000}, nullptr,
		 "P4 P6 P8 rw S P10 S ww", 24, [] { EXPECT_EQ(Word(0x4000), 0xFFFF); EXPECT_EQ(bus_error_pc_offset, 6); }},
		{"SUBI.W #imm,(d8,A0,D1.W)", {0x0470, 0x0001, 0x1004}, [] {
			 // The extension word 0x1004 selects D1 as a word index with displacement 4. Only the
			 // low half of D1 counts, so the address is 0x4000 + 2 + 4 = 0x4006.
			 regs.regs[8] = 0x4000;
			 regs.regs[1] = 0xFFFF0002; // word index 2
			 SetWord(0x4006, 5);
		 },
		 "P4 I2 P6 rw S P8 S ww", 22, [] { EXPECT_EQ(Word(0x4006), 4); }},
		{"EORI to CCR #$1F", {0x0A3C, 0x001F}, [] { regs.sr = 0x2700; regflags = {N | C, 0}; },
		 "P4 I8 P0 S P2", 20, [] {
			 // X N Z V C enter as 01001; the exclusive or with 11111 gives 10110, thus X, Z and V.
			 // The interrupt mask is in the upper byte of SR, which the CCR form leaves alone.
			 EXPECT_EQ(regflags.nzvc & (N | Z | V | C), Z | V);
			 EXPECT_TRUE(regflags.x & X);
			 EXPECT_EQ(regs.imask, 7);
			 EXPECT_EQ(regs.pc, A + 4);
		 }},
	};
	for (const SequenceCase &c : cases)
		RunCase(c);
}

TEST_F(Ce000Sequences, OddAddressesRaiseTheAddressErrorBeforeTheAccess)
{
	const struct {
		const char *name;
		std::vector<uint16_t> words;
		std::function<void()> setup;
		// An empty string means that the fault comes before the instruction has made an access or
		// spent an internal cycle.
		const char *sequence; // before exception processing starts
		// The recorded PC is not the opcode's address and depends on the form: A + 2 for CMPI.W on
		// (A0), A + 4 after a predecrement, A + 8 for MOVE to (xxx).L. The faulting address is the
		// decremented one, yet the register keeps its value: -(A0) from 0x4003 faults at 0x4001
		// and A0 remains 0x4003.
		uint32_t fault_pc, fault_address;
		int write;
		std::function<void()> check;
	} cases[] = {
		{"CMPI.W #5,(A0)", {0x0C50, 0x0005}, [] { regs.regs[8] = 0x4001; }, "P4", A + 2, 0x4001, 0, nullptr},
		{"ORI.W #1,-(A0)", {0x0060, 0x0001}, [] { regs.regs[8] = 0x4003; }, "P4 I2", A + 4, 0x4001, 0,
		 [] { EXPECT_EQ(regs.regs[8], 0x4003u); }},
		{"MOVE.L 1(A0),D0", {0x2028, 0x0001}, [] { regs.regs[8] = 0x4000; }, "P4", A + 2, 0x4001, 0, nullptr},
		{"MOVE.W D0,-(A1)", {0x3300}, [] { regs.regs[9] = 0x4003; }, "", A + 4, 0x4001, 1,
		 [] { EXPECT_EQ(regs.regs[9], 0x4003u); }},
		{"MOVE.L (A0)+,(A1)", {0x2298}, [] { regs.regs[8] = 0x4000; regs.regs[9] = 0x5001; regflags.nzvc = Z; },
		 "rw rw", A + 4, 0x5001, 1, [] {
			 // The source was read in full, so A0 keeps its step of 4; the flags are still those
			 // from before the MOVE, because the write never took place.
			 EXPECT_EQ(regs.regs[8], 0x4004u);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"MOVE.W (xxx).W,(xxx).L", {0x33F8, 0x4000, 0x0000, 0x5001}, nullptr, "P4 rw P6", A + 8, 0x5001, 1, nullptr},
		{"MOVEA.L 1(A1),A0", {0x2069, 0x0001}, [] { regs.regs[9] = 0x4000; regs.regs[8] = 0x1234; }, "P4", A + 2,
		 0x4001, 0, [] { EXPECT_EQ(regs.regs[8], 0x1234u); }},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Clear();
		Place(c.words);
		if (c.setup)
			c.setup();
		// Emptied for each case, so that values left by the previous fault cannot satisfy the
		// checks below.
		AddressErrorInfo = {};
		const std::string log = Run(HandlerFor(c.words[0]));
		const std::string expected = c.sequence;
		// The log runs on into the exception processing, so only its start is compared.
		EXPECT_EQ(log.substr(0, expected.size()), expected);
		if (log.size() > expected.size() && !expected.empty()) {
			// The space proves that the last expected entry ends here and is not merely the start
			// of a longer one.
			EXPECT_EQ(log[expected.size()], ' ');
		}
		EXPECT_EQ(AddressErrorInfo.addr_e3, c.fault_pc);
		EXPECT_EQ(AddressErrorInfo.fault_e3, c.fault_address);
		EXPECT_EQ(AddressErrorInfo.write, c.write);
		EXPECT_EQ(AddressErrorInfo.op_e3, c.words[0]);
		if (c.check)
			c.check();
	}
}

TEST_F(Ce000Sequences, StatusRegisterForms)
{
	// ANDI to SR #$F8FF with a level-4 request pending and the mask at 7:
	// the mask drops to 0 and the latched level is 4, so the run loop takes
	// the interrupt right after the instruction.
	Place({0x027C, 0xF8FF});
	regs.sr = 0x2700;
	// The handler works on the unpacked fields such as regs.s and regs.imask, so a new SR has to
	// be unpacked before the run.
	m68k_unpack_sr();
	regs.ipl_sampled = 4;
	EXPECT_EQ(Run(HandlerFor(0x027C), false), "P4 I8 P0 S P2");
	// 0x2700 and 0xF8FF leave 0x2000: supervisor mode with mask 0. The S step has copied
	// ipl_sampled into regs.ipl.
	EXPECT_EQ(regs.imask, 0);
	EXPECT_EQ(regs.ipl, 4);

	// ANDI to SR clearing S switches A7 to the user stack pointer.
	Place({0x027C, 0xDFFF});
	regs.sr = 0x2000;
	m68k_unpack_sr();
	regs.regs[15] = 0x8000;
	regs.usp = 0x6000;
	Run(HandlerFor(0x027C));
	// 0x2000 and 0xDFFF leave 0, so S is gone: the old A7, 0x8000, is kept in isp and A7 is loaded
	// from usp.
	EXPECT_EQ(regs.s, 0);
	EXPECT_EQ(regs.regs[15], 0x6000u);
	EXPECT_EQ(regs.isp, 0x8000u);

	// In user mode the SR forms make no bus access of their own and raise
	// exception 8 with PC at the instruction.
	for (uint16_t op : {0x007C, 0x027C, 0x0A7C}) {
		Place({op, 0x0000});
		regs.sr = 0x0000;
		m68k_unpack_sr();
		regs.usp = 0x6000;
		regs.isp = 0x8000;
		regs.regs[15] = 0x6000;
		// Vector 8 is a long at address 32, written here as its high and low words; the handler
		// address is 0x2000.
		SetWord(8 * 4, 0x0000);
		SetWord(8 * 4 + 2, 0x2000); // vector 8
		const std::string log = Run(HandlerFor(op));
		// A privileged run would begin with the prefetch P4; its absence shows that the privilege
		// check comes before the first fetch.
		EXPECT_NE(log.substr(0, 2), "P4") << std::hex << op;
		EXPECT_EQ(regs.s, 1);
		EXPECT_EQ(regs.pc, 0x2000u);
		// The stacked PC is the instruction's address.
		EXPECT_EQ((Word(regs.regs[15] + 2) << 16) | Word(regs.regs[15] + 4), A);
	}
}

TEST_F(Ce000Sequences, BitInstructionsAndMovep)
{
	// The bit number counts modulo 32 on a data register and modulo 8 on memory. Z tells the state
	// of the bit before the change: BCHG of bit 15 in a zero D1 sets Z although D1 becomes 0x8000.
	// On a register a changing instruction takes 2 cycles more from bit 16 on, so BCHG needs 6 for
	// bit 15 and 8 for bit 16.
	const SequenceCase cases[] = {
		{"BTST D0,D1 with D0 = 33 tests bit 1", {0x0101}, [] { regs.regs[0] = 33; regs.regs[1] = 2; regflags.nzvc = Z; },
		 "S P4 I2", 6, [] { EXPECT_EQ(regflags.nzvc, 0u); }},
		{"BTST D0,(A0) with D0 = 33 tests bit 1 of the byte", {0x0110}, [] {
			 // 33 modulo 8 is 1, and 0xFD has just bit 1 clear, so Z is set.
			 regs.regs[0] = 33;
			 regs.regs[8] = 0x4000;
			 SetByte(0x4000, 0xFD);
		 },
		 "rb S P4", 8, [] { EXPECT_EQ(regflags.nzvc, Z); }},
		{"BCHG D0,D1 bit 15", {0x0141}, [] { regs.regs[0] = 15; }, "S P4 I2", 6,
		 [] { EXPECT_EQ(regs.regs[1], 0x8000u); EXPECT_EQ(regflags.nzvc, Z); }},
		{"BCHG D0,D1 bit 16", {0x0141}, [] { regs.regs[0] = 16; }, "S P4 I2 I2", 8,
		 [] { EXPECT_EQ(regs.regs[1], 0x10000u); }},
		{"BCLR D0,D1 bit 15", {0x0181}, [] { regs.regs[0] = 15; regs.regs[1] = 0xFFFFFFFF; }, "S P4 I2 I2", 8,
		 [] { EXPECT_EQ(regs.regs[1], 0xFFFF7FFFu); EXPECT_EQ(regflags.nzvc, 0u); }},
		{"BCLR D0,D1 bit 16", {0x0181}, [] { regs.regs[0] = 16; }, "S P4 I2 I2 I2", 10, nullptr},
		{"BSET #4,D2 static", {0x08C2, 0x0004}, nullptr, "P4 S P6 I2", 10, [] { EXPECT_EQ(regs.regs[2], 0x10u); }},
		{"BCHG D1,(d16,A0)", {0x0368, 0x0010}, [] { regs.regs[1] = 3; regs.regs[8] = 0x4000; },
		 "P4 rb S P6 S wb", 16, [] { EXPECT_EQ(Byte(0x4010), 0x08); EXPECT_EQ(bus_error_pc_offset, 2); }},
		{"BSET #7,(A7)+", {0x08DF, 0x0007}, [] { regs.regs[15] = 0x4000; }, "P4 rb S P6 S wb", 16,
		 [] { EXPECT_EQ(Byte(0x4000), 0x80); EXPECT_EQ(regs.regs[15], 0x4002u); }},
		{"BTST D2,#imm", {0x053C, 0x0004}, [] { regs.regs[2] = 10; regflags.nzvc = Z; }, "P4 S P6", 8,
		 [] { EXPECT_EQ(regflags.nzvc, 0u); }},
		{"BTST #3,(d16,PC) from the second extension word", {0x083A, 0x0003, 0x0100},
		 [] { SetByte(A + 4 + 0x100, 0x08); regflags.nzvc = Z; }, "P4 P6 rb S P8", 16,
		 [] { EXPECT_EQ(Events()[2].address, A + 4 + 0x100); EXPECT_EQ(regflags.nzvc, 0u); }},
		{"BTST D0,-(A0)", {0x0120}, [] { regs.regs[8] = 0x4001; }, "I2 rb S P4", 10,
		 [] { EXPECT_EQ(regs.regs[8], 0x4000u); EXPECT_EQ(bus_error_pc_offset, 4); }},
		{"MOVEP.L D0,(0,A0) at an odd address", {0x01C8, 0x0000}, [] { regs.regs[0] = 0x11223344; regs.regs[8] = 0x4001; },
		 "P4 wb wb wb wb S P6", 24, [] {
			 // MOVEP moves the most significant byte first and uses every second address. As these
			 // are byte accesses, the odd start raises no address error.
			 EXPECT_EQ(Byte(0x4001), 0x11);
			 EXPECT_EQ(Byte(0x4003), 0x22);
			 EXPECT_EQ(Byte(0x4005), 0x33);
			 EXPECT_EQ(Byte(0x4007), 0x44);
			 EXPECT_EQ(bus_error_pc_offset, 2);
		 }},
		{"MOVEP.W (2,A0),D0 keeps the upper word", {0x0108, 0x0002}, [] {
			 // The word form fills the low half of D0 from 0x4002 and 0x4004; the pattern above it
			 // must survive.
			 regs.regs[0] = 0xAAAA0000;
			 regs.regs[8] = 0x4000;
			 SetByte(0x4002, 0x12);
			 SetByte(0x4004, 0x34);
		 },
		 "P4 rb rb S P6", 16, [] { EXPECT_EQ(regs.regs[0], 0xAAAA1234u); }},
		{"MOVEP.L (0,A1),D3", {0x0749, 0x0000}, [] {
			 regs.regs[9] = 0x4000;
			 SetByte(0x4000, 1); SetByte(0x4002, 2); SetByte(0x4004, 3); SetByte(0x4006, 4);
		 },
		 "P4 rb rb rb rb S P6", 24, [] { EXPECT_EQ(regs.regs[3], 0x01020304u); }},
	};
	for (const SequenceCase &c : cases)
		RunCase(c);
}

TEST_F(Ce000Sequences, MoveAndMovea)
{
	const SequenceCase cases[] = {
		{"MOVE.W D0,(A1)", {0x3280}, [] { regs.regs[0] = 0x1234; regs.regs[9] = 0x4000; }, "ww S P2", 8, [] {
			 EXPECT_EQ(Word(0x4000), 0x1234);
			 // The PC has moved on to A + 2 by the time of the prefetch, so P2 reads A + 4.
			 EXPECT_EQ(Events()[1].address, A + 4);
			 EXPECT_EQ(bus_error_pc_offset, 4);
		 }},
		{"MOVE.L (A0)+,-(A1)", {0x2318}, [] {
			 regs.regs[8] = 0x4000;
			 regs.regs[9] = 0x5000;
			 SetWord(0x4000, 0x1122);
			 SetWord(0x4002, 0x3344);
		 },
		 "rw rw S P4 ww S ww", 20, [] {
			 // Two reads and a prefetch come first, so e[3] and e[4] are the writes. MOVE.L to
			 // -(A1) writes the high word first at the lower address, the reverse of ANDI.L on
			 // memory.
			 const std::vector<BusEvent> &e = Events();
			 EXPECT_EQ(e[3].address, 0x4FFCu);
			 EXPECT_EQ(e[3].value, 0x1122u);
			 EXPECT_EQ(e[4].address, 0x4FFEu);
			 EXPECT_EQ(regs.regs[8], 0x4004u);
			 EXPECT_EQ(regs.regs[9], 0x4FFCu);
		 }},
		{"MOVE.B (d16,A0),(xxx).L writes before the fetch after it", {0x13E8, 0x0010, 0x0000, 0x5000},
		 [] { regs.regs[8] = 0x4000; SetByte(0x4010, 0x80); },
		 "P4 rb P6 wb P0 S P2", 24, [] {
			 // The instruction is 8 bytes long and its last address word is used before the next
			 // one is fetched. The two fetches after the write therefore refill the prefetch from
			 // A + 8 and A + 10.
			 const std::vector<BusEvent> &e = Events();
			 EXPECT_EQ(e[4].address, A + 8);
			 EXPECT_EQ(e[5].address, A + 10);
			 EXPECT_EQ(Byte(0x5000), 0x80);
			 EXPECT_EQ(regflags.nzvc, N);
		 }},
		{"MOVE.W D0,(xxx).L fetches before it writes", {0x33C0, 0x0000, 0x5000}, nullptr, "P4 P6 ww S P2", 16, nullptr},
		{"MOVE.L #imm,(d16,A0) samples before its writes only", {0x217C, 0x1234, 0x5678, 0x0010},
		 [] { regs.regs[8] = 0x4000; }, "P4 P6 P8 S ww ww P2", 24, [] {
			 EXPECT_EQ(Word(0x4010), 0x1234);
			 EXPECT_EQ(Word(0x4012), 0x5678);
			 EXPECT_EQ(bus_error_pc_offset, 8);
		 }},
		{"MOVE.L D0,-(A0) samples between its writes", {0x2100}, [] { regs.regs[0] = 0xAABBCCDD; regs.regs[8] = 0x4004; },
		 "S P4 ww S ww", 12, [] {
			 EXPECT_EQ(Events()[1].address, 0x4000u);
			 EXPECT_EQ(Events()[2].address, 0x4002u);
		 }},
		{"MOVE.L A0,-(A0) stores the old A0", {0x2108}, [] { regs.regs[8] = 0x4004; }, "S P4 ww S ww", 12,
		 [] { EXPECT_EQ((Word(0x4000) << 16) | Word(0x4002), 0x4004u); }},
		{"MOVE.B (A7)+,D0", {0x101F}, [] { regs.regs[15] = 0x4000; SetByte(0x4000, 0); regs.regs[0] = 0xFFFFFFFF; },
		 "rb S P2", 8, [] {
			 // A byte access through A7 steps it by 2, which keeps the stack pointer even. Only
			 // the low byte of D0 is replaced.
			 EXPECT_EQ(regs.regs[15], 0x4002u);
			 EXPECT_EQ(regs.regs[0], 0xFFFFFF00u);
			 EXPECT_EQ(regflags.nzvc, Z);
		 }},
		{"MOVE.B D0,-(A7)", {0x1F00}, [] { regs.regs[15] = 0x4002; regs.regs[0] = 0x55; }, "S P4 S wb", 8,
		 [] { EXPECT_EQ(regs.regs[15], 0x4000u); EXPECT_EQ(Byte(0x4000), 0x55); }},
		{"MOVE.W (A0)+,(A0)+ writes to the incremented A0", {0x30D8}, [] { regs.regs[8] = 0x4000; SetWord(0x4000, 7); },
		 "rw ww S P2", 12, [] { EXPECT_EQ(Word(0x4002), 7); EXPECT_EQ(regs.regs[8], 0x4004u); }},
		{"MOVE.L -(A0),-(A1)", {0x2320}, [] { regs.regs[8] = 0x4004; regs.regs[9] = 0x5004; }, "I2 rw rw S P4 ww S ww", 22, nullptr},
		{"MOVE.B (d8,A0,D0.W),(d8,A1,D1.W)", {0x13B0, 0x0002, 0x1004}, [] { regs.regs[8] = 0x4000; regs.regs[9] = 0x5000; },
		 "I2 P4 rb I2 P6 wb S P2", 24, nullptr},
		{"MOVE.L (xxx).L,(xxx).L", {0x23F9, 0x0000, 0x4000, 0x0000, 0x5000}, nullptr,
		 "P4 P6 rw rw P8 ww ww P0 S P2", 36, nullptr},
		{"MOVE.B #imm uses the low byte", {0x103C, 0xAA80}, nullptr, "P4 S P2", 8, [] { EXPECT_EQ(regs.regs[0], 0x80u); }},
		{"MOVE.W D1,D2", {0x3401}, [] { regs.regs[1] = 0x8000; regs.regs[2] = 0x12340000; regflags.x = X; }, "S P2", 4, [] {
			 // MOVE.W leaves the upper half of D2 as it is and takes N from bit 15; X is not
			 // touched by MOVE.
			 EXPECT_EQ(regs.regs[2], 0x12348000u);
			 EXPECT_EQ(regflags.nzvc, N);
			 EXPECT_EQ(regflags.x, X);
		 }},
		{"MOVEA.W #$8000,A0", {0x307C, 0x8000}, [] { regflags = {Z | C, X}; }, "P4 S P2", 8, [] {
			 // MOVEA.W extends the sign over the whole address register and, unlike MOVE, leaves
			 // the flags as they were.
			 EXPECT_EQ(regs.regs[8], 0xFFFF8000u);
			 EXPECT_EQ(regflags.nzvc, Z | C);
		 }},
		{"MOVEA.W A1,A0", {0x3049}, [] { regs.regs[9] = 0x00018001; }, "S P2", 4, [] { EXPECT_EQ(regs.regs[8], 0xFFFF8001u); }},
		{"MOVEA.L (A0)+,A0", {0x2058}, [] { regs.regs[8] = 0x4000; SetWord(0x4000, 0x0001); SetWord(0x4002, 0x2345); },
		 "rw rw S P2", 12, [] { EXPECT_EQ(regs.regs[8], 0x00012345u); }},
		{"MOVEA.W (A7)+,A0", {0x305F}, [] { regs.regs[15] = 0x4000; }, "rw S P2", 8, [] { EXPECT_EQ(regs.regs[15], 0x4002u); }},
	};
	for (const SequenceCase &c : cases)
		RunCase(c);
}

// With a negative speed setting internal cycles are left out; bus
// accesses still cost and the declared cycles stay.
TEST_F(Ce000Sequences, NegativeSpeedLeavesOutInternalCycles)
{
	const struct {
		std::vector<uint16_t> words;
		// The two figures differ by the internal cycles: MOVE.B -(A0),D0 declares 2 + 4 + 4 = 10,
		// but only its read and its fetch, 8 cycles, are counted.
		uint32_t cycles, declared;
	} cases[] = {
		{{0x1020}, 8, 10},          // MOVE.B -(A0),D0
		{{0x0C60, 0x0001}, 12, 14}, // CMPI.W #1,-(A0)
		{{0x0141}, 4, 6},           // BCHG D0,D1
	};
	current_cpu_config.speed = -1;
	for (const auto &c : cases) {
		Clear();
		Place(c.words);
		regs.regs[8] = 0x4000;
		Run(HandlerFor(c.words[0]));
		EXPECT_EQ(Cycles(), c.cycles) << std::hex << c.words[0];
		EXPECT_EQ(static_cast<uint32_t>(instr_base_cycles), c.declared) << std::hex << c.words[0];
	}
}

// Declared and charged cycles against the published tables, for every
// mode of the immediate and bit instructions and every source/destination
// pair of MOVE; each MOVE handler also makes L/2 prefetches.
TEST_F(Ce000Sequences, CycleTables)
{
	const std::map<int, std::array<int, 4>> immediate = {
		// destination mode field: ORI..ADDI byte/word, long; CMPI byte/word, long
		{0x00, {8, 16, 8, 14}},   {0x10, {16, 28, 12, 20}}, {0x18, {16, 28, 12, 20}},
		{0x20, {18, 30, 14, 22}}, {0x28, {20, 32, 16, 24}}, {0x30, {22, 34, 18, 26}},
		{0x38, {20, 32, 16, 24}}, {0x39, {24, 36, 20, 28}},
	};
	for (uint32_t op : {0x0000u, 0x0200u, 0x0400u, 0x0600u, 0x0A00u, 0x0C00u})
		for (uint32_t size = 0; size < 3; size++)
			for (const auto &[ea, expected] : immediate) {
				const uint32_t opcode = op | (size << 6) | static_cast<uint32_t>(ea);
				Clear();
				Place({static_cast<uint16_t>(opcode)});
				// An even address in every address register keeps the word and long forms from an
				// address error, whose exception cycles would spoil the count.
				for (int r = 8; r < 16; r++)
					regs.regs[r] = 0x4000;
				Run(HandlerFor(opcode));
				// CMPI uses the second pair of entries because it does not write back, and a long
				// operand takes the second of its pair. CMPI.L on a data register thus reads entry
				// 3 of the first row, 14.
				const int want = expected[(op == 0x0C00 ? 2 : 0) + (size == 2 ? 1 : 0)];
				EXPECT_EQ(Cycles(), static_cast<uint32_t>(want)) << std::hex << opcode;
				EXPECT_EQ(instr_base_cycles, want) << std::hex << opcode;
			}

	// Bit instructions on memory: mode field -> BTST dynamic, BCHG/BCLR/BSET
	// dynamic, BTST static, BCHG/BCLR/BSET static (0: no such form).
	const std::map<int, std::array<int, 4>> bits = {
		{0x10, {8, 12, 12, 16}},  {0x18, {8, 12, 12, 16}},  {0x20, {10, 14, 14, 18}},
		{0x28, {12, 16, 16, 20}}, {0x30, {14, 18, 18, 22}}, {0x38, {12, 16, 16, 20}},
		{0x39, {16, 20, 20, 24}}, {0x3A, {12, 0, 16, 0}},   {0x3B, {14, 0, 18, 0}},
		{0x3C, {8, 0, 0, 0}},
	};
	// The kinds 0 to 3 are BTST, BCHG, BCLR and BSET in bits 6 and 7 of the opcode. Data registers
	// are left out of the map, as their time depends on the bit number.
	for (uint32_t kind = 0; kind < 4; kind++)
		for (const auto &[ea, expected] : bits)
			for (bool dynamic : {true, false}) {
				// Static forms use the last two entries, and the three changing instructions the
				// second of each pair: BSET #n,(xxx).L, 0x08F9, reads entry 3 of row 0x39, which
				// is 24.
				const int want = expected[(dynamic ? 0 : 2) + (kind != 0 ? 1 : 0)];
				if (want == 0)
					continue;
				const uint32_t opcode = (dynamic ? 0x0100u : 0x0800u) | (kind << 6) | static_cast<uint32_t>(ea);
				Clear();
				Place({static_cast<uint16_t>(opcode)});
				for (int r = 8; r < 16; r++)
					regs.regs[r] = 0x4000;
				Run(HandlerFor(opcode));
				EXPECT_EQ(Cycles(), static_cast<uint32_t>(want)) << std::hex << opcode;
				EXPECT_EQ(instr_base_cycles, want) << std::hex << opcode;
			}

	// MOVE: 4 + source time + destination time; mode index as the source
	// table lists them: Dn An (An) (An)+ -(An) (d16,An) (d8,An,Xn) (xxx).W (xxx).L (d16,PC) (d8,PC,Xn) #imm
	const int src_field[12] = {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x39, 0x3A, 0x3B, 0x3C};
	const int src_bw[12] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
	const int src_l[12] = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
	// destination: Dn (An) (An)+ -(An) (d16,An) (d8,An,Xn) (xxx).W (xxx).L as mode<<6 | sub-mode<<9
	const int dst_field[8] = {0x000, 0x080, 0x0C0, 0x100, 0x140, 0x180, 0x1C0, 0x3C0};
	// As a destination -(An) costs no more than (An), while as a source it takes 2 cycles more.
	const int dst_bw[8] = {0, 4, 4, 4, 8, 10, 8, 12};
	const int dst_l[8] = {0, 8, 8, 8, 12, 14, 12, 16};
	for (uint32_t prefix : {0x1000u, 0x3000u, 0x2000u})
		for (int s = 0; s < 12; s++)
			for (int d = 0; d < 8; d++) {
				if (prefix == 0x1000 && s == 1)
					continue; // no byte An source
				const uint32_t opcode = prefix | static_cast<uint32_t>(dst_field[d] | src_field[s]);
				Clear();
				Place({static_cast<uint16_t>(opcode)});
				for (int r = 8; r < 16; r++)
					regs.regs[r] = 0x4000;
				Run(HandlerFor(opcode));
				const bool is_long = prefix == 0x2000;
				// MOVE.L (xxx).L,(xxx).L gives 4 + 16 + 16 = 36, the figure its bus sequence has
				// in MoveAndMovea.
				const int want = 4 + (is_long ? src_l[s] + dst_l[d] : src_bw[s] + dst_bw[d]);
				EXPECT_EQ(Cycles(), static_cast<uint32_t>(want)) << std::hex << opcode;
				EXPECT_EQ(instr_base_cycles, want) << std::hex << opcode;
				int prefetches = 0;
				for (const BusEvent &e : Events())
					prefetches += e.kind == 'P';
				// One fetch per instruction word keeps the prefetch full: the 10 bytes of MOVE.L
				// (xxx).L,(xxx).L need five, wherever they fall among the reads and writes.
				EXPECT_EQ(prefetches, RowFor(handler_table_ce000_68000, opcode)->length / 2) << std::hex << opcode;
				EXPECT_EQ(current_mnemonic, 30);
			}
}

} // namespace
