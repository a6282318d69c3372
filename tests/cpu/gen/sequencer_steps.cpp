// Steps of the generator that a back-end uses only at its last touch, run
// on the generator's own pieces: the record of the accesses a family made
// and the patch points a back-end fills once the body is complete (as an
// MMU sequencer keeps a fix-up only where a later restartable access
// follows).
#include <gtest/gtest.h>

#include <string>

#include "cpu/gen/describe.h"
#include "cpu/gen/families/families.h"
#include "cpu/gen/prefetch020.h"
#include "cpu/mnemonics.h"

namespace {

// A 68020 sequencer that marks a fix-up before every data access and, at
// the end, keeps those that a later access follows.
class FixupBackend final : public Prefetch020Backend {
public:
	std::string read(Handler &h, int size, const std::string &address) override
	{
		h.patch_point();
		return Prefetch020Backend::read(h, size, address);
	}
	void write(Handler &h, int size, const std::string &address, const std::string &value) override
	{
		h.patch_point();
		Prefetch020Backend::write(h, size, address, value);
	}
	void finish(Handler &h) override
	{
		for (const Handler::PatchPoint &point : h.patch_points)
			if (point.after < h.steps.size())
				h.patch(point, "fixup_kept();");
	}
};

const InstrForm &Form(const Description &d, uint16_t opcode)
{
	for (const InstrForm *form : Describe_BasesOfLevel(d, 2))
		if (form->opcode == opcode)
			return *form;
	static InstrForm none{};
	ADD_FAILURE() << "no base " << opcode;
	return none;
}

// ADD.W D0,(A0): the read is followed by the write, the write by nothing;
// ADD.W (A0),D0 makes one access. The markers of unfilled points go.
TEST(SequencerSteps, PatchPointsSeeTheAccessesThatFollow)
{
	Description d;
	ASSERT_TRUE(Describe_Build(d));
	FixupBackend backend;
	const struct {
		uint16_t opcode;
		const char *steps;
		int kept;
	} cases[] = {{0xD150, "rw", 1}, {0xD050, "r", 0}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.opcode);
		const InstrForm &form = Form(d, c.opcode);
		Handler h(backend, form, 2);
		family_addsub.write(h);
		backend.finish(h);
		h.drop_patch_points();
		EXPECT_EQ(h.steps, c.steps);
		const std::string &text = h.code.text();
		int kept = 0;
		for (size_t at = text.find("fixup_kept();"); at != std::string::npos; at = text.find("fixup_kept();", at + 1))
			kept++;
		EXPECT_EQ(kept, c.kept);
		EXPECT_EQ(text.find("@patch"), std::string::npos) << text;
		// The kept fix-up stands before the read, in place of its marker.
		if (c.kept == 1) {
			EXPECT_LT(text.find("fixup_kept();"), text.find("x_get_word("));
		}
	}
}

} // namespace
