#include "debug/disasm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "configuration.h"
#include "debug/disasmtable.h"
#include "memory.h"
#include "support/listing.h"
#include "support/testdata.h"

namespace {

constexpr uint32_t LOAD_ADDRESS = 0x10000;

class Disasm : public testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		Memory_Init();
		Memory_InitMap(0x400000, 0, 0xE00000);
		std::memset(AtariMemory, 0, 0x400000);
		Disasm_GetColumns(saved_columns);
		saved_options = Disasm_GetOptions();
		Disasm_SetCPUType(0, FPU_NONE);
	}
	void TearDown() override
	{
		Disasm_SetColumns(saved_columns);
		char text[8];
		snprintf(text, sizeof(text), "%u", saved_options);
		Disasm_ParseOption(text);
		Disasm_SetCPUType(0, FPU_NONE);
		Config = saved_config;
	}
	static void Load(const std::vector<uint16_t> &words, uint32_t address = LOAD_ADDRESS)
	{
		for (uint16_t word : words) {
			AtariMemory[address++] = static_cast<uint8_t>(word >> 8);
			AtariMemory[address++] = static_cast<uint8_t>(word);
		}
	}
	// One disassembled line without its address and hex columns
	static std::string Text(const std::vector<uint16_t> &words, int *length = nullptr)
	{
		Load(words);
		char line[256];
		const int bytes = Disasm_Line(LOAD_ADDRESS, line, sizeof(line));
		if (length != nullptr)
			*length = bytes;
		std::string text = line + 47; // the opcode column
		return text;
	}
	ConfigParams saved_config;
	int saved_columns[DISASM_COLUMNS];
	uint32_t saved_options;
};

// Every instruction of the assembled programs has the length that the
// binutils give it, on the CPU it was assembled for.
TEST_F(Disasm, LengthsAgreeWithBinutils)
{
	struct Program { const char *name; int level; int fpu; };
	constexpr Program programs[] = {
		{"68000", 0, FPU_NONE}, {"68010", 1, FPU_NONE}, {"68020", 2, FPU_68881},
		{"68030", 3, FPU_68882}, {"68040", 4, FPU_CPU},
		// The 68060 selects the instructions of the 68000
		{"68000", 5, FPU_NONE},
	};
	for (const Program &program : programs) {
		SCOPED_TRACE(std::string("CPU ") + program.name + " level " + std::to_string(program.level));
		const BinutilsListing listing = Binutils_Listing(program.name);
		ASSERT_GT(listing.starts.size(), 10u) << "disasm_" << program.name;
		std::memcpy(AtariMemory + LOAD_ADDRESS, listing.bytes.data(), listing.bytes.size());
		const std::vector<uint32_t> &starts = listing.starts;
		const std::vector<std::string> &texts = listing.texts;
		Disasm_SetCPUType(program.level, program.fpu);
		for (size_t i = 0; i + 1 < starts.size(); i++) {
			const uint32_t next = Disasm_GetNextPC(LOAD_ADDRESS + starts[i]) - LOAD_ADDRESS;
			char line[256];
			Disasm_Line(LOAD_ADDRESS + starts[i], line, sizeof(line));
			EXPECT_EQ(next, starts[i + 1]) << "at $" << std::hex << starts[i] << ": binutils '" << texts[i]
			                               << "', here '" << line << "'";
		}
	}
}

std::string Squeeze(const std::string &text)
{
	std::string out;
	for (char c : text)
		if (c != ' ' || (!out.empty() && out.back() != ' '))
			out += c;
	while (!out.empty() && out.back() == ' ')
		out.pop_back();
	return out;
}

// Formatted instructions: the text from the opcode column on (blanks
// squeezed) and the length, on the CPU and with the output flags given.
TEST_F(Disasm, FormatsInstructions)
{
	struct Case { std::vector<uint16_t> words; int level; int fpu; const char *flags; const char *text; int length; };
	const Case cases[] = {
		{{0x4E71}, 0, FPU_NONE, "15", "nop", 2},
		{{0x0000, 0x0000}, 0, FPU_NONE, "15", "ori.b #0,d0", 4},
		// A size field of 3 where only the sized row fits is data
		{{0x02C0}, 0, FPU_NONE, "15", "dc.w $02c0", 2},
		// The long branch exists from the 68020 on
		{{0x60FF, 0x0000, 0x0010}, 0, FPU_NONE, "15", "dc.w $60ff", 2},
		{{0x60FF, 0x0000, 0x0010}, 2, FPU_NONE, "15", "bra.l $10012", 6},
		{{0x6000, 0x0010}, 0, FPU_NONE, "15", "bra $10012", 4},
		{{0x6002}, 0, FPU_NONE, "15", "bra.s $10004", 2},
		{{0x6102}, 0, FPU_NONE, "15", "bsr.s $10004", 2},
		{{0x51C8, 0xFFFE}, 0, FPU_NONE, "15", "dbra d0,$10000", 4},
		{{0x57C9, 0xFFFE}, 0, FPU_NONE, "15", "dbeq d1,$10000", 4},
		{{0x56C0}, 0, FPU_NONE, "15", "sne d0", 2},
		// The 68060 selects the instructions of the 68000
		{{0x49C0}, 5, FPU_NONE, "15", "dc.w $49c0", 2},
		{{0x49C0}, 2, FPU_NONE, "15", "extb.l d0", 2},
		// A coprocessor beside a 68000 brings the coprocessor-only rows
		{{0xF010, 0xA000}, 0, FPU_68881, "15", "pflushr (a0)", 4},
		{{0xF010, 0xA000}, 0, FPU_NONE, "15", "dc.w $f010", 2},
		{{0x70FF}, 0, FPU_NONE, "15", "moveq #$ff,d0", 2},
		{{0x203C, 0xFFFF, 0xFFFF}, 0, FPU_NONE, "15", "move.l #-1,d0", 6},
		{{0x203C, 0x4142, 0x4344}, 0, FPU_NONE, "15", "move.l #'ABCD',d0", 6},
		{{0x3028, 0xFFF0}, 0, FPU_NONE, "15", "move.w $fff0(a0),d0", 4},
		{{0x2F00}, 0, FPU_NONE, "15", "move.l d0,-(sp)", 2},
		{{0x2F00}, 0, FPU_NONE, "7", "move.l d0,-(a7)", 2},
		{{0x2F00}, 0, FPU_NONE, "0", "MOVE.L D0,-(A7)", 2},
		{{0x4278, 0x8240}, 0, FPU_NONE, "0", "CLR.W ($ffff8240).w", 4},
		{{0x4278, 0x8240}, 0, FPU_NONE, "1", "CLR.W $ffff8240.w", 4},
		{{0x4278, 0x0420}, 0, FPU_NONE, "0", "CLR.W ($0420).w", 4},
		{{0x4EB9, 0x00FC, 0x0030}, 0, FPU_NONE, "0", "JSR ($fc0030).l", 6},
		{{0x4EB9, 0x00FC, 0x0030}, 0, FPU_NONE, "15", "jsr $fc0030", 6},
		{{0x1030, 0x1004}, 0, FPU_NONE, "15", "move.b 4(a0,d1.w),d0", 4},
		{{0x1030, 0x1000}, 0, FPU_NONE, "15", "move.b (a0,d1.w),d0", 4},
		// PC-relative operands show their target
		{{0x41FA, 0x0010}, 0, FPU_NONE, "15", "lea $10012(pc),a0", 4},
		{{0x203B, 0x1E10}, 2, FPU_NONE, "15", "move.l $10012(pc,d1.l*8),d0", 4},
		// A scale factor needs a 68020
		{{0x203B, 0x1E10}, 0, FPU_NONE, "15", "dc.w $203b", 2},
		{{0x2030, 0x1D22, 0x1234, 0x5678}, 2, FPU_NONE, "15", "move.l ([$1234,a0,d1.l*4],$5678),d0", 8},
		// MOVEM lists: runs within a bank; the predecrement mask is reversed
		{{0x48E7, 0xF003}, 0, FPU_NONE, "15", "movem.l d0-d3/a6-a7,-(sp)", 4},
		{{0x4CD8, 0x0180}, 0, FPU_NONE, "15", "movem.l (a0)+,d7/a0", 4},
		{{0x4CD8, 0x01C0}, 0, FPU_NONE, "15", "movem.l (a0)+,d6-d7/a0", 4},
		{{0x4E7A, 0x0801}, 1, FPU_NONE, "15", "movec vbr,d0", 4},
		{{0x4E7A, 0x0999}, 1, FPU_NONE, "15", "dc.w $4e7a", 2},
		{{0xE9D0, 0x10C5}, 2, FPU_NONE, "15", "bfextu (a0){3:5},d1", 4},
		{{0xA00A}, 0, FPU_NONE, "15", "linea #$a ; Hide mouse", 2},
		{{0xF200, 0x5C80}, 2, FPU_68881, "15", "fmovecr #0,fp1 ; PI", 4},
		{{0xF200, 0x0080}, 2, FPU_68881, "15", "fmove.x fp0,fp1", 4},
		{{0xF200, 0x4100}, 4, FPU_CPU, "15", "fmove.l d0,fp2", 4},
		{{0xF212, 0x6C03}, 2, FPU_68881, "15", "fmove.p fp0,(a2){3}", 4},
		{{0xF227, 0xE00F}, 2, FPU_68881, "15", "fmovem.x fp0-fp3,-(sp)", 4},
		{{0xF21F, 0xD0F0}, 2, FPU_68881, "15", "fmovem.x (sp)+,fp0-fp3", 4},
		// The binutils list these two with the length of FTRAPcc without an operand
		{{0xF27A, 0x000E, 0x0001}, 2, FPU_68881, "15", "ftrapne.w #1", 6},
		{{0xF27B, 0x0012, 0x0001, 0x0000}, 2, FPU_68881, "15", "ftrapgt.l #$10000", 8},
		{{0x0C7A, 0x0001, 0xFFFC}, 2, FPU_NONE, "15", "cmpi.w #1,$10000(pc)", 6},
		{{0xF000, 0x2400}, 3, FPU_NONE, "15", "pflusha", 4},
		{{0xF010, 0x38E0}, 3, FPU_NONE, "15", "pflush sfc,#7,(a0)", 4},
		{{0xF000, 0x3029}, 3, FPU_NONE, "15", "pflush d1,#1", 4},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ASSERT_EQ(Disasm_ParseOption(c.flags), nullptr);
		Disasm_SetCPUType(c.level, c.fpu);
		int length = 0;
		EXPECT_EQ(Squeeze(Text(c.words, &length)), c.text);
		EXPECT_EQ(length, c.length);
		EXPECT_EQ(Disasm_GetNextPC(LOAD_ADDRESS), LOAD_ADDRESS + c.length);
	}
}

// The columns of a line: address, hex words (cut with '+' before the label
// column), opcode and operands at their positions
TEST_F(Disasm, LaysOutColumns)
{
	char line[256];
	Load({0x4E71});
	Disasm_Line(LOAD_ADDRESS, line, sizeof(line));
	EXPECT_EQ(std::string(line), "$00010000 : 4e71" + std::string(31, ' ') + "nop");
	Load({0x23FC, 0x1234, 0x5678, 0x1234, 0x5678});
	Disasm_Line(LOAD_ADDRESS, line, sizeof(line));
	EXPECT_EQ(std::string(line), "$00010000 : 23fc 1234 5678 1234 5+" + std::string(13, ' ') +
	                                 "move.l    #$12345678,$12345678");

	int columns[DISASM_COLUMNS], disabled[DISASM_COLUMNS];
	Disasm_GetColumns(columns);
	Disasm_DisableColumn(DISASM_COLUMN_HEXDUMP, columns, disabled);
	EXPECT_EQ(std::vector<int>(disabled, disabled + DISASM_COLUMNS), (std::vector<int>{0, -1, 12, 24, 34, 59}));
	Disasm_SetColumns(disabled);
	Load({0x4E71});
	Disasm_Line(LOAD_ADDRESS, line, sizeof(line));
	EXPECT_EQ(std::string(line), "$00010000 :" + std::string(13, ' ') + "nop");
}

// Data layouts of the TOS version's own file, and lines that start where
// no whole element does: every line stays inside its entry.
TEST_F(Disasm, DataLayoutLinesStayInsideTheirEntries)
{
	const TestData_Scratch scratch("disasm_layouts");
	std::ofstream(scratch.dir + "/DisassSymbols.txt") << "10000 L,2,longs\n";
	std::ofstream(scratch.dir + "/DisassSymbols_0206.txt") << "10010 A,80,text\n10060 A,2,empty\n10070 W,3,words\n"
	                                                        << "10080 B,3,bytes\n10090 A,8,mixed\n100a0 A,3,cut\n";
	Disasm_ReadLayouts(scratch.dir.c_str(), 0x0206);
	Load({0x1122, 0x3344, 0x5566, 0x7788});
	const std::string text(70, 'x');
	std::memcpy(AtariMemory + 0x10010, text.c_str(), text.size() + 1);
	Load({0x0000, 0, 0, 0, 0, 0, 0, 0, 0xAAAA, 0xBBBB, 0xCCCC, 0, 0, 0, 0, 0, 0x0102, 0x0300}, 0x10060);
	// Texts that run past their entry's count: bytes outside 32-126 among them
	Load({0x4142, 0x0143, 0x1B0A, 0x4445, 0x4647, 0, 0, 0, 0x5859, 0x5A00, 0x4141}, 0x10090);
	struct Case {
		uint32_t address;
		std::string line; // from the label column on
		int length;
	} cases[] = {
		{0x10000, "longs:      dc.l      $11223344,$55667788", 8},
		{0x10002, "            dc.b      $33,$44", 2}, // between two longs: the bytes to the next
		{0x10006, "            dc.b      $77,$88", 2},
		{0x10010, "text:       dc.b      '" + text.substr(0, 64) + "'...,0", 72},
		{0x10060, "empty:      dc.b      0", 2},
		{0x10070, "words:      dc.w      $aaaa,$bbbb,$cccc", 6},
		{0x10071, "            dc.b      $aa", 1},
		{0x10080, "bytes:      dc.b      $01,$02,$03", 3},
		{0x10090, "mixed:      dc.b      'AB',$01,'C',$1b,'\\nDE'", 8}, // its count, every byte shown
		{0x100a0, "cut:        dc.b      'XYZ'", 3}, // ends with its entry, before its zero byte
	};
	for (const Case &c : cases) {
		char line[256];
		const int length = Disasm_Line(c.address, line, sizeof(line));
		EXPECT_EQ(std::string(line).substr(std::min<size_t>(35, std::strlen(line))), c.line) << std::hex << c.address;
		EXPECT_EQ(length, c.length) << std::hex << c.address;
	}
	Disasm_ReadLayouts("/no/such/folder", 0); // none again
	char line[256];
	EXPECT_EQ(Disasm_Line(0x10000, line, sizeof(line)), 2);
}

// Rows keep their place in the table: a specific form before the general one
// it overlaps, and the CPU groups of the instruction sets
TEST(DisasmTable, RowsStandInOrder)
{
	struct Row { int index; const char *mnemonic; uint32_t cpu; };
	constexpr Row rows[] = {
		{0, "ORI.?", 0x1FFFF}, {18, "ORI", 0x1FFFF}, {24, "CALLM", 0x20}, {26, "CMP2.?", 0x1FFE0},
		{31, "CAS2.W", 0x1CFE0}, {37, "MOVEA.L", 0x1FFFF}, {47, "MOVE", 0x1FFFF}, {56, "MOVEM.W", 0x1FFFF},
		{69, "MULU.L", 0x1FFE0}, {88, "MOVEC", 0x1FFF0}, {95, "Sci", 0x1FFFF}, {96, "DBcd", 0x1FFFF},
		{103, "Bcb", 0x1FFFF}, {104, "Bcb.S", 0x1FFFF}, {105, "Bcb.L", 0x1FFE0}, {106, "MOVEQ", 0x1FFFF},
		{125, "LINEA", 0x1FFFF}, {173, "ROL", 0x1FFFF}, {174, "BFTST", 0x1CFE0}, {182, "PLOADW", 0xC0080},
		{190, "PFLUSHR", 0xC0000}, {213, "PVALID", 0xC0000}, {215, "PTESTW", 0xC0680},
		{231, "PScp", 0xC0000}, {240, "MOVE16", 0x04200}, {268, "CPUSHA", 0x04200},
		{269, "TBLU.?", 0x03000}, {277, "LPSTOP", 0x03000}, {278, "FMOVE.?", 0xC0200},
		{316, "FSMOVE.?", 0x00200}, {331, "FDSUB.?", 0x00200}, {332, "FMOVECR", 0xC0200},
		{342, "FMOVEM.X", 0xC0200}, {354, "FSAVE", 0xC4200}, {355, "FRESTORE", 0xC4200},
	};
	for (const Row &row : rows) {
		EXPECT_STREQ(DisasmOpcodes[row.index].mnemonic, row.mnemonic) << "row " << row.index;
		EXPECT_EQ(DisasmOpcodes[row.index].cpu, row.cpu) << "row " << row.index;
	}
	EXPECT_EQ(DisasmOpcodes[DISASM_OPCODE_ROWS].mnemonic, nullptr);
	EXPECT_NE(DisasmOpcodes[DISASM_OPCODE_ROWS - 1].mnemonic, nullptr);
}

TEST_F(Disasm, ParsesOption)
{
	EXPECT_STREQ(Disasm_ParseOption("16"), "unknown flags in the bitmask");
	EXPECT_STREQ(Disasm_ParseOption("x"), "invalid disasm option");
	EXPECT_STREQ(Disasm_ParseOption("help"), "");
	EXPECT_EQ(Disasm_ParseOption("6"), nullptr);
	EXPECT_EQ(Disasm_GetOptions(), 6u);
	EXPECT_EQ(Config.Debugger.nDisasmOptions, 6);
	EXPECT_EQ(Disasm_ParseOption("QEL"), nullptr);
	EXPECT_TRUE(Config.Debugger.bDisasmQel);
	EXPECT_EQ(Disasm_ParseOption("ext"), nullptr);
	EXPECT_FALSE(Config.Debugger.bDisasmQel);
}

} // namespace
