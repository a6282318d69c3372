// EmuTOS with the MMU on: an AUTO-folder program maps one page of its own
// onto another and leaves one invalid, reads and writes through both, takes
// the fault in its handler, maps the page and carries on; its results land
// in a file of the host drive. A floppy's boot sector that decrypts itself
// runs through EmuTOS's own translation.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "configuration.h"
#include "storage/floppy.h"
#include "support/autorun.h"
#include "support/diskfixture.h"
#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

constexpr const char *ETOS = "tos/etos512us.img";

unsigned long Hex(const std::map<std::string, std::string> &result, const char *name)
{
	const auto found = result.find(name);
	if (found == result.end()) {
		ADD_FAILURE() << "no " << name << " in the result";
		return 0;
	}
	return std::stoul(found->second, nullptr, 16);
}

// The TT with its 68030's MMU: the mapped page reads its target, the read
// through the invalid page faults once (a bus error frame of format A or
// B with the page's address, a data read in the supervisor's data space),
// is made again after the handler mapped the page, and the write through
// the mapped page lands in its target.
TEST(EmuTosMmu, TtGuestMapsFaultsAndContinues)
{
	TESTDATA_REQUIRE(ETOS);
	GuestAutoRun run;
	run.tos_path = TestData_Path(ETOS);
	run.program = "mmu030_prg";
	run.file_name = "MMU030.PRG";
	run.result_file = "MMU030.TXT";
	run.configure = [](ConfigParams &cfg) {
		cfg.System.nModelType = MACHINE_TT;
		cfg.System.nCpuLevel = 3;
		cfg.System.nCpuFreq = 32;
		cfg.System.n_FPUType = FPU_68882;
		cfg.System.bAddressSpace24 = false;
		cfg.System.bMMU = true;
	};
	const auto result = Guest_RunAutoProgram(run);
	ASSERT_EQ(result.count("PSRMAP"), 1u) << "the program did not get to its end";
	EXPECT_EQ(Hex(result, "MAPPED"), 0x54415247u);
	EXPECT_EQ(Hex(result, "HOLE"), 0x52455041u);
	EXPECT_EQ(Hex(result, "WRITTEN"), 0x44444444u);
	EXPECT_EQ(Hex(result, "OWN"), 0u);
	EXPECT_EQ(Hex(result, "FAULTS"), 1u);
	EXPECT_EQ(Hex(result, "ADDRESS"), 0x1000u);
	const unsigned long ssw = Hex(result, "SSW");
	EXPECT_EQ(ssw & 0x0147, 0x0145u) << std::hex << "data fault, read, supervisor data: " << ssw;
	const unsigned long frame = Hex(result, "FRAME");
	EXPECT_TRUE(frame == 0xA008 || frame == 0xB008) << std::hex << frame;
	EXPECT_NE(Hex(result, "PSRHOLE") & 0x0400, 0u) << "PTEST finds the page invalid";
	EXPECT_EQ(Hex(result, "PSRMAP") & 0x0400, 0u);
}

// A floppy whose boot sector decrypts itself, on the TT with the MMU on in
// the default CPU mode: EmuTOS (translating through its own tree) loads the
// sector at 0x1004; the sector's code at its offset 0x1E inverts 513 bytes
// in place (lea, eori.b #$ff, move.b d1,(a0)+), writing in supervisor mode,
// and runs them; they leave their mark and where they ran. Three layouts of
// the lea: its target at the sector's offset 0x4E (0x1052), the bytes that
// follow the loop; 0x4E past its extension word (0x1072), so the bytes
// inverted run past the sector's end into the RAM after it and the plain
// code after the loop passes 0x1052; and the disk's own, the loop ending
// in the long of the first decrypted word, with and without the MMU: the
// pipeline read that long before the loop's first write, so the word runs
// as stored (the MMU table read it after the first byte was inverted and
// ran half of it, a word write to 0 that faulted).
TEST(EmuTosMmu, TtRunsABootSectorThatDecryptsItself)
{
	TESTDATA_REQUIRE(ETOS);
	DISKFIXTURE_REQUIRE_MTOOLS();
	struct Layout {
		const char *program;
		size_t crypt_at; // the first inverted byte, in the sector
		bool mmu;
	};
	constexpr size_t CODE_AT = 0x1E; // in the sector
	constexpr uint32_t SECTOR = 0x1004, MARK = 0x3F0, RAN_AT = 0x3F4, PROBE = 0x3F8;
	for (const Layout &layout : {Layout{"cryptboot_prg", 0x4E, true}, Layout{"cryptboot_literal_prg", 0x6E, true},
	                             Layout{"cryptboot_loop_prg", 0x4E, true}, Layout{"cryptboot_loop_prg", 0x4E, false}}) {
		SCOPED_TRACE(std::string(layout.program) + (layout.mmu ? " with the MMU" : " without the MMU"));
		std::vector<uint8_t> code = Guest_Binary(layout.program);
		ASSERT_GT(code.size(), layout.crypt_at - CODE_AT);
		const std::string path = TestData_ScratchDir("cryptboot") + "/boot.st";
		ASSERT_TRUE(DiskFixture_Format(path, 80, 9, 2));
		std::vector<uint8_t> disk = DiskFixture_ReadFile(path);
		// The sector's bytes from crypt_at on are stored inverted: the code,
		// then zeros; the checksum word comes last, over the stored bytes.
		for (size_t i = layout.crypt_at - CODE_AT; i < code.size(); i++)
			code[i] = static_cast<uint8_t>(~code[i]);
		std::fill(disk.begin() + static_cast<long>(CODE_AT + code.size()), disk.begin() + 510, 0xFF);
		DiskFixture_SetBootCode(disk, code, true);
		ASSERT_TRUE(DiskFixture_WriteFile(path, disk));

		GuestMachine machine;
		machine.Cfg().System.nModelType = MACHINE_TT;
		machine.Cfg().System.nCpuLevel = 3;
		machine.Cfg().System.nCpuFreq = 32;
		machine.Cfg().System.n_FPUType = FPU_68882;
		machine.Cfg().System.bMMU = layout.mmu;
		ASSERT_NE(Floppy_SetDiskFileName(0, path.c_str(), nullptr), nullptr);
		ASSERT_TRUE(Floppy_InsertDiskIntoDrive(0));
		ASSERT_TRUE(machine.BootTos(TestData_Path(ETOS)));
		for (int vbls = 0; vbls < 1500 && machine.ReadLong(MARK) != 0xB007C0DEu; vbls += 50)
			machine.RunVbls(50);
		EXPECT_EQ(machine.ReadLong(0x4C6), SECTOR) << "the disk buffer (_dskbufp)";
		EXPECT_EQ(machine.ReadLong(MARK), 0xB007C0DEu) << "the decrypted code did not run";
		EXPECT_EQ(machine.ReadLong(RAN_AT), SECTOR + layout.crypt_at);
		if (std::string(layout.program) == "cryptboot_loop_prg") {
			EXPECT_EQ(machine.ReadLong(PROBE), 0u) << "d7 after the first decrypted word (-8 decrypted, 7 half)";
		}
		Floppy_EjectDiskFromDrive(0);
		Floppy_ClearDiskFileName(0);
	}
}

} // namespace
