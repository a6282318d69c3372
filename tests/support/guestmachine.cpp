/*
 * Turns assembled guest code into something the emulated machine can start, and runs that machine
 * inside a test. Guest code is wrapped either as a GEMDOS program for a folder or disk, or as the
 * reset code of a ROM image. Both boot functions end in Boot, which applies the global
 * configuration, starts the devices and cold-resets, so settings have to be made before it.
 * RunVbls then advances the machine, and results are read back from its RAM or from a result file.
 */
#include "support/guestmachine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "clockstimings.h"
#include "cycint.h"
#include "dsp/dsp.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "main.h"
#include "reset.h"
#include "stmemory.h"
#include "tos.h"
#include "cpu/runloop.h"
#include "host/hostrandom.h"
#include "io/acia.h"
#include "io/ikbd.h"
#include "storage/gemdos.h"

extern bool QuitRequested;

std::vector<uint8_t> Guest_Binary(const std::string &name)
{
	// A file that cannot be opened yields an empty vector, which the callers here take as a
	// program that was not assembled.
	std::ifstream in(std::string(DOVRIN_BINARY_DIR) + "/tests/guest/" + name + ".bin", std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Guest_Program(const std::string &name)
{
	const std::vector<uint8_t> text = Guest_Binary(name);
	if (text.empty())
		return {};
	// The 28-byte header starts with the magic word 0x601A. The fields left at zero declare no
	// data, BSS or symbols, and the zero last word says that fixup information follows the text.
	std::vector<uint8_t> prg(28, 0);
	prg[0] = 0x60;
	prg[1] = 0x1A;
	const uint32_t size = static_cast<uint32_t>(text.size());
	// The text size is stored big-endian: 0x1234 bytes become 00 00 12 34.
	for (int i = 0; i < 4; i++)
		prg[2 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
	prg.insert(prg.end(), text.begin(), text.end());
	prg.insert(prg.end(), 4, 0); // first fixup offset 0: no relocations
	return prg;
}

std::map<std::string, std::string> Guest_ResultLines(const std::vector<uint8_t> &bytes)
{
	std::map<std::string, std::string> lines;
	std::istringstream in(std::string(bytes.begin(), bytes.end()));
	std::string line;
	while (std::getline(in, line)) {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		const size_t eq = line.find('=');
		// The line is split at its first '=', so "A=1=2" gives "A" the value "1=2". Lines without
		// '=' are ignored.
		if (eq != std::string::npos && !lines.count(line.substr(0, eq)))
			lines[line.substr(0, eq)] = line.substr(eq + 1);
	}
	return lines;
}

bool Guest_WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
	std::ofstream out(path, std::ios::binary);
	out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	return static_cast<bool>(out);
}

bool Guest_WriteAutoProgram(const std::string &root, const std::string &file, const std::vector<uint8_t> &program)
{
	std::error_code error;
	std::filesystem::create_directories(root + "/AUTO", error);
	// An error from making the folder is not looked at, because the file write then fails and
	// reports it.
	return !program.empty() && Guest_WriteFile(root + "/AUTO/" + file, program);
}

GuestMachine::GuestMachine() : saved_log_file(LogFile), saved_log_level(TextLogLevel), saved_config(Config)
{
	Configuration_SetDefaults();
	Config.System.bFastForward = true;
	LogFile = stderr;
	TextLogLevel = LOG_INFO;
}

GuestMachine::~GuestMachine()
{
	// These are global, so a frame limit, quit request or pause left by this run would otherwise
	// reach the next test.
	Main_SetExitAfterVbls(0);
	QuitRequested = false;
	Main_Resume();
	Config = saved_config;
	LogFile = saved_log_file;
	TextLogLevel = saved_log_level;
}

bool Guest_WriteRomImage(const std::string &name, const std::string &path, RomHeader header)
{
	const std::vector<uint8_t> code = Guest_Binary(name);
	if (code.empty())
		return false;
	// The image grows to the next size a ROM at 0xE00000 comes in that
	// holds the program (256 KB, 512 KB or 1 MB).
	std::vector<uint8_t> image = TestTos_SpinningImage();
	if (header == RomHeader::Tos206) // the header's version is 2.06; no EmuTOS mark
		std::fill_n(image.begin() + TOS_HEADER_EMUTOS_MARK, 4, 0);
	const size_t needed = (TEST_TOS_RESET_PC - TEST_TOS_START) + code.size();
	// The program starts at its reset address inside the image, so the bytes before it count too.
	// With an offset of 0x30, a program of 300000 bytes needs 300048, and a 256 KB image doubles
	// once to 512 KB.
	while (image.size() < needed && image.size() < TEST_TOS_MAX_SIZE)
		image.resize(2 * image.size());
	// Reached with too small an image only when the size limit stopped the doubling.
	if (needed > image.size())
		return false;
	std::copy(code.begin(), code.end(), image.begin() + (TEST_TOS_RESET_PC - TEST_TOS_START));
	return Guest_WriteFile(path, image);
}

void GuestMachine::UseHostDrive(const std::string &root)
{
	Config.HardDisk.bUseHardDiskDirectory = true;
	Config.HardDisk.nGemdosDrive = 0;
	snprintf(Config.HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", root.c_str());
	GemDOS_Init();
	GemDOS_InitDrives();
}

bool GuestMachine::BootRom(const std::string &name, RomHeader header)
{
	const std::string path = rom_folder / "rom.img";
	// The steps run left to right and stop at the first failure, so nothing boots without a folder
	// and a written image.
	return !rom_folder.Path().empty() && Guest_WriteRomImage(name, path, header) && BootTos(path);
}

bool GuestMachine::BootTos(const std::string &tos_path)
{
	snprintf(Config.Rom.szTosImageFileName, sizeof Config.Rom.szTosImageFileName, "%s", tos_path.c_str());
	return Boot();
}

bool GuestMachine::Boot()
{
	// The random source as at start-up (the program seeds it once from the
	// time): reply delays and wake-up states are the same whichever tests
	// ran before.
	HostRandom_Seed(0);
	Configuration_ApplySettings(false);
	// The devices' start-up, as the program's own start does it
	ACIA_Init(AciaArray, MachineClocks.AciaClock, MachineClocks.AciaClock);
	IKBD_Init();
	DSP_Init();
	M68000_Init();
	IoMem_Init();
	// A reset that reports success is not enough: the boot also fails when no TOS image was
	// loaded.
	return Reset_ColdBoot() == 0 && TosImageLoaded;
}

void GuestMachine::RunVbls(int vbls) { Main_RunVbls(vbls); }

void GuestMachine::UseCpu(int level, bool mmu, bool prefetch, bool cycle_exact)
{
	Config.System.nCpuLevel = level;
	// The FPU follows the level and replaces an earlier choice: level 3 gets none, level 4 the
	// CPU's own. A test that wants another FPU sets it after this call.
	Config.System.n_FPUType = level >= 4 ? FPU_CPU : FPU_NONE;
	Config.System.bAddressSpace24 = false;
	Config.System.bMMU = mmu;
	Config.System.bCompatibleCpu = prefetch;
	Config.System.bCycleExactCpu = cycle_exact;
}

uint8_t GuestMachine::ReadByte(uint32_t address) const { return STMemory_ReadByte(address); }
uint16_t GuestMachine::ReadWord(uint32_t address) const { return STMemory_ReadWord(address); }
uint32_t GuestMachine::ReadLong(uint32_t address) const { return STMemory_ReadLong(address); }
