// CAS and CAS2 of the 68020 and later, and MOVES of the 68010 and later,
// for every table that has them: the instructions whose operand registers
// an extension word names. CAS and CAS2 compare as CMP does, through the
// sequencer's locked accesses (nothing else runs between a handler's read
// and its write, which makes them indivisible here); MOVES is the
// privileged move in the address space of SFC (a read) or DFC (a write),
// made through the sequencer's MOVES accesses (the plain data accesses where
// the sequencer has no function-code accesses of its own), so it reaches
// the location a MOVE of its size would. CAS ends as a read-modify-write
// (the flags before the end fetch, the write or the compare register's load
// after it); CAS2 and MOVES make every access and register load before the
// end fetch.
#include <initializer_list>

#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int level)
{
	return level >= 2 && (form.mnemonic == MN_CAS || form.mnemonic == MN_CAS2);
}

// MOVES came with the 68010.
bool ClaimsMoves(const InstrForm &form, int level) { return level >= 1 && form.mnemonic == MN_MOVES; }

// The tables whose CAS writes the destination back when the comparison
// fails: the fast tables, whose one handler serves every model from the
// 68020 on, and the 68040/68060 cache tables (the 68040 and 68060 write
// it back). The 68020's read-modify-write cycle ends without a write then.
constexpr uint8_t CAS_WRITES_BACK = CLASS_FAST | CLASS_68040;

// The locked read of an operand of `size` into `name`, declared as an
// operand read declares it (a long not const).
void ReadLocked(Handler &h, int size, const std::string &address, const char *name)
{
	h.line("%s %s = %s;", size == OPERAND_SIZE_LONG ? "uint32_t" : "const uint32_t", name,
	       h.read_locked(size, address).c_str());
}

// After begin(): the extension word, its register fields (`fields`,
// statements over `extension`), then the address of the operand in the EA
// field (-(An) lowered, An not yet stored). CAS and MOVES start so.
EaOperand ExtensionAndAddress(Handler &h, std::initializer_list<const char *> fields)
{
	h.take_word("extension");
	for (const char *field : fields)
		h.line("%s", field);
	return Ea_Address(h, h.form.dst_mode, h.form.size, Operand::Dst, "address", true);
}

// CAS Dc,Du,<ea>: the locked read, the flags, then the end fetch and the
// locked write of Du when equal, else the load of Dc (and, where the table
// writes it back, the destination's own value: the fast count then takes
// both writes, 12 for a byte or word, 24 for a long; the 68020's 8 and 16
// its read and one write; 2 more for -(An)). A table that can run on a
// 68060 that traps its unimplemented integer instructions refuses a
// misaligned word or long there: An back to its start, nothing written,
// the unimplemented-integer trap.
void WriteCas(Handler &h)
{
	const int size = h.form.size;
	const int mode = h.form.dst_mode;
	const bool writes_back = (CAS_WRITES_BACK & h.be.cpu_class()) != 0;
	h.begin(MN_CAS);
	const EaOperand ea =
		ExtensionAndAddress(h, {"const uint32_t dc = extension & 7;", "const uint32_t du = (extension >> 6) & 7;"});
	ReadLocked(h, size, ea.address, "dst");
	Ea_Update(h, ea);
	if (size != OPERAND_SIZE_BYTE && CpuClass_HasLevel(h.be.cpu_class(), 5)) {
		h.code.open("if ((address & %d) != 0 && current_cpu_config.trap_unimplemented_integer && "
		            "m68k_get_cpu_model() == 68060)", size == OPERAND_SIZE_WORD ? 1 : 3);
		if (mode == Aipi)
			h.areg_update("m68k_areg(%s) = address;", ea.reg.c_str());
		else if (mode == Apdi)
			h.areg_update("m68k_areg(%s) = address + %s;", ea.reg.c_str(), Ea_Step(size, ea.reg).c_str());
		h.pc_add(h.form.length);
		h.exception("m68k_unimplemented_060(opcode);");
		h.code.close();
	}
	OperationEnd end;
	end.flags = "regflags.nzvc = sem_cmp_flags(dst, m68k_dreg(dc), " + std::to_string(size) + ");";
	end.flags_before_fetch_000 = true;
	// Where the instruction is complete before its locked write (commit),
	// Dc is loaded before the write back.
	end.result = [&h, &ea, size, writes_back] {
		h.commit();
		const bool dc_first = h.be.commits();
		h.code.open("if (regflags.nzvc & CCR_NZVC_Z)");
		h.write_locked(size, ea.address, "m68k_dreg(du)");
		h.code.otherwise();
		if (dc_first)
			h.line("handler_merge_dreg(dc, dst, %d);", size);
		if (writes_back)
			h.write_locked(size, ea.address, "dst");
		if (!dc_first)
			h.line("handler_merge_dreg(dc, dst, %d);", size);
		h.code.close();
	};
	Operand_Finish(h, end);
}

// CAS2 Dc1:Dc2,Du1:Du2,(Rn1):(Rn2): both operands read, the second
// compared only when the first is equal; both written when both are
// equal (where a fault on the second write would leave the first made, the
// second is checked first), else both compare registers loaded (Dc2 first, so a shared one
// keeps operand 1); all of it before the end fetch. 12 cycles in both
// sizes, whatever the accesses.
void WriteCas2(Handler &h)
{
	const int size = h.form.size;
	h.begin(MN_CAS2, 12);
	h.fixed_count(CLASS_68020, 12);
	h.take_word("first");
	h.take_word("second");
	h.line("const uint32_t address1 = regs.regs[first >> 12];");
	h.line("const uint32_t address2 = regs.regs[second >> 12];");
	h.line("const uint32_t dc1 = first & 7, du1 = (first >> 6) & 7;");
	h.line("const uint32_t dc2 = second & 7, du2 = (second >> 6) & 7;");
	ReadLocked(h, size, "address1", "dst1");
	ReadLocked(h, size, "address2", "dst2");
	h.line("uint32_t nzvc = sem_cmp_flags(dst1, m68k_dreg(dc1), %d);", size);
	h.code.open("if (nzvc & CCR_NZVC_Z)");
	h.line("nzvc = sem_cmp_flags(dst2, m68k_dreg(dc2), %d);", size);
	h.code.close();
	h.flags("regflags.nzvc = nzvc;");
	h.code.open("if (nzvc & CCR_NZVC_Z)");
	h.seq()->probe_write(h, size, "address2");
	h.write_locked(size, "address1", "m68k_dreg(du1)");
	h.write_locked(size, "address2", "m68k_dreg(du2)");
	h.code.otherwise();
	h.line("handler_merge_dreg(dc2, dst2, %d);", size);
	h.line("handler_merge_dreg(dc1, dst1, %d);", size);
	h.code.close();
	Operand_Finish(h, OperationEnd{});
}

// The 68010's MOVES times (its user's manual): 18 cycles for a byte or
// word, 22 for a long, plus the effective address calculation time of the
// operand, in either direction. Its bus cycles are the extension word's
// refill, the address's extension words, the operand's data words and the
// end fetch; the rest is internal, after the address and before the
// access, while the CPU puts SFC or DFC on its function-code lines.
constexpr int MOVES_010_BASE[3] = {18, 18, 22};

int Moves010EaTime(int mode, int size)
{
	const int operand = size == OPERAND_SIZE_LONG ? 8 : 4;
	switch (mode) {
	case Apdi: return operand + 2;
	case Ad16: case absw: return operand + 4;
	case Ad8r: return operand + 6;
	case absl: return operand + 8;
	default: return operand; // (An), (An)+
	}
}

// The base less its two fetches, the extension word's refill and the end fetch.
int Moves010Internal(int size) { return MOVES_010_BASE[size] - 8; }

// MOVES Rn,<ea> (extension bit 11 set) and MOVES <ea>,Rn. The register is
// taken before the address (MOVES.L A0,-(A0) stores A0's start value); a
// load writes the register after the step (MOVES.W (A0)+,A0 keeps the
// word), an address register whole, sign-extended; the access and the
// load come before the end fetch. The fast and 68020+ counts take a read
// and a write of the operand whatever the direction, and -(An) twice; the
// 68010's is its published time (above). On the 68010 a word or long at an
// odd address takes the address error in the access's direction, before
// the step of An; the PC it reports is one word further on than an
// ordinary operand's, past MOVES's extension word.
void WriteMoves(Handler &h)
{
	const int size = h.form.size;
	const int mode = h.form.dst_mode;
	h.begin(MN_MOVES, MOVES_010_BASE[size] + Moves010EaTime(mode, size));
	const EaOperand ea = ExtensionAndAddress(
		h, {"const uint32_t general = extension >> 12;", "const uint32_t value = regs.regs[general];"});
	const int k = ea.k + 2;
	h.internal_000(Moves010Internal(size));
	if (mode == Apdi)
		h.term(2);
	h.code.open("if (extension & 0x800)");
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(ea.address, k, true);
	h.offset(k);
	Ea_Update(h, ea);
	if (h.be.commits()) {
		// Complete before its write, which is the last step.
		h.commit();
		h.seq()->moves_write(h, size, ea.address, "value");
		h.leave();
	} else {
		h.seq()->moves_write(h, size, ea.address, "value");
	}
	h.code.otherwise();
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(ea.address, k, false);
	h.offset(k);
	h.seq()->moves_read(h, size, ea.address, "operand");
	Ea_Update(h, ea);
	h.code.open("if (general >= 8)");
	h.line("regs.regs[general] = sem_sext(operand, %d);", size);
	h.code.otherwise();
	h.line("handler_merge_dreg(general, operand, %d);", size);
	h.code.close();
	h.code.close();
	Operand_Finish(h, OperationEnd{});
}

void Write(Handler &h)
{
	if (h.form.mnemonic == MN_CAS)
		WriteCas(h);
	else
		WriteCas2(h);
}

} // namespace

const Family family_cas_moves = {"cas_moves", Claims, Write, {}, CLASS_68020 | CLASS_FAST};
const Family family_moves = {"moves", ClaimsMoves, WriteMoves, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
