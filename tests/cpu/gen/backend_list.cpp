// The generator's list of back-ends and the output it owns: the build's
// list (the one CMake compiles) names each back-end and its table files,
// two tables never share a slot of the handler matrix, and a run leaves in
// its folder only the files of the back-ends it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cpu/gen/catalogue.h"
#include "cpu/gen/ce000.h"
#include "cpu/gen/describe.h"
#include "cpu/gen/emit.h"
#include "cpu/gen/fast.h"
#include "cpu/gen/prefetch020.h"
#include "support/tempfolder.h"

namespace {

TEST(BackendList, EachEntryNamesABackendAndTheTablesItWrites)
{
	// The whole catalogue, in reverse: made in the list's order.
	std::vector<std::string> whole;
	for (const std::string &name : Catalogue_Names())
		whole.insert(whole.begin(), name + ":" + Catalogue_Tables(*Catalogue_Make(name)));
	std::vector<std::unique_ptr<Backend>> made;
	std::string error;
	ASSERT_TRUE(Catalogue_FromList(whole, made, error)) << error;
	ASSERT_EQ(made.size(), whole.size());
	for (size_t i = 0; i < whole.size(); i++)
		EXPECT_EQ(whole[i].rfind(std::string(made[i]->name()) + ":", 0), 0u) << whole[i];
	EXPECT_NE(std::find(whole.begin(), whole.end(),
	                    "altfast:68000,68010,68020,68030,68040,68060,68000_dup1,68000_dup2,68000_dup3,68000_dup4"),
	          whole.end());
	const struct {
		std::vector<std::string> list;
		const char *error;
	} refused[] = {
		{{"ce000:68000,68010", "cache040:68040,68060"}, "is not on the list"},
		{{"ce000"}, "\"ce000\" is not a back-end and its tables"},
		{{"ce000:"}, "\"ce000:\" is not a back-end and its tables"},
		{{"ce001:68000,68010"}, "there is no back-end ce001"},
		{{"ce000:68000,68010", "ce000:68000,68010"}, "the back-end ce000 is listed twice"},
		{{"ce000:68000"}, "the list gives ce000 the tables 68000, but it writes 68000,68010"},
		{{"altfast:68000,68010,68020,68030,68040,68060"}, "but it writes 68000,68010,68020,68030,68040,68060,68000_dup1"},
	};
	for (const auto &c : refused) {
		SCOPED_TRACE(c.error);
		EXPECT_FALSE(Catalogue_FromList(c.list, made, error));
		EXPECT_NE(error.find(c.error), std::string::npos) << error;
	}
}

// A second back-end given the fast tables' slot: the header is refused
// with both tables named, for each level it claims.
class SecondFast final : public FastBackend {
public:
	const char *name() const override { return "fast2"; }
};

TEST(BackendList, TwoTablesInOneSlotAreRefused)
{
	const TempFolder temp("gen_slots");
	ASSERT_FALSE(temp.Path().empty());
	FastBackend fast;
	SecondFast second;
	Ce000Backend ce000;
	testing::internal::CaptureStderr();
	EXPECT_TRUE(Emit_TableHeader({&fast, &ce000}, temp.Path()));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	testing::internal::CaptureStderr();
	EXPECT_FALSE(Emit_TableHeader({&fast, &ce000, &second}, temp.Path()));
	const std::string said = testing::internal::GetCapturedStderr();
	for (const char *model : {"68000", "68010", "68020", "68030", "68040", "68060"})
		EXPECT_NE(said.find(std::string("handler_table_fast_") + model + " and handler_table_fast2_" + model +
		                    " both fill the fast slot of the " + model),
		          std::string::npos)
			<< said;
}

// Back-ends set up wrong, each refused with its reason before a file is
// written: a table file two tables share, a table of a level outside the
// sequencer's class or not among its levels, level groups that leave out,
// repeat or add a level. Every back-end of the catalogue passes.
class Trial020 final : public Prefetch020Backend {
public:
	Trial020(std::vector<Table> tables, std::vector<std::vector<int>> groups)
		: tables_(std::move(tables)), groups_(std::move(groups))
	{
	}
	std::vector<Table> tables() const override { return tables_; }
	std::vector<std::vector<int>> level_groups() const override { return groups_; }

private:
	std::vector<Table> tables_;
	std::vector<std::vector<int>> groups_;
};

FastConfig FastAt(std::vector<int> levels, std::vector<Backend::Table> tables, std::vector<int> modes)
{
	FastConfig c;
	c.name = "trialfast";
	c.levels = std::move(levels);
	c.tables = std::move(tables);
	c.matrix_modes = std::move(modes);
	return c;
}

TEST(BackendList, ABackEndSetUpWrongIsRefused)
{
	for (const std::string &name : Catalogue_Names()) {
		std::string error;
		EXPECT_TRUE(Emit_CheckBackend(*Catalogue_Make(name), error)) << error;
	}
	Description d;
	ASSERT_TRUE(Describe_Build(d));
	FastBackend two_files(FastAt({0, 1, 2, 3, 4, 5}, {{0, 68000, 0}, {1, 68000, 1}}, {}));
	FastBackend fast_groups(FastAt({0, 1}, {}, {0}));
	Trial020 wide({{2, 68020, 2}, {4, 68040, 4}}, {{2}});
	Trial020 unlisted({{2, 68020, 2}, {3, 68030, 3}}, {{2}});
	Trial020 twice({{2, 68020, 2}}, {{2}, {2}});
	Trial020 none({{2, 68020, 2}}, {});
	const struct {
		Backend *backend;
		const char *error;
	} refused[] = {
		{&two_files, "trialfast has two tables written to trialfast_table_68000.cpp: one would overwrite the other"},
		{&fast_groups, "trialfast's level groups name level 2, which is not among its levels"},
		{&wide, "prefetch020 (68020/68030 sequencer) has a table of level 4 (prefetch020_table_68040.cpp), outside its class"},
		{&unlisted, "prefetch020 has a table of level 3 (prefetch020_table_68030.cpp), which is not among its levels"},
		{&twice, "prefetch020's level groups hold level 2 twice"},
		{&none, "prefetch020's level groups leave out level 2"},
	};
	for (const auto &c : refused) {
		SCOPED_TRACE(c.error);
		std::string error;
		EXPECT_FALSE(Emit_CheckBackend(*c.backend, error));
		EXPECT_EQ(error, c.error);
		const TempFolder temp("gen_setup");
		ASSERT_FALSE(temp.Path().empty());
		testing::internal::CaptureStderr();
		EXPECT_FALSE(Emit_All({c.backend}, d, temp.Path()));
		EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("dovrin_cpugen: ") + c.error + "\n");
		EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
	}
}

std::string FirstLine(const std::string &path)
{
	std::ifstream in(path);
	std::string line;
	std::getline(in, line);
	return line;
}

// A back-end taken off the list, or a table it no longer writes, leaves no
// file behind once the generator has run again; files it never wrote stay.
TEST(BackendList, ARunLeavesOnlyTheFilesItWrote)
{
	Description d;
	ASSERT_TRUE(Describe_Build(d));
	const TempFolder temp("gen_output");
	ASSERT_FALSE(temp.Path().empty());
	const std::string mark = "// Generated by dovrin_cpugen from the instruction description: earlier\n";
	for (const char *stale : {"gone_handlers.h", "gone_line0.cpp", "gone_table_68000.cpp", "ce000_table_68020.cpp",
	                          "ce000_line4.cpp.tmp"})
		std::ofstream(temp / stale) << mark;
	std::ofstream(temp / "notes.txt") << "kept\n";
	std::ofstream(temp / "gone_by_hand.cpp") << "// written by hand\n";
	Ce000Backend ce000;
	ASSERT_TRUE(Emit_All({&ce000}, d, temp.Path()));
	std::set<std::string> present;
	for (const auto &entry : std::filesystem::directory_iterator(temp.Path()))
		present.insert(entry.path().filename().string());
	std::set<std::string> expected = {"notes.txt", "gone_by_hand.cpp"};
	for (const std::string &file : Emit_Files({&ce000})) {
		expected.insert(file);
		EXPECT_EQ(FirstLine(temp / file).rfind("// Generated by dovrin_cpugen", 0), 0u) << file;
	}
	EXPECT_EQ(present, expected);
	EXPECT_EQ(expected.size(), 2 + 1 + 16 + 2 + 1u); // header, 16 lines, 2 tables, handler_tables.h
}

} // namespace
