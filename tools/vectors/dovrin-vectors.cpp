// dovrin-vectors FOLDER: runs every single-instruction 68000 vector file of a
// folder on the cycle-exact (default), prefetch or fast 68000 core and prints
// one line per file and a total.
// Exit value 0 when every failure is covered by a rule of disagreements, else 1.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/handlertable.h"
#include "vectorrun.h"

namespace {

void Usage()
{
	fprintf(stderr,
	        "Usage: dovrin-vectors [--family ce|prefetch|fast] [--verbose | --all] [--rules] FOLDER\n"
	        "Runs each vector file (*.bin) of FOLDER on the cycle-exact (the default), the\n"
	        "prefetch or the fast 68000 core. The fast core is compared on registers, flags,\n"
	        "memory and PC only: it has no prefetch pipeline, bus order or cycle count.\n"
	        "--verbose also shows the first unlisted failure of each file, --all every one;\n"
	        "--rules ends with each rule of the disagreement list, the tests it covered and\n"
	        "what differed in them.\n");
}

} // namespace

// Options and the folder may come in any order, and a later --family replaces an earlier one. Each
// early return comes before VectorRun_Begin, so none leaves the machine state taken over.
int main(int argc, char **argv)
{
	bool verbose = false, all = false, rules = false;
	VectorFamily family = VectorFamily::CycleExact;
	const char *folder = nullptr;
	for (int i = 1; i < argc; i++) {
		// With --family as the last argument there is no name to take, so this test fails and the
		// argument falls through to the '-' case, which prints the usage.
		if (std::strcmp(argv[i], "--family") == 0 && i + 1 < argc) {
			const char *name = argv[++i];
			if (std::strcmp(name, "ce") == 0) {
				family = VectorFamily::CycleExact;
			} else if (std::strcmp(name, "prefetch") == 0) {
				family = VectorFamily::Prefetch;
			} else if (std::strcmp(name, "fast") == 0) {
				family = VectorFamily::Fast;
			} else {
				Usage();
				return 1;
			}
		} else if (std::strcmp(argv[i], "--verbose") == 0 || std::strcmp(argv[i], "-v") == 0) {
			verbose = true;
		} else if (std::strcmp(argv[i], "--all") == 0) {
			all = true;
		} else if (std::strcmp(argv[i], "--rules") == 0) {
			rules = true;
		} else if (argv[i][0] == '-' || folder != nullptr) {
			Usage();
			return 1;
		} else {
			folder = argv[i];
		}
	}
	if (folder == nullptr) {
		Usage();
		return 1;
	}

	std::vector<std::string> paths;
	std::string error;
	if (!VectorRun_ListFolder(folder, paths, error)) {
		fprintf(stderr, "dovrin-vectors: %s\n", error.c_str());
		return 1;
	}
	// A missing fast table ends the run here, while for the other families the next check only
	// warns and the vectors still run.
	if (family == VectorFamily::Fast && !VectorRun_HasTable(handler_table_matrix, family)) {
		// Nothing to run the vectors on: every test would fail alike.
		fprintf(stderr, "dovrin-vectors: this build has no fast 68000 handler table "
		                "(handler_table_fast_68000); nothing to run the vectors on\n");
		return 1;
	}
	if (!VectorRun_HasTable(handler_table_matrix, family))
		fprintf(stderr, "dovrin-vectors: this build has no %s 68000 handler table; "
		                "every opcode runs the illegal-instruction handler\n", VectorRun_FamilyName(family));

	// VectorRun_File needs the runner this sets up. It saves the machine's tables, registers and
	// settings, which VectorRun_End puts back.
	VectorRun_Begin(handler_table_matrix, family);
	long passed = 0, failed = 0, unlisted = 0;
	std::vector<int> rule_tests;
	std::vector<uint32_t> rule_differences;
	for (const std::string &path : paths) {
		const VectorFileResult r = VectorRun_File(path);
		passed += r.passed;
		failed += r.failed;
		// A file with 10 failures, 7 of them listed, adds 3 here. An unreadable file comes back
		// with failed 1 and listed 0, so it also makes the exit value 1.
		unlisted += r.failed - r.listed;
		// A file's vectors reach only to the highest rule it used: if that was index 4, they hold
		// 5 entries. Growing fills the new entries with zeros, and a shorter result leaves the
		// later totals alone.
		if (rule_tests.size() < r.rule_tests.size()) {
			rule_tests.resize(r.rule_tests.size());
			rule_differences.resize(r.rule_tests.size());
		}
		for (size_t i = 0; i < r.rule_tests.size(); i++) {
			rule_tests[i] += r.rule_tests[i];
			rule_differences[i] |= r.rule_differences[i];
		}
		if (!r.error.empty()) {
			printf("%s: %d passed, %d failed (cannot be read: %s)\n", r.name.c_str(), r.passed, r.failed,
			       r.error.c_str());
			continue;
		}
		if (r.listed != 0)
			printf("%s: %d passed, %d failed (%d of them listed)\n", r.name.c_str(), r.passed, r.failed,
			       r.listed);
		else
			printf("%s: %d passed, %d failed\n", r.name.c_str(), r.passed, r.failed);
		// Each failure text already ends in a newline, so the formats have none. --all wins when
		// --verbose is given too.
		if (all)
			for (const std::string &failure : r.unlisted)
				printf("  unlisted failure: %s", failure.c_str());
		else if (verbose && !r.unlisted.empty())
			printf("  first unlisted failure: %s", r.unlisted.front().c_str());
	}
	VectorRun_End();
	if (rules)
		for (size_t i = 0; vector_rules[i].files != nullptr; i++) {
			const VectorRule &rule = vector_rules[i];
			// Rules past the highest one used in the run have no entry and print as 0 tests.
			const int tests = i < rule_tests.size() ? rule_tests[i] : 0;
			const uint32_t seen = i < rule_differences.size() ? rule_differences[i] : 0;
			printf("rule %zu: %s / %s: %d tests; allowed: %s; seen: %s\n", i + 1, rule.files, rule.tests, tests,
			       VectorRun_DifferenceNames(rule.may_differ).c_str(), VectorRun_DifferenceNames(seen).c_str());
		}
	printf("%ld passed, %ld failed\n", passed, failed);
	// With no vector files there are no failures, so an empty folder gives 0.
	return unlisted == 0 ? 0 : 1;
}
