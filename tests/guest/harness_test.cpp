// The guest harness itself: a test ROM's reset code runs after the cold
// boot and leaves its result in RAM; the ROM image it boots lives in the
// system's temporary folder only as long as the machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "reset.h"
#include "stmemory.h"
#include "support/guestmachine.h"
#include "support/tempfolder.h"

TEST(GuestHarness, RomCodeRunsAndReportsThroughRam)
{
	GuestMachine machine;
	ASSERT_TRUE(machine.BootRom("harness_rom"));
	machine.RunVbls(2);
	EXPECT_EQ(machine.ReadLong(0x400), 0x600DF00Du);
	EXPECT_EQ(machine.ReadWord(0x404), 0x1234u);
}

namespace {

// TMPDIR names the system's temporary folder while the object lives.
class TemporaryFolderSetting {
public:
	explicit TemporaryFolderSetting(const std::string &path)
	{
		if (const char *old = std::getenv("TMPDIR"))
			saved = old;
		setenv("TMPDIR", path.c_str(), 1);
	}
	~TemporaryFolderSetting()
	{
		if (saved)
			setenv("TMPDIR", saved->c_str(), 1);
		else
			unsetenv("TMPDIR");
	}

private:
	std::optional<std::string> saved;
};

size_t Entries(const std::string &folder)
{
	std::error_code ec;
	return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder, ec), {}));
}

} // namespace

TEST(GuestHarness, RomImageGoesWithTheMachineThroughAResetToo)
{
	const TempFolder temp("harness");
	ASSERT_FALSE(temp.Path().empty());
	{
		const TemporaryFolderSetting setting(temp.Path());
		GuestMachine machine;
		ASSERT_TRUE(machine.BootRom("harness_rom"));
		EXPECT_EQ(Entries(temp.Path()), 1u) << "the ROM image's folder";
		STMemory_WriteWord(0x404, 0);
		ASSERT_EQ(Reset_ColdBoot(), 0) << "the cold reset loads the ROM image again";
		machine.RunVbls(2);
		EXPECT_EQ(machine.ReadWord(0x404), 0x1234u) << "the ROM ran again after the cold reset";
	}
	EXPECT_EQ(Entries(temp.Path()), 0u) << "left behind by the machine";
}
