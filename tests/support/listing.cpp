#include "support/listing.h"

#include <fstream>
#include <iterator>
#include <regex>

BinutilsListing Binutils_Listing(const std::string &cpu)
{
	BinutilsListing listing;
	const std::string base = std::string(DOVRIN_BINARY_DIR) + "/tests/debug/disasm_" + cpu;
	std::ifstream bin(base + ".bin", std::ios::binary);
	listing.bytes.assign(std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>());
	// "   2:\t4e71      \tnop"
	std::ifstream file(base + ".lst");
	const std::regex line_re(R"(^\s*([0-9a-f]+):\t[0-9a-f ]+\t(.+)$)");
	std::string line;
	std::smatch match;
	while (std::getline(file, line)) {
		if (std::regex_match(line, match, line_re)) {
			listing.starts.push_back(static_cast<uint32_t>(std::stoul(match[1], nullptr, 16)));
			listing.texts.push_back(match[2]);
		}
	}
	if (!listing.starts.empty())
		listing.starts.push_back(static_cast<uint32_t>(listing.bytes.size()));
	return listing;
}
