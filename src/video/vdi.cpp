// The extended VDI screen and the TRAP #2 interception (see vdi.h).
#include "video/vdi.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "configuration.h"
#include "cpu/exceptions.h"
#include "cpu/m68k.h"
#include "file.h"
#include "glue.h"
#include "iomem.h"
#include "log.h"
#include "memory.h"
#include "options.h"
#include "stmemory.h"
#include "storage/gemdos.h"
#include "video/screenconvert.h"
#include "video/video.h"
#include "video/videostate.h"

// A guest may make a failing VDI or Line-A call in a loop: the lines are throttled.
static Log_Throttle vdi_lines = {"VDI call lines: further reports suppressed until the next reset."};

int VDIPlanes = 4;
int VDIWidth = 640;
int VDIHeight = 480;
int VDIRes = 0;
bool bVdiAesIntercept = false;
uint32_t VdiReturnAddress = 0;

namespace {

// The last AES and VDI calls seen, for the info subjects
struct AesCall {
	uint32_t control = 0, global = 0, intin = 0, intout = 0, addrin = 0, addrout = 0;
	uint16_t opcode = 0;
};
struct VdiCall {
	uint32_t control = 0, intin = 0, ptsin = 0, intout = 0, ptsout = 0;
	uint16_t opcode = 0;
};
AesCall LastAes;
VdiCall LastVdi;
uint32_t LineABase = 0;

// Screens above this size are scaled down, keeping their aspect ratio.
constexpr double MAX_VDI_BYTES = 307200.0;

// Line-A variables, as offsets from the Line-A base
constexpr int LINEA_DEV_MAX_X = -692, LINEA_DEV_MAX_Y = -690;
constexpr int LINEA_CELL_HEIGHT = -46, LINEA_CELL_COLUMNS = -44, LINEA_CELL_ROWS = -42, LINEA_CELL_ROW_BYTES = -40;
constexpr int LINEA_WIDTH = -12, LINEA_HEIGHT = -4, LINEA_LINE_BYTES = -2, LINEA_PLANES = 0, LINEA_LINE_BYTES2 = 2;

// The desktop files TOS 1.x-2.x (DESKTOP.INF) and TOS 2.x-4.x (NEWDESK.INF)
// write; one of them is given to a drive C: that has none.
constexpr char DefaultDesktopInf[] =
	"#a000000\r\n"
	"#b000000\r\n"
	"#c7770007000600070055200505552220770557075055507703111103\r\n"
	"#d                                             \r\n"
	"#E 18 11 \r\n"
	"#W 00 00 00 07 26 0C 00 @\r\n"
	"#W 00 00 02 0B 26 09 00 @\r\n"
	"#W 00 00 0A 0F 1A 09 00 @\r\n"
	"#W 00 00 0E 01 1A 09 00 @\r\n"
	"#M 01 00 00 FF C HARD DISK@ @ \r\n"
	"#M 00 00 00 FF A FLOPPY DISK@ @ \r\n"
	"#M 00 01 00 FF B FLOPPY DISK@ @ \r\n"
	"#T 00 03 02 FF   TRASH@ @ \r\n"
	"#F FF 04   @ *.*@ \r\n"
	"#D FF 01   @ *.*@ \r\n"
	"#G 03 FF   *.APP@ @ \r\n"
	"#G 03 FF   *.PRG@ @ \r\n"
	"#P 03 FF   *.TTP@ @ \r\n"
	"#F 03 04   *.TOS@ @ \r\n"
	"\x1a";
constexpr char DefaultNewdeskInf[] =
	"#a000000\r\n"
	"#b000000\r\n"
	"#c7770007000600070055200505552220770557075055507703111103\r\n"
	"#d                                             \r\n"
	"#K 4F 53 4C 00 46 42 43 57 45 58 00 00 00 00 00 00 00 00 00 00 00 00 00 52 00 00 4D 56 50 00 @\r\n"
	"#E 18 01 00 06 \r\n"
	"#Q 41 40 43 40 43 40 \r\n"
	"#W 00 00 00 07 26 0C 00 @\r\n"
	"#W 00 00 02 0B 26 09 00 @\r\n"
	"#W 00 00 0A 0F 1A 09 00 @\r\n"
	"#W 00 00 0E 01 1A 09 00 @\r\n"
	"#W 00 00 04 07 26 0C 00 @\r\n"
	"#W 00 00 0C 0B 26 09 00 @\r\n"
	"#W 00 00 08 0F 1A 09 00 @\r\n"
	"#W 00 00 06 01 1A 09 00 @\r\n"
	"#N FF 04 000 @ *.*@ @ \r\n"
	"#D FF 01 000 @ *.*@ @ \r\n"
	"#G 03 FF 000 *.APP@ @ @ \r\n"
	"#G 03 FF 000 *.PRG@ @ @ \r\n"
	"#Y 03 FF 000 *.GTP@ @ @ \r\n"
	"#P 03 FF 000 *.TTP@ @ @ \r\n"
	"#F 03 04 000 *.TOS@ @ @ \r\n"
	"#M 00 01 00 FF C HARD DISK@ @ \r\n"
	"#M 00 00 00 FF A FLOPPY DISK@ @ \r\n"
	"#M 01 00 00 FF B FLOPPY DISK@ @ \r\n"
	"#T 00 03 02 FF   TRASH@ @ \r\n";
static_assert(sizeof DefaultDesktopInf - 1 == 504 && sizeof DefaultNewdeskInf - 1 == 786);

// TOS's palette pointer: a palette that Setpalette left for the next VBL
// to load (0: none; bit 0 set on the Falcon: a 256-colour one).
constexpr uint32_t SYSVAR_COLORPTR = 0x45A;
constexpr uint32_t ST_PALETTE_COLOURS = 16;
// Device numbers of the screen workstation, as v_opnwk takes them
constexpr uint16_t VDI_SCREEN_DEVICE_FIRST = 1, VDI_SCREEN_DEVICE_LAST = 10;

// A desktop file larger than this is not one TOS wrote: it is left alone.
constexpr size_t DESKTOP_INF_MAX = 64 * 1024;

/*-----------------------------------------------------------------------*/
/* Opcode names */

constexpr const char *VdiNames1[40] = {
	"???", "v_opnwk", "v_clswk", "v_clrwk", "v_updwk", "", "v_pline", "v_pmarker", "v_gtext", "v_fillarea",
	"v_cellarray", "", "vst_height", "vst_rotation", "vs_color", "vsl_type", "vsl_width", "vsl_color", "vsm_type",
	"vsm_height", "vsm_color", "vst_font", "vst_color", "vsf_interior", "vsf_style", "vsf_color", "vq_color",
	"vq_cellarray", "vrq/sm_locator", "vrq/sm_valuator", "vrq/sm_choice", "vrq/sm_string", "vswr_mode",
	"vsin_mode", "???", "vql_attributes", "vqm_attributes", "vqf_attributes", "vqt_attributes", "vst_alignment",
};
constexpr const char *VdiNames2[32] = {
	"v_opnvwk", "v_clsvwk", "vq_extnd", "v_contourfill", "vsf_perimeter", "v_get_pixel", "vst_effects",
	"vst_point", "vsl_ends", "vro_cpyfm", "vr_trnfm", "vsc_form", "vsf_udpat", "vsl_udsty", "vr_recfl",
	"vqin_mode", "vqt_extent", "vqt_width", "vex_timv", "vst_load_fonts", "vst_unload_fonts", "vrt_cpyfm",
	"v_show_c", "v_hide_c", "vq_mouse", "vex_butv", "vex_motv", "vex_curv", "vq_key_s", "vs_clip", "vqt_name",
	"vqt_fontinfo",
};
constexpr const char *GdpNames[11] = {
	"<no subcode>", "v_bar", "v_arc", "v_pieslice", "v_circle", "v_ellipse", "v_ellarc", "v_ellpie", "v_rbox",
	"v_rfbox", "v_justified",
};
constexpr const char *EscapeNames1[26] = {
	"<no subcode>", "vq_chcells", "v_exit_cur", "v_enter_cur", "v_curup", "v_curdown", "v_curright",
	"v_curleft", "v_curhome", "v_eeos", "v_eeol", "vs_curaddress", "v_curtext", "v_rvon", "v_rvoff",
	"vq_curaddress", "vq_tabstatus", "v_hardcopy", "v_dspcur", "v_rmcur", "v_form_adv", "v_output_window",
	"v_clear_disp_list", "v_bit_image", "vq_scan", "v_alpha_text",
};
constexpr const char *EscapeNames2[5] = {"v_meta_extents", "v_write_meta", "vm_filename", "???", "v_fontinit"};

// AES opcodes 10-130; empty slots are unnamed.
struct AesNameRange {
	int first;
	const char *names[10];
};
constexpr AesNameRange AesNameRanges[] = {
	{10, {"appl_init", "appl_read", "appl_write", "appl_find", "appl_tplay", "appl_trecord"}},
	{18, {"appl_search", "appl_exit"}},
	{20, {"evnt_keybd", "evnt_button", "evnt_mesag", "evnt_mesag", "evnt_timer", "evnt_multi", "evnt_dclick"}},
	{30, {"menu_bar", "menu_icheck", "menu_ienable", "menu_tnormal", "menu_text", "menu_register", "menu_popup",
	      "menu_attach", "menu_istart", "menu_settings"}},
	{40, {"objc_add", "objc_delete", "objc_draw", "objc_find", "objc_offset", "objc_order", "objc_edit",
	      "objc_change", "objc_sysvar"}},
	{50, {"form_do", "form_dial", "form_alert", "form_error", "form_center", "form_keybd", "form_button"}},
	{70, {"graf_rubberbox", "graf_dragbox", "graf_movebox", "graf_growbox", "graf_shrinkbox", "graf_watchbox",
	      "graf_slidebox", "graf_handle", "graf_mouse", "graf_mkstate"}},
	{80, {"scrp_read", "scrp_write"}},
	{90, {"fsel_input", "fsel_exinput"}},
	{100, {"wind_create", "wind_open", "wind_close", "wind_delete", "wind_get", "wind_set", "wind_find",
	       "wind_update", "wind_calc", "wind_new"}},
	{110, {"rsrc_load", "rsrc_free", "rsrc_gaddr", "rsrc_saddr", "rsrc_obfix", "rsrc_rcfix"}},
	{120, {"shel_read", "shel_write", "shel_get", "shel_put", "shel_find", "shel_envrn"}},
	{130, {"appl_getinfo"}},
};

// The AES calls whose first addrin entries point to strings: {opcode, strings}
struct AesStringArgs {
	uint16_t opcode;
	int strings;
};
constexpr AesStringArgs AesStringCalls[] = {
	{13, 1}, {18, 1}, {35, 1}, {52, 1}, {81, 1}, {90, 2}, {91, 3}, {110, 1}, {124, 1},
};

// The name of AES opcode 10-130, or null for an unnamed slot or another opcode.
const char *AesName(uint16_t opcode)
{
	for (const AesNameRange &r : AesNameRanges) {
		const int index = opcode - r.first;
		if (index >= 0 && index < 10 && r.names[index] != nullptr)
			return r.names[index];
	}
	return nullptr;
}

const char *VdiName(uint16_t opcode, uint16_t subcode)
{
	if (opcode == 5) {
		if (subcode <= 25)
			return EscapeNames1[subcode];
		if (subcode >= 98 && subcode <= 102)
			return EscapeNames2[subcode - 98];
		return "GDOS?";
	}
	if (opcode == 11)
		return subcode <= 10 ? GdpNames[subcode] : "GDOS?";
	if (opcode < 40)
		return VdiNames1[opcode];
	if (opcode >= 100 && opcode <= 131)
		return VdiNames2[opcode - 100];
	return "GDOS?";
}

uint16_t Word(uint32_t array, int index) { return STMemory_ReadWord(array + 2 * static_cast<uint32_t>(index)); }
void SetWord(uint32_t address, int offset, int value)
{
	STMemory_WriteWord(address + static_cast<uint32_t>(offset), static_cast<uint16_t>(value));
}

/*-----------------------------------------------------------------------*/
/* Tracing */

// A guest string for the trace, at most 255 characters, read only from RAM.
std::string GuestString(uint32_t address)
{
	std::string text;
	for (uint32_t a = address; text.size() < 255 && STMemory_CheckRegion(a, 1, BANK_RAM); a++) {
		const char c = static_cast<char>(STMemory_ReadByte(a));
		if (c == '\0')
			break;
		text += c;
	}
	return text;
}

void TraceAesCall(const AesCall &call)
{
	fprintf(TraceFile, "AES call %3hd ", static_cast<short>(call.opcode));
	const char *name = call.opcode >= 10 && call.opcode <= 130 ? AesName(call.opcode) : nullptr;
	if (name == nullptr) {
		fputs("???\n", TraceFile);
		fflush(TraceFile);
		return;
	}
	fprintf(TraceFile, "%s(", name);
	const uint16_t intin_count = Word(call.control, 1);
	for (const AesStringArgs &s : AesStringCalls) {
		if (s.opcode != call.opcode || Word(call.control, 3) < s.strings)
			continue;
		fputs("addrin: ", TraceFile);
		for (int k = 0; k < s.strings; k++)
			fprintf(TraceFile, "%s\"%s\"", k ? ", " : "",
			        GuestString(STMemory_ReadLong(call.addrin + 4 * static_cast<uint32_t>(k))).c_str());
		if (intin_count != 0)
			fputs(", ", TraceFile);
		break;
	}
	if (intin_count != 0) {
		fputs("intin: ", TraceFile);
		for (int k = 0; k < intin_count; k++)
			fprintf(TraceFile, "%s0x%x", k ? "," : "", Word(call.intin, k));
	}
	fputs(")\n", TraceFile);
	fflush(TraceFile);
}

// The block of a call when its bytes are all RAM, else a warning.
bool BlockInRam(const char *kind, uint32_t block, uint32_t size)
{
	if (STMemory_CheckRegion(block, size, BANK_RAM))
		return true;
	Log_Throttled(vdi_lines, LOG_WARN, "%s call failed due to invalid parameter block address 0x%x+%i\n", kind, block,
	              static_cast<int>(size));
	return false;
}

bool TrapHook(uint32_t return_pc)
{
	if (!VDI_TrapTwoEntry())
		return false;
	VdiReturnAddress = return_pc;
	return true;
}

/*-----------------------------------------------------------------------*/
/* Desktop files */

// Sets the "#E" line's resolution digit of one desktop file of drive C:,
// after creating the file from its default when it is missing. The file
// is replaced whole, and only when the digit changed.
void FixDesktopFile(const char *gemdos_name, std::string_view defaults)
{
	char path[FILE_PATH_MAX];
	if (!GemDOS_MakeHostPath(2, gemdos_name, path, sizeof path)) {
		perror("VDI_FixDesktopInf");
		return;
	}
	// The files stay in the drive's folder, whatever link they are.
	if (!GemDOS_HostPathInside(2, path, true)) {
		Log_Print(LOG_WARN, "VDI desktop file '%s' leads outside the drive C: folder, not patched.\n", path);
		return;
	}
	if (!File_Exists(path))
		File_Save(path, reinterpret_cast<const uint8_t *>(defaults.data()), defaults.size(), false);
	long size = 0;
	uint8_t *data = File_ReadAll(path, &size, nullptr, DESKTOP_INF_MAX);
	if (data == nullptr)
		return;
	bool changed = false;
	for (long i = 0; i < size - 8; i++) {
		if (data[i] == '#' && data[i + 1] == 'E') {
			const uint8_t digit = static_cast<uint8_t>('1' + VDIRes);
			changed = data[i + 7] != digit;
			data[i + 7] = digit;
			break;
		}
	}
	if (changed)
		File_Save(path, data, static_cast<size_t>(size), false);
	free(data);
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Size and depth */

void VDI_SetResolution(int colour_type, int width, int height)
{
	static constexpr struct {
		int planes, res;
	} Depths[] = {{1, 2}, {2, 1}, {4, 0}};
	if (colour_type >= 0 && colour_type <= 2) {
		VDIPlanes = Depths[colour_type].planes;
		VDIRes = Depths[colour_type].res;
	}
	int w = width, h = height;
	const double size = static_cast<double>(w) * h * VDIPlanes / 8;
	if (size > MAX_VDI_BYTES) {
		const double factor = std::sqrt(MAX_VDI_BYTES) / std::sqrt(size);
		w = static_cast<int>(factor * w);
		h = static_cast<int>(factor * h);
		if (w < VDI_WIDTH_MIN || h < VDI_HEIGHT_MIN) {
			fputs("Bad VDI screen ratio / too small size -> use smallest valid size.\n", stderr);
			w = VDI_WIDTH_MIN;
			h = VDI_HEIGHT_MIN;
		}
	}
	// A line is a whole number of 16-byte groups of plane words.
	VDIWidth = Options_ClampToStep(w, 128 / VDIPlanes, VDI_WIDTH_MIN, VDI_WIDTH_MAX);
	VDIHeight = Options_ClampToStep(h, 16, VDI_HEIGHT_MIN, VDI_HEIGHT_MAX);
	printf("VDI screen: request = %dx%d@%d, result = %dx%d@%d\n", width, height, VDIPlanes, VDIWidth, VDIHeight,
	       VDIPlanes);
	VDI_FixDesktopInf();
}

void VDI_FixDesktopInf()
{
	if (!GemDOS_IsDriveEmulated(2))
		return;
	if (Config.HardDisk.nWriteProtection == 1) {
		Log_Print(LOG_INFO, "Drive C: is write-protected: its desktop files keep their resolution.\n");
		return;
	}
	FixDesktopFile("\\DESKTOP.INF", {DefaultDesktopInf, sizeof DefaultDesktopInf - 1});
	FixDesktopFile("\\NEWDESK.INF", {DefaultNewdeskInf, sizeof DefaultNewdeskInf - 1});
}

void VDI_EnableIntercept()
{
	bVdiAesIntercept = true;
	m68k_trap2_hook = TrapHook;
	Glue_VdiReturnAddress = &VdiReturnAddress;
}

/*-----------------------------------------------------------------------*/
/* Patches */

void VDI_SetLineABase(uint32_t base)
{
	LineABase = base;
	if (VdiMode)
		VDI_PatchLineAVars(base);
}

void VDI_SetFourColourBlack()
{
	// The VDI's black pen is colour 3 with 4 colours, colour 15 with 16.
	// TOS 1.62 and 2.06 run in low resolution with their 16-colour palette,
	// colour 3 yellow and colour 15 black, and make colour 3 black when they
	// change to 4 colours; the 4-colour VDI screen is there from the start,
	// so they never change to it, and colour 3 takes black from colour 15.
	// TOS 1.02-1.06 stay in medium resolution and hand Setpalette their
	// 4-colour palette, colour 3 black, followed by 12 colours of their
	// 16-colour table that leave colour 15 light yellow: colour 3 is right
	// then, and colour 15 is no black to copy. EmuTOS has colour 3 black too.
	if (!VdiMode || VDIPlanes != 2)
		return;
	// The open workstation sets its palette through Setpalette, for the next
	// VBL to load: one still pending is loaded now, as that VBL does, so
	// that colour 3 is not overwritten after this.
	const uint32_t pending = STMemory_ReadLong(SYSVAR_COLORPTR);
	if (pending != 0 && (pending & 1) == 0 &&
	    STMemory_CheckRegion(pending, 2 * ST_PALETTE_COLOURS, BANK_RAM | BANK_ROM)) {
		for (uint32_t i = 0; i < ST_PALETTE_COLOURS; i++)
			IoMem_wput(VIDEO_PALETTE + 2 * i, STMemory_ReadWord(pending + 2 * i));
		STMemory_WriteLong(SYSVAR_COLORPTR, 0);
	}
	const uint16_t colour15 = STMemory_ReadWord(VIDEO_PALETTE + 2 * 15);
	if ((colour15 & Video_PaletteMask()) == 0)
		IoMem_wput(VIDEO_PALETTE + 2 * 3, colour15);
}

void VDI_PatchLineAVars(uint32_t base)
{
	const int cell_height = static_cast<int16_t>(STMemory_ReadWord(base + static_cast<uint32_t>(LINEA_CELL_HEIGHT)));
	if (cell_height == 0) {
		Log_Throttled(vdi_lines, LOG_WARN, "VDI Line-A init failed due to bad cell height!\n");
		return;
	}
	const int line_bytes = VDIWidth * VDIPlanes / 8;
	SetWord(base, LINEA_CELL_COLUMNS, VDIWidth / 8 - 1);
	SetWord(base, LINEA_CELL_ROWS, VDIHeight / cell_height - 1);
	SetWord(base, LINEA_CELL_ROW_BYTES, cell_height * line_bytes);
	SetWord(base, LINEA_WIDTH, VDIWidth);
	SetWord(base, LINEA_HEIGHT, VDIHeight);
	SetWord(base, LINEA_LINE_BYTES, line_bytes);
	SetWord(base, LINEA_PLANES, VDIPlanes);
	SetWord(base, LINEA_LINE_BYTES2, line_bytes);
}

void VDI_PatchOpenWorkstation()
{
	// The screen's workstation has set its palette.
	if (LastVdi.opcode == 1 && STMemory_CheckRegion(LastVdi.intin, 2, BANK_RAM)) {
		const uint16_t device = Word(LastVdi.intin, 0);
		if (device >= VDI_SCREEN_DEVICE_FIRST && device <= VDI_SCREEN_DEVICE_LAST)
			VDI_SetFourColourBlack();
	}
	// The results go where the call asked for them, when that is RAM.
	const uint32_t intout = LastVdi.intout;
	if (STMemory_CheckRegion(intout, 2 * 40, BANK_RAM)) {
		SetWord(intout, 0, VDIWidth - 1);
		SetWord(intout, 2 * 1, VDIHeight - 1);
		SetWord(intout, 2 * 13, 1 << VDIPlanes);
		SetWord(intout, 2 * 39, 512);
	}
	// Without a base recorded at start-up there are no Line-A variables to
	// patch (the negative offsets would reach the top of the address space).
	if (LineABase == 0)
		return;
	SetWord(LineABase, LINEA_DEV_MAX_X, VDIWidth - 1);
	SetWord(LineABase, LINEA_DEV_MAX_Y, VDIHeight - 1);
	if (VdiMode)
		VDI_PatchLineAVars(LineABase);
}

/*-----------------------------------------------------------------------*/
/* TRAP #2 */

bool VDI_TrapTwoEntry()
{
	const uint32_t kind = m68k_dreg(0), block = m68k_dreg(1);
	if (kind == 0xC8) {
		if (!BlockInRam("AES", block, 24))
			return false;
		AesCall &c = LastAes;
		c.control = STMemory_ReadLong(block);
		c.global = STMemory_ReadLong(block + 4);
		c.intin = STMemory_ReadLong(block + 8);
		c.intout = STMemory_ReadLong(block + 12);
		c.addrin = STMemory_ReadLong(block + 16);
		c.addrout = STMemory_ReadLong(block + 20);
		c.opcode = Word(c.control, 0);
		if (LOG_TRACE_LEVEL(TRACE_OS_AES) && TraceFile)
			TraceAesCall(c);
		return false;
	}
	if (kind == 0x73) {
		if (!BlockInRam("VDI", block, 20))
			return false;
		VdiCall &c = LastVdi;
		c.control = STMemory_ReadLong(block);
		c.intin = STMemory_ReadLong(block + 4);
		c.ptsin = STMemory_ReadLong(block + 8);
		c.intout = STMemory_ReadLong(block + 12);
		c.ptsout = STMemory_ReadLong(block + 16);
		c.opcode = Word(c.control, 0);
		const uint16_t subcode = Word(c.control, 5);
		LOG_TRACE(TRACE_OS_VDI, "VDI call %3hd/%3hd (%s)\n", static_cast<short>(c.opcode),
		          static_cast<short>(subcode), VdiName(c.opcode, subcode));
		return VdiMode && (c.opcode == 1 || c.opcode == 100);
	}
	LOG_TRACE(TRACE_OS_VDI | TRACE_OS_AES, "Trap #2 with D0 = 0x%hX\n", static_cast<unsigned short>(kind));
	return false;
}

void VDI_Reset() { VdiReturnAddress = 0; }

void VDI_RenderFrame()
{
	ScreenConvert_RenderFrame(FrameVideoBase, VDIWidth, VDIHeight, VDIPlanes, VDIWidth * VDIPlanes / 16, 0, 0, 0, 0);
}

/*-----------------------------------------------------------------------*/
/* Info subjects */

namespace {

// Names of consecutive opcodes, four to a line.
template <typename NameOf>
void ListOpcodes(FILE *out, int first, int last, NameOf name_of)
{
	int column = 0;
	for (int op = first; op <= last; op++) {
		fprintf(out, "%02x %-16s", op, name_of(op));
		if (++column % 4 == 0)
			fputc('\n', out);
	}
	if (column % 4 != 0)
		fputc('\n', out);
}

// Why the last call cannot be shown, or null when it can.
const char *CallRefusal(uint32_t control, uint16_t opcode, const char *none, const char *changed)
{
	if (!bVdiAesIntercept)
		return "VDI/AES interception isn't enabled!\n";
	if (control == 0)
		return none;
	if (STMemory_ReadWord(control) != opcode)
		return changed;
	return nullptr;
}

} // namespace

void VDI_InfoAes(FILE *out, uint32_t arg)
{
	if (arg) {
		ListOpcodes(out, 10, 133, [](int op) {
			const char *name = op <= 130 ? AesName(static_cast<uint16_t>(op)) : nullptr;
			return name ? name : "???";
		});
		return;
	}
	const AesCall &c = LastAes;
	if (const char *refusal = CallRefusal(c.control, c.opcode, "No traced AES calls!\n",
	                                      "AES parameter block contents changed since last call!\n")) {
		fputs(refusal, out);
		return;
	}
	const char *name = c.opcode >= 10 && c.opcode <= 130 ? AesName(c.opcode) : nullptr;
	fputs("Latest AES Parameter block:\n", out);
	fprintf(out, "- Opcode: %3hd (%s)\n", static_cast<short>(c.opcode), name ? name : "???");
	fprintf(out, "- Control: %#8x\n", c.control);
	fprintf(out, "- Global:  %#8x, %d bytes\n", c.global, 30);
	fprintf(out, "- Intin:   %#8x, %d words\n", c.intin, Word(c.control, 1));
	fprintf(out, "- Intout:  %#8x, %d words\n", c.intout, Word(c.control, 2));
	fprintf(out, "- Addrin:  %#8x, %d longs\n", c.addrin, Word(c.control, 3));
	fprintf(out, "- Addrout: %#8x, %d longs\n", c.addrout, Word(c.control, 4));
}

void VDI_InfoVdi(FILE *out, uint32_t arg)
{
	if (arg) {
		ListOpcodes(out, 0, 39, [](int op) { return op == 5 || op == 11 ? "<no subcode>" : VdiNames1[op]; });
		fputs("--- GDOS calls? ---\n", out);
		ListOpcodes(out, 100, 131, [](int op) { return VdiNames2[op - 100]; });
		return;
	}
	const VdiCall &c = LastVdi;
	if (const char *refusal = CallRefusal(c.control, c.opcode, "No traced VDI calls!\n",
	                                      "VDI parameter block contents changed since last call!\n")) {
		fputs(refusal, out);
		return;
	}
	const uint16_t subcode = Word(c.control, 5);
	fputs("Latest VDI Parameter block:\n", out);
	fprintf(out, "- Opcode/Subcode: %hd/%hd (%s)\n", static_cast<short>(c.opcode), static_cast<short>(subcode),
	        VdiName(c.opcode, subcode));
	fprintf(out, "- Device handle: %d\n", Word(c.control, 6));
	fprintf(out, "- Control: %#8x\n", c.control);
	fprintf(out, "- Ptsin:   %#8x, %d co-ordinate word pairs\n", c.ptsin, Word(c.control, 1));
	fprintf(out, "- Ptsout:  %#8x, %d co-ordinate word pairs\n", c.ptsout, Word(c.control, 2));
	fprintf(out, "- Intin:   %#8x, %d words\n", c.intin, Word(c.control, 3));
	fprintf(out, "- Intout:  %#8x, %d words\n", c.intout, Word(c.control, 4));
}
