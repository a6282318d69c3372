// Runs 68000 test programs of tests/guest on the emulated machine, headless
// and without frame pacing.
//
// Two kinds of program are assembled at build time:
// - NAME_rom.s is linked at 0xE00030 and becomes the reset code of a small
//   ROM image (no TOS): it runs in supervisor mode straight after the cold
//   reset and reports through RAM, which the test reads back.
// - NAME_prg.s is a GEMDOS program written position-independent; it is
//   given a program header with no relocations and put into a folder or a
//   disk image, where TOS starts it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "configuration.h"
#include "support/tempfolder.h"
#include "support/tosimage.h"

// The assembled bytes of tests/guest/NAME.s (empty when missing).
std::vector<uint8_t> Guest_Binary(const std::string &name);
// A GEMDOS executable of the assembled NAME_prg.s: header, text, no fixups.
std::vector<uint8_t> Guest_Program(const std::string &name);
// The "NAME=value" lines of a guest program's result file (the first of
// each name; a CR before the line end is dropped).
std::map<std::string, std::string> Guest_ResultLines(const std::vector<uint8_t> &bytes);
// Writes bytes to a file; false on failure.
bool Guest_WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
// Writes a guest program as AUTO/`file` of the host folder `root` (the
// folders made as needed); false when `program` is empty (the program was
// not assembled) or cannot be written.
bool Guest_WriteAutoProgram(const std::string &root, const std::string &file, const std::vector<uint8_t> &program);
// What the header of a test ROM image tells the TOS loader: EmuTOS (the
// machine and the image are left as they are), or TOS 2.06 (the loader
// fits the machine to it and applies its TOS 2.06 patches).
enum class RomHeader { EmuTos, Tos206 };
// Writes a ROM image whose reset code is the assembled NAME_rom.s, 256 KB
// or, for a longer program, 512 KB or 1 MB; false when the program is
// missing or does not fit.
bool Guest_WriteRomImage(const std::string &name, const std::string &path, RomHeader header = RomHeader::EmuTos);

// One emulated machine for a test. The constructor keeps the configuration,
// the loaded-TOS record and the log's settings; the destructor puts them
// back. The log goes to standard error at the default level, as in a run
// of the program.
class GuestMachine {
public:
	GuestMachine();
	~GuestMachine();

	// Configuration of the next boot (defaults with fast forward on); change it
	// before calling a Boot function.
	ConfigParams &Cfg() { return Config; }

	// The host folder `root` as GEMDOS drive C: for the next boot.
	void UseHostDrive(const std::string &root);
	// The CPU of the next boot: its level (the 68040 and 68060 with their
	// own FPU, none below), its MMU and its mode, with 32-bit addresses.
	void UseCpu(int level, bool mmu, bool prefetch, bool cycle_exact);
	// Cold-boots the machine with a ROM whose reset code is NAME_rom.s.
	bool BootRom(const std::string &name, RomHeader header = RomHeader::EmuTos);
	// Cold-boots the machine with the TOS image at `tos_path`.
	bool BootTos(const std::string &tos_path);
	// Runs until `vbls` frames have been paced (the frame event counts them).
	void RunVbls(int vbls);

	uint8_t ReadByte(uint32_t address) const;
	uint16_t ReadWord(uint32_t address) const;
	uint32_t ReadLong(uint32_t address) const;

private:
	bool Boot();
	FILE *saved_log_file;
	int saved_log_level;
	ConfigParams saved_config;
	SavedTosImage saved_image;
	TempFolder rom_folder{"guest-rom"}; // the ROM image of BootRom, kept for resets
};
