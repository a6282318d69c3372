// Family code the generator refuses: each bad body, written on a sequencer
// of every class, ends in a message that names the back-end, the opcode,
// the form and the family, and the handler is not written (the generator
// then exits non-zero), where before some crashed it and the others
// reached the compiler or the tables.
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
		{"no_begin",
		 [](Handler &h) {
			 h.end_fetch();
			 h.leave();
		 },
		 "no begin()"},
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
		 "no end fetch on any path that leaves"},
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
