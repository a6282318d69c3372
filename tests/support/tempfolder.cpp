/*
 * Makes a uniquely named folder with mkdtemp and deletes it on destruction; a failure leaves the
 * path empty, so nothing is deleted.
 */
#include "support/tempfolder.h"

#include <cstdlib>
#include <filesystem>

TempFolder::TempFolder(const std::string &name)
{
	std::error_code ec;
	std::string pattern = (std::filesystem::temp_directory_path(ec) / ("dovrin-" + name + "-XXXXXX")).string();
	if (!ec && mkdtemp(pattern.data()) != nullptr)
		path = pattern;
}

TempFolder::~TempFolder()
{
	std::error_code ec;
	if (!path.empty())
		std::filesystem::remove_all(path, ec);
}
