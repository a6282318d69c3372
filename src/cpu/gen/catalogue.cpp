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

namespace {

template <typename T> std::unique_ptr<Backend> Make() { return std::make_unique<T>(); }
// A back-end of class T made with the configuration `config()` gives.
template <typename T, auto config> std::unique_ptr<Backend> MakeWith() { return std::make_unique<T>(config()); }

// Every back-end the generator can write, by its name.
const struct {
	const char *name;
	std::unique_ptr<Backend> (*make)();
} catalogue[] = {
	{"fast", Make<FastBackend>},
	{"altfast", MakeWith<FastBackend, FastConfig_AlternateFast>},
	{"altindirect", MakeWith<FastBackend, FastConfig_AlternateIndirect>},
	{"ce000", Make<Ce000Backend>},
	{"prefetch000", Make<Prefetch000Backend>},
	{"prefetch020", Make<Prefetch020Backend>},
	{"ce020", Make<Ce020Backend>},
	{"prefetch030", MakeWith<Prefetch020Backend, Prefetch030Config>},
	{"ce030", Make<Ce030Backend>},
	{"cache040", Make<Cache040Backend>},
	{"mmu030", Make<Mmu030Backend>},
	{"mmu040", MakeWith<MmuTableBackend, Mmu040TableConfig>},
	{"mmu060", MakeWith<MmuTableBackend, Mmu060TableConfig>},
};

} // namespace

std::unique_ptr<Backend> Catalogue_Make(const std::string &name)
{
	for (const auto &entry : catalogue)
		if (name == entry.name) {
			std::unique_ptr<Backend> backend = entry.make();
			// An entry answers to its back-end's own name only.
			return name == backend->name() ? std::move(backend) : nullptr;
		}
	return nullptr;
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
	// Every back-end of the catalogue is built: one left off the list would
	// leave its slots of the handler matrix empty without a word.
	for (const auto &entry : catalogue)
		if (!named.count(entry.name)) {
			error = std::string("the back-end ") + entry.name + " is not on the list";
			return false;
		}
	return true;
}

std::vector<std::string> Catalogue_Names()
{
	std::vector<std::string> names;
	for (const auto &entry : catalogue)
		names.push_back(entry.name);
	return names;
}
