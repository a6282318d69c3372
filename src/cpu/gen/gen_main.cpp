// dovrin_cpugen: writes every generated handler table of the CPU core from
// the one instruction description. Usage: dovrin_cpugen <output folder>.
#include <cstdio>
#include <vector>

#include "cpu/gen/cache040.h"
#include "cpu/gen/ce000.h"
#include "cpu/gen/ce020.h"
#include "cpu/gen/ce030.h"
#include "cpu/gen/describe.h"
#include "cpu/gen/emit.h"
#include "cpu/gen/fast.h"
#include "cpu/gen/mmu030.h"
#include "cpu/gen/mmu040.h"
#include "cpu/gen/prefetch000.h"
#include "cpu/gen/prefetch020.h"
#include "cpu/gen/prefetch030.h"

int main(int argc, char **argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: dovrin_cpugen <output folder>\n");
		return 2;
	}
	const std::string folder = argv[1];
	Description description;
	if (!Describe_Build(description))
		return 1;

	Ce000Backend ce000;
	Prefetch000Backend prefetch000;
	FastBackend fast;
	FastBackend altfast(FastConfig_AlternateFast());
	FastBackend altindirect(FastConfig_AlternateIndirect());
	Prefetch020Backend prefetch020;
	Ce020Backend ce020;
	Prefetch020Backend prefetch030(Prefetch030Config());
	Ce030Backend ce030;
	Cache040Backend cache040;
	Mmu030Backend mmu030;
	MmuTableBackend mmu040{Mmu040TableConfig()};
	MmuTableBackend mmu060{Mmu060TableConfig()};
	std::vector<Backend *> backends = {&fast,     &ce000,       &prefetch000, &prefetch020, &ce020,
	                                   &prefetch030, &ce030,    &altfast,     &altindirect, &cache040,
	                                   &mmu030,   &mmu040,      &mmu060};
	bool ok = true;
	for (Backend *backend : backends)
		ok = Emit_Backend(*backend, description, folder) && ok;
	ok = Emit_TableHeader(backends, folder) && ok;
	return ok ? 0 : 1;
}
