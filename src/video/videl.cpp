// The Falcon's Videl: register side effects and the frame render.
#include "video/videl.h"

#include <algorithm>
#include <iterator>

#include "configuration.h"
#include "iomem.h"
#include "log.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "video/screen.h"
#include "video/screenconvert.h"
#include "video/video.h"

namespace {
constexpr int START_WIDTH = 640, START_HEIGHT = 480, START_BPP = 4;
}

// The start-up state also before Videl_Init, so that a machine that never
// ran it saves a block a restore takes.
VidelState Videl = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, START_WIDTH, START_HEIGHT, START_BPP, 0};
uint16_t VidelLineCounter;

namespace {

// Registers the picture is made from
constexpr uint32_t MONITOR_TYPE = 0xFF8006;
constexpr uint32_t SCREEN_BASE_HIGH = 0xFF8201;
constexpr uint32_t SCREEN_BASE_MID = 0xFF8203;
constexpr uint32_t SCREEN_COUNTER_HIGH = 0xFF8205;
constexpr uint32_t SYNC_MODE = 0xFF820A;
constexpr uint32_t SCREEN_BASE_LOW = 0xFF820D;
constexpr uint32_t LINE_OFFSET = 0xFF820E;
constexpr uint32_t VWRAP = 0xFF8210;
constexpr uint32_t STE_PALETTE = 0xFF8240;
constexpr uint32_t STSHIFT = 0xFF8260;
constexpr uint32_t HOR_SCROLL_64 = 0xFF8264;
constexpr uint32_t HOR_SCROLL_65 = 0xFF8265;
constexpr uint32_t SPSHIFT = 0xFF8266;
constexpr uint32_t HHT = 0xFF8282, HBB = 0xFF8284, HBE = 0xFF8286, HDB = 0xFF8288, HDE = 0xFF828A;
constexpr uint32_t VFC = 0xFF82A0;
constexpr uint32_t VBB = 0xFF82A4, VBE = 0xFF82A6, VDB = 0xFF82A8, VDE = 0xFF82AA;
constexpr uint32_t VDM = 0xFF82C2;
constexpr uint32_t FALCON_PALETTE = 0xFF9800;
constexpr uint32_t FALCON_PALETTE_END = 0xFF9C00;

constexpr uint8_t MONITOR_MONO = 0x00;
constexpr uint8_t MONITOR_VGA = 0x80;

uint8_t &IoByte(uint32_t address) { return AtariMemory[address]; }
uint16_t IoWord(uint32_t address) { return static_cast<uint16_t>(Memory_LoadBE16(&AtariMemory[address])); }
void SetIoWord(uint32_t address, uint32_t value) { Memory_StoreBE16(&AtariMemory[address], value); }

bool MonoMonitorAttached() { return Videl.MonitorBits == MONITOR_MONO; }
bool VgaMonitorAttached() { return Videl.MonitorBits == MONITOR_VGA; }

// "Videl : $ff8280 Horizontal Hold Counter (HHC) write: 0x0000": the
// register's word after the access.
void TraceWord(uint32_t address, const char *what)
{
	LOG_TRACE(TRACE_VIDEL, "Videl : $%04x %s: 0x%04x\n", address, what, IoWord(address));
}

void TraceByte(uint32_t address, const char *what, uint8_t value)
{
	LOG_TRACE(TRACE_VIDEL, "Videl : $%04x %s: 0x%02x\n", address, what, value);
}

void StartState()
{
	Videl.HostWidth = START_WIDTH;
	Videl.HostHeight = START_HEIGHT;
	Videl.Bpp = START_BPP;
	Videl.PaletteLoaded = 0;
}

// Bit 1 of the sync register tells TOS whether a colour monitor is there.
void ApplySyncRule(uint8_t written)
{
	if (MonoMonitorAttached())
		IoByte(SYNC_MODE) &= ~2;
	else
		IoByte(SYNC_MODE) |= 2;
	TraceByte(SYNC_MODE, "Sync Mode write", written);
}

// One STE-compatible colour register: a byte access writes both halves; only
// the 12 colour bits are kept.
void WriteStPaletteRegister()
{
	Videl.PaletteLoaded = 0;
	if (MonoMonitor || VdiMode)
		return;
	const uint32_t even = IoAccessCurrentAddress & ~1u;
	uint32_t word;
	if (IoMemAccessSize == 1) {
		const uint8_t b = IoByte(IoAccessCurrentAddress);
		word = static_cast<uint32_t>(b) << 8 | b;
	} else {
		word = IoWord(even);
	}
	SetIoWord(even, word & 0x0FFF);
}

// The pixel depth and the two horizontal constants of that depth: the
// display start and end counts the border sizes are measured from.
struct DepthRow {
	int bpp, l0, h0;
};

DepthRow PictureDepth()
{
	const uint16_t sp = IoWord(SPSHIFT);
	const int st = IoByte(STSHIFT) & 3;
	if (sp & 0x0400)
		return {1, 130, 146};
	if (sp & 0x0100)
		return {16, 10, 26};
	if (sp & 0x0010)
		return {8, 18, 34};
	if (Videl.StShiftInUse && st == 1)
		return {2, 66, 82};
	if (Videl.StShiftInUse && st >= 2)
		return {1, 130, 146};
	return {4, 34, 50};
}

// Left and right border pixels from the horizontal registers.
void HorizontalBorders(const DepthRow &depth, int *left, int *right)
{
	*left = *right = 0;
	if (!Config.Screen.bAllowOverscan || MonoMonitorAttached())
		return;
	const int clock = IoWord(VDM) & 0x000C;
	const int j = clock == 0 ? 4 : clock == 4 ? 2 : 1; // video clocks per pixel
	int k = j, i = 16;
	if (VgaMonitorAttached())
		k = i = clock != 0 ? 2 : 4;
	const int l1 = depth.l0 * j;
	int hde_offset, hdb_offset;
	if (Videl.StShiftInUse) {
		hde_offset = l1 / i;
		hdb_offset = (l1 + 128) / i + 1;
	} else if (depth.bpp == 16) {
		hde_offset = 0;
		hdb_offset = ((j + 4) * 16) / k + 1;
	} else {
		hde_offset = l1 / k;
		hdb_offset = (depth.h0 * j + 64) / k + 1;
	}
	LOG_TRACE(TRACE_VIDEL, "hdb_offset=%04x,    hde_offset=%04x\n", hdb_offset, hde_offset);

	const uint16_t hdb = IoWord(HDB);
	// A display start in the second half-line counts from the line's end.
	const int e = (hdb & 0x0200) ? (IoWord(HHT) & 0x1FF) + 2 : 0;
	const int16_t left_count = static_cast<int16_t>(hdb_offset + (hdb & 0x1FF) - (IoWord(HBE) & 0x1FF) - e);
	const int16_t right_count = static_cast<int16_t>((IoWord(HBB) & 0x1FF) - hde_offset - (IoWord(HDE) & 0x1FF));
	*left = left_count / j;
	*right = right_count / j;
	LOG_TRACE(TRACE_VIDEL, "left border size=%04x,    right border size=%04x\n", *left, *right);
	*left = std::max(*left, 0);
	*right = std::max(*right, 0);
}

// Upper and lower border lines and the picture's lines, from the vertical
// registers (half-lines) and the line mode of VDM.
void VerticalSize(int *upper, int *lower, int *height)
{
	const int vdb = IoWord(VDB) & 0x7FF, vde = IoWord(VDE) & 0x7FF;
	const int vbb = IoWord(VBB) & 0x7FF, vbe = IoWord(VBE) & 0x7FF;
	*upper = *lower = 0;
	if (!MonoMonitorAttached()) {
		*upper = std::max(0, vdb - vbe);
		*lower = std::max(0, vbb - vde);
	}
	if (!Config.Screen.bAllowOverscan)
		*upper = *lower = 0;
	const uint16_t vdm = IoWord(VDM);
	// Halving for a display without line doubling, and again for interlace.
	auto fit = [vdm](int lines) {
		if (!(vdm & 0x0002))
			lines /= 2;
		if (vdm & 0x0001)
			lines /= 2;
		return lines;
	};
	*upper = fit(*upper);
	*lower = fit(*lower);
	if (vde < vdb) {
		// The picture keeps the lines it had: the halving is not done again
		// on the stored height, which would shrink it frame by frame.
		LOG_TRACE(TRACE_VIDEL, "WARNING: vde=0x%x is less than vdb=0x%x\n", vde, vdb);
		*height = Videl.DisplayHeight;
	} else {
		*height = fit(vde - vdb);
	}
}

// An entry of the Falcon palette widened to 8 bits a component: red, green,
// -, blue, each in the top 6 bits of its byte.
void SetFalconColour(int index)
{
	const uint8_t *entry = &AtariMemory[FALCON_PALETTE + 4 * index];
	auto widen = [](uint8_t x) { return static_cast<uint8_t>((x & 0xFC) | (x >> 6)); };
	ScreenConvert_SetPaletteEntry(static_cast<uint8_t>(index), widen(entry[0]), widen(entry[1]), widen(entry[3]));
}

// An STE-compatible colour 0000 rRRR gGGG bBBB: the top bit of each field is
// the component's lowest bit.
void SetSteColour(int index)
{
	const uint16_t word = IoWord(STE_PALETTE + 2 * index);
	auto level = [](unsigned field) {
		const unsigned v = ((field & 7) << 1) | (field >> 3);
		return static_cast<uint8_t>(v * 17);
	};
	ScreenConvert_SetPaletteEntry(static_cast<uint8_t>(index), level((word >> 8) & 0xF), level((word >> 4) & 0xF),
				      level(word & 0xF));
}

// The host mode for the current picture: true colour keeps 16 bits a pixel.
void SetupHostMode(bool forceChange)
{
	Screen_SetupMode(Videl.HostWidth, Videl.HostHeight, Videl.Bpp == 16 ? 16 : Config.Screen.nForceBpp,
			 forceChange);
}

// The picture's size against the host mode in use; a new size or depth
// chooses the host mode again.
void FollowPicture(int width, int height, int bpp)
{
	bool changed = false;
	if (width != 0 && width != Videl.HostWidth) {
		LOG_TRACE(TRACE_VIDEL, "Videl : width change from %d to %d\n", Videl.HostWidth, width);
		Videl.HostWidth = static_cast<uint16_t>(width);
		changed = true;
	}
	if (height > 0 && height != Videl.HostHeight) {
		LOG_TRACE(TRACE_VIDEL, "Videl : height change from %d to %d\n", Videl.HostHeight, height);
		Videl.HostHeight = static_cast<uint16_t>(height);
		changed = true;
	}
	if (bpp != Videl.Bpp) {
		LOG_TRACE(TRACE_VIDEL, "Videl : bpp change from %d to %d\n", Videl.Bpp, bpp);
		Videl.Bpp = static_cast<uint16_t>(bpp);
		changed = true;
	}
	if (!changed)
		return;
	LOG_TRACE(TRACE_VIDEL, "Videl : video mode change to %dx%d@%d\n", Videl.HostWidth, Videl.HostHeight, Videl.Bpp);
	// Before the first host window (a machine run without a screen) there is
	// no mode to change; the screen's start-up takes this one.
	if (HostScreen.Surface)
		SetupHostMode(false);
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Start-up, reset, snapshot */

void Videl_Init()
{
	Videl = {};
	StartState();
}

void Videl_Reset()
{
	StartState();
	if (HostScreen.Surface)
		SetupHostMode(false);
	VidelLineCounter = 0;
	Videl.StShiftInUse = 0;
	SetIoWord(LINE_OFFSET, 0);
	SetIoWord(HOR_SCROLL_64, 0);
	Videl.MonitorConfig = IoByte(MONITOR_TYPE);
	Videl.MonitorBits = Videl.MonitorConfig & 0xC0;
	ApplySyncRule(IoByte(SYNC_MODE));
}

namespace {

constexpr int SNAPSHOT_BYTES = 30; // the record, then the line counter

bool ValidDepth(uint64_t bpp) { return bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16; }

// The largest sizes the registers give: VWRAP's 10 bits of words at one bit
// a pixel, the vertical counters' 11 bits, a horizontal border of the 9-bit
// counters plus the display start's offset.
constexpr uint64_t MAX_LINE_PIXELS = 0x3FF * 16;
constexpr uint64_t MAX_LINES = 0x7FF;
constexpr uint64_t MAX_SIDE_BORDER = 0x3FF;

// The record's sizes as a frame can leave them, by their offset in the
// block: a negative border reads as a large number. A host size of 0 would
// divide by zero when the host mode is chosen.
struct SizeField {
	int offset;
	uint64_t least, most;
};
constexpr SizeField SizeFields[] = {
	{8,  0, MAX_SIDE_BORDER},                         // left border
	{10, 0, MAX_SIDE_BORDER},                         // right border
	{12, 0, MAX_LINES},                               // upper border
	{14, 0, MAX_LINES},                               // lower border
	{16, 0, MAX_LINE_PIXELS},                         // line width
	{18, 0, MAX_LINES},                               // display height
	{20, 1, MAX_LINE_PIXELS + 2 * MAX_SIDE_BORDER},   // host width
	{22, 1, 3 * MAX_LINES},                           // host height
};

bool ValidSizes(const uint8_t *block)
{
	return std::all_of(std::begin(SizeFields), std::end(SizeFields), [block](const SizeField &f) {
		const uint64_t value = MemorySnapShot_LoadLE(block + f.offset, 2);
		return value >= f.least && value <= f.most;
	});
}

} // namespace

void Videl_Snapshot(bool save)
{
	uint8_t block[SNAPSHOT_BYTES] = {};
	auto field = [&](int offset, int bytes) { return MemorySnapShot_LoadLE(block + offset, bytes); };
	if (save) {
		const VidelState &v = Videl;
		const uint64_t fields[][3] = {
			{0, 1, v.StShiftInUse},
			{1, 1, v.MonitorConfig},
			{2, 1, v.MonitorBits},
			{4, 4, v.ScreenAddress},
			{8, 2, static_cast<uint16_t>(v.LeftBorder)},
			{10, 2, static_cast<uint16_t>(v.RightBorder)},
			{12, 2, static_cast<uint16_t>(v.UpperBorder)},
			{14, 2, static_cast<uint16_t>(v.LowerBorder)},
			{16, 2, v.LineWidth},
			{18, 2, v.DisplayHeight},
			{20, 2, v.HostWidth},
			{22, 2, v.HostHeight},
			{24, 2, v.Bpp},
			{26, 1, v.PaletteLoaded},
			{28, 2, VidelLineCounter},
		};
		for (const auto &f : fields)
			MemorySnapShot_StoreLE(block + f[0], f[2], static_cast<int>(f[1]));
		MemorySnapShot_Transfer(block, SNAPSHOT_BYTES);
		return;
	}
	if (!MemorySnapShot_Transfer(block, SNAPSHOT_BYTES))
		return;
	// Only what a save could have written is taken over.
	if (field(0, 1) > 1 || field(2, 1) != (field(1, 1) & 0xC0) || !ValidDepth(field(24, 2)) || field(26, 1) > 1 ||
	    field(4, 4) > 0xFFFFFF || !ValidSizes(block)) {
		MemorySnapShot_MarkFailed();
		return;
	}
	VidelState v{};
	v.StShiftInUse = static_cast<uint8_t>(field(0, 1));
	v.MonitorConfig = static_cast<uint8_t>(field(1, 1));
	v.MonitorBits = static_cast<uint8_t>(field(2, 1));
	v.ScreenAddress = static_cast<uint32_t>(field(4, 4));
	v.LeftBorder = static_cast<int16_t>(field(8, 2));
	v.RightBorder = static_cast<int16_t>(field(10, 2));
	v.UpperBorder = static_cast<int16_t>(field(12, 2));
	v.LowerBorder = static_cast<int16_t>(field(14, 2));
	v.LineWidth = static_cast<uint16_t>(field(16, 2));
	v.DisplayHeight = static_cast<uint16_t>(field(18, 2));
	v.HostWidth = static_cast<uint16_t>(field(20, 2));
	v.HostHeight = static_cast<uint16_t>(field(22, 2));
	v.Bpp = static_cast<uint16_t>(field(24, 2));
	v.PaletteLoaded = static_cast<uint8_t>(field(26, 1));
	Videl = v;
	VidelLineCounter = static_cast<uint16_t>(field(28, 2));
	// The reset before the restore chose the host mode of a reset Videl; the
	// restored picture keeps its own.
	if (Config.System.nModelType == MACHINE_FALCON && !VdiMode && HostScreen.Surface)
		SetupHostMode(false);
}

/*-----------------------------------------------------------------------*/
/* The frame */

void Videl_UpdatePalette()
{
	if (Videl.PaletteLoaded)
		return;
	if (Videl.Bpp > 8) {
		// True colour: only the border colour comes from the palette, and it
		// is taken again every frame.
		SetFalconColour(0);
		return;
	}
	const int colours = 1 << Videl.Bpp;
	if (Videl.StShiftInUse) {
		// The STE-compatible palette has 16 registers.
		for (int i = 0; i < std::min(colours, 16); i++)
			SetSteColour(i);
	} else {
		for (int i = 0; i < colours; i++)
			SetFalconColour(i);
	}
	Videl.PaletteLoaded = 1;
}

void Videl_SetHostMode(bool forceChange) { SetupHostMode(forceChange); }

bool Videl_RenderFrame()
{
	const DepthRow depth = PictureDepth();
	const int vwrap = IoWord(VWRAP) & 0x3FF;
	const int width = vwrap * 16 / depth.bpp;
	Videl.LineWidth = static_cast<uint16_t>(width);

	int left, right;
	HorizontalBorders(depth, &left, &right);
	int upper, lower, height;
	VerticalSize(&upper, &lower, &height);
	Videl.LeftBorder = static_cast<int16_t>(left);
	Videl.RightBorder = static_cast<int16_t>(right);
	Videl.UpperBorder = static_cast<int16_t>(upper);
	Videl.LowerBorder = static_cast<int16_t>(lower);
	Videl.DisplayHeight = static_cast<uint16_t>(height);
	const int total_w = width + left + right, total_h = height + upper + lower;

	Videl.ScreenAddress = static_cast<uint32_t>(IoByte(SCREEN_BASE_HIGH)) << 16 |
			      static_cast<uint32_t>(IoByte(SCREEN_BASE_MID)) << 8 | (IoByte(SCREEN_BASE_LOW) & 0xFC);
	FollowPicture(total_w, total_h, depth.bpp);

	if (total_w < 32 || total_h < 32) {
		LOG_TRACE(TRACE_VIDEL, "Videl : %dx%d screen size, not drawing\n", total_w, total_h);
		return false;
	}
	if (!HostScreen.Surface)
		return false;
	Videl_UpdatePalette();
	const int line_step = vwrap + (IoWord(LINE_OFFSET) & 0x1FF);
	return ScreenConvert_RenderFrame(Videl.ScreenAddress, width, height, depth.bpp, line_step, left, right, upper,
					 lower);
}

/*-----------------------------------------------------------------------*/
/* The debugger's view */

namespace {

struct InfoRow {
	uint32_t address; // 0: an empty line
	int size;         // 1 or 2 bytes
	const char *name;
};

constexpr InfoRow InfoRows[] = {
	{0xFF8006, 1, "monitor type"},
	{0xFF8201, 1, "Video Base Hi"},
	{0xFF8203, 1, "Video Base Mi"},
	{0xFF8205, 1, "Video Count Hi"},
	{0xFF8207, 1, "Video Count Mi"},
	{0xFF8209, 1, "Video Count Lo"},
	{0xFF820A, 1, "Sync mode"},
	{0xFF820D, 1, "Video Base Lo"},
	{0xFF820E, 2, "offset to next line"},
	{0xFF8210, 2, "VWRAP - line width"},
	{0xFF8260, 1, "ST shift mode"},
	{0xFF8264, 2, "Horizontal scroll register"},
	{0xFF8266, 2, "Falcon shift mode"},
	{0, 0, nullptr},
	{0xFF8280, 2, "HHC - Horizontal Hold Counter"},
	{0xFF8282, 2, "HHT - Horizontal Hold Timer"},
	{0xFF8284, 2, "HBB - Horizontal Border Begin"},
	{0xFF8286, 2, "HBE - Horizontal Border End"},
	{0xFF8288, 2, "HDB - Horizontal Display Begin"},
	{0xFF828A, 2, "HDE - Horizontal Display End"},
	{0xFF828C, 2, "HSS - Horizontal SS"},
	{0xFF828E, 2, "HFS - Horizontal FS"},
	{0xFF8290, 2, "HEE - Horizontal EE"},
	{0, 0, nullptr},
	{0xFF82A0, 2, "VFC - Vertical Frequency Counter"},
	{0xFF82A2, 2, "VFT - Vertical Frequency Timer"},
	{0xFF82A4, 2, "VBB - Vertical Border Begin"},
	{0xFF82A6, 2, "VBE - Vertical Border End"},
	{0xFF82A8, 2, "VDB - Vertical Display Begin"},
	{0xFF82AA, 2, "VDE - Vertical Display End"},
	{0xFF82AC, 2, "VSS - Vertical SS"},
	{0, 0, nullptr},
	{0xFF82C0, 2, "VCO - Video control"},
	{0xFF82C2, 2, "VMD - Video mode"},
};

uint32_t ThreeBytes(uint32_t high, uint32_t mid, uint32_t low)
{
	return static_cast<uint32_t>(IoByte(high)) << 16 | static_cast<uint32_t>(IoByte(mid)) << 8 | IoByte(low);
}

} // namespace

void Videl_Info(FILE *out, uint32_t)
{
	if (Config.System.nModelType != MACHINE_FALCON) {
		fputs("Not Falcon - no Videl!\n", out);
		return;
	}
	for (const InfoRow &row : InfoRows) {
		if (row.address == 0)
			fputc('\n', out);
		else if (row.size == 1)
			fprintf(out, "$%06X.b : %-32s : %02x\n", row.address, row.name, IoByte(row.address));
		else
			fprintf(out, "$%06X.w : %-32s : %04x\n", row.address, row.name, IoWord(row.address));
	}
	fputs("\n-------------------------\n", out);
	fprintf(out, "Video base  : %08x\n", ThreeBytes(SCREEN_BASE_HIGH, SCREEN_BASE_MID, SCREEN_BASE_LOW));
	fprintf(out, "Video count : %08x\n", ThreeBytes(SCREEN_COUNTER_HIGH, SCREEN_COUNTER_HIGH + 2, SCREEN_COUNTER_HIGH + 4));
}

/*-----------------------------------------------------------------------*/
/* Register handlers */

void Videl_WriteMonitorType()
{
	// Read only: the monitor and memory the machine was started with.
	IoByte(MONITOR_TYPE) = Videl.MonitorConfig;
	LOG_TRACE(TRACE_VIDEL, "Videl : $ff8006 Monitor and memory conf write (Read only)\n");
}

void Videl_WriteScreenBase()
{
	const uint32_t address = IoAccessCurrentAddress;
	if (address == SCREEN_BASE_HIGH || address == SCREEN_BASE_MID)
		IoByte(SCREEN_BASE_LOW) = 0;
	LOG_TRACE(TRACE_VIDEL, "Videl : $%04x Screen base write: 0x%02x\t (screen: 0x%04x)\n", address,
		  IoByte(address), ThreeBytes(SCREEN_BASE_HIGH, SCREEN_BASE_MID, SCREEN_BASE_LOW));
}

void Videl_ReadScreenCounter()
{
	// The counter is not emulated: the beam always reads at the start.
	for (uint32_t a = SCREEN_COUNTER_HIGH; a <= SCREEN_COUNTER_HIGH + 4; a += 2)
		IoByte(a) = 0;
	TraceByte(IoAccessCurrentAddress, "Screen counter read", 0);
}

void Videl_WriteScreenCounter() {}

void Videl_WriteSyncMode() { ApplySyncRule(IoByte(SYNC_MODE)); }

void Videl_WriteLineOffset() { TraceWord(LINE_OFFSET, "Line Offset write"); }
void Videl_WriteLineWidth() { TraceWord(VWRAP, "Line Width write"); }

void Videl_WriteColor0() { WriteStPaletteRegister(); }
void Videl_WriteColor1() { WriteStPaletteRegister(); }
void Videl_WriteColor2() { WriteStPaletteRegister(); }
void Videl_WriteColor3() { WriteStPaletteRegister(); }
void Videl_WriteColor4() { WriteStPaletteRegister(); }
void Videl_WriteColor5() { WriteStPaletteRegister(); }
void Videl_WriteColor6() { WriteStPaletteRegister(); }
void Videl_WriteColor7() { WriteStPaletteRegister(); }
void Videl_WriteColor8() { WriteStPaletteRegister(); }
void Videl_WriteColor9() { WriteStPaletteRegister(); }
void Videl_WriteColor10() { WriteStPaletteRegister(); }
void Videl_WriteColor11() { WriteStPaletteRegister(); }
void Videl_WriteColor12() { WriteStPaletteRegister(); }
void Videl_WriteColor13() { WriteStPaletteRegister(); }
void Videl_WriteColor14() { WriteStPaletteRegister(); }
void Videl_WriteColor15() { WriteStPaletteRegister(); }

namespace {

// The line width and line mode an ST resolution sets, by monitor.
struct StModeRow {
	uint16_t vwrap;
	uint16_t vdm_rgb, vdm_vga, vdm_mono;
};
constexpr StModeRow StModes[4] = {
	{80, 0, 5, 0}, // ST low
	{80, 4, 9, 4}, // ST medium
	{40, 6, 8, 0}, // ST high
	{80, 0, 0, 0},
};

} // namespace

void Videl_WriteSTShift()
{
	const uint8_t written = IoByte(STSHIFT);
	const int res = written & 3;
	IoByte(STSHIFT) = static_cast<uint8_t>(res);
	Videl.StShiftInUse = 1;
	const StModeRow &mode = StModes[res];
	SetIoWord(VWRAP, mode.vwrap);
	SetIoWord(VDM, VgaMonitorAttached() ? mode.vdm_vga : MonoMonitorAttached() ? mode.vdm_mono : mode.vdm_rgb);
	TraceByte(STSHIFT, "ST Shift Mode (STSHIFT) write", written);
}

void Videl_WriteHorScroll64() { TraceByte(HOR_SCROLL_64, "Horizontal scroll 64 write", IoByte(HOR_SCROLL_64)); }
void Videl_WriteHorScroll65() { TraceByte(HOR_SCROLL_65, "Horizontal scroll 65 write", IoByte(HOR_SCROLL_65)); }

void Videl_WriteSPShift()
{
	Videl.StShiftInUse = 0;
	TraceWord(SPSHIFT, "Falcon Shift Mode (SPSHIFT) write");
}

void Videl_WriteHHC() { TraceWord(0xFF8280, "Horizontal Hold Counter (HHC) write"); }
void Videl_WriteHHT() { TraceWord(HHT, "Horizontal Hold Timer (HHT) write"); }
void Videl_WriteHBB() { TraceWord(HBB, "Horizontal Border Begin (HBB) write"); }
void Videl_WriteHBE() { TraceWord(HBE, "Horizontal Border End (HBE) write"); }
void Videl_WriteHDB() { TraceWord(HDB, "Horizontal Display Begin (HDB) write"); }
void Videl_WriteHDE() { TraceWord(HDE, "Horizontal Display End (HDE) write"); }
void Videl_WriteHSS() { TraceWord(0xFF828C, "Horizontal SS (HSS) write"); }
void Videl_WriteHFS() { TraceWord(0xFF828E, "Horizontal FS (HFS) write"); }
void Videl_WriteHEE() { TraceWord(0xFF8290, "Horizontal EE (HEE) write"); }

void Videl_ReadVFC()
{
	SetIoWord(VFC, VidelLineCounter);
	TraceWord(VFC, "Vertical Frequency Counter (VFC) read");
}

void Videl_WriteVFT() { TraceWord(0xFF82A2, "Vertical Frequency Timer (VFT) write"); }
void Videl_WriteVBB() { TraceWord(VBB, "Vertical Border Begin (VBB) write"); }
void Videl_WriteVBE() { TraceWord(VBE, "Vertical Border End (VBE) write"); }
void Videl_WriteVDB() { TraceWord(VDB, "Vertical Display Begin (VDB) write"); }
void Videl_WriteVDE() { TraceWord(VDE, "Vertical Display End (VDE) write"); }
void Videl_WriteVSS() { TraceWord(0xFF82AC, "Vertical SS (VSS) write"); }
void Videl_WriteVCO() { TraceWord(0xFF82C0, "Video control (VCO) write"); }
void Videl_WriteVDM() { TraceWord(VDM, "Video Mode (VDM) write"); }

void Videl_WriteFalconPalette()
{
	Videl.PaletteLoaded = 0;
	// Each entry the access touched keeps 6 bits of red, green and blue.
	const uint32_t first = std::max(IoAccessBaseAddress, FALCON_PALETTE) & ~3u;
	const uint32_t last = std::min(IoAccessBaseAddress + IoMemAccessSize - 1, FALCON_PALETTE_END - 1) & ~3u;
	for (uint32_t entry = first; entry <= last; entry += 4)
		Memory_StoreBE32(&AtariMemory[entry], Memory_LoadBE32(&AtariMemory[entry]) & 0xFCFC00FC);
}
