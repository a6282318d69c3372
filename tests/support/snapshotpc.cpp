#include "support/snapshotpc.h"

#include "memorysnapshot.h"
#include "support/guestmachine.h"
#include "support/gzfile.h"

namespace {

uint32_t LoadLE32(const std::vector<uint8_t> &stream, size_t at)
{
	return static_cast<uint32_t>(MemorySnapShot_LoadLE(&stream[at], 4));
}

} // namespace

size_t TestSnapshot_PcOffset(const std::vector<uint8_t> &stream, uint32_t model)
{
	const auto le32 = [&](size_t at) { return LoadLE32(stream, at); };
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
	MemorySnapShot_StoreLE(&stream[at], pc, 4);
	// Written plain: the restore reads it as it reads a compressed one.
	return Guest_WriteFile(to, stream);
}

std::vector<uint8_t> TestSnapshot_FirstLayout(const std::vector<uint8_t> &stream)
{
	constexpr size_t ST_SIZE = TEST_SNAPSHOT_MEMORY_BLOCK, TT_SIZE = ST_SIZE + 4;
	if (stream.size() < TT_SIZE + 4)
		return {};
	const uint64_t tt_ram = TT_SIZE + 4 + uint64_t{LoadLE32(stream, ST_SIZE)} + 0x200000;
	const uint32_t tt_size = LoadLE32(stream, TT_SIZE);
	if (tt_ram + tt_size > stream.size())
		return {};
	std::vector<uint8_t> old(stream.begin(), stream.begin() + TT_SIZE);
	old.insert(old.end(), stream.begin() + TT_SIZE + 4, stream.begin() + static_cast<long>(tt_ram));
	old.insert(old.end(), stream.begin() + static_cast<long>(tt_ram + tt_size), stream.end());
	old[6] = 1;
	return old;
}
