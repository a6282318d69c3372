// The 68040 MMU table read from the generator's output: its rows (those of
// the 68040 cache table, CAS counting its extension words once), the same
// family per handler as the cache table's, the declared counts of the
// telling rows and of the forms with counts of their own, and the
// restart points: where a register fix-up is recorded, where the restart
// flag is cleared, MOVEM's continuation, the checked writes of CAS2, UNPK
// and the bit fields.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "generated_output.h"

namespace {

using Rows = std::map<unsigned, GeneratedRow>;

const Rows &MmuRows()
{
	static const Rows rows = GeneratedTableRows("mmu040_table_68040.cpp");
	return rows;
}

std::string Name(unsigned opcode) { return "handler_mmu040_" + Hex(opcode); }

std::vector<std::string> BodyOf(unsigned opcode)
{
	const char line = "0123456789abcdef"[opcode >> 12];
	return Body(std::string("mmu040_line") + line + ".cpp", Name(opcode));
}

TEST(Mmu040Table, TheRowsOfThe68040CacheTable)
{
	const Rows cache = GeneratedTableRows("cache040_table_68040.cpp");
	ASSERT_EQ(MmuRows().size(), 1867u);
	const std::map<std::string, std::string> mmu_families = GeneratedFamilies("mmu040"),
	                                         cache_families = GeneratedFamilies("cache040");
	int cas_rows = 0;
	for (const auto &[opcode, row] : MmuRows()) {
		SCOPED_TRACE(Hex(opcode));
		const auto c = cache.find(opcode);
		ASSERT_NE(c, cache.end());
		EXPECT_EQ(row.handler, Name(opcode));
		// CAS.W and CAS.L on a plain memory operand: the cache table counts
		// their extension words twice.
		const unsigned size = (opcode >> 9) & 3;
		const bool cas = (opcode & 0xF9C0) == 0x08C0 && (size == 2 || size == 3) && (opcode & 0x3F) != 0x3C &&
		                 (opcode & 0x38) != 0x30;
		if (cas && c->second.length != row.length) {
			cas_rows++;
			EXPECT_EQ(2 * row.length, c->second.length);
		} else {
			EXPECT_EQ(row.length, c->second.length);
		}
		EXPECT_EQ(row.disp1, c->second.disp1);
		EXPECT_EQ(row.disp2, c->second.disp2);
		EXPECT_EQ(row.branch, c->second.branch);
		ASSERT_TRUE(mmu_families.count(row.handler));
		EXPECT_EQ(mmu_families.at(row.handler), cache_families.at(c->second.handler));
	}
	EXPECT_EQ(cas_rows, 2 * 6); // .W and .L on (An), (An)+, -(An), (d16,An), (xxx).W, (xxx).L
}

// The declared count, by the table's rule and the forms' own constants.
TEST(Mmu040Table, DeclaredCounts)
{
	const struct {
		unsigned opcode;
		const char *form;
		int cycles;
	} rows[] = {
		{0x1000, "MOVE.B Dn,Dn", 4},         {0x3020, "MOVE.W -(An),Dn", 10},      {0x2090, "MOVE.L (An),(An)", 20},
		{0x0040, "ORI.W #imm,Dn", 8},        {0x0000, "ORI.B #imm,Dn", 12},        {0xD190, "ADD.L Dn,(An)", 20},
		{0x40A0, "NEGX.L -(An)", 22},        {0x0CB9, "CMPI.L #imm,(xxx).L", 28},  {0xC0C0, "MULU.W Dn,Dn", 58},
		{0x80C0, "DIVU.W Dn,Dn", 110},       {0x81C0, "DIVS.W Dn,Dn", 142},        {0x48A0, "MOVEM.W list,-(An)", 6},
		{0x48E0, "MOVEM.L list,-(An)", 10},  {0x4CD8, "MOVEM.L (An)+,list", 8},    {0x6002, "BRA.B", 8},
		{0x6000, "BRA.W", 12},               {0x6100, "BSR.W", 10},                {0x51C8, "DBF", 12},
		{0x4E90, "JSR (An)", 8},             {0x4E75, "RTS", 8},                   {0x4E73, "RTE", 16},
		{0x4E58, "UNLK", 4},                 {0x4E50, "LINK.W", 18},               {0x0EFC, "CAS2.L", 12},
		{0xEAD0, "BFCHG (An)", 8},
	};
	for (const auto &row : rows) {
		const std::string base = row.opcode == 0x6002 ? Name(0x6001) : Name(row.opcode);
		const char line = "0123456789abcdef"[row.opcode >> 12];
		const std::vector<std::string> body = Body(std::string("mmu040_line") + line + ".cpp", base);
		ASSERT_GE(body.size(), 2u) << row.form;
		EXPECT_EQ(body[1], "instr_base_cycles = " + std::to_string(row.cycles) + ";") << row.form;
	}
}

// Where an instruction is restartable and what a restart must undo.
TEST(Mmu040Table, RestartPoints)
{
	struct Row {
		unsigned opcode;
		const char *form;
		std::vector<std::string> steps;
	};
	const Row rows[] = {
		// The source's update is recorded while the destination's word may still fault.
		{0x2158, "MOVE.L (An)+,(d16,An)",
		 {"uint32_t value = mmu040_get_long(src_address);", "mmu_fixup_record(0, src_reg);",
		  "m68k_areg(src_reg) = src_address + 4;", "const uint32_t address_d16 = mmu040_get_iword(regs.pc + 2);",
		  "MmuRegisterFixup[0].reg = -1;", "mmu040_restartable = 0;", "regs.pc += 4;", "regs.instr_pc = regs.pc;",
		  "mmu040_put_long(address, value);"}},
		// Nothing restartable follows the update: no record.
		{0xD198, "ADD.L Dn,(An)+",
		 {"uint32_t dst = mmu040_get_long(address);", "m68k_areg(dst_reg) = address + 4;", "mmu040_restartable = 0;",
		  "regs.pc += 2;", "regs.instr_pc = regs.pc;", "mmu040_put_long(address, result);"}},
		// LINK's registers before its push is committed.
		{0x4E50, "LINK.W",
		 {"const uint32_t displacement = mmu040_get_iword(regs.pc + 2);", "m68k_areg(src_reg) = sp;",
		  "m68k_areg(7) = sp + sem_sext16(displacement);", "MmuRegisterFixup[0].reg = -1;", "mmu040_restartable = 0;",
		  "mmu040_put_long(sp, value);"}},
		// JSR's push restartable, before it jumps.
		{0x4E90, "JSR (An)",
		 {"mmu_fixup_record(0, 7);", "m68k_areg(7) = sp;",
		  "mmu040_put_long(sp, return_pc);", "regs.pc = target;", "MmuRegisterFixup[0].reg = -1;",
		  "regs.instr_pc = regs.pc;"}},
		// MOVEM: the continuation around the transfers, every register whole.
		{0x4CD8, "MOVEM.L (An)+,list",
		 {"const uint32_t mask = mmu040_get_iword(regs.pc + 2);", "if (mmu040.movem_resume && mmu040.movem_resume_pc == regs.instr_pc) {",
		  "address = mmu040.movem_resume_address;", "mmu040.movem_resume = 0;", "mmu040.movem_address = address;", "mmu040.movem_continue = 1;",
		  "uint32_t value = mmu040_get_long(address);", "mmu040.movem_continue = 0;", "m68k_areg(dst_reg) = address;",
		  "regs.pc += 4;"}},
		// CAS2 checks its second write before the first.
		{0x0EFC, "CAS2.L",
		 {"uint32_t dst1 = mmu_get_locked(address1, 2);", "uint32_t dst2 = mmu_get_locked(address2, 2);",
		  "mmu_probe_locked_write(address2, 2);",
		  "mmu_put_locked_whole(address1, m68k_dreg(du1), 2);", "mmu_put_locked_whole(address2, m68k_dreg(du2), 2);"}},
		// UNPK checks its two bytes, then commits before writing them.
		{0x8188, "UNPK -(An),-(An)",
		 {"mmu_fixup_record(0, src_reg);", "mmu_probe_write(address + ", "mmu_probe_write(address, 0, false);",
		  "m68k_areg(dst_reg) = address;", "MmuRegisterFixup[0].reg = -1;", "mmu040_restartable = 0;", "mmu040_put_byte(",
		  "mmu040_put_byte("}},
		// A bit field's write checks both parts of a 3- or 5-byte field.
		{0xEAD0, "BFCHG (An)", {"const uint32_t field = x_get_bitfield(", "mmu040_put_bitfield("}},
		// RTE of an access-error frame takes back its continuation state.
		{0x4E73, "RTE", {"const uint32_t format = mmu040_get_word(sp + 6) >> 12;", "if (format == 7) {", "mmu_rte_040(sp);"}},
		// CAS is complete before its locked write, Dc loaded before the write back.
		{0x0ED0, "CAS.L (An)",
		 {"uint32_t dst = mmu_get_locked(address, 2);", "mmu040_restartable = 0;", "regs.pc += 4;",
		  "regs.instr_pc = regs.pc;", "mmu_put_locked(address, m68k_dreg(du), 2);", "handler_merge_dreg(dc, dst, 2);",
		  "mmu_put_locked(address, dst, 2);"}},
		// TRAP is complete before its exception.
		{0x4E40, "TRAP", {"mmu040_restartable = 0;", "regs.pc += 2;", "regs.instr_pc = regs.pc;", "m68k_exception(32 + "}},
		// An operand or displacement no path uses is read all the same (it may fault).
		{0x51FA, "TRAPF.W", {"static_cast<void>(mmu040_get_iword(regs.pc + 2));", "regs.pc += 4;"}},
		{0x50C8, "DBT", {"static_cast<void>(mmu040_get_iword(regs.pc + 2));", "regs.pc = pc + 4;"}},
		{0x51FB, "TRAPF.L", {"static_cast<void>(mmu040_get_ilong(regs.pc + 2));", "regs.pc += 6;"}},
		// MOVES reaches the spaces of SFC and DFC; a store is complete before its write.
		{0x0E98, "MOVES.L (An)+",
		 {"m68k_areg(dst_reg) = address + 4;", "mmu040_restartable = 0;", "regs.pc += 4;", "regs.instr_pc = regs.pc;",
		  "mmu_moves_put_long(address, value);", "const uint32_t operand = mmu_moves_get_long(address);"}},
	};
	for (const Row &row : rows)
		EXPECT_EQ(StepOrder(BodyOf(row.opcode), row.steps), "in order") << row.form << "\n"
		                                                                 << Joined(BodyOf(row.opcode));
}

} // namespace
