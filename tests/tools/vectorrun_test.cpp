#include "vectorrun.h"

#include <gtest/gtest.h>

#include <cctype>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "support/testdata.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/exceptions.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

// Hand-written cycle-exact handlers, as the handler contract has them: the
// mnemonic and declared cycles first, then for a 2-byte instruction the final
// prefetch IR, S, P(4) and PC + 2.
void FinalPrefetch()
{
	regs.ir = regs.irc;
	regs.ipl = regs.ipl_sampled;
	regs.irc = static_cast<uint16_t>(x_fetch_word(4));
	regs.pc += 2;
}

uint32_t HandNop(uint32_t)
{
	current_mnemonic = MN_NOP;
	instr_base_cycles = 4;
	FinalPrefetch();
	return 0;
}

// MOVEQ #d8,Dn: sign-extended data; N and Z from it, V and C cleared, X kept.
void Moveq(uint32_t opcode)
{
	current_mnemonic = MN_MOVE;
	instr_base_cycles = 4;
	const uint32_t value = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(opcode & 0xFF)));
	m68k_dreg((opcode >> 9) & 7) = value;
	regflags.nzvc = ((value & 0x80000000u) ? CCR_NZVC_N : 0) | (value == 0 ? CCR_NZVC_Z : 0);
}

uint32_t HandMoveq(uint32_t opcode)
{
	Moveq(opcode);
	FinalPrefetch();
	return 0;
}

// The fast mode's forms: no pipeline; the PC moves past the instruction
// and the handler returns its 4 cycles.
uint32_t HandFastNop(uint32_t)
{
	current_mnemonic = MN_NOP;
	m68k_setpc(m68k_getpc() + 2);
	return 4 * 256;
}

uint32_t HandFastMoveq(uint32_t opcode)
{
	Moveq(opcode);
	m68k_setpc(m68k_getpc() + 2);
	return 4 * 256;
}

// Every other base of the hand-made table: not part of it.
uint32_t NotInThisTable(uint32_t opcode) { return m68k_handler_illegal(opcode); }

// A 68000 table with a row for every 68000 base, NOP and MOVEQ written by
// hand (cycle-exact ones unless given), installed through the real selection.
class HandTable {
public:
	explicit HandTable(cpuop_func nop = HandNop, cpuop_func moveq = HandMoveq)
	{
		if (decoded_instruction_table == nullptr) {
			readcpu_build_table();
			readcpu_merge_table();
		}
		for (uint32_t op = 0; op < 65536; op++) {
			const DecodedInstruction &d = decoded_instruction_table[op];
			if (d.mnemonic == MN_ILLEGAL || d.merged_opcode >= 0 || d.min_level != 0)
				continue;
			cpuop_func handler = op == 0x4E71 ? nop : op == 0x7000 ? moveq : NotInThisTable;
			rows_.push_back({handler, static_cast<uint16_t>(op), 2, 0, 0, 0, {0, 0}});
		}
		rows_.push_back({nullptr, 0, 0, 0, 0, 0, {0, 0}});
	}
	const OpcodeTableEntry *Rows() const { return rows_.data(); }

private:
	std::vector<OpcodeTableEntry> rows_;
};

// The matrix has only the one slot the runner selects.
HandlerTableMatrix &HandMatrix()
{
	static HandTable table;
	static const OpcodeTableEntry *const matrix[HANDLER_LEVELS * HANDLER_MODES] = {
		nullptr, nullptr, nullptr, nullptr, table.Rows(), nullptr,
	};
	return matrix;
}

// The same handlers in the fast mode's form, in the fast slot.
HandlerTableMatrix &HandFastMatrix()
{
	static HandTable table(HandFastNop, HandFastMoveq);
	static const OpcodeTableEntry *const matrix[HANDLER_LEVELS * HANDLER_MODES] = {table.Rows()};
	return matrix;
}

class VectorRunner : public testing::Test {
protected:
	void SetUp() override { VectorRun_Begin(HandMatrix()); }
	void TearDown() override { VectorRun_End(); }
};

// A NOP at $1000 in supervisor mode, as the recording would give it: one
// prefetch read at $1004 during the instruction's 4 cycles.
VectorTest NopTest()
{
	VectorTest t;
	t.name = "000 NOP 4e71";
	VectorState s{};
	for (int i = 0; i < 8; i++)
		s.d[i] = 0x11111111u * static_cast<uint32_t>(i);
	for (int i = 0; i < 7; i++)
		s.a[i] = 0x00200000u + 0x100u * static_cast<uint32_t>(i);
	s.usp = 0x3000;
	s.ssp = 0x4000;
	s.sr = 0x2700;
	s.pc = 0x1004;
	s.prefetch[0] = 0x4E71;
	s.prefetch[1] = 0x4E71;
	s.ram = {{0x1000, 0x4E71}, {0x1002, 0x4E71}, {0x1004, 0x1234}, {0x200100, 0xABCD}};
	t.initial = s;
	t.final = s;
	t.final.pc = 0x1006;
	t.final.prefetch[1] = 0x1234;
	t.cycles = 4;
	t.bus = {{VECTOR_BUS_READ, 4, 6, 0x1004, 0x1234, 1, 1}};
	return t;
}

// Faulty NOPs the comparison must catch
uint32_t NopWithoutPrefetch(uint32_t)
{
	regs.ir = regs.irc;
	regs.pc += 2;
	return 0;
}
uint32_t NopWithIdleCycles(uint32_t)
{
	x_cycles(2 * 256);
	FinalPrefetch();
	return 0;
}
uint32_t NopWritingD3(uint32_t)
{
	m68k_dreg(3) ^= 1;
	FinalPrefetch();
	return 0;
}
uint32_t NopWritingRam(uint32_t)
{
	x_put_word(0x200100, 0xABCE);
	FinalPrefetch();
	return 0;
}
uint32_t NopSettingCarry(uint32_t)
{
	regflags.nzvc |= CCR_NZVC_C;
	FinalPrefetch();
	return 0;
}
uint32_t NopJumpingTooFar(uint32_t)
{
	FinalPrefetch();
	regs.pc += 2;
	return 0;
}
uint32_t NopReadingTwice(uint32_t)
{
	x_get_word(0x200100);
	FinalPrefetch();
	return 0;
}
uint32_t NopSwitchingToUser(uint32_t)
{
	regs.sr = 0x0700;
	m68k_apply_sr();
	FinalPrefetch();
	return 0;
}
uint32_t NopStepping(uint32_t)
{
	m68k_areg(1) += 2;
	FinalPrefetch();
	return 0;
}
uint32_t NopMovingA1(uint32_t)
{
	m68k_areg(1) += 0x100;
	FinalPrefetch();
	return 0;
}
uint32_t NopWritingPc(uint32_t)
{
	x_put_word(0x200100, 0xABCD + 2);
	FinalPrefetch();
	return 0;
}
uint32_t NopWritingPc4(uint32_t)
{
	x_put_word(0x200100, 0xABCD + 4);
	FinalPrefetch();
	return 0;
}
uint32_t NopWritingFlags(uint32_t)
{
	x_put_word(0x200100, 0xABCD ^ 8);
	FinalPrefetch();
	return 0;
}
uint32_t NopWithSixIdleCycles(uint32_t)
{
	x_cycles(6 * 256);
	FinalPrefetch();
	return 0;
}
uint32_t NopWritingFar(uint32_t)
{
	x_put_word(0x200100, 0x1234);
	FinalPrefetch();
	return 0;
}

} // namespace

TEST_F(VectorRunner, HandWrittenNopMatchesItsRecording)
{
	std::string report;
	EXPECT_TRUE(VectorRun_Test(NopTest(), report)) << report;
	// The same in user mode, with A7 taken from USP
	VectorTest user = NopTest();
	user.initial.sr = user.final.sr = 0x0000;
	EXPECT_TRUE(VectorRun_Test(user, report)) << report;
}

TEST_F(VectorRunner, EachKindOfDifferenceIsReported)
{
	struct Case {
		const char *what;
		cpuop_func handler;
		std::vector<const char *> expected; // texts the report must hold
		uint32_t differences;               // what VectorRun_Compare finds
	};
	const Case cases[] = {
		{"no final prefetch", NopWithoutPrefetch,
		 {"IRC = $00004E71, expected $00001234", "0 cycles, expected 4", "bus: 0 accesses, expected 1"},
		 VECTOR_DIFF_PREFETCH | VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS},
		{"two idle cycles too many", NopWithIdleCycles, {"6 cycles, expected 4", "at cycle 2, expected"},
		 VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS_LATE},
		{"six idle cycles too many", NopWithSixIdleCycles, {"10 cycles, expected 4", "at cycle 6, expected"},
		 VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS},
		{"a register changed", NopWritingD3, {"D3 = $33333332, expected $33333333"}, VECTOR_DIFF_DREG},
		{"an address register stepped", NopStepping, {"A1 = "}, VECTOR_DIFF_AREG_STEP},
		{"an address register moved", NopMovingA1, {"A1 = "}, VECTOR_DIFF_AREG},
		// A written word that differs in bits 0-2 only, in bits 0-3 only, by 2
		// within bits 0-3 (a PC's or the flags'), by 4, or otherwise
		{"a memory word changed", NopWritingRam, {"RAM $200100 = $ABCE, expected $ABCD", "bus access 1: write word"},
		 VECTOR_DIFF_WORD_FC | VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS},
		{"a stacked flag changed", NopWritingFlags, {"RAM $200100 = $ABC5, expected $ABCD"},
		 VECTOR_DIFF_WORD_CCR | VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS},
		{"a memory word written 2 higher", NopWritingPc, {"RAM $200100 = $ABCF, expected $ABCD"},
		 VECTOR_DIFF_WORD_PC2_OR_CCR | VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS},
		{"a memory word written 4 higher", NopWritingPc4, {"RAM $200100 = $ABD1, expected $ABCD"},
		 VECTOR_DIFF_WORD_PC4 | VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS},
		{"a memory word written far off", NopWritingFar, {"RAM $200100 = $1234, expected $ABCD"},
		 VECTOR_DIFF_RAM | VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS},
		{"a flag changed", NopSettingCarry, {"SR = $00002701, expected $00002700"}, VECTOR_DIFF_SR_FLAGS},
		{"the PC moved too far", NopJumpingTooFar, {"PC + 4 = $00001008, expected $00001006"}, VECTOR_DIFF_PC},
		{"an extra read", NopReadingTwice, {"8 cycles, expected 4", "bus access 1: read word $200100"},
		 VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS},
		{"switched to user mode", NopSwitchingToUser, {"SR = $00000700, expected $00002700"},
		 VECTOR_DIFF_SR},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		opcode_handler_table[0x4E71] = c.handler;
		std::string report;
		EXPECT_FALSE(VectorRun_Test(NopTest(), report));
		for (const char *text : c.expected)
			EXPECT_NE(report.find(text), std::string::npos) << "missing \"" << text << "\" in:\n" << report;
		EXPECT_EQ(VectorRun_Compare(NopTest(), report), c.differences) << report;
	}
}

namespace {
uint32_t byte_write_address = 0;
// NOP that writes the low byte of D0 at a fixed address before its prefetch
uint32_t NopWritingByte(uint32_t)
{
	x_put_byte(byte_write_address, m68k_dreg(0));
	FinalPrefetch();
	return 0;
}
} // namespace

TEST_F(VectorRunner, BytesAreComparedOnTheirDataLanes)
{
	struct Case {
		uint32_t address;
		uint32_t bus_address, data, uds, lds; // as the recording shows the write
	};
	const Case cases[] = {
		{0x200100, 0x200100, 0x5A00, 1, 0}, // even: upper lane
		{0x200101, 0x200100, 0x005A, 0, 1}, // odd: lower lane, word address
		{0xFF200101, 0x200100, 0x005A, 0, 1}, // only 24 address lines
	};
	opcode_handler_table[0x4E71] = NopWritingByte;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.address);
		byte_write_address = c.address;
		VectorTest t = NopTest();
		t.initial.d[0] = t.final.d[0] = 0x1234565A;
		const uint16_t written = (c.address & 1) ? 0xAB5A : 0x5ACD;
		t.final.ram.back().value = written;
		t.cycles = 8;
		t.bus = {{VECTOR_BUS_WRITE, 4, 5, c.bus_address, c.data, c.uds, c.lds},
		         {VECTOR_BUS_READ, 4, 6, 0x1004, 0x1234, 1, 1}};
		std::string report;
		EXPECT_TRUE(VectorRun_Test(t, report)) << report;
		// The other lane is not the one written.
		t.bus[0].uds = !c.uds;
		t.bus[0].lds = !c.lds;
		EXPECT_FALSE(VectorRun_Test(t, report));
	}
}

TEST_F(VectorRunner, IdleAndAddressErrorCyclesCountOnlyAsTime)
{
	// An idle cycle of 2 before the read matches a handler's I(2); an
	// address-error cycle adds time but is no access of its own.
	opcode_handler_table[0x4E71] = NopWithIdleCycles;
	VectorTest t = NopTest();
	t.cycles = 6;
	t.bus = {{VECTOR_BUS_IDLE, 2, 0, 0, 0, 0, 0}, {VECTOR_BUS_READ, 4, 6, 0x1004, 0x1234, 1, 1}};
	std::string report;
	EXPECT_TRUE(VectorRun_Test(t, report)) << report;
	t.bus.insert(t.bus.begin(), {VECTOR_BUS_READ_ADDRERR, 2, 5, 0x200101, 0, 1, 1});
	t.cycles = 8;
	EXPECT_FALSE(VectorRun_Test(t, report));
	EXPECT_NE(report.find("at cycle 2, expected read word $001004 = $1234 at cycle 4"), std::string::npos) << report;
	// The same access 2 cycles before the recording's counts as an early start.
	EXPECT_EQ(VectorRun_Compare(t, report), VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS_EARLY);
	// 6 cycles before it is more than an early start.
	t.bus[0].clocks = 6;
	t.cycles = 12;
	EXPECT_EQ(VectorRun_Compare(t, report), VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS);
}

TEST_F(VectorRunner, HandWrittenHandlersPassTheSharedFiles)
{
	TESTDATA_REQUIRE("m68000");
	for (const char *file : {"NOP.json.bin", "MOVE.q.json.bin"}) {
		SCOPED_TRACE(file);
		const VectorFileResult r = VectorRun_File(TestData_Path(std::string("m68000/") + file));
		EXPECT_TRUE(r.error.empty()) << r.error;
		EXPECT_EQ(r.failed, 0) << (r.unlisted.empty() ? std::string() : r.unlisted.front());
		EXPECT_EQ(r.passed, 500);
	}
}

// The fast family fetches the opcode at the PC and is compared on the
// registers, SR, the PC and RAM only: a recording's bus cycles and length
// do not count, a register still does.
TEST(VectorRun, FastFamilyComparesRegistersFlagsMemoryAndPcOnly)
{
	VectorRun_Begin(HandFastMatrix(), VectorFamily::Fast);
	std::string report;
	VectorTest t = NopTest();
	t.bus.clear();
	t.cycles = 40;
	t.final.prefetch[1] = 0x1234;
	EXPECT_EQ(VectorRun_Compare(t, report), 0u) << report;
	t.final.d[3] ^= 1;
	EXPECT_EQ(VectorRun_Compare(t, report), VECTOR_DIFF_DREG) << report;
	// An odd data operand is no fault for the fast tables: a vector whose
	// address error is a data access (function code 5) may differ in what
	// the instruction writes (here Dn) and the frame; one on a program
	// fetch (6) may not.
	VectorTest odd = NopTest();
	odd.name = "091 ADD.w (A3)+, D5 da5b";
	odd.bus = {{VECTOR_BUS_READ_ADDRERR, 4, 5, 0x1235, 0, 1, 1}};
	const VectorRule *rule = VectorRun_FindRule("ADD.w.json.bin", odd, VECTOR_DIFF_DREG | VECTOR_DIFF_RAM);
	ASSERT_NE(rule, nullptr);
	EXPECT_EQ(rule->families, VECTOR_FAMILY_FAST);
	odd.bus[0].function_code = 6;
	EXPECT_EQ(VectorRun_FindRule("ADD.w.json.bin", odd, VECTOR_DIFF_DREG), nullptr);
	if (TestData_Exists("m68000"))
		for (const char *file : {"NOP.json.bin", "MOVE.q.json.bin"}) {
			SCOPED_TRACE(file);
			const VectorFileResult r = VectorRun_File(TestData_Path(std::string("m68000/") + file));
			EXPECT_EQ(r.passed, 500) << (r.unlisted.empty() ? r.error : r.unlisted.front());
		}
	VectorRun_End();
}

// The fast tables write a word or long at an odd address as it is: the
// runner counts every word those bytes reach as written (the differential
// test compares them) and clears them all for the next test, which must
// not find the last byte of a long written at $2001 in the word at $2004.
TEST(VectorRun, OddWritesOfTheFastTablesAreClearedForTheNextTest)
{
	if (!VectorRun_HasTable(handler_table_matrix, VectorFamily::Fast))
		GTEST_SKIP() << "no fast 68000 table in this build";
	VectorRun_Begin(handler_table_matrix, VectorFamily::Fast);
	const struct {
		uint16_t opcode;
		uint32_t a0;
		std::vector<VectorRamWord> written;
		uint32_t d1;
	} cases[] = {
		{0x2080, 0x2001, {{0x2000, 0x0011}, {0x2002, 0x2233}, {0x2004, 0x4400}}, 0}, // MOVE.L D0,(A0)
		{0x3210, 0x2004, {}, 0},                                                     // MOVE.W (A0),D1
		{0x3080, 0x2003, {{0x2002, 0x0033}, {0x2004, 0x4400}}, 0},                   // MOVE.W D0,(A0)
		{0x3210, 0x2004, {}, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.opcode << " A0 " << c.a0);
		VectorTest t = NopTest();
		t.initial.prefetch[0] = c.opcode;
		t.initial.ram = {{0x1000, c.opcode}, {0x1002, 0x4E71}};
		t.initial.d[0] = 0x11223344;
		t.initial.d[1] = 0;
		t.initial.a[0] = c.a0;
		VectorOutcome o;
		VectorRun_Execute(t, o);
		ASSERT_EQ(o.written.size(), c.written.size());
		for (size_t i = 0; i < c.written.size(); i++) {
			EXPECT_EQ(o.written[i].address, c.written[i].address);
			EXPECT_EQ(o.written[i].value, c.written[i].value);
		}
		EXPECT_EQ(o.d[1], c.d1);
	}
	VectorRun_End();
}

TEST(VectorRun, BadFilesCountAsOneFailureWithAMessage)
{
	const std::string dir = TestData_ScratchDir("vectorrun_bad");
	struct Case {
		const char *name;
		std::string bytes;
	};
	const Case cases[] = {
		{"empty.json.bin", ""},
		{"text.json.bin", "not a vector file"},
		{"cut.json.bin", std::string("\x71\x5D\x3F\x1A\x01\x00\x00\x00\x10", 9)},
	};
	VectorRun_Begin(HandMatrix());
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string path = dir + "/" + c.name;
		FILE *f = std::fopen(path.c_str(), "wb");
		ASSERT_NE(f, nullptr);
		std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
		std::fclose(f);
		const VectorFileResult r = VectorRun_File(path);
		EXPECT_EQ(r.name, c.name);
		EXPECT_FALSE(r.error.empty());
		EXPECT_EQ(r.passed, 0);
		EXPECT_EQ(r.failed, 1);
		EXPECT_EQ(r.listed, 0);
	}
	const VectorFileResult missing = VectorRun_File(dir + "/none.json.bin");
	EXPECT_NE(missing.error.find("cannot open"), std::string::npos);
	EXPECT_EQ(missing.failed, 1);
	VectorRun_End();
}

TEST(VectorRun, FolderListsItsVectorFilesInOrder)
{
	const std::string dir = TestData_ScratchDir("vectorrun_list");
	for (const char *name : {"b.json.bin", "a.json.bin", "FORMAT.md", "c.bin.txt"}) {
		FILE *f = std::fopen((dir + "/" + name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		std::fclose(f);
	}
	std::vector<std::string> paths;
	std::string error;
	ASSERT_TRUE(VectorRun_ListFolder(dir, paths, error)) << error;
	ASSERT_EQ(paths.size(), 2u);
	EXPECT_EQ(paths[0], dir + "/a.json.bin");
	EXPECT_EQ(paths[1], dir + "/b.json.bin");
	EXPECT_FALSE(VectorRun_ListFolder(dir + "/missing", paths, error));
	EXPECT_FALSE(error.empty());
}

// A test record with just a name and, when `address_error`, an
// address-error read in its recording.
VectorTest RuleTest(const char *name, bool address_error)
{
	VectorTest t{};
	t.name = name;
	t.bus = {{VECTOR_BUS_READ, 4, 6, 0x1004, 0x1234, 1, 1}};
	if (address_error)
		t.bus.insert(t.bus.begin(), {VECTOR_BUS_READ_ADDRERR, 4, 5, 0x200101, 0, 1, 1});
	return t;
}

TEST(VectorRun, RulesCoverOnlyTheirFilesConditionsAndDifferences)
{
	constexpr uint32_t STEP = VECTOR_DIFF_AREG_STEP, EARLY = VECTOR_DIFF_BUS_EARLY;
	struct Case {
		const char *file, *test;
		bool address_error;   // the recording holds an address-error cycle
		uint32_t differences; // what the comparison found
		const char *reason;   // a part of the covering rule's reason, or null when none covers it
		VectorExcuse excuse;
	};
	const Case cases[] = {
		// The recording's known limits
		{"TAS.json.bin", "000 TAS (A1) 4ad1", false, VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS, "TAS",
		 VectorExcuse::UntrustedRecording},
		{"TAS.json.bin", "000 TAS (A1) 4ad1", false, VECTOR_DIFF_DREG, nullptr, VectorExcuse::Disagreement},
		{"TRAPV.json.bin", "499 TRAPV 4e76", true, VECTOR_DIFF_PC, "TRAPV", VectorExcuse::UntrustedRecording},
		{"TAS.json", "000 TAS (A1) 4ad1", false, VECTOR_DIFF_BUS, nullptr, VectorExcuse::Disagreement},
		{"NOP.json.bin", "000 NOP 4e71", false, EARLY, nullptr, VectorExcuse::Disagreement},
		// An odd (An)+ or -(An): only An by one step and early accesses
		{"ADD.w.json.bin", "050 ADD.w 3, (A4)+ 565c", true, STEP | EARLY, "already stepped", VectorExcuse::Disagreement},
		{"ADD.w.json.bin", "038 ADD.w 6, -(A6) 5c66", true, STEP | EARLY, "already stepped", VectorExcuse::Disagreement},
		{"ADD.w.json.bin", "050 ADD.w 3, (A4)+ 565c", false, STEP | EARLY, nullptr, VectorExcuse::Disagreement},
		{"ADD.w.json.bin", "050 ADD.w 3, (A4)+ 565c", true, VECTOR_DIFF_AREG, nullptr, VectorExcuse::Disagreement},
		{"ADD.w.json.bin", "050 ADD.w 3, (A4)+ 565c", true, STEP | VECTOR_DIFF_SR, nullptr, VectorExcuse::Disagreement},
		{"ADD.w.json.bin", "070 ADD.w 7, (d16, A7) 5f6f", true, STEP | EARLY, nullptr, VectorExcuse::Disagreement},
		// Any odd operand: only early accesses
		{"SUB.w.json.bin", "070 SUB.w 7, (d16, A7) 5f6f", true, EARLY, "4 cycles of the aborted", VectorExcuse::Disagreement},
		{"SUB.w.json.bin", "070 SUB.w 7, (d16, A7) 5f6f", true, EARLY | VECTOR_DIFF_CYCLES, nullptr,
		 VectorExcuse::Disagreement},
		// A long -(An): An by one step, the stacked PC by 2; not for a word operand
		{"ADD.l.json.bin", "032 ADD.l -(A0), D2 d4a0", true, STEP | VECTOR_DIFF_WORD_PC2 | EARLY, "PC + 2 stacked",
		 VectorExcuse::Disagreement},
		{"ADD.w.json.bin", "032 ADD.w -(A0), D2 d460", true, STEP | VECTOR_DIFF_WORD_PC2 | EARLY, nullptr,
		 VectorExcuse::Disagreement},
		// A PC-relative source: only the stacked function code
		{"ADD.l.json.bin", "173 ADD.l (d16, PC), D5 daba", true, VECTOR_DIFF_WORD_FC | EARLY, "function code",
		 VectorExcuse::Disagreement},
		{"ADD.l.json.bin", "208 ADD.l (d8, PC, Xn), D2 d4bb", true, VECTOR_DIFF_WORD_FC, "function code",
		 VectorExcuse::Disagreement},
		{"ADD.l.json.bin", "173 ADD.l (d16, PC), D5 daba", true, VECTOR_DIFF_WORD_PC2, nullptr,
		 VectorExcuse::Disagreement},
		// Alternatives in the file pattern
		{"SUBX.l.json.bin", "001 SUBX.l -(A1), -(A2) 9589", false, VECTOR_DIFF_BUS, "high word first",
		 VectorExcuse::Disagreement},
		{"SUBX.l.json.bin", "001 SUBX.l D1, D2 9581", false, VECTOR_DIFF_BUS, nullptr, VectorExcuse::Disagreement},
		// CHK: the flags and a trap up to 4 cycles later; more only where value - bound overflows
		{"CHK.json.bin", "005 CHK (A2), D4 4992", false, VECTOR_DIFF_SR_FLAGS | VECTOR_DIFF_WORD_CCR, "Z, V and C",
		 VectorExcuse::Disagreement},
		{"CHK.json.bin", "005 CHK (A2), D4 4992", false, VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS_LATE, "4 cycles less",
		 VectorExcuse::Disagreement},
		{"CHK.json.bin", "005 CHK (A2), D4 4992", false, VECTOR_DIFF_SR, nullptr, VectorExcuse::Disagreement},
		{"CHK.json.bin", "005 CHK (A2), D4 4992", false, VECTOR_DIFF_CYCLES | VECTOR_DIFF_BUS, nullptr,
		 VectorExcuse::Disagreement},

		// The prefetch family's rules do not hold for the cycle-exact one
		{"LEA.json.bin", "000 LEA (d8, A2, Xn), A0 41f2", false, VECTOR_DIFF_CYCLES, nullptr,
		 VectorExcuse::Disagreement},
		// Two applying rules together: NBCD Dn's late internal cycles and its V flag
		{"NBCD.json.bin", "001 NBCD D3 4803", false, VECTOR_DIFF_BUS_LATE | VECTOR_DIFF_SR_FLAGS, "NBCD Dn spends",
		 VectorExcuse::Disagreement},
		{"NBCD.json.bin", "001 NBCD D3 4803", false, VECTOR_DIFF_BUS_LATE | VECTOR_DIFF_SR_FLAGS | VECTOR_DIFF_DREG,
		 nullptr, VectorExcuse::Disagreement},
		{"STOP.json.bin", "000 STOP 4e72", false, VECTOR_DIFF_PC | VECTOR_DIFF_CYCLES, "STOP", VectorExcuse::Disagreement},
		{"STOP.json.bin", "000 STOP 4e72", false, VECTOR_DIFF_SR, nullptr, VectorExcuse::Disagreement},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.file) + " " + c.test);
		const VectorRule *r = VectorRun_FindRule(c.file, RuleTest(c.test, c.address_error), c.differences);
		ASSERT_EQ(r != nullptr, c.reason != nullptr);
		if (r != nullptr) {
			EXPECT_EQ(r->excuse, c.excuse);
			EXPECT_NE(std::string(r->reason).find(c.reason), std::string::npos) << r->reason;
		}
	}
}

namespace {
// The hand table in the prefetch family's slot
HandlerTableMatrix &HandPrefetchMatrix()
{
	static HandTable table;
	static const OpcodeTableEntry *matrix[HANDLER_LEVELS * HANDLER_MODES] = {};
	matrix[CPU_LEVEL_68000 * HANDLER_MODES + HANDLER_MODE_PREFETCH] = table.Rows();
	return matrix;
}

// A prefetch NOP that stacks D0's low word at $200100 and D1's at $200102,
// in this order, then prefetches: 12 cycles.
uint32_t NopStackingTwoWords(uint32_t)
{
	x_put_word(0x200100, m68k_dreg(0));
	x_put_word(0x200102, m68k_dreg(1));
	FinalPrefetch();
	return 12 * 256;
}
} // namespace

// The prefetch family does not time single accesses: the same accesses in
// another order are an order difference, with the stacked-word kinds of
// their data; any other access is a bus difference. Exception processing
// may differ in its order only.
TEST(VectorRun, PrefetchFamilyToldApartReorderedAccesses)
{
	VectorRun_Begin(HandPrefetchMatrix(), VectorFamily::Prefetch);
	opcode_handler_table[0x4E71] = NopStackingTwoWords;
	const VectorBusCycle low = {VECTOR_BUS_WRITE, 4, 5, 0x200100, 0x1000, 1, 1};
	const VectorBusCycle high = {VECTOR_BUS_WRITE, 4, 5, 0x200102, 0x2000, 1, 1};
	const VectorBusCycle prefetch = {VECTOR_BUS_READ, 4, 6, 0x1004, 0x1234, 1, 1};
	const struct {
		const char *what;
		std::vector<VectorBusCycle> bus;
		uint32_t differences;
	} cases[] = {
		{"the same order", {low, high, prefetch}, 0},
		{"the words the other way round", {high, low, prefetch}, VECTOR_DIFF_BUS_ORDER},
		{"the prefetch first", {prefetch, low, high}, VECTOR_DIFF_BUS_ORDER},
		{"another order and a stacked word 2 lower",
		 {high, {VECTOR_BUS_WRITE, 4, 5, 0x200100, 0x0FFE, 1, 1}, prefetch},
		 VECTOR_DIFF_BUS_ORDER | VECTOR_DIFF_WORD_PC2},
		{"another order and another address", {{VECTOR_BUS_WRITE, 4, 5, 0x200104, 0x2000, 1, 1}, low, prefetch},
		 VECTOR_DIFF_BUS},
		{"another order and one access missing", {high, prefetch}, VECTOR_DIFF_BUS},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		VectorTest t = NopTest();
		t.initial.d[0] = t.final.d[0] = 0x1000;
		t.initial.d[1] = t.final.d[1] = 0x2000;
		t.final.ram.back().value = 0x1000;
		t.final.ram.push_back({0x200102, 0x2000});
		t.cycles = 12;
		t.bus = c.bus;
		std::string report;
		EXPECT_EQ(VectorRun_Compare(t, report), c.differences) << report;
	}

	// A taken exception (the recording reads a vector) may stack in its own
	// order and take its own time, but make no other access.
	VectorTest trap = RuleTest("000 TRAP 8 4e48", false);
	trap.bus.push_back({VECTOR_BUS_READ, 4, 6, 0x0000A0, 0x0000, 1, 1});
	const VectorRule *r = VectorRun_FindRule("TRAP.json.bin", trap, VECTOR_DIFF_BUS_ORDER | VECTOR_DIFF_CYCLES);
	ASSERT_NE(r, nullptr);
	EXPECT_NE(std::string(r->reason).find("in its own order"), std::string::npos) << r->reason;
	EXPECT_EQ(VectorRun_FindRule("TRAP.json.bin", trap, VECTOR_DIFF_BUS | VECTOR_DIFF_CYCLES), nullptr);
	VectorRun_End();
}

// The fast family's odd operands, instruction by instruction: the frame
// the recording stacks, A7, SR and PC may differ, and of the registers only
// those the instruction writes (a long (An)+ or -(An) by its step), so a
// fast handler that does anything else with an odd operand fails.
TEST(VectorRun, FastOddOperandRulesNameEachInstructionsResults)
{
	constexpr uint32_t FRAME = VECTOR_DIFF_A7 | VECTOR_DIFF_SR | VECTOR_DIFF_PC | VECTOR_DIFF_RAM |
	                           VECTOR_DIFF_WORD_CCR | VECTOR_DIFF_WORD_PC2;
	constexpr uint32_t DREG = VECTOR_DIFF_DREG, AREG = VECTOR_DIFF_AREG, STEP = VECTOR_DIFF_AREG_STEP;
	enum Fault { None, Data, PcRelative, Fetch };
	const struct {
		const char *file, *test;
		Fault fault;
		uint32_t differences;
		const char *reason; // a part of the covering rule's reason, or null when none covers it
	} cases[] = {
		{"ADD.w.json.bin", "091 ADD.w (A3)+, D5 da5b", Data, FRAME | DREG, "write Dn"},
		{"ADD.w.json.bin", "091 ADD.w (A3)+, D5 da5b", Data, FRAME | DREG | STEP, nullptr}, // a word's step
		{"ADD.l.json.bin", "008 ADD.l (A1)+, D1 d299", Data, FRAME | DREG | STEP, "write Dn"},
		{"ADD.w.json.bin", "001 ADD.w D6, (A3) dd53", Data, FRAME, "memory destination"},
		{"ADD.w.json.bin", "001 ADD.w D6, (A3) dd53", Data, FRAME | DREG, nullptr},
		{"ADD.w.json.bin", "091 ADD.w (A3)+, D5 da5b", None, DREG, nullptr},
		{"ADD.w.json.bin", "091 ADD.w (A3)+, D5 da5b", Fetch, FRAME | DREG, nullptr},
		{"ADD.w.json.bin", "173 ADD.w (d16, PC), D5 da7a", PcRelative, FRAME | DREG, "write Dn"},
		{"MOVEA.w.json.bin", "010 MOVEA.w (A1), A2 3451", Data, FRAME | AREG, "write An"},
		{"MOVEA.w.json.bin", "010 MOVEA.w (A1), A2 3451", Data, FRAME | DREG, nullptr},
		{"CMP.w.json.bin", "020 CMP.w (A1)+, (A2)+ b549", Data, FRAME | AREG, "step both registers"},
		{"CMP.w.json.bin", "021 CMP.w (A1), D2 b451", Data, FRAME | AREG, nullptr},
		{"MOVEM.l.json.bin", "030 MOVEM.l (A1), D0-D3 4cd1", Data, FRAME | DREG | AREG, "every register"},
		{"UNLINK.json.bin", "040 UNLINK A3 4e5b", Data, FRAME | AREG, "loads A7 from An"},
		{"UNLINK.json.bin", "040 UNLINK A3 4e5b", Data, FRAME | DREG, nullptr},
		{"DBcc.json.bin", "050 DBcc D1, * 51c9", Fetch, DREG | VECTOR_DIFF_WORD_PC2, "counts Dn down"},
	};
	VectorRun_Begin(HandFastMatrix(), VectorFamily::Fast);
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.file) + " " + c.test);
		VectorTest t = RuleTest(c.test, false);
		if (c.fault != None)
			t.bus.insert(t.bus.begin(), {VECTOR_BUS_READ_ADDRERR, 4, c.fault == Data ? 5u : 6u, 0x200101, 0, 1, 1});
		const VectorRule *r = VectorRun_FindRule(c.file, t, c.differences);
		ASSERT_EQ(r != nullptr, c.reason != nullptr) << (r ? r->reason : "");
		if (r != nullptr) {
			EXPECT_EQ(r->families, VECTOR_FAMILY_FAST);
			EXPECT_NE(std::string(r->reason).find(c.reason), std::string::npos) << r->reason;
		}
	}
	VectorRun_End();
}

TEST(VectorRun, WriteFaultRulesNeedAFaultingWrite)
{
	VectorTest t = RuleTest("004 MOVE.w D1, (A2) 3481", false);
	const uint32_t flags = VECTOR_DIFF_SR_FLAGS | VECTOR_DIFF_WORD_PC2_OR_CCR;
	EXPECT_EQ(VectorRun_FindRule("MOVE.w.json.bin", t, flags), nullptr);
	t.bus.insert(t.bus.begin(), {VECTOR_BUS_WRITE_ADDRERR, 4, 5, 0x200101, 0, 1, 1});
	const VectorRule *r = VectorRun_FindRule("MOVE.w.json.bin", t, flags);
	ASSERT_NE(r, nullptr);
	EXPECT_NE(std::string(r->reason).find("before setting the flags"), std::string::npos) << r->reason;
	// Only the flags of SR may differ
	EXPECT_EQ(VectorRun_FindRule("MOVE.w.json.bin", t, VECTOR_DIFF_SR), nullptr);
}

// The shared vectors on the installed cycle-exact 68000 table, one test per
// group file so that they run in parallel: every group passes completely,
// apart from the rules of disagreements. The folder must hold every group.
const std::set<std::string> &ExpectedGroups()
{
	static const std::set<std::string> groups = {
		"ABCD", "ADD.b", "ADD.l", "ADD.w", "ADDA.l", "ADDA.w", "ADDX.b", "ADDX.l", "ADDX.w", "AND.b", "AND.l",
		"AND.w", "ANDItoCCR", "ANDItoSR", "ASL.b", "ASL.l", "ASL.w", "ASR.b", "ASR.l", "ASR.w", "BCHG", "BCLR",
		"BSET", "BSR", "BTST", "Bcc", "CHK", "CLR.b", "CLR.l", "CLR.w", "CMP.b", "CMP.l", "CMP.w", "CMPA.l",
		"CMPA.w", "DBcc", "DIVS", "DIVU", "EOR.b", "EOR.l", "EOR.w", "EORItoCCR", "EORItoSR", "EXG", "EXT.l",
		"EXT.w", "ILLEGAL_LINEA", "ILLEGAL_LINEF", "JMP", "JSR", "LEA", "LINK", "LSL.b", "LSL.l", "LSL.w", "LSR.b",
		"LSR.l", "LSR.w", "MOVE.b", "MOVE.l", "MOVE.q", "MOVE.w", "MOVEA.l", "MOVEA.w", "MOVEM.l", "MOVEM.w",
		"MOVEP.l", "MOVEP.w", "MOVEfromSR", "MOVEfromUSP", "MOVEtoCCR", "MOVEtoSR", "MOVEtoUSP", "MULS", "MULU",
		"NBCD", "NEG.b", "NEG.l", "NEG.w", "NEGX.b", "NEGX.l", "NEGX.w", "NOP", "NOT.b", "NOT.l", "NOT.w", "OR.b",
		"OR.l", "OR.w", "ORItoCCR", "ORItoSR", "PEA", "RESET", "ROL.b", "ROL.l", "ROL.w", "ROR.b", "ROR.l", "ROR.w",
		"ROXL.b", "ROXL.l", "ROXL.w", "ROXR.b", "ROXR.l", "ROXR.w", "RTE", "RTR", "RTS", "SBCD", "STOP", "SUB.b",
		"SUB.l", "SUB.w", "SUBA.l", "SUBA.w", "SUBX.b", "SUBX.l", "SUBX.w", "SWAP", "Scc", "TAS", "TRAP", "TRAPV",
		"TST.b", "TST.l", "TST.w", "UNLINK",
	};
	return groups;
}

std::vector<std::string> SharedGroupFiles()
{
	std::vector<std::string> paths;
	std::string error;
	if (TestData_Exists("m68000"))
		VectorRun_ListFolder(TestData_Path("m68000"), paths, error);
	return paths;
}

// The tests' parameters: one per group file, or, where the folder has no
// group file when the tests are listed, one empty entry, so the tests stay
// listed and say why they do not run (a skip, or a failure under CI).
std::vector<std::string> SharedGroupParameters()
{
	std::vector<std::string> paths = SharedGroupFiles();
	if (paths.empty())
		paths.push_back("");
	return paths;
}

class SharedVectors : public testing::TestWithParam<std::string> {};

// Every group on the installed table of each family: what differs from the
// recording must be covered by the family's rules. The empty entry runs
// every group the folder holds by now.
void RunGroup(const std::string &path, VectorFamily family)
{
	TESTDATA_REQUIRE("m68000");
	if (!VectorRun_HasTable(handler_table_matrix, family))
		GTEST_SKIP() << "no " << VectorRun_FamilyName(family) << " 68000 table in this build";
	const std::vector<std::string> paths = path.empty() ? SharedGroupFiles() : std::vector<std::string>{path};
	ASSERT_FALSE(paths.empty()) << "no vector file in " << TestData_Path("m68000");
	VectorRun_Begin(handler_table_matrix, family);
	for (const std::string &file : paths) {
		const VectorFileResult r = VectorRun_File(file);
		EXPECT_TRUE(r.error.empty()) << r.name << ": " << r.error;
		EXPECT_EQ(r.failed - r.listed, 0) << r.name << ", first failure: "
		                                  << (r.unlisted.empty() ? std::string() : r.unlisted.front());
	}
	VectorRun_End();
}

TEST_P(SharedVectors, OnTheInstalledTable) { RunGroup(GetParam(), VectorFamily::CycleExact); }
TEST_P(SharedVectors, OnThePrefetchTable) { RunGroup(GetParam(), VectorFamily::Prefetch); }
TEST_P(SharedVectors, OnTheFastTable) { RunGroup(GetParam(), VectorFamily::Fast); }

std::string GroupTestName(const testing::TestParamInfo<std::string> &info)
{
	if (info.param.empty())
		return "EveryGroup";
	std::string name = info.param.substr(info.param.find_last_of('/') + 1);
	name = name.substr(0, name.find(".json.bin"));
	for (char &c : name)
		if (!std::isalnum(static_cast<unsigned char>(c)))
			c = '_';
	return name;
}

INSTANTIATE_TEST_SUITE_P(Groups, SharedVectors, testing::ValuesIn(SharedGroupParameters()), GroupTestName);

// Without the shared folder the groups above do not exist: this test says so
// (and fails under CI); it also checks that every expected group has a file.
TEST(VectorRun, SharedFolderHoldsEveryExpectedGroup)
{
	TESTDATA_REQUIRE("m68000");
	std::set<std::string> seen;
	for (const std::string &path : SharedGroupFiles()) {
		std::string name = path.substr(path.find_last_of('/') + 1);
		seen.insert(name.substr(0, name.find(".json.bin")));
	}
	for (const std::string &group : ExpectedGroups())
		EXPECT_TRUE(seen.count(group)) << group << " has no vector file";
}
