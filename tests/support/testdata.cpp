#include "support/testdata.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

std::string TestData_Dir()
{
	if (const char *env = std::getenv("DOVRIN_TESTDATA"))
		return env;
	return DOVRIN_TESTDATA_DIR;
}

std::string TestData_Path(const std::string &relative)
{
	return TestData_Dir() + "/" + relative;
}

bool TestData_Exists(const std::string &relative)
{
	std::error_code ec;
	return std::filesystem::exists(TestData_Path(relative), ec);
}

namespace {

// Removes a folder and all it holds, also where the test took its write
// permission away (its owner gets it back first).
void RemoveTree(const std::filesystem::path &dir)
{
	namespace fs = std::filesystem;
	std::error_code ec;
	if (fs::is_directory(fs::symlink_status(dir, ec))) {
		fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
		for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
		     !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
			std::error_code entry;
			if (it->is_directory(entry) && !it->is_symlink(entry))
				fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, entry);
		}
	}
	fs::remove_all(dir, ec);
}

// The scratch folders of the tests: one per test (or, for a suite's set-up
// outside any test, one for the process), made at its first use in the
// system's temporary folder as "dovrin-" and a unique suffix. CTest runs
// every test in its own process, many at once, so parallel tests never
// clear each other's files; and the folder's name is as short wherever the
// checkout lies, which leaves the program's 259 characters of a path name
// to what the test puts in it. Those still there when the process ends
// through exit() (a test whose program quits) go with it; a forked child
// that ends so leaves its parent's alone.
struct ScratchFolderList : std::map<const testing::TestInfo *, std::string> {
	const pid_t owner = getpid();
	~ScratchFolderList()
	{
		if (getpid() == owner)
			for (const auto &folder : *this)
				RemoveTree(folder.second);
	}
};

ScratchFolderList &ScratchFolders()
{
	static ScratchFolderList folders;
	return folders;
}

std::filesystem::path ScratchFolder(const testing::TestInfo *info)
{
	std::string &folder = ScratchFolders()[info];
	if (folder.empty()) {
		std::error_code ec;
		std::string pattern = (std::filesystem::temp_directory_path(ec) / "dovrin-XXXXXX").string();
		// (an exception ends the test at once, as a failure)
		if (ec || mkdtemp(pattern.data()) == nullptr)
			throw std::runtime_error("no scratch folder could be made: " + pattern);
		// Open to others as a folder the test made itself (mkdtemp's is the
		// user's alone): a part run as another user reaches its files.
		const mode_t mask = umask(0);
		umask(mask);
		chmod(pattern.c_str(), 0777 & ~mask);
		folder = pattern;
	}
	return folder;
}

void RemoveScratchFolder(const testing::TestInfo *info)
{
	const auto it = ScratchFolders().find(info);
	if (it == ScratchFolders().end())
		return;
	RemoveTree(it->second);
	ScratchFolders().erase(it);
}

// Removes a test's scratch folder when the test has ended, passed or
// failed, and the suite set-ups' folder when the program ends.
class ScratchRemover : public testing::EmptyTestEventListener {
	void OnTestEnd(const testing::TestInfo &info) override { RemoveScratchFolder(&info); }
	void OnTestProgramEnd(const testing::UnitTest &) override { RemoveScratchFolder(nullptr); }
};

const bool ScratchRemoverListening = [] {
	testing::UnitTest::GetInstance()->listeners().Append(new ScratchRemover);
	return true;
}();

} // namespace

std::string TestData_ScratchDir(const std::string &name)
{
	const std::filesystem::path dir = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()) / name;
	RemoveTree(dir);
	std::filesystem::create_directories(dir);
	return dir.string();
}

void TestData_RemoveTree(const std::string &dir) { RemoveTree(dir); }

TestData_RemovedAtEnd::~TestData_RemovedAtEnd() { TestData_RemoveTree(dir); }

TestData_Scratch::~TestData_Scratch() { TestData_RemoveTree(dir); }

std::string TestData_ReadText(const std::string &path)
{
	std::ifstream file(path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

size_t TestData_Count(const std::string &text, const std::string &what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		count++;
	return count;
}

Command TestData_DovrinCommand(const std::string &dir, const std::vector<std::string> &args)
{
	Command command{.args = {DOVRIN_BINARY_DIR "/src/dovrin"},
	                .dir = dir,
	                .env = {"HOME=" + dir, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
	                .out = "out.txt"};
	command.args.insert(command.args.end(), args.begin(), args.end());
	return command;
}

int TestData_RunDovrin(const std::string &dir, const std::string &options, const std::string &input,
                       const std::string &tos)
{
	std::vector<std::string> args = {"--tos", tos.empty() ? TestData_Path("tos/etos256us.img") : tos};
	for (std::string &word : Command_Words(options))
		args.push_back(std::move(word));
	Command command = TestData_DovrinCommand(dir, args);
	command.in = input;
	const int status = Command_Run(command);
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
