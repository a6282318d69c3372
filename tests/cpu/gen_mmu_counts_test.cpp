// The declared cycle counts of the 68040 and 68060 MMU tables: a table of
// forms of every instruction group with the count each table declares,
// the taken-branch exits, and every handler of the generated 68060 MMU
// table storing and returning the count of its form.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "cpu/gen/describe.h"
#include "cpu/gen/emit.h"
#include "cpu/gen/mmu040.h"
#include "cpu/gen/mmu_counts.h"
#include "support/tempfolder.h"

namespace {

const Description &Forms()
{
	static const Description d = [] {
		Description built;
		EXPECT_TRUE(Describe_Build(built));
		return built;
	}();
	return d;
}

const InstrForm *Form(uint16_t opcode)
{
	for (const InstrForm &form : Forms().bases)
		if (form.opcode == opcode)
			return &form;
	return nullptr;
}

// The lowest opcode of a form and what each table declares for it (-1:
// the CPU has no such instruction).
struct Case {
	uint16_t opcode;
	const char *what;
	int mmu040, mmu060;
};

constexpr Case CASES[] = {
	// MOVE: source cost, destination cost; -(An) as a destination is free
	{0x1000, "MOVE.B D0,D0", 4, 4},
	{0x103c, "MOVE.B #imm,D0", 12, 12},
	{0x303c, "MOVE.W #imm,D0", 8, 8},
	{0x203c, "MOVE.L #imm,D0", 12, 12},
	{0x10e0, "MOVE.B -(A0),(A0)+", 14, 14},
	{0x3020, "MOVE.W -(A0),D0", 10, 10},
	{0x3030, "MOVE.W (d8,A0,Xn),D0", 12, 12},
	{0x2110, "MOVE.L (A0),-(A0)", 20, 20},
	{0x23f9, "MOVE.L (xxx).L,(xxx).L", 36, 36},
	{0x11b9, "MOVE.B (xxx).L,(d8,A0,Xn)", 24, 24},
	{0x2060, "MOVEA.L -(A0),A0", 14, 14},
	{0x7000, "MOVEQ", 4, 4},
	// immediates: a byte immediate is two words, the CCR's one
	{0x0010, "ORI.B #imm,(A0)", 20, 20},
	{0x0039, "ORI.B #imm,(xxx).L", 28, 28},
	{0x0090, "ORI.L #imm,(A0)", 28, 28},
	{0x0000, "ORI.B #imm,D0", 12, 12},
	{0x0040, "ORI.W #imm,D0", 8, 8},
	{0x0cb9, "CMPI.L #imm,(xxx).L", 28, 28},
	{0x003c, "ORI #imm,CCR", 8, 8},
	{0x027c, "ANDI #imm,SR", 8, 8},
	// one operand: read, written, read and written back
	{0x4410, "NEG.B (A0)", 12, 12},
	{0x44a0, "NEG.L -(A0)", 22, 22},
	{0x4228, "CLR.B (d16,A0)", 12, 12},
	{0x42a0, "CLR.L -(A0)", 14, 14},
	{0x4a39, "TST.B (xxx).L", 16, 16},
	{0x4a90, "TST.L (A0)", 12, 12},
	{0x4a3c, "TST.B #imm", 12, 12},
	{0x44fc, "MOVE #imm,CCR", 8, 8},
	{0x40e0, "MOVE SR,-(A0)", 10, 10},
	{0x4ad0, "TAS (A0)", 12, 12},
	{0x4820, "NBCD -(A0)", 14, 14},
	{0x4840, "SWAP", 4, 4},
	// arithmetic; the -(Ay),-(Ax) forms' steps are free
	{0xd190, "ADD.L D0,(A0)", 20, 20},
	{0xd03c, "ADD.B #imm,D0", 12, 12},
	{0x50a0, "ADDQ.L #q,-(A0)", 22, 22},
	{0x5048, "ADDQ.W #q,A0", 4, 4},
	{0xd0d0, "ADDA.W (A0),A0", 8, 8},
	{0x9188, "SUBX.L -(A0),-(A0)", 28, 28},
	{0xd108, "ADDX.B -(A0),-(A0)", 16, 16},
	{0xd140, "ADDX.W D0,D0", 4, 4},
	{0xc108, "ABCD -(A0),-(A0)", 16, 16},
	{0x8108, "SBCD -(A0),-(A0)", 16, 16},
	{0xb108, "CMPM.B", 12, 12},
	{0xb188, "CMPM.L", 20, 20},
	{0xb1b9, "EOR.L D0,(xxx).L", 28, 28},
	// the word multiplies and divides add their time
	{0xc0c0, "MULU.W D0,D0", 58, 58},
	{0xc1f9, "MULS.W (xxx).L,D0", 70, 70},
	{0x80c0, "DIVU.W D0,D0", 110, 110},
	{0x81fc, "DIVS.W #imm,D0", 146, 146},
	{0x4c20, "MULL -(A0)", 18, 18},
	{0x4c79, "DIVL (xxx).L", 24, 24},
	// PACK and UNPK: their words alone, memory forms too
	{0x8140, "PACK D0,D0,#adj", 8, 8},
	{0x8148, "PACK -(A0),-(A0),#adj", 8, 8},
	{0x8188, "UNPK -(A0),-(A0),#adj", 8, 8},
	// shifts
	{0xe1a0, "ASL.L D0,D0", 4, 4},
	{0xe3e0, "LSL -(A0)", 14, 14},
	{0xe4f9, "ROXR (xxx).L", 20, 20},
	// single bits: the static bit number is one word, BTST's #imm two
	{0x013c, "BTST D0,#imm", 12, 12},
	{0x013a, "BTST D0,(d16,PC)", 12, 12},
	{0x0800, "BTST #n,D0", 8, 8},
	{0x08f9, "BSET #n,(xxx).L", 24, 24},
	{0x0160, "BCHG D0,-(A0)", 14, 14},
	// bit fields: their words alone
	{0xe8c0, "BFTST D0", 8, 8},
	{0xeaf0, "BFCHG (d8,A0,Xn)", 12, 12},
	{0xeff9, "BFINS (xxx).L", 16, 16},
	// branches (declared; the taken exits below)
	{0x6601, "BNE.B", 8, 8},
	{0x6000, "BRA.W", 12, 12},
	{0x66ff, "BNE.L", 12, 12},
	{0x6101, "BSR.B", 10, 10},
	{0x61ff, "BSR.L", 10, 10},
	{0x51c8, "DBF", 12, 12},
	{0x50d0, "ST (A0)", 8, 8},
	{0x50e0, "ST -(A0)", 10, 10},
	{0x50f9, "ST (xxx).L", 16, 16},
	{0x50fa, "TRAPT.W", 8, 8},
	{0x50fb, "TRAPT.L", 12, 12},
	{0x50fc, "TRAPT", 4, 4},
	// jumps, returns, stack frames
	{0x4ed0, "JMP (A0)", 4, 4},
	{0x4ef9, "JMP (xxx).L", 12, 12},
	{0x4eb0, "JSR (d8,A0,Xn)", 8, 8},
	{0x4eb9, "JSR (xxx).L", 8, 8},
	{0x41e8, "LEA (d16,A0),A0", 8, 8},
	{0x41f9, "LEA (xxx).L,A0", 12, 12},
	{0x4850, "PEA (A0)", 12, 12},
	{0x4879, "PEA (xxx).L", 20, 20},
	{0x4e75, "RTS", 8, 8},
	{0x4e74, "RTD", 16, 16},
	{0x4e77, "RTR", 16, 16},
	{0x4e50, "LINK.W", 18, 18},
	{0x4808, "LINK.L", 22, 22},
	{0x4e58, "UNLK", 4, 4},
	// system
	{0x4e73, "RTE", 16, 16},
	{0x4e40, "TRAP", 4, 4},
	{0x4e76, "TRAPV", 4, 4},
	{0x4e72, "STOP", 8, 8},
	{0x4e70, "RESET", 4, 4},
	{0x4e71, "NOP", 4, 4},
	{0x4848, "BKPT", 4, 4},
	{0x4e7a, "MOVEC", 8, 8},
	{0x4e60, "MOVE A0,USP", 4, 4},
	{0xf800, "LPSTOP", -1, 4},
	// MOVEM: one transfer, whatever the list
	{0x48a0, "MOVEM.W list,-(A0)", 6, 6},
	{0x48e0, "MOVEM.L list,-(A0)", 10, 10},
	{0x48a8, "MOVEM.W list,(d16,A0)", 4, 4},
	{0x4cf9, "MOVEM.L (xxx).L,list", 8, 8},
	{0x0108, "MOVEP.W (d16,A0),D0", 8, 8},
	{0x01c8, "MOVEP.L D0,(d16,A0)", 16, 16},
	// MOVES: the address's words, the access and -(An) count twice
	{0x0e10, "MOVES.B (A0)", 16, 16},
	{0x0e20, "MOVES.B -(A0)", 20, 20},
	{0x0e28, "MOVES.B (d16,A0)", 24, 24},
	{0x0e30, "MOVES.B (d8,A0,Xn)", 24, 24},
	{0x0e39, "MOVES.B (xxx).L", 32, 32},
	{0x0e90, "MOVES.L (A0)", 24, 24},
	{0x0ea0, "MOVES.L -(A0)", 28, 28},
	{0x0eb9, "MOVES.L (xxx).L", 40, 40},
	// CAS: a read and two writes; CAS2, CHK2/CMP2: their words alone
	{0x0ad0, "CAS.B (A0)", 20, 20},
	{0x0ae0, "CAS.B -(A0)", 22, 22},
	{0x0af9, "CAS.B (xxx).L", 28, 28},
	{0x0ed0, "CAS.L (A0)", 32, 32},
	{0x0ef9, "CAS.L (xxx).L", 40, 40},
	{0x0cfc, "CAS2.W", 12, 12},
	{0x0efc, "CAS2.L", 12, 12},
	{0x00d0, "CHK2.B (A0)", 8, 8},
	{0x02e8, "CHK2.W (d16,A0)", 12, 12},
	{0x04f9, "CHK2.L (xxx).L", 16, 16},
	{0x00fb, "CHK2.B (d8,PC,Xn)", 12, 12},
	{0x4180, "CHK.W D0", 4, 4},
	{0x41bc, "CHK.W #imm", 8, 8},
	{0x4120, "CHK.L -(A0)", 14, 14},
	{0x06d0, "CALLM (A0)", 4, 4},
	{0x06c0, "RTM", 4, 4},
	// the F-line group: the words its handler fetches
	{0xf200, "FPU general", 8, 8},
	{0xf228, "FPU general (d16,A0)", 8, 8},
	{0xf240, "FScc", 8, 8},
	{0xf248, "FDBcc", 8, 8},
	{0xf27a, "FTRAPcc.W", 12, 12},
	{0xf27b, "FTRAPcc.L", 16, 16},
	{0xf27c, "FTRAPcc", 8, 8},
	{0xf280, "FBcc.W", 8, 8},
	{0xf2c0, "FBcc.L", 12, 12},
	{0xf310, "FSAVE (A0)", 4, 4},
	{0xf350, "FRESTORE (A0)", 4, 4},
	{0xf408, "CINVL", 4, 4},
	{0xf438, "CPUSHA", 4, 4},
	{0xf508, "PFLUSH (A0)", 4, 4},
	{0xf548, "PTESTW (A0)", 4, 4},
	{0xf600, "MOVE16 (A0)+,(xxx).L", 12, 12},
	{0xf620, "MOVE16 (A0)+,(A1)+", 8, 8},
	{0xf000, "68030 MMU opcode", 4, 4},
};

TEST(MmuCounts, DeclaredCountOfEachGroup)
{
	for (const Case &c : CASES) {
		SCOPED_TRACE(c.what);
		const InstrForm *form = Form(c.opcode);
		ASSERT_NE(form, nullptr);
		int count = -1;
		if (c.mmu040 >= 0) {
			EXPECT_TRUE(Mmu040DeclaredCount(*form, count));
			EXPECT_EQ(count, c.mmu040) << "68040";
		}
		count = -1;
		EXPECT_TRUE(Mmu060DeclaredCount(*form, count));
		EXPECT_EQ(count, c.mmu060) << "68060";
	}
}

// A taken Bcc/BRA or DBcc returns 10 in both tables; every other exit the
// declared count (BSR, whose declared count is 10, included).
TEST(MmuCounts, TakenBranchesReturnTen)
{
	for (uint16_t opcode : {0x6601, 0x6000, 0x66ff, 0x51c8})
		EXPECT_EQ(MmuTakenBranchCount(*Form(opcode)), 10) << std::hex << opcode;
	for (uint16_t opcode : {0x6101, 0x4ed0, 0x4e75, 0x50fa, 0xf280})
		EXPECT_EQ(MmuTakenBranchCount(*Form(opcode)), -1) << std::hex << opcode;
}

std::string FileText(const std::string &path)
{
	std::ifstream in(path);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// Every handler of both MMU tables stores its form's count and returns it
// on every path, a taken branch returning the taken count.
TEST(MmuCounts, EveryHandlerOfBothTablesDeclaresItsFormsCount)
{
	struct Table {
		const char *name;
		MmuTableConfig config;
		int level;
		int handlers;
	};
	const Table tables[] = {{"mmu040", Mmu040TableConfig(), MMU_COUNT_LEVEL_68040, 1867},
	                        {"mmu060", Mmu060TableConfig(), MMU_COUNT_LEVEL_68060, 1870}};
	for (const Table &t : tables) {
		SCOPED_TRACE(t.name);
		const TempFolder temp("mmu_counts_test");
		ASSERT_FALSE(temp.Path().empty());
		MmuTableBackend backend{t.config};
		ASSERT_TRUE(Emit_Backend(backend, Forms(), temp.Path()));
		const std::regex name(std::string("^uint32_t handler_") + t.name + "_([0-9a-f]{4})\\(");
		const std::regex declared("instr_base_cycles = (\\d+);");
		const std::regex returned("return (\\d+) \\* 256;|return instr_base_cycles \\* 256;");
		int handlers = 0, declarations = 0;
		for (const char *line : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d", "e", "f"}) {
			std::istringstream text(FileText(temp / (std::string(t.name) + "_line" + line + ".cpp")));
			const InstrForm *form = nullptr;
			int expected = -1;
			for (std::string statement; std::getline(text, statement);) {
				std::smatch m;
				if (std::regex_search(statement, m, name)) {
					const uint16_t opcode = static_cast<uint16_t>(std::stoul(m[1], nullptr, 16));
					form = Form(opcode);
					ASSERT_NE(form, nullptr) << m[1];
					ASSERT_TRUE(MmuDeclaredCount(t.level, *form, expected)) << m[1];
					handlers++;
				} else if (form != nullptr && std::regex_search(statement, m, declared)) {
					declarations++;
					EXPECT_EQ(std::stoi(m[1]), expected) << Describe_MnemonicEnum(form->mnemonic) << " "
					                                     << std::hex << form->opcode;
				} else if (form != nullptr && std::regex_search(statement, m, returned) && m[1].matched) {
					const int count = std::stoi(m[1]);
					if (count != expected) {
						EXPECT_EQ(count, MmuTakenBranchCount(*form))
						    << Describe_MnemonicEnum(form->mnemonic) << " " << std::hex << form->opcode;
					}
				}
			}
		}
		// One declaration per handler, and the whole table read.
		EXPECT_EQ(declarations, handlers);
		EXPECT_EQ(handlers, t.handlers);
	}
}

} // namespace
