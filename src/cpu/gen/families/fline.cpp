// The F-line rows of the 68020-68060 tables: the FPU instructions, the
// 68040/68060 MMU and cache instructions, MOVE16 and LPSTOP. The handlers
// read what the core's entry does not read itself, place the stream and
// hand the instruction over: the FPU entries (cpu/fpu/fpu.h), mmu_op
// (cpu/mmuop.h), m68k_cinv_cpush; MOVE16 and LPSTOP are whole here. The
// privilege test of FSAVE, FRESTORE and the MMU and cache instructions is
// the description's (begin()).
//
// The FPU rows serve the fast tables and the 68020's: the FPU unit reads
// the operand's words itself and leaves PC past them, so after it the
// sequencer ends the instruction by the unit's outcome (the 68020 reads
// IRC at the new PC, or resynchronises its buffer at a branch target, or
// leaves it to the exception the unit took). Every FPU row has its fixed
// count whatever the operand or outcome. The 68040/68060 rows (MMU,
// caches, MOVE16, LPSTOP) exist only in the fast tables.
#include "cpu/gen/families/families.h"
#include "cpu/mnemonics.h"

namespace {

bool Claims(const InstrForm &form, int level)
{
	if (level < 2)
		return false;
	switch (form.mnemonic) {
	case MN_FPP: case MN_FScc: case MN_FDBcc: case MN_FTRAPcc: case MN_FBcc: case MN_FSAVE: case MN_FRESTORE:
	case MN_CINVL: case MN_CINVP: case MN_CINVA: case MN_CPUSHL: case MN_CPUSHP: case MN_CPUSHA:
	case MN_PFLUSHN: case MN_PFLUSH: case MN_PFLUSHAN: case MN_PFLUSHA: case MN_PLPAR: case MN_PLPAW:
	case MN_PTESTR: case MN_PTESTW: case MN_MOVE16: case MN_LPSTOP:
		return true;
	default:
		return false;
	}
}

// What the FPU unit reports back (regs.fpu): an exception it took, and
// the branch of FBcc and FDBcc.
constexpr const char *FPU_EXCEPTION_TAKEN = "regs.fpu.exception_taken";
constexpr const char *FPU_BRANCH_TAKEN = "regs.fpu.branch_taken";

// The FPU rows' frame: the mnemonic and the row's fixed count, for the
// fast tables and the 68020's alike.
void BeginFpu(Handler &h, int mnemonic, int cycles)
{
	h.begin(mnemonic, cycles);
	h.fixed_count(CLASS_68020, cycles);
}

// FPP, FScc, FDBcc: the command or condition word, the stream past it
// (FDBcc: at its displacement, which the unit reads), the entry.
void WriteWithExtension(Handler &h, const char *entry)
{
	BeginFpu(h, h.form.mnemonic, 8);
	h.take_word("extension");
	h.pc_add(4);
	h.line("%s(opcode, extension);", entry);
	h.leave_after_routine(FPU_EXCEPTION_TAKEN, h.form.mnemonic == MN_FDBcc ? FPU_BRANCH_TAKEN : nullptr);
}

// FTRAPcc: the operand (a word 0xF27A, a long 0xF27B, none 0xF27C) read
// and not used, the stream past it, then the entry with the opcode's
// address.
void WriteTrapcc(Handler &h)
{
	const int operand = h.form.opcode == 0xF27A ? 2 : h.form.opcode == 0xF27B ? 4 : 0;
	BeginFpu(h, MN_FTRAPcc, 8 + 2 * operand);
	h.line("const uint32_t opcode_address = %s;", h.pc().c_str());
	h.take_word("extension");
	if (operand == 4)
		h.discard_long("operand"); // the bus keeps the high word's latch
	else if (operand == 2)
		h.discard_word("operand");
	h.pc_add(4 + operand);
	h.line("fpu_execute_trapcc(opcode, opcode_address, extension);");
	h.leave_after_routine(FPU_EXCEPTION_TAKEN);
}

// FBcc: a word (0xF280) or long (0xF2C0) displacement after the opcode;
// the unit takes the branch from the displacement word's address.
void WriteBcc(Handler &h)
{
	const bool is_long = (h.form.opcode & 0x0040) != 0;
	BeginFpu(h, MN_FBcc, is_long ? 12 : 8);
	h.line("const uint32_t opcode_address = %s;", h.pc().c_str());
	if (is_long) {
		h.take_long("displacement"); // the bus keeps the high word's latch
	} else {
		h.line("const uint32_t displacement = sem_sext16(%s);", h.peek_word("displacement_word").c_str());
	}
	h.pc_add(is_long ? 6 : 4);
	h.line("fpu_execute_bcc(opcode, opcode_address + 2, displacement);");
	h.leave_after_routine(FPU_EXCEPTION_TAKEN, FPU_BRANCH_TAKEN);
}

// FSAVE, FRESTORE: past the opcode, then the entry, which forms the
// operand's address from the opcode and reads its words.
void WriteSaveRestore(Handler &h, const char *entry)
{
	BeginFpu(h, h.form.mnemonic, 4);
	h.pc_add(2);
	h.line("%s(opcode);", entry);
	h.leave_after_routine(FPU_EXCEPTION_TAKEN);
}

// The 68040/68060 MMU instructions: past the opcode, then the entry, which
// decodes the rest.
void WriteAfterOpcode(Handler &h, const char *call)
{
	h.begin(h.form.mnemonic, 4);
	h.pc_add(2);
	h.line("%s", call);
	h.leave();
}

// CINV, CPUSH: the entry sees the opcode's cache field and scope.
void WriteCache(Handler &h)
{
	h.begin(h.form.mnemonic, 4);
	h.line("m68k_cinv_cpush(opcode);");
	h.pc_add(2);
	h.leave();
}

// MOVE16: a 16-byte line, both addresses aligned down, four longs read
// then four written; the named register steps by 16 from its own value.
// 0xF600 (Ay)+,(xxx).L  0xF608 (xxx).L,(Ay)+  0xF610 (Ay),(xxx).L
// 0xF618 (xxx).L,(Ay)  0xF620 (Ax)+,(Ay)+ (Ay in the extension word).
void WriteMove16(Handler &h)
{
	const uint16_t op = h.form.opcode;
	h.begin(MN_MOVE16, op == 0xF620 ? 8 : 12);
	const std::string reg = h.src_reg();
	if (op == 0xF620) {
		h.line("const uint32_t ay = (%s >> 12) & 7;", h.ext().c_str());
		h.line("const uint32_t from = m68k_areg(%s) & ~15u;", reg.c_str());
		h.line("const uint32_t to = m68k_areg(ay) & ~15u;");
	} else {
		h.line("const uint32_t absolute = (%s << 16) | %s;", h.ext().c_str(), h.seq()->stream_word_at(h, 4).c_str());
		const bool to_absolute = op == 0xF600 || op == 0xF610;
		h.line("const uint32_t from = %s & ~15u;", to_absolute ? ("m68k_areg(" + reg + ")").c_str() : "absolute");
		h.line("const uint32_t to = %s & ~15u;", to_absolute ? "absolute" : ("m68k_areg(" + reg + ")").c_str());
	}
	h.seq()->move16_line(h, "from", "to");
	if (op == 0xF620) {
		h.line("m68k_areg(%s) += 16;", reg.c_str());
		h.code.open("if (ay != %s)", reg.c_str());
		h.line("m68k_areg(ay) += 16;");
		h.code.close();
	} else if (op == 0xF600 || op == 0xF608) {
		h.line("m68k_areg(%s) += 16;", reg.c_str());
	}
	h.pc_add(op == 0xF620 ? 4 : 6);
	h.leave();
}

// LPSTOP #imm (0xF800 0x01C0 imm): the new SR, then the stopped state.
// Any other second word is an illegal instruction; a new SR without S a
// privilege violation. Both leave PC at the opcode.
void WriteLpstop(Handler &h)
{
	h.begin(MN_LPSTOP, 4);
	const std::string mode_word = h.seq()->stream_word_at(h, 2), sr_word = h.seq()->stream_word_at(h, 4);
	h.code.open("if (%s != 0x01C0)", mode_word.c_str());
	h.exception("m68k_exception(4);");
	h.code.close();
	h.code.open("if ((%s & 0x2000) == 0)", sr_word.c_str());
	h.exception("m68k_exception(8);");
	h.code.close();
	h.line("regs.sr = static_cast<uint16_t>(%s);", sr_word.c_str());
	h.line("m68k_apply_sr();");
	h.line("m68k_stop();");
	h.pc_add(6);
	h.leave();
}

void Write(Handler &h)
{
	switch (h.form.mnemonic) {
	case MN_FPP: WriteWithExtension(h, "fpu_execute_general"); break;
	case MN_FScc: WriteWithExtension(h, "fpu_execute_scc"); break;
	case MN_FDBcc: WriteWithExtension(h, "fpu_execute_dbcc"); break;
	case MN_FTRAPcc: WriteTrapcc(h); break;
	case MN_FBcc: WriteBcc(h); break;
	case MN_FSAVE: WriteSaveRestore(h, "fpu_execute_save"); break;
	case MN_FRESTORE: WriteSaveRestore(h, "fpu_execute_restore"); break;
	case MN_MOVE16: WriteMove16(h); break;
	case MN_LPSTOP: WriteLpstop(h); break;
	case MN_CINVL: case MN_CINVP: case MN_CINVA: case MN_CPUSHL: case MN_CPUSHP: case MN_CPUSHA:
		WriteCache(h);
		break;
	default: WriteAfterOpcode(h, "mmu_op(opcode, 0);"); break;
	}
}

} // namespace

const Family family_fline = {"fline", Claims, Write, {}, CLASS_68020 | CLASS_FAST};
