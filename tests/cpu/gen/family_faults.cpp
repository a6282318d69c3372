// Family code the generator refuses: each bad body, written on a sequencer
// of every class, ends in a message that names the back-end, the opcode,
// the form and the family, and the handler is not written (the generator
// then exits non-zero), where before some crashed it and the others
// reached the compiler or the tables. The order is checked path by path:
// one way through a block that goes wrong is refused though the others
// are in order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cpu/gen/cache040.h"
#include "cpu/gen/ce000.h"
#include "cpu/gen/describe.h"
#include "cpu/gen/emit.h"
#include "cpu/gen/family.h"
#include "cpu/gen/fast.h"
#include "cpu/gen/mmu040.h"
#include "cpu/gen/prefetch020.h"
#include "cpu/mnemonics.h"

namespace {

constexpr uint16_t NOP = 0x4E71;

bool Claims(const InstrForm &, int) { return true; }

// One sequencer of each kind a family meets, with a level of its tables.
struct Sequencer {
	std::unique_ptr<Backend> backend;
	int level;
};

std::vector<Sequencer> Sequencers()
{
	std::vector<Sequencer> list;
	list.push_back({std::make_unique<Ce000Backend>(), 0});
	list.push_back({std::make_unique<Prefetch020Backend>(), 2});
	list.push_back({std::make_unique<FastBackend>(), 2});
	list.push_back({std::make_unique<Cache040Backend>(), 4});
	list.push_back({std::make_unique<MmuTableBackend>(Mmu040TableConfig()), 4});
	list.push_back({std::make_unique<MmuTableBackend>(Mmu060TableConfig()), 5});
	return list;
}

const InstrForm &Nop(const Description &d, int level)
{
	for (const InstrForm *form : Describe_BasesOfLevel(d, level))
		if (form->opcode == NOP)
			return *form;
	static InstrForm none{};
	ADD_FAILURE() << "no NOP at level " << level;
	return none;
}

// Writes the body `write` of a family `name` (claiming every form of every
// class) for NOP on `s`; the message, empty when accepted.
std::string Written(const Sequencer &s, const Description &d, const char *name, void (*write)(Handler &))
{
	const Family family = {name, Claims, write, {}, CLASS_ALL};
	Handler h(*s.backend, Nop(d, s.level), s.level);
	std::string message;
	const bool accepted = Emit_WriteHandler(h, family, message);
	EXPECT_EQ(accepted, message.empty());
	return message;
}

TEST(FamilyFaults, EachBadBodyIsRefusedWithItsMessage)
{
	Description d;
	ASSERT_TRUE(Describe_Build(d));
	const struct {
		const char *family;
		void (*write)(Handler &);
		const char *fault;
	} cases[] = {
		{"close_unopened",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.close();
			 h.end_fetch();
			 h.leave();
		 },
		 "close() with no open block"},
		{"otherwise_unopened",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.otherwise();
			 h.end_fetch();
			 h.leave();
		 },
		 "otherwise() with no open block"},
		{"no_leave",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
		 },
		 "no leave() nor any other exit"},
		{"no_begin", [](Handler &h) { h.line("regs.stopped = 0;"); }, "no begin()"},
		{"block_open",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.open("if (regs.s)");
			 h.end_fetch();
			 h.leave();
		 },
		 "1 block left open"},
		{"end_fetch_twice",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.end_fetch();
			 h.leave();
		 },
		 "end_fetch() after the end fetch of its path"},
		{"leave_twice",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.leave();
			 h.leave();
		 },
		 "leave() on a path that has left the handler"},
		{"word_after_end_fetch",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.take_word("late");
			 h.leave();
		 },
		 "take_word() after the end fetch of its path"},
		{"no_end_fetch",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.leave();
		 },
		 "leave() on a path with no end fetch"},
		// Each path on its own: one way through a block that leaves with
		// no end fetch, or that runs off the end with no exit, is refused
		// though another way fetches and leaves.
		{"one_path_without_end_fetch",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.open("if (regs.s)");
			 h.leave();
			 h.code.close();
			 h.end_fetch();
			 h.leave();
		 },
		 "leave() on a path with no end fetch"},
		{"path_runs_off_the_end",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.open("if (regs.s)");
			 h.end_fetch();
			 h.leave();
			 h.code.close();
			 h.end_fetch();
		 },
		 "a path that runs off the end of the handler"},
		{"else_runs_off_the_end",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.code.open("if (regs.s)");
			 h.leave();
			 h.code.otherwise();
			 h.line("regs.stopped = 0;");
			 h.code.close();
		 },
		 "a path that runs off the end of the handler"},
		// Steps on a path that has left the handler, or before begin().
		{"read_after_leave",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.leave();
			 h.line("const uint32_t late = %s;", h.read(1, "0x1000").c_str());
		 },
		 "read() on a path that has left the handler"},
		{"write_after_leave",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.leave();
			 h.write(1, "0x1000", "0");
		 },
		 "write() on a path that has left the handler"},
		{"register_update_after_leave",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.leave();
			 h.areg_update("m68k_areg(0) += 2;");
		 },
		 "a register update on a path that has left the handler"},
		{"word_before_begin",
		 [](Handler &h) {
			 h.take_word("early");
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.leave();
		 },
		 "take_word() before begin()"},
		// PC moves: one pc_add per path, a refill only where PC is new.
		{"pc_add_twice",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.pc_add(2);
			 h.pc_add(2);
			 h.end_fetch();
			 h.leave();
		 },
		 "pc_add() twice on its path"},
		{"pc_add_after_a_way_that_added",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.open("if (regs.s)");
			 h.pc_add(2);
			 h.code.close();
			 h.pc_add(2);
			 h.end_fetch();
			 h.leave();
		 },
		 "pc_add() twice on its path"},
		{"refill_without_new_pc",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.refill();
			 h.leave();
		 },
		 "refill() with no new PC on its path"},
		{"refill_with_new_pc_on_one_way",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.open("if (regs.s)");
			 h.jump("0x1000");
			 h.code.close();
			 h.refill_with({});
			 h.leave();
		 },
		 "refill_with() with no new PC on its path"},
		{"refill_not_taken_without_new_pc",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.refill_not_taken(false);
			 h.leave();
		 },
		 "refill_not_taken() with no new PC on its path"},
		{"otherwise_twice",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.code.open("if (regs.s)");
			 h.leave();
			 h.code.otherwise();
			 h.leave();
			 h.code.otherwise();
			 h.leave();
			 h.code.close();
		 },
		 "otherwise() twice in one block"},
		// A flag store is a step the order checks follow, never a raw line.
		{"raw_flags_after_end_fetch",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.line("regflags.nzvc = 0;");
			 h.leave();
		 },
		 "a flag store as a raw line (regflags.nzvc = 0;)"},
		{"raw_flags_before_end_fetch",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.line("handler_store_xflags(0);");
			 h.end_fetch();
			 h.leave();
		 },
		 "a flag store as a raw line (handler_store_xflags(0);)"},
		{"flags_after_end_fetch",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.flags("SET_ZFLG(1);");
			 h.leave();
		 },
		 "flags after the end fetch of its path"},
		// A block's path starts from where it opened: a second end fetch
		// inside it, or after a block whose every way fetched, is a fault.
		{"end_fetch_in_block_after_fetch",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.code.open("if (regs.s)");
			 h.end_fetch();
			 h.code.close();
			 h.leave();
		 },
		 "end_fetch() after the end fetch of its path"},
		// The flow and the stream are the sequencer's: a raw line of the
		// family's own that returns, jumps, opens a block or moves PC or IRC.
		{"raw_return",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.line("return 0;");
			 h.leave();
		 },
		 "a raw line holding return (return 0;)"},
		{"raw_goto",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.line("goto %s;", "done");
			 h.end_fetch();
			 h.leave();
		 },
		 "a raw line holding goto (goto done;)"},
		{"raw_break",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.open("for (;;)");
			 h.line("break;");
			 h.end_fetch();
			 h.leave();
			 h.close_endless_loop();
		 },
		 "a raw line holding break (break;)"},
		{"raw_brace",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.line("if (regs.s) {");
			 h.end_fetch();
			 h.leave();
			 h.line("}");
		 },
		 "a raw line holding a brace (if (regs.s) {)"},
		{"raw_pc",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.line("regs.pc += 2;");
			 h.end_fetch();
			 h.leave();
		 },
		 "a raw line holding regs.pc (regs.pc += 2;)"},
		{"raw_irc",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.line("regs.irc = %s;", "0x4e71");
			 h.end_fetch();
			 h.leave();
		 },
		 "a raw line holding regs.irc (regs.irc = 0x4e71;)"},
		// After the end fetch: no read, no jump, no other PC move, no refill.
		{"read_after_end_fetch",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.line("const uint32_t late = %s;", h.read(1, "0x1000").c_str());
			 h.leave();
		 },
		 "read() after the end fetch of its path"},
		{"jump_after_end_fetch",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.jump("0x1000");
			 h.leave();
		 },
		 "jump() after the end fetch of its path"},
		{"pc_add_after_end_fetch",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.pc_add(4);
			 h.leave();
		 },
		 "pc_add() after the end fetch of its path"},
		{"refill_after_refill",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.jump("0x1000");
			 h.refill();
			 h.refill();
			 h.leave();
		 },
		 "refill() after the end fetch of its path"},
		// A block closed as one that no way leaves, or whose way around is
		// a routine's exception, that is not so: the path past it would run
		// unchecked.
		{"endless_loop_that_is_an_if",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.open("if (regs.s)");
			 h.end_fetch();
			 h.leave();
			 h.close_endless_loop();
		 },
		 "close_endless_loop() on a block that is no endless loop: if (regs.s)"},
		{"endless_loop_a_way_goes_past",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.open("for (;;)");
			 h.code.open("if (regs.s)");
			 h.end_fetch();
			 h.leave();
			 h.code.close();
			 h.close_endless_loop();
		 },
		 "close_endless_loop() on a loop a way through goes past"},
		{"skipped_by_no_exception",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.open("if (regs.s)");
			 h.end_fetch();
			 h.leave();
			 h.close_skipped_by_exception();
		 },
		 "close_skipped_by_exception() on a block whose way around is no routine's exception: if (regs.s)"},
		{"skipped_with_an_else",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.open("if (mmu_op30(regs.pc, opcode, 0, 0) == 0)");
			 h.end_fetch();
			 h.leave();
			 h.code.otherwise();
			 h.end_fetch();
			 h.leave();
			 h.close_skipped_by_exception();
		 },
		 "close_skipped_by_exception() on a block whose way around is no routine's exception"},
		{"exception_exit_without_exception",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.open("if (regs.s)");
			 h.leave_exception();
			 h.code.close();
			 h.end_fetch();
			 h.leave();
		 },
		 "leave_exception() with no exception entry before it"},
		// A data access of a byte (0) or a word (1) only.
		{"read_of_size_3",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.line("const uint32_t v = %s;", h.read(3, "0x1000").c_str());
			 h.end_fetch();
			 h.leave();
		 },
		 "read() of size 3: a byte is 0, a word 1"},
		{"write_of_size_2",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.end_fetch();
			 h.write(2, "0x1000", "0");
			 h.leave();
		 },
		 "write() of size 2: a byte is 0, a word 1"},
		// The tests before what they guard.
		{"privilege_test_after_a_read",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.line("const uint32_t v = %s;", h.read(1, "0x1000").c_str());
			 h.privilege_test();
			 h.end_fetch();
			 h.leave();
		 },
		 "privilege_test() after the instruction's first access"},
		{"privilege_test_after_a_stream_word",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.take_word("data");
			 h.privilege_test();
			 h.end_fetch();
			 h.leave();
		 },
		 "privilege_test() after the instruction's first access, stream word or PC move"},
		{"odd_test_after_its_read",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.line("const uint32_t v = %s;", h.read(1, "address").c_str());
			 h.odd_test("address", 2, false);
			 h.end_fetch();
			 h.leave();
		 },
		 "odd_test() of address after its access"},
		{"end_fetch_after_both_ways_fetched",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.code.open("if (regs.s)");
			 h.end_fetch();
			 h.code.otherwise();
			 h.end_fetch();
			 h.code.close();
			 h.end_fetch();
			 h.leave();
		 },
		 "end_fetch() after the end fetch of its path"},
	};
	for (const Sequencer &s : Sequencers()) {
		for (const auto &c : cases) {
			SCOPED_TRACE(std::string(s.backend->name()) + " " + c.family);
			const std::string message = Written(s, d, c.family, c.write);
			EXPECT_EQ(message.find(std::string(s.backend->name()) + " 0x4e71 NOP (" + c.family + "): "), 0u)
				<< message;
			EXPECT_NE(message.find(c.fault), std::string::npos) << message;
		}
	}
}

// The same steps in their order pass on every sequencer, and a path that
// leaves inside a block does not count against the path that goes on.
TEST(FamilyFaults, TheOrderlyBodiesPass)
{
	Description d;
	ASSERT_TRUE(Describe_Build(d));
	void (*const bodies[])(Handler &) = {
		[](Handler &h) {
			h.begin(MN_NOP);
			h.end_fetch();
			h.leave();
		},
		[](Handler &h) {
			h.begin(MN_NOP);
			h.code.open("if (regs.s)");
			h.end_fetch();
			h.leave();
			h.code.close();
			h.end_fetch();
			h.leave();
		},
		[](Handler &h) {
			h.begin(MN_NOP);
			h.code.open("if (regs.s)");
			h.exception("m68k_exception(8);");
			h.code.close();
			h.end_fetch();
			h.leave();
		},
		// Flags read in a raw line and stored as a step before the end fetch.
		[](Handler &h) {
			h.begin(MN_NOP);
			h.line("const bool zero = (regflags.nzvc & CCR_NZVC_Z) != 0;");
			h.code.open("if (zero)");
			h.flags("regflags.nzvc = 0;");
			h.code.close();
			h.end_fetch();
			h.leave();
		},
		// The way around a block whose routine took an exception leaves
		// there, its refill the exception's.
		[](Handler &h) {
			h.begin(MN_NOP);
			h.code.open("if (mmu_op30(regs.pc, opcode, 0, 0) == 0)");
			h.end_fetch();
			h.close_skipped_by_exception();
			h.leave();
		},
		// A table of the family's own in a braced initializer, an exception a
		// routine in a block's test took, the end fetch before the advance
		// past the instruction, the odd test before the access it guards.
		[](Handler &h) {
			h.begin(MN_NOP);
			h.line("static constexpr uint8_t sizes[4] = {8, 8, 12, 0};");
			h.code.open("if (!m68k_divide_long(static_cast<uint16_t>(opcode), 0, 0))");
			h.leave_exception();
			h.code.close();
			h.odd_test("address", 2, false);
			h.line("const uint32_t v = %s;", h.read(1, "address").c_str());
			h.end_fetch();
			h.pc_add(2);
			h.leave();
		},
		// One pc_add, and a refill after a jump on every way.
		[](Handler &h) {
			h.begin(MN_NOP);
			h.code.open("if (regs.s)");
			h.pc_add(2);
			h.end_fetch();
			h.leave();
			h.code.close();
			h.code.open("if (regs.t1)");
			h.jump("0x1000");
			h.code.otherwise();
			h.jump("0x2000");
			h.code.close();
			h.refill();
			h.leave();
		},
	};
	for (const Sequencer &s : Sequencers())
		for (void (*body)(Handler &) : bodies) {
			SCOPED_TRACE(s.backend->name());
			EXPECT_EQ(Written(s, d, "orderly", body), "");
		}
}

// The 68000 queue's own steps reach the 68000/68010 sequencers alone: the
// fast stream and the 68040/68060 tables derived from it refuse them as
// the 68020 sequencer does.
TEST(FamilyFaults, TheQueueStepsServeThe68000ClassAlone)
{
	Description d;
	ASSERT_TRUE(Describe_Build(d));
	const struct {
		const char *family;
		void (*write)(Handler &);
		const char *step;
		bool whole_body = false; // a body the 68000/68010 sequencers accept
	} cases[] = {
		// The queue's refill by hand: a whole body there.
		{"queue_prefetch",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.prefetch(0);
			 h.ir();
			 h.prefetch(2);
			 h.leave();
		 },
		 "the 68000 queue's P(k)", true},
		{"queue_ir",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.ir();
			 h.end_fetch();
			 h.leave();
		 },
		 "the 68000 queue's IR"},
		{"queue_sample",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.sample();
			 h.end_fetch();
			 h.leave();
		 },
		 "the 68000 queue's S"},
		{"queue_final_prefetch",
		 [](Handler &h) {
			 h.begin(MN_NOP);
			 h.final_prefetch();
			 h.end_fetch();
			 h.leave();
		 },
		 "the 68000 queue's final prefetch"},
	};
	for (const Sequencer &s : Sequencers())
		for (const auto &c : cases) {
			SCOPED_TRACE(std::string(s.backend->name()) + " " + c.family);
			const std::string message = Written(s, d, c.family, c.write);
			if (s.backend->cpu_class() == CLASS_68000) {
				if (c.whole_body) {
					EXPECT_EQ(message, "");
				}
			} else {
				EXPECT_NE(message.find(std::string(c.step) + " is not a step of the"), std::string::npos) << message;
				EXPECT_NE(message.find(std::string("(") + c.family + ")"), std::string::npos) << message;
			}
		}
}

} // namespace
