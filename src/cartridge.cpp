// The cartridge ROM area: a cartridge image from a file or the built-in
// program, and the hook opcodes that program executes.
#include "cartridge.h"

#include <cstdlib>
#include <cstring>

#include "configuration.h"
#include "file.h"
#include "glue.h"
#include "log.h"
#include "memory.h"
#include "tos.h"
#include "cpu/handlertable.h"

#include "cartridge_program.h"

int CartridgeUseBuiltin = 0;

namespace {

// The built-in program keeps the layout the emulator and TOS rely on.
static_assert(sizeof(cartridge_program) == 14724, "the built-in program is 0x3984 bytes");
constexpr uint32_t ProgramLong(uint32_t offset)
{
	return uint32_t{cartridge_program[offset]} << 24 | uint32_t{cartridge_program[offset + 1]} << 16 |
	       uint32_t{cartridge_program[offset + 2]} << 8 | cartridge_program[offset + 3];
}
constexpr uint32_t ProgramWord(uint32_t offset)
{
	return uint32_t{cartridge_program[offset]} << 8 | cartridge_program[offset + 1];
}
static_assert(ProgramLong(0x00) == 0xABCDEF42, "cartridge mark");
static_assert(ProgramLong(0x08) == 0x08FA02E0, "init routine before the disk boot");
static_assert(ProgramLong(0x0C) == 0xFA02E6, "run routine");
static_assert(ProgramWord(0x28) == 0x000C, "VDI hook at 0xFA0028");
static_assert(ProgramWord(0x2A) == 0x0008, "GEMDOS handler at 0xFA002A starts with its hook");
static_assert(ProgramWord(0x2E0) == 0xA000 && ProgramWord(0x2E2) == 0x000A && ProgramWord(0x2E4) == 0x4E75,
              "init routine: Line-A init, SYSINIT, RTS");

// A cartridge file of 128 KB plus this header loads without the header.
constexpr long CARTRIDGE_FILE_HEADER = 4;
constexpr long CARTRIDGE_FILE_MIN = 40;

constexpr uint16_t TOS_VERSION_MIN = 0x0100; // a 16 KB image of version 0 has no cartridge support

// The trace flags whose output needs the built-in program
constexpr uint64_t OS_CALL_TRACES = TRACE_OS_GEMDOS | TRACE_OS_VDI | TRACE_OS_AES | TRACE_OS_BASE;

constexpr uint32_t OPCODE_ILLEGAL = 0x4AFC;

uint8_t *Area() { return AtariMemory + CARTRIDGE_START; }

void LoadImageFile(const char *path)
{
	long size = 0;
	// A file more than a byte bigger than the area and its header is refused
	// before it is read (one byte more still reads, to be told its size is
	// illegal).
	uint8_t *data = File_ReadAll(path, &size, nullptr, CARTRIDGE_SIZE + CARTRIDGE_FILE_HEADER + 1);
	if (data == nullptr) {
		Log_Print(LOG_ERROR, "Failed to load '%s'.\n", path);
		return;
	}
	const long area = static_cast<long>(CARTRIDGE_SIZE);
	if (size < CARTRIDGE_FILE_MIN || (size > area && size != area + CARTRIDGE_FILE_HEADER)) {
		Log_Print(LOG_ERROR, "Cartridge file '%s' has illegal size.\n", path);
	} else if (size == area + CARTRIDGE_FILE_HEADER) {
		std::memcpy(Area(), data + CARTRIDGE_FILE_HEADER, CARTRIDGE_SIZE);
	} else {
		std::memcpy(Area(), data, static_cast<size_t>(size));
	}
	free(data);
}

} // namespace

void Cartridge_Load()
{
	std::memset(Area(), 0xFF, CARTRIDGE_SIZE);

	const bool vdi_mode = TOS_ExtVdiActive();
	const bool hard_disk_directory = Config.HardDisk.bUseHardDiskDirectory;
	const bool os_call_traces = LOG_TRACE_LEVEL(OS_CALL_TRACES);
	const char *image = Config.Rom.szCartridgeImageFileName;

	if (image[0] != '\0') {
		if (vdi_mode)
			Log_Print(LOG_WARN, "Cartridge can't be used together with extended VDI resolution!\n");
		if (hard_disk_directory)
			Log_Print(LOG_WARN, "Cartridge can't be used together with GEMDOS hard disk emulation!\n");
		if (os_call_traces)
			Log_Print(LOG_WARN, "Cartridge can't be used together with GEMDOS/VDI/AES tracing!\n");
	}

	CartridgeUseBuiltin = 0;
	if ((vdi_mode || hard_disk_directory || os_call_traces) && TosImageVersion >= TOS_VERSION_MIN) {
		std::memcpy(Area(), cartridge_program, sizeof(cartridge_program));
		CartridgeUseBuiltin = 1;
		return;
	}
	if (image[0] != '\0')
		LoadImageFile(image);
}

void Cartridge_InstallHooks()
{
	const cpuop_func illegal = opcode_handler_table[OPCODE_ILLEGAL];
	const bool builtin = CartridgeUseBuiltin != 0;
	const bool natfeats = Config.Log.bNatFeats;
	opcode_handler_table[GLUE_OPCODE_GEMDOS] = builtin ? Glue_OpGemdos : illegal;
	opcode_handler_table[GLUE_OPCODE_SYSINIT] = builtin ? Glue_OpSysInit : illegal;
	opcode_handler_table[GLUE_OPCODE_VDI] = builtin ? Glue_OpVdi : illegal;
	opcode_handler_table[GLUE_OPCODE_NATFEATS_ID] = natfeats ? Glue_OpNatFeatsId : illegal;
	opcode_handler_table[GLUE_OPCODE_NATFEATS_CALL] = natfeats ? Glue_OpNatFeatsCall : illegal;
	// A later selection of the handler tables rebuilds every slot: enter
	// the hooks again after it.
	m68k_post_select_hook = Cartridge_InstallHooks;
}
