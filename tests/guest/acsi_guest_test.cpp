// An ACSI hard disk in the running machine: a guest program drives target 0
// through the DMA chip as a hard-disk driver does (tests/guest/acsi_rom.s)
// and keeps the status byte of each command; the blocks it writes are
// checked in the image file, what it is told in the log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "configuration.h"
#include "log.h"
#include "host/hostfs.h"
#include "storage/hdc.h"
#include "support/capture.h"
#include "support/diskfixture.h"
#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int BLOCKS = 256;
constexpr uint16_t GOOD = 0, CHECK_CONDITION = 2;

size_t Occurrences(const std::string &text, const std::string &what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		count++;
	return count;
}

// The controller as the program's start-up opens it, closed again at the
// end of the scope.
struct AttachedDisks {
	AttachedDisks() { HDC_Init(); }
	~AttachedDisks() { HDC_UnInit(); }
};

// The status of a failed write reaches the guest: the driver's DMA reset
// before it reads the status leaves it. An image the host refuses writing
// (whatever user runs the test) and one another program writes (it holds
// the lock) are attached read-only: their writes fail and the file keeps its
// blocks; a writable image takes the block. A write past the end fails on
// every image. A read that runs past the end of RAM fills what RAM there is
// and is told once, not once for each of the 126 KB that did not fit.
TEST(AcsiGuest, TheDriverSeesEachCommandsStatus)
{
	const TestData_Scratch scratch("acsi_guest");
	const std::string path = scratch.dir + "/disk.img";
	Bytes disk(BLOCKS * 512);
	for (size_t i = 0; i < disk.size(); i++)
		disk[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
	Bytes written(512);
	for (int i = 0; i < 512; i++)
		written[i] = static_cast<uint8_t>(i * 3 + 1);
	const struct {
		const char *what;
		bool write_refused, locked;
		uint16_t write_status;
	} cases[] = {
		{"a writable image", false, false, GOOD},
		{"the host refuses writing", true, false, CHECK_CONDITION},
		{"another program writes it", false, true, CHECK_CONDITION},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		ASSERT_TRUE(DiskFixture_WriteFile(path, disk));
		const int other = open(path.c_str(), O_RDWR);
		ASSERT_GE(other, 0);
		if (c.locked) {
			ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
		}
		{
			GuestMachine machine;
			machine.Cfg().Memory.nMemorySize = 1;
			machine.Cfg().Acsi[0].bUseDevice = true;
			snprintf(machine.Cfg().Acsi[0].sDeviceFile, sizeof machine.Cfg().Acsi[0].sDeviceFile, "%s", path.c_str());
			ASSERT_TRUE(machine.BootRom("acsi_rom"));
			if (c.write_refused)
				HostFs_WriteRefusedHook = [](const char *) { return true; };
			const AttachedDisks disks;
			HostFs_WriteRefusedHook = nullptr;
			FileCapture log(LogFile);
			testing::internal::CaptureStderr();
			machine.RunVbls(5);
			const std::string told = testing::internal::GetCapturedStderr() + log.Text();
			ASSERT_EQ(machine.ReadLong(0x400), 0x600DF00Du) << "the program ran every step";
			EXPECT_EQ(machine.ReadWord(0x404), c.write_status) << "the write of block 3";
			EXPECT_EQ(machine.ReadWord(0x406), CHECK_CONDITION) << "the write past the end";
			EXPECT_EQ(machine.ReadWord(0x408), GOOD) << "the read of block 3";
			EXPECT_EQ(machine.ReadWord(0x40A), CHECK_CONDITION) << "the read past the end of RAM";
			EXPECT_EQ(machine.ReadByte(0xFFFFF), disk[0xFFF]) << "the part inside RAM arrived";
			EXPECT_NE(told.find("Invalid 'ACSI DMA' RAM range 0xff000+130560!\n"), std::string::npos) << told;
			EXPECT_EQ(Occurrences(told, "RAM range"), 1u) << told;
			EXPECT_EQ(Occurrences(told, "flags mismatch"), 1u) << told;
			const Bytes &block3 = c.write_status == GOOD ? written : Bytes(disk.begin() + 3 * 512, disk.begin() + 4 * 512);
			for (int i = 0; i < 512; i += 37)
				EXPECT_EQ(machine.ReadByte(0x10000 + i), block3[i]) << i;
		}
		close(other);
		const Bytes after = DiskFixture_ReadFile(path);
		ASSERT_EQ(after.size(), disk.size()) << "the file never grows";
		const bool took_it = c.write_status == GOOD;
		EXPECT_EQ(Bytes(after.begin() + 3 * 512, after.begin() + 4 * 512),
		          took_it ? written : Bytes(disk.begin() + 3 * 512, disk.begin() + 4 * 512));
	}
}

} // namespace
