/*
 * Builds just enough of a booted machine in RAM for the GEMDOS layer to be called directly, with
 * no CPU running. The constructor saves the global state it changes, points drive C: at a scratch
 * folder and lays out the system variables; Map then attaches the drive, and Call stacks a trap's
 * parameters, runs the handler and reads the outcome from the condition codes.
 */
#include "support/gemdosbench.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "memory.h"
#include "stmemory.h"
#include "tos.h"
#include "storage/gemdos.h"
#include "support/testdata.h"

namespace {
constexpr uint32_t OS_HEADER = 0x1000;   // in RAM: the header's long at 0x28 names the process variable
constexpr uint32_t PROCESS_VAR = 0x2000; // holds the current basepage
} // namespace

GemdosBench::GemdosBench(const std::string &name)
    : saved_config(Config), saved_regs(regs), saved_flags(regflags), saved_cpu(current_cpu_config),
      saved_traces(TraceFlags), saved_version(TosImageVersion), saved_level(TextLogLevel)
{
	base = TestData_ScratchDir(name);
	root = base + "/st";
	std::filesystem::create_directory(root);
	TraceFlags = 0;
	TextLogLevel = LOG_WARN;
	Config.System.bAddressSpace24 = true;
	Config.HardDisk.bUseHardDiskDirectory = true;
	Config.HardDisk.nGemdosDrive = 0;
	Config.HardDisk.nGemdosCase = 0;
	Config.HardDisk.nWriteProtection = 0;
	Config.HardDisk.bFilenameConversion = false;
	snprintf(Config.HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", root.c_str());
	current_cpu_config.cpu_level = 0;
	Memory_InitMap(0x80000, 0, 0xFC0000);
	std::memset(AtariMemory, 0, 0x80000);
	TosImageVersion = 0x0206;
	// The current process is found through a chain of longs: 0x4F2 holds 0x1000, 0x1028 holds
	// 0x2000, and 0x2000 holds the basepage, 0x30000 at first.
	STMemory_WriteLong(0x4F2, OS_HEADER);
	STMemory_WriteLong(OS_HEADER + 0x28, PROCESS_VAR);
	SetBasepage(BASEPAGE, 0);
	STMemory_WriteLong(0x84, 0x00FC1234); // TOS's own trap #1
	regs = CpuRegFile{};
	regs.sr = 0x2700;
	regs.isp = FRAME;
	// Spreads the SR value into the separate flag fields, so it must follow the write of regs.sr:
	// supervisor mode, interrupt mask 7.
	m68k_unpack_sr();
	GemDOS_UnInitDrives();
	GemDOS_Init();
}

GemdosBench::~GemdosBench()
{
	GemDOS_UnInitDrives();
	GemDOS_Init();
	Config = saved_config;
	regs = saved_regs;
	regflags = saved_flags;
	current_cpu_config = saved_cpu;
	TraceFlags = saved_traces;
	TosImageVersion = saved_version;
	TextLogLevel = saved_level;
}

void GemdosBench::Map()
{
	GemDOS_InitDrives();
	GemDOS_Reset();
	Gemdos_Boot();
	// Drives count from A: as 0, so 2 is C:. It is set last, after the reset and boot calls.
	GemdosCurrentDrive = 2;
}

void GemdosBench::SetBasepage(uint32_t basepage, uint32_t parent)
{
	STMemory_WriteLong(PROCESS_VAR, basepage);
	STMemory_WriteLong(basepage + 0x20, DTA);
	STMemory_WriteLong(basepage + 0x24, parent);
}

GemdosBench::Result GemdosBench::Call(uint16_t number, std::initializer_list<TrapArg> args)
{
	GemdosCall_Stack(number, args, USER_SP, FRAME, UNTOUCHED);
	// Cleared so that a flag seen afterwards was set by the handler. Z means the call was served,
	// V that a program is to be loaded, and neither that the call is left to TOS; Z is tested
	// first.
	regflags.nzvc = 0;
	GemDOS_OpCode();
	Out out = Out::Tos;
	if (regflags.nzvc & CCR_NZVC_Z)
		out = Out::Served;
	else if (regflags.nzvc & CCR_NZVC_V)
		out = Out::Load;
	return {out, static_cast<int32_t>(m68k_dreg(0))};
}

uint32_t GemdosBench::Text(const std::string &text)
{
	const uint32_t address = next_text;
	for (size_t i = 0; i < text.size(); i++)
		STMemory_WriteByte(address + static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]));
	STMemory_WriteByte(address + static_cast<uint32_t>(text.size()), 0);
	// Counts the NUL and rounds up to an even address: lengths 2 and 3 both advance by 4, length 4
	// by 6.
	next_text += static_cast<uint32_t>(text.size() + 2) & ~1u;
	return address;
}

void GemdosBench::MakeDir(const std::string &relative) { std::filesystem::create_directories(base + "/" + relative); }

void GemdosBench::WriteFile(const std::string &relative, const std::string &content)
{
	std::ofstream(base + "/" + relative, std::ios::binary) << content;
}

std::string GemdosBench::ReadFile(const std::string &relative) const
{
	std::ifstream in(base + "/" + relative, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool GemdosBench::Exists(const std::string &relative) const
{
	std::error_code ec;
	// The link itself is looked at, not its target, so a dangling symbolic link counts as
	// existing.
	return std::filesystem::exists(std::filesystem::symlink_status(base + "/" + relative, ec));
}
