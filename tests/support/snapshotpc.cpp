#include "support/snapshotpc.h"

#include "support/guestmachine.h"
#include "support/gzfile.h"

size_t TestSnapshot_PcOffset(const std::vector<uint8_t> &stream, uint32_t model)
{
	const auto le32 = [&](size_t at) {
		return stream[at] | stream[at + 1] << 8 | stream[at + 2] << 16 | static_cast<uint32_t>(stream[at + 3]) << 24;
	};
	for (size_t at = 0; at + 72 <= stream.size(); at++)
		if (le32(at) == model && (le32(at + 4) & 0x80000000u))
			return at + 8 + 15 * 4;
	return std::string::npos;
}

bool TestSnapshot_WriteWithPc(const std::string &from, const std::string &to, uint32_t model, uint32_t pc)
{
	std::vector<uint8_t> stream = TestGz_Read(from);
	const size_t at = TestSnapshot_PcOffset(stream, model);
	if (at == std::string::npos)
		return false;
	for (int i = 0; i < 4; i++)
		stream[at + static_cast<size_t>(i)] = static_cast<uint8_t>(pc >> (8 * i));
	// Written plain: the restore reads it as it reads a compressed one.
	return Guest_WriteFile(to, stream);
}
