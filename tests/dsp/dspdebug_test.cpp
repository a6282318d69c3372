// The debugger's view of the DSP: memory by region without side effects,
// dumps, and registers by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dsp/dsp.h"
#include "dspfixture.h"

namespace {

// Runs the fixture's core with the DSP enabled. Register lookup and DSP_GetPC return 0 while it is
// disabled, so the tests here depend on DSP_Enable.
class DspDebug : public DspFixture {
protected:
	void SetUp() override
	{
		DspFixture::SetUp();
		DSP_Enable();
	}
	void TearDown() override { DSP_Disable(); }
	// Takes a plain function pointer, so a lambda passed here must not capture anything.
	static std::string Printed(void (*print)(FILE *))
	{
		FILE *f = tmpfile();
		print(f);
		// The text must be read before fclose, since a tmpfile is deleted when it is closed.
		const std::string text = DspReadBack(f);
		fclose(f);
		return text;
	}
};

TEST_F(DspDebug, ReadMemoryNamesTheRegionAndHasNoSideEffects)
{
	// The P rows fall on either side of the end of internal RAM at 0x1FF. Y:$0100 is named a ROM
	// only with DE set, and an unknown space letter such as Q is read as X.
	struct {
		uint16_t address;
		char space;
		bool rom;
		const char *region;
	} cases[] = {
	    {0x0010, 'P', false, "P ram"},    {0x0200, 'P', false, "P ext memory"}, {0x0010, 'X', false, "X ram"},
	    {0x0100, 'Y', true, "Y rom"},     {0x0100, 'Y', false, "Y"},            {0x4000, 'X', false, "X"},
	    {0xFFEB, 'X', false, "X periph"}, {0xFFEB, 'Y', false, "Y periph"},     {0x0010, 'Q', false, "X ram"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.region);
		// OMR is written for each row, so DE from the ROM row does not carry over.
		Reg(DSP_REG_OMR) = c.rom ? DSP_OMR_DE : 0;
		const char *region = nullptr;
		DSP_ReadMemory(c.address, c.space, &region);
		EXPECT_STREQ(region, c.region);
	}
	// A read of HRX by the DSP itself takes the word and lets the next one in. The debugger's read
	// must leave the HRDF bit as it was. It also passes no region pointer, which must be accepted.
	dsp_core.periph[DSP_SPACE_X][DSP_HSR - 0xFFC0] |= 1;
	DSP_ReadMemory(DSP_HRX, 'X', nullptr);
	EXPECT_EQ(dsp_core.periph[DSP_SPACE_X][DSP_HSR - 0xFFC0] & 1, 1u) << "HRDF stays";
}

TEST_F(DspDebug, DumpMemoryLines)
{
	DspCpu_WriteMemory(DSP_SPACE_X, 0x0200, 0xABCDEF);
	// Two different values show which latch is printed under HTX and which under RTX.
	dsp_core.hostTx = 0x111111;
	dsp_core.hostRx = 0x222222;
	FILE *f = tmpfile();
	// The result is the address after the last one dumped. It is wider than 16 bits, so a dump
	// ending at 0xFFFF gives 0x10000 and not 0.
	EXPECT_EQ(DSP_DumpMemory(f, 0x0200, 0x0200, 'X'), 0x201u);
	EXPECT_EQ(DSP_DumpMemory(f, 0xFFE9, 0xFFEB, 'X'), 0xFFECu);
	EXPECT_EQ(DSP_DumpMemory(f, 0xFFFF, 0xFFFF, 'X'), 0x10000u);
	const std::string text = DspReadBack(f);
	fclose(f);
	EXPECT_EQ(text, "X:0200 (P:4200): abcdef\n"
	                "X periph:ffe9  000002\tHSR\n"
	                "X periph:ffea  000000\t\n"
	                "X periph:ffeb  HTX : 111111   RTX:222222\n"
	                "X periph:ffff  000000\tIPR\n");
}

TEST_F(DspDebug, RegistersByName)
{
	// The width is the size in bits of the storage behind the name, 0 if the name is unknown. Case
	// does not matter, a whole accumulator such as A has no entry, and a longer name such as SSHX
	// must not match SSH.
	struct {
		const char *name;
		int width;
		uint32_t mask;
	} cases[] = {
	    {"ssh", 32, 0xFFFF}, {"A1", 32, 0xFFFFFF}, {"a2", 32, 0xFF}, {"PC", 16, 0xFFFF}, {"omr", 32, 0x5F},
	    {"sr", 32, 0xEFFF},  {"y1", 32, 0xFFFFFF}, {"A", 0, 0},      {"SSHX", 0, 0},     {"Q0", 0, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		void *location = nullptr;
		uint32_t mask = 0;
		EXPECT_EQ(DSP_GetRegisterByName(c.name, &location, &mask), c.width);
		if (c.width) {
			EXPECT_EQ(mask, c.mask);
		}
	}
	// The value is cut to the register's mask: 0x12345 & 0xFFFF = 0x2345.
	EXPECT_TRUE(DSP_SetRegisterByName("r3", 0x12345));
	EXPECT_EQ(Reg(DSP_REG_R3), 0x2345u);
	EXPECT_TRUE(DSP_SetRegisterByName("pc", 0x1234));
	EXPECT_EQ(dsp_core.pc, 0x1234);
	// SSH stands for the stack slot SP points to. With SP at 0 the call succeeds but the register
	// stays 0; with SP at 3 the value lands in stack[0][3].
	EXPECT_TRUE(DSP_SetRegisterByName("SSH", 0x777));
	EXPECT_EQ(Reg(DSP_REG_SSH), 0u) << "stack pointer 0";
	EXPECT_TRUE(DSP_SetRegisterByName("sp", 3));
	EXPECT_TRUE(DSP_SetRegisterByName("ssh", 0x777));
	EXPECT_EQ(dsp_core.stack[0][3], 0x777);
	EXPECT_FALSE(DSP_SetRegisterByName("zz", 1));
	// TearDown disables the DSP again, so DSP_Disable has to bear a second call.
	DSP_Disable();
	void *location;
	uint32_t mask;
	EXPECT_EQ(DSP_GetRegisterByName("x0", &location, &mask), 0);
	EXPECT_EQ(DSP_GetPC(), 0);
}

TEST_F(DspDebug, RegisterDumpAndInfo)
{
	SetAcc(0, Acc56(0x12, 0x345678, 0x9ABCDE));
	dsp_core.pc = 0x42;
	const std::string regs = Printed(DSP_DumpRegisters);
	EXPECT_EQ(regs.substr(0, regs.find('\n') + 1), "A: A2: 12  A1: 345678  A0: 9abcde\n");
	EXPECT_NE(regs.find("R0: 0000   N0: 0000   M0: ffff\n"), std::string::npos);
	EXPECT_NE(regs.find("LA: 0000   LC: 0000   PC: 0042\n"), std::string::npos);
	// The lambda supplies the second argument of DSP_Info, which Printed has no room for.
	const std::string info = Printed([](FILE *f) { DSP_Info(f, 0); });
	EXPECT_NE(info.find("- Interrupt IPL: 0003 0003 0003 0003 0003 ffff"), std::string::npos);
	EXPECT_NE(info.find("- Hostport: 00 12 06 0f 00"), std::string::npos);
}

} // namespace
