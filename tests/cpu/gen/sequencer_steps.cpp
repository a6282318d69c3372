// Pieces of the generator no back-end's output shows yet, run on the
// generator's own code: the record of the accesses a family made and the
// patch points a back-end fills once the body is complete (as an MMU
// sequencer keeps a fix-up only where a later restartable access follows),
// and a table of its own name whose rows point at its own copies of some
// handlers (as the alternate set's duplicate tables do).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cpu/gen/describe.h"
#include "cpu/gen/emit.h"
#include "cpu/gen/families/families.h"
#include "cpu/gen/prefetch020.h"
#include "cpu/mnemonics.h"
#include "support/tempfolder.h"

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

// A 68020 configuration with a second table of the same rows, named with a
// suffix, whose CLR rows point at its own copies.
class DuplicateBackend final : public Prefetch020Backend {
public:
	DuplicateBackend() : Prefetch020Backend(Config()) {}
	std::vector<Table> tables() const override { return {{2, 68020, 2}, {2, 68020, 2, "_dup1", "dup1"}}; }
	bool copied_in_table(const InstrForm &form, const Table &) const override { return form.mnemonic == MN_CLR; }
	std::vector<int> matrix_modes() const override { return {}; }

private:
	static Stream020Config Config()
	{
		Stream020Config c;
		c.name = "duptest";
		return c;
	}
};

std::string FileText(const std::string &path)
{
	std::ifstream in(path);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

TEST(TableNames, ASuffixedTableWithItsOwnCopies)
{
	Description d;
	ASSERT_TRUE(Describe_Build(d));
	const TempFolder temp("gen_test");
	ASSERT_FALSE(temp.Path().empty());
	const std::string &folder = temp.Path();
	DuplicateBackend backend;
	ASSERT_TRUE(Emit_Backend(backend, d, folder));
	const std::string main_table = FileText(folder + "/duptest_table_68020.cpp");
	const std::string dup_table = FileText(folder + "/duptest_table_68020_dup1.cpp");
	EXPECT_NE(main_table.find("handler_table_duptest_68020[] = {"), std::string::npos);
	EXPECT_NE(dup_table.find("handler_table_duptest_68020_dup1[] = {"), std::string::npos);
	// CLR.B Dn: the main table's handler, and the duplicate's own copy
	EXPECT_NE(main_table.find("{handler_duptest_4200, 0x4200,"), std::string::npos);
	EXPECT_NE(dup_table.find("{handler_duptest_dup1_4200, 0x4200,"), std::string::npos);
	EXPECT_NE(dup_table.find("{handler_duptest_d040, 0xd040,"), std::string::npos); // ADD.W: shared
	const std::string line4 = FileText(folder + "/duptest_line4.cpp");
	const auto body = [&](const std::string &handler) {
		const size_t at = line4.find("uint32_t " + handler + "(");
		return at == std::string::npos ? std::string() : line4.substr(line4.find('{', at), line4.find("\n}\n", at) - line4.find('{', at));
	};
	EXPECT_FALSE(body("handler_duptest_4200").empty());
	EXPECT_EQ(body("handler_duptest_dup1_4200"), body("handler_duptest_4200"));
	EXPECT_NE(FileText(folder + "/duptest_handlers.h").find("handler_table_duptest_68020_dup1[];"),
	          std::string::npos);
}

} // namespace
