// TOS image loading: validity of the image, fitting the machine and CPU to
// it, the patch table, the system variables, the autostart INF file, the
// snapshot block and the quiet bus errors of the ROM's own probes.
#include "tos.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "configuration.h"
#include "cpu/cpuconfig.h"
#include "cpu/m68k.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "storage/floppy.h"
#include "storage/hdc.h"
#include "support/diskfixture.h"
#include "support/capture.h"
#include "support/testdata.h"
#include "support/tosimage.h"
#include "video/vdi.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores in the emulated machine's big-endian order. The offset counts from the start of the
// vector, not from the ROM address, and four bytes must be left there.
void PokeLong(Bytes &image, uint32_t offset, uint32_t value)
{
	Memory_StoreBE32(image.data() + offset, value);
}

// A TOS-shaped image: bra.s over the header, the version, the reset PC,
// the ROM address, the country word and, for EmuTOS, its mark.
Bytes TosImage(uint32_t size, uint16_t version, uint32_t address, uint16_t country = 0, bool emutos = false)
{
	// The size must reach past the header fields, up to 0x30 bytes with the EmuTOS mark. The
	// branch at 0 has displacement 0x2E and counts from offset 2, so it lands on 0x30, the same
	// place the reset PC names. Version 0x0104 at 0xFC0000 gives a first long of 0x602E0104 and a
	// reset PC of 0xFC0030.
	Bytes image(size, 0);
	image[0] = 0x60;
	image[1] = 0x2E;
	Memory_StoreBE16(image.data() + 0x02, version);
	PokeLong(image, 0x04, address + 0x30);
	PokeLong(image, 0x08, address);
	Memory_StoreBE16(image.data() + 0x1C, country);
	if (emutos)
		PokeLong(image, 0x2C, 0x45544F53);
	return image;
}

// A RAM TOS file: its loader header, then the image.
Bytes RamTos(uint32_t header, const Bytes &image)
{
	// The first long of the header marks the file as a RAM TOS and the rest stays zero. With an
	// empty image the result is a loader with nothing behind it, which the loading test uses as a
	// bad file.
	Bytes file(header, 0);
	PokeLong(file, 0, 0x46FC2700);
	file.insert(file.end(), image.begin(), image.end());
	return file;
}

// Removes a virtual autostart file that a test left unused. The name depends on the TOS that was
// loaded, so the three possible ones are tried: matching yields the file and closing it ends its
// service.
void DropAutostartFile()
{
	for (const char *name : {"DESKTOP.INF", "NEWDESK.INF", "C:\\EMUDESK.INF"})
		TOS_CloseAutostartFile(TOS_MatchAutostartFile(name));
}

// Loading an image changes the configuration, the CPU settings, the registers and the TOS globals,
// so this fixture saves them around a test. Tests build an image with TosImage or RamTos, describe
// the computer with Machine, call Load, and then check globals, emulated memory and log.
class Tos : public testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_pending = pending_cpu_config;
		saved_current = current_cpu_config;
		saved_shift = CpuClockShift;
		saved_regs = regs;
		saved_level = TextLogLevel;

		// Tests start from the defaults, not from what an earlier test configured. Fast boot is
		// turned off because it changes both the patches and the system variables; tests that need
		// it turn it on.
		Configuration_SetDefaults();
		Config.System.bFastBoot = false;
		Config.System.bCycleExactCpu = false;
		current_cpu_config.address_24bit = 1;
		Memory_Init();
		// Many tests search the log for exact messages, so the level is set to let debug messages
		// through too.
		TextLogLevel = LOG_DEBUG;
		TOS_SetAutostartProgram(nullptr);
		// The loader writes the boot drive into $446: drive A, as a start
		// without hard disks chooses it, whatever an earlier boot chose.
		saved_boot_drive = BootDriveNumber;
		BootDriveNumber = 0;
		scratch = TestData_ScratchDir("tos");
	}
	void TearDown() override
	{
		// An autostart file outlives the test that caused it, until it is closed or the next load
		// replaces it, and would otherwise be found by a later test.
		DropAutostartFile();
		TOS_SetAutostartProgram(nullptr);
		Memory_FreeTTRam();
		TextLogLevel = saved_level;
		Config = saved_config;
		pending_cpu_config = saved_pending;
		current_cpu_config = saved_current;
		CpuClockShift = saved_shift;
		regs = saved_regs;
		BootDriveNumber = saved_boot_drive;
	}

	// Writes the file and names it as the TOS image.
	void UseFile(const Bytes &file)
	{
		// Calls share one path, so a later file replaces the earlier one. The ASSERT macros return
		// without a value and therefore need a void function, which is why this part is separate
		// from Load.
		const std::string path = scratch + "/tos.img";
		FILE *fp = fopen(path.c_str(), "wb");
		ASSERT_NE(fp, nullptr);
		ASSERT_EQ(fwrite(file.data(), 1, file.size(), fp), file.size());
		fclose(fp);
		snprintf(Config.Rom.szTosImageFileName, FILE_PATH_MAX, "%s", path.c_str());
	}
	// Returns the loader's own code. In the tests below 0 means loaded, -1 a file that cannot be
	// read and -2 contents that are no valid TOS.
	int Load(const Bytes &file)
	{
		UseFile(file);
		return TOS_LoadImage();
	}
	// Writes to the configuration only; a test that compares the CPU core's settings afterwards
	// calls M68000_ApplyCpuConfig as well. The clock follows the model: 32 for a TT, 16 for a
	// Falcon, 8 for the others. A megabytes value of 0 means 512 KB.
	void Machine(int model, int level, int fpu = FPU_NONE, int megabytes = 1)
	{
		Config.System.nModelType = model;
		Config.System.nCpuLevel = level;
		Config.System.n_FPUType = fpu;
		Config.System.nCpuFreq = model == MACHINE_TT ? 32 : model == MACHINE_FALCON ? 16 : 8;
		Config.Memory.nMemorySize = megabytes;
	}
	// What has been logged since the last call.
	std::string TakeLog() { return log.Take(); }

	// Being a member, this exists before SetUp runs, so what SetUp logs ends up in the capture
	// too.
	FileCapture log{LogFile};

	std::string scratch;

private:
	ConfigParams saved_config;
	CpuConfig saved_pending, saved_current;
	int saved_shift;
	CpuRegFile saved_regs;
	int saved_level;
	int saved_boot_drive = 0;
	// As a member it is constructed before SetUp and destroyed after TearDown, so it encloses
	// whatever a test does to the TOS globals.
	SavedTosImage saved_image;
};

// Offers good and bad files and checks the result code, the detected address and, for files that
// load, the placement in memory. 0xFC0000 plus 224 KB ends at 0xFF8000 and is accepted, while 256
// KB would end at 0x1000000, across the I/O area, and is refused.
TEST_F(Tos, ImagesAreCheckedBeforeTheyArePlaced)
{
	const Bytes v104 = TosImage(0x30000, 0x0104, 0xFC0000);
	// The loader is 0x22 bytes long, so file offset 0x22 is offset 0 of the image. The long stored
	// there replaces the branch and the version together, and 0x0206 becomes 0x0492.
	Bytes short_ram_tos = RamTos(0x22, TosImage(0x8000, 0x0206, 0x40000));
	PokeLong(short_ram_tos, 0x22, 0x602E0492); // the mark of the 0x22-byte loader
	Memory_StoreBE16(short_ram_tos.data() + 0x22 + 2, 0x0492);
	const struct {
		const char *what;
		Bytes file;
		int result;
		// The address is compared for refused files too, the size just for those that load. The
		// version 0 boot ROM names 0x123456 in its header but is expected at 0xFC0000.
		uint32_t address, size;
		bool ram_tos;
		uint32_t st_ram; // nMemorySize
	} cases[] = {
		{"16 KB boot ROM of version 0",      TosImage(0x4000, 0, 0x123456),         0, 0xFC0000, 0x4000, false, 1},
		{"version 0 of another size",        TosImage(0x8000, 0, 0xFC0000),        -2, 0xFC0000, 0, false, 1},
		{"16 KB TOS 1.04 at 0xFC0000",       TosImage(0x4000, 0x0104, 0xFC0000),    0, 0xFC0000, 0x4000, false, 1},
		{"192 KB TOS 1.04",                  v104,                                  0, 0xFC0000, 0x30000, false, 1},
		{"224 KB at 0xFC0000 fits",          TosImage(0x38000, 0x0104, 0xFC0000),   0, 0xFC0000, 0x38000, false, 1},
		{"256 KB at 0xFC0000 does not",      TosImage(0x40000, 0x0104, 0xFC0000),  -2, 0xFC0000, 0, false, 1},
		{"1 MB at 0xE00000",                 TosImage(0x100000, 0x0404, 0xE00000),  0, 0xE00000, 0x100000, false, 1},
		{"over 1 MB",                        TosImage(0x100002, 0x0404, 0xE00000), -2, 0xE00000, 0, false, 1},
		{"address neither ROM address",      TosImage(0x40000, 0x0206, 0xE40000),  -2, 0xE40000, 0, false, 1},
		{"version below 1.00",               TosImage(0x40000, 0x0099, 0xE00000),  -2, 0xE00000, 0, false, 1},
		{"version 5.00",                     TosImage(0x40000, 0x0500, 0xE00000),  -2, 0xE00000, 0, false, 1},
		{"shorter than its header",          Bytes(0x20, 0x60),                    -2, 0, 0, false, 1},
		{"RAM TOS, 0x100-byte loader",       RamTos(0x100, TosImage(0x8000, 0x0104, 0x40000)), 0, 0x40000, 0x8000, true, 1},
		{"RAM TOS, 0x22-byte loader",        short_ram_tos,                         0, 0x40000, 0x8000, true, 1},
		{"RAM TOS past the end of ST RAM",   RamTos(0x100, TosImage(0x8000, 0x0104, 0x7C000)), -2, 0x7C000, 0, true, 0},
		{"RAM TOS loader alone",             RamTos(0x80, Bytes()),                 -2, 0, 0, true, 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Machine(MACHINE_ST, 0, FPU_NONE, static_cast<int>(c.st_ram));
		Memory_InitMap(0x80000, 0, 0xE00000);
		// Kept to show that a refused image leaves the map alone. The map is rebuilt for each row,
		// so the comparison does not depend on the row before.
		const MemoryBank *rom_bank_before = Memory_GetBank(0xFC0000);
		testing::internal::CaptureStderr();
		EXPECT_EQ(Load(c.file), c.result);
		testing::internal::GetCapturedStderr();
		// This local string hides the capture member of the same name. Taking the log also empties
		// it, so the next row sees its own messages.
		const std::string log = TakeLog();
		EXPECT_EQ(TosImageLoaded, c.result == 0);
		EXPECT_EQ(TosImageIsRamTos, c.ram_tos);
		EXPECT_EQ(TosImageAddress, c.address);
		if (c.ram_tos) {
			EXPECT_NE(log.find("Detected a RAM TOS - this will probably not work very well!\n"), std::string::npos);
		}
		if (c.result != 0) {
			char alert[128];
			// The version is taken from the loader's global because the table does not list it;
			// the address comes from the table.
			snprintf(alert, sizeof(alert),
			         "Your TOS image seems not to be a valid TOS ROM file!\n(TOS version %x, address $%x)\n",
			         TosImageVersion, c.address);
			EXPECT_NE(log.find(alert), std::string::npos) << log;
			EXPECT_EQ(Memory_GetBank(0xFC0000), rom_bank_before) << "the memory map stays as it was";
			continue;
		}
		// Skips the loader of a RAM TOS: a file of 0x8100 bytes with an image of 0x8000 gives
		// 0x100. For a ROM file the difference is 0.
		const uint32_t image_offset = static_cast<uint32_t>(c.file.size()) - c.size;
		EXPECT_EQ(TosImageSize, c.size);
		EXPECT_EQ(STMemory_ReadLong(c.address), Memory_LoadBE32(c.file.data() + image_offset));
		// The last long shows that the image was copied to its end, not just its beginning.
		EXPECT_EQ(STMemory_ReadLong(c.address + c.size - 4), Memory_LoadBE32(c.file.data() + c.file.size() - 4));
		// The first eight bytes of the image must also appear at address 0, where a 68000 fetches
		// its stack pointer and PC on reset.
		EXPECT_EQ(STMemory_ReadLong(0), Memory_LoadBE32(c.file.data() + image_offset)) << "reset stack pointer";
		EXPECT_EQ(STMemory_ReadLong(4), Memory_LoadBE32(c.file.data() + image_offset + 4)) << "reset PC";
	}
}

// A missing, empty, special or oversized file must give -1 and name its path in the alert, and
// must not leave the loaded flag set.
TEST_F(Tos, UnreadableFilesFailWithTheFatalAlert)
{
	const std::string missing = scratch + "/missing.img";
	const std::string empty = scratch + "/empty.img";
	// Opening for writing and closing at once leaves a file of length 0.
	fclose(fopen(empty.c_str(), "wb"));
	// A FIFO would block the read; a 600 MB file is refused by its size
	// before anything is read (sparse: it takes no room).
	const std::string fifo = scratch + "/fifo.img";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::string huge = scratch + "/huge.img";
	fclose(fopen(huge.c_str(), "wb"));
	ASSERT_EQ(truncate(huge.c_str(), 600l << 20), 0);
	for (const std::string &path : {missing, empty, fifo, huge}) {
		SCOPED_TRACE(path);
		testing::internal::CaptureStderr();
		snprintf(Config.Rom.szTosImageFileName, FILE_PATH_MAX, "%s", path.c_str());
		EXPECT_EQ(TOS_LoadImage(), -1);
		EXPECT_FALSE(TosImageLoaded);
		EXPECT_NE(TakeLog().find("Can not load TOS file:\n'" + path + "'\n"), std::string::npos);
		testing::internal::GetCapturedStderr();
	}
	unlink(fifo.c_str());
	unlink(huge.c_str());
}

// The version in the image can override the configured model, CPU, FPU and clock. A 4.04 image
// turns an ST into a Falcon with level 3, but on a Falcon with a 68000 it just raises the level to
// 2. EmuTOS with version 0x0206 leaves a TT without FPU as it is.
TEST_F(Tos, MachineAndCpuFollowTheImage)
{
	const struct {
		const char *what;
		uint16_t version;
		bool emutos;
		int model, level, fpu;
		int want_model, want_level, want_fpu, want_freq;
		const char *alert; // null: no alert
	} cases[] = {
		{"4.04 on an ST",          0x0404, false, MACHINE_ST, 0, FPU_NONE,     MACHINE_FALCON, 3, FPU_NONE, 16,
		 "TOS versions 4.x are for Atari Falcon only.\n ==> Switching to Falcon mode now.\n"},
		{"4.04 on a Falcon 68000", 0x0404, false, MACHINE_FALCON, 0, FPU_NONE, MACHINE_FALCON, 2, FPU_NONE, 16,
		 "TOS versions 4.x require a CPU >= 68020.\n ==> Switching to 68020 mode now.\n"},
		{"3.06 on an ST",          0x0306, false, MACHINE_ST, 0, FPU_NONE,     MACHINE_TT, 3, FPU_68882, 32,
		 "TOS versions 3.0x are for Atari TT only.\n ==> Switching to TT mode now.\n"},
		{"3.06 on a TT, no FPU",   0x0306, false, MACHINE_TT, 3, FPU_NONE,     MACHINE_TT, 3, FPU_68882, 32,
		 "TOS versions 3.0x require a CPU >= 68020 with FPU.\n ==> Switching to 68030 mode with FPU now.\n"},
		{"3.06 on a TT with 68881", 0x0306, false, MACHINE_TT, 3, FPU_68881,   MACHINE_TT, 3, FPU_68881, 32, nullptr},
		{"1.62 on an STE 68020",   0x0162, false, MACHINE_STE, 2, FPU_NONE,    MACHINE_STE, 0, FPU_NONE, 8,
		 "TOS versions 1.06 and 1.62 are for Atari STE only.\n ==> Switching to STE mode now.\n"},
		{"1.06 on an STE 68020",   0x0106, false, MACHINE_STE, 2, FPU_NONE,    MACHINE_STE, 2, FPU_NONE, 8, nullptr},
		{"1.06 on an ST",          0x0106, false, MACHINE_ST, 0, FPU_NONE,     MACHINE_STE, 0, FPU_NONE, 8,
		 "TOS versions 1.06 and 1.62 are for Atari STE only.\n"},
		{"1.04 on an STE",         0x0104, false, MACHINE_STE, 0, FPU_NONE,    MACHINE_ST, 0, FPU_NONE, 8,
		 "TOS versions <= 1.4 work only in\nST mode and with a 68000 CPU.\n ==> Switching to ST mode with 68000 now.\n"},
		{"1.04 on an ST 68010",    0x0104, false, MACHINE_ST, 1, FPU_NONE,     MACHINE_ST, 0, FPU_NONE, 8,
		 "TOS versions <= 1.4 work only in\n"},
		{"2.06 on a Falcon",       0x0206, false, MACHINE_FALCON, 3, FPU_NONE, MACHINE_STE, 0, FPU_NONE, 8,
		 "This TOS version does not work in TT/Falcon mode.\n ==> Switching to STE mode now.\n"},
		{"2.06 on a TT",           0x0206, false, MACHINE_TT, 3, FPU_68882,    MACHINE_TT, 3, FPU_68882, 32, nullptr},
		{"1.62 on a TT",           0x0162, false, MACHINE_TT, 3, FPU_68882,    MACHINE_STE, 0, FPU_NONE, 8,
		 "TOS versions 1.06 and 1.62 are for Atari STE only.\n"},
		{"EmuTOS on a TT",         0x0206, true,  MACHINE_TT, 3, FPU_NONE,     MACHINE_TT, 3, FPU_NONE, 32, nullptr},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Machine(c.model, c.level, c.fpu);
		// DSP, addressing and MMU start from known values that a switch can be seen to change: the
		// DSP must become the emulated one on a change to Falcon and otherwise stay off.
		Config.System.nDSPType = DSP_TYPE_NONE;
		Config.System.bAddressSpace24 = false;
		Config.System.bMMU = true;
		M68000_ApplyCpuConfig(); // the CPU core starts from the configured CPU
		// The same size and ROM address serve for each version, so the differences in the outcome
		// come from the version and the EmuTOS mark.
		ASSERT_EQ(Load(TosImage(0x80000, c.version, 0xE00000, 0, c.emutos)), 0);
		const std::string log = TakeLog();
		EXPECT_EQ(Config.System.nModelType, c.want_model);
		EXPECT_EQ(Config.System.nCpuLevel, c.want_level);
		EXPECT_EQ(Config.System.n_FPUType, c.want_fpu);
		EXPECT_EQ(Config.System.nCpuFreq, c.want_freq);
		// Line M68000_ApplyCpuConfig above put the row's own level here, so where the wanted level
		// differs, the loader itself must have passed on the change.
		EXPECT_EQ(pending_cpu_config.cpu_level, static_cast<uint32_t>(c.want_level)) << "the CPU core was told";
		const bool to_falcon = c.want_model != c.model && c.want_model == MACHINE_FALCON;
		EXPECT_EQ(Config.System.nDSPType, to_falcon ? DSP_TYPE_EMU : DSP_TYPE_NONE);
		if (c.alert) {
			EXPECT_NE(log.find(c.alert), std::string::npos) << log;
		} else {
			// The switching messages carry this arrow, so its absence shows that the loader left
			// the machine alone.
			EXPECT_EQ(log.find("==>"), std::string::npos) << log;
		}
		// A switch for a TOS before 2.00 also turns the MMU off.
		if (c.want_model != c.model && c.version < 0x0200) {
			EXPECT_FALSE(Config.System.bMMU);
		}
	}
}

// Which address width remains depends on CPU, image and TT RAM together. A 68000 gets 24 bits even
// when 32 are asked for. With TT RAM, a TT running 3.06 is moved to 32 bits, whereas a Falcon with
// level 3 keeps 24 and gets a message. Level 4 without TT RAM keeps 24 bits as well.
TEST_F(Tos, AddressingFitsTheCpuTheImageAndTtRam)
{
	const struct {
		const char *what;
		uint16_t version;
		bool emutos;
		int model, level, fpu, tt_ram;
		bool address24;
		bool want24;
		const char *alert;
	} cases[] = {
		{"68000 asking for 32 bits",      0x0206, true,  MACHINE_STE, 0, FPU_NONE, 0, false, true, nullptr},
		{"TOS 2.06 on a TT",              0x0206, false, MACHINE_TT, 3, FPU_68882, 0, false, true, nullptr},
		{"EmuTOS on a TT, 32 bits",       0x0206, true,  MACHINE_TT, 3, FPU_68882, 0, false, false, nullptr},
		{"TOS 3.06, TT RAM, 24 bits",     0x0306, false, MACHINE_TT, 3, FPU_68882, 4, true, false,
		 "Enabling 32-bit addressing for TT-RAM access.\nThis can cause issues in some programs!\n"},
		{"EmuTOS Falcon, TT RAM, 24 bits", 0x0206, true, MACHINE_FALCON, 3, FPU_NONE, 4, true, true,
		 "You need to disable 24-bit addressing to use TT-RAM in Falcon mode.\n"},
		// The 68040 and the 68060 have no 24-bit mode of their own.
		{"EmuTOS Falcon 68040, TT RAM, 24 bits", 0x0206, true, MACHINE_FALCON, 4, FPU_CPU, 4, true, false,
		 "Enabling 32-bit addressing for TT-RAM access.\nThis can cause issues in some programs!\n"},
		{"TOS 4.04 Falcon 68060, TT RAM, 24 bits", 0x0404, false, MACHINE_FALCON, 5, FPU_NONE, 4, true, false,
		 "Enabling 32-bit addressing for TT-RAM access.\nThis can cause issues in some programs!\n"},
		{"EmuTOS Falcon 68040, 24 bits", 0x0206, true, MACHINE_FALCON, 4, FPU_CPU, 0, true, true, nullptr},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Machine(c.model, c.level, c.fpu);
		Config.Memory.nTTRamSize = c.tt_ram;
		Config.System.bAddressSpace24 = c.address24;
		// Gives the core the requested width first, so in the rows that change it the later check
		// shows that the loader updated the core and not the configuration alone.
		M68000_ApplyCpuConfig();
		ASSERT_EQ(Load(TosImage(0x80000, c.version, 0xE00000, 0, c.emutos)), 0);
		const std::string log = TakeLog();
		EXPECT_EQ(Config.System.bAddressSpace24, c.want24);
		EXPECT_EQ(pending_cpu_config.address_24bit, c.want24 ? 1 : 0) << "the CPU core was told";
		// A row without an alert does not check that the log is silent; its test is the resulting
		// width.
		if (c.alert) {
			EXPECT_NE(log.find(c.alert), std::string::npos) << log;
		}
	}
}

// A patch is applied when its condition holds and the long at its address is the expected one. An
// unmet condition counts as skipped, a different long as failed, and in both cases the memory
// stays unchanged.
TEST_F(Tos, PatchesApplyWhereTheirSiteAndConditionHold)
{
	// An address in the emulated ROM, the long put there before loading and the long wanted
	// afterwards. Equal values mean that the patch must leave the place alone.
	struct Site {
		uint32_t address, before, after;
	};
	const struct {
		const char *what;
		uint16_t version, country;
		uint32_t address, size;
		int model;
		// Runs after the defaults and the machine are set and before the load, so it has the last
		// word on the configuration.
		std::function<void()> configure;
		std::vector<Site> sites;
		std::vector<const char *> messages;
	} cases[] = {
		{"DMA boot skipped with fast boot", 0x0104, 0, 0xFC0000, 0x30000, MACHINE_ST,
		 [] { Config.System.bFastBoot = true; },
		 {{0xFC0466, 0x610000E4, 0x4E714E71}},
		 {"Applying TOS patch 'boot from DMA bus'.\n", "Applied 1 TOS patches, 0 patches failed.\n"}},
		{"no fast boot: the bus is scanned", 0x0104, 0, 0xFC0000, 0x30000, MACHINE_ST,
		 [] {},
		 {{0xFC0466, 0x610000E4, 0x610000E4}},
		 {"Skipped patch 'boot from DMA bus'.\n", "Applied 0 TOS patches, 0 patches failed.\n"}},
		{"an ACSI image must be found", 0x0104, 0, 0xFC0000, 0x30000, MACHINE_ST,
		 [] {
			 // Fast boot alone would remove the scan of the DMA bus, as in the first row. With a
			 // disk image attached the scan must stay, or the disk would not be found. The file is
			 // a real one of 32 KB because HDC_Init opens it.
			 Config.System.bFastBoot = true;
			 const std::string image = TestData_ScratchDir("tos_acsi") + "/hd.img";
			 ASSERT_TRUE(DiskFixture_WriteFile(image, std::vector<uint8_t>(64 * 512)));
			 Config.Acsi[0].bUseDevice = true;
			 snprintf(Config.Acsi[0].sDeviceFile, FILE_PATH_MAX, "%s", image.c_str());
			 ASSERT_TRUE(HDC_Init()); // as at start-up
		 },
		 {{0xFC0466, 0x610000E4, 0x610000E4}},
		 {"Skipped patch 'boot from DMA bus'.\n"}},
		{"an IDE master image must be found", 0x0206, 0, 0xE00000, 0x40000, MACHINE_STE,
		 [] {
			 // Here the configuration is enough: no file is made and HDC_Init is not called, yet
			 // the DMA patch is skipped. The second site belongs to another patch, which still
			 // applies, hence the count of 1.
			 Config.System.bFastBoot = true;
			 Config.HardDisk.bUseIdeMasterHardDiskImage = true;
			 snprintf(Config.HardDisk.szIdeMasterHardDiskImage, FILE_PATH_MAX, "%s", "ide.img");
		 },
		 {{0xE00898, 0x610000E0, 0x610000E0}, {0xE007FA, 0x2E3C0001, 0x60000098}},
		 {"Skipped patch 'boot from DMA bus'.\n", "Applied 1 TOS patches, 0 patches failed.\n"}},
		{"another ROM build: the site differs", 0x0104, 0, 0xFC0000, 0x30000, MACHINE_ST,
		 [] { Config.System.bFastBoot = true; },
		 {{0xFC0466, 0x12345678, 0x12345678}},
		 {"Failed to apply TOS patch 'boot from DMA bus' at fc0466 (expected 610000e4, found 12345678).\n",
		  "Applied 0 TOS patches, 1 patches failed.\n"}},
		{"rows of another country are not tried", 0x0102, 3 << 1 | 1, 0xFC0000, 0x30000, MACHINE_ST,
		 [] {},
		 {{0xFD0030, 0xD2C147F9, 0xD3C147F9}, {0xFD008A, 0xD2C147F9, 0xD2C147F9}},
		 {"Applying TOS patch 'big resolutions mouse driver'.\n", "Applied 1 TOS patches, 1 patches failed.\n"}},
		{"STE hardware stays on an STE", 0x0205, 0, 0xE00000, 0x40000, MACHINE_STE,
		 [] {},
		 {{0xE00096, 0x42788900, 0x42788900}, {0xE007A0, 0x631E2F3C, 0x631E2F3C}},
		 {"Skipped patch 'disable STE hardware access'.\n"}},
		{"STE hardware patched out on an ST", 0x0205, 0, 0xE00000, 0x40000, MACHINE_ST,
		 [] {},
		 {{0xE00096, 0x42788900, 0x4E714E71}, {0xE007A0, 0x631E2F3C, 0x601E2F3C}},
		 {"Applying TOS patch 'disable STE hardware access'.\n"}},
		{"patching switched off", 0x0104, 0, 0xFC0000, 0x30000, MACHINE_ST,
		 [] {
			 // The same setup as the first row except for the switch, so the untouched site is due
			 // to patching being off and not to a missing condition.
			 Config.System.bFastBoot = true;
			 Config.Rom.bPatchTos = false;
		 },
		 {{0xFC0466, 0x610000E4, 0x610000E4}},
		 {"Skipped TOS patches.\n"}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Undoes the disks, fast boot and patch settings of the previous row. Load fills in the
		// image name again afterwards.
		Configuration_SetDefaults();
		Config.System.bFastBoot = false;
		Machine(c.model, 0);
		c.configure();
		Bytes image = TosImage(c.size, c.version, c.address, c.country);
		// Turns the address into an offset: 0xFC0466 less 0xFC0000 is 0x466. The rest of the image
		// is zero, so these are the places that look like a real ROM.
		for (const Site &site : c.sites)
			PokeLong(image, site.address - c.address, site.before);
		ASSERT_EQ(Load(image), 0);
		const std::string log = TakeLog();
		for (const Site &site : c.sites)
			EXPECT_EQ(STMemory_ReadLong(site.address), site.after) << std::hex << site.address;
		for (const char *message : c.messages)
			EXPECT_NE(log.find(message), std::string::npos) << message << "\n" << log;
		// Releases the disk image that the ACSI row opened, so that the following rows start
		// without it.
		HDC_UnInit();
	}
}

// Checks memtop and phystop, which move down to make room for a large VDI screen. In the TT row
// 1024 x 768 with two planes takes 192 KB or 0x30000; 0x200000 less that plus 0x8000 gives phystop
// 0x1D8000. Unlike the TOS 2.06 rows it is not lowered to a 128 KB boundary.
TEST_F(Tos, SystemVariablesFollowTheLoadedImage)
{
	const struct {
		const char *what;
		Bytes file;
		int model, megabytes, monitor;
		bool vdi;
		int vdi_width, vdi_height, vdi_colors;
		uint32_t memtop, phystop;
		bool memvalid; // the values that skip the memory test
		int ff8006;    // -1: not checked
		const char *warning;
	} cases[] = {
		{"ST 2 MB, no fast boot", TosImage(0x30000, 0x0104, 0xFC0000), MACHINE_ST, 2, MONITOR_TYPE_RGB,
		 false, 0, 0, 0, 0x1F8000, 0x200000, false, -1, nullptr},
		{"Falcon 14 MB VGA", TosImage(0x80000, 0x0404, 0xE00000), MACHINE_FALCON, 14, MONITOR_TYPE_VGA,
		 false, 0, 0, 0, 0xDF8000, 0xE00000, true, 0xA6, nullptr},
		// 1024 x 768 in 16 colours is fitted to 896 x 672 (within 300 KB).
		// Above the screen's 32 KB, phystop goes down to a 128 KB boundary
		// (0x3BE800 to 0x3A0000), for TOS 2.06's RAM test.
		{"ST 4 MB, 1024x768 in 16 colours", TosImage(0x40000, 0x0206, 0xE00000), MACHINE_STE, 4, MONITOR_TYPE_RGB,
		 true, 1024, 768, 2, 0x398000, 0x3A0000, true, -1,
		 "VDI mode memtop: 0x398000, phystop: 0x3a0000 (screensize: 294 kB, memtop->phystop: 32 kB)\n"},
		// 320 x 1280 with 1 plane is 384 pixels wide: 60 KB, not 50
		// (phystop 0xF9000 down to 0xE0000).
		{"ST 1 MB, 320x1280 in 2 colours", TosImage(0x40000, 0x0206, 0xE00000), MACHINE_ST, 1, MONITOR_TYPE_RGB,
		 true, 320, 1280, 0, 0xD8000, 0xE0000, true, -1,
		 "VDI mode memtop: 0xd8000, phystop: 0xe0000 (screensize: 60 kB, memtop->phystop: 32 kB)\n"},
		{"TT 2 MB, VDI screen over the TT's own", TosImage(0x80000, 0x0306, 0xE00000), MACHINE_TT, 2,
		 MONITOR_TYPE_VGA, true, 1024, 768, 1, 0x1D0000, 0x1D8000, true, -1,
		 "WARNING: too large VDI mode for TOS v3 memory detection to work correctly!\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// ST and STE get a 68000 and the others level 3. The FPU matters for TOS 3.06, which would
		// otherwise switch the CPU settings during the load.
		Machine(c.model, c.model == MACHINE_ST || c.model == MACHINE_STE ? 0 : 3, FPU_68882, c.megabytes);
		Config.Screen.nMonitorType = c.monitor;
		Config.Screen.bUseExtVdiResolutions = c.vdi;
		Config.Screen.nVdiWidth = c.vdi_width;
		Config.Screen.nVdiHeight = c.vdi_height;
		Config.Screen.nVdiColors = c.vdi_colors;
		// Must come before the load, because the variables are computed from the resolution after
		// fitting, for example 896 x 672 and not 1024 x 768.
		if (c.vdi) // as the configuration's reset applies it
			VDI_SetResolution(c.vdi_colors, c.vdi_width, c.vdi_height);
		// Fills the RAM with a non-zero pattern to prove the clearing. For 14 MB this ends at
		// 0xE00000, where the ROM begins.
		std::memset(AtariMemory, 0xEE, static_cast<size_t>(c.megabytes) << 20); // the previous boot's RAM
		testing::internal::CaptureStderr();
		ASSERT_EQ(Load(c.file), 0);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(STMemory_ReadLong(0x436), c.memtop);
		EXPECT_EQ(STMemory_ReadLong(0x42E), c.phystop);
		EXPECT_EQ(STMemory_ReadLong(0x420), c.memvalid ? 0x752019F3u : 0u);
		// Two bytes of 0 stand for drive A, which SetUp selected.
		EXPECT_EQ(STMemory_ReadWord(0x446), 0u);
		EXPECT_EQ(STMemory_ReadByte(0x2000), 0u) << "RAM cleared";
		if (c.ff8006 >= 0) {
			EXPECT_EQ(STMemory_ReadByte(0xFF8006), c.ff8006);
		}
		if (c.warning) {
			EXPECT_NE(err.find(c.warning), std::string::npos) << err;
		}
	}
}

// A RAM TOS lies in the middle of the RAM that a boot clears, so the clearing has to go around it.
// The image covers 0x40000 to 0x47FFF, and the longs on either side of both borders are checked.
TEST_F(Tos, RamTosKeepsItsImageWhenRamIsCleared)
{
	Machine(MACHINE_ST, 0, FPU_NONE, 1);
	Bytes image = TosImage(0x8000, 0x0104, 0x40000);
	// The pattern starts behind the header, which the loader still needs to recognise the image.
	// It differs from the 0xEE put in RAM, so image, leftovers and cleared memory can be told
	// apart.
	std::memset(image.data() + 0x30, 0xA5, image.size() - 0x30);
	std::memset(AtariMemory, 0xEE, 0x100000);
	testing::internal::CaptureStderr();
	ASSERT_EQ(Load(RamTos(0x100, image)), 0);
	testing::internal::GetCapturedStderr();
	EXPECT_NE(TakeLog().find("Detected RAM TOS image, skipping TOS patches.\n"), std::string::npos);
	EXPECT_EQ(STMemory_ReadLong(0x3FFFC), 0u) << "cleared up to the image";
	EXPECT_EQ(STMemory_ReadLong(0x40030), 0xA5A5A5A5u);
	EXPECT_EQ(STMemory_ReadLong(0x47FFC), 0xA5A5A5A5u);
	EXPECT_EQ(STMemory_ReadLong(0x48000), 0u) << "cleared from the image's end";
	EXPECT_EQ(STMemory_ReadLong(4), 0x40030u) << "reset PC from the image";
}

// With a program set, loading creates an INF file in memory whose name and contents suit the TOS
// version. It can be matched by its exact name, read, and closed once, after which it is gone. TOS
// 1.02 is too old and gets a message instead of a file.
TEST_F(Tos, AutostartServesTheDesktopInfOnce)
{
	const struct {
		const char *what;
		uint16_t version;
		bool emutos;
		const char *inf_name; // null: no autostart
		const char *start, *end;
		// Length of the text without the program name. For TOS 1.04 the file is 471 plus the 8
		// characters of GAME.PRG, 479 bytes.
		size_t template_size;
		const char *drive_icon; // of the drive lines: an icon of that TOS's desktop
	} cases[] = {
		{"TOS 1.04", 0x0104, false, "DESKTOP.INF", "#a000000\r\n#b001000\r\n#c7770007", "#F 03 04   *.TOS@ @\r\n", 471,
		 "00"},
		{"TOS 1.62", 0x0162, false, "DESKTOP.INF", "#a000000\r\n", "#F 03 04   *.TOS@ @\r\n", 471, "00"},
		{"TOS 2.06", 0x0206, false, "NEWDESK.INF", "#a000000\r\n", "#F 03 04   *.TOS@ @\r\n", 471, "05"},
		{"EmuTOS", 0x0206, true, "C:\\EMUDESK.INF", "#E 9A 07\r\n#Z 01 C:\\GAME.PRG@\r\n#W 00 00 02 06",
		 "#T 00 03 03 FF   TRASH@ @\r\n", 357, "01"},
		{"TOS 1.02", 0x0102, false, nullptr, nullptr, nullptr, 0, nullptr},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Machine(c.emutos ? MACHINE_STE : MACHINE_ST, 0);
		TOS_SetAutostartProgram("/home/user/games/game.prg");
		// These versions are built for the lower ROM address, where 256 KB would not fit, so they
		// get 192 KB.
		const bool at_fc0000 = c.version == 0x0102 || c.version == 0x0104;
		ASSERT_EQ(Load(TosImage(at_fc0000 ? 0x30000 : 0x40000, c.version, at_fc0000 ? 0xFC0000 : 0xE00000, 0, c.emutos)),
		          0);
		std::string log = TakeLog();
		if (c.inf_name == nullptr) {
			EXPECT_NE(log.find("Only TOS versions >= 1.04 support autostarting!\n"), std::string::npos);
			EXPECT_EQ(TOS_MatchAutostartFile("DESKTOP.INF"), nullptr);
			continue;
		}
		EXPECT_NE(log.find(std::string("Virtual autostart file '") + c.inf_name + "' created for 'GAME.PRG'.\n"),
		          std::string::npos) << log;
		EXPECT_EQ(TOS_MatchAutostartFile("desktop.inf"), nullptr) << "names match case-sensitively";
		EXPECT_EQ(TOS_MatchAutostartFile("GAME.PRG"), nullptr);
		// The load's messages were taken above, so the log read next holds just what this match
		// wrote.
		FILE *inf = TOS_MatchAutostartFile(c.inf_name);
		ASSERT_NE(inf, nullptr);
		EXPECT_NE(TakeLog().find(std::string("Autostart file '") + c.inf_name + "' for 'GAME.PRG' matched.\n"),
		          std::string::npos);

		std::string text;
		char buf[512];
		size_t n;
		// Reads from where the returned file stands, so the length check also shows that it was
		// handed over positioned at its start.
		while ((n = fread(buf, 1, sizeof(buf), inf)) > 0)
			text.append(buf, n);
		EXPECT_EQ(text.size(), c.template_size + strlen("GAME.PRG"));
		// Searching backwards from position 0 can match at the very beginning only, so a result of
		// 0 means that the text starts with this string.
		EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
		EXPECT_NE(text.find("\r\n#Z 01 C:\\GAME.PRG@\r\n"), std::string::npos) << text;
		EXPECT_EQ(text.substr(text.size() - strlen(c.end)), c.end);
		// Every drive icon is one the desktop of that TOS draws.
		int drive_lines = 0;
		// A hit is at the line break, so the line begins at at + 2 and its third pair of digits,
		// the icon, at at + 11. Moving on by 2 steps over the line break just found.
		for (size_t at = 0; (at = text.find("\r\n#M ", at)) != std::string::npos; at += 2, drive_lines++)
			EXPECT_EQ(text.substr(at + 11, 2), c.drive_icon) << text.substr(at + 2, 26);
		EXPECT_EQ(drive_lines, 3);

		// Closing a file that is not the autostart file must return false and leave it open, so
		// the test closes it itself.
		FILE *other = tmpfile();
		EXPECT_FALSE(TOS_CloseAutostartFile(other)) << "another file is the GEMDOS layer's own";
		fclose(other);
		EXPECT_TRUE(TOS_CloseAutostartFile(inf));
		EXPECT_NE(TakeLog().find("Autostart file removed.\n"), std::string::npos);
		EXPECT_EQ(TOS_MatchAutostartFile(c.inf_name), nullptr) << "served once";
	}
}

// A program stays set across boots, while the file made for it belongs to one boot. The second
// load must drop the old file before making the new one.
TEST_F(Tos, NextBootReplacesAnUnusedAutostartFile)
{
	Machine(MACHINE_ST, 0);
	TOS_SetAutostartProgram("game.prg");
	const Bytes image = TosImage(0x30000, 0x0104, 0xFC0000);
	ASSERT_EQ(Load(image), 0);
	ASSERT_NE(TOS_MatchAutostartFile("DESKTOP.INF"), nullptr);
	// Discards the first boot's messages, so the creation found below is that of the second load.
	TakeLog();
	ASSERT_EQ(TOS_LoadImage(), 0);
	const std::string log = TakeLog();
	const size_t removed = log.find("Autostart file removed.\n");
	ASSERT_NE(removed, std::string::npos);
	EXPECT_GT(log.find("Virtual autostart file 'DESKTOP.INF' created for 'GAME.PRG'.\n"), removed);
	EXPECT_NE(TOS_MatchAutostartFile("DESKTOP.INF"), nullptr);

	// Clearing the program does not by itself test anything; the load after it has to drop the
	// file from the previous boot and make no new one.
	TOS_SetAutostartProgram(nullptr);
	ASSERT_EQ(TOS_LoadImage(), 0);
	EXPECT_EQ(TOS_MatchAutostartFile("DESKTOP.INF"), nullptr) << "without a program no file is made";
}

// Repeats the main checks with a real image: recognition by its mark, ROM address, size and the
// copy of the reset values. Its PC of 0xE00030 is the ROM address plus 0x30, the same layout that
// TosImage imitates.
TEST_F(Tos, RealEmuTosLoadsAtItsRomAddress)
{
	TESTDATA_REQUIRE("tos/etos256us.img");
	snprintf(Config.Rom.szTosImageFileName, FILE_PATH_MAX, "%s", TestData_Path("tos/etos256us.img").c_str());
	Machine(MACHINE_STE, 0, FPU_NONE, 1);
	ASSERT_EQ(TOS_LoadImage(), 0);
	EXPECT_TRUE(TosImageLoaded);
	EXPECT_TRUE(TosImageIsEmuTos);
	EXPECT_FALSE(TosImageIsRamTos);
	EXPECT_EQ(TosImageAddress, 0xE00000u);
	EXPECT_EQ(TosImageSize, 0x40000u);
	EXPECT_EQ(STMemory_ReadLong(0), STMemory_ReadLong(0xE00000));
	EXPECT_EQ(STMemory_ReadLong(4), STMemory_ReadLong(0xE00004));
	EXPECT_EQ(STMemory_ReadLong(4), 0x00E00030u);
	EXPECT_EQ(Config.System.nModelType, MACHINE_STE) << "EmuTOS runs on any machine";
	EXPECT_NE(TakeLog().find("Skipped TOS patches.\n"), std::string::npos);
}

// Sets the globals by hand, since no image is needed to save them. The extra long written behind
// the block comes back intact only if restoring reads exactly as many bytes as saving wrote.
TEST_F(Tos, SnapshotCarriesTheImageValues)
{
	const std::string file = scratch + "/tos.sav";
	TosImageVersion = 0x0206;
	TosImageAddress = 0xE00000;
	TosImageSize = 0x40000;
	ASSERT_TRUE(MemorySnapShot_OpenFile(file.c_str(), true, false));
	TOS_MemorySnapShot_Capture(true);
	MemorySnapShot_PutU32(0xC0FFEE00); // whatever follows stays in step
	ASSERT_TRUE(MemorySnapShot_CloseFile());

	// Without zeroing, the old values would still be there and the checks would pass even if
	// nothing were restored.
	TosImageVersion = 0;
	TosImageAddress = 0;
	TosImageSize = 0;
	ASSERT_TRUE(MemorySnapShot_OpenFile(file.c_str(), false, false));
	TOS_MemorySnapShot_Capture(false);
	EXPECT_EQ(MemorySnapShot_GetU32(), 0xC0FFEE00u);
	EXPECT_TRUE(MemorySnapShot_CloseFile());
	EXPECT_EQ(TosImageVersion, 0x0206);
	EXPECT_EQ(TosImageAddress, 0xE00000u);
	EXPECT_EQ(TosImageSize, 0x40000u);
}

TEST_F(Tos, BusErrorsOfTheRomItselfAreNotReported)
{
	// Reporting can be throttled, and earlier tests may have used up the allowance; the three rows
	// that expect a report need it fresh.
	Log_ResetThrottles();
	// The range is set directly, without loading an image: 0xFC0000 plus 0x30000 makes 0xFF0000
	// the last quiet address and 0xFF0002 the first reported one.
	TosImageAddress = 0xFC0000;
	TosImageSize = 0x30000;
	const struct {
		uint32_t pc;
		bool reported;
	} cases[] = {
		{0xFC0000, false}, {0xFC1234, false}, {0xFF0000, false}, // start to start + size, both ends
		{0xFF0002, true},  {0xFBFFFE, true},  {0x012340, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.pc);
		// The decision rests on the address of the instruction. The faulting address is 0xFF8A00
		// in each row, so it cannot be what makes the difference.
		regs.instr_pc = c.pc;
		M68000_ReportBusError(0xFF8A00, true, 2, M68000_FC_DATA);
		const std::string log = TakeLog();
		EXPECT_EQ(log.find("M68000 Bus Error reading at address $ff8a00") != std::string::npos, c.reported) << log;
	}
}

} // namespace
