// The DSP's memory map, ROM tables, reset state and the address generation
// unit's update modes.
#include <gtest/gtest.h>

#include "dsp/dspdisasm.h"
#include "dspfixture.h"

namespace {

using DspCore = DspFixture;

// SetUp has already reset the core but then set running to 1, so the test resets again to see the
// state a reset alone leaves.
TEST_F(DspCore, ResetState)
{
	DspCore_Reset();
	EXPECT_EQ(dsp_core.running, 0u);
	EXPECT_EQ(Reg(DSP_REG_OMR), 2u);
	EXPECT_EQ(Reg(DSP_REG_M0 + 7), 0xFFFFu);
	// The periph arrays start at address 0xFFC0, so a register's index is its address minus
	// 0xFFC0.
	EXPECT_EQ(dsp_core.periph[DSP_SPACE_X][DSP_HSR - 0xFFC0], 2u);
	EXPECT_EQ(dsp_core.periph[DSP_SPACE_X][DSP_SSISR - 0xFFC0], 0x40u);
	EXPECT_EQ(dsp_core.periph[DSP_SPACE_X][DSP_BCR - 0xFFC0], 0xFFFFu);
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_CVR], 0x12);
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_ISR], 0x06);
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_IVR], 0x0F);
	// Length and mask go together: 8 bits give (1 << 8) - 1 = 0xFF.
	EXPECT_EQ(dsp_core.ssiWordLength, 8);
	EXPECT_EQ(dsp_core.ssiWordMask, 0xFFu);
	EXPECT_EQ(dsp_core.irqVector, 0xFFFF);
	// The first five sources start at level 3 and the rest at -1, which DSP_Info prints as 0003
	// and ffff.
	for (int i = 0; i < DSP_IRQ_SOURCES; i++)
		EXPECT_EQ(dsp_core.irqIpl[i], i < 5 ? 3 : -1) << i;
}

TEST_F(DspCore, RomTables)
{
	struct {
		int space;
		uint16_t address;
		uint32_t word;
	} cases[] = {
	    {DSP_SPACE_Y, 0x100, 0x000000}, {DSP_SPACE_Y, 0x101, 0x03242A}, {DSP_SPACE_Y, 0x120, 0x5A8279},
	    {DSP_SPACE_Y, 0x140, 0x7FFFFF}, {DSP_SPACE_Y, 0x180, 0x000000}, {DSP_SPACE_Y, 0x1C0, 0x800001},
	    {DSP_SPACE_Y, 0x1FF, 0xFCDBD7}, {DSP_SPACE_X, 0x100, 0x7D7C00}, {DSP_SPACE_X, 0x101, 0x797C00},
	    {DSP_SPACE_X, 0x17F, 0x000000}, {DSP_SPACE_X, 0x180, 0x158000}, {DSP_SPACE_X, 0x181, 0x148000},
	    {DSP_SPACE_X, 0x182, 0x178000}, {DSP_SPACE_X, 0x183, 0x168000},
	};
	// The ROMs answer only with DE set. With it clear, X:$0100 is a word of the external RAM, as
	// the next test shows.
	Reg(DSP_REG_OMR) |= DSP_OMR_DE;
	for (const auto &c : cases)
		EXPECT_EQ(Read(c.space, c.address), c.word) << c.space << ":" << std::hex << c.address;
}

// One external RAM: P sees 32K words, X its upper and Y its lower half
TEST_F(DspCore, SpacesShareTheExternalRam)
{
	// P uses the low 15 address bits as the RAM word. Y uses the low 14 bits, and X the low 14
	// plus 0x4000. So X:$C200 is 0x0200 + 0x4000 = P:$4200, the same word as X:$0200, and Y:$4200
	// is P:$0200.
	struct {
		const char *text;
		int write_space;
		uint16_t write_address;
		int read_space;
		uint16_t read_address;
	} cases[] = {
	    {"X:$0200 is P:$4200", DSP_SPACE_X, 0x0200, DSP_SPACE_P, 0x4200},
	    {"X:$C200 is X:$0200", DSP_SPACE_X, 0xC200, DSP_SPACE_X, 0x0200},
	    {"X:$8200 is P:$4200", DSP_SPACE_X, 0x8200, DSP_SPACE_P, 0x4200},
	    {"Y:$4200 is P:$0200", DSP_SPACE_Y, 0x4200, DSP_SPACE_P, 0x0200},
	    {"Y:$4000 is external word 0", DSP_SPACE_Y, 0x4000, DSP_SPACE_Y, 0x0000 + 0x8000},
	    {"P mirrors every 32K", DSP_SPACE_P, 0x8300, DSP_SPACE_P, 0x0300},
	    {"DE clear: X:$0100 is external", DSP_SPACE_X, 0x0100, DSP_SPACE_P, 0x4100},
	    {"Y peripherals are plain storage", DSP_SPACE_Y, 0xFFEB, DSP_SPACE_Y, 0xFFEB},
	};
	// The core is not reset between rows, and several rows end at the same word: the first and
	// third both read P:$4200. Counting up gives each row its own value, so one left by an earlier
	// row cannot pass.
	uint32_t word = 0x100000;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		DspCpu_WriteMemory(c.write_space, c.write_address, ++word);
		EXPECT_EQ(Read(c.read_space, c.read_address), word);
	}
	// The fifth row left 0x100005 in external word 0. P:$0000 cannot show it, because internal RAM
	// covers that address.
	EXPECT_EQ(dsp_core.externalRam[0], Read(DSP_SPACE_Y, 0x4000));
	EXPECT_NE(Read(DSP_SPACE_P, 0x0000), Read(DSP_SPACE_Y, 0x4000)) << "P:$0000 is internal RAM";
}

// The write must be dropped altogether: the ROM word stays, and the external word behind X:$0100,
// seen through P:$4100, is still 0.
TEST_F(DspCore, RomIsReadOnlyWhileSwitchedIn)
{
	Reg(DSP_REG_OMR) |= DSP_OMR_DE;
	DspCpu_WriteMemory(DSP_SPACE_X, 0x100, 0x123456);
	EXPECT_EQ(Read(DSP_SPACE_X, 0x100), 0x7D7C00u);
	EXPECT_EQ(Read(DSP_SPACE_P, 0x4100), 0u);
}

// Each update mode of the address generation unit, stepped by (R0)+ and
// relatives as instructions: the Rn sequence after each step
TEST_F(DspCore, AddressUpdateModes)
{
	// M0 picks the mode: 0xFFFF is linear, 0 is reverse carry, and 4 is modulo 5 (M0 + 1). A
	// modulo 5 buffer starts at a multiple of 8, so 0x2A lies in 0x28 to 0x2C and 0x2C steps back
	// to 0x28. Reverse carry adds N0 with the carry running towards bit 0: with N0 = 8, 8 goes to
	// 4, 4 to 12, and 14 to 1.
	struct {
		const char *text;
		uint32_t opcode; // a U-class move updating R0
		uint32_t m0, n0, r0;
		std::vector<uint32_t> sequence;
		// The exact text expected on standard error; an empty string means the update must stay
		// silent.
		const char *message;
	} cases[] = {
	    {"linear (r0)+ wraps", 0x205800, 0xFFFF, 0, 0xFFFE, {0xFFFF, 0x0000, 0x0001}, ""},
	    {"linear (r0)-n0", 0x204000, 0xFFFF, 0xFFFE, 0x0010, {0x0012, 0x0014}, ""},
	    {"modulo 5 (r0)+", 0x205800, 4, 0, 3, {4, 0, 1}, ""},
	    {"modulo 5 (r0)-", 0x205000, 4, 0, 0, {4, 3}, ""},
	    {"modulo 5 (r0)+n0 by the modulus", 0x204800, 4, 5, 2, {2, 2}, ""},
	    {"modulo 5 (r0)+n0 by a multiple of 8", 0x204800, 4, 8, 2, {10, 18}, ""},
	    {"modulo 5 (r0)+n0 by 6 is unpredictable", 0x204800, 4, 6, 2, {2},
	     "Dsp: Modulo addressing result unpredictable\n"},
	    {"modulo buffer starts at a multiple of 8", 0x205800, 4, 0, 0x002A, {0x002B, 0x002C, 0x0028, 0x0029}, ""},
	    {"reverse carry (r0)+", 0x205800, 0, 8, 0, {8, 4, 12, 2, 10, 6, 14, 1}, ""},
	    {"reverse carry (r0)+n0", 0x204800, 0, 8, 0, {8, 4, 12, 2}, ""},
	    {"reverse carry (r0)-", 0x205000, 0, 8, 0, {8, 4, 12}, ""},
	    {"reverse carry (r0)-n0", 0x204000, 0, 8, 0, {8, 4}, ""},
	    {"reverse carry keeps the high bits", 0x205800, 0, 2, 0x1230, {0x1232, 0x1231, 0x1233, 0x1230}, ""},
	    {"reverse carry with N0 = 0", 0x205800, 0, 0, 0x55, {0x55}, ""},
	    {"$8000 leaves R0", 0x205800, 0x8000, 0, 7, {7, 7}, ""},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		// Called by hand so that a row starts with fresh registers and reset log throttles, and
		// the warning is not held back by earlier output.
		SetUp();
		Reg(DSP_REG_M0) = c.m0;
		Reg(DSP_REG_N0) = c.n0;
		Reg(DSP_REG_R0) = c.r0;
		// Googletest allows one capture of standard error at a time, so it has to be fetched
		// before the next row starts another.
		testing::internal::CaptureStderr();
		for (const uint32_t want : c.sequence) {
			// The opcode is stored again wherever the PC now stands, so a sequence of any length
			// runs without a loop in the DSP program.
			LoadProgram(dsp_core.pc, {c.opcode});
			Step();
			EXPECT_EQ(Reg(DSP_REG_R0), want);
		}
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
	}
}

// The effective-address modes as X: moves into X0: address read, R0 after, cycles
TEST_F(DspCore, EffectiveAddressModes)
{
	// R0 is 0x20 and N0 is 3. The post-updates read 0x20 and then change R0; (r0+n0) reads 0x23
	// and leaves R0 alone; -(r0) reads 0x1F after stepping down. The last two cost 4 cycles
	// instead of 2.
	struct {
		const char *text;
		uint32_t opcode;
		uint16_t address, r0_after;
		int cycles;
	} cases[] = {
	    {"move x:(r0)-n0,x0", 0x44C000, 0x20, 0x1D, 2}, {"move x:(r0)+n0,x0", 0x44C800, 0x20, 0x23, 2},
	    {"move x:(r0)-,x0", 0x44D000, 0x20, 0x1F, 2},   {"move x:(r0)+,x0", 0x44D800, 0x20, 0x21, 2},
	    {"move x:(r0),x0", 0x44E000, 0x20, 0x20, 2},    {"move x:(r0+n0),x0", 0x44E800, 0x23, 0x20, 4},
	    {"move x:-(r0),x0", 0x44F800, 0x1F, 0x1F, 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		SetUp();
		// Each word holds 0x100 plus its own address, so X0 tells which address was read: 0x11F
		// means 0x1F.
		for (uint16_t a = 0x1C; a < 0x24; a++)
			DspCpu_WriteMemory(DSP_SPACE_X, a, 0x100 + a);
		Reg(DSP_REG_R0) = 0x20;
		Reg(DSP_REG_N0) = 3;
		LoadProgram(0, {c.opcode});
		// Decoding has to come before Step, because it reads the instruction at the PC.
		ASSERT_EQ(DspDisasm_Decode(true, nullptr), 1);
		EXPECT_STREQ(DspDisasm_Text(), c.text);
		Step();
		EXPECT_EQ(Reg(DSP_REG_X0), 0x100u + c.address);
		EXPECT_EQ(Reg(DSP_REG_R0), c.r0_after);
		EXPECT_EQ(dsp_core.instrCycles, c.cycles);
	}
}

} // namespace
