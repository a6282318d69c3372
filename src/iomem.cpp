// I/O register dispatch: every access to 0xFF8000-0xFFFFFF is split into its
// bytes, and the handler of each register of the machine's map that it
// reaches runs once per access (the bytes of one register share a handler,
// so a register is served by one call; two registers side by side are
// served apart, whatever their handlers), so that each byte of a word or a
// long reads as the same bus cycle alone reads it. A write whose bytes
// reach more than one register is made in the bus cycles the CPU makes it
// in through the 16-bit port (a long in two words, or at an odd address a
// byte, a word and a byte; a word at an odd address in two bytes): each
// register takes its bytes in the order of the cycles, and its handler,
// given its cycle as the access, sees what the same cycles made alone
// would leave (the bytes of later cycles not yet written). Unassigned
// bytes count bus errors; only a bus cycle whose every byte is unassigned
// faults, or one whose register refuses its width (WidthRule). An access
// the CPU makes in several cycles (a long through the 16-bit port, a word
// at an odd address on the 68020 and later, and on the 68000 and 68010 in
// the fast mode, where no address error stops it) is judged by its cycles
// when one of them would fault made alone: that cycle faults with its own
// address and size, and the cycles after it are not made.
#include "iomem.h"

#include <cstdio>
#include <cstdlib>
#include <span>

#include "configuration.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mnemonics.h"
#include "io/acia.h"
#include "io/blitter.h"
#include "io/joy.h"
#include "io/mfp.h"
#include "dsp/dsp.h"
#include "io/midi.h"
#include "io/nvram.h"
#include "io/rs232.h"
#include "io/rtc.h"
#include "sound/codec.h"
#include "sound/crossbar.h"
#include "sound/dmasnd.h"
#include "sound/psg.h"
#include "video/statusbar.h"
#include "storage/fdc.h"
#include "video/ttvideo.h"
#include "video/video.h"
#include "video/videl.h"

IoMemHandler IoMemReadHandlers[IOMEM_SIZE];
IoMemHandler IoMemWriteHandlers[IOMEM_SIZE];

uint32_t IoAccessBusAddress;
uint32_t IoAccessCpuAddress;
int IoMemCpuAccessSize;
uint32_t IoAccessBaseAddress;
uint32_t IoAccessCurrentAddress;
int IoMemAccessSize;
int IoMemBusErrorCount;
int IoMemAccessIndex;
int64_t IoMemLastAccessClock;
int IoMemFalconBusMode;

namespace {

constexpr uint32_t IOMEM_END = 0xFFFFFF;          // last byte of the register space
constexpr uint32_t FALCON_BUS_CONTROL = 0xFF8007; // bit 5: STE bus emulation off, bit 0: 16 MHz

inline uint8_t &IoByte(uint32_t address) { return AtariMemory[address]; }
inline uint32_t Index(uint32_t address) { return address - IOMEM_START; }

// Per byte, whether one of the map's registers begins there: a row of the
// register map, or a range the machine's preparation gives one handler. A
// register's handler serves all of its bytes that an access reaches, so
// it runs once per access, at the first of them; two registers side by
// side run their handlers apart even where the handler is the same (the
// sound chip's $FF8801-$FF8803, one-byte registers that each fill their
// own byte). Unassigned bytes begin none: their bus-error handlers
// alternate by parity, so each runs for its byte anyway.
bool register_starts[IOMEM_SIZE];

void SetRegister(uint32_t first, uint32_t last)
{
	for (uint32_t a = first; a <= last; a++)
		register_starts[Index(a)] = a == first;
}

void SetHandlers(uint32_t first, uint32_t last, IoMemHandler read, IoMemHandler write)
{
	for (uint32_t a = first; a <= last; a++) {
		IoMemReadHandlers[Index(a)] = read;
		IoMemWriteHandlers[Index(a)] = write;
	}
	SetRegister(first, last);
}

void SetVoid(uint32_t first, uint32_t last) { SetHandlers(first, last, IoMem_VoidRead, IoMem_VoidWrite); }

bool IsBusErrorRead(IoMemHandler h) { return h == IoMem_BusErrorReadEven || h == IoMem_BusErrorReadOdd; }
bool IsBusErrorWrite(IoMemHandler h) { return h == IoMem_BusErrorWriteEven || h == IoMem_BusErrorWriteOdd; }

// An unassigned byte has a bus-error handler (SetBusError).
template <bool Read>
bool Unassigned(IoMemHandler h)
{
	return Read ? IsBusErrorRead(h) : IsBusErrorWrite(h);
}
template <bool Read>
const IoMemHandler *HandlersAt(uint32_t address)
{
	return (Read ? IoMemReadHandlers : IoMemWriteHandlers) + Index(address);
}
template <bool Read>
bool CycleUnassigned(uint32_t address, uint32_t bytes)
{
	const IoMemHandler *h = HandlersAt<Read>(address);
	return Unassigned<Read>(h[0]) && (bytes == 1 || Unassigned<Read>(h[1]));
}

bool FalconStrictBus() { return (IoByte(FALCON_BUS_CONTROL) & 0x20) != 0; }

// The Falcon's registers of one access size: a byte-only one refuses words
// and longs, a word-only one bytes, and with the STE-compatible decoding
// off (bit 5 of 0xFF8007) both refuse every access.
bool ByteOnlyRefuses(int size) { return size != 1 || FalconStrictBus(); }
bool WordOnlyRefuses(int size) { return size == 1 || FalconStrictBus(); }

// The registers that refuse an access of some width, by their handler, and
// the rule their handler follows: whether an access of `size` bytes, or a
// bus cycle of that many made alone, faults there. A split access's cycles
// are judged by the same rules (CycleFaultsAlone).
struct WidthRule {
	IoMemHandler handler;
	bool (*refuses)(int size);
};
constexpr WidthRule ReadWidthRules[] = {
	{FDC_DiskControllerStatus_ReadWord, FDC_DmaWordRefusesRead},
	{FDC_DmaStatus_ReadWord,            FDC_DmaWordRefusesRead},
	{IoMemTable_ByteOnlyRead,           ByteOnlyRefuses},
	{IoMemTable_WordOnlyRead,           WordOnlyRefuses},
};
constexpr WidthRule WriteWidthRules[] = {
	{FDC_DiskController_WriteWord,      FDC_DmaWordRefusesWrite},
	{FDC_DmaModeControl_WriteWord,      FDC_DmaWordRefusesWrite},
	{IoMemTable_ByteOnlyWrite,          ByteOnlyRefuses},
	{IoMemTable_WordOnlyWrite,          WordOnlyRefuses},
};

template <bool Read>
const WidthRule *WidthRuleOf(IoMemHandler h)
{
	for (const WidthRule &rule : Read ? std::span(ReadWidthRules) : std::span(WriteWidthRules))
		if (rule.handler == h)
			return &rule;
	return nullptr;
}

// Whether a bus cycle of `bytes` bytes at `address`, made alone, faults:
// every byte of it is unassigned, or a register it reaches refuses its
// width. `Now`: by the registers' rules in the machine's present state;
// else whether it may, whatever the Falcon's bus decoding (a register with
// a rule may refuse).
template <bool Read, bool Now>
bool CycleFaultsAlone(uint32_t address, uint32_t bytes)
{
	if (CycleUnassigned<Read>(address, bytes))
		return true;
	const IoMemHandler *h = HandlersAt<Read>(address);
	for (uint32_t i = 0; i < bytes; i++) {
		const WidthRule *rule = WidthRuleOf<Read>(h[i]);
		if (rule != nullptr && (!Now || rule->refuses(static_cast<int>(bytes))))
			return true;
	}
	return false;
}

// Notes per byte address, worked out with the tables (IoMem_NoteHandlers).
// Whether a long read or write from there may have a bus cycle that
// faults alone while the long does not fault whole: from an even address,
// not all unassigned, one of its words may; from an odd one, whose cycles
// are a byte, a word and a byte, one of those three may; an access inside
// registers that refuse no width is made whole after one look here. And
// whether the byte's read or write handler runs when an access reaches the
// byte after its first: where the handler is not the byte before's, or a
// register begins (unless its handler is a generic one, which serves all
// of its bytes in the access from the first). And whether a long written
// from there runs more than one write handler: it is made in its bus
// cycles, so that each register sees its own cycle.
constexpr uint8_t LONG_READ_MAY_SPLIT = 0x01, LONG_WRITE_MAY_SPLIT = 0x02;
constexpr uint8_t READ_CALL = 0x04, WRITE_CALL = 0x08;
constexpr uint8_t LONG_WRITE_CALLS = 0x10;
uint8_t byte_notes[IOMEM_SIZE];

template <bool Read>
bool LongMaySplit(uint32_t a)
{
	constexpr auto may = CycleFaultsAlone<Read, false>;
	if (!(a & 1))
		return !(CycleUnassigned<Read>(a, 2) && CycleUnassigned<Read>(a + 2, 2)) && (may(a, 2) || may(a + 2, 2));
	return may(a, 1) || may(a + 1, 2) || may(a + 3, 1);
}

// The generic handlers serve every byte of theirs that an access reaches
// in one call: a plain register's bytes are the image's, a void byte's
// value is filled for the whole access.
bool ServesEveryByteOfTheAccess(IoMemHandler h)
{
	return h == IoMem_PlainRead || h == IoMem_PlainWrite || h == IoMem_VoidRead || h == IoMem_VoidReadZero ||
	       h == IoMem_VoidWrite;
}

template <bool Read>
bool HandlerRunsAt(uint32_t a)
{
	const IoMemHandler *h = HandlersAt<Read>(a);
	return a == IOMEM_START || h[0] != h[-1] || (register_starts[Index(a)] && !ServesEveryByteOfTheAccess(h[0]));
}

void NoteBytes()
{
	for (uint32_t a = IOMEM_START; a <= IOMEM_END; a++) {
		const bool may_split = a <= IOMEM_END - 3;
		byte_notes[Index(a)] = static_cast<uint8_t>((may_split && LongMaySplit<true>(a) ? LONG_READ_MAY_SPLIT : 0) |
		                                            (may_split && LongMaySplit<false>(a) ? LONG_WRITE_MAY_SPLIT : 0) |
		                                            (HandlerRunsAt<true>(a) ? READ_CALL : 0) |
		                                            (HandlerRunsAt<false>(a) ? WRITE_CALL : 0));
	}
	for (uint32_t a = IOMEM_START; a <= IOMEM_END - 3; a++)
		for (uint32_t i = 1; i < 4; i++)
			if (byte_notes[Index(a + i)] & WRITE_CALL)
				byte_notes[Index(a)] |= LONG_WRITE_CALLS;
}

// Back to "no register here": the bus-error handler of the byte's parity, so
// that two neighbouring unassigned bytes are never taken for one register.
void SetBusError(uint32_t first, uint32_t last)
{
	for (uint32_t a = first; a <= last; a++) {
		IoMemReadHandlers[Index(a)] = (a & 1) ? IoMem_BusErrorReadOdd : IoMem_BusErrorReadEven;
		IoMemWriteHandlers[Index(a)] = (a & 1) ? IoMem_BusErrorWriteOdd : IoMem_BusErrorWriteEven;
		register_starts[Index(a)] = false;
	}
}

} // namespace

// Machine register maps. A row whose device is not emulated yet answers as
// void (reads 0xFF, writes are kept in the image); its comment names the
// device handler that belongs there.
namespace {

// Memory configuration
constexpr IoMemTabEntry MemConfigRows[] = {
	{0xFF8001,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
};

// System control (STE)
constexpr IoMemTabEntry SteSysRows[] = {
	{0xFF8000,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8001,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8002,   14, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// ST and STE shifter: the 16 palette registers
constexpr IoMemTabEntry VideoPaletteRows[] = {
	{0xFF8240,    2, Video_ReadColor0,                 Video_WriteColor0},
	{0xFF8242,    2, Video_ReadColor1,                 Video_WriteColor1},
	{0xFF8244,    2, Video_ReadColor2,                 Video_WriteColor2},
	{0xFF8246,    2, Video_ReadColor3,                 Video_WriteColor3},
	{0xFF8248,    2, Video_ReadColor4,                 Video_WriteColor4},
	{0xFF824A,    2, Video_ReadColor5,                 Video_WriteColor5},
	{0xFF824C,    2, Video_ReadColor6,                 Video_WriteColor6},
	{0xFF824E,    2, Video_ReadColor7,                 Video_WriteColor7},
	{0xFF8250,    2, Video_ReadColor8,                 Video_WriteColor8},
	{0xFF8252,    2, Video_ReadColor9,                 Video_WriteColor9},
	{0xFF8254,    2, Video_ReadColor10,                Video_WriteColor10},
	{0xFF8256,    2, Video_ReadColor11,                Video_WriteColor11},
	{0xFF8258,    2, Video_ReadColor12,                Video_WriteColor12},
	{0xFF825A,    2, Video_ReadColor13,                Video_WriteColor13},
	{0xFF825C,    2, Video_ReadColor14,                Video_WriteColor14},
	{0xFF825E,    2, Video_ReadColor15,                Video_WriteColor15},
};

// Shifter: screen base, counter, sync, resolution
constexpr IoMemTabEntry VideoStRows[] = {
	{0xFF8201,    1, IoMem_PlainRead,                  Video_WriteScreenBase},
	{0xFF8203,    1, IoMem_PlainRead,                  Video_WriteScreenBase},
	{0xFF8205,    1, Video_ReadScreenCounter,          IoMem_PlainWrite},
	{0xFF8207,    1, Video_ReadScreenCounter,          IoMem_PlainWrite},
	{0xFF8209,    1, Video_ReadScreenCounter,          IoMem_PlainWrite},
	{0xFF820A,    1, Video_ReadSync,                   Video_WriteSync},
	{0xFF820B,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF820D,    1, Video_ReadScreenBaseLow,          IoMem_VoidWrite},
	{0xFF8260,    1, Video_ReadShiftMode,              Video_WriteShiftMode},
	{0xFF8261,   31, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// STE shifter: screen base and counter, sync
constexpr IoMemTabEntry VideoSteScreenRows[] = {
	{0xFF8200,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8202,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8204,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8206,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8208,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8201,    1, IoMem_PlainRead,                  Video_WriteScreenBase},
	{0xFF8203,    1, IoMem_PlainRead,                  Video_WriteScreenBase},
	{0xFF8205,    1, Video_ReadScreenCounter,          Video_WriteScreenCounter},
	{0xFF8207,    1, Video_ReadScreenCounter,          Video_WriteScreenCounter},
	{0xFF8209,    1, Video_ReadScreenCounter,          Video_WriteScreenCounter},
	{0xFF820A,    1, Video_ReadSync,                   Video_WriteSync},
};

// STE shifter: line width, palette, modes, fine scrolling
constexpr IoMemTabEntry VideoSteRows[] = {
	{0xFF820C,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF820E,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF820B,    1, IoMem_VoidReadZero,               IoMem_VoidWrite},
	{0xFF820D,    1, Video_ReadScreenBaseLow,          Video_WriteScreenBase},
	{0xFF820F,    1, Video_ReadLineWidth,              Video_WriteLineWidth},
	{0xFF8260,    1, Video_ReadShiftMode,              Video_WriteShiftMode},
	{0xFF8261,    3, IoMem_VoidReadZero,               IoMem_VoidWrite},
	{0xFF8264,    1, Video_ReadHorScroll64,            Video_WriteHorScroll64},
	{0xFF8265,    1, Video_ReadHorScroll65,            Video_WriteHorScroll65},
	{0xFF8266,   26, IoMem_VoidReadZero,               IoMem_VoidWrite},
};

// TT shifter: the ST palette window, a register per colour
constexpr IoMemTabEntry VideoTtStPaletteRows[] = {
	{0xFF8240,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF8242,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF8244,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF8246,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF8248,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF824A,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF824C,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF824E,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF8250,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF8252,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF8254,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF8256,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF8258,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF825A,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF825C,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
	{0xFF825E,    2, IoMem_PlainRead,                  Video_WriteSTPaletteOnTT},
};

// TT shifter: palettes and modes
constexpr IoMemTabEntry VideoTtRows[] = {
	{0xFF820B,    1, IoMem_VoidReadZero,               IoMem_VoidWrite},
	{0xFF820C,    1, IoMem_VoidReadZero,               IoMem_VoidWrite},
	{0xFF820D,    1, Video_ReadScreenBaseLow,          Video_WriteScreenBase},
	{0xFF820E,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF820F,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8260,    1, Video_ReadShiftMode,              Video_WriteShiftMode},
	{0xFF8261,    1, IoMem_VoidReadZero,               IoMem_VoidWrite},
	{0xFF8262,    2, IoMem_PlainRead,                  Video_WriteTTShiftMode},
	{0xFF8264,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8265,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8266,   26, IoMem_VoidReadZero,               IoMem_VoidWrite},
	{0xFF8400,  512, IoMem_PlainRead,                  Video_WriteTTPalette},
};

// Floppy DMA and controller
constexpr IoMemTabEntry FdcRows[] = {
	{0xFF8604,    2, FDC_DiskControllerStatus_ReadWord, FDC_DiskController_WriteWord},
	{0xFF8606,    2, FDC_DmaStatus_ReadWord,            FDC_DmaModeControl_WriteWord},
	{0xFF8609,    1, FDC_DmaAddress_ReadByte,           FDC_DmaAddress_WriteByte},
	{0xFF860B,    1, FDC_DmaAddress_ReadByte,           FDC_DmaAddress_WriteByte},
	{0xFF860D,    1, FDC_DmaAddress_ReadByte,           FDC_DmaAddress_WriteByte},
};

// Floppy DMA: unused bytes (STE and later)
constexpr IoMemTabEntry FdcSteVoidRows[] = {
	{0xFF8608,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF860A,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF860C,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF860E,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// Floppy DMA: byte 0xFF860F (STE, TT)
constexpr IoMemTabEntry FdcSte860fRows[] = {
	{0xFF860F,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// Floppy DMA: byte 0xFF860F (Falcon)
constexpr IoMemTabEntry FdcFalcon860fRows[] = {
	{0xFF860F,    1, FDC_ff860f_ReadByte,               FDC_ff860f_WriteByte},
};

// YM2149
constexpr IoMemTabEntry PsgRows[] = {
	{0xFF8800,    1, PSG_ff8800_ReadByte,              PSG_ff8800_WriteByte},
	{0xFF8801,    1, PSG_ff880x_ReadByte,              PSG_ff8801_WriteByte},
	{0xFF8802,    1, PSG_ff880x_ReadByte,              PSG_ff8802_WriteByte},
	{0xFF8803,    1, PSG_ff880x_ReadByte,              PSG_ff8803_WriteByte},
};

// YM2149 (TT: the odd bytes are not decoded)
constexpr IoMemTabEntry PsgTtRows[] = {
	{0xFF8800,    1, PSG_ff8800_ReadByte,              PSG_ff8800_WriteByte},
	{0xFF8802,    1, PSG_ff880x_ReadByte,              PSG_ff8802_WriteByte},
};

// DMA sound and Microwire
constexpr IoMemTabEntry DmaSndRows[] = {
	{0xFF8900,    2, DmaSnd_SoundControl_ReadWord,      DmaSnd_SoundControl_WriteWord},
	{0xFF8903,    1, IoMem_PlainRead,                   DmaSnd_FrameStartHigh_WriteByte},
	{0xFF8905,    1, IoMem_PlainRead,                   DmaSnd_FrameStartMed_WriteByte},
	{0xFF8907,    1, IoMem_PlainRead,                   DmaSnd_FrameStartLow_WriteByte},
	{0xFF8909,    1, DmaSnd_FrameCountHigh_ReadByte,    DmaSnd_FrameCountHigh_WriteByte},
	{0xFF890B,    1, DmaSnd_FrameCountMed_ReadByte,     DmaSnd_FrameCountMed_WriteByte},
	{0xFF890D,    1, DmaSnd_FrameCountLow_ReadByte,     DmaSnd_FrameCountLow_WriteByte},
	{0xFF890F,    1, IoMem_PlainRead,                   DmaSnd_FrameEndHigh_WriteByte},
	{0xFF8911,    1, IoMem_PlainRead,                   DmaSnd_FrameEndMed_WriteByte},
	{0xFF8913,    1, IoMem_PlainRead,                   DmaSnd_FrameEndLow_WriteByte},
	{0xFF8902,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8904,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8906,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8908,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF890A,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF890C,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF890E,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8910,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8912,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8920,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8921,    1, DmaSnd_SoundMode_ReadByte,         DmaSnd_SoundMode_WriteByte},
	{0xFF8922,    2, DmaSnd_MicrowireData_ReadWord,     DmaSnd_MicrowireData_WriteWord},
	{0xFF8924,    2, DmaSnd_MicrowireMask_ReadWord,     DmaSnd_MicrowireMask_WriteWord},
	{0xFF8926,   26, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// DMA sound: unused bytes 0xFF8914-0xFF891F (STE)
constexpr IoMemTabEntry DmaSndSteGapRows[] = {
	{0xFF8914,   12, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// Blitter
constexpr IoMemTabEntry BlitterRows[] = {
	{0xFF8A00,    2, Blitter_ReadHalftone0,             Blitter_WriteHalftone0},
	{0xFF8A02,    2, Blitter_ReadHalftone1,             Blitter_WriteHalftone1},
	{0xFF8A04,    2, Blitter_ReadHalftone2,             Blitter_WriteHalftone2},
	{0xFF8A06,    2, Blitter_ReadHalftone3,             Blitter_WriteHalftone3},
	{0xFF8A08,    2, Blitter_ReadHalftone4,             Blitter_WriteHalftone4},
	{0xFF8A0A,    2, Blitter_ReadHalftone5,             Blitter_WriteHalftone5},
	{0xFF8A0C,    2, Blitter_ReadHalftone6,             Blitter_WriteHalftone6},
	{0xFF8A0E,    2, Blitter_ReadHalftone7,             Blitter_WriteHalftone7},
	{0xFF8A10,    2, Blitter_ReadHalftone8,             Blitter_WriteHalftone8},
	{0xFF8A12,    2, Blitter_ReadHalftone9,             Blitter_WriteHalftone9},
	{0xFF8A14,    2, Blitter_ReadHalftone10,            Blitter_WriteHalftone10},
	{0xFF8A16,    2, Blitter_ReadHalftone11,            Blitter_WriteHalftone11},
	{0xFF8A18,    2, Blitter_ReadHalftone12,            Blitter_WriteHalftone12},
	{0xFF8A1A,    2, Blitter_ReadHalftone13,            Blitter_WriteHalftone13},
	{0xFF8A1C,    2, Blitter_ReadHalftone14,            Blitter_WriteHalftone14},
	{0xFF8A1E,    2, Blitter_ReadHalftone15,            Blitter_WriteHalftone15},
	{0xFF8A20,    2, Blitter_ReadSrcXInc,               Blitter_WriteSrcXInc},
	{0xFF8A22,    2, Blitter_ReadSrcYInc,               Blitter_WriteSrcYInc},
	{0xFF8A24,    4, Blitter_ReadSrcAddr,               Blitter_WriteSrcAddr},
	{0xFF8A28,    2, Blitter_ReadEndMask1,              Blitter_WriteEndMask1},
	{0xFF8A2A,    2, Blitter_ReadEndMask2,              Blitter_WriteEndMask2},
	{0xFF8A2C,    2, Blitter_ReadEndMask3,              Blitter_WriteEndMask3},
	{0xFF8A2E,    2, Blitter_ReadDstXInc,               Blitter_WriteDstXInc},
	{0xFF8A30,    2, Blitter_ReadDstYInc,               Blitter_WriteDstYInc},
	{0xFF8A32,    4, Blitter_ReadDstAddr,               Blitter_WriteDstAddr},
	{0xFF8A36,    2, Blitter_ReadWordCount,             Blitter_WriteWordCount},
	{0xFF8A38,    2, Blitter_ReadLineCount,             Blitter_WriteLineCount},
	{0xFF8A3A,    1, Blitter_ReadHOP,                   Blitter_WriteHOP},
	{0xFF8A3B,    1, Blitter_ReadLOP,                   Blitter_WriteLOP},
	{0xFF8A3C,    1, Blitter_ReadControl,               Blitter_WriteControl},
	{0xFF8A3D,    1, Blitter_ReadSkew,                  Blitter_WriteSkew},
};

// Blitter: bytes 0xFF8A3E-0xFF8A3F
constexpr IoMemTabEntry BlitterGapRows[] = {
	{0xFF8A3E,    2, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// Unused word 0xFF9000 (STE, TT)
constexpr IoMemTabEntry SteGapRows[] = {
	{0xFF9000,    2, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// Joypad ports
constexpr IoMemTabEntry JoypadRows[] = {
	{0xFF9201,    1, Joy_ReadJoypadButtons,            IoMem_PlainWrite},
	{0xFF9202,    2, Joy_ReadJoypadDirections,         Joy_WriteJoypadSelect},
	{0xFF9211,    1, IoMem_VoidRead,                   IoMem_PlainWrite},
	{0xFF9213,    1, IoMem_VoidRead,                   IoMem_PlainWrite},
	{0xFF9215,    1, IoMem_VoidRead,                   IoMem_PlainWrite},
	{0xFF9217,    1, IoMem_VoidRead,                   IoMem_PlainWrite},
	{0xFF9220,    2, IoMem_VoidRead,                   IoMem_PlainWrite},
	{0xFF9222,    2, IoMem_VoidRead,                   IoMem_PlainWrite},
};

// MFP 68901
constexpr IoMemTabEntry MfpRows[] = {
	{0xFFFA01,    1, MFP_ReadGPIP,                     MFP_WriteGPIP},
	{0xFFFA03,    1, MFP_ReadAER,                      MFP_WriteAER},
	{0xFFFA05,    1, MFP_ReadDDR,                      MFP_WriteDDR},
	{0xFFFA07,    1, MFP_ReadIERA,                     MFP_WriteIERA},
	{0xFFFA09,    1, MFP_ReadIERB,                     MFP_WriteIERB},
	{0xFFFA0B,    1, MFP_ReadIPRA,                     MFP_WriteIPRA},
	{0xFFFA0D,    1, MFP_ReadIPRB,                     MFP_WriteIPRB},
	{0xFFFA0F,    1, MFP_ReadISRA,                     MFP_WriteISRA},
	{0xFFFA11,    1, MFP_ReadISRB,                     MFP_WriteISRB},
	{0xFFFA13,    1, MFP_ReadIMRA,                     MFP_WriteIMRA},
	{0xFFFA15,    1, MFP_ReadIMRB,                     MFP_WriteIMRB},
	{0xFFFA17,    1, MFP_ReadVR,                       MFP_WriteVR},
	{0xFFFA19,    1, MFP_ReadTACR,                     MFP_WriteTACR},
	{0xFFFA1B,    1, MFP_ReadTBCR,                     MFP_WriteTBCR},
	{0xFFFA1D,    1, MFP_ReadTCDCR,                    MFP_WriteTCDCR},
	{0xFFFA1F,    1, MFP_ReadTADR,                     MFP_WriteTADR},
	{0xFFFA21,    1, MFP_ReadTBDR,                     MFP_WriteTBDR},
	{0xFFFA23,    1, MFP_ReadTCDR,                     MFP_WriteTCDR},
	{0xFFFA25,    1, MFP_ReadTDDR,                     MFP_WriteTDDR},
};

// MFP serial port
constexpr IoMemTabEntry Rs232Rows[] = {
	{0xFFFA27,    1, RS232_ReadSCR,                     RS232_WriteSCR},
	{0xFFFA29,    1, RS232_ReadUCR,                     RS232_WriteUCR},
	{0xFFFA2B,    1, RS232_ReadRSR,                     RS232_WriteRSR},
	{0xFFFA2D,    1, RS232_ReadTSR,                     RS232_WriteTSR},
	{0xFFFA2F,    1, RS232_ReadUDR,                     RS232_WriteUDR},
};

// MFP: unused odd bytes 0xFFFA31-0xFFFA3F
constexpr IoMemTabEntry MfpVoidOddRows[] = {
	{0xFFFA31,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA33,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA35,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA37,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA39,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA3B,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA3D,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA3F,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// Keyboard and MIDI ACIAs
constexpr IoMemTabEntry AciaRows[] = {
	{0xFFFC00,    1, ACIA_ReadIkbdStatus,              ACIA_WriteIkbdControl},
	{0xFFFC02,    1, ACIA_ReadIkbdData,                ACIA_WriteIkbdData},
	{0xFFFC04,    1, MIDI_ReadStatus,                   MIDI_WriteControl},
	{0xFFFC06,    1, MIDI_ReadData,                     MIDI_WriteData},
};

// ACIAs: unused bytes (ST, STE)
constexpr IoMemTabEntry AciaVoidStRows[] = {
	{0xFFFC01,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC03,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC05,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC07,   26, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// Real-time clock (Mega ST, Mega STE)
constexpr IoMemTabEntry RtcRows[] = {
	{0xFFFC21,    1, RTC_ReadSecondsUnits,              IoMem_PlainWrite},
	{0xFFFC23,    1, RTC_ReadSecondsTens,               IoMem_PlainWrite},
	{0xFFFC25,    1, RTC_ReadMinutesUnits,              RTC_WriteMinutesUnits},
	{0xFFFC27,    1, RTC_ReadMinutesTens,               RTC_WriteMinutesTens},
	{0xFFFC29,    1, RTC_ReadHoursUnits,                IoMem_PlainWrite},
	{0xFFFC2B,    1, RTC_ReadHoursTens,                 IoMem_PlainWrite},
	{0xFFFC2D,    1, RTC_ReadWeekday,                   IoMem_PlainWrite},
	{0xFFFC2F,    1, RTC_ReadDayUnits,                  IoMem_PlainWrite},
	{0xFFFC31,    1, RTC_ReadDayTens,                   IoMem_PlainWrite},
	{0xFFFC33,    1, RTC_ReadMonthUnits,                IoMem_PlainWrite},
	{0xFFFC35,    1, RTC_ReadMonthTens,                 IoMem_PlainWrite},
	{0xFFFC37,    1, RTC_ReadYearUnits,                 IoMem_PlainWrite},
	{0xFFFC39,    1, RTC_ReadYearTens,                  IoMem_PlainWrite},
	{0xFFFC3B,    1, RTC_ReadMode,                      RTC_WriteMode},
	{0xFFFC3D,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFFFC3F,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFFFC22,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC24,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC26,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC28,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC2A,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC2C,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC2E,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC30,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC32,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC34,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC36,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC38,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC3A,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC3C,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC3E,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC40,  448, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// System control (TT)
constexpr IoMemTabEntry TtSysRows[] = {
	{0xFF8000,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8001,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
};

// TT: bytes 0xFF8780-0xFF878F, read as 0
constexpr IoMemTabEntry Tt8780Rows[] = {
	{0xFF8780,   16, IoMem_VoidReadZero,               IoMem_PlainWrite},
};

// NVRAM
constexpr IoMemTabEntry NvramTtRows[] = {
	{0xFF8961,    1, NVRAM_ReadIndex,                   NVRAM_WriteIndex},
	{0xFF8963,    1, NVRAM_ReadData,                    NVRAM_WriteData},
};

// TT: odd bytes 0xFF8E01-0xFF8E0F, unused word 0xFF9000, DIP switches
constexpr IoMemTabEntry TtMiscRows[] = {
	{0xFF8E01,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8E03,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8E05,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8E07,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8E09,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8E0B,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8E0D,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8E0F,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF9000,    2, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF9200,    2, IoMemTable_TTDipSwitchesRead,     IoMem_VoidWrite},
};

// TT: second MFP
constexpr IoMemTabEntry TtMfp2Rows[] = {
	{0xFFFA80,   48, IoMem_VoidRead,                   IoMem_PlainWrite},
};

// ACIAs: unused even bytes (TT)
constexpr IoMemTabEntry AciaVoidTtRows[] = {
	{0xFFFC08,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC0A,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC0C,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC0E,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// Falcon system control
constexpr IoMemTabEntry FalconSysRows[] = {
	{0xFF8000,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8001,    1, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8006,    1, IoMem_PlainRead,                  Videl_WriteMonitorType},
	{0xFF8007,    1, IoMem_PlainRead,                  IoMemTable_FalconBusControlWrite},
	{0xFF800C,    2, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8060,    4, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// Videl
constexpr IoMemTabEntry VidelRows[] = {
	{0xFF8200,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8202,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8204,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8206,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8208,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8201,    1, IoMem_PlainRead,                  Videl_WriteScreenBase},
	{0xFF8203,    1, IoMem_PlainRead,                  Videl_WriteScreenBase},
	{0xFF820D,    1, IoMem_PlainRead,                  Videl_WriteScreenBase},
	{0xFF8205,    1, Videl_ReadScreenCounter,          Videl_WriteScreenCounter},
	{0xFF8207,    1, Videl_ReadScreenCounter,          Videl_WriteScreenCounter},
	{0xFF8209,    1, Videl_ReadScreenCounter,          Videl_WriteScreenCounter},
	{0xFF820A,    1, IoMem_PlainRead,                  Videl_WriteSyncMode},
	{0xFF820B,    1, IoMem_VoidReadZero,               IoMem_VoidWrite},
	{0xFF820C,    1, IoMem_VoidReadZero,               IoMem_VoidWrite},
	{0xFF820E,    2, IoMem_PlainRead,                  Videl_WriteLineOffset},
	{0xFF8210,    2, IoMem_PlainRead,                  Videl_WriteLineWidth},
	{0xFF8212,   46, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8240,    2, IoMem_PlainRead,                  Videl_WriteColor0},
	{0xFF8242,    2, IoMem_PlainRead,                  Videl_WriteColor1},
	{0xFF8244,    2, IoMem_PlainRead,                  Videl_WriteColor2},
	{0xFF8246,    2, IoMem_PlainRead,                  Videl_WriteColor3},
	{0xFF8248,    2, IoMem_PlainRead,                  Videl_WriteColor4},
	{0xFF824A,    2, IoMem_PlainRead,                  Videl_WriteColor5},
	{0xFF824C,    2, IoMem_PlainRead,                  Videl_WriteColor6},
	{0xFF824E,    2, IoMem_PlainRead,                  Videl_WriteColor7},
	{0xFF8250,    2, IoMem_PlainRead,                  Videl_WriteColor8},
	{0xFF8252,    2, IoMem_PlainRead,                  Videl_WriteColor9},
	{0xFF8254,    2, IoMem_PlainRead,                  Videl_WriteColor10},
	{0xFF8256,    2, IoMem_PlainRead,                  Videl_WriteColor11},
	{0xFF8258,    2, IoMem_PlainRead,                  Videl_WriteColor12},
	{0xFF825A,    2, IoMem_PlainRead,                  Videl_WriteColor13},
	{0xFF825C,    2, IoMem_PlainRead,                  Videl_WriteColor14},
	{0xFF825E,    2, IoMem_PlainRead,                  Videl_WriteColor15},
	{0xFF8260,    1, IoMem_PlainRead,                  Videl_WriteSTShift},
	{0xFF8261,    3, IoMem_VoidReadZero,               IoMem_VoidWrite},
	{0xFF8264,    1, IoMem_PlainRead,                  Videl_WriteHorScroll64},
	{0xFF8265,    1, IoMem_PlainRead,                  Videl_WriteHorScroll65},
	{0xFF8266,    2, IoMem_PlainRead,                  Videl_WriteSPShift},
	{0xFF8268,   24, IoMem_VoidReadZero,               IoMem_VoidWrite},
	{0xFF8280,    2, IoMem_PlainRead,                  Videl_WriteHHC},
	{0xFF8282,    2, IoMem_PlainRead,                  Videl_WriteHHT},
	{0xFF8284,    2, IoMem_PlainRead,                  Videl_WriteHBB},
	{0xFF8286,    2, IoMem_PlainRead,                  Videl_WriteHBE},
	{0xFF8288,    2, IoMem_PlainRead,                  Videl_WriteHDB},
	{0xFF828A,    2, IoMem_PlainRead,                  Videl_WriteHDE},
	{0xFF828C,    2, IoMem_PlainRead,                  Videl_WriteHSS},
	{0xFF828E,    2, IoMem_PlainRead,                  Videl_WriteHFS},
	{0xFF8290,    2, IoMem_PlainRead,                  Videl_WriteHEE},
	{0xFF8292,   14, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF82A0,    2, Videl_ReadVFC,                    IoMem_VoidWrite},
	{0xFF82A2,    2, IoMem_PlainRead,                  Videl_WriteVFT},
	{0xFF82A4,    2, IoMem_PlainRead,                  Videl_WriteVBB},
	{0xFF82A6,    2, IoMem_PlainRead,                  Videl_WriteVBE},
	{0xFF82A8,    2, IoMem_PlainRead,                  Videl_WriteVDB},
	{0xFF82AA,    2, IoMem_PlainRead,                  Videl_WriteVDE},
	{0xFF82AC,    2, IoMem_PlainRead,                  Videl_WriteVSS},
	{0xFF82AE,   18, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF82C0,    2, IoMem_PlainRead,                  Videl_WriteVCO},
	{0xFF82C2,    2, IoMem_PlainRead,                  Videl_WriteVDM},
	{0xFF9800, 1024, IoMem_PlainRead,                  Videl_WriteFalconPalette},
};

// Falcon registers that accept one access size only ($FFC020-$FFC021: a pair
// of byte registers, judged as one, so that a wider cycle over both faults
// once)
constexpr IoMemTabEntry FalconSizedRows[] = {
	{0xFF8560,    1, IoMemTable_ByteOnlyRead,          IoMemTable_ByteOnlyWrite},
	{0xFF8564,    1, IoMemTable_ByteOnlyRead,          IoMemTable_ByteOnlyWrite},
	{0xFFC020,    2, IoMemTable_ByteOnlyRead,          IoMemTable_ByteOnlyWrite},
	{0xFFD020,    1, IoMemTable_ByteOnlyRead,          IoMemTable_ByteOnlyWrite},
	{0xFFD420,    1, IoMemTable_ByteOnlyRead,          IoMemTable_ByteOnlyWrite},
	{0xFFD425,    1, IoMemTable_ByteOnlyRead,          IoMemTable_ByteOnlyWrite},
	{0xFFD074,    2, IoMemTable_WordOnlyRead,          IoMemTable_WordOnlyWrite},
	{0xFFD520,    2, IoMemTable_WordOnlyRead,          IoMemTable_WordOnlyWrite},
	{0xFFD530,    2, IoMemTable_WordOnlyRead,          IoMemTable_WordOnlyWrite},
};

// Sound crossbar
constexpr IoMemTabEntry CrossbarRows[] = {
	{0xFF8900,    1, IoMem_PlainRead,                  Crossbar_SoundDmaControl_WriteByte},
	{0xFF8901,    1, IoMem_PlainRead,                  Crossbar_AdditionalDmaControl_WriteByte},
	{0xFF8903,    1, Crossbar_FrameStartHigh_ReadByte, Crossbar_FrameStartHigh_WriteByte},
	{0xFF8905,    1, Crossbar_FrameStartMed_ReadByte,  Crossbar_FrameStartMed_WriteByte},
	{0xFF8907,    1, Crossbar_FrameStartLow_ReadByte,  Crossbar_FrameStartLow_WriteByte},
	{0xFF8909,    1, Crossbar_FrameCountHigh_ReadByte, Crossbar_FrameCountHigh_WriteByte},
	{0xFF890B,    1, Crossbar_FrameCountMed_ReadByte,  Crossbar_FrameCountMed_WriteByte},
	{0xFF890D,    1, Crossbar_FrameCountLow_ReadByte,  Crossbar_FrameCountLow_WriteByte},
	{0xFF890F,    1, Crossbar_FrameEndHigh_ReadByte,   Crossbar_FrameEndHigh_WriteByte},
	{0xFF8911,    1, Crossbar_FrameEndMed_ReadByte,    Crossbar_FrameEndMed_WriteByte},
	{0xFF8913,    1, Crossbar_FrameEndLow_ReadByte,    Crossbar_FrameEndLow_WriteByte},
	{0xFF8902,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8904,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8906,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8908,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF890A,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF890C,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF890E,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8910,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8912,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8920,    1, IoMem_PlainRead,                  Crossbar_SoundModeControl_WriteByte},
	{0xFF8921,    1, IoMem_PlainRead,                  Crossbar_AdditionalModeControl_WriteByte},
	{0xFF8922,    2, IoMem_VoidReadZero,               IoMem_VoidWrite},
	{0xFF8924,    2, IoMem_PlainRead,                  Crossbar_MicrowireMask_WriteWord},
	{0xFF8930,    2, IoMem_PlainRead,                  Crossbar_SourceDevice_WriteWord},
	{0xFF8932,    2, IoMem_PlainRead,                  Crossbar_DestinationDevice_WriteWord},
	{0xFF8934,    1, IoMem_PlainRead,                  Crossbar_ExtClockDivider_WriteByte},
	{0xFF8935,    1, IoMem_PlainRead,                  Crossbar_IntClockDivider_WriteByte},
	{0xFF8936,    1, IoMem_PlainRead,                  Crossbar_RecordTrackSelect_WriteByte},
	{0xFF8937,    1, IoMem_PlainRead,                  Crossbar_CodecInput_WriteByte},
	{0xFF8938,    1, IoMem_PlainRead,                  Crossbar_AdcInput_WriteByte},
	{0xFF8939,    1, IoMem_PlainRead,                  Crossbar_CodecAmplification_WriteByte},
	{0xFF893A,    2, IoMem_PlainRead,                  Crossbar_CodecAttenuation_WriteWord},
	{0xFF893C,    2, IoMem_PlainRead,                  Crossbar_CodecStatus_WriteWord},
	{0xFF893E,    2, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8940,    2, IoMem_PlainRead,                  IoMem_PlainWrite},
	{0xFF8942,    2, IoMem_PlainRead,                  IoMem_PlainWrite},
};

// NVRAM
constexpr IoMemTabEntry NvramFalconRows[] = {
	{0xFF8960,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8961,    1, NVRAM_ReadIndex,                   NVRAM_WriteIndex},
	{0xFF8962,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF8963,    1, NVRAM_ReadData,                    NVRAM_WriteData},
};

// Falcon: bytes 0xFF8C80-0xFF8C87, DIP switches
constexpr IoMemTabEntry FalconMiscRows[] = {
	{0xFF8C80,    8, IoMem_VoidRead,                   IoMem_PlainWrite},
	{0xFF9200,    1, IoMemTable_FalconDipSwitchesRead, IoMem_PlainWrite},
};

// Joypad ports: unused even bytes (Falcon)
constexpr IoMemTabEntry JoypadFalconVoidRows[] = {
	{0xFF9210,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF9212,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF9214,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFF9216,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// MFP: unused even bytes (Falcon)
constexpr IoMemTabEntry MfpFalconVoidRows[] = {
	{0xFFFA00,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA02,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA04,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA06,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA08,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA0A,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA0C,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA0E,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA10,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA12,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA14,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA16,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA18,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA1A,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA1C,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA1E,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA20,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA22,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA24,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA26,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA28,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA2A,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA2C,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFA2E,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
};

// ACIAs: unused odd bytes, word 0xFFFF82 (Falcon)
constexpr IoMemTabEntry AciaVoidFalconRows[] = {
	{0xFFFC01,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC03,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC05,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFC07,    1, IoMem_VoidRead,                   IoMem_VoidWrite},
	{0xFFFF82,    2, IoMem_VoidRead,                   IoMem_VoidWrite},
};
template <size_t... N>
constexpr auto JoinRows(const IoMemTabEntry (&...groups)[N])
{
	std::array<IoMemTabEntry, (N + ...)> rows{};
	size_t i = 0;
	auto append = [&](const auto &group) {
		for (const IoMemTabEntry &row : group)
			rows[i++] = row;
	};
	(append(groups), ...);
	return rows;
}

} // namespace

constexpr std::array<IoMemTabEntry, 139> IoMemTable_ST = JoinRows(
	MemConfigRows, VideoStRows, VideoPaletteRows, FdcRows, PsgRows, BlitterRows,
	MfpRows, Rs232Rows, MfpVoidOddRows, AciaRows, AciaVoidStRows, RtcRows);

constexpr std::array<IoMemTabEntry, 192> IoMemTable_STE = JoinRows(
	SteSysRows, VideoSteScreenRows, VideoSteRows, VideoPaletteRows, FdcRows, FdcSteVoidRows, FdcSte860fRows, PsgRows,
	DmaSndRows, DmaSndSteGapRows, BlitterRows, BlitterGapRows, SteGapRows, JoypadRows,
	MfpRows, Rs232Rows, MfpVoidOddRows, AciaRows, AciaVoidStRows, RtcRows);

constexpr std::array<IoMemTabEntry, 131> IoMemTable_TT = JoinRows(
	TtSysRows, VideoSteScreenRows, VideoTtRows, VideoTtStPaletteRows, FdcRows, FdcSteVoidRows, FdcSte860fRows,
	Tt8780Rows, PsgTtRows, DmaSndRows, NvramTtRows, TtMiscRows,
	MfpRows, Rs232Rows, MfpVoidOddRows, TtMfp2Rows, AciaRows, AciaVoidTtRows);

constexpr std::array<IoMemTabEntry, 233> IoMemTable_Falcon = JoinRows(
	FalconSysRows, VidelRows, FalconSizedRows, FdcRows, FdcSteVoidRows, FdcFalcon860fRows, PsgRows,
	CrossbarRows, NvramFalconRows, BlitterRows, BlitterGapRows, FalconMiscRows, JoypadRows,
	JoypadFalconVoidRows, MfpRows, Rs232Rows, MfpFalconVoidRows, AciaRows, AciaVoidFalconRows);

// Generic handlers

void IoMem_PlainRead() {}
void IoMem_PlainWrite() {}
void IoMem_VoidWrite() {}

// Every byte of the access that is void answers 0xFF, whichever byte the
// call was made for (a byte that was written reads 0xFF again).
void IoMem_VoidRead()
{
	for (int i = 0; i < IoMemAccessSize; i++) {
		uint32_t a = IoAccessBaseAddress + i;
		if (IoMemReadHandlers[Index(a)] == IoMem_VoidRead)
			IoByte(a) = 0xFF;
	}
}

void IoMem_VoidReadZero()
{
	for (int i = 0; i < IoMemAccessSize; i++) {
		uint32_t a = IoAccessBaseAddress + i;
		if (IoMemReadHandlers[Index(a)] == IoMem_VoidReadZero)
			IoByte(a) = 0x00;
	}
}

void IoMem_BusErrorReadEven()
{
	IoMemBusErrorCount++;
	IoByte(IoAccessCurrentAddress) = 0xFF;
}

void IoMem_BusErrorReadOdd()
{
	IoMemBusErrorCount++;
	IoByte(IoAccessCurrentAddress) = 0xFF;
}

void IoMem_BusErrorWriteEven() { IoMemBusErrorCount++; }
void IoMem_BusErrorWriteOdd() { IoMemBusErrorCount++; }

// Registers without a device of their own

// Mega STE: bit 0 selects 16 MHz; only a 68000 follows it.
void IoMemTable_MegaSteSpeedWrite()
{
	if (Config.System.nCpuLevel == 0) {
		if (IoByte(0xFF8E21) & 1) {
			CpuClockShift = 1;
			Config.System.nCpuFreq = 16;
		} else {
			CpuClockShift = 0;
			Config.System.nCpuFreq = 8;
		}
	}
	Statusbar_UpdateInfo();
}

void IoMemTable_TTDipSwitchesRead() { Memory_StoreBE16(&IoByte(0xFF9200), 0xBF00); }
void IoMemTable_FalconDipSwitchesRead() { IoByte(0xFF9200) = 0xBF; }

// Falcon bus control: bit 5 switches the STE-compatible bus decoding off (the
// unused STE areas then fault), bit 0 selects 16 MHz for a 68030.
void IoMemTable_FalconBusControlWrite()
{
	const uint8_t control = IoByte(FALCON_BUS_CONTROL);
	IoMem_SetFalconBusMode(control & 0x20);
	if (Config.System.nCpuLevel == 3) {
		const int old_freq = Config.System.nCpuFreq;
		if (control & 1) {
			CpuClockShift = 1;
			Config.System.nCpuFreq = 16;
		} else {
			CpuClockShift = 0;
			Config.System.nCpuFreq = 8;
		}
		if (Config.System.nCpuFreq != old_freq)
			M68000_ChangeCpuFreq();
	}
	Statusbar_UpdateInfo();
}

namespace {

void SizedRegisterFault(bool read, bool (*refuses)(int size))
{
	if (refuses(IoMemAccessSize) && BusMode == BUS_MODE_CPU)
		IoMem_ReportBusError(IoAccessBaseAddress, read, IoMemAccessSize);
}

} // namespace

void IoMemTable_WordOnlyRead() { SizedRegisterFault(true, WordOnlyRefuses); }
void IoMemTable_WordOnlyWrite() { SizedRegisterFault(false, WordOnlyRefuses); }
void IoMemTable_ByteOnlyRead() { SizedRegisterFault(true, ByteOnlyRefuses); }
void IoMemTable_ByteOnlyWrite() { SizedRegisterFault(false, ByteOnlyRefuses); }

// The dummy DSP's host port: status bits that change on every read, enough
// for TOS to believe a DSP answers.
void IoMemTable_DummyDspToggle7Read() { IoByte(0xFFA201) += 0x80; }
void IoMemTable_DummyDspInvertRead() { IoByte(0xFFA202) = ~IoByte(0xFFA202); }

// Building the handler tables

namespace {

constexpr uint32_t DSP_HOST_FIRST = 0xFFA200;
constexpr uint32_t DSP_HOST_LAST = 0xFFA207;

void IoMemTable_FalconNoDspInit()
{
	SetHandlers(DSP_HOST_FIRST, DSP_HOST_LAST, IoMem_PlainRead, IoMem_PlainWrite);
	IoMemReadHandlers[Index(0xFFA202)] = IoMem_VoidRead;
}

void IoMemTable_FalconDummyDspInit()
{
	SetHandlers(DSP_HOST_FIRST, DSP_HOST_LAST, IoMem_PlainRead, IoMem_PlainWrite);
	IoMemReadHandlers[Index(0xFFA201)] = IoMemTable_DummyDspToggle7Read;
	IoMemReadHandlers[Index(0xFFA202)] = IoMemTable_DummyDspInvertRead;
}

void IoMemTable_FalconDspInit()
{
	SetHandlers(DSP_HOST_FIRST, DSP_HOST_LAST, DSP_HostPortRead, DSP_HostPortWrite);
}

// Later rows win over earlier ones and over the machine preparation; both
// cases are reported, since the maps are meant to be disjoint.
void EnterTable(std::span<const IoMemTabEntry> table)
{
	for (const IoMemTabEntry &row : table) {
		for (uint32_t a = row.start; a < row.start + row.size; a++) {
			if (!IsBusErrorRead(IoMemReadHandlers[Index(a)]))
				core_log_printf("IoMem_Init: Warning: $%x (R) already defined\n", a);
			if (!IsBusErrorWrite(IoMemWriteHandlers[Index(a)]))
				core_log_printf("IoMem_Init: Warning: $%x (W) already defined\n", a);
			IoMemReadHandlers[Index(a)] = row.read;
			IoMemWriteHandlers[Index(a)] = row.write;
		}
		SetRegister(row.start, row.start + row.size - 1);
	}
}

// Falcon with the STE-compatible bus: these areas answer as void instead of
// faulting.
constexpr uint32_t FalconSteBusVoid[][2] = {
	{0xFF8002, 0xFF8005}, {0xFF8008, 0xFF800B}, {0xFF800E, 0xFF805F}, {0xFF8064, 0xFF81FF},
	{0xFF82C4, 0xFF83FF}, {0xFF8804, 0xFF88FF}, {0xFF8964, 0xFF896F}, {0xFF8C00, 0xFF8C7F},
	{0xFF8C88, 0xFF8CFF}, {0xFF9000, 0xFF91FF}, {0xFF9204, 0xFF920F}, {0xFF9218, 0xFF921F},
	{0xFF9224, 0xFF97FF}, {0xFF9C00, 0xFF9FFF}, {0xFFA200, 0xFFA207},
};

// Mega ST: bytes that answer on the Mega's bus but fault on the ST
constexpr uint32_t MegaStVoid[][2] = {
	{0xFF8000, 0xFF8000}, {0xFF8002, 0xFF800D}, {0xFF8200, 0xFF8200}, {0xFF8202, 0xFF8202},
	{0xFF8204, 0xFF8204}, {0xFF8206, 0xFF8206}, {0xFF8208, 0xFF8208}, {0xFF820C, 0xFF820C},
	{0xFF8608, 0xFF8608}, {0xFF860A, 0xFF860A}, {0xFF860C, 0xFF860C}, {0xFF8A3E, 0xFF8A3F},
};

} // namespace

namespace {

// The handler tables of the configured machine.
void EnterMachineMap()
{
	SetBusError(IOMEM_START, IOMEM_END);

	const int machine = Config.System.nModelType;
	std::span<const IoMemTabEntry> table;
	switch (machine) {
	case MACHINE_ST:
		SetVoid(0xFF820F, 0xFF820F);
		SetVoid(0xFF860F, 0xFF860F);
		table = IoMemTable_ST;
		break;
	case MACHINE_MEGA_ST:
		for (const auto &range : MegaStVoid)
			SetVoid(range[0], range[1]);
		table = IoMemTable_ST;
		break;
	case MACHINE_STE:
		table = IoMemTable_STE;
		break;
	case MACHINE_MEGA_STE:
		SetHandlers(0xFF8E21, 0xFF8E21, IoMem_PlainRead, IoMemTable_MegaSteSpeedWrite);
		for (uint32_t a = 0xFF8E01; a <= 0xFF8E0F; a += 2)
			SetHandlers(a, a, IoMem_PlainRead, IoMem_PlainWrite);
		table = IoMemTable_STE;
		break;
	case MACHINE_TT:
		table = IoMemTable_TT;
		break;
	case MACHINE_FALCON:
		if (IoMemFalconBusMode == 0)
			for (const auto &range : FalconSteBusVoid)
				SetVoid(range[0], range[1]);
		table = IoMemTable_Falcon;
		break;
	default:
		core_log_printf("Internal error; file %s, line %d\n", __FILE__, __LINE__);
		abort();
	}
	EnterTable(table);

	if (machine == MACHINE_FALCON) {
		switch (Config.System.nDSPType) {
		case DSP_TYPE_DUMMY:
			IoMemTable_FalconDummyDspInit();
			break;
		case DSP_TYPE_EMU:
			IoMemTable_FalconDspInit();
			break;
		default:
			IoMemTable_FalconNoDspInit();
			break;
		}
	}

	if (machine == MACHINE_ST && !Config.System.bBlitter)
		SetBusError(0xFF8A00, 0xFF8A3F);

	// Plain ST and STE have no clock chip: its bytes read 0xFF.
	if (machine == MACHINE_ST || machine == MACHINE_STE)
		SetVoid(0xFFFC21, 0xFFFC3F);

	if (machine == MACHINE_FALCON) {
		if (IoMemFalconBusMode == 0)
			SetVoid(0xFF8804, 0xFF88FF);
		return;
	}

	// The YM2149 decodes only two address bits: its four bytes repeat up to 0xFF88FF.
	for (uint32_t a = 0xFF8804; a <= 0xFF88FF; a++) {
		IoMemReadHandlers[Index(a)] = IoMemReadHandlers[Index(0xFF8800 + (a & 3))];
		IoMemWriteHandlers[Index(a)] = IoMemWriteHandlers[Index(0xFF8800 + (a & 3))];
		register_starts[Index(a)] = register_starts[Index(0xFF8800 + (a & 3))];
	}
}

} // namespace

void IoMem_Init()
{
	EnterMachineMap();
	IoMem_NoteHandlers();
}

void IoMem_NoteHandlers() { NoteBytes(); }

void IoMem_UnInit() {}

void IoMem_SetFalconBusMode(int flag)
{
	IoMemFalconBusMode = flag != 0;
	IoMem_Init();
}

// The Falcon bus mode survives resets; a restored mode takes effect at once.
void IoMem_MemorySnapShot_Capture(bool save)
{
	if (save) {
		MemorySnapShot_PutU32(static_cast<uint32_t>(IoMemFalconBusMode));
		return;
	}
	const uint32_t mode = MemorySnapShot_GetU32();
	if (mode > 1) {
		MemorySnapShot_MarkFailed();
		return;
	}
	IoMemFalconBusMode = static_cast<int>(mode);
	IoMem_Init();
}

// Dispatch

namespace {

// Which I/O access of its instruction this is: the first one decides from
// the instruction whether more can follow (0: the only one, else 1), each
// further access in the same instruction counts on.
int FirstAccessIndex(int size)
{
	uint32_t operand_size = size == 1 ? OPERAND_SIZE_BYTE : size == 2 ? OPERAND_SIZE_WORD : OPERAND_SIZE_LONG;
	if (decoded_instruction_table)
		operand_size = decoded_instruction_table[regs.opcode & 0xFFFF].size;
	const bool movem = current_mnemonic == MN_MVMEL || current_mnemonic == MN_MVMLE;
	switch (size) {
	case 1:
		return operand_size != OPERAND_SIZE_BYTE;
	case 2:
		return (operand_size == OPERAND_SIZE_WORD && !movem) ? 0 : 1;
	default:
		return movem ? 1 : 0;
	}
}

[[gnu::always_inline]] inline void UpdateAccessIndex(int size)
{
	if (GlobalCpuClock != IoMemLastAccessClock) {
		IoMemLastAccessClock = GlobalCpuClock;
		IoMemAccessIndex = FirstAccessIndex(size);
	} else {
		IoMemAccessIndex++;
	}
}

// The supervisor check is the CPU's access's (its state, or the space a
// MOVES names): the blitter, as bus master, reaches the registers whatever
// mode the CPU is in, and a register that answers with a bus error ends
// none of its accesses (it raises no CPU exception).
bool Refused(uint32_t address)
{
	return address < IOMEM_START || (!m68k_access_supervisor() && BusMode == BUS_MODE_CPU);
}
bool CpuFaults(int bus_errors, int size) { return bus_errors == size && BusMode == BUS_MODE_CPU; }
bool PastEnd(uint32_t address, int size) { return address + size - 1 > IOMEM_END; }

// The handler of each register the access reaches, once, from the first
// of its bytes there (byte_notes): a handler covering several bytes of one
// register runs once, and each of two registers side by side runs its own,
// so every byte is served as the same bus cycle alone would serve it.
template <bool Read>
[[gnu::always_inline]] inline void CallHandlers(uint32_t address, int size)
{
	const IoMemHandler *handlers = Read ? IoMemReadHandlers : IoMemWriteHandlers;
	IoAccessBaseAddress = address;
	IoAccessCurrentAddress = address;
	IoMemAccessSize = size;
	IoMemBusErrorCount = 0;
	const uint32_t first = Index(address);
	handlers[first]();
	for (int i = 1; i < size; i++) {
		if (byte_notes[first + i] & (Read ? READ_CALL : WRITE_CALL)) {
			IoAccessCurrentAddress = address + i;
			handlers[first + i]();
		}
	}
}

[[gnu::always_inline]] inline uint32_t LoadImage(uint32_t address, int size)
{
	switch (size) {
	case 1:
		return IoByte(address);
	case 2:
		return Memory_LoadBE16(&IoByte(address));
	default:
		return Memory_LoadBE32(&IoByte(address));
	}
}

[[gnu::always_inline]] inline void StoreImage(uint32_t address, int size, uint32_t value)
{
	switch (size) {
	case 1:
		IoByte(address) = static_cast<uint8_t>(value);
		break;
	case 2:
		Memory_StoreBE16(&IoByte(address), value);
		break;
	default:
		Memory_StoreBE32(&IoByte(address), value);
		break;
	}
}

constexpr char SizeLetter(int size) { return size == 1 ? 'b' : size == 2 ? 'w' : 'l'; }
constexpr uint32_t SizeMask(int size) { return size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0xFFFFFFFF; }

// One bus cycle of a read: its bytes' handlers, then its bytes from the
// image; a bus error when every byte is unassigned.
[[gnu::always_inline]] inline uint32_t ReadCycle(uint32_t address, int size, bool &faulted)
{
	CallHandlers<true>(address, size);
	faulted = CpuFaults(IoMemBusErrorCount, size);
	if (faulted) {
		IoMem_ReportBusError(address, true, size);
		return SizeMask(size);
	}
	return LoadImage(address, size);
}

// One bus cycle of a write: its bytes into the image, then its registers'
// handlers; a bus error when every byte is unassigned (`judged`: the cycle
// is judged alone, not as a part of a write judged whole).
[[gnu::always_inline]] inline void WriteCycle(uint32_t address, uint32_t value, int size, bool judged = true)
{
	StoreImage(address, size, value);
	CallHandlers<false>(address, size);
	if (judged && CpuFaults(IoMemBusErrorCount, size))
		IoMem_ReportBusError(address, false, size);
}

// The address the CPU put on the bus for the access at `address` of the
// I/O page.
uint32_t BusAddressOf(uint32_t address)
{
	return Memory_BusAddress((IoAccessBusAddress & ~0xFFFFFFu) | (address & 0xFFFFFF));
}

// The cycles of an access the CPU splits (Memory_StraddleRead/Write). They
// are given the bus address, so that a 68040/68060 split compares a fault's
// address with the access's own on a 32-bit map too.
uint32_t ReadCycleOf(uint32_t address, int size)
{
	bool faulted;
	return ReadCycle(address & 0xFFFFFF, size, faulted);
}
uint32_t ReadByteCycle(uint32_t address) { return ReadCycleOf(address, 1); }
uint32_t ReadWordCycle(uint32_t address) { return ReadCycleOf(address, 2); }
void WriteByteCycle(uint32_t address, uint32_t value) { WriteCycle(address & 0xFFFFFF, value, 1); }
void WriteWordCycle(uint32_t address, uint32_t value) { WriteCycle(address & 0xFFFFFF, value, 2); }

// Whether the access is judged by the cycles the CPU makes it in: one of
// them would fault made alone (Memory_AnyCpuCycle), by its unassigned bytes
// or a register that refuses its width, and not all of the access's bytes
// are unassigned (such an access faults whole, as one of a single cycle
// does). Nothing faults while another master has the bus.
template <bool Read>
[[gnu::noinline, gnu::cold]] bool SplitCycleFaults(uint32_t address, int size)
{
	if (BusMode != BUS_MODE_CPU)
		return false;
	bool all = true;
	for (uint32_t i = 0; i < static_cast<uint32_t>(size); i++)
		all = all && CycleUnassigned<Read>(address + i, 1);
	return !all && Memory_AnyCpuCycle(address, static_cast<uint32_t>(size), CycleFaultsAlone<Read, true>);
}
template <bool Read>
[[gnu::always_inline]] inline bool LongMayFaultInACycle(uint32_t address)
{
	return byte_notes[Index(address)] & (Read ? LONG_READ_MAY_SPLIT : LONG_WRITE_MAY_SPLIT);
}

// Whether the CPU makes an access of `size` bytes at `address` in more than
// one bus cycle (Memory_AnyCpuCycle, asked of any cycle).
bool CpuMakesInCycles(uint32_t address, int size)
{
	return Memory_AnyCpuCycle(address, static_cast<uint32_t>(size), [](uint32_t, uint32_t) { return true; });
}

// A write made in its bus cycles through the 16-bit port: each cycle
// stores its bytes and runs the handlers of the registers it reaches, so
// the bytes of later cycles are not yet written when a register sees its
// own. Where a cycle faults alone, the CPU's split makes them
// (Memory_StraddleWrite), as it reports the fault; otherwise the write is
// judged whole, as one of a single cycle is: the cycles' bus errors add
// up, and it faults when they are all of its bytes.
[[gnu::noinline]] void WriteInCycles(uint32_t address, uint32_t value, int size, bool judged_alone)
{
	if (judged_alone) {
		Memory_StraddleWrite(BusAddressOf(address), static_cast<uint32_t>(size), value, WriteByteCycle,
		                     WriteWordCycle);
		return;
	}
	int bus_errors = 0;
	Memory_ForEachPortCycle(address, static_cast<uint32_t>(size), [&](uint32_t at, uint32_t bytes, uint32_t left) {
		WriteCycle(at, value >> (8 * (left - bytes)), static_cast<int>(bytes), false);
		bus_errors += IoMemBusErrorCount;
	});
	if (CpuFaults(bus_errors, size))
		IoMem_ReportBusError(address, false, size);
}

void TraceRead(uint32_t address, int size, uint32_t value)
{
	fprintf(TraceFile, "IO read.%c $%06x = $%0*x pc=%x\n", SizeLetter(size), address, size * 2, value,
	        m68k_getpc());
	fflush(TraceFile);
}

void IllegalAccess(const char *name, uint32_t address)
{
	Log_Throttled(illegal_access_messages, LOG_WARN, "Illegal IO memory access: %s($%x)\n", name, address);
}

// A read past the checks: in the CPU's cycles, or whole.
[[gnu::always_inline]] inline uint32_t ReadMade(uint32_t address, int size, bool in_cycles)
{
	uint32_t value;
	if (in_cycles) {
		value = Memory_StraddleRead(BusAddressOf(address), static_cast<uint32_t>(size), ReadByteCycle, ReadWordCycle);
	} else {
		bool faulted;
		value = ReadCycle(address, size, faulted);
		if (faulted)
			return 0xFFFFFFFF;
	}
	if (LOG_TRACE_LEVEL(TRACE_IOMEM_RD) && TraceFile)
		TraceRead(address, size, value);
	return value;
}
// A word at an odd address (made in two byte cycles, by the 68020 and
// later and by the 68000 and 68010 in the fast mode), or at the last byte
// of the space.
[[gnu::noinline]] uint32_t ReadOddWord(uint32_t address, const char *name)
{
	if (PastEnd(address, 2)) {
		IllegalAccess(name, address);
		return 0xFFFFFFFF;
	}
	return ReadMade(address, 2, SplitCycleFaults<true>(address, 2));
}
[[gnu::noinline]] void WriteOddWord(uint32_t address, uint32_t value, const char *name)
{
	if (PastEnd(address, 2)) {
		IllegalAccess(name, address);
		return;
	}
	const bool judged_alone = SplitCycleFaults<false>(address, 2);
	if (judged_alone || (byte_notes[Index(address + 1)] & WRITE_CALL))
		WriteInCycles(address, value, 2, judged_alone);
	else
		WriteCycle(address, value, 2);
}

// A long that may fault in one of its cycles, or runs more than one
// handler. Where a cycle may fault but none does, a long the CPU makes in
// one cycle (an aligned one on the 68040 and 68060) stays whole: a
// register that refuses its width faults it whole.
[[gnu::noinline]] void WriteNotedLong(uint32_t address, uint32_t value)
{
	const uint8_t notes = byte_notes[Index(address)];
	const bool may_fault = notes & LONG_WRITE_MAY_SPLIT;
	const bool judged_alone = may_fault && SplitCycleFaults<false>(address, 4);
	if (judged_alone || ((notes & LONG_WRITE_CALLS) && (!may_fault || CpuMakesInCycles(address, 4))))
		WriteInCycles(address, value, 4, judged_alone);
	else
		WriteCycle(address, value, 4);
}

// The state of the CPU's access, for both directions.
[[gnu::always_inline]] inline uint32_t EnterAccess(uint32_t address, int size)
{
	UpdateAccessIndex(size);
	IoAccessBusAddress = address;
	IoAccessCpuAddress = address & 0xFFFFFF;
	IoMemCpuAccessSize = size;
	return address & 0xFFFFFF;
}

[[gnu::always_inline]] inline uint32_t ReadAccess(uint32_t address, int size, const char *name)
{
	address = EnterAccess(address, size);
	if (Refused(address)) {
		IoMem_ReportBusError(address, true, size);
		return 0xFFFFFFFF;
	}
	if (size == 2 && (address & 1)) [[unlikely]]
		return ReadOddWord(address, name);
	if (size == 4) {
		if (PastEnd(address, size)) {
			IllegalAccess(name, address);
			return 0xFFFFFFFF;
		}
		if (LongMayFaultInACycle<true>(address) && SplitCycleFaults<true>(address, size)) [[unlikely]]
			return ReadMade(address, size, true);
	}
	return ReadMade(address, size, false);
}

[[gnu::always_inline]] inline void WriteAccess(uint32_t address, uint32_t value, int size, const char *name)
{
	address = EnterAccess(address, size);
	value &= SizeMask(size);
	if (LOG_TRACE_LEVEL(TRACE_IOMEM_WR) && TraceFile) {
		fprintf(TraceFile, "IO write.%c $%06x = $%0*x pc=%x\n", SizeLetter(size), address, size * 2, value,
		        m68k_getpc());
		fflush(TraceFile);
	}
	if (Refused(address)) {
		IoMem_ReportBusError(address, false, size);
		return;
	}
	if (size == 2 && (address & 1)) [[unlikely]] {
		WriteOddWord(address, value, name);
		return;
	}
	if (size == 4) {
		if (PastEnd(address, size)) {
			IllegalAccess(name, address);
			return;
		}
		if (byte_notes[Index(address)] & (LONG_WRITE_MAY_SPLIT | LONG_WRITE_CALLS)) [[unlikely]] {
			WriteNotedLong(address, value);
			return;
		}
	}
	WriteCycle(address, value, size);
}

} // namespace

void IoMem_ReportBusError(uint32_t address, bool read, int size)
{
	M68000_ReportBusError(BusAddressOf(address), read, size, M68000_FC_DATA);
}

uint32_t IoMem_bget(uint32_t address) { return ReadAccess(address, 1, "IoMem_bget"); }
uint32_t IoMem_wget(uint32_t address) { return ReadAccess(address, 2, "IoMem_wget"); }
uint32_t IoMem_lget(uint32_t address) { return ReadAccess(address, 4, "IoMem_lget"); }
void IoMem_bput(uint32_t address, uint32_t value) { WriteAccess(address, value, 1, "IoMem_bput"); }
void IoMem_wput(uint32_t address, uint32_t value) { WriteAccess(address, value, 2, "IoMem_wput"); }
void IoMem_lput(uint32_t address, uint32_t value) { WriteAccess(address, value, 4, "IoMem_lput"); }
