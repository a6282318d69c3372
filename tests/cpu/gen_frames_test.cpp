// LINK, UNLK, RTS, RTD, RTR and RTE in the cycle-exact 68000/68010 tables.
#include "cpu/ce000_cases.h"

namespace {

using namespace ce000_cases;

// Opcodes stand with their register field zero. LINK and RTD carry one extension word, hence
// length 4; branch is 1 for the returns, which load PC, and 0 for LINK and UNLK.
TEST(Ce000Frames, RowsAndBranchFlags)
{
	const struct {
		uint16_t opcode;
		bool on_68000;
		int length, branch;
	} rows[] = {
		{0x4E50, true, 4, 0}, {0x4E58, true, 2, 0}, {0x4E73, true, 2, 1},
		{0x4E74, false, 4, 1}, {0x4E75, true, 2, 1}, {0x4E77, true, 2, 1},
	};
	for (const auto &r : rows) {
		// RTD (0x4E74) has no 68000 row, so a may be null and is only tested for presence; b is
		// dereferenced below and has to exist.
		const OpcodeTableEntry *a = RowFor(handler_table_ce000_68000, r.opcode);
		const OpcodeTableEntry *b = RowFor(handler_table_ce000_68010, r.opcode);
		ASSERT_NE(b, nullptr) << std::hex << r.opcode;
		EXPECT_EQ(a != nullptr, r.on_68000) << std::hex << r.opcode;
		EXPECT_EQ(b->length, r.length) << std::hex << r.opcode;
		EXPECT_EQ(b->branch, r.branch) << std::hex << r.opcode;
	}
	// Each processor has its own RTE.
	EXPECT_NE(RowFor(handler_table_ce000_68000, 0x4E73)->handler, RowFor(handler_table_ce000_68010, 0x4E73)->handler);
}

class Ce000FramesBus : public Line4Bus {
protected:
	// A return frame on the supervisor stack at 0x7000.
	static void Frame(std::initializer_list<uint16_t> words)
	{
		uint32_t at = 0x7000;
		for (uint16_t w : words) {
			SetWord(at, w);
			at += 2;
		}
		// Sets the active A7, so a case must already be in supervisor mode when it calls this.
		regs.regs[15] = 0x7000;
	}
};

// In the timed cases the cycle count is four per bus access, with S adding none: "P4 ww ww S P6"
// has four accesses and takes 16.
TEST_F(Ce000FramesBus, LinkAndUnlink)
{
	RunCases({
		{"LINK A6,#-8", {0x4E56, 0xFFF8}, [] { regs.regs[14] = 0x12345678; }, "P4 ww ww S P6", 16, [] {
			 // A7 starts at 0x8000: the push takes it to 0x7FFC, which A6 receives, and the
			 // displacement of -8 then gives 0x7FF4.
			 EXPECT_EQ(Word(0x7FFC), 0x1234);
			 EXPECT_EQ(Word(0x7FFE), 0x5678);
			 EXPECT_EQ(regs.regs[14], 0x7FFCu);
			 EXPECT_EQ(regs.regs[15], 0x7FF4u);
		 }},
		{"LINK A7,#0 pushes the decremented A7", {0x4E57, 0x0000}, nullptr, "P4 ww ww S P6", 16, [] {
			 EXPECT_EQ(Word(0x7FFE), 0x7FFC);
			 EXPECT_EQ(regs.regs[15], 0x7FFCu);
		 }},
		{"LINK with an odd A7", {0x4E56, 0x0000}, [] { UserMode(); regs.regs[15] = 0x6001; }, "", 0,
		 [] { ExpectAddressError(A + 4, 0x5FFD, 1, 0x4E56); }},
		{"UNLK A6", {0x4E5E}, [] { regs.regs[14] = 0x7000; SetWord(0x7000, 0x0001); SetWord(0x7002, 0x2345); },
		 "rw rw S P4", 12, [] {
			 // A6 gets the long at 0x7000, and A7 ends just past it, at 0x7000 + 4.
			 EXPECT_EQ(regs.regs[14], 0x12345u);
			 EXPECT_EQ(regs.regs[15], 0x7004u);
		 }},
		{"UNLK A7 loads A7", {0x4E5F}, [] { Frame({0x0001, 0x2345}); }, "rw rw S P4", 12,
		 [] { EXPECT_EQ(regs.regs[15], 0x12345u); }},
		{"UNLK A6 odd leaves A7 = A6", {0x4E5E}, [] { UserMode(); regs.regs[14] = 0x5001; }, "", 0, [] {
			 // A7 is loaded from A6 before the read that faults, so the user stack pointer already
			 // holds the odd address.
			 EXPECT_EQ(regs.usp, 0x5001u);
			 ExpectAddressError(A + 2, 0x5001, 0, 0x4E5E);
		 }},
	});
}

TEST_F(Ce000FramesBus, Returns)
{
	RunCases({
		{"RTS", {0x4E75}, [] { Frame({0x0000, 0x3000}); }, "rw rw P0 S P2", 16, [] {
			 EXPECT_EQ(regs.pc, 0x3000u);
			 EXPECT_EQ(regs.instr_pc, 0x3000u);
			 EXPECT_EQ(regs.regs[15], 0x7004u);
			 EXPECT_EQ(bus_error_pc_offset, 2);
		 }},
		{"RTS to an odd address leaves A7 popped", {0x4E75},
		 [] { UserMode(); SetWord(0x6000, 0); SetWord(0x6002, 0x3001); }, "rw rw", 0, [] {
			 // Both words are popped before the odd target is noticed, and nothing is fetched from
			 // it.
			 EXPECT_EQ(regs.usp, 0x6004u);
			 EXPECT_EQ(AddressErrorInfo.fault_e3, 0x3001u);
		 }},
		{"RTD #8 removes 12 bytes", {0x4E74, 0x0008}, [] { Frame({0x0000, 0x3000}); }, "rw rw P4 P0 S P2", 20, [] {
			 // Four bytes of return address plus the displacement of 8: 0x7000 + 12 = 0x700C.
			 EXPECT_EQ(regs.regs[15], 0x700Cu);
			 EXPECT_EQ(regs.pc, 0x3000u);
		 }, handler_table_ce000_68010},
		{"RTR keeps the system byte", {0x4E77}, [] { regs.sr = 0x2700; m68k_unpack_sr(); Frame({0xFF1F, 0x0000, 0x3000}); },
		 "rw rw rw P0 S P2", 20, [] {
			 // The low byte 0x1F of the popped word sets the condition codes; X is not part of
			 // this comparison.
			 EXPECT_EQ(regflags.nzvc, N | Z | V | C);
			 EXPECT_EQ(regs.imask, 7);
			 EXPECT_EQ(regs.s, 1);
			 EXPECT_EQ(regs.regs[15], 0x7006u);
			 EXPECT_EQ(regs.pc, 0x3000u);
		 }},
		{"RTE, 68000: to user mode", {0x4E73}, [] { regs.sr = 0x2700; m68k_unpack_sr(); Frame({0x0000, 0x0000, 0x3000}); },
		 "rw rw rw P0 S P2", 20, [] {
			 // The popped SR of 0 clears S, so A7 becomes the user stack pointer, and the
			 // supervisor one, moved past three words, is found in isp.
			 EXPECT_EQ(regs.s, 0);
			 EXPECT_EQ(regs.regs[15], 0x6000u);
			 EXPECT_EQ(regs.isp, 0x7006u);
			 EXPECT_EQ(regs.pc, 0x3000u);
		 }},
		{"RTE, 68000: an odd PC keeps the old SR", {0x4E73},
		 [] { regs.sr = 0x2700; m68k_unpack_sr(); Frame({0x0000, 0x0000, 0x3001}); }, "rw rw rw", 0, [] {
			 EXPECT_EQ(AddressErrorInfo.fault_e3, 0x3001u);
			 // The 14-byte frame is pushed below the popped A7, 0x7006, with SR at offset 8, which
			 // is 0x7000. It overwrites the popped SR of 0 there with the old 0x2700.
			 EXPECT_EQ(Word(0x7006 - 14 + 8), 0x2700); // SR in the address-error frame
		 }},
		{"RTE in user mode", {0x4E73}, [] { UserMode(); SetVector(8, 0x3000); }, "", 0, [] { EXPECT_EQ(regs.pc, 0x3000u); }},
		// A format 8 frame goes on where its internal state says, once the
		// CPU's mark and the PC it stacked are found there; else at its PC.
		// Its first internal word holds the version number (bits 13-10, 1).
		{"RTE, 68010: format 8 pops 58 bytes", {0x4E73},
		 [] {
			 regs.sr = 0x2700;
			 m68k_unpack_sr();
			 Frame({0x2000, 0x0000, 0x3000, 0x8008, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0400});
		 },
		 "rw rw rw rw rw S P0 P2", 28, [] {
			 // The whole frame is dropped although only five words are read. The word at offset
			 // 28, 0x0400, gives version 1 but lacks the mark seen in the next case, so execution
			 // goes on at the stacked PC.
			 EXPECT_EQ(regs.regs[15], 0x7000u + 58);
			 EXPECT_EQ(regs.imask, 0);
			 EXPECT_EQ(regs.pc, 0x3000u);
		 }, handler_table_ce000_68010},
		{"RTE, 68010: format 8 goes on at the address its internal state holds", {0x4E73},
		 [] {
			 regs.sr = 0x2700;
			 m68k_unpack_sr();
			 Frame({0x2000, 0x0000, 0x3002, 0x8008, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0508, 0x0000, 0x3400, 0x0000, 0x3002});
		 },
		 // SR, PC, format word, the internal state's mark, address and PC, the status word (RR)
		 "rw rw rw rw rw rw rw rw rw rw S P0 P2", 48, [] {
			 // 0x0508 holds version 1 (0x0400) plus the mark, and the internal PC 0x3002 equals
			 // the stacked one, so the internal address 0x3400 wins.
			 EXPECT_EQ(regs.regs[15], 0x7000u + 58);
			 EXPECT_EQ(regs.pc, 0x3400u);
		 }, handler_table_ce000_68010},
		{"RTE, 68010: format 8 of another version is a format error", {0x4E73},
		 [] { regs.sr = 0x2700; m68k_unpack_sr(); Frame({0x2000, 0x0000, 0x3000, 0x8008}); SetVector(14, 0x3800); },
		 "rw rw rw rw rw", 0, [] {
			 EXPECT_EQ(regs.pc, 0x3800u);
			 // The rejected frame stays on the stack, with the new 8-byte frame below it. The
			 // fifth read is the version word, one more than a bad format needs.
			 EXPECT_EQ(regs.regs[15], 0x7000u - 8);
			 EXPECT_EQ(Word(0x7006), 0x8008);
		 }, handler_table_ce000_68010},
		{"RTE, 68010: format 2 is a format error", {0x4E73},
		 [] { regs.sr = 0x2700; m68k_unpack_sr(); Frame({0x2000, 0x0000, 0x3000, 0x2008}); SetVector(14, 0x3800); },
		 "rw rw rw rw", 0, [] {
			 // The format word is the fourth read, and format 2 is refused there, before any
			 // further word of the frame is touched.
			 EXPECT_EQ(regs.pc, 0x3800u);
			 EXPECT_EQ(regs.regs[15], 0x7000u - 8); // the frame kept, the exception's own 8 below it
			 EXPECT_EQ(Word(0x7006), 0x2008);
		 }, handler_table_ce000_68010},
		{"RTE, 68010: an odd PC has applied the popped SR", {0x4E73},
		 [] { regs.sr = 0x2700; m68k_unpack_sr(); Frame({0x2500, 0x0000, 0x3001, 0x0000}); }, "rw rw rw rw", 0, [] {
			 EXPECT_EQ(AddressErrorInfo.fault_e3, 0x3001u);
			 // Unlike the 68000 case above, the mask is already 5, from the popped 0x2500, when
			 // the odd PC faults.
			 EXPECT_EQ(regs.imask, 5);
		 }, handler_table_ce000_68010},
	});
}

} // namespace
