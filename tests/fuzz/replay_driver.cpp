// Replays the seed inputs of a fuzz target without libFuzzer: every file of
// the folders given on the command line, every truncation of it up to 512
// bytes (and a spread of longer ones) and every single-byte flip of its first
// 256 bytes. Builds that cannot link libFuzzer still run each parser over
// damaged input, under the sanitizers when ASAN=ON.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

void RunVariants(const std::vector<uint8_t> &seed)
{
	LLVMFuzzerTestOneInput(seed.data(), seed.size());
	for (size_t len = 0; len < seed.size(); len += (len < 512 ? 1 : 1 + len / 16))
		LLVMFuzzerTestOneInput(seed.data(), len);
	std::vector<uint8_t> flipped = seed;
	for (size_t i = 0; i < flipped.size() && i < 256; i++) {
		for (uint8_t mask : {0x01, 0x80, 0xFF}) {
			flipped[i] ^= mask;
			LLVMFuzzerTestOneInput(flipped.data(), flipped.size());
			flipped[i] ^= mask;
		}
	}
}

} // namespace

int main(int argc, char **argv)
{
	size_t count = 0;
	LLVMFuzzerTestOneInput(nullptr, 0);
	for (int i = 1; i < argc; i++) {
		std::error_code ec;
		for (const auto &entry : std::filesystem::directory_iterator(argv[i], ec)) {
			if (!entry.is_regular_file())
				continue;
			std::ifstream in(entry.path(), std::ios::binary);
			std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)),
			                          std::istreambuf_iterator<char>());
			RunVariants(seed);
			count++;
		}
	}
	std::printf("replayed %zu seed(s) with their variants\n", count);
	return count ? 0 : 1;
}
