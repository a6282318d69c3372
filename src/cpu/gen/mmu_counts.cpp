// The declared cycle counts of the 68040 and 68060 MMU tables (see
// mmu_counts.h).
#include "cpu/gen/mmu_counts.h"

#include <iterator>

#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

// What an instruction does with its destination operand (or with its only
// one, which the description keeps in the source field).
enum class Use { Read, Write, ReadWrite, Address };

Use DestinationUse(int mnemonic)
{
	switch (mnemonic) {
	case MN_OR: case MN_AND: case MN_EOR: case MN_SUB: case MN_ADD: case MN_SUBX: case MN_ADDX: case MN_SBCD:
	case MN_ABCD: case MN_NEG: case MN_NEGX: case MN_NBCD: case MN_NOT: case MN_BCHG: case MN_BCLR: case MN_BSET:
	case MN_ASRW: case MN_ASLW: case MN_LSRW: case MN_LSLW: case MN_ROLW: case MN_RORW: case MN_ROXLW:
	case MN_ROXRW: case MN_TAS:
		return Use::ReadWrite;
	case MN_MOVE: case MN_MOVEA: case MN_CLR: case MN_Scc: case MN_MVSR2:
		return Use::Write;
	case MN_LEA: case MN_PEA: case MN_JMP: case MN_JSR:
		return Use::Address;
	default:
		return Use::Read;
	}
}

bool Memory(int mode) { return mode >= Aind && mode <= PC8r; }

int Access(int size) { return size == OPERAND_SIZE_LONG ? 8 : 4; }

// The forms whose count is a constant of their family, in both tables:
// the control transfers and system instructions with counts of their own,
// and the F-line group, which counts the words its handler fetches itself
// (the operand accesses of the FPU and of MOVE16's line add nothing).
struct FixedCount {
	int mnemonic;
	int count;
};
constexpr FixedCount SHARED_COUNTS[] = {
	{MN_BSR, 10},     {MN_DBcc, 12},    {MN_JSR, 8},        {MN_RTS, 8},      {MN_RTD, 16},
	{MN_RTR, 16},     {MN_RTE, 16},     {MN_UNLK, 4},       {MN_TRAP, 4},     {MN_TRAPV, 4},
	{MN_BKPT, 4},     {MN_RESET, 4},    {MN_NOP, 4},        {MN_CALLM, 4},    {MN_RTM, 4},
	{MN_FPP, 8},      {MN_FScc, 8},     {MN_FDBcc, 8},      {MN_FSAVE, 4},    {MN_FRESTORE, 4},
	{MN_CINVL, 4},    {MN_CINVP, 4},    {MN_CINVA, 4},      {MN_CPUSHL, 4},   {MN_CPUSHP, 4},
	{MN_CPUSHA, 4},   {MN_PFLUSHN, 4},  {MN_PFLUSH, 4},     {MN_PFLUSHAN, 4}, {MN_PFLUSHA, 4},
	{MN_PTESTR, 4},   {MN_PTESTW, 4},   {MN_PLPAR, 4},      {MN_PLPAW, 4},    {MN_MMUOP030, 4},
};
// The 68060's own: LPSTOP declares its opcode word alone.
constexpr FixedCount COUNTS_68060[] = {{MN_LPSTOP, 4}};

struct ClassCounts {
	int level;
	const FixedCount *begin, *end;
};
constexpr ClassCounts CLASS_COUNTS[] = {
	{MMU_COUNT_LEVEL_68040, nullptr, nullptr},
	{MMU_COUNT_LEVEL_68060, std::begin(COUNTS_68060), std::end(COUNTS_68060)},
};

bool Fixed(const FixedCount *begin, const FixedCount *end, int mnemonic, int &count)
{
	for (const FixedCount *f = begin; f != end; f++)
		if (f->mnemonic == mnemonic) {
			count = f->count;
			return true;
		}
	return false;
}

// The counts that depend on the form but not by the rule.
bool FamilyCount(const InstrForm &form, int &count)
{
	const bool is_long = form.size == OPERAND_SIZE_LONG;
	switch (form.mnemonic) {
	// Their instruction words alone: the field, bound and compare accesses
	// and the BCD bytes of PACK and UNPK are not counted.
	case MN_BFTST: case MN_BFEXTU: case MN_BFCHG: case MN_BFEXTS: case MN_BFCLR: case MN_BFFFO: case MN_BFSET:
	case MN_BFINS: case MN_CHK2: case MN_CAS2: case MN_PACK: case MN_UNPK:
		count = 2 * form.length;
		return true;
	// One transfer of the size, whatever the list; a store to -(An) 2 more.
	case MN_MVMLE: case MN_MVMEL:
		count = (is_long ? 8 : 4) + (form.mnemonic == MN_MVMLE && form.dst_mode == Apdi ? 2 : 0);
		return true;
	case MN_MVPRM: case MN_MVPMR:
		count = is_long ? 16 : 8;
		return true;
	case MN_Bcc:
		count = form.length == 2 ? 8 : 12;
		return true;
	case MN_FTRAPcc: // the operand words after the extension word count too
		count = form.src_mode == imm1 ? 12 : form.src_mode == imm2 ? 16 : 8;
		return true;
	case MN_FBcc:
		count = form.dst_mode == imm2 ? 12 : 8;
		return true;
	case MN_MOVE16:
		count = form.src_mode == Aipi && form.dst_mode == Aipi ? 8 : 12;
		return true;
	default:
		return false;
	}
}

} // namespace

bool MmuDeclaredCount(int level, const InstrForm &form, int &count)
{
	const ClassCounts *counts = nullptr;
	for (const ClassCounts &c : CLASS_COUNTS)
		if (c.level == level)
			counts = &c;
	if (counts == nullptr)
		return false;
	if (Fixed(counts->begin, counts->end, form.mnemonic, count) ||
	    Fixed(std::begin(SHARED_COUNTS), std::end(SHARED_COUNTS), form.mnemonic, count) || FamilyCount(form, count))
		return true;

	// The rule: the instruction words, then the operand accesses.
	const int access = Access(form.size);
	const bool two_operands = form.dst_mode != am_none;
	const int source = two_operands ? form.src_mode : am_none;
	const int destination = two_operands ? form.dst_mode : form.src_mode;
	const Use use = DestinationUse(form.mnemonic);
	count = 2 * form.length;
	// A byte immediate of a byte operation fills a word: it counts two. The
	// CCR's immediates (ORI/ANDI/EORI, MOVE to CCR) count one.
	if (form.size == OPERAND_SIZE_BYTE && (source == Immd || destination == Immd) && form.mnemonic != MN_MV2SR)
		count += 4;
	int predecrements = 0;
	if (Memory(source) && form.mnemonic != MN_LEA) {
		count += access;
		predecrements += source == Apdi;
	}
	if (Memory(destination) && use != Use::Address) {
		count += use == Use::ReadWrite ? 2 * access : access;
		predecrements += destination == Apdi && form.mnemonic != MN_MOVE;
	}
	switch (form.mnemonic) {
	// Both -(An) steps of the memory forms are free.
	case MN_ADDX: case MN_SUBX: case MN_ABCD: case MN_SBCD:
		predecrements = 0;
		break;
	// CAS counts its read and two writes, as if both outcomes wrote.
	case MN_CAS:
		count += 2 * access;
		break;
	// MOVES counts its address's extension words, its access and its -(An)
	// step twice (its transfer goes through the other address space).
	case MN_MOVES:
		count += 2 * (form.length - 4) + access;
		predecrements *= 2;
		break;
	// The long pushed or popped beside the EA: LINK's push is a
	// predecrement, PEA's is not.
	case MN_LINK:
		count += 8;
		predecrements++;
		break;
	case MN_PEA:
		count += 8;
		break;
	// The word multiplies and divides add their time.
	case MN_MULU: case MN_MULS:
		count += 54;
		break;
	case MN_DIVU:
		count += 106;
		break;
	case MN_DIVS:
		count += 138;
		break;
	default:
		break;
	}
	count += 2 * predecrements;
	return true;
}

int MmuTakenBranchCount(const InstrForm &form)
{
	return form.mnemonic == MN_Bcc || form.mnemonic == MN_DBcc ? 10 : -1;
}
