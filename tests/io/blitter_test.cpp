// The blitter: the time and bus accesses of a pass, its register masks, and
// blits of several shapes run by a guest program and compared with a
// reference computed here from the chip's definition.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"
#include "cpu/m68kcore.h"
#include "cycint.h"
#include "cycles.h"
#include "iomem.h"
#include "main.h"
#include "stmemory.h"
#include "memorysnapshot.h"
#include "support/capture.h"
#include "support/gzfile.h"
#include "support/testdata.h"
#include "support/guestmachine.h"
#include "io/blitter.h"
#include "video/video.h"

namespace {

// One blit as the guest writes it: the image of $FF8A20-$FF8A3D.
struct Blit {
	int16_t src_x_incr, src_y_incr;
	uint32_t src;
	uint16_t mask1, mask2, mask3;
	int16_t dst_x_incr, dst_y_incr;
	uint32_t dst;
	uint16_t words, lines;
	uint8_t hop, lop, control, skew;
};

// RAM from RAM_BASE as the test sees it, for the reference.
constexpr uint32_t RAM_BASE = 0x10000, RAM_SIZE = 0x30000;
struct Ram {
	std::vector<uint16_t> words = std::vector<uint16_t>(RAM_SIZE / 2);
	uint16_t &at(uint32_t address) { return words[(address - RAM_BASE) / 2]; }
};

// The blit by its definition: a 32-bit buffer of the last two source words,
// shifted by 16 at each read (towards the reading direction), the word
// used being the low 16 bits of the buffer shifted right by the skew; FXSR
// reads one more word at a line's start, NFSR one fewer at its end; the
// source steps by its Y increment after the line's last read. The buffer
// keeps its words from one blit to the next.
void Reference(Ram &ram, uint32_t &buffer, const uint16_t halftone[16], const Blit &b)
{
	const uint32_t words = b.words ? b.words : 65536, lines = b.lines ? b.lines : 65536;
	const bool fxsr = b.skew & 0x80, nfsr = b.skew & 0x40, smudge = b.control & 0x20;
	const int skew = b.skew & 15;
	const bool lop_uses_s = !(b.lop == 0 || b.lop == 5 || b.lop == 10 || b.lop == 15);
	const bool lop_uses_d = !(b.lop == 0 || b.lop == 3 || b.lop == 12 || b.lop == 15);
	const bool fetch = lop_uses_s && (b.hop >= 2 || smudge);
	const int line_reads = static_cast<int>(words) + fxsr - nfsr;
	uint32_t src = b.src, dst = b.dst;
	int line = b.control & 15;
	for (uint32_t y = 0; y < lines; y++) {
		int reads = 0;
		for (uint32_t x = 0; x < words; x++) {
			const bool first = x == 0, last = x == words - 1;
			auto read = [&] {
				const uint16_t w = ram.at(src);
				if (b.src_x_incr >= 0)
					buffer = (buffer << 16) | w;
				else
					buffer = (buffer >> 16) | (static_cast<uint32_t>(w) << 16);
				src += ++reads >= line_reads ? b.src_y_incr : b.src_x_incr;
			};
			uint16_t source = 0;
			if (fetch) {
				if (first && fxsr)
					read();
				if (last && nfsr)
					buffer = b.src_x_incr >= 0 ? buffer << 16 : buffer >> 16;
				else
					read();
				source = static_cast<uint16_t>(buffer >> skew);
			}
			const uint16_t ht = halftone[smudge ? source & 15 : line];
			const uint16_t s = b.hop == 0 ? 0xFFFF : b.hop == 1 ? ht : b.hop == 2 ? source : source & ht;
			const uint16_t d = ram.at(dst);
			static constexpr uint16_t (*ops[16])(uint16_t, uint16_t) = {
				[](uint16_t, uint16_t) -> uint16_t { return 0; },
				[](uint16_t s, uint16_t d) -> uint16_t { return s & d; },
				[](uint16_t s, uint16_t d) -> uint16_t { return s & ~d; },
				[](uint16_t s, uint16_t) -> uint16_t { return s; },
				[](uint16_t s, uint16_t d) -> uint16_t { return ~s & d; },
				[](uint16_t, uint16_t d) -> uint16_t { return d; },
				[](uint16_t s, uint16_t d) -> uint16_t { return s ^ d; },
				[](uint16_t s, uint16_t d) -> uint16_t { return s | d; },
				[](uint16_t s, uint16_t d) -> uint16_t { return ~(s | d); },
				[](uint16_t s, uint16_t d) -> uint16_t { return ~(s ^ d); },
				[](uint16_t, uint16_t d) -> uint16_t { return ~d; },
				[](uint16_t s, uint16_t d) -> uint16_t { return s | ~d; },
				[](uint16_t s, uint16_t) -> uint16_t { return ~s; },
				[](uint16_t s, uint16_t d) -> uint16_t { return ~s | d; },
				[](uint16_t s, uint16_t d) -> uint16_t { return ~(s & d); },
				[](uint16_t, uint16_t) -> uint16_t { return 0xFFFF; },
			};
			const uint16_t mask = first ? b.mask1 : last ? b.mask3 : b.mask2;
			ram.at(dst) = static_cast<uint16_t>((ops[b.lop](s, d) & mask) | (d & ~mask));
			dst += last ? b.dst_y_incr : b.dst_x_incr;
			(void)lop_uses_d;
		}
		line = (line + (b.dst_y_incr < 0 ? 15 : 1)) & 15;
	}
}

void WriteBlitRecord(uint32_t address, const Blit &b)
{
	STMemory_WriteWord(address + 0, static_cast<uint16_t>(b.src_x_incr));
	STMemory_WriteWord(address + 2, static_cast<uint16_t>(b.src_y_incr));
	STMemory_WriteLong(address + 4, b.src);
	STMemory_WriteWord(address + 8, b.mask1);
	STMemory_WriteWord(address + 10, b.mask2);
	STMemory_WriteWord(address + 12, b.mask3);
	STMemory_WriteWord(address + 14, static_cast<uint16_t>(b.dst_x_incr));
	STMemory_WriteWord(address + 16, static_cast<uint16_t>(b.dst_y_incr));
	STMemory_WriteLong(address + 18, b.dst);
	STMemory_WriteWord(address + 22, b.words);
	STMemory_WriteWord(address + 24, b.lines);
	STMemory_WriteByte(address + 26, b.hop);
	STMemory_WriteByte(address + 27, b.lop);
	STMemory_WriteByte(address + 28, b.control);
	STMemory_WriteByte(address + 29, b.skew);
}

} // namespace

TEST(BlitterGuest, BlitsOfEveryShapeMatchTheReference)
{
	const uint16_t halftone[16] = {0xAAAA, 0x5555, 0x1234, 0xFEDC, 0x0F0F, 0xF0F0, 0x8001, 0x7FFE,
	                               0x3C3C, 0xC3C3, 0x0000, 0xFFFF, 0x1111, 0x2222, 0x4444, 0x8888};
	// Sources at 0x10000 (a pattern), destinations in their own areas
	// (pre-filled so that masks and operations on D show).
	const Blit blits[] = {
	    // plain copy, 3 words x 4 lines, modulo between lines
	    {2, 10, 0x10000, 0xFFFF, 0xFFFF, 0xFFFF, 2, 6, 0x20000, 3, 4, 2, 3, 0x40, 0x00},
	    // skewed OR with FXSR and all three masks
	    {2, 2, 0x10100, 0x0FFF, 0xFFFF, 0xFFF0, 2, 2, 0x20400, 4, 5, 2, 7, 0x40, 0x85},
	    // right to left, NFSR, skew 12, XOR
	    {-2, -4, 0x1013E, 0xFF00, 0xFFFF, 0x00FF, -2, -4, 0x2083E, 5, 3, 2, 6, 0x40, 0x4C},
	    // halftone fill from line 3 over more than 16 lines
	    {2, 2, 0x10000, 0xFFFF, 0xFFFF, 0xFFFF, 2, 2, 0x20C00, 2, 20, 1, 3, 0x43, 0x00},
	    // smudge: the halftone word chosen by the source, ANDed with it
	    {2, 2, 0x10200, 0xFFFF, 0xFFFF, 0xFFFF, 2, 2, 0x21000, 4, 4, 3, 3, 0x60, 0x03},
	    // negative destination Y increment: the halftone line counts down
	    {2, 2, 0x10000, 0xFFFF, 0xF0F0, 0xFFFF, 2, -8, 0x21800, 3, 6, 1, 6, 0x45, 0x00},
	    // a long blit in shared mode (the CPU runs between passes)
	    {2, 2, 0x10000, 0xFFFF, 0xFFFF, 0xFFFF, 2, 2, 0x22000, 40, 30, 2, 12, 0x00, 0x00},
	    // a fill with no source and no destination read (LOP 15)
	    {2, 2, 0x10000, 0xFFFF, 0xFFFF, 0xFFFF, 2, 2, 0x23000, 8, 2, 0, 15, 0x40, 0x00},
	};

	for (int machine : {MACHINE_STE, MACHINE_MEGA_ST}) {
		SCOPED_TRACE(machine);
		GuestMachine m;
		m.Cfg().System.nModelType = machine;
		ASSERT_TRUE(m.BootRom("blitter_rom"));
		Ram ram;
		for (uint32_t a = RAM_BASE; a < RAM_BASE + RAM_SIZE; a += 2) {
			const uint16_t v = static_cast<uint16_t>((a * 0x9E37u) ^ (a >> 7));
			ram.at(a) = v;
			STMemory_WriteWord(a, v);
		}
		for (int i = 0; i < 16; i++)
			STMemory_WriteWord(0x1F00 + 2 * i, halftone[i]);
		uint32_t record = 0x2000, buffer = 0;
		for (const Blit &b : blits) {
			WriteBlitRecord(record, b);
			Reference(ram, buffer, halftone, b);
			record += 32;
		}
		STMemory_WriteLong(record + 4, 0); // end of the list
		STMemory_WriteWord(0x1FFE, 0);

		m.RunVbls(5);
		ASSERT_EQ(m.ReadWord(0x1FFE), 1) << "the blits did not finish";
		int wrong = 0;
		for (uint32_t a = RAM_BASE; a < RAM_BASE + RAM_SIZE && wrong < 8; a += 2) {
			if (m.ReadWord(a) != ram.at(a)) {
				ADD_FAILURE() << std::hex << "at $" << a << ": " << m.ReadWord(a) << ", expected " << ram.at(a);
				wrong++;
			}
		}
	}
}

namespace {

// Drives the blitter's registers directly through the I/O space and runs
// its passes as the CPU would between 4-cycle steps, counting the time the
// blitter itself took.
class BlitterPass : public ::testing::Test {
protected:
	void SetUp() override
	{
		machine.Cfg().System.nModelType = MACHINE_STE;
		ASSERT_TRUE(machine.BootRom("harness_rom"));
		CycInt_Clear();
		// The start is written by the test, not by an instruction: no
		// instruction time or wait states of what ran before delay it.
		instr_base_cycles = 0;
		WaitCycleCount = 0;
	}
	void Set(const Blit &b)
	{
		IoMem_wput(0xFF8A20, static_cast<uint16_t>(b.src_x_incr));
		IoMem_wput(0xFF8A22, static_cast<uint16_t>(b.src_y_incr));
		IoMem_lput(0xFF8A24, b.src);
		IoMem_wput(0xFF8A28, b.mask1);
		IoMem_wput(0xFF8A2A, b.mask2);
		IoMem_wput(0xFF8A2C, b.mask3);
		IoMem_wput(0xFF8A2E, static_cast<uint16_t>(b.dst_x_incr));
		IoMem_wput(0xFF8A30, static_cast<uint16_t>(b.dst_y_incr));
		IoMem_lput(0xFF8A32, b.dst);
		IoMem_wput(0xFF8A36, b.words);
		IoMem_wput(0xFF8A38, b.lines);
		IoMem_bput(0xFF8A3A, b.hop);
		IoMem_bput(0xFF8A3B, b.lop);
		IoMem_bput(0xFF8A3D, b.skew);
	}
	// Starts the blit and returns the cycles its passes took.
	int64_t Run(uint8_t control)
	{
		IoMem_bput(0xFF8A3C, control | 0x80);
		int64_t cpu = 0;
		const int64_t start = GlobalCpuClock;
		for (int i = 0; i < 1000000 && (IoMem_bget(0xFF8A3C) & 0x80); i++) {
			GlobalCpuClock += 4;
			cpu += 4;
			CycInt_ChargeCpuCycles(4);
			CycInt_RunDueEvents();
		}
		return GlobalCpuClock - start - cpu;
	}
	GuestMachine machine;
};

} // namespace

TEST_F(BlitterPass, AccessesAndTimeOfOnePass)
{
	struct Case {
		const char *what;
		uint16_t mask1;
		uint8_t hop, lop, skew;
		int64_t cycles;
		uint32_t src_after; // source address after the blit
	} cases[] = {
	    // two source reads and two writes, 4 cycles each, plus start and end
	    {"2-word copy", 0xFFFF, 2, 3, 0x00, 24, 0x10004},
	    // the masked first word is read before it is written
	    {"first mask 0x00FF", 0x00FF, 2, 3, 0x00, 28, 0x10004},
	    // LOP 15 reads neither source nor destination
	    {"fill", 0xFFFF, 2, 15, 0x00, 16, 0x10000},
	    // FXSR: one more source read at the line's start
	    {"FXSR", 0xFFFF, 2, 3, 0x80, 28, 0x10006},
	    // FXSR and NFSR: the last word takes no source read of its own, but a
	    // word under NFSR is merged with the destination, which it reads
	    {"FXSR and NFSR", 0xFFFF, 2, 3, 0xC0, 28, 0x10004},
	};
	for (const Case &c : cases) {
		STMemory_WriteWord(0x10000, 0x1234);
		STMemory_WriteWord(0x10002, 0x5678);
		STMemory_WriteWord(0x10004, 0x9ABC);
		STMemory_WriteWord(0x20000, 0xAAAA);
		STMemory_WriteWord(0x20002, 0xBBBB);
		Set({2, 2, 0x10000, c.mask1, 0xFFFF, 0xFFFF, 2, 2, 0x20000, 2, 1, c.hop, c.lop, 0, c.skew});
		EXPECT_EQ(Run(0x40), c.cycles) << c.what;
		EXPECT_EQ(IoMem_lget(0xFF8A24), c.src_after) << c.what;
		EXPECT_EQ(IoMem_bget(0xFF8A3C) & 0x80, 0) << c.what;
		if (c.mask1 == 0x00FF) {
			EXPECT_EQ(STMemory_ReadWord(0x20000), 0xAA34) << c.what;
		}
	}
}

TEST_F(BlitterPass, SharedModeGivesTheCpu256CyclesBetweenPasses)
{
	// 200 words of copy at 8 cycles each: passes end after the word that
	// takes them past 255 cycles (32 words), then the CPU runs 256 cycles.
	Set({2, 2, 0x10000, 0xFFFF, 0xFFFF, 0xFFFF, 2, 2, 0x30000, 200, 1, 2, 3, 0, 0x00});
	IoMem_bput(0xFF8A3C, 0x80);
	int passes = 0;
	int64_t cpu_between = 0, cpu_gap = 0;
	int64_t last = GlobalCpuClock;
	bool in_gap = false;
	for (int i = 0; i < 100000 && (IoMem_bget(0xFF8A3C) & 0x80); i++) {
		const uint32_t before = IoMem_wget(0xFF8A36);
		GlobalCpuClock += 4;
		CycInt_ChargeCpuCycles(4);
		CycInt_RunDueEvents();
		const uint32_t after = IoMem_wget(0xFF8A36);
		if (after != before) {
			passes++;
			if (in_gap)
				cpu_between = cpu_gap;
			cpu_gap = 0;
			in_gap = true;
		} else {
			cpu_gap += 4;
		}
		last = GlobalCpuClock;
	}
	(void)last;
	EXPECT_GT(passes, 5);
	EXPECT_GE(cpu_between, 252);
	EXPECT_LE(cpu_between, 260);
	// Writing the control register with busy clear between passes stops the blit.
	Set({2, 2, 0x10000, 0xFFFF, 0xFFFF, 0xFFFF, 2, 2, 0x30000, 200, 1, 2, 3, 0, 0x00});
	IoMem_bput(0xFF8A3C, 0x80);
	for (int i = 0; i < 100 && IoMem_wget(0xFF8A36) == 200; i++) {
		GlobalCpuClock += 4;
		CycInt_ChargeCpuCycles(4);
		CycInt_RunDueEvents();
	}
	const uint32_t words_left = IoMem_wget(0xFF8A36);
	ASSERT_LT(words_left, 200u);
	IoMem_bput(0xFF8A3C, 0x00);
	for (int i = 0; i < 1000; i++) {
		GlobalCpuClock += 4;
		CycInt_ChargeCpuCycles(4);
		CycInt_RunDueEvents();
	}
	EXPECT_EQ(IoMem_wget(0xFF8A36), words_left);
}

TEST_F(BlitterPass, RegisterMasksAndCounts)
{
	struct Case {
		bool space24;
		uint32_t written, stored;
	} cases[] = {{true, 0x12345679, 0x00345678}, {false, 0x12345679, 0x12345678}};
	for (const Case &c : cases) {
		Config.System.bAddressSpace24 = c.space24;
		IoMem_lput(0xFF8A24, c.written);
		EXPECT_EQ(BlitterRegs.src_addr, c.stored);
	}
	Config.System.bAddressSpace24 = true;
	IoMem_wput(0xFF8A20, 0x0003);
	EXPECT_EQ(IoMem_wget(0xFF8A20), 0x0002u); // bit 0 forced to 0
	IoMem_wput(0xFF8A36, 0);
	IoMem_wput(0xFF8A38, 0);
	EXPECT_EQ(BlitterRegs.x_count, 65536u);
	EXPECT_EQ(BlitterRegs.y_count, 65536u);
	EXPECT_EQ(IoMem_wget(0xFF8A36), 0u);
	IoMem_bput(0xFF8A3A, 0xFF);
	IoMem_bput(0xFF8A3B, 0xFF);
	EXPECT_EQ(IoMem_bget(0xFF8A3A), 3u);
	EXPECT_EQ(IoMem_bget(0xFF8A3B), 15u);
	// A start with a line count of 0 is refused at once.
	BlitterRegs.y_count = 0;
	IoMem_bput(0xFF8A3C, 0xC5);
	EXPECT_EQ(IoMem_bget(0xFF8A3C), 0x05u);
}

TEST_F(BlitterPass, WritesToBusErrorRegionsAreDropped)
{
	// Below the ROM lies no memory: nothing there is written, no bus error
	// is taken and the blit goes on.
	ASSERT_TRUE(STMemory_IsBusErrorRegion(0xDFFF00));
	Set({2, 2, 0x10000, 0xFFFF, 0xFFFF, 0xFFFF, 2, 2, 0xDFFF00, 4, 1, 0, 15, 0, 0x00});
	EXPECT_EQ(Run(0x40), 4 + 4 * 4 + 4);
	EXPECT_EQ(IoMem_bget(0xFF8A3C) & 0x80, 0);
	EXPECT_EQ(IoMem_lget(0xFF8A32), 0xDFFF08u);
}

// The blitter is a bus master of its own: what it does while the CPU is in
// user mode reaches the registers as in supervisor mode, and a register
// that answers with a bus error (an unassigned one, read or written, or on
// the Falcon the byte-only pair at $FFC020, which refuses a word) is no
// CPU fault. A bus error left for the CPU would stop the program.
TEST(BlitterGuest, BlitsIntoRegistersRaiseNoCpuBusErrorInUserMode)
{
	for (const int machine : {MACHINE_STE, MACHINE_FALCON}) {
		SCOPED_TRACE(machine == MACHINE_STE ? "STE" : "Falcon");
		GuestMachine m;
		m.Cfg().System.nModelType = machine;
		ASSERT_TRUE(m.BootRom("blitteruser_rom"));
		uint32_t unassigned = 0;
		for (uint32_t a = IOMEM_START; a < IOMEM_START + IOMEM_SIZE && !unassigned; a += 2) {
			if (IoMemReadHandlers[a - IOMEM_START] == IoMem_BusErrorReadEven &&
			    IoMemReadHandlers[a + 1 - IOMEM_START] == IoMem_BusErrorReadOdd &&
			    IoMemWriteHandlers[a - IOMEM_START] == IoMem_BusErrorWriteEven &&
			    IoMemWriteHandlers[a + 1 - IOMEM_START] == IoMem_BusErrorWriteOdd)
				unassigned = a;
		}
		ASSERT_NE(unassigned, 0u);
		// 64 lines of 16 source words, each line copied over the whole palette
		for (uint32_t line = 0; line < 64; line++) {
			for (uint32_t word = 0; word < 16; word++)
				STMemory_WriteWord(0x10000 + 32 * line + 2 * word,
				                   static_cast<uint16_t>(((line + word) & 7) * 0x111));
		}
		const Blit blits[] = {
		    {2, 2, 0x10000, 0xFFFF, 0xFFFF, 0xFFFF, 2, -30, 0xFF8240, 16, 64, 2, 3, 0x00, 0x00},
		    // reads of the unassigned register into RAM, then a fill of it
		    {0, 0, unassigned, 0xFFFF, 0xFFFF, 0xFFFF, 2, 2, 0x30000, 4, 64, 2, 3, 0x00, 0x00},
		    {2, 2, 0x10000, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, unassigned, 1, 64, 0, 15, 0x00, 0x00},
		    // one word copied onto $FFC020 (on the STE nothing answers there)
		    {2, 2, 0x10000, 0xFFFF, 0xFFFF, 0xFFFF, 2, 2, 0xFFC020, 1, 1, 2, 3, 0x00, 0x00},
		};
		uint32_t record = 0x2000;
		for (const Blit &b : blits) {
			WriteBlitRecord(record, b);
			record += 32;
		}
		STMemory_WriteLong(record + 4, 0);
		m.RunVbls(5);
		EXPECT_EQ(m.ReadWord(0x1FFC), 0) << "bus errors the CPU took";
		ASSERT_EQ(m.ReadWord(0x1FFE), 1) << "the blits did not finish";
		for (uint32_t word = 0; word < 16; word++)
			EXPECT_EQ(m.ReadWord(0xFF8240 + 2 * word), ((63 + word) & 7) * 0x111) << "colour " << word;
	}
}

// The frame event of the hog-blit test: the video's own, then at frame
// QuitAtFrame the quit that a shortcut, the settings or a remote line asks.
int QuitAtFrame = -1;
void FrameEventQuittingAt()
{
	Video_VblHandler();
	if (VblCounter == QuitAtFrame)
		Main_AskQuit(0);
}

// A hog blit of 4.3 G words (hogblit_rom.s) keeps the CPU stopped for hours
// of emulated time while the frames go on. A quit asked meanwhile, by the
// frame limit of --run-vbls or from a frame's event, ends the run at that
// frame, the blit still busy where it was: the CPU never ran on.
TEST(BlitterGuest, AQuitEndsTheRunWhileAHogBlitKeepsTheCpuStopped)
{
	constexpr int FRAMES = 20, ASKED_AT = 12;
	for (int machine : {MACHINE_STE, MACHINE_MEGA_STE, MACHINE_FALCON}) {
		for (bool asked : {false, true}) {
			SCOPED_TRACE(testing::Message() << "machine " << machine << (asked ? ", quit asked" : ", frame limit"));
			GuestMachine m;
			m.Cfg().System.nModelType = machine;
			m.Cfg().Log.bConfirmQuit = false;
			const CycIntHandler frame_event = CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, FrameEventQuittingAt);
			ASSERT_TRUE(m.BootRom("hogblit_rom"));
			const int32_t first = VblCounter;
			QuitAtFrame = asked ? first + ASKED_AT : -1;
			m.RunVbls(FRAMES);
			CycInt_SetHandlerForTest(CYCINT_ID_VIDEO_VBL, frame_event);
			EXPECT_EQ(VblCounter - first, asked ? ASKED_AT : FRAMES) << "frames run";
			EXPECT_EQ(m.ReadWord(0x1FFC), 1) << "the blit did not start";
			EXPECT_EQ(m.ReadWord(0x1FFE), 0) << "loops the CPU made during the blit";
			EXPECT_EQ(BlitterRegs.control & 0xC0, 0xC0) << "busy and hog";
			EXPECT_LT(BlitterRegs.y_count, 0xFFFFu) << "lines blitted";
			EXPECT_GT(BlitterRegs.y_count, 0xFF00u);
			EXPECT_EQ(m.ReadWord(0x1002), 0x1234);
		}
	}
}

TEST_F(BlitterPass, InfoShowsTheInternalValues)
{
	Set({-2, 6, 0x12344, 0x0F0F, 0xF0F0, 0x00FF, 4, -6, 0x23456, 7, 9, 1, 6, 0, 0x83});
	IoMem_bput(0xFF8A3C, 0x25);
	FileCapture out(stdout);
	Blitter_Info(stdout, 0);
	EXPECT_NE(out.Text().find("src addr:  0x012344\n"), std::string::npos) << out.Text();
	EXPECT_NE(out.Text().find("src X-inc: -2\n"), std::string::npos);
	EXPECT_NE(out.Text().find("skew:      0x83\n"), std::string::npos);
	EXPECT_NE(out.Text().find("control:   0x25\n"), std::string::npos);
}

TEST_F(BlitterPass, SnapshotBlockRoundTripsAndRefusesImpossibleValues)
{
	const std::string path = TestData_ScratchDir("blitter-snapshot") + "/blitter.sav";
	Set({-2, 6, 0x12344, 0x0F0F, 0xF0F0, 0x00FF, 4, -6, 0x23456, 7, 9, 1, 6, 0, 0x83});
	for (int i = 0; i < 16; i++)
		IoMem_wput(0xFF8A00 + 2 * i, 0x1111u * static_cast<unsigned>(i));
	IoMem_bput(0xFF8A3C, 0x25);
	const BlitterRegisters regs = BlitterRegs;
	const BlitterInternals vars = BlitterVars;

	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	Blitter_Snapshot(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	std::vector<uint8_t> saved = TestGz_Read(path);

	BlitterRegs = BlitterRegisters{};
	BlitterVars = BlitterInternals{};
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	Blitter_Snapshot(false);
	EXPECT_TRUE(MemorySnapShot_CloseFile());
	EXPECT_EQ(std::memcmp(&BlitterRegs, &regs, sizeof regs), 0);
	EXPECT_EQ(BlitterVars.line, vars.line);
	EXPECT_EQ(BlitterVars.skew, vars.skew);
	EXPECT_EQ(BlitterVars.x_count_reset, vars.x_count_reset);

	// A LOP above 15 (byte 31 of the register record, after the header) is
	// never saved: the restore fails and the blitter keeps its state.
	constexpr size_t HEADER_SIZE = 7;
	saved[HEADER_SIZE + 31] = 0x20;
	ASSERT_TRUE(TestGz_Write(path, saved));
	BlitterRegs.lop = 9;
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	Blitter_Snapshot(false);
	EXPECT_FALSE(MemorySnapShot_CloseFile());
	EXPECT_EQ(BlitterRegs.lop, 9);
}
