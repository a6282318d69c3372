// The scanline copy: at the end of each shown line the bytes the shifter
// fetched for it are copied from memory into the frame copy, borders
// included, shaped by the line's border tricks and the STE's fine scroll,
// and the video address counter moves on.
#include <cstring>

#include "configuration.h"
#include "m68000.h"
#include "memory.h"
#include "video/screen.h"
#include "video/videostate.h"

namespace {

constexpr uint32_t ADDRESS_MASK = 0xFFFFFF;
constexpr int DISPLAY_BYTES = 160;
constexpr int MONO_LINE_BYTES = 80;
constexpr uint32_t FRAME_COPY_SIZE = 307200;
constexpr int MAX_BORDER_BYTES = 24;              // 48-pixel borders
constexpr int MAX_LINE_BYTES = 2 * MAX_BORDER_BYTES + DISPLAY_BYTES;
constexpr int SHOWN_LINE_LAST = 275;

// Reads guest memory at a video address, wrapping inside the 16 MB space.
void ReadVideoMemory(uint8_t *dst, uint32_t address, int size)
{
	address &= ADDRESS_MASK;
	if (address + static_cast<uint32_t>(size) <= ADDRESS_MASK + 1) {
		memcpy(dst, AtariMemory + address, static_cast<size_t>(size));
		return;
	}
	for (int i = 0; i < size; i++)
		dst[i] = AtariMemory[(address + static_cast<uint32_t>(i)) & ADDRESS_MASK];
}

inline uint16_t Word(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline void PutWord(uint8_t *p, uint16_t w)
{
	p[0] = static_cast<uint8_t>(w >> 8);
	p[1] = static_cast<uint8_t>(w);
}

inline uint16_t ShiftLeftFrom(uint16_t word, uint16_t next, int bits)
{
	return static_cast<uint16_t>((word << bits) | (next >> (16 - bits)));
}

// Shifts the words of buf[begin, end) left by `bits`, each taking its low
// bits from the word `step` bytes further on; a neighbour at or past `end`
// comes from `after` (the bytes that follow in memory).
void ShiftAreaLeft(uint8_t *buf, int begin, int end, int step, int bits, const uint8_t *after)
{
	for (int w = begin; w + 1 < end; w += 2) {
		const int from = w + step;
		const uint16_t next = from + 1 < end ? Word(buf + from) : Word(after + (from - end));
		PutWord(buf + w, ShiftLeftFrom(Word(buf + w), next, bits));
	}
}

// Shifts the words of buf[0, end) right by `bits`, each taking its high bits
// from the word `step` bytes before; the first block takes zeros.
void ShiftAreaRight(uint8_t *buf, int end, int step, int bits)
{
	for (int w = (end & ~1) - 2; w >= 0; w -= 2) {
		const uint16_t previous = w >= step ? Word(buf + w - step) : 0;
		PutWord(buf + w, static_cast<uint16_t>((Word(buf + w) >> bits) | (previous << (16 - bits))));
	}
}

// The deferred counter write of the line: an offset or a new address.
uint32_t ApplyDeferredCounterWrite(uint32_t counter)
{
	if (CounterAddOffset != 0) {
		counter += static_cast<uint32_t>(CounterAddOffset & ~1);
		CounterAddOffset = 0;
	} else if (CounterNewPtr != 0) {
		counter = CounterNewPtr;
		CounterNewPtr = 0;
	}
	return counter;
}

uint8_t *CopyDestination(int size)
{
	uint8_t *const dst = ScreenCopyCursor;
	if (dst == nullptr || FrameCopy.CurrentCopy == nullptr || dst < FrameCopy.CurrentCopy ||
	    dst + size > FrameCopy.CurrentCopy + FRAME_COPY_SIZE)
		return nullptr;
	return dst;
}

void FinishLine(uint32_t counter, int copied)
{
	if (ScreenCopyCursor != nullptr)
		ScreenCopyCursor += copied;
	const uint32_t mask = (static_cast<uint32_t>(M68000_DmaAddressHighMask()) << 16) | 0xFFFF;
	VideoCounterPtr = AtariMemory + (counter & mask);
}

void CopyMonoLine()
{
	uint32_t src = Video_CounterAddress();
	uint8_t line[MONO_LINE_BYTES + 2];
	ReadVideoMemory(line, src, MONO_LINE_BYTES + 2);
	src += MONO_LINE_BYTES;
	if (HScroll != 0) {
		ShiftAreaLeft(line, 0, MONO_LINE_BYTES, 2, HScroll, line + MONO_LINE_BYTES);
		src += 2;
	}
	src = ApplyDeferredCounterWrite(src + 2 * LineWidth);
	if (PendingHScroll != -1)
		HScroll = static_cast<uint8_t>(PendingHScroll);
	if (PendingLineWidth != -1)
		LineWidth = static_cast<uint8_t>(PendingLineWidth);
	PendingHScroll = -1;
	PendingLineWidth = -1;
	if (uint8_t *dst = CopyDestination(MONO_LINE_BYTES))
		memcpy(dst, line, MONO_LINE_BYTES);
	src &= ADDRESS_MASK;
	if (ScreenCopyCursor != nullptr)
		ScreenCopyCursor += MONO_LINE_BYTES;
	VideoCounterPtr = AtariMemory + src;
}

// The line's resolution for the converter, from its tricks
void SetLineResolution(uint32_t *entry, uint32_t f)
{
	if (VdiMode)
		return;
	if (f & BORDER_MED_OVERSCAN)
		*entry = (*entry & ~0x30000u) | 0x10000u | (1u << 18);
	else if (f != 0)
		*entry = (*entry & ~0x30000u) | (1u << 18);
}

// Source shift (bytes) and pixel shift of a line with a removed left border
void SourceAndPixelShift(const GlueLineState &r, int *u_out, int *p_out)
{
	const uint32_t f = r.BorderFlags;
	int p = r.PixelShift;
	if (Video_IsSte() && (f & BORDER_LEFT_OFF_MED) && (LineCycleCount >> CpuClockShift) == 508)
		p = 3;
	int u = 0;
	if (f & BORDER_MED_OVERSCAN) {
		u = -static_cast<int>((f & BORDER_MED_OFFSET_MASK) >> BORDER_MED_OFFSET_SHIFT);
	} else if (f & BORDER_LEFT_OFF) {
		switch (p) {
		case 13: u = 2; p -= 8; break;
		case 9: u = 0; p -= 8; break;
		case 5: u = -2; p -= 8; break;
		case 1: u = -4; p -= 8; break;
		default: u = -2; break;
		}
	} else if ((f & BORDER_LEFT_OFF_MED) && !(f & BORDER_LEFT_OFF_STE)) {
		if (p == 0 && Video_IsSte()) {
			u = -6;
			p = -10;
		} else {
			u = p == 13 ? 2 : p == 9 ? 0 : p == 5 ? -2 : (p == 0 || p == 1) ? -4 : 0;
			p -= 8;
		}
	} else if (f & BORDER_LEFT_OFF_STE) {
		u = -4;
	}
	*u_out = u;
	*p_out = p;
}

void CopyColourLine()
{
	const GlueLineState &r = GlueFrame.Lines[nHBL];
	const uint32_t f = r.BorderFlags;
	int shown = nHBL - FirstVisibleLine;
	shown = shown < 0 ? 0 : shown > SHOWN_LINE_LAST ? SHOWN_LINE_LAST : shown;
	uint32_t *const flags_entry = &LineFlagWords[shown];
	SetLineResolution(flags_entry, f);

	int b = LeftBorderPixels / 2;
	int rb = RightBorderPixels / 2;
	b = b < 0 ? 0 : b > MAX_BORDER_BYTES ? MAX_BORDER_BYTES : b;
	rb = rb < 0 ? 0 : rb > MAX_BORDER_BYTES ? MAX_BORDER_BYTES : rb;
	const int size = b + DISPLAY_BYTES + rb;
	uint8_t line[MAX_LINE_BYTES + 16] = {};
	uint32_t src = Video_CounterAddress();

	const bool displayed = nHBL >= VideoDisplayStartLine && nHBL < VideoDisplayEndLine + EmptyLineCount &&
	                       !(f & BORDER_NO_DE);
	if (!displayed) {
		// Nothing is fetched; only a deferred counter write moves the counter.
		src = ApplyDeferredCounterWrite(src);
	} else {
		int u, p;
		SourceAndPixelShift(r, &u, &p);
		const bool medium = ((*flags_entry >> 16) & 3) == 1;
		const int block = medium ? 4 : 8;

		// Left border
		uint32_t ds;
		if (f & (BORDER_LEFT_OFF | BORDER_LEFT_OFF_MED)) {
			ReadVideoMemory(line, src + static_cast<uint32_t>(u - b + 26), b);
			ds = src + static_cast<uint32_t>(u + 26);
		} else if (f & BORDER_LEFT_PLUS_2) {
			if (b > 2)
				ReadVideoMemory(line + b - 2, src, 2);
			ds = src + 2;
		} else if (SteLeft16) {
			if (b > 8)
				ReadVideoMemory(line + b - 8, src, 8);
			ds = src + 8;
		} else if (f & BORDER_LEFT_OFF_STE) {
			const int n = b < 16 ? b : 16;
			ReadVideoMemory(line + b - n, src + static_cast<uint32_t>(u + 20 - n), n);
			ds = src + static_cast<uint32_t>(u + 20);
		} else {
			ds = src;
		}

		// Display
		const int display = (f & BORDER_STOP_MIDDLE) ? 54 : DISPLAY_BYTES;
		ReadVideoMemory(line + b, ds, display);
		ds += static_cast<uint32_t>(display);

		// Right border
		if (f & BORDER_RIGHT_OFF) {
			ReadVideoMemory(line + b + DISPLAY_BYTES, ds, rb);
			ds += (f & BORDER_RIGHT_OFF_FULL) ? 66 : 44;
		} else if (f & BORDER_RIGHT_MINUS_2) {
			line[b + DISPLAY_BYTES - 2] = line[b + DISPLAY_BYTES - 1] = 0;
			ds -= 2;
		}
		if (f & BORDER_BLANK)
			memset(line, 0, sizeof(line));
		ds -= static_cast<uint32_t>(u);

		// STE fine scroll
		if (HScroll != 0 && !SteLeft16) {
			int begin;
			if (f & BORDER_LEFT_OFF)
				begin = 0;
			else if (f & BORDER_LEFT_OFF_STE)
				begin = LeftBorderPixels < 42 ? 0 : 8;
			else
				begin = b;
			const int end = (f & BORDER_RIGHT_OFF) ? size : b + DISPLAY_BYTES;
			uint8_t after[8];
			ReadVideoMemory(after, ds, block);
			ShiftAreaLeft(line, begin, end, block, HScroll, after);
			if (HScrollPrefetch) {
				const bool both = !medium && (f & BORDER_LEFT_OFF) && (f & BORDER_RIGHT_OFF);
				ds += both ? 2 : static_cast<uint32_t>(block);
			} else {
				memmove(line + block, line, static_cast<size_t>(size - block));
				memset(line, 0, static_cast<size_t>(block));
			}
		}

		src = ApplyDeferredCounterWrite(ds + 2 * LineWidth);

		// The whole line's pixel shift
		if (p < 0) {
			uint8_t after[8] = {};
			if (f & BORDER_LEFT_OFF_STE)
				ReadVideoMemory(after, ds, block);
			ShiftAreaLeft(line, 0, size, block, -p, after);
		} else if (p > 0) {
			ShiftAreaRight(line, size, block, p);
		}
	}

	// Pending STE values take effect for the next line
	if (PendingHScroll != -1) {
		HScroll = static_cast<uint8_t>(PendingHScroll);
		HScrollPrefetch = PendingHScrollPrefetch;
		SteLeft16 = PendingSteLeft16;
	}
	if (PendingLineWidth != -1)
		LineWidth = static_cast<uint8_t>(PendingLineWidth);
	PendingHScroll = -1;
	PendingLineWidth = -1;

	if (uint8_t *dst = CopyDestination(size))
		memcpy(dst, line, static_cast<size_t>(size));
	FinishLine(src, size);
}

} // namespace

void Video_CopyLine()
{
	if (MonoMonitor)
		CopyMonoLine();
	else
		CopyColourLine();
}
