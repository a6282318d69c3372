// The catalogue of back-ends and the build's list of them.
#include "cpu/gen/catalogue.h"

#include <set>

#include "cpu/gen/cache040.h"
#include "cpu/gen/ce000.h"
#include "cpu/gen/ce020.h"
#include "cpu/gen/ce030.h"
#include "cpu/gen/fast.h"
#include "cpu/gen/mmu030.h"
#include "cpu/gen/mmu040.h"
#include "cpu/gen/prefetch000.h"
#include "cpu/gen/prefetch020.h"
#include "cpu/gen/prefetch030.h"

std::unique_ptr<Backend> Catalogue_Make(const std::string &name)
{
	std::unique_ptr<Backend> backend;
	if (name == "fast")
		backend = std::make_unique<FastBackend>();
	else if (name == "altfast")
		backend = std::make_unique<FastBackend>(FastConfig_AlternateFast());
	else if (name == "altindirect")
		backend = std::make_unique<FastBackend>(FastConfig_AlternateIndirect());
	else if (name == "ce000")
		backend = std::make_unique<Ce000Backend>();
	else if (name == "prefetch000")
		backend = std::make_unique<Prefetch000Backend>();
	else if (name == "prefetch020")
		backend = std::make_unique<Prefetch020Backend>();
	else if (name == "ce020")
		backend = std::make_unique<Ce020Backend>();
	else if (name == "prefetch030")
		backend = std::make_unique<Prefetch020Backend>(Prefetch030Config());
	else if (name == "ce030")
		backend = std::make_unique<Ce030Backend>();
	else if (name == "cache040")
		backend = std::make_unique<Cache040Backend>();
	else if (name == "mmu030")
		backend = std::make_unique<Mmu030Backend>();
	else if (name == "mmu040")
		backend = std::make_unique<MmuTableBackend>(Mmu040TableConfig());
	else if (name == "mmu060")
		backend = std::make_unique<MmuTableBackend>(Mmu060TableConfig());
	// A catalogue entry answers to its own name only.
	if (backend != nullptr && name != backend->name())
		backend.reset();
	return backend;
}

std::string Catalogue_Tables(const Backend &backend)
{
	std::string text;
	for (const Backend::Table &table : backend.tables())
		text += (text.empty() ? "" : ",") + std::to_string(table.model) + table.suffix;
	return text;
}

bool Catalogue_FromList(const std::vector<std::string> &list, std::vector<std::unique_ptr<Backend>> &backends,
                        std::string &error)
{
	backends.clear();
	std::set<std::string> named;
	for (const std::string &entry : list) {
		const size_t colon = entry.find(':');
		if (colon == std::string::npos || colon == 0 || colon + 1 == entry.size()) {
			error = "\"" + entry + "\" is not a back-end and its tables (<name>:<table>,<table>...)";
			return false;
		}
		const std::string name = entry.substr(0, colon), tables = entry.substr(colon + 1);
		std::unique_ptr<Backend> backend = Catalogue_Make(name);
		if (backend == nullptr) {
			error = "there is no back-end " + name;
			return false;
		}
		if (!named.insert(name).second) {
			error = "the back-end " + name + " is listed twice";
			return false;
		}
		const std::string written = Catalogue_Tables(*backend);
		if (tables != written) {
			error = "the list gives " + name + " the tables " + tables + ", but it writes " + written;
			return false;
		}
		backends.push_back(std::move(backend));
	}
	return true;
}
