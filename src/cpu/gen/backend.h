// The generator's back-end interface. A back-end is one handler family of
// the CPU core (fast, prefetch, cycle-exact, MMU): it decides what each step
// of an instruction's sequence becomes in C++ (how the instruction stream is
// fetched, how data is accessed, how odd addresses are tested, how time is
// charged and where the interrupt level is latched). An instruction family
// (cpu/gen/family.h) writes each handler as a sequence of these steps on a
// Handler, so one instruction family serves every back-end that implements
// the steps. Each back-end is the sequencer of one CPU class (CpuClass): the
// instruction stream, the effective-address code, the placement of the end
// of an operation and the cycle rule are the sequencer's.
//
// Step names follow the cycle-exact notation: P(k) prefetch at PC + k, IR,
// S (latch the interrupt level), I(n) internal cycles, data reads and writes
// of a byte or word (a long as the back-end makes it: two word accesses in
// the caller's order on the 68000, one access on the 68020), the
// odd-address test and the bus-error PC offset.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cpu/gen/code.h"
#include "cpu/gen/describe.h"
#include "cpu/instrdef.h"

class Handler;

// Which operand's register field an addressing step uses.
enum class Operand { Src, Dst };

// A memory operand whose address the handler has computed.
struct EaOperand {
	int mode = 0;
	int size = 0;
	std::string reg;     // register-number expression ("dst_reg")
	std::string address; // name of the const holding the address
	int k = 0;           // PC offset of a read operand: bus-error offset and odd-address PC advance
};

// The end of an ordinary operation, which the sequencer places by its
// class's rule (Backend::finish_operation): the kernel computes the result
// and the flags into locals only, `flags` stores them, `result` writes a
// register destination, `write` names a memory destination written back
// with `value`. The 68000/68010 fields say where its sequences put what
// carries no bus cycle: the internal cycles after the end fetch, and
// whether the kernel and the flag store come before the end fetch.
struct OperationEnd {
	std::function<void()> kernel;
	std::string flags;
	std::function<void()> result;
	const EaOperand *write = nullptr;
	std::string value = "result";
	int internal_000 = 0;
	bool flags_before_fetch_000 = false;
	bool long_high_first_000 = false; // a long destination written high word first on the 68000 (ADDX, SUBX, MOVE)
	// The 68000/68010 time worked out at run time (MULU, MULS, DIVU, DIVS):
	// statements only the 68000 queue writes, after the end fetch with
	// internal_000, or before the end fetch when `time_before_fetch_000`.
	std::function<void()> time_000;
	bool time_before_fetch_000 = false;
	// The operation can still take an exception after its operand work (a
	// zero divisor): the 68020 moves PC past the instruction and writes the
	// register result before its end fetch, which reads at offset 0; such
	// an operation writes no memory. (RESET takes this order too.)
	bool traps_after_operands = false;
	// The 68000/68010 refill the queue at the next instruction after internal_000 and run the kernel after it (the SR and CCR immediates).
	bool refill_000 = false;
	int internal_before_fetch_000 = 0; // the 68000's internal cycles before its end fetch (LEA's indexed address, NBCD Dn, TAS)
	bool write_before_fetch_000 = false; // the 68000 writes the destination before its end fetch, no level latched (PEA (xxx), LINK)
	bool result_after_write = false; // the register result after the memory write, so a faulting write leaves it undone (LINK)
	bool pc_first = false; // PC at the next instruction before the kernel, which may still take an exception there (CHK)
	bool kernel_before_refill_000 = false; // with refill_000: the new SR before the PC advance and the refill (MOVE to SR and CCR)
	bool no_end_fetch = false; // no end fetch: the exception that ends the stopped state refills (STOP); the 68000's internal_000 first
	int refetch_000 = 0; // after the PC advance the 68000 spends these cycles and fetches the word its end fetch took again (RESET)
	// The write is the locked write of a read-modify-write (TAS), made
	// only where `write_when` holds (empty: always).
	bool locked = false;
	std::string write_when;
	// More of the 68000/68010 placement: the flags stored before the
	// register result (the single-operand forms); a long destination's
	// level copied before its first word as well as between the two (NEG,
	// CLR).
	bool flags_before_result_000 = false;
	bool sample_before_long_000 = false;
	// The 68000/68010 complete the operation first (kernel, register
	// result, flags, the write with no level copy before it), then advance
	// PC and make the end fetch from there, refilling first a last word the
	// family left in irc (MOVE, MOVEQ); `sample_before_write_000` copies the
	// level before the write instead of in the end fetch (MOVE.L
	// #imm,(d16,An)).
	bool fetch_last_000 = false;
	bool sample_before_write_000 = false;
};

// How a family's odd new PC is reported (Backend::odd_target): PC moved by
// `pc_offset` before the call where the instruction's rule says so (0: as
// the handler left it), and the call: the fetch entry with the target as
// the fault address, or, for a subroutine branch, m68k_address_error with
// the target as the faulting PC too (`target_as_pc`).
struct OddTarget {
	int pc_offset = 0;
	bool target_as_pc = false;
	// The sequencers (a CpuClass mask) on which PC already holds the target
	// when the fault is taken (the 68020's DBcc); elsewhere PC stays.
	uint8_t pc_at_target = 0;
};

// Steps the 68000 queue places within the refill after a change of flow
// (Backend::refill_with): `between` runs between the target's first fetch
// and IR there (JSR's push), before the refill on the other sequencers;
// `latch_first_000` latches the interrupt level before the first fetch (the
// 68010's RTE, whose popped mask is in force at once).
struct RefillWith {
	std::function<void()> between;
	bool latch_first_000 = false;
};

// What a sequencer keeps per handler while the body is written (the 68000
// queue: the offset of the next refill).
struct SequencerState {
	virtual ~SequencerState() = default;
};

// What a handler's sequence is made of, kept while the body is written, so
// each back-end turns it into its declared count by its own cycle rule
// (Backend::declared_count).
struct Ledger {
	int stream_words = 0;    // extension words the operands take (an indexed operand's word once)
	int data_words = 0;      // 16-bit data transfers over every path: a byte or word 1, a long 2
	int predecrement = 0;    // -(An) operands of the EA field (bits 5-0) that access memory
	int immediate_size = -1; // size of an immediate operand from the stream, -1 none
	int terms = 0;           // the terms a family adds by its published rule (Handler::term)
	// A count the handler's table publishes for the form outright rather
	// than by its rule (the fast tables' jumps, returns and MOVEM, the 68020's
	// branches; Handler::fixed_count), -1 none.
	int fixed_count = -1;
};

// The order of the two word writes of a long operand.
enum class LongOrder { HighFirst, LowFirst };

// The CPU classes a sequencer is written for, as bits of a mask: a family
// names the classes it writes handlers for, and a back-end's tables are
// filled only by the families of its class. Each class covers fixed CPU
// levels: 68000/68010 0-1, 68020/68030 2-3, 68040/68060 4-5; the fast
// stream serves every level.
enum CpuClass : uint8_t {
	CLASS_68000 = 1,
	CLASS_68020 = 2,
	CLASS_68040 = 4,
	CLASS_FAST = 8,
	CLASS_ALL = CLASS_68000 | CLASS_68020 | CLASS_68040 | CLASS_FAST,
};
// Whether `level` (0 68000 .. 5 68060) belongs to `cpu_class`.
bool CpuClass_HasLevel(CpuClass cpu_class, int level);
const char *CpuClass_Name(CpuClass cpu_class);

class Backend {
public:
	virtual ~Backend() = default;

	// Identity: "ce000" names handler_ce000_<opcode> and handler_table_ce000_<model>.
	virtual const char *name() const = 0;
	// CPU levels that have a table of this family (0 68000 .. 5 68060),
	// all of them levels of its class.
	virtual std::vector<int> levels() const = 0;
	// The CPU class whose sequencer the back-end is: only the families
	// written for that class fill its tables.
	virtual CpuClass cpu_class() const = 0;
	// The classes of the families whose handlers it takes (a CpuClass
	// mask): its own by default; a 68040-class table takes the 68020+ and
	// the fast families.
	virtual uint8_t consumes() const { return cpu_class(); }
	// The header every generated file of the family includes first.
	virtual const char *runtime_header() const = 0;
	// The first 68020 extension-word position a row of `form` carries for
	// the pipeline tracker (0 none); a family's row override can replace it.
	virtual int row_extension_position(const InstrForm &) const { return 0; }
	// Both displacement-position fields of a row of `length` bytes; by
	// default the first is row_extension_position and the second 0.
	virtual void row_positions(const InstrForm &form, int /*length*/, int &disp1, int &disp2) const
	{
		disp1 = row_extension_position(form);
		disp2 = 0;
	}
	// The same for the table of `level`, for a back-end whose tables have
	// two row formats; by default row_positions.
	virtual void row_positions_at(const InstrForm &form, int length, int /*level*/, int &disp1, int &disp2) const
	{
		row_positions(form, length, disp1, disp2);
	}
	// The mode columns of handler_table_matrix its tables fill (empty: the
	// back-end's tables stay out of the matrix).
	virtual std::vector<int> matrix_modes() const = 0;
	// The tables it writes, listed apart from its levels: each holds the
	// rows of `level`, is named handler_table_<name>_<model> and fills the
	// matrix row `slot_level`, so one level's rows can make two tables (a
	// duplicate for a later model). By default one table per level.
	// A table's name can carry a suffix (handler_table_<name>_<model><suffix>,
	// in its own file; a table with a suffix fills no matrix slot), and the
	// rows of the forms `copied_in_table` names point at the table's own
	// copies of their handlers, handler_<name>_<copy_prefix>_<opcode>.
	struct Table {
		int level;
		int model;
		int slot_level;
		std::string suffix = "";
		std::string copy_prefix = "";
	};
	virtual std::vector<Table> tables() const;
	// Whether the row of `form` in `table` (one with a copy prefix) points
	// at the table's own copy of its handler.
	virtual bool copied_in_table(const InstrForm &, const Table &) const { return false; }
	// Groups of levels that share every handler: a form written per level
	// (per_level_handler) has one handler per group, named by the group's
	// first level; within a group the text must be the same. By default
	// each level is its own group.
	virtual std::vector<std::vector<int>> level_groups() const;
	// The length field of a row, from the form's length (each back-end's
	// row format: the 68020 rows leave out the indexed extension words).
	virtual int row_length(const InstrForm &, int length) const { return length; }
	// The same for the table of `level` (a back-end whose tables span
	// classes of row format); by default row_length.
	virtual int row_length_at(const InstrForm &form, int length, int /*level*/) const
	{
		return row_length(form, length);
	}
	// Whether every line file includes the declarations of the whole
	// back-end (the 68000/68010 back-ends, whose output stays as it is);
	// otherwise only the table files do, so a handler added to one line
	// recompiles that line and the tables.
	virtual bool lines_include_declarations() const { return false; }
	// Table membership: whether `form` has a handler of its own on each
	// level (the forms whose behaviour differs between the 68000 and the
	// 68010); every other form has one handler for all the tables.
	virtual bool per_level_handler(const InstrForm &form) const = 0;
	// Whether a form written per level shares the handler of an earlier
	// level whose text is the same (the fast tables); otherwise each level
	// group has its own.
	virtual bool share_equal_handlers() const { return false; }
	// The level from which the handlers of such a form stand apart from
	// those of the levels before it, even where their texts are the same
	// (a table's own handlers of an instruction whose other forms differ
	// there); 0 none.
	virtual int apart_from_level(const InstrForm &) const { return 0; }
	// Name of the handler of a later level of such a form (`hex` the four
	// digits of its opcode, `model` 68010 ...), and of a handler whose form
	// the first level's table does not have.
	virtual std::string later_level_name(const InstrForm &, const std::string &hex, int model) const
	{
		return std::string("handler_") + name() + "_" + hex + "_" + std::to_string(model);
	}
	virtual std::string later_level_only_name(const std::string &hex) const
	{
		return std::string("handler_") + name() + "_" + hex;
	}
	// The name of a handler once every table is written: `name` as the
	// emitter gave it, `levels` the levels whose tables point at it (bit L
	// for level L), `alone` whether it is the only handler of its opcode. A
	// back-end whose names say which tables hold a handler gives its own;
	// by default the emitter's name stands.
	virtual std::string final_handler_name(const InstrForm &, const std::string &name, unsigned /*levels*/,
	                                       bool /*alone*/) const
	{
		return name;
	}
	// After a family wrote the body: a back-end's last touch.
	virtual void finish(Handler &) {}
	// Whether the sequencer's instructions are restarted from their
	// opcode after an access fault (the MMU tables): a family then changes
	// no register before its last access may fault, unless the sequencer
	// can put it back (an address-register update), and makes no access
	// the instruction does not need.
	virtual bool restartable() const { return false; }
	// MOVES: the read of its operand into `const`/`uint32_t <name>` and its
	// write, through the accesses of the function codes in SFC and DFC
	// where the sequencer has them; by default the plain data accesses in
	// that space (CpuAlternateFcScope, cpu/faults.h).
	virtual void moves_read(Handler &h, int size, const std::string &address, const char *name);
	virtual void moves_write(Handler &h, int size, const std::string &address, const std::string &value);
	// MOVE16: the 16-byte line at `from` (aligned) read, then written at `to`.
	virtual void move16_line(Handler &h, const char *from, const char *to);
	// Whether an explicit figure of a family written for `family_classes`
	// (Handler::begin(mnemonic, cycles)) is this back-end's count: the
	// figures of the 68000 families are that class's published counts, which
	// a back-end of another class with a rule of its own replaces.
	virtual bool takes_explicit_count(uint8_t /*family_classes*/) const { return true; }
	// The count the next exit of the handler returns, where the back-end
	// returns one per path and the family's published table gives that
	// path its own (the fast Bcc and DBcc); nothing elsewhere.
	virtual void exit_count(Handler &, int /*cycles*/) {}
	// The declared count by the back-end's cycle rule, from the handler's
	// main path (Handler::main_path) or its ledger; false when the rule
	// gives none (no fixed main path, time computed at run time).
	virtual bool declared_count(const Handler &h, int &count) const;
	// Before every block boundary of the body (see HandlerCode::before_block).
	virtual void settle(Handler &, HandlerCode::Boundary) {}

	// Handler frame: the first statements (mnemonic and declared cycles) and
	// the return at every exit.
	virtual void begin(Handler &h, int mnemonic, int cycles) = 0;
	virtual void leave(Handler &h) = 0;

	// The sequencer's own record of one handler, made when it starts.
	virtual std::unique_ptr<SequencerState> new_state(const InstrForm &) const { return nullptr; }

	// Instruction stream, every sequencer: the next extension word into
	// `const uint32_t <name>` (the 68000 queue: irc, then its refill); the
	// end fetch, which puts the next instruction's first word in place
	// once every word is taken (the 68000: IR, S, P(L + 2)); the refill
	// after a jump or a taken branch (PC already at the target) and after a
	// branch that is not taken (PC already advanced), `latch` asking a
	// sequencer that latches the interrupt level per step to latch it there.
	virtual void take_word(Handler &h, const char *name) = 0;
	// An extension word the operation uses on some of its paths only, as
	// an expression: a sequencer whose stream reads every word in order
	// takes it into `const uint32_t <name>` at once; the 68000 queue holds
	// it in irc and leaves its refill to the family.
	virtual std::string peek_word(Handler &h, const char *) { return stream_word(h); }
	// A 32-bit value from the stream (an absolute long address, a long
	// immediate or displacement) into `const uint32_t <name>`: by default
	// two take_word steps, high first; a sequencer that reads the stream
	// by longs takes it as one.
	virtual void take_long(Handler &h, const char *name);
	// The same for a long whose low word the 68000 queue leaves in irc,
	// refilled by the operation's end after its write (MOVE from memory to
	// (xxx).L); every other sequencer takes it as take_long does.
	virtual void take_long_last(Handler &h, const char *name) { take_long(h, name); }
	// An extension word no path of the operation uses (TRAPcc's operand),
	// read in its place so the stream stays in order: by default taken
	// into `name` and dropped.
	virtual void discard_word(Handler &h, const char *name);
	// Two such words, one long of the stream (FTRAPcc.L's operand): by
	// default two discarded words.
	virtual void discard_long(Handler &h, const char *name);
	virtual void end_fetch(Handler &h) = 0;
	virtual void refill(Handler &h) = 0;
	virtual void refill_not_taken(Handler &h, bool latch) = 0;
	// The refill with the steps of `with` (see RefillWith); by default they come first.
	virtual void refill_with(Handler &h, const RefillWith &with);
	// The sequencer's effective-address code: declares `const uint32_t
	// <name>` with the operand's address, taking its extension words (the
	// indexed modes as one step, in every format the class has) and placing
	// the class's address cycles (-(An)'s only when `predecrement_cycles`).
	virtual EaOperand address(Handler &h, int mode, int size, const std::string &reg, const char *name,
	                          bool predecrement_cycles) = 0;
	// An immediate of `size` from the stream into `const uint32_t <name>`.
	virtual void immediate(Handler &h, int size, const char *name) = 0;
	// The target of JMP and JSR in a control mode into `const uint32_t
	// <name>` (the 68000 reads these words without refilling them).
	virtual void control_target(Handler &h, int mode, const std::string &reg, const char *name) = 0;

	// The end of an ordinary operation (see OperationEnd): kernel, flag
	// store, end fetch, register or memory write and the PC advance, in the
	// class's order, then the exit.
	virtual void finish_operation(Handler &h, const OperationEnd &end) = 0;

	// Steps of the 68000/68010 prefetch queue alone. A family reaches them
	// only on a sequencer that says queue_steps(); every other one (the
	// fast stream's configurations too, whose queue steps serve their own
	// sequence) refuses them, so a family that uses them serves the 68000
	// class only.
	virtual bool queue_steps() const { return false; }
	// Whether moving PC (past the instruction, or to a target) is all the
	// stream needs at the end of an instruction, with no end fetch or
	// refill (the fast stream's pointer and the 68040/68060 tables, whose
	// run loops fetch each opcode).
	virtual bool stream_ends_at_pc() const { return false; }
	virtual void prefetch(Handler &h, int offset);    // P(k): irc = word at PC + k
	virtual void final_prefetch(Handler &h);          // P(L + 2): the refill after the last word
	virtual void ir_from_irc(Handler &h);             // IR
	virtual void sample(Handler &h);                  // S
	virtual void advance_pc(Handler &h, int bytes) = 0; // PC+L

	// Time: I(n), fixed or computed at run time
	virtual void internal(Handler &h, int cycles) = 0;
	virtual void internal_expr(Handler &h, const std::string &cycles) = 0;
	// I(n) of the 68000/68010 sequence in a text every class shares: the 68000 queue's internal(); nothing elsewhere.
	virtual void internal_000(Handler &, int) {}

	// Data accesses. size 0 byte, 1 word.
	virtual void bus_error_offset(Handler &h, int offset) = 0;
	virtual std::string read(Handler &h, int size, const std::string &address) = 0; // expression
	virtual void write(Handler &h, int size, const std::string &address, const std::string &value) = 0;
	// Leaves the handler with an address error when `address` is odd: PC
	// advanced by `pc_offset`, the read or write entry called.
	virtual void odd_test(Handler &h, const std::string &address, int pc_offset, bool write) = 0;

	// Machine-model details every family reaches only through the back-end.
	// The next extension word as an expression, not taken (the 68000
	// queue: irc, without its refill).
	virtual std::string stream_word(Handler &h) = 0;
	// The instruction word `offset` bytes from the opcode, as an expression,
	// for a family of the fast stream that reads its words by their place
	// (MOVE16, LPSTOP); refused by the other sequencers.
	virtual std::string stream_word_at(Handler &h, int offset);
	// The name under which the handler calls the data routine `routine`
	// ("get_long" ...) of the sequencer's data path, for a family that
	// writes a loop of accesses itself (MOVE16); refused by default.
	virtual std::string data_routine(Handler &h, const char *routine);
	// The address of the executing instruction's opcode word.
	virtual std::string pc(Handler &h) = 0;
	// PC and instruction PC := target (the refill stays the family's: its
	// order differs between instructions).
	virtual void jump(Handler &h, const std::string &target) = 0;
	// A taken relative branch (Bcc, BRA, BSR, DBcc): PC := target; whether
	// the instruction PC follows it is the CPU class's rule.
	virtual void branch(Handler &h, const std::string &target) = 0;
	// PC and the instruction PC at the next instruction, `target`, before
	// the not-taken refill and the exit (DBcc's loop end): by default a jump
	// there; a sequencer whose PC still stands at the instruction may
	// advance it by what is left of the instruction instead.
	virtual void jump_next(Handler &h, const std::string &target) { jump(h, target); }
	// Steps the sequencer places, so a class can bracket them (the MMU
	// families' fix-ups): the register update of (An)+ / -(An), the store
	// of the flags, and the commit before a final write (nothing on the
	// 68000/68010). Each writes `statement`.
	virtual void register_update(Handler &h, const std::string &statement);
	virtual void store_flags(Handler &h, const std::string &statement);
	virtual void commit(Handler &) {}
	// Whether commit() declares the instruction complete before its final
	// write (a fault there leaves it done, the write pending): its register
	// results then come before that write.
	virtual bool commits() const { return false; }
	// The read of a read-modify-write operand into `<name>` and its (An)+ /
	// -(An) update, as one step, so a sequencer can place the end fetch or
	// its own time around it.
	virtual void read_modify(Handler &h, const EaOperand &ea, const char *name);
	// The locked read and write of TAS, CAS and CAS2 (an indivisible bus
	// cycle on the hardware): by default the plain accesses. A long is one
	// access where the sequencer makes longs so (its override).
	virtual std::string read_locked(Handler &h, int size, const std::string &address);
	virtual void write_locked(Handler &h, int size, const std::string &address, const std::string &value);
	// Before an instruction's first write of several (CAS2's second
	// operand, UNPK's two bytes): a sequencer whose writes can fault one by
	// one checks that the write of `size` at `address` would translate, so
	// a fault comes before anything is written; nothing by default.
	virtual void probe_write(Handler &, int /*size*/, const std::string & /*address*/) {}
	// MOVEM's continuation across an access fault (a sequencer whose
	// faulting MOVEM is run again at the address it had reached): its
	// transfers whole, no access after the list, and `movem_start` once the
	// start address is in `address`, `movem_end` after the transfers;
	// nothing by default.
	virtual bool movem_continues() const { return false; }
	virtual void movem_start(Handler &, const std::string & /*address*/) {}
	virtual void movem_end(Handler &) {}
	// RTE's frame of `format` (a variable, or the literal of the one format
	// a branch of the handler pops) at `sp`, before A7 moves past it: what a
	// sequencer takes from a frame beside SR and PC (the 68030 MMU's
	// bus-fault frames $A and $B, the 68040 MMU's access-error frame);
	// nothing by default.
	virtual void frame_return(Handler &, const char * /*sp*/, const char * /*format*/) {}
	// The CPU core's memory bit-field routines (they read the 1 to 5 bytes
	// of a field and write them back): the access set's by default.
	virtual const char *bitfield_get(Handler &) { return "x_get_bitfield"; }
	virtual const char *bitfield_put(Handler &) { return "x_put_bitfield"; }
	// MOVEM's register walk from or to `address` (the start address, a
	// variable the walk may move), with An's write-back of (An)+ and -(An):
	// a sequencer that resumes the walk after a fault writes it all and
	// says true; by default (false) the family writes its loop of accesses.
	virtual bool movem_transfer(Handler &, int /*mode*/, bool /*is_long*/, bool /*to_memory*/,
	                            const std::string & /*address*/)
	{
		return false;
	}
	// The end of an instruction a CPU-core routine carried on (the FPU
	// unit): it read the words it needed and left PC at the next
	// instruction, unless it took an exception (`exception_taken` set) or
	// moved PC to a branch target (`branch_taken` set, which the handler
	// clears; null where the routine never branches). Writes the class's
	// end of each outcome and the exits; refused by default.
	virtual void leave_after_routine(Handler &h, const char *exception_taken, const char *branch_taken);
	// A new program counter `target` with bit 0 set: the address error the
	// instruction reports (see OddTarget), then the exit.
	virtual void odd_target(Handler &h, const std::string &target, const OddTarget &how);
	// Supervisor test of a privileged instruction: exception 8, no bus access.
	virtual void privilege_test(Handler &h);
	// SR was written: the interrupt glue re-reads the level at the inputs.
	virtual void sr_changed(Handler &h) = 0;
	// A long data read as two words, high first, into `uint32_t <name>`.
	virtual void read_long(Handler &h, const char *name, const std::string &address) = 0;
	// A long data write in `order` (the high word at `address`, the low word
	// at `address` + 2), the interrupt level latched between the two when
	// `sample_between` is set.
	virtual void write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
	                        bool sample_between) = 0;
	// A long of the stack the return instructions pop and BSR pushes
	// (`name` declared as `const uint32_t`, or `value` written at `address`).
	virtual void read_stack_long(Handler &h, const char *name, const std::string &address) = 0;
	virtual void write_stack_long(Handler &h, const std::string &address, const std::string &value) = 0;
	// Leaves the handler after a call that took an exception (an address
	// error, a privilege violation, a trap): the count the family declares
	// for its exception paths.
	virtual void leave_exception(Handler &h) = 0;
};

// One handler being written: the form it serves, the table level it is
// written for, its text and the sequencer's record of it.
class Handler {
public:
	Handler(Backend &backend, const InstrForm &form, int level)
		: be(backend), form(form), level(level), state(backend.new_state(form))
	{
		code.before_block = [this](HandlerCode::Boundary boundary) {
			seq()->settle(*this, boundary);
			Follow(boundary);
		};
	}
	Handler(const Handler &) = delete;
	Handler &operator=(const Handler &) = delete;

	Backend &be;
	const InstrForm &form;
	const int level;   // CPU level of the table (a family may differ per level)
	// The sequencer while one of its steps runs: the lines written then are
	// its own, not the family's, whose raw lines line() checks. The mark
	// lasts to the end of the statement that makes the step, so a family
	// that calls a back-end's service itself marks it the same way
	// (h.seq()->take_word(h, name)).
	class InSequencer {
	public:
		explicit InSequencer(Handler &h) : h_(h) { h_.sequencer_++; }
		~InSequencer() { h_.sequencer_--; }
		InSequencer(const InSequencer &) = delete;
		InSequencer &operator=(const InSequencer &) = delete;
		Backend *operator->() const { return &h_.be; }

	private:
		Handler &h_;
	};
	InSequencer seq() { return InSequencer(*this); }
	uint8_t family_classes = CLASS_68000; // the CPU classes of the family that writes it
	HandlerCode code;
	std::unique_ptr<SequencerState> state; // the sequencer's record (see Backend::new_state)
	// A step the sequencer refused (a 68000 queue step in a handler of
	// another class) or a fault in the family's order (see check_body); the
	// generator reports the first and fails.
	std::string refused;
	void refuse(const char *step);
	// A fault the sequencer found in the family's steps, said as it stands.
	void fail(const std::string &why)
	{
		if (refused.empty())
			refused = why;
	}
	int declared = 0;   // the declared cycles begin() stored
	int pending = 0;    // cycles a back-end counts but has not written out yet
	// A back-end's account of the open blocks: the pending cycles where the
	// block opened, and whether its path has left the handler.
	struct PendingBlock {
		int base;
		bool ended;
	};
	std::vector<PendingBlock> pending_blocks;
	// The main path: the steps outside every block, ending at the last
	// leave() outside a block; its cycles (4 per access, the fixed internal
	// cycles) are the count derived from the sequence, -1 before that leave.
	int path = 0;
	int main_path = -1;
	bool dynamic_time = false; // an internal_expr step on the main path
	Ledger ledger;
	// The data accesses made so far through the steps below, in the order
	// the family made them, kept while the body is written, so a back-end's
	// last touch (Backend::finish) can see what followed a step: 'r' and 'w'
	// (a locked access 'R' and 'W').
	std::string steps;
	// A place in the text that the back-end fills once the body is complete
	// (an MMU sequencer's fix-up, kept only where a later restartable access
	// follows): a marker line now, its statement or nothing by `patch`; a
	// marker left unpatched is dropped. `after` is where it stands in `steps`.
	struct PatchPoint {
		std::string marker;
		size_t after;
	};
	std::vector<PatchPoint> patch_points;
	const PatchPoint &patch_point()
	{
		patch_points.push_back({"@patch " + std::to_string(patch_points.size()) + "@", steps.size()});
		code.line("%s", patch_points.back().marker.c_str());
		return patch_points.back();
	}
	void patch(const PatchPoint &point, const std::string &statement) { code.replace_line(point.marker, statement); }
	// Drops the markers no back-end filled.
	void drop_patch_points()
	{
		for (const PatchPoint &point : patch_points)
			code.replace_line(point.marker, "");
	}
	void count(int cycles) { path += cycles; }
	// A long moved by one access where the back-end makes it so: its
	// cycles on the path and its two transfers in the ledger.
	void count_long()
	{
		count(8);
		ledger.data_words += 2;
	}
	// A term of the published cycle rule the family's form adds (see
	// Ledger::terms), for the sequencers of `classes` (a CpuClass mask; by
	// default every class that counts by a rule: the fast and the 68020+
	// ones); the 68000/68010 counts come from the path instead.
	void term(int cycles, uint8_t classes = CLASS_ALL)
	{
		if ((classes & be.cpu_class()) != 0)
			ledger.terms += cycles;
	}
	// The count the published table of the sequencers of `classes` gives the
	// form outright, in place of their rule (see Ledger::fixed_count).
	void fixed_count(uint8_t classes, int cycles)
	{
		if ((classes & be.cpu_class()) != 0)
			ledger.fixed_count = cycles;
	}
	// The count one exit returns where the back-end returns one per path
	// (see Backend::exit_count); the other back-ends keep their own counts.
	void exit_count(int cycles) { seq()->exit_count(*this, cycles); }

	// Frame. The declared count is derived from the sequence (the main
	// path's cycles); a family gives an explicit figure only where the
	// published count differs from its sequence.
	// A form the description marks privileged at this level then tests the
	// supervisor state (exception 8, no bus access).
	void begin(int mnemonic)
	{
		BeginOrder();
		derived_ = true;
		seq()->begin(*this, mnemonic, DECLARED);
		if (privileged())
			privilege_test();
	}
	void begin(int mnemonic, int cycles)
	{
		if (!be.takes_explicit_count(family_classes)) {
			begin(mnemonic);
			return;
		}
		BeginOrder();
		seq()->begin(*this, mnemonic, cycles);
		if (privileged())
			privilege_test();
	}
	// Whether the form is privileged at the table's level (the description:
	// always, or from the 68010 on).
	bool privileged() const
	{
		return form.privilege == PRIVILEGE_SUPERVISOR || (form.privilege == PRIVILEGE_FROM_68010 && level >= 1);
	}
	// The text that stands for the declared count until the body is complete.
	static constexpr int DECLARED = -1;
	static constexpr const char *DECLARED_TEXT = "@declared@";
	// Puts the derived count in place; false when the sequence gives none
	// (no leave() outside a block, or time computed at run time).
	bool settle_declared();
	// The declared count as text for a statement.
	std::string declared_text() const { return declared == DECLARED ? DECLARED_TEXT : std::to_string(declared); }
	void leave()
	{
		if (blocks_.empty())
			main_path = path;
		Exit("leave()", true);
		seq()->leave(*this);
	}
	// Steps (see Backend). The 68000 queue's own steps reach a sequencer
	// that takes them from a family (Backend::queue_steps) and no other.
	void prefetch(int offset)
	{
		Step("prefetch()");
		if (!QueueStep("the 68000 queue's P(k)"))
			return;
		count(4);
		seq()->prefetch(*this, offset);
	}
	void ir()
	{
		Step("ir()");
		if (!QueueStep("the 68000 queue's IR"))
			return;
		order_.ended = true; // the family's own refill
		seq()->ir_from_irc(*this);
	}
	void sample()
	{
		if (QueueStep("the 68000 queue's S"))
			seq()->sample(*this);
	}
	void pc_add(int bytes)
	{
		Step("pc_add()");
		if (order_.pc_added)
			Fault("pc_add() twice on its path");
		// After the end fetch PC moves only past the whole instruction, from
		// where the end fetch counted it.
		else if (bytes != form.length || order_.pc_placed)
			AfterEndFetch("pc_add()");
		order_.pc_added = true;
		PcMoved(false);
		seq()->advance_pc(*this, bytes);
	}
	void internal(int cycles)
	{
		Step("internal()");
		count(cycles);
		seq()->internal(*this, cycles);
	}
	void internal_expr(const std::string &cycles)
	{
		Step("internal_expr()");
		dynamic_time = dynamic_time || blocks_.empty();
		seq()->internal_expr(*this, cycles);
	}
	// I(n) of the 68000/68010 sequence alone (see Backend::internal_000).
	void internal_000(int cycles) { seq()->internal_000(*this, cycles); }
	void offset(int k) { seq()->bus_error_offset(*this, k); }
	void odd_test(const std::string &address, int pc_offset, bool write)
	{
		Step("odd_test()");
		if (std::find(order_.accessed.begin(), order_.accessed.end(), address) != order_.accessed.end())
			Fault("odd_test() of " + address + " after its access");
		seq()->odd_test(*this, address, pc_offset, write);
	}
	std::string read(int size, const std::string &address)
	{
		Step("read()");
		AfterEndFetch("read()");
		Sized("read()", size);
		Accessed(address);
		count(4);
		ledger.data_words++;
		steps += 'r';
		return seq()->read(*this, size, address);
	}
	void read_long(const char *name, const std::string &address)
	{
		Step("read_long()");
		AfterEndFetch("read_long()");
		Accessed(address);
		steps += 'r';
		seq()->read_long(*this, name, address);
	}
	void write_long(const std::string &address, const std::string &value, LongOrder order, bool sample_between)
	{
		Step("write_long()");
		Accessed(address);
		steps += 'w';
		seq()->write_long(*this, address, value, order, sample_between);
	}
	std::string ext() { return seq()->stream_word(*this); }
	std::string pc() { return seq()->pc(*this); }
	void jump(const std::string &target)
	{
		Step("jump()");
		AfterEndFetch("jump()");
		PcMoved(true);
		order_.pc_placed = true;
		seq()->jump(*this, target);
	}
	void branch(const std::string &target)
	{
		Step("branch()");
		AfterEndFetch("branch()");
		PcMoved(true);
		order_.pc_placed = true;
		seq()->branch(*this, target);
	}
	void jump_next(const std::string &target)
	{
		Step("jump_next()");
		AfterEndFetch("jump_next()");
		PcMoved(false);
		order_.pc_placed = true;
		seq()->jump_next(*this, target);
	}
	// The privilege test guards the whole instruction: it comes before its
	// first access, stream word and PC move.
	void privilege_test()
	{
		if (!steps.empty() || ledger.stream_words > 0 || order_.pc_moved)
			Fault("privilege_test() after the instruction's first access, stream word or PC move");
		seq()->privilege_test(*this);
	}
	void sr_changed() { seq()->sr_changed(*this); }
	void leave_exception()
	{
		if (!ExceptionBefore())
			Fault("leave_exception() with no exception entry before it (the last line: " + LastLine() + ")");
		Exit("an exception exit", false);
		seq()->leave_exception(*this);
	}
	// Calls the exception entry `call` (a statement) and leaves.
	void exception(const char *format, ...) __attribute__((format(printf, 2, 3)));
	void write(int size, const std::string &address, const std::string &value)
	{
		Step("write()");
		Sized("write()", size);
		Accessed(address);
		count(4);
		ledger.data_words++;
		steps += 'w';
		seq()->write(*this, size, address, value);
	}
	// Placed steps (see Backend::register_update ...).
	void register_update(const std::string &statement)
	{
		Step("a register update");
		seq()->register_update(*this, statement);
	}
	void store_flags(const std::string &statement)
	{
		Step("flags");
		AfterEndFetch("flags");
		placing_flags_++;
		seq()->store_flags(*this, statement);
		placing_flags_--;
	}
	// An address-register update (a stack pointer or an (An)+ / -(An)
	// operand) written printf-style, placed as register_update.
	void areg_update(const char *format, ...) __attribute__((format(printf, 2, 3)));
	// A flag store written printf-style, placed as store_flags.
	void flags(const char *format, ...) __attribute__((format(printf, 2, 3)));
	// A sequencer that commits moves PC past the instruction there.
	void commit()
	{
		Step("commit()");
		if (be.commits())
			PcMoved(false);
		seq()->commit(*this);
	}
	// The locked accesses (see Backend::read_locked); a long as one access
	// where the sequencer makes longs so.
	std::string read_locked(int size, const std::string &address)
	{
		Step("read_locked()");
		AfterEndFetch("read_locked()");
		Accessed(address);
		count(size == OPERAND_SIZE_LONG ? 8 : 4);
		ledger.data_words += size == OPERAND_SIZE_LONG ? 2 : 1;
		steps += 'R';
		LockedCycles();
		return seq()->read_locked(*this, size, address);
	}
	void write_locked(int size, const std::string &address, const std::string &value)
	{
		Step("write_locked()");
		Accessed(address);
		count(size == OPERAND_SIZE_LONG ? 8 : 4);
		ledger.data_words += size == OPERAND_SIZE_LONG ? 2 : 1;
		steps += 'W';
		LockedCycles();
		seq()->write_locked(*this, size, address, value);
	}
	// The end after a CPU-core routine (see Backend::leave_after_routine).
	void leave_after_routine(const char *exception_taken, const char *branch_taken = nullptr)
	{
		Composite("the end after a CPU-core routine",
		          [&] { seq()->leave_after_routine(*this, exception_taken, branch_taken); });
	}
	// The end of an ordinary operation (see Backend::finish_operation).
	void finish_operation(const OperationEnd &end)
	{
		Composite("the end of an operation", [&] { seq()->finish_operation(*this, end); });
	}
	// The test of an odd new PC (see Backend::odd_target).
	void odd_target(const std::string &target, int pc_offset = 0) { odd_target(target, OddTarget{pc_offset, false}); }
	void odd_target(const std::string &target, const OddTarget &how)
	{
		Step("odd_target()");
		seq()->odd_target(*this, target, how);
	}

	// The next extension word into `name` (a new const), by the
	// sequencer's rule (the 68000 queue: irc, then its refill).
	void take_word(const char *name)
	{
		Step("take_word()");
		AfterEndFetch("take_word()");
		ledger.stream_words++;
		seq()->take_word(*this, name);
	}
	// A long from the stream into `name` (see Backend::take_long).
	void take_long(const char *name)
	{
		Step("take_long()");
		AfterEndFetch("take_long()");
		ledger.stream_words += 2;
		seq()->take_long(*this, name);
	}
	void take_long_last(const char *name)
	{
		Step("take_long_last()");
		AfterEndFetch("take_long_last()");
		ledger.stream_words += 2;
		seq()->take_long_last(*this, name);
	}
	// An extension word the operation does not use (see Backend::discard_word).
	void discard_word(const char *name)
	{
		Step("discard_word()");
		AfterEndFetch("discard_word()");
		ledger.stream_words++;
		seq()->discard_word(*this, name);
	}
	void discard_long(const char *name)
	{
		Step("discard_long()");
		AfterEndFetch("discard_long()");
		ledger.stream_words += 2;
		seq()->discard_long(*this, name);
	}
	// An extension word some paths use (see Backend::peek_word).
	std::string peek_word(const char *name)
	{
		Step("peek_word()");
		AfterEndFetch("peek_word()");
		ledger.stream_words++;
		return seq()->peek_word(*this, name);
	}
	// The 68000 queue's refill after the last word, P(L + 2).
	void final_prefetch()
	{
		if (QueueStep("the 68000 queue's final prefetch"))
			seq()->final_prefetch(*this);
	}
	// The end fetch of a sequence (the 68000: IR, S, P(L + 2)).
	void end_fetch()
	{
		EndFetch("end_fetch()");
		seq()->end_fetch(*this);
	}
	// The refills after a change of flow (see Backend).
	void refill()
	{
		Refill("refill()", order_.at_target);
		seq()->refill(*this);
	}
	void refill_not_taken(bool latch)
	{
		Refill("refill_not_taken()", order_.pc_moved);
		seq()->refill_not_taken(*this, latch);
	}
	void refill_with(const RefillWith &with)
	{
		Refill("refill_with()", order_.at_target);
		seq()->refill_with(*this, with);
	}
	// Once the family's body is written: the faults of its form as a whole
	// (no begin(), no exit, a block left open, a block closed that was
	// never opened, a path that runs off the end), recorded as `refused`.
	void check_body();

	// Closes a block that no way leaves but by its exits (`for (;;)`):
	// nothing after it is reached.
	void close_endless_loop()
	{
		if (!order_blocks_.empty()) {
			const BlockOrder &block = order_blocks_.back();
			if (BlockHead() != "for (;;)")
				Fault("close_endless_loop() on a block that is no endless loop: " + BlockHead());
			else if (!Join(block.after, order_).left)
				Fault("close_endless_loop() on a loop a way through goes past");
		}
		CloseAs(BlockEnd::NoWayPast);
	}
	// Closes a block whose test calls a core routine that, where the test
	// fails, has taken an exception (mmu_op30 refusing an instruction): the
	// way around the block leaves there, its refill the exception's.
	void close_skipped_by_exception()
	{
		if (!order_blocks_.empty() && (order_blocks_.back().otherwise || !TestCallsRoutine(BlockHead())))
			Fault("close_skipped_by_exception() on a block whose way around is no routine's exception: " + BlockHead());
		CloseAs(BlockEnd::AroundIsException);
	}

	// Register number of the source or destination field as an expression,
	// declared once as const src_reg / dst_reg.
	std::string src_reg();
	std::string dst_reg();
	std::string reg(Operand which) { return which == Operand::Src ? src_reg() : dst_reg(); }
	// Raw C++ statement (results and anything the steps do not cover). A
	// flag store is a step of its own (flags()), which the order checks
	// follow: a family's raw line that stores flags is refused.
	void line(const char *format, ...) __attribute__((format(printf, 2, 3)));

private:
	std::string field(const char *name, int position, bool &declared);
	// Blocks leave the main path: inside one the path goes on from where the
	// block opened, and after it the main path resumes there. The family's
	// order follows the paths too (see PathOrder).
	void Follow(HandlerCode::Boundary boundary);

	// The family's order on the path being written: whether the path has
	// left the handler, whether its end fetch (or refill) is made, whether
	// the stream is at the next instruction (the end fetch, the family's own
	// IR, or a PC move on a sequencer whose stream ends at PC), whether PC
	// is at a jump or branch target, whether PC has moved at all, and
	// whether some way to here made a pc_add. A block's paths start from the
	// state where it opened; after it the path is what every way through
	// the block that goes on has in common (the way around it too, for a
	// block with no else), a pc_add what any of them made.
	struct PathOrder {
		bool left = false;
		bool fetched = false;
		bool ended = false;
		bool at_target = false;
		bool pc_moved = false;
		bool pc_added = false;
		bool pc_placed = false; // PC put at a place of its own (jump, branch, jump_next)
		std::vector<std::string> accessed; // the addresses of its data accesses
	};
	// How a block ends besides its ways through (see close_endless_loop ...).
	enum class BlockEnd { Plain, NoWayPast, AroundIsException };
	struct BlockOrder {
		PathOrder at_open;
		size_t head_at = 0; // where the block's head stands in the text
		PathOrder after{true, true, true, true, true, false, false, {}}; // what the ways through so far share (none yet)
		bool otherwise = false;
		BlockEnd end = BlockEnd::Plain;
	};
	void CloseAs(BlockEnd end)
	{
		if (!order_blocks_.empty())
			order_blocks_.back().end = end;
		code.close();
	}
	static PathOrder Join(const PathOrder &a, const PathOrder &b)
	{
		if (a.left)
			return b;
		if (b.left)
			return a;
		// An address counts as accessed where every way accessed it.
		std::vector<std::string> accessed;
		for (const std::string &address : a.accessed)
			if (std::find(b.accessed.begin(), b.accessed.end(), address) != b.accessed.end())
				accessed.push_back(address);
		return {false,         a.fetched && b.fetched,   a.ended && b.ended,
		        a.at_target && b.at_target, a.pc_moved && b.pc_moved, a.pc_added || b.pc_added,
		        a.pc_placed || b.pc_placed, accessed};
	}
	// The order checks record a fault only for the family's own steps, not
	// for those the sequencer makes within a composite step.
	void Fault(const std::string &why)
	{
		if (composite_ == 0)
			fail(why);
	}
	bool QueueStep(const char *step)
	{
		if (be.queue_steps())
			return true;
		refuse(step);
		return false;
	}
	void BeginOrder()
	{
		if (begun_)
			Fault("begin() twice");
		begun_ = true;
	}
	// A step of the body: after begin(), on a path that has not left; false
	// (the fault recorded) otherwise.
	bool Step(const char *step)
	{
		if (!begun_)
			Fault(std::string(step) + " before begin()");
		else if (order_.left)
			Fault(std::string(step) + " on a path that has left the handler");
		else
			return true;
		return false;
	}
	// An exit; a normal one where the stream is at the next instruction.
	void Exit(const char *step, bool normal)
	{
		if (Step(step) && normal && !order_.ended)
			Fault(std::string(step) + " on a path with no end fetch");
		order_.left = true;
		exits_++;
	}
	void EndFetch(const char *step)
	{
		if (Step(step) && order_.fetched)
			Fault(std::string(step) + " after the end fetch of its path");
		order_.fetched = true;
		order_.ended = true;
	}
	// The refill after a change of flow, where PC already holds the new
	// place (`placed`: a target for refill() and refill_with(), any move for
	// refill_not_taken()).
	void Refill(const char *step, bool placed)
	{
		if (begun_ && !order_.left && !order_.fetched && !placed)
			Fault(std::string(step) + " with no new PC on its path");
		EndFetch(step);
	}
	// A move of PC (`to_target`: a jump or branch target), which puts the
	// stream at the next instruction on a sequencer whose stream ends so
	// (Backend::stream_ends_at_pc).
	void PcMoved(bool to_target)
	{
		order_.pc_moved = true;
		order_.at_target = order_.at_target || to_target;
		if (be.stream_ends_at_pc())
			order_.ended = true;
	}
	void AfterEndFetch(const char *step)
	{
		if (order_.fetched && !order_.left)
			Fault(std::string(step) + " after the end fetch of its path");
	}
	// A data access of a byte or a word (size 0 or 1; a long is its own step).
	void Sized(const char *step, int size)
	{
		if (size != 0 && size != 1)
			Fault(std::string(step) + " of size " + std::to_string(size) + ": a byte is 0, a word 1");
	}
	void Accessed(const std::string &address) { order_.accessed.push_back(address); }
	// The locked cycles of TAS, CAS and CAS2 mark themselves for the fault
	// status of a bus error (cpu_locked, cpu/faults.h), in every table: the
	// mark stands from the first of them to the handler's end (its data
	// accesses are those cycles alone).
	void LockedCycles()
	{
		if (locked_cycles_)
			return;
		line("const CpuLockedScope locked_cycles;");
		locked_cycles_ = true;
	}
	// The head of the innermost open block, and the last line written.
	std::string BlockHead() const;
	std::string LastLine() const;
	// Whether the last line is an exception entry, or the head of a block
	// whose test calls a routine that took the exception where it failed.
	bool ExceptionBefore() const;
	static bool TestCallsRoutine(const std::string &head);
	// A step the sequencer writes whole, end fetch and exit included: the
	// family's order up to it is checked, the sequencer's within it not.
	template <typename Write> void Composite(const char *step, Write write)
	{
		EndFetch(step);
		composite_++;
		write();
		composite_--;
	}
	std::vector<int> blocks_;
	std::vector<BlockOrder> order_blocks_;
	PathOrder order_;
	int composite_ = 0;
	int sequencer_ = 0;     // within a step of the sequencer (see InSequencer)
	int placing_flags_ = 0; // within store_flags(), whose sequencer writes the flag store as a line
	bool locked_cycles_ = false; // the mark of the locked cycles declared (LockedCycles)
	int exits_ = 0;
	bool begun_ = false;
	bool derived_ = false;
	bool src_declared_ = false, dst_declared_ = false;
};
