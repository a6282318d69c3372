// The DSP's peripherals as the 68030 and the crossbar see them: the host
// port's handshake and bootstrap, and the SSI's word formats and frame waits.
#include <gtest/gtest.h>

#include <vector>

#include "dsp/dsp.h"
#include "sound/crossbar.h"
#include "dspfixture.h"

namespace {

using DspPeriph = DspFixture;

// The levels passed to the callback, in order. The vector outlives a test, so a test that uses it
// has to clear it first.
std::vector<bool> host_interrupts;
void RecordHostInterrupt(bool raised) { host_interrupts.push_back(raised); }

// The fixture leaves the core running, so a fresh reset is needed to bring it back to the state
// where host words fill program RAM.
TEST_F(DspPeriph, BootstrapFillsProgramRamAndStartsTheCore)
{
	DspCore_Reset();
	// Offsets 4 to 7 carry the word from the top byte down: offset 5 shifts by 16 and sends 0x12.
	// The write to offset 7 completes the word.
	for (const int offset : {4, 5, 6, 7})
		DspCore_HostWrite(offset, static_cast<uint8_t>(0x00123456 >> (8 * (7 - offset))));
	EXPECT_EQ(dsp_core.internalRam[DSP_SPACE_P][0], 0x123456u);
	EXPECT_EQ(dsp_core.running, 0u);
	// Rewriting the low byte alone sends a full word, as the upper bytes keep 0x12 and 0x34. The
	// 512th word, with i = 511, has low byte 0xFF, lands at P:$01FF and starts the core.
	for (int i = 1; i < 512; i++)
		DspCore_HostWrite(7, static_cast<uint8_t>(i));
	EXPECT_EQ(dsp_core.running, 1u);
	EXPECT_EQ(dsp_core.internalRam[DSP_SPACE_P][0x1FF], 0x1234FFu);
}

TEST_F(DspPeriph, HostToDspHandshake)
{
	// Running, ISR $06: a TXL write transfers at once
	DspCore_HostWrite(5, 0xAB);
	DspCore_HostWrite(6, 0xCD);
	DspCore_HostWrite(7, 0xEF);
	EXPECT_EQ(dsp_core.hostRx, 0xABCDEFu);
	EXPECT_EQ(dsp_core.periph[DSP_SPACE_X][DSP_HSR - 0xFFC0] & 1, 1u) << "HRDF";
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_ISR], 0x02) << "TXDE stays, TRDY clears";
	// The next word waits in TX until the DSP reads HRX
	DspCore_HostWrite(7, 0x01);
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_ISR] & 2, 0);
	// One read does two things: it returns the old word, then moves the waiting one into hostRx
	// and sets TXDE again. The new word is 0xABCD01 because just its low byte was rewritten.
	EXPECT_EQ(DspCpu_ReadMemory(DSP_SPACE_X, DSP_HRX), 0xABCDEFu);
	EXPECT_EQ(dsp_core.hostRx, 0xABCD01u);
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_ISR] & 2, 2);
}

TEST_F(DspPeriph, DspToHostRaisesTheHostInterrupt)
{
	// Initialises again to replace the fixture's null callback with the recorder. The reset stops
	// the core, so running must be set once more.
	DspCore_Init(RecordHostInterrupt);
	DspCore_Reset();
	dsp_core.running = 1;
	// Cleared after the reset, so that a level reported during initialisation does not count.
	host_interrupts.clear();
	DspCore_HostWrite(0, 0x01); // ICR RREQ
	DspCpu_WriteMemory(DSP_SPACE_X, DSP_HTX, 0x654321);
	EXPECT_EQ(host_interrupts, std::vector<bool>{true});
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_ISR] & 0x81, 0x81);
	EXPECT_EQ(DspCore_HostRead(5), 0x65);
	EXPECT_EQ(DspCore_HostRead(6), 0x43);
	// Reading the low byte finishes the word: it drops RXDF and lowers the interrupt. The upper
	// bytes must therefore be read first.
	EXPECT_EQ(DspCore_HostRead(7), 0x21);
	EXPECT_EQ(host_interrupts, (std::vector<bool>{true, false}));
	EXPECT_EQ(dsp_core.hostPort[DSP_HOST_ISR] & 1, 0);
	// Reading RXL with nothing waiting clears RXDF only
	DspCore_HostRead(7);
	EXPECT_EQ(host_interrupts.size(), 2u);
}

TEST_F(DspPeriph, HostCommandPostsItsInterrupt)
{
	DspCpu_WriteMemory(DSP_SPACE_X, DSP_IPR, 0x0C00);
	DspCpu_WriteMemory(DSP_SPACE_X, DSP_HCR, 0x04);
	LoadProgram(0, {0x000000});
	// Bit 7 posts the command and the low five bits give half the vector: 0x92 & 0x1F = 0x12,
	// doubled to 0x24. The pending bit in HSR shows at once, but the vector is taken while an
	// instruction executes, hence the Step over a NOP.
	DspCore_HostWrite(1, 0x92);
	EXPECT_EQ(dsp_core.periph[DSP_SPACE_X][DSP_HSR - 0xFFC0] & 4, 4u);
	Step();
	EXPECT_EQ(dsp_core.irqVector, 0x24);
}

TEST_F(DspPeriph, SsiWordFormats)
{
	// Words sit at the top of the 24-bit registers: 16 received bits 0x1234 read as 0x123400, and
	// sending 0xABCDEF gives 0xABCD. LSB first reverses the bits within the word length, so 0x0001
	// becomes 0x8000 and reads as 0x800000.
	struct {
		const char *text;
		uint32_t cra, crb;
		uint32_t received, rx;
		uint32_t tx, transmitted;
	} cases[] = {
	    {"16 bits", 0x4000, 0x3800, 0x1234, 0x123400, 0xABCDEF, 0xABCD},
	    {"16 bits, LSB first", 0x4000, 0x3840, 0x0001, 0x800000, 0x000100, 0x8000},
	    {"24 bits, LSB first", 0x6000, 0x3840, 0x000001, 0x800000, 0x000001, 0x800000},
	    {"8 bits", 0x0000, 0x3800, 0x00FF, 0xFF0000, 0x7F0000, 0x7F},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		SetUp();
		DspCpu_WriteMemory(DSP_SPACE_X, DSP_CRA, c.cra);
		DspCpu_WriteMemory(DSP_SPACE_X, DSP_CRB, c.crb); // TE, RE, network mode
		DSP_SsiReceiveFrameSync(1);
		DSP_SsiTransmitFrameSync(1);
		DSP_SsiWriteRxValue(c.received);
		DSP_SsiReceive();
		EXPECT_EQ(DspCpu_ReadMemory(DSP_SPACE_X, DSP_RX), c.rx);
		DspCpu_WriteMemory(DSP_SPACE_X, DSP_TX, c.tx);
		DSP_SsiTransmit();
		EXPECT_EQ(DSP_SsiReadTxValue(), c.transmitted);
	}
}

TEST_F(DspPeriph, SsiWaitsForAFrame)
{
	DspCpu_WriteMemory(DSP_SPACE_X, DSP_CRB, 0x3000); // TE and RE, normal mode
	DSP_SsiWriteRxValue(0x55);
	DSP_SsiReceiveFrameSync(0);
	DSP_SsiReceive();
	// RDF is set although the word was not taken, so the flag alone does not prove that data
	// arrived.
	EXPECT_EQ(dsp_core.ssiRx, 0u) << "no frame start yet";
	EXPECT_EQ(dsp_core.periph[DSP_SPACE_X][DSP_SSISR - 0xFFC0] & 0x88, 0x88u) << "RDF, and RFS even at level 0";
	DspCpu_WriteMemory(DSP_SPACE_X, DSP_TX, 0x123456);
	DSP_SsiTransmit();
	EXPECT_EQ(DSP_SsiReadTxValue(), 0u);
	// The port C handshakes end both waits and reach the crossbar
	Crossbar.record_handshake = Crossbar.play_handshake = false;
	// The direction register comes first, so that both pins are outputs when the data register
	// raises them. Raising them sets the record handshake; the play handshake also needs a TX
	// write.
	DspCpu_WriteMemory(DSP_SPACE_X, DSP_PCDDR, 0x30);
	DspCpu_WriteMemory(DSP_SPACE_X, DSP_PCD, 0x30);
	EXPECT_TRUE(Crossbar.record_handshake);
	EXPECT_FALSE(Crossbar.play_handshake);
	DspCpu_WriteMemory(DSP_SPACE_X, DSP_TX, 0x123456);
	EXPECT_TRUE(Crossbar.play_handshake) << "a TX write in the play handshake frame";
	DSP_SsiReceive();
	// Words are 8 bits long after a reset: 0x55 is received as 0x550000, and of 0x123456 the top
	// byte 0x12 is sent.
	EXPECT_EQ(dsp_core.ssiRx, 0x550000u);
	DSP_SsiTransmit();
	EXPECT_EQ(DSP_SsiReadTxValue(), 0x12u);
	DspCpu_WriteMemory(DSP_SPACE_X, DSP_PCD, 0x00);
	EXPECT_FALSE(Crossbar.play_handshake) << "SC2 low ends the frame";
}

} // namespace
