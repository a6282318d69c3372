// Rules of vectors whose mismatches do not count as failures. Each rule
// names the files and tests it covers (patterns with '*' and '?',
// alternatives separated by '|'), what the recording must show, the items
// that may differ (everything else of the test is still compared) and why,
// in the machine's terms. Where the recording and the documented behaviour
// of the 68000 differ, the documented behaviour holds and the reason says
// what the recording shows instead; where the recording itself is known to
// be unreliable, its mismatches are information only. The first rule that
// covers a test decides, so the narrower rules come first.
#include "vectorrun.h"

namespace {

// Reasons shared by many address-error vectors of one instruction form.
constexpr const char odd_step[] = "an odd (An)+ or -(An) address leaves An unchanged; the recording shows An already stepped";
constexpr const char odd_pdl[] = "an odd long -(An) operand leaves An unchanged and stacks PC + 4; the recording shows An lowered and PC + 2 stacked";
constexpr const char odd_pcrel[] = "an odd PC-relative source is reported as a data read; the recording stacks the program-space function code";
constexpr const char odd_bsr[] = "BSR to an odd target takes the address error before any cycle, A7 and the stack untouched; the recording pushes the return address first";
constexpr const char odd_cmpm[] = "CMPM with an odd (Ay)+ or (Ax)+ stacks PC + 2 and leaves that register unchanged; the recording stacks PC + 4, and with an odd Ay shows Ay stepped";
constexpr const char odd_x_pdi[] = "ADDX/SUBX -(Ay),-(Ax) with an odd word operand stacks PC + 2 and leaves that register unchanged; the recording stacks PC + 4 with the register lowered";
constexpr const char x_long[] = "ADDX.L/SUBX.L -(Ay),-(Ax) read each long high word first and write high word, then low word, after the final prefetch; the recording reads the low word first and writes the low word before the final prefetch, the high word after it";
constexpr const char odd_time[] = "an odd operand is not accessed and the address error spends 8 cycles before its first stack write; the recording also counts the 4 cycles of the aborted access";

// Reasons of the handlers of opcodes 0x0000-0x3FFF.
constexpr const char l0_btst_imm[] = "BTST Dn,#imm takes 8 cycles (its two prefetches); the recording spends 2 more cycles after them (10)";
constexpr const char l0_imm_odd_w[] = "ORI, ANDI, SUBI, ADDI, EORI and CMPI with an odd word operand in memory stack PC + the destination mode's offset, which does not count the immediate; the recording stacks PC + 2 more";
constexpr const char l0_imm_odd_l[] = "ORI, ANDI, SUBI, ADDI, EORI and CMPI with an odd long operand in memory stack PC + the destination mode's offset, which does not count the immediate; the recording stacks PC + 4 more";
constexpr const char l0_move_pdl[] = "MOVE.L to -(An) writes the high word at An - 4 before the low word at An - 2; the recording writes the low word first";
constexpr const char l0_move_odd_pd[] = "MOVE to an odd -(An) takes the address error before lowering An, setting the flags and the final prefetch; the recording lowers An, sets the flags and prefetches first (its frame then holds the prefetched word as the instruction)";
constexpr const char l0_move_odd_dst[] = "MOVE to an odd destination takes the address error before setting the flags; the recording has already set N and Z and cleared V and C";

// Reasons of the handlers of opcodes 0x4000-0x4FFF.
constexpr const char l4_chk[] = "CHK leaves Z, V and C as they were and traps after 4 internal cycles (value above the bound) or 6 (negative value), to which the exception adds 8 before its first stack write; the recording changes Z, V and C and spends 4 cycles less before a trap";
constexpr const char l4_jump_odd[] = "JMP and JSR test an odd target before their internal cycles, with PC at the instruction; the recording spends the cycles first and stacks a later PC";
constexpr const char l4_link_a7[] = "LINK A7 pushes A7 already lowered by 4; the recording pushes its value from before the instruction";
constexpr const char l4_movem_pc[] = "an odd MOVEM start address advances PC by 6 (8 for abs.L) in every mode; the recording stacks a PC 2 bytes further on for the forms with extension words";
constexpr const char l4_movem_pdl[] = "MOVEM.L to -(An) writes each register's high word at address - 4 before its low word at address - 2; the recording writes the low word first";
constexpr const char l4_nbcd_dn[] = "NBCD Dn spends its 2 internal cycles before the final prefetch; the recording spends them after it";
constexpr const char l4_nbcd_v[] = "NBCD of an operand with a non-decimal low digit sets V from the value corrected in its low digit; the recording sets V from the uncorrected value";
constexpr const char l4_pea_index[] = "PEA with an indexed address spends its second 2 internal cycles after the final prefetch; the recording spends them before it";
constexpr const char l4_reset[] = "RESET prefetches before its 128 cycles and fetches the same word again after them (136 cycles); the recording fetches once, after the 128 cycles (132)";
constexpr const char l4_rte_odd[] = "the 68000 RTE to an odd PC keeps the old SR; the recording has already applied the popped SR when it takes the address error";
constexpr const char l4_stop[] = "STOP spends 8 internal cycles and leaves PC at the next instruction; the recording spends 4 and shows its prefetch address unchanged";
constexpr const char l4_unlk_odd[] = "UNLK with an odd An has loaded A7 from An when it takes the address error (in supervisor mode the exception then meets an odd stack); the recording leaves A7 unchanged";
constexpr const char l4_chk_time[] = "CHK with a negative value traps after 6 internal cycles and the exception's 8 before its first stack write; where value - bound overflows 16 bits the recording traps 6 cycles earlier";

// Reasons of the prefetch family (its run loop's charging and the exception
// processing outside the cycle-exact mode)
constexpr const char pf_index[] = "the prefetch family charges 2 cycles more per brief-indexed operand (as extra cycles added before the rounding up to 4, or in the count of LEA, PEA, JMP and JSR); the recording's count, rounded up, lacks them";
// The prefetch handlers hand every exception to the CPU core's sequence for
// the modes other than the cycle-exact one, which pushes the PC as one long
// and then SR (the group-0 frame from its lowest word up) and adds the
// exception's own time to the handler's whole count, the count of a faulting
// or trapping instruction included.
constexpr const char pf_exception[] = "exception processing outside the cycle-exact mode makes the recording's accesses in its own order (the PC pushed as one long before SR, the group-0 frame from its lowest word up) and adds its own time to the handler's count (TRAP 30, charged 32; bus and address errors 50, charged 52; vectors 4-11 their 68000 totals rounded up to 4); the recording writes the PC's low word, SR, then the high word, and counts the instruction's time once";

// Reasons of the fast family, which has no address-error test on its
// operand accesses: a word or long at an odd address (a data operand or a
// PC-relative one) is read or written as it is and the instruction goes
// on, and only an odd PC (a fetch, a jump, a branch or a return to an odd
// target) takes the address error. Where the recording takes the address
// error instead, its frame, A7, SR and PC differ from what the fast mode
// leaves, and so does what the instruction itself writes: each rule below
// names those results of its instructions, and every other register is
// still compared.
constexpr const char fast_odd_to_dn[] = "ADD, SUB, AND, OR, MULU, MULS, DIVU and DIVS with an odd source in the fast mode read it as it is and write Dn (or take the zero-divide trap), a long (An)+ or -(An) source stepped by 4; the recording takes the address error with Dn unchanged and a long's An not stepped";
constexpr const char fast_odd_to_memory[] = "an odd memory destination in the fast mode is read and written as it is (the flags set, a long (An)+ or -(An) stepped by 4); the recording takes the address error, the word unwritten and a long's An not stepped";
constexpr const char fast_odd_move[] = "MOVE with an odd source or destination in the fast mode reads and writes it as it is, the result in Dn or memory, a long (An)+ or -(An) stepped by 4, a word -(An) destination lowered; the recording takes the address error before the write";
constexpr const char fast_odd_to_an[] = "ADDA, SUBA and MOVEA with an odd source in the fast mode read it as it is and write An, a long (An)+ or -(An) source stepped by 4; the recording takes the address error with An unchanged";
constexpr const char fast_odd_compare[] = "CMP, CMPA and CHK with an odd operand in the fast mode read it as it is and set the flags (CHK may trap), a long (An)+ or -(An) stepped by 4; the recording takes the address error";
constexpr const char fast_odd_two_an[] = "CMPM, ADDX and SUBX with an odd (Ay)+ / -(Ay) or (Ax)+ / -(Ax) in the fast mode step both registers and go on; the recording takes the address error at the first odd one";
constexpr const char fast_odd_movem[] = "MOVEM with an odd start address in the fast mode moves every register of the list as it is, An written back for (An)+ and -(An); the recording takes the address error before the first transfer";
constexpr const char fast_odd_unlk[] = "UNLK with an odd An in the fast mode loads A7 from An and An from the odd stack as it is; the recording takes the address error";
constexpr const char fast_dbcc_odd[] = "the fast mode's DBcc counts Dn down first and tests the target only where it branches: with an odd target Dn is counted down and the frame holds the PC after the opcode, and a count that expires falls through; the recording takes the address error before counting, whatever the count";

// Shorthands of the rules below
constexpr VectorCondition always = VectorCondition::Always;
constexpr VectorCondition addrerr = VectorCondition::AddressError;
constexpr VectorCondition no_addrerr = VectorCondition::NoAddressError;
constexpr VectorExcuse disagreement = VectorExcuse::Disagreement;

constexpr VectorCondition write_addrerr = VectorCondition::WriteAddressError;
constexpr VectorCondition exception = VectorCondition::ExceptionTaken;
constexpr uint8_t prefetch_only = VECTOR_FAMILY_PREFETCH;
constexpr uint8_t fast_only = VECTOR_FAMILY_FAST;
constexpr VectorCondition odd_operand = VectorCondition::OddOperand;
// The families that take the address error of an odd operand, whose rules
// of those address errors do not hold for the fast family (its own rules
// say what it does there).
constexpr uint8_t operand_faults = VECTOR_FAMILY_CE | VECTOR_FAMILY_PREFETCH;

constexpr uint32_t STEP = VECTOR_DIFF_AREG_STEP, A7 = VECTOR_DIFF_A7, SR = VECTOR_DIFF_SR,
                   FLAGS = VECTOR_DIFF_SR_FLAGS, PC = VECTOR_DIFF_PC, PREFETCH = VECTOR_DIFF_PREFETCH,
                   RAM = VECTOR_DIFF_RAM, CYCLES = VECTOR_DIFF_CYCLES, EARLY = VECTOR_DIFF_BUS_EARLY,
                   LATE = VECTOR_DIFF_BUS_LATE, BUS = VECTOR_DIFF_BUS, FC = VECTOR_DIFF_WORD_FC,
                   PC2 = VECTOR_DIFF_WORD_PC2, PC4 = VECTOR_DIFF_WORD_PC4, CCR = VECTOR_DIFF_WORD_CCR;

// What the recording's address error leaves apart from the instruction's
// own results: its frame in RAM (the stacked words of every kind), A7, SR
// and PC at the handler.
constexpr uint32_t FRAME = A7 | SR | PC | RAM | CCR | PC2 | PC4;
constexpr uint32_t DREG = VECTOR_DIFF_DREG, AREG = VECTOR_DIFF_AREG;

// Operand forms in test names
constexpr const char step_operand[] = "*(A?)+*|*-(A?)*";
constexpr const char pcrel_operand[] = "*(d16, PC)*|*(d8, PC, Xn)*";

} // namespace

constexpr VectorRule vector_rules[] = {
	// The fast family's own rules: odd operands are not faults there. A long
	// (An)+ or -(An) steps An where the recording has not (a word's step the
	// recording shows too).
	{"ADD.w.json.bin|SUB.w.json.bin|AND.w.json.bin|OR.w.json.bin", "*, D? *", odd_operand, FRAME | DREG, 0,
	 disagreement, fast_odd_to_dn, fast_only},
	{"ADD.l.json.bin|SUB.l.json.bin|AND.l.json.bin|OR.l.json.bin", "*, D? *", odd_operand, FRAME | DREG | STEP, 0,
	 disagreement, fast_odd_to_dn, fast_only},
	{"MULU.json.bin|MULS.json.bin|DIVU.json.bin|DIVS.json.bin", "*", odd_operand, FRAME | DREG, 0, disagreement,
	 fast_odd_to_dn, fast_only},
	{"ADD.w.json.bin|SUB.w.json.bin|AND.w.json.bin|OR.w.json.bin|EOR.w.json.bin|NEG.w.json.bin|NEGX.w.json.bin|"
	 "NOT.w.json.bin|CLR.w.json.bin|TST.w.json.bin|ASL.w.json.bin|ASR.w.json.bin|LSL.w.json.bin|LSR.w.json.bin|"
	 "ROL.w.json.bin|ROR.w.json.bin|ROXL.w.json.bin|ROXR.w.json.bin|MOVEfromSR.json.bin|MOVEtoCCR.json.bin|"
	 "MOVEtoSR.json.bin",
	 "*", odd_operand, FRAME, 0, disagreement, fast_odd_to_memory, fast_only},
	{"ADD.l.json.bin|SUB.l.json.bin|AND.l.json.bin|OR.l.json.bin|EOR.l.json.bin|NEG.l.json.bin|NEGX.l.json.bin|"
	 "NOT.l.json.bin|CLR.l.json.bin|TST.l.json.bin",
	 "*", odd_operand, FRAME | STEP, 0, disagreement, fast_odd_to_memory, fast_only},
	{"MOVE.w.json.bin|MOVE.l.json.bin", "*", odd_operand, FRAME | DREG | STEP, 0, disagreement, fast_odd_move,
	 fast_only},
	{"ADDA.w.json.bin|SUBA.w.json.bin|MOVEA.w.json.bin|ADDA.l.json.bin|SUBA.l.json.bin|MOVEA.l.json.bin", "*",
	 odd_operand, FRAME | AREG, 0, disagreement, fast_odd_to_an, fast_only},
	{"CMP.w.json.bin|CMP.l.json.bin|ADDX.w.json.bin|ADDX.l.json.bin|SUBX.w.json.bin|SUBX.l.json.bin",
	 "*(A?)+, (A?)+*|*-(A?), -(A?)*", odd_operand, FRAME | AREG, 0, disagreement, fast_odd_two_an, fast_only},
	{"CMP.w.json.bin|CMPA.w.json.bin|CHK.json.bin", "*", odd_operand, FRAME, 0, disagreement, fast_odd_compare,
	 fast_only},
	{"CMP.l.json.bin|CMPA.l.json.bin", "*", odd_operand, FRAME | STEP, 0, disagreement, fast_odd_compare, fast_only},
	{"MOVEM.w.json.bin|MOVEM.l.json.bin", "*", odd_operand, FRAME | DREG | AREG, 0, disagreement, fast_odd_movem,
	 fast_only},
	{"UNLINK.json.bin", "*", odd_operand, FRAME | AREG, 0, disagreement, fast_odd_unlk, fast_only},
	{"DBcc.json.bin", "*", addrerr, DREG | PC2, 0, disagreement, fast_dbcc_odd, fast_only},

	// The prefetch family's own rules
	{"*", "*Xn)*", no_addrerr, VECTOR_DIFF_CYCLES, 0, disagreement, pf_index, prefetch_only},
	{"*", "*", exception, VECTOR_DIFF_BUS_ORDER | VECTOR_DIFF_CYCLES, 0, disagreement, pf_exception, prefetch_only},

	// The recording's own known limits
	{"TAS.json.bin", "*", always, CYCLES | BUS, 0, VectorExcuse::UntrustedRecording,
	 "the recorded timing of TAS's indivisible read-modify-write cycle is not trustworthy"},
	{"TRAPV.json.bin", "*", always, VECTOR_DIFF_ANY, 0, VectorExcuse::UntrustedRecording,
	 "TRAPV (its trap and its timing) is not recorded trustworthily"},

	// Instruction-specific differences
	{"BTST.json.bin", "*BTST D?, # *", always, CYCLES, 0, disagreement, l0_btst_imm},
	{"ADD.w.json.bin|SUB.w.json.bin|AND.w.json.bin|OR.w.json.bin|EOR.w.json.bin|CMP.w.json.bin", "* #, *", addrerr,
	 STEP | PC2 | EARLY, PC2, disagreement, l0_imm_odd_w, operand_faults},
	{"ADD.l.json.bin|SUB.l.json.bin|AND.l.json.bin|OR.l.json.bin|EOR.l.json.bin|CMP.l.json.bin", "* #, *", addrerr,
	 STEP | PC4 | EARLY, PC4, disagreement, l0_imm_odd_l, operand_faults},
	{"MOVE.l.json.bin", "*, -(A?) *", no_addrerr, BUS, 0, disagreement, l0_move_pdl},
	{"MOVE.w.json.bin|MOVE.l.json.bin", "*, -(A?) *", write_addrerr, STEP | FLAGS | RAM | CYCLES | BUS, 0, disagreement,
	 l0_move_odd_pd, operand_faults},
	{"MOVE.w.json.bin|MOVE.l.json.bin", "*", write_addrerr, FLAGS | CCR | EARLY, 0, disagreement, l0_move_odd_dst, operand_faults},
	{"ADDX.l.json.bin|SUBX.l.json.bin", "*-(A?), -(A?)*", always, BUS | PC2, 0, disagreement, x_long},
	{"ADDX.w.json.bin|SUBX.w.json.bin", "*-(A?), -(A?)*", addrerr, STEP | PC2 | EARLY, 0, disagreement, odd_x_pdi, operand_faults},
	{"CMP.w.json.bin|CMP.l.json.bin", "*(A?)+, (A?)+*", addrerr, STEP | PC2 | EARLY, 0, disagreement, odd_cmpm, operand_faults},
	{"BSR.json.bin", "*", addrerr, A7 | RAM | CYCLES | BUS, 0, disagreement, odd_bsr},
	{"MOVEM.w.json.bin|MOVEM.l.json.bin", "*", addrerr, PC2 | FC | EARLY, PC2, disagreement, l4_movem_pc, operand_faults},
	{"MOVEM.l.json.bin", "*, -(A?)*", no_addrerr, BUS, 0, disagreement, l4_movem_pdl},
	{"JMP.json.bin|JSR.json.bin", "*", addrerr, CYCLES | BUS | PC2 | PC4, 0, disagreement, l4_jump_odd},
	{"CHK.json.bin", "*", VectorCondition::ChkBoundOverflow, FLAGS | CCR | CYCLES | BUS, CYCLES, disagreement,
	 l4_chk_time},
	{"CHK.json.bin", "*", no_addrerr, FLAGS | CCR | CYCLES | LATE, 0, disagreement, l4_chk},
	{"LINK.json.bin", "* LINK A7, *", always, PC4, PC4, disagreement, l4_link_a7},
	{"NBCD.json.bin", "* NBCD D? *", always, LATE, 0, disagreement, l4_nbcd_dn},
	{"NBCD.json.bin", "*", always, FLAGS, 0, disagreement, l4_nbcd_v},
	{"PEA.json.bin", "*, Xn)*", always, EARLY, 0, disagreement, l4_pea_index},
	{"RESET.json.bin", "*", always, CYCLES | BUS, 0, disagreement, l4_reset},
	{"RTE.json.bin", "*", addrerr, SR | RAM | BUS, 0, disagreement, l4_rte_odd},
	{"STOP.json.bin", "*", always, PC | CYCLES, 0, disagreement, l4_stop},
	{"UNLINK.json.bin", "*", addrerr, A7 | SR | PC | PREFETCH | RAM | CYCLES | EARLY | BUS, 0, disagreement,
	 l4_unlk_odd, operand_faults},

	// Address errors of an odd operand, of any instruction
	{"*.l.json.bin", "*-(A?)*", addrerr, STEP | PC2 | EARLY, 0, disagreement, odd_pdl, operand_faults},
	{"*", pcrel_operand, addrerr, FC | EARLY, 0, disagreement, odd_pcrel, operand_faults},
	{"*", step_operand, addrerr, STEP | EARLY, 0, disagreement, odd_step, operand_faults},
	{"*", "*", addrerr, EARLY, 0, disagreement, odd_time, operand_faults},

	// The table ends with an empty entry.
	{nullptr, nullptr, always, 0, 0, disagreement, nullptr},
};
