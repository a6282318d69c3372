// TOS image loading and patching: the ROM image is read at every cold reset,
// checked, the machine fitted to it, placed and patched so that it runs under
// emulation; the system variables follow, and an autostart program gets a
// virtual desktop INF file.
#include "tos.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "clockstimings.h"
#include "configuration.h"
#include "file.h"
#include "iomem.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "str.h"
#include "storage/hdc.h"
#include "dsp/dsp.h"
#include "video/video.h"

uint16_t TosImageVersion;
uint32_t TosImageAddress;
uint32_t TosImageSize;
bool TosImageIsEmuTos;
bool TosImageIsRamTos;
bool TosImageLoaded;
int DriveCount = 2;

namespace {

// Header fields (big-endian offsets into the image)
constexpr uint32_t HEADER_VERSION = 0x02;
constexpr uint32_t HEADER_ADDRESS = 0x08;
constexpr uint32_t HEADER_COUNTRY = 0x1C; // bit 0: PAL, bits 1-15: country code
constexpr uint32_t HEADER_EMUTOS = 0x2C;
constexpr uint32_t HEADER_SIZE = 0x30;    // bytes the header fields above need

constexpr uint32_t EMUTOS_MARK = 0x45544F53; // "ETOS"
constexpr uint32_t RAMTOS_MARK = 0x46FC2700; // move.w #$2700,sr: a RAM TOS loader
constexpr uint32_t RAMTOS_SHORT_MARK = 0x602E0492; // a 4.92 image right after a 0x22-byte header
constexpr uint32_t RAMTOS_SHORT_HEADER = 0x22;
constexpr uint32_t RAMTOS_LONG_HEADER = 0x100;

constexpr uint32_t ROM_FC0000 = 0xFC0000;
constexpr uint32_t ROM_E00000 = 0xE00000;
constexpr uint32_t ROM_AREA_SIZE = 0x200000; // ROM, IDE window, cartridge and I/O image
constexpr uint32_t TOS_16K_SIZE = 0x4000;    // the version 0 boot ROM
constexpr uint32_t TOS_FC0000_MAX = 0x38000; // 0xFC0000-0xFF7FFF, below the I/O page
constexpr uint32_t TOS_MAX = 0x100000;

/*-----------------------------------------------------------------------*/
/* Patches */

// When a patch may be applied
enum PatchCondition : uint32_t {
	TP_ALWAYS = 0,
	TP_FASTBOOT_NO_HD = 1, // fast boot on, no ACSI/SCSI or IDE master image
	TP_ST_ONLY = 2,        // ST and Mega ST
	TP_NO_030_MMU = 3,     // not with the MMU of a 68030
	TP_68060 = 4,          // only with a 68060
};

struct TosPatch {
	uint16_t version;     // TOS version the row applies to
	int16_t country;      // country code, -1 for any
	const char *name;     // printed in the log
	uint32_t condition;   // PatchCondition
	uint32_t address;     // emulated address of the patch
	uint32_t expected;    // long that must be there before patching
	uint32_t size;        // bytes written
	const uint8_t *bytes; // the new bytes
};

constexpr uint8_t Nops[32] = { // NOP x 16
	0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71,
	0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71, 0x4E, 0x71,
};
constexpr uint8_t AddaLD1A1[] = {0xD3, 0xC1};              // adda.l d1,a1 in place of adda.w
constexpr uint8_t BraShort[] = {0x60};                     // the branch condition becomes "always"
constexpr uint8_t BraPlus98[] = {0x60, 0x00, 0x00, 0x98};  // jump over the ROM checksum loop
constexpr uint8_t BraPlusB0[] = {0x60, 0x00, 0x00, 0xB0};
constexpr uint8_t BraPlus94[] = {0x60, 0x00, 0x00, 0x94};
// The 68060 has no MOVEP: clear the bytes one by one instead.
constexpr uint8_t MovepClear060[] = {
	0x70, 0x0C, 0x42, 0x30, 0x08, 0x00, 0x55, 0x40, 0x4A, 0x40, 0x66, 0xF6,
};
constexpr uint8_t MfpSetup060[] = {
	0x41, 0xF8, 0xFA, 0x26, 0x20, 0xFC, 0x00, 0x00, 0x00, 0x88, 0x20, 0xBC, 0x00, 0x01, 0x00, 0x05, 0x4A, 0x38, 0x0A, 0x87,
};
constexpr uint8_t JsrMovepRead060[] = {0x4E, 0xB9, 0x00, 0xE7, 0xF0, 0x00, 0x4E, 0x71}; // jsr $E7F000; nop
// At 0xE7F000, in the free end of the ROM: the MOVEP.L read done byte by byte.
constexpr uint8_t MovepRead060[] = {
	0x00, 0x7C, 0x07, 0x00, 0x1E, 0x2A, 0x00, 0x28, 0xE1, 0x4F, 0x1E, 0x2A, 0x00, 0x2A, 0x48, 0x47,
	0x1E, 0x2A, 0x00, 0x2C, 0xE1, 0x4F, 0x1E, 0x2A, 0x00, 0x2E, 0x4E, 0x75,
};
constexpr uint8_t JsrTtRamFalcon[] = {0x4E, 0xB9, 0x00, 0xE7, 0xF1, 0x00}; // jsr $E7F100
// At 0xE7F100: hands the TT RAM above 0x01000000 to GEMDOS (Maddalt) when
// ramtop says there is some, then goes on where the ROM left off.
constexpr uint8_t TtRamFalcon[] = {
	0x20, 0x38, 0x05, 0xA4, 0x67, 0x18, 0x04, 0x80, 0x01, 0x00, 0x00, 0x00, 0x2F, 0x00,
	0x2F, 0x3C, 0x01, 0x00, 0x00, 0x00, 0x3F, 0x3C, 0x00, 0x14, 0x4E, 0x41, 0x4F, 0xEF,
	0x00, 0x0A, 0x70, 0x03, 0x4E, 0xF9, 0x00, 0xE0, 0x0B, 0xD2,
};

constexpr const char *DMA_BOOT = "boot from DMA bus";
constexpr const char *BIG_MOUSE = "big resolutions mouse driver";
constexpr const char *NO_STE_HW = "disable STE hardware access";
constexpr const char *ROM_CRC = "ROM checksum";
constexpr const char *NO_PMMU = "disable PMMU access";
constexpr const char *CPU_060 = "replace code for 68060";
constexpr const char *FALCON_TT_RAM = "enable extra TT RAM on Falcon";

// One row per patch site; a row with version 0 ends the table.
constexpr std::array<TosPatch, 69> TosPatchTable = {{
	{0x0100, -1, DMA_BOOT,  TP_FASTBOOT_NO_HD, 0xFC03D6, 0x610000D0, 4,  Nops},
	{0x0102, -1, DMA_BOOT,  TP_FASTBOOT_NO_HD, 0xFC0472, 0x610000E4, 4,  Nops},
	{0x0102, 0,  BIG_MOUSE, TP_ALWAYS,         0xFD0030, 0xD2C147F9, 2,  AddaLD1A1},
	{0x0102, 1,  BIG_MOUSE, TP_ALWAYS,         0xFD008A, 0xD2C147F9, 2,  AddaLD1A1},
	{0x0102, 2,  BIG_MOUSE, TP_ALWAYS,         0xFD00A8, 0xD2C147F9, 2,  AddaLD1A1},
	{0x0102, 3,  BIG_MOUSE, TP_ALWAYS,         0xFD0030, 0xD2C147F9, 2,  AddaLD1A1},
	{0x0102, 6,  BIG_MOUSE, TP_ALWAYS,         0xFCFEF0, 0xD2C147F9, 2,  AddaLD1A1},
	{0x0102, 8,  BIG_MOUSE, TP_ALWAYS,         0xFCFEFE, 0xD2C147F9, 2,  AddaLD1A1},
	{0x0104, -1, DMA_BOOT,  TP_FASTBOOT_NO_HD, 0xFC0466, 0x610000E4, 4,  Nops},
	{0x0106, -1, DMA_BOOT,  TP_FASTBOOT_NO_HD, 0xE00576, 0x610000E4, 4,  Nops},
	{0x0162, -1, DMA_BOOT,  TP_FASTBOOT_NO_HD, 0xE00576, 0x610000E4, 4,  Nops},
	{0x0205, -1, DMA_BOOT,  TP_FASTBOOT_NO_HD, 0xE006AE, 0x610000E4, 4,  Nops},
	{0x0205, -1, NO_STE_HW, TP_ST_ONLY,        0xE00096, 0x42788900, 4,  Nops},
	{0x0205, -1, NO_STE_HW, TP_ST_ONLY,        0xE0009E, 0x31D88924, 4,  Nops},
	{0x0205, -1, NO_STE_HW, TP_ST_ONLY,        0xE000A6, 0x09D10AA9, 28, Nops},
	{0x0205, -1, NO_STE_HW, TP_ST_ONLY,        0xE003A0, 0x30389200, 4,  Nops},
	{0x0205, -1, NO_STE_HW, TP_ST_ONLY,        0xE004EA, 0x61000CBC, 4,  Nops},
	{0x0205, -1, NO_STE_HW, TP_ST_ONLY,        0xE00508, 0x61000C9E, 4,  Nops},
	{0x0205, -1, NO_STE_HW, TP_ST_ONLY,        0xE007A0, 0x631E2F3C, 1,  BraShort},
	{0x0205, -1, NO_STE_HW, TP_ST_ONLY,        0xE00928, 0x10388901, 4,  Nops},
	{0x0205, -1, NO_STE_HW, TP_ST_ONLY,        0xE00944, 0xB0388901, 4,  Nops},
	{0x0205, -1, NO_STE_HW, TP_ST_ONLY,        0xE00950, 0x67024601, 1,  BraShort},
	{0x0205, -1, NO_STE_HW, TP_ST_ONLY,        0xE00968, 0x61000722, 4,  Nops},
	{0x0205, -1, NO_STE_HW, TP_ST_ONLY,        0xE00CF2, 0x1038820D, 4,  Nops},
	{0x0205, -1, NO_STE_HW, TP_ST_ONLY,        0xE00E00, 0x1038820D, 4,  Nops},
	{0x0205, 0,  NO_STE_HW, TP_ST_ONLY,        0xE03038, 0x31C0860E, 4,  Nops},
	{0x0205, 0,  NO_STE_HW, TP_ST_ONLY,        0xE034A8, 0x31C0860E, 4,  Nops},
	{0x0205, 0,  NO_STE_HW, TP_ST_ONLY,        0xE034F6, 0x31E90002, 6,  Nops},
	{0x0206, -1, ROM_CRC,   TP_ALWAYS,         0xE007FA, 0x2E3C0001, 4,  BraPlus98},
	{0x0206, -1, DMA_BOOT,  TP_FASTBOOT_NO_HD, 0xE00898, 0x610000E0, 4,  Nops},
	{0x0306, -1, ROM_CRC,   TP_ALWAYS,         0xE007D4, 0x2E3C0001, 4,  BraPlusB0},
	{0x0306, -1, NO_PMMU,   TP_NO_030_MMU,     0xE00068, 0xF0394000, 24, Nops},
	{0x0306, -1, NO_PMMU,   TP_NO_030_MMU,     0xE01702, 0xF0394C00, 32, Nops},
	{0x0306, -1, CPU_060,   TP_68060,          0xE024DC, 0x01C80000, 12, MovepClear060},
	{0x0306, -1, CPU_060,   TP_68060,          0xE024FA, 0x01C80000, 12, MovepClear060},
	{0x0400, -1, NO_PMMU,   TP_NO_030_MMU,     0xE00064, 0xF0394000, 24, Nops},
	{0x0400, -1, NO_PMMU,   TP_NO_030_MMU,     0xE0148A, 0xF0394C00, 32, Nops},
	{0x0400, -1, NO_PMMU,   TP_NO_030_MMU,     0xE03948, 0xF0394000, 24, Nops},
	{0x0400, -1, ROM_CRC,   TP_ALWAYS,         0xE00686, 0x2E3C0007, 4,  BraPlus94},
	{0x0400, -1, CPU_060,   TP_68060,          0xE0258A, 0x01C80000, 12, MovepClear060},
	{0x0400, -1, CPU_060,   TP_68060,          0xE025DA, 0x41F8FA01, 20, MfpSetup060},
	{0x0401, -1, NO_PMMU,   TP_NO_030_MMU,     0xE0006A, 0xF0394000, 24, Nops},
	{0x0401, -1, NO_PMMU,   TP_NO_030_MMU,     0xE014A8, 0xF0394C00, 32, Nops},
	{0x0401, -1, NO_PMMU,   TP_NO_030_MMU,     0xE03946, 0xF0394000, 24, Nops},
	{0x0401, -1, ROM_CRC,   TP_ALWAYS,         0xE006A6, 0x2E3C0007, 4,  BraPlus94},
	{0x0401, -1, CPU_060,   TP_68060,          0xE02588, 0x01C80000, 12, MovepClear060},
	{0x0401, -1, CPU_060,   TP_68060,          0xE025D8, 0x41F8FA01, 20, MfpSetup060},
	{0x0402, -1, NO_PMMU,   TP_NO_030_MMU,     0xE0006A, 0xF0394000, 24, Nops},
	{0x0402, -1, NO_PMMU,   TP_NO_030_MMU,     0xE014A8, 0xF0394C00, 32, Nops},
	{0x0402, -1, NO_PMMU,   TP_NO_030_MMU,     0xE03946, 0xF0394000, 24, Nops},
	{0x0402, -1, ROM_CRC,   TP_ALWAYS,         0xE006A6, 0x2E3C0007, 4,  BraPlus94},
	{0x0402, -1, CPU_060,   TP_68060,          0xE02588, 0x01C80000, 12, MovepClear060},
	{0x0402, -1, CPU_060,   TP_68060,          0xE025D8, 0x41F8FA01, 20, MfpSetup060},
	{0x0404, -1, NO_PMMU,   TP_NO_030_MMU,     0xE0006A, 0xF0394000, 24, Nops},
	{0x0404, -1, NO_PMMU,   TP_NO_030_MMU,     0xE014E6, 0xF0394C00, 32, Nops},
	{0x0404, -1, NO_PMMU,   TP_NO_030_MMU,     0xE039A0, 0xF0394000, 24, Nops},
	{0x0404, -1, ROM_CRC,   TP_ALWAYS,         0xE006B0, 0x2E3C0007, 4,  BraPlus94},
	{0x0404, -1, DMA_BOOT,  TP_ALWAYS,         0xE01C9E, 0x62FC31FC, 2,  Nops},
	{0x0404, -1, DMA_BOOT,  TP_ALWAYS,         0xE01CB2, 0x62FC31FC, 2,  Nops},
	{0x0404, -1, CPU_060,   TP_68060,          0xE025E2, 0x01C80000, 12, MovepClear060},
	{0x0404, -1, CPU_060,   TP_68060,          0xE02632, 0x41F8FA01, 20, MfpSetup060},
	{0x0404, -1, CPU_060,   TP_68060,          0xE02B1E, 0x007C0700, 8,  JsrMovepRead060},
	{0x0404, -1, CPU_060,   TP_68060,          0xE7F000, 0xFFFFFFFF, 28, MovepRead060},
	{0x0404, -1, FALCON_TT_RAM, TP_ALWAYS,     0xE0096E, 0x70036100, 6,  JsrTtRamFalcon},
	{0x0404, -1, FALCON_TT_RAM, TP_ALWAYS,     0xE7F100, 0xFFFFFFFF, 38, TtRamFalcon},
	{0x0492, -1, NO_PMMU,   TP_NO_030_MMU,     0x00F946, 0xF0394000, 24, Nops},
	{0x0492, -1, NO_PMMU,   TP_NO_030_MMU,     0x01097A, 0xF0394C00, 32, Nops},
	{0x0492, -1, NO_PMMU,   TP_NO_030_MMU,     0x012E04, 0xF0394000, 24, Nops},
	{0, 0, nullptr, 0, 0, 0, 0, nullptr},
}};
static_assert(TosPatchTable.back().version == 0, "the patch table ends with a version 0 row");

bool PatchConditionHolds(uint32_t condition)
{
	const ConfigSystem &sys = Config.System;
	switch (condition) {
	case TP_ALWAYS:
		return true;
	case TP_FASTBOOT_NO_HD:
		// Skipping the DMA bus scan saves seconds, but a hard disk there
		// must still be found.
		return sys.bFastBoot && !AcsiActive &&
		       !(Config.HardDisk.bUseIdeMasterHardDiskImage && Config.HardDisk.szIdeMasterHardDiskImage[0] != '\0');
	case TP_ST_ONLY:
		return sys.nModelType == MACHINE_ST || sys.nModelType == MACHINE_MEGA_ST;
	case TP_NO_030_MMU:
		return !(sys.bMMU && sys.nCpuLevel == 3);
	case TP_68060:
		return sys.nCpuLevel > 4;
	default:
		return false;
	}
}

void PatchImage(int country)
{
	if (!Config.Rom.bPatchTos || TosImageIsEmuTos) {
		Log_Print(LOG_DEBUG, "Skipped TOS patches.\n");
		return;
	}
	if (TosImageIsRamTos && TosImageVersion != 0x0492) {
		Log_Print(LOG_DEBUG, "Detected RAM TOS image, skipping TOS patches.\n");
		return;
	}
	int applied = 0;
	int failed = 0;
	for (const TosPatch &patch : TosPatchTable) {
		if (patch.version == 0)
			break;
		if (patch.version != TosImageVersion || (patch.country != -1 && patch.country != country))
			continue;
		// A different ROM build of the same version has other code here.
		const uint32_t found = STMemory_ReadLong(patch.address);
		if (found != patch.expected) {
			Log_Print(LOG_DEBUG, "Failed to apply TOS patch '%s' at %x (expected %x, found %x).\n", patch.name,
			          patch.address, patch.expected, found);
			failed++;
			continue;
		}
		if (!PatchConditionHolds(patch.condition)) {
			Log_Print(LOG_DEBUG, "Skipped patch '%s'.\n", patch.name);
			continue;
		}
		Log_Print(LOG_DEBUG, "Applying TOS patch '%s'.\n", patch.name);
		for (uint32_t i = 0; i < patch.size; i++)
			STMemory_WriteByte(patch.address + i, patch.bytes[i]);
		applied++;
	}
	Log_Print(LOG_DEBUG, "Applied %i TOS patches, %i patches failed.\n", applied, failed);
}

/*-----------------------------------------------------------------------*/
/* Fitting the machine to the image */

void SwitchMachine(int machine, const char *text)
{
	ConfigSystem &sys = Config.System;
	Log_AlertDlg(LOG_ERROR, "%s", text);
	IoMem_UnInit();
	sys.nModelType = machine;
	ClocksTimings_SetMachine(machine);
	Video_SetSystemTimings(machine, sys.VideoTiming);
	if (machine == MACHINE_FALCON) {
		sys.nDSPType = DSP_TYPE_EMU;
		DSP_Enable();
	}
	IoMem_Init();
	switch (machine) {
	case MACHINE_TT:
		sys.nCpuFreq = 32;
		sys.nCpuLevel = 3;
		break;
	case MACHINE_FALCON:
		sys.nCpuFreq = 16;
		sys.nCpuLevel = 3;
		break;
	default:
		sys.nCpuFreq = 8;
		sys.nCpuLevel = 0;
		break;
	}
	if (machine == MACHINE_TT) {
		sys.n_FPUType = FPU_68882;
		sys.bFpuCompatFlag = true;
	} else {
		sys.n_FPUType = FPU_NONE;
		sys.bFpuCompatFlag = false;
	}
	// TOS before 2.00 knows nothing beyond 24 address lines.
	if (TosImageVersion < 0x0200) {
		sys.bAddressSpace24 = true;
		sys.bMMU = false;
	}
	M68000_ApplyCpuConfig();
}

void FitMachineToImage()
{
	ConfigSystem &sys = Config.System;
	const uint16_t v = TosImageVersion;
	const int model = sys.nModelType;
	const int level = sys.nCpuLevel;
	const int fpu = sys.n_FPUType;
	const bool is_ste = model == MACHINE_STE || model == MACHINE_MEGA_STE;
	const bool is_st = model == MACHINE_ST || model == MACHINE_MEGA_ST;
	int target = -1;           // machine to switch to, -1 for none
	const char *why = nullptr; // the alert that tells the user

	if ((v == 0x0106 || v == 0x0162) && (!is_ste || (level > 0 && v == 0x0162))) {
		target = MACHINE_STE;
		why = "TOS versions 1.06 and 1.62 are for Atari STE only.\n ==> Switching to STE mode now.\n";
	} else if ((v & 0x0F00) == 0x0300) {
		if (model != MACHINE_TT) {
			target = MACHINE_TT;
			why = "TOS versions 3.0x are for Atari TT only.\n ==> Switching to TT mode now.\n";
		} else if (fpu == FPU_NONE || level <= 1) {
			Log_AlertDlg(LOG_ERROR, "TOS versions 3.0x require a CPU >= 68020 with FPU.\n"
			                        " ==> Switching to 68030 mode with FPU now.\n");
			sys.nCpuLevel = 3;
			sys.n_FPUType = FPU_68882;
		}
	} else if ((v & 0x0F00) == 0x0400) {
		if (model != MACHINE_FALCON) {
			target = MACHINE_FALCON;
			why = "TOS versions 4.x are for Atari Falcon only.\n ==> Switching to Falcon mode now.\n";
		} else if (level <= 1) {
			Log_AlertDlg(LOG_ERROR, "TOS versions 4.x require a CPU >= 68020.\n"
			                        " ==> Switching to 68020 mode now.\n");
			sys.nCpuLevel = 2;
		}
	} else if (v <= 0x0104 && (level > 0 || !is_st)) {
		target = MACHINE_ST;
		why = "TOS versions <= 1.4 work only in\nST mode and with a 68000 CPU.\n"
		      " ==> Switching to ST mode with 68000 now.\n";
	} else if ((v >= 0x0105 && v <= 0x02FF && model == MACHINE_FALCON) ||
	           (v >= 0x0105 && v <= 0x01FF && model == MACHINE_TT)) {
		target = MACHINE_STE;
		why = "This TOS version does not work in TT/Falcon mode.\n ==> Switching to STE mode now.\n";
	}
	if (target >= 0)
		SwitchMachine(target, why);
	else if (sys.nCpuLevel != level || sys.n_FPUType != fpu)
		M68000_ApplyCpuConfig(); // a correction of the CPU alone

	if (v <= 0x0103 && Config.HardDisk.bUseHardDiskDirectory)
		Log_AlertDlg(LOG_ERROR, "Please use at least TOS v1.04 for the HD directory emulation (all required GEMDOS "
		                        "functionality isn't completely emulated for this TOS version).");
	if (sys.nModelType == MACHINE_FALCON && TOS_ExtVdiActive())
		Log_AlertDlg(LOG_ERROR, "Please use EmuTOS for proper VDI results in Falcon mode (TOS 4 doesn't fully "
		                        "support VDI).");
}

// 24 address lines for a 68000/68010 and for TOS before 3.00; TT RAM wants
// 32. The TT, and a Falcon with a 68040 or 68060 (which have no 24-bit
// mode: their fast RAM is there only with all 32 lines), are switched to
// 32 bits for it; a Falcon's 68030 keeps the user's choice of 24 bits and
// then has no TT RAM.
void FitAddressing()
{
	ConfigSystem &sys = Config.System;
	if (sys.nCpuLevel <= 1 || (TosImageVersion < 0x0300 && !TosImageIsEmuTos)) {
		sys.bAddressSpace24 = true;
		M68000_ApplyCpuConfig();
	} else if (Config.Memory.nTTRamSize != 0 && sys.bAddressSpace24) {
		if (sys.nModelType == MACHINE_TT || (sys.nModelType == MACHINE_FALCON && sys.nCpuLevel >= 4)) {
			Log_AlertDlg(LOG_ERROR, "Enabling 32-bit addressing for TT-RAM access.\n"
			                        "This can cause issues in some programs!\n");
			sys.bAddressSpace24 = false;
			M68000_ApplyCpuConfig();
		} else if (sys.nModelType == MACHINE_FALCON) {
			Log_AlertDlg(LOG_ERROR, "You need to disable 24-bit addressing to use TT-RAM in Falcon mode.\n");
		}
	}
}

// TT RAM in bytes for the map; a configured size the map cannot hold is
// brought into range here so that the byte count cannot overflow.
uint32_t TTRamBytes()
{
	const int megabytes = Config.Memory.nTTRamSize;
	if (megabytes <= 0)
		return 0;
	const uint64_t bytes = static_cast<uint64_t>(megabytes) << 20;
	return bytes > MEMORY_TT_RAM_MAX ? MEMORY_TT_RAM_MAX : static_cast<uint32_t>(bytes);
}

/*-----------------------------------------------------------------------*/
/* Autostart */

// Desktop INF of TOS 1.04 to 4.x; the program's name goes after the first
// backslash, on the "#Z" line that the desktop starts. The drive icons'
// number (05 here) is the one of TOS 2.00 and later; see DriveIconLine.
constexpr char InfTemplateTos[] =
	"#a000000\r\n"
	"#b001000\r\n"
	"#c7770007000600070055200505552220770557075055507703111302\r\n"
	"#d\r\n"
	"#Z 01 C:\\@\r\n"
	"#E D8 11\r\n"
	"#W 00 00 10 01 17 17 13 C:\\*.*@\r\n"
	"#W 00 00 08 0B 1D 0D 00 @\r\n"
	"#W 00 00 0A 0F 1A 09 00 @\r\n"
	"#W 00 00 0E 01 1A 09 00 @\r\n"
	"#M 00 00 05 FF A DISK A@ @\r\n"
	"#M 00 01 05 FF B DISK B@ @\r\n"
	"#M 00 02 05 FF C DISK C@ @\r\n"
	"#T 00 03 02 FF   TRASH@ @\r\n"
	"#F FF 04   @ *.*@\r\n"
	"#D FF 01   @ *.*@\r\n"
	"#P 03 04   @ *.*@\r\n"
	"#G 03 FF   *.APP@ @\r\n"
	"#G 03 FF   *.PRG@ @\r\n"
	"#P 03 FF   *.TTP@ @\r\n"
	"#F 03 04   *.TOS@ @\r\n";
static_assert(sizeof(InfTemplateTos) - 1 == 471);

// The same for the EmuTOS desktop.
constexpr char InfTemplateEmuTos[] =
	"#E 9A 07\r\n"
	"#Z 01 C:\\@\r\n"
	"#W 00 00 02 06 26 0C 08 C:\\*.*@\r\n"
	"#W 00 00 02 08 26 0C 00 @\r\n"
	"#W 00 00 02 0A 26 0C 00 @\r\n"
	"#W 00 00 02 0D 26 0C 00 @\r\n"
	"#M 00 00 01 FF A DISK A@ @\r\n"
	"#M 01 00 01 FF B DISK B@ @\r\n"
	"#M 02 00 01 FF C DISK C@ @\r\n"
	"#F FF 28 @ *.*@\r\n"
	"#D FF 02 @ *.*@\r\n"
	"#G 08 FF *.APP@ @\r\n"
	"#G 08 FF *.PRG@ @\r\n"
	"#P 08 FF *.TTP@ @\r\n"
	"#F 08 FF *.TOS@ @\r\n"
	"#T 00 03 03 FF   TRASH@ @\r\n";
static_assert(sizeof(InfTemplateEmuTos) - 1 == 357);

char AutostartProgram[13];          // TOS 8.3 name of the program; empty = none
FILE *AutostartFile;                 // the virtual INF file, null when none is served
const char *AutostartInfName = "";   // the name the desktop opens it by
int AutostartCloses;                 // closes counted so far
int AutostartClosesExpected;         // closes after which the file goes
bool AutostartElsewhereTold;         // the open of the INF name on another drive was reported

// The drive lines ("#M") of the desktop INF for this TOS: the desktop of
// TOS 1.x has no icon 05 (1.04 takes an address error drawing it, 1.62
// draws the drives blank); its drive icon is 00.
std::string DesktopInfText(const char *text, uint16_t version)
{
	std::string inf = text;
	if (version < 0x0200) {
		// "#M xx yy NN ...": NN is the icon
		for (size_t at = 0; (at = inf.find("#M ", at)) != std::string::npos; at += 3)
			inf.replace(at + 9, 2, "00");
	}
	return inf;
}

void CreateAutostartFile()
{
	if (AutostartProgram[0] == '\0')
		return;
	if (TosImageVersion < 0x0104) {
		Log_Print(LOG_WARN, "Only TOS versions >= 1.04 support autostarting!\n");
		return;
	}
	const char *inf_name;
	const char *text;
	if (TosImageIsEmuTos) {
		inf_name = "C:\\EMUDESK.INF";
		text = InfTemplateEmuTos;
	} else {
		inf_name = TosImageVersion >= 0x0200 ? "NEWDESK.INF" : "DESKTOP.INF";
		text = InfTemplateTos;
	}

	const std::string inf = TosImageIsEmuTos ? std::string(text) : DesktopInfText(text, TosImageVersion);
	FILE *fp = tmpfile();
	bool ok = fp != nullptr;
	if (ok) {
		const size_t head = inf.find('\\') + 1;
		ok = fwrite(inf.data(), 1, head, fp) == head && fputs(AutostartProgram, fp) >= 0 &&
		     fputs(inf.c_str() + head, fp) >= 0 && fflush(fp) == 0 && fseek(fp, 0, SEEK_SET) == 0;
	}
	if (!ok) {
		if (fp != nullptr)
			fclose(fp);
		Log_Print(LOG_ERROR, "Failed to create autostart file for '%s'!\n", AutostartProgram);
		return;
	}
	AutostartClosesExpected = 1;
	AutostartCloses = 0;
	AutostartElsewhereTold = false;
	AutostartFile = fp;
	AutostartInfName = inf_name;
	Log_Print(LOG_WARN, "Virtual autostart file '%s' created for '%s'.\n", inf_name, AutostartProgram);
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Loading */

bool TOS_ExtVdiActive() { return Config.Screen.bUseExtVdiResolutions; }

namespace {

// The sizes TOS ROMs come in at their address (TOS 1.0x and the 192 KB
// EmuTOS at 0xFC0000; TOS 1.06 to 4.0x and EmuTOS at 0xE00000). A file of
// another size is most likely cut short: the machine would run into
// whatever follows it.
bool RomSizeKnown(uint32_t address, uint32_t size)
{
	if (address == ROM_FC0000)
		return size == 192 * 1024;
	return size == 256 * 1024 || size == 512 * 1024 || size == 1024 * 1024;
}

} // namespace

int TOS_LoadImage()
{
	TosImageLoaded = false;
	const int megabytes = Config.Memory.nMemorySize;
	STRamSize = (megabytes >= 1 && megabytes <= 14) ? static_cast<uint32_t>(megabytes) << 20 : MEMORY_ST_RAM_MIN;
	TosImageVersion = 0;

	static constexpr const char *Extensions[] = {".img", ".rom", ".tos", nullptr};
	long file_size = 0;
	// The largest image with the longest RAM TOS loader in front of it; a
	// bigger file is refused before it is read.
	uint8_t *file = File_ReadAll(Config.Rom.szTosImageFileName, &file_size, Extensions, TOS_MAX + RAMTOS_LONG_HEADER);
	if (file == nullptr || file_size <= 0) {
		free(file);
		Log_AlertDlg(LOG_FATAL, "Can not load TOS file:\n'%s'", Config.Rom.szTosImageFileName);
		return -1;
	}

	// A RAM TOS comes with a loader in front of the image.
	const uint8_t *image = file;
	uint32_t size = file_size > static_cast<long>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(file_size);
	bool truncated = false;
	TosImageIsRamTos = size >= 4 && Memory_LoadBE32(image) == RAMTOS_MARK;
	if (TosImageIsRamTos) {
		Log_Print(LOG_WARN, "Detected a RAM TOS - this will probably not work very well!\n");
		uint32_t header = RAMTOS_LONG_HEADER;
		if (size >= RAMTOS_SHORT_HEADER + 4 && Memory_LoadBE32(image + RAMTOS_SHORT_HEADER) == RAMTOS_SHORT_MARK)
			header = RAMTOS_SHORT_HEADER;
		if (size < header) {
			truncated = true;
			size = 0;
		} else {
			image += header;
			size -= header;
		}
	}

	// A file too short to hold the header fields is no TOS image.
	if (size < HEADER_SIZE) {
		truncated = true;
		TosImageIsEmuTos = false;
		TosImageAddress = 0;
	} else {
		TosImageIsEmuTos = Memory_LoadBE32(image + HEADER_EMUTOS) == EMUTOS_MARK;
		TosImageVersion = static_cast<uint16_t>(Memory_LoadBE16(image + HEADER_VERSION));
		TosImageAddress = Memory_LoadBE32(image + HEADER_ADDRESS);
	}
	TosImageSize = size;

	bool valid;
	if (truncated) {
		valid = false;
	} else if (TosImageVersion == 0) {
		// The 16 KB boot ROM that loads TOS from floppy.
		valid = size == TOS_16K_SIZE;
		TosImageAddress = ROM_FC0000;
	} else {
		const uint64_t end = uint64_t{TosImageAddress} + size;
		valid = !(TosImageVersion < 0x0100 || TosImageVersion >= 0x0500 || size > TOS_MAX ||
		          (TosImageAddress == ROM_FC0000 && size > TOS_FC0000_MAX) ||
		          (TosImageIsRamTos && end > STRamSize) ||
		          (!TosImageIsRamTos && TosImageAddress != ROM_FC0000 && TosImageAddress != ROM_E00000));
	}
	if (!valid) {
		Log_AlertDlg(LOG_FATAL, "Your TOS image seems not to be a valid TOS ROM file!\n(TOS version %x, address $%x)",
		             TosImageVersion, TosImageAddress);
		free(file);
		return -2;
	}

	if (!TosImageIsRamTos && TosImageVersion != 0 && !RomSizeKnown(TosImageAddress, size))
		Log_AlertDlg(LOG_ERROR,
		             "TOS image '%s' holds %u KB, not the %s KB of a TOS ROM at $%x: it may be cut short and fail.",
		             Config.Rom.szTosImageFileName, size / 1024, TosImageAddress == ROM_FC0000 ? "192" : "256, 512 or 1024",
		             TosImageAddress);

	if (!TosImageIsEmuTos)
		FitMachineToImage();
	FitAddressing();

	// The map for this machine, then the image at its place.
	Memory_FreeTTRam();
	Memory_InitMap(STRamSize, TTRamBytes(), TosImageAddress);
	std::memset(AtariMemory + ROM_E00000, 0, ROM_AREA_SIZE);
	std::memcpy(AtariMemory + TosImageAddress, image, size);
	M68000_FlushCaches(TosImageAddress, size);
	const uint16_t country = static_cast<uint16_t>(Memory_LoadBE16(image + HEADER_COUNTRY));
	Log_Print(LOG_DEBUG, "Loaded TOS version %i.%c%c, starting at $%x, country code = %i, %s\n",
	          TosImageVersion >> 8, '0' + ((TosImageVersion >> 4) & 0xF), '0' + (TosImageVersion & 0xF),
	          TosImageAddress, country >> 1, (country & 1) ? "PAL" : "NTSC");

	if (TosImageVersion == 0x0100 && TOS_ExtVdiActive()) {
		Log_AlertDlg(LOG_ERROR, "To use extended VDI resolutions, you must select a TOS >= 1.02.");
		Config.Screen.bUseExtVdiResolutions = false;
		VdiMode = false;
	}

	PatchImage(country >> 1);

	STMemory_SetupSystemVars();
	free(file);
	TosImageLoaded = true;

	// The INF file of the previous boot is done with.
	if (AutostartFile != nullptr)
		TOS_CloseAutostartFile(AutostartFile);
	CreateAutostartFile();
	return 0;
}

void TOS_MemorySnapShot_Capture(bool save)
{
	if (save) {
		MemorySnapShot_PutU16(TosImageVersion);
		MemorySnapShot_PutU32(TosImageAddress);
		MemorySnapShot_PutU32(TosImageSize);
		MemorySnapShot_PutU32(ConnectedDriveMask);
		MemorySnapShot_PutU32(static_cast<uint32_t>(DriveCount));
	} else {
		TosImageVersion = MemorySnapShot_GetU16();
		TosImageAddress = MemorySnapShot_GetU32();
		TosImageSize = MemorySnapShot_GetU32();
		ConnectedDriveMask = MemorySnapShot_GetU32();
		DriveCount = static_cast<int>(MemorySnapShot_GetU32());
	}
}

/*-----------------------------------------------------------------------*/
/* Autostart */

void TOS_SetAutostartProgram(const char *path)
{
	if (path == nullptr) {
		AutostartProgram[0] = '\0';
		return;
	}
	const char *name = strrchr(path, PATHSEP);
	Str_ToTosName(name != nullptr ? name + 1 : path, AutostartProgram);
}

FILE *TOS_MatchAutostartFile(const char *name)
{
	if (AutostartFile == nullptr || name == nullptr || strcmp(name, AutostartInfName) != 0)
		return nullptr;
	// With EXCEPT_AUTOSTART in nExceptionDebugMask the debugger's active
	// exception-debug mask takes nExceptionDebugMask without that bit here,
	// with "Exception debugging enabled (0x%x).\n", when the debugger exists.
	Log_Print(LOG_WARN, "Autostart file '%s' for '%s' matched.\n", name, AutostartProgram);
	return AutostartFile;
}

void TOS_NoteDesktopFileOnTosDrive(const char *name, int drive)
{
	if (AutostartFile == nullptr || AutostartElsewhereTold || name == nullptr || drive < 0 || drive > 25)
		return;
	// The INF file's own name, without drive and folder
	auto file_part = [](const char *path) {
		const char *sep = strrchr(path, '\\');
		if (sep == nullptr && path[0] != '\0' && path[1] == ':')
			sep = path + 1;
		return sep != nullptr ? sep + 1 : path;
	};
	if (strcasecmp(file_part(name), file_part(AutostartInfName)) != 0)
		return;
	AutostartElsewhereTold = true;
	Log_Print(LOG_WARN,
	          "TOS reads its desktop file '%s' from drive %c:, not the autostart file: when the disk there holds "
	          "one, '%s' is not started.\n",
	          name, 'A' + drive, AutostartProgram);
}

bool TOS_CloseAutostartFile(FILE *file)
{
	if (file == nullptr || file != AutostartFile)
		return false;
	if (++AutostartCloses >= AutostartClosesExpected) {
		fclose(AutostartFile);
		AutostartFile = nullptr;
		Log_Print(LOG_WARN, "Autostart file removed.\n");
	}
	return true;
}
