// A fresh folder in the system's temporary folder for a test's files. The
// object removes it with everything in it when it goes, also when the test
// fails.
#pragma once

#include <string>

class TempFolder {
public:
	explicit TempFolder(const std::string &name);
	~TempFolder();
	TempFolder(const TempFolder &) = delete;
	TempFolder &operator=(const TempFolder &) = delete;
	// The folder; empty when it could not be made.
	const std::string &Path() const { return path; }
	// The full name of `name` in it.
	std::string operator/(const std::string &name) const { return path + "/" + name; }

private:
	std::string path;
};
