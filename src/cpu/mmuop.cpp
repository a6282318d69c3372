// The MMU instruction dispatch without an MMU model.
#include "cpu/mmuop.h"

#include <cstdio>

#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/m68k.h"
#include "cpu/mmu040.h"
#include "cpu/memaccess.h"
#include "cpu/mmu/mmu030.h"
#include "log.h"

// A guest may run its MMU instructions in a loop: their lines are throttled.
static Log_Throttle mmu_op_lines = {"MMU instruction lines: further reports suppressed until the next reset."};

Mmu030RegisterCopies mmu030_copies{};

namespace {

constexpr uint32_t TC_ENABLE = 0x80000000u; // E of TC
constexpr uint32_t TT_ENABLE = 0x00008000u; // E of TT0 and TT1

// PMOVE and PFLUSH by effective address take (An), (d16,An), (xxx).W and
// (xxx).L only.
bool IsControlMemoryMode(uint32_t opcode)
{
	const uint32_t mode = (opcode >> 3) & 7, reg = opcode & 7;
	return mode == 2 || mode == 5 || (mode == 7 && reg <= 1);
}

// The line-F exception of a form without an MMU model; its frame holds the
// instruction's own address (the handler had moved the PC past it), so a
// line-F handler finds the instruction.
int Illegal(uint32_t pc, uint32_t opcode)
{
	m68k_setpc(pc);
	m68k_illegal_instruction(opcode);
	return 1;
}

int Pflush(uint32_t pc, uint32_t opcode, uint32_t ext, uint32_t ea)
{
	const uint32_t fc = ext & 0x1F, mask = (ext >> 5) & 3;
	char what[48];
	switch ((ext >> 10) & 7) {
	case 1:
		snprintf(what, sizeof what, "ALL");
		break;
	case 4:
		snprintf(what, sizeof what, "FC=%x MASK=%x", fc, mask);
		break;
	case 6:
		if (!IsControlMemoryMode(opcode))
			return Illegal(pc, opcode);
		snprintf(what, sizeof what, "FC=%x MASK=%x EA=%08x", fc, mask, ea);
		break;
	default:
		return Illegal(pc, opcode);
	}
	Log_Throttled(mmu_op_lines, LOG_INFO, "PFLUSH %s PC=%08X\n", what, pc);
	return 0;
}

int Ptest(uint32_t pc, uint32_t ext, uint32_t ea)
{
	char areg[8] = "";
	if (ext & 0x100)
		snprintf(areg, sizeof areg, ",A%d", static_cast<int>((ext >> 4) & 15));
	Log_Throttled(mmu_op_lines, LOG_INFO, "PTEST%c %02X,%08X,#%X%s PC=%08X\n", (ext & 0x200) ? 'R' : 'W', ext & 15, ea,
	              (ext >> 10) & 7, areg, pc);
	mmu030_copies.mmusr = 0;
	return 0;
}

// The PMOVE registers by extension bits 15-10, with their width in bytes.
struct PmoveRegister {
	uint32_t number;
	const char *name;
	int bytes;
	void *field;
};

int Pmove(uint32_t pc, uint32_t opcode, uint32_t ext, uint32_t ea)
{
	const PmoveRegister registers[] = {
		{2, "TT0", 4, &mmu030_copies.tt0},   {3, "TT1", 4, &mmu030_copies.tt1},
		{16, "TC", 4, &mmu030_copies.tc},    {18, "SRP", 8, &mmu030_copies.srp},
		{19, "CRP", 8, &mmu030_copies.crp},  {24, "MMUSR", 2, &mmu030_copies.mmusr},
	};
	const PmoveRegister *r = nullptr;
	for (const PmoveRegister &candidate : registers)
		if (candidate.number == ((ext >> 10) & 0x3F))
			r = &candidate;
	if (r == nullptr || !IsControlMemoryMode(opcode))
		return Illegal(pc, opcode);
	const bool to_memory = (ext & 0x200) != 0;
	char value[20];
	switch (r->bytes) {
	case 2: {
		uint16_t &reg = *static_cast<uint16_t *>(r->field);
		if (to_memory)
			x_put_word(ea, reg);
		else
			reg = static_cast<uint16_t>(x_get_word(ea));
		snprintf(value, sizeof value, "%08X", reg);
		break;
	}
	case 4: {
		uint32_t &reg = *static_cast<uint32_t *>(r->field);
		if (to_memory)
			x_put_long(ea, reg);
		else
			reg = x_get_long(ea);
		snprintf(value, sizeof value, "%08X", reg);
		break;
	}
	default: {
		// The high long at the address, the low one after it.
		uint64_t &reg = *static_cast<uint64_t *>(r->field);
		if (to_memory) {
			x_put_long(ea, static_cast<uint32_t>(reg >> 32));
			x_put_long(ea + 4, static_cast<uint32_t>(reg));
		} else {
			const uint64_t high = x_get_long(ea);
			reg = (high << 32) | x_get_long(ea + 4);
		}
		snprintf(value, sizeof value, "%08X%08X", static_cast<uint32_t>(reg >> 32), static_cast<uint32_t>(reg));
		break;
	}
	}
	if (to_memory)
		Log_Throttled(mmu_op_lines, LOG_INFO, "PMOVE %s,%s PC=%08X\n", r->name, value, pc);
	else
		Log_Throttled(mmu_op_lines, LOG_INFO, "PMOVE %s,%s PC=%08X\n", value, r->name, pc);
	return 0;
}

} // namespace

int mmu_op30(uint32_t pc, uint32_t opcode, uint32_t ext, uint32_t ea)
{
	if (current_cpu_config.mmu_model == 68030) {
		if (ext & 0x8000)
			return mmu030_ptest(pc, opcode, ext, ea);
		if ((ext >> 13) == 1 && ((ext >> 10) & 7) != 0)
			return mmu030_pflush(pc, opcode, ext, ea);
		if ((ext >> 10) == 0x08)
			return mmu030_pload(pc, opcode, ext, ea);
		return mmu030_pmove(pc, opcode, ext, ea);
	}
	switch (ext >> 13) {
	case 1: return Pflush(pc, opcode, ext, ea);
	case 4: return Ptest(pc, ext, ea);
	case 0:
	case 2:
	case 3: return Pmove(pc, opcode, ext, ea);
	default: return Illegal(pc, opcode);
	}
}

void mmu_op(uint32_t opcode, uint32_t /*ext*/)
{
	if (current_cpu_config.mmu_model == 68040 || current_cpu_config.mmu_model == 68060) {
		mmu_execute_op(opcode);
		return;
	}
	const uint32_t model = current_cpu_config.cpu_model;
	Log_Throttled(mmu_op_lines, LOG_INFO, "mmu_op %04X PC=%08X\n", opcode, m68k_getpc());
	if ((opcode & 0xFE0) == 0x500) {
		regs.mmusr = 0;
		Log_Throttled(mmu_op_lines, LOG_INFO, "PFLUSH\n");
	} else if ((opcode & 0xFD8) == 0x548 && model == 68040) {
		Log_Throttled(mmu_op_lines, LOG_INFO, "PTEST\n");
	} else if ((opcode & 0xFB8) == 0x588 && model == 68060) {
		Log_Throttled(mmu_op_lines, LOG_INFO, "PLPA\n");
	} else {
		// The line-F frame points at the instruction.
		Log_Throttled(mmu_op_lines, LOG_INFO, "Unknown MMU OP %04X\n", opcode);
		m68k_setpc(m68k_getpc() - 2);
		m68k_illegal_instruction(opcode);
	}
}

void mmu030_copies_reset()
{
	mmu030_copies.tc &= ~TC_ENABLE;
	mmu030_copies.tt0 &= ~TT_ENABLE;
	mmu030_copies.tt1 &= ~TT_ENABLE;
	mmu030_copies.mmusr = 0;
}
