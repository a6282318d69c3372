// The cycle-exact 68020 back-end as started: the same families as the
// prefetch 68020 table, timed by each row's step line alone. Its handlers
// are read from the generator's output and turned back into steps, which
// must be the 68020's published lines for the form: the time steps where
// the line puts them, the accesses in the line's order (IRC before the
// read of a register-to-memory ADD, after it from memory to a register).
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ce020_steps.h"
#include "cpu/handlertable.h"
#include "cpu/instrdef.h"
#include "ce020_handlers.h"
#include "ce030_handlers.h"

namespace {

// ADD and SUB by source and destination mode, as the 68020's timing tables
// give them (register updates and PC advances left out).
TEST(Ce020StepLines, AddAndSubFromTheRowData)
{
	const std::map<unsigned, std::string> expected = {
		{0xD040, "fetch 2 -> IRC"},                                                          // ADD.W D0,D0
		{0xD050, "clamp 1; internal 1; internal 1; read; fetch 2 -> IRC; balance 0"},         // ADD.W (A0),D0
		{0xD058, "balance 0; plain 2; internal 1; read; fetch 2 -> IRC; balance 0"},          // ADD.W (A0)+,D0
		{0x9060, "clamp 2; internal 2; read; fetch 2 -> IRC; balance 0"},                     // SUB.W -(A0),D0
		{0xD0A8, "clamp 2; fetch 2; read; fetch 4 -> IRC; balance 0"},                        // ADD.L (d16,A0),D0
		{0xD0B0, "clamp 4; internal 4; EA indexed; read; fetch 0 -> IRC; balance 0"},         // ADD.L (d8,A0,Xn),D0
		{0x9039, "clamp 1; internal 3; fetch 2+fetch 4 (long, latch kept); read; fetch 6 -> IRC; balance 0"},
		{0xD03C, "balance 0; fetch 2; fetch 4 -> IRC; balance 0"},                            // ADD.B #imm,D0
		{0xD0BC, "balance 0; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; balance 0"}, // ADD.L #imm,D0
		{0xD150, "clamp 1; internal 1; fetch 2 -> IRC; balance 0; read; internal 1; write"},  // ADD.W D0,(A0)
		{0x9118, "balance 0; plain 2; fetch 2 -> IRC; balance 0; read; internal 1; write"},   // SUB.B D0,(A0)+
		{0xD1B0, "clamp 4; EA indexed; fetch 0 -> IRC; balance 0; read; internal 1; write"},  // ADD.L D0,(d8,A0,Xn)
		{0x91B9, "clamp 1; internal 3; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; balance 0; read; "
		         "internal 1; write"}, // SUB.L D0,(xxx).L
	};
	for (const auto &[opcode, line] : expected) {
		SCOPED_TRACE(Hex(opcode));
		EXPECT_EQ(Ce020Steps(opcode), line);
	}
}

// CMP, CMPA and CMPM, and MOVE and MOVEA (a source part, then the
// destination part, which differs after a register source).
TEST(Ce020StepLines, CompareAndMoveFromTheRowData)
{
	const std::map<unsigned, std::string> expected = {
		{0xB050, "clamp 1; internal 1; internal 1; read; fetch 2 -> IRC; balance 0"},          // CMP.W (A0),D0
		{0xB0D0, "clamp 1; internal 1; internal 1; read; fetch 2 -> IRC; balance 0; plain 2"}, // CMPA.W (A0),A0
		{0xB0FC, "balance 0; fetch 2; fetch 4 -> IRC; balance 0; plain 2"},                    // CMPA.W #imm,A0
		{0xB1C0, "fetch 2 -> IRC; internal 2"},                                                 // CMPA.L D0,A0
		{0xB148, "read; read; fetch 2 -> IRC; internal 6"},                                     // CMPM.W
		{0x11B0, "clamp 4; internal 4; EA indexed; read; EA indexed; fetch 0 -> IRC; clamp 4; internal 4; write"},
		{0x3040, "fetch 2 -> IRC"},                                                             // MOVEA.W D0,A0
		{0x2080, "fetch 2 -> IRC; internal 1; write"},                                          // MOVE.L D0,(A0)
		{0x20D0, "clamp 1; internal 1; internal 1; read; fetch 2 -> IRC; clamp 2; internal 2; write"}, // (A0),(A0)+
		{0x2140, "balance 0; fetch 2; fetch 4 -> IRC; clamp 2; internal 2; write"},            // D0,(d16,A0)
		{0x13D0, "clamp 1; internal 1; internal 1; read; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; "
		         "balance 0; plain 4; write"}, // MOVE.B (A0),(xxx).L
		{0x23FC, "clamp 4; fetch 2+fetch 4 (long, latch kept); fetch 6+fetch 8 (long, latch kept); fetch 10 -> IRC; "
		         "balance 0; plain 4; write"}, // MOVE.L #imm,(xxx).L
		{0x3018, "balance 0; plain 2; internal 1; read; fetch 2 -> IRC; balance 0"},           // MOVE.W (A0)+,D0
	};
	for (const auto &[opcode, line] : expected) {
		SCOPED_TRACE(Hex(opcode));
		EXPECT_EQ(Ce020Steps(opcode), line);
	}
}

// MOVEM: the mask, the mode's words, the internal cycles once before the
// transfers (one access per listed register), IRC after the last; the bit
// fields: the extension word, the operand's words, the field routines.
TEST(Ce020StepLines, MovemAndBitFieldsFromTheRowData)
{
	const std::map<unsigned, std::string> expected = {
		{0x4CD8, "fetch 2; internal 6; read; fetch 4 -> IRC"},                         // MOVEM.L (A0)+,<list>
		{0x48E0, "fetch 2; internal 2; write; fetch 4 -> IRC"},                        // MOVEM.L <list>,-(A0)
		{0x48A8, "fetch 2; fetch 4; internal 2; write; fetch 6 -> IRC"},               // MOVEM.W <list>,(d16,A0)
		{0x4CF9, "fetch 2; fetch 4+fetch 6 (long, latch kept); internal 6; read; fetch 8 -> IRC"},
		{0xE9E8, "fetch 2; fetch 4; field read; fetch 6 -> IRC"},                      // BFEXTU (d16,A0)
		{0xEAD0, "fetch 2; field read; field write; fetch 4 -> IRC"},                  // BFCHG (A0)
		{0xEAC0, "fetch 2; fetch 4 -> IRC"},                                           // BFCHG Dn
	};
	for (const auto &[opcode, line] : expected) {
		SCOPED_TRACE(Hex(opcode));
		EXPECT_EQ(Ce020Steps(opcode), line);
	}
	// The loop's internal cycles stand before it, once.
	const std::string text = GeneratedFile("ce020_line4.cpp");
	const size_t at = text.find("uint32_t handler_ce020_4cd8(");
	ASSERT_NE(at, std::string::npos);
	EXPECT_LT(text.find("ce020_internal_cycles(6);", at), text.find("for (int bit", at));
}

// LEA, PEA, JSR and JMP; Bcc, BRA and BSR, whose taken and not-taken paths
// each follow their own line.
TEST(Ce020StepLines, AddressesJumpsAndBranchesFromTheRowData)
{
	const std::map<unsigned, std::string> expected = {
		{0x41D0, "clamp 4; internal 2; fetch 2 -> IRC"},                         // LEA (A0),A0
		{0x41F0, "clamp 6; EA indexed; fetch 0 -> IRC"},                         // LEA (d8,A0,Xn),A0
		{0x4850, "clamp 2; internal 2; fetch 2 -> IRC; balance 0; plain 2; write"}, // PEA (A0)
		{0x4E90, "clamp 2; internal 2; balance 0; write"},                        // JSR (A0)
		{0x4EB0, "balance 0; EA indexed; balance 0; write"},                      // JSR (d8,A0,Xn)
		{0x4EE8, "clamp 8; fetch 2"},                                             // JMP (d16,A0)
		{0x4EFB, "balance 0; EA indexed; clamp 4"},                               // JMP (d8,PC,Xn)
		{0x6700, "fetch 2"},                                                      // BEQ.W
		{0x67FF, "fetch 2+fetch 4 (long, latch kept)"},                           // BEQ.L
		{0x6100, "fetch 2; write"},                                               // BSR.W
	};
	for (const auto &[opcode, line] : expected) {
		SCOPED_TRACE(Hex(opcode));
		EXPECT_EQ(Ce020Steps(opcode), line);
	}
}

// The status register's instructions, MULL and DIVL, the system control
// group and the FPU interface. A privileged row tests S before any step;
// a path that leaves (an exception, an odd return, a failed MOVEC) charges
// only the time its line puts before the leave.
TEST(Ce020StepLines, SystemGroupsFromTheRowData)
{
	const std::map<unsigned, std::string> expected = {
		{0x007C, "fetch 2; fetch 4 -> IRC"},                                            // ORI to SR
		{0x40D8, "balance 0; plain 2; fetch 2 -> IRC; clamp 2; internal 2; write"},     // MOVE SR,(A0)+
		{0x42F9, "clamp 6; fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; internal 2; write"},
		{0x44C0, "fetch 2 -> IRC; internal 2"},                                         // MOVE D0,CCR
		{0x44FC, "balance 0; fetch 2; fetch 4 -> IRC; balance 0; internal 2"},           // MOVE #,CCR
		{0x46D0, "clamp 1; internal 2; read; fetch 2 -> IRC; balance 0; internal 6"},    // MOVE (A0),SR
		{0x4C3C, "fetch 2; fetch 4+fetch 6 (long, latch kept); fetch 0 -> IRC; internal 28"}, // MULL #
		{0x4C58, "fetch 2; read; fetch 0 -> IRC; internal 48"},                          // DIVL (A0)+
		{0x4808, "fetch 2+fetch 4 (long, latch kept); fetch 6 -> IRC; internal 4; write"}, // LINK.L
		{0x4E58, "read; fetch 2 -> IRC; internal 3"},                                    // UNLK
		{0x4E75, "read; internal 3"},                                                    // RTS (the refill's own time)
		{0x4E74, "read; fetch 2"},                                                       // RTD
		{0x4E73, "read; read; read; internal 6; read; read; read; internal 6; internal 4"}, // RTE, a throwaway frame
		{0x4E72, "fetch 2; internal 6"},                                                 // STOP
		{0x4E7B, "fetch 2; fetch 4 -> IRC; internal 4"},                                 // MOVEC Rn,Rc
		{0xF2C0, "fetch 2+fetch 4 (long, latch kept); fetch 0 -> IRC"},                   // FBcc.L
		{0xF27B, "fetch 2; fetch 4+fetch 6 (long, latch kept); fetch 0 -> IRC"},          // FTRAPcc.L
	};
	for (const auto &[opcode, line] : expected) {
		SCOPED_TRACE(Hex(opcode));
		EXPECT_EQ(Ce020Steps(opcode), line);
	}
	// Placement: nothing before the privilege test of MOVE to SR; the new
	// SR after its IRC fetch (made with the old S bit), before it for MOVE
	// to CCR from a register; RTE's internal 4 before its odd-target test
	// and the level latched before the refill; RTS's odd return charges
	// none of its internal 3.
	const std::string text = GeneratedFile("ce020_line4.cpp");
	auto body = [&text](const char *name) {
		const size_t at = text.find(std::string("uint32_t ") + name + "(");
		return text.substr(at, text.find("\n}\n", at) - at);
	};
	const std::string move_to_sr = body("handler_ce020_46d0");
	EXPECT_LT(move_to_sr.find("m68k_exception(8)"), move_to_sr.find("ce020_clamp_balance"));
	EXPECT_LT(move_to_sr.find("regs.irc ="), move_to_sr.find("m68k_apply_sr"));
	const std::string move_to_ccr = body("handler_ce020_44c0");
	EXPECT_LT(move_to_ccr.find("m68k_apply_sr"), move_to_ccr.find("regs.irc ="));
	const std::string rte = body("handler_ce020_4e73");
	EXPECT_LT(rte.find("ce020_internal_cycles(4)"), rte.find("if (target & 1)"));
	EXPECT_LT(rte.find("regs.ipl = regs.ipl_sampled;"), rte.find("m68k_refill_prefetch_020"));
	const std::string rts = body("handler_ce020_4e75");
	EXPECT_GT(rts.find("ce020_internal_cycles(3)"), rts.find("m68k_address_error_on_fetch"));
}

// Every row of the groups with lines is built from its line: the family's
// accesses follow every line (a mismatch would stop the generator).
TEST(Ce020StepLines, EveryRowOfTheGroupsWithLinesBuilt)
{
	const Ce020RowCounts counts = Ce020CountRows([](unsigned opcode) {
		const int group = static_cast<int>(opcode >> 12);
		// Lines 1-3 (MOVE, MOVEA), 9 and D (ADD, SUB and their forms), B
		// without EOR (its Dn,<ea> rows: opmode 4-6 with an EA mode but 1)
		const bool eor = group == 0xB && (opcode & 0x0100) != 0 && (opcode & 0x01C0) != 0x01C0 &&
		                 (opcode & 0x0038) != 0x0008;
		const bool movem = (opcode & 0xFB80) == 0x4880 && (opcode & 0x0038) >= 0x0010;
		const bool control = (opcode & 0xF1C0) == 0x41C0 || (opcode & 0xFFC0) == 0x4840 ||
		                     (opcode & 0xFF80) == 0x4E80; // LEA, PEA (not SWAP), JSR, JMP
		if (control)
			return (opcode & 0x0038) < 0x0010 ? -1 : 0x41; // SWAP and the register forms of line 4 left out
		const bool bitfield = (opcode & 0xF8C0) == 0xE8C0;
		if (movem)
			return 0x4;
		if (!((group >= 1 && group <= 3) || group == 6 || group == 0x9 || group == 0xD || group == 0xB || bitfield) ||
		    eor)
			return -1;
		return group;
	});
	const std::map<int, int> expected = {{1, 88},   {2, 108},  {3, 108},  {0x4, 28}, {0x41, 28},
	                                     {0x6, 48}, {0x9, 86}, {0xB, 62}, {0xD, 86}, {0xE, 56}};
	EXPECT_EQ(counts.rows, expected);
}

// The whole tables: the 68020's 1827 and the 68030's 1836 bases, each
// with its own handler, in the row format of the
// prefetch table of the model, and in the matrix's cycle-exact slot.
TEST(CycleExactTables, EveryBaseInThePrefetchRowFormat)
{
	const struct {
		const char *backend, *model;
		int level;
		size_t rows;
		const OpcodeTableEntry *table;
	} tables[] = {
		{"ce020", "68020", CPU_LEVEL_68020, 1827, handler_table_ce020_68020},
		{"ce030", "68030", CPU_LEVEL_68030, 1836, handler_table_ce030_68030},
	};
	for (const auto &t : tables) {
		SCOPED_TRACE(t.backend);
		const std::string backend = t.backend, model = t.model;
		const std::map<unsigned, GeneratedRow> rows = GeneratedTableRows(backend + "_table_" + model + ".cpp");
		const std::map<unsigned, GeneratedRow> prefetch =
			GeneratedTableRows("prefetch0" + model.substr(3, 1) + "0_table_" + model + ".cpp");
		ASSERT_EQ(rows.size(), t.rows);
		ASSERT_EQ(prefetch.size(), rows.size());
		int differing = 0;
		for (const auto &[opcode, row] : rows) {
			SCOPED_TRACE(Hex(opcode));
			ASSERT_EQ(prefetch.count(opcode), 1u);
			const GeneratedRow &p = prefetch.at(opcode);
			EXPECT_EQ(row.handler.substr(0, 14), "handler_" + backend + "_");
			if (row.length != p.length || row.disp1 != p.disp1 || row.disp2 != p.disp2 || row.branch != p.branch)
				differing++;
		}
		EXPECT_EQ(differing, 0);
		EXPECT_EQ(handler_table_matrix[t.level * HANDLER_MODES + HANDLER_MODE_CYCLE_EXACT], t.table);
		EXPECT_NE(GeneratedFile("handler_tables.h").find("#define HAVE_handler_table_" + backend + "_" + model + " 1"),
		          std::string::npos);
	}
}
} // namespace
