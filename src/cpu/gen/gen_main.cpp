// dovrin_cpugen: writes every generated handler table of the CPU core from
// the one instruction description. Usage:
//   dovrin_cpugen <output folder> <name>:<table>,<table>... ...
// with the build's list of back-ends (CPUGEN_BACKENDS, see catalogue.h).
// The folder then holds the output of those back-ends and no other file
// the generator wrote.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cpu/gen/catalogue.h"
#include "cpu/gen/describe.h"
#include "cpu/gen/emit.h"

int main(int argc, char **argv)
{
	if (argc < 3) {
		fprintf(stderr, "usage: dovrin_cpugen <output folder> <name>:<table>,<table>... ...\n");
		return 2;
	}
	const std::string folder = argv[1];
	std::vector<std::unique_ptr<Backend>> made;
	std::string error;
	if (!Catalogue_FromList(std::vector<std::string>(argv + 2, argv + argc), made, error)) {
		fprintf(stderr, "dovrin_cpugen: %s\n", error.c_str());
		return 1;
	}
	Description description;
	if (!Describe_Build(description))
		return 1;
	std::vector<Backend *> backends;
	for (const std::unique_ptr<Backend> &backend : made)
		backends.push_back(backend.get());
	return Emit_All(backends, description, folder) ? 0 : 1;
}
