// The cycle-exact 68020 back-end: a configuration of the 68020
// sequencer (cpu/gen/prefetch020.h) whose stream words charge their decode
// time (m68k_iword_020_ce) and whose time is the row's own data: each row
// of the table has one step line (cpu/gen/ce020_timing.cpp), the steps of
// its form in the order they happen ("clamp 1; internal 1; read s; fetch 2
// -> IRC; balance 0; PC += 2"). The families write the handler through the
// common steps as for every 68020 table; each of their fetches, data
// accesses, indexed steps and refills takes the next access of the row's
// line, and the time steps standing before it in the line are written in
// front of it: the anchors are the accesses themselves. A family access the
// line does not have next is a generator error, so the families' order is
// checked against every line. Where the line fetches IRC before a read
// (of a read-modify-write, or BTST's), the read's step fetches it first.
//
// Every row has its line; a row without one is a generator error. The
// time steps are the CPU core's (cpu/cycles020.h).
#pragma once

#include <string>
#include <vector>

#include "cpu/gen/prefetch020.h"

// One step of a row's line.
struct Ce020Step {
	enum Kind {
		Time, Fetch, IrcFetch, LongFetch, Read, Write, Indexed, Refill, RefillNotTaken,
		FieldRead, FieldWrite, // the core's bit-field routines
		Transfers,             // MOVEM's accesses, one per register of the list: a read or a write in the text
		Repeat,                // the end of a loop's body: the time before it is charged at every turn
		Note
	} kind;
	int offset = 0;   // a fetch's offset from PC
	std::string text; // the step as the line writes it
};

// The step line of a row, parsed, one list of steps per path the line
// sets apart (" | " between them: a branch taken and not taken); empty
// where none is written yet.
std::vector<std::vector<Ce020Step>> Ce020_StepLine(const InstrForm &form);
// A line in the notation, parsed as above.
std::vector<std::vector<Ce020Step>> Ce020_ParseLine(const std::string &line);
// The line as text, null where none is written yet.
const char *Ce020_StepLineText(const InstrForm &form);

struct Ce020State : PipeState {
	std::vector<std::vector<Ce020Step>> paths;
	// Where the handler's path stands in each path of the line that it may
	// still be: a path index and a step index.
	struct Cursor {
		size_t path, at;
		bool operator==(const Cursor &) const = default;
	};
	std::vector<Cursor> cursors;
	// Per open block: the cursors where it opened, those its first branch
	// ended with, and whether each branch left the handler.
	struct Block {
		std::vector<Cursor> at_open, first;
		bool has_else = false, first_left = false, left = false;
	};
	std::vector<Block> blocks;
	std::vector<bool> finished; // per path: the handler left where it ends
	bool irc_done = false; // a read fetched IRC first
	std::string pair;      // a long fetched for two extension words, whose low word is taken next
};

// What a cycle-exact configuration of the sequencer times its rows by: the
// rows' lines and the CPU core's time steps they call.
struct CeTiming {
	std::vector<std::vector<Ce020Step>> (*line)(const InstrForm &) = Ce020_StepLine;
	const char *clamp = "ce020_clamp_balance";
	const char *internal = "ce020_internal_cycles";
	const char *plain = "ce020_plain_cycles";
};

class Ce020Backend : public Prefetch020Backend {
public:
	Ce020Backend();
	Ce020Backend(Stream020Config stream, CeTiming timing);
	std::vector<int> matrix_modes() const override { return {4}; }
	// The time is charged as the handler runs: no count is declared.
	bool declared_count(const Handler &, int &count) const override
	{
		count = 0;
		return true;
	}

	std::unique_ptr<SequencerState> new_state(const InstrForm &form) const override;
	void begin(Handler &h, int mnemonic, int cycles) override;
	void leave(Handler &h) override;
	void leave_exception(Handler &h) override;

	void take_word(Handler &h, const char *name) override;
	void take_long(Handler &h, const char *name) override;
	void discard_word(Handler &h, const char *name) override;
	void discard_long(Handler &h, const char *name) override;
	void immediate(Handler &h, int size, const char *name) override;
	void end_fetch(Handler &h) override;
	void refill(Handler &h) override;
	void refill_not_taken(Handler &h, bool latch) override;
	EaOperand address(Handler &h, int mode, int size, const std::string &reg, const char *name,
	                  bool predecrement_cycles) override;
	std::string read(Handler &h, int size, const std::string &address) override;
	void write(Handler &h, int size, const std::string &address, const std::string &value) override;
	void read_long(Handler &h, const char *name, const std::string &address) override;
	void write_long(Handler &h, const std::string &address, const std::string &value, LongOrder order,
	                bool sample_between) override;
	std::string read_locked(Handler &h, int size, const std::string &address) override;
	void write_locked(Handler &h, int size, const std::string &address, const std::string &value) override;
	const char *bitfield_get(Handler &h) override;
	const char *bitfield_put(Handler &h) override;
	// A block that opens gets the time steps that stand before the line's
	// next access in front of it: a test (an odd target's) comes after the
	// time the line puts before it, and the time before MOVEM's transfers
	// (the loop over the list) is charged once, not per register. Where
	// the line's paths (two or more) all fetch IRC next, at the place the
	// stream stands, that fetch comes before the block (DIVU and DIVS from
	// memory load IRC before they test for a zero divisor).
	void settle(Handler &h, HandlerCode::Boundary boundary) override;
	void read_stack_long(Handler &h, const char *name, const std::string &address) override;
	// Where the line applies SR after the IRC fetch (MOVE to SR), the
	// operation waits for the fetch, made with the old S bit.
	void finish_operation(Handler &h, const OperationEnd &end) override;
	void sr_changed(Handler &h) override;
	void write_stack_long(Handler &h, const std::string &address, const std::string &value) override;

private:
	CeTiming timing_;
	static Ce020State &Line(Handler &h) { return static_cast<Ce020State &>(*h.state); }
	void WriteTime(Handler &h, const Ce020Step &step) const;
	// Writes the time steps up to the next access of the line, which must
	// be of `kind` (and at `offset` for a fetch), and takes it.
	void Expect(Handler &h, Ce020Step::Kind kind, int offset = -1);
	// Writes the time steps that stand before the line's next access; with
	// `common`, only as far as every path the handler may be on has the
	// same ones (a block opens: its branches may part there).
	void TimeUpToNextAccess(Handler &h, bool common = false);
	// The handler leaves: the paths that end here are done.
	void EndPaths(Handler &h);
	// Whether the line's paths (two or more) all fetch IRC next, where the stream stands.
	static bool IrcFetchNext(Handler &h);
	// Expects a read, fetching IRC first where the line has it before.
	void ExpectRead(Handler &h);
	// The kind of the next access of the line (Note when none is left).
	static Ce020Step::Kind NextAccess(Handler &h);
};
