#include "support/gzfile.h"

#include <zlib.h>

std::vector<uint8_t> TestGz_Read(const std::string &path)
{
	std::vector<uint8_t> bytes;
	gzFile gz = gzopen(path.c_str(), "rb");
	if (!gz)
		return bytes;
	uint8_t buf[4096];
	int n;
	while ((n = gzread(gz, buf, sizeof(buf))) > 0)
		bytes.insert(bytes.end(), buf, buf + n);
	gzclose(gz);
	return bytes;
}

bool TestGz_Write(const std::string &path, const std::vector<uint8_t> &bytes)
{
	gzFile gz = gzopen(path.c_str(), "wb");
	if (!gz)
		return false;
	bool ok = bytes.empty() || gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
	return gzclose(gz) == Z_OK && ok;
}
