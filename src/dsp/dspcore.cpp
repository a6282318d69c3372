// The DSP56001's state record: start-up (ROM tables), reset, and the DSP
// side of its on-chip peripherals (host port registers, SSI registers).
#include "dsp/dspcore.h"

#include <cmath>
#include <cstring>

#include "dsp/dspcpu.h"
#include "dsp/dspdisasm.h"
#include "log.h"
#include "sound/codec.h"

// Each direction of the host port is a pair of one-word buffers, and the status bits on both sides
// tell which are full: a word moves on as soon as the next buffer is free, and each move updates
// the interrupt request. The SSI part shifts and masks words between the core's 24-bit registers
// and the crossbar's narrower ones, and holds them back until a frame starts. All of it works on
// dsp_core, which DspCore_Init must fill before use. After a reset the core stands still until the
// host has sent 512 program words.
DspState dsp_core;
void (*DspCore_HostInterrupt)(bool) = nullptr;

namespace {

// G.711 mu-law expansion to a 16-bit linear magnitude
uint32_t MuLawMagnitude(uint32_t code)
{
	// Mu-law codes are stored inverted. Code $80 becomes $7F, with exponent 7 and mantissa 15, so
	// (120 + 132) << 7 less 132 gives 32124, or $7D7C. The sign bit is dropped, as just the
	// magnitude is wanted.
	const uint32_t c = ~code & 0xFF;
	const uint32_t exponent = (c >> 4) & 7, mantissa = c & 0x0F;
	return (((mantissa << 3) + 0x84) << exponent) - 0x84;
}

// G.711 A-law expansion (even bits inverted) to a 16-bit linear magnitude
uint32_t ALawMagnitude(uint32_t code)
{
	const uint32_t c = code ^ 0x55;
	const uint32_t exponent = (c >> 4) & 7, mantissa = c & 0x0F;
	// The lowest segment has no implied leading one and would otherwise shift by -1. Code $D5
	// lands here with mantissa 0 and gives 8, while code $80 has exponent 5 and mantissa 5 and
	// gives 344 << 4 = 5504.
	if (exponent == 0)
		return (mantissa << 4) + 8;
	return ((mantissa << 4) + 0x108) << (exponent - 1);
}

void BuildRoms()
{
	for (int i = 0; i < 256; i++) {
		// The angle is rounded to single precision before the sine is taken,
		// which makes entry $1C0 $800001 rather than $800000.
		const float angle = static_cast<float>(static_cast<long double>(i) * M_PIl / 128.0L);
		double value = std::trunc(std::sin(static_cast<double>(angle)) * 8388608.0);
		// The limits are those of a signed 24-bit word. Negative values then become two's
		// complement through the mask, as -8388607 turns into $800001.
		value = std::fmin(std::fmax(value, -8388608.0), 8388607.0);
		dsp_core.rom[DSP_SPACE_Y][0x100 + i] = static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFFFFF;
	}
	for (uint32_t i = 0; i < 128; i++) {
		// The shift by 8 puts the 16-bit magnitude at the top of the 24-bit word, so the first
		// mu-law entry is $7D7C00.
		dsp_core.rom[DSP_SPACE_X][0x100 + i] = MuLawMagnitude(0x80 + i) << 8;
		dsp_core.rom[DSP_SPACE_X][0x180 + i] = ALawMagnitude(0x80 + i) << 8;
	}
}

// Gives a reference into the X peripheral page, so callers can change bits in place. There is no
// range check: the address must lie in $FFC0-$FFFF.
uint32_t &Periph(uint16_t address) { return dsp_core.periph[DSP_SPACE_X][address - 0xFFC0]; }

} // namespace

void DspCore_Init(void (*host_interrupt)(bool))
{
	LOG_TRACE(TRACE_DSP_STATE, "Dsp: core init\n");
	DspCore_HostInterrupt = host_interrupt;
	// Clearing comes before BuildRoms, which writes its tables into this same record. It also
	// leaves the core stopped.
	std::memset(&dsp_core, 0, sizeof dsp_core);
	BuildRoms();
	DspDisasm_Init();
}

void DspCore_Shutdown()
{
	DspCpu_EndIllegalRepeats();
	dsp_core.running = 0;
	LOG_TRACE(TRACE_DSP_STATE, "Dsp: core shutdown\n");
}

void DspCore_Reset()
{
	LOG_TRACE(TRACE_DSP_STATE, "Dsp: core reset\n");
	// Stopping the core here, with bootstrapCount set to 0 below, makes it wait for a new program.
	// The reset leaves internal RAM, external RAM and the ROM tables untouched.
	DspCore_Shutdown();

	std::memset(dsp_core.periph, 0, sizeof dsp_core.periph);
	std::memset(dsp_core.stack, 0, sizeof dsp_core.stack);
	std::memset(dsp_core.registerFile, 0, sizeof dsp_core.registerFile);
	dsp_core.hostTx = dsp_core.hostRx = 0;

	dsp_core.registerFile[DSP_REG_OMR] = 2;
	for (int i = 0; i < 8; i++)
		dsp_core.registerFile[DSP_REG_M0 + i] = 0xFFFF;
	dsp_core.pc = 0;
	dsp_core.bootstrapCount = 0;

	dsp_core.irqState = 0;
	dsp_core.irqVector = 0xFFFF;
	dsp_core.irqReturnPc = 0xFFFF;
	dsp_core.irqPendingCount = 0;
	dsp_core.irqStep = 0;
	for (int i = 0; i < DSP_IRQ_SOURCES; i++) {
		dsp_core.irqIpl[i] = i < 5 ? 3 : -1;
		dsp_core.irqPending[i] = 0;
	}

	// The status bits on both sides have to agree that every buffer is empty: HSR 2 means HTX is
	// free, and ISR 6 means TX is free and TRDY is set, with no word waiting for the host.
	Periph(DSP_HSR) = 2;
	dsp_core.hostPort[DSP_HOST_ICR] = 0;
	dsp_core.hostPort[DSP_HOST_CVR] = 0x12;
	dsp_core.hostPort[DSP_HOST_ISR] = 0x06;
	dsp_core.hostPort[DSP_HOST_IVR] = 0x0F;
	dsp_core.hostPort[DSP_HOST_RX0] = 0;

	Periph(DSP_SSISR) = 0x40;
	// Going through the write function also sets the derived fields: a CRA of 0 means 8-bit words,
	// mask $FF and a frame divider of 1. A CRB of 0 enables nothing and so does not set the frame
	// waits, which are set by hand below.
	DspCore_SsiWriteControl(DSP_CRA, 0);
	DspCore_SsiWriteControl(DSP_CRB, 0);
	dsp_core.ssiTx = dsp_core.ssiRx = 0;
	dsp_core.ssiTransmitValue = dsp_core.ssiReceivedValue = 0;
	dsp_core.ssiWaitFrameTx = dsp_core.ssiWaitFrameRx = 1;
	dsp_core.ssiPlayHandshakeFrame = 0;

	Periph(DSP_IPR) = 0;
	Periph(DSP_BCR) = 0xFFFF;
	dsp_core.repActive = 0;

	LOG_TRACE(TRACE_DSP_STATE, "Dsp: reset done\n");
	DspDisasm_Init();
	dsp_trial = false;
}

// ---- Host port, DSP side -------------------------------------------------

// Raises or lowers the 68030's host interrupt from the enabled requests.
// A trial run for the debugger's disassembly works on a copy of the state
// that is thrown away, so it reaches neither the 68030 nor the crossbar.
void DspCore_HostRequestUpdate()
{
	uint8_t *port = dsp_core.hostPort;
	const bool request = ((port[DSP_HOST_ICR] & 1) && (port[DSP_HOST_ISR] & 1)) ||
	                     ((port[DSP_HOST_ICR] & 2) && (port[DSP_HOST_ISR] & 2));
	// Bit 7 of ISR remembers the line's last level, so the callback runs on changes alone. With
	// ICR 1, an ISR going from $06 to $07 raises the line and becomes $87; further calls do
	// nothing until the request ends.
	if (request && !(port[DSP_HOST_ISR] & 0x80)) {
		port[DSP_HOST_ISR] |= 0x80;
		if (DspCore_HostInterrupt && !dsp_trial)
			DspCore_HostInterrupt(true);
	} else if (!request && (port[DSP_HOST_ISR] & 0x80)) {
		port[DSP_HOST_ISR] &= 0x7F;
		if (DspCore_HostInterrupt && !dsp_trial)
			DspCore_HostInterrupt(false);
	}
}

// TRDY: the host's transmit buffer and the DSP's receive buffer are both empty
void DspCore_HostUpdateTrdy()
{
	uint8_t &isr = dsp_core.hostPort[DSP_HOST_ISR];
	// Has to follow any change to TXDE or HRDF, since TRDY is derived from the two. It takes no
	// part in the interrupt request.
	const bool trdy = (isr & 2) && !(Periph(DSP_HSR) & 1);
	isr = static_cast<uint8_t>((isr & ~4) | (trdy ? 4 : 0));
}

// The word waiting in the host's TX moves to HRX
void DspCore_HostTransferFromTx()
{
	uint8_t *port = dsp_core.hostPort;
	// Callers make sure that HRX is free and a word is waiting. Setting TXDE afterwards tells the
	// host it may send again, but TRDY ends up clear because HRX is now full.
	Periph(DSP_HSR) |= 1;
	dsp_core.hostRx = (port[DSP_HOST_TXH] << 16) | (port[DSP_HOST_TXM] << 8) | port[DSP_HOST_TXL];
	if (Periph(DSP_HCR) & 1)
		DspCpu_PostInterrupt(DSP_INTER_HOST_RECEIVE);
	port[DSP_HOST_ISR] |= 2;
	DspCore_HostRequestUpdate();
	LOG_TRACE(TRACE_DSP_HOST_INTERFACE, "Dsp: (Host->DSP): Transfer 0x%06x, Dsp HRDF=1, Host TXDE=1\n",
	          dsp_core.hostRx);
	DspCore_HostUpdateTrdy();
}

// The DSP's HTX word moves to the host's RX bytes
void DspCore_HostTransferToRx()
{
	uint8_t *port = dsp_core.hostPort;
	// HTX counts as empty again once its word is in the host's bytes. Callers check beforehand
	// that the host has read the previous word, which would otherwise be overwritten.
	Periph(DSP_HSR) |= 2;
	port[DSP_HOST_RXH] = static_cast<uint8_t>(dsp_core.hostTx >> 16);
	port[DSP_HOST_RXM] = static_cast<uint8_t>(dsp_core.hostTx >> 8);
	port[DSP_HOST_RXL] = static_cast<uint8_t>(dsp_core.hostTx);
	if (Periph(DSP_HCR) & 2)
		DspCpu_PostInterrupt(DSP_INTER_HOST_TRANSMIT);
	port[DSP_HOST_ISR] |= 1;
	DspCore_HostRequestUpdate();
	LOG_TRACE(TRACE_DSP_HOST_INTERFACE, "Dsp: (DSP->Host): Transfer 0x%06x, Dsp HTDE=1, Host RXDF=1\n",
	          dsp_core.hostTx);
}

void DspCore_HostReadHrx()
{
	Periph(DSP_HSR) &= ~1u;
	LOG_TRACE(TRACE_DSP_HOST_INTERFACE, "Dsp: (Host->DSP): Dsp HRDF cleared\n");
	DspCore_HostUpdateTrdy();
	// TXDE clear means the host has already written another word. It moves in at once, so HRDF may
	// be set again by the time this returns.
	if (!(dsp_core.hostPort[DSP_HOST_ISR] & 2))
		DspCore_HostTransferFromTx();
}

void DspCore_HostWriteHtx(uint32_t word)
{
	// The word is stored even if the last one has not left yet. With no host reads, a first word
	// goes on to the RX bytes, a second waits here with HTDE clear, and a third would replace the
	// second, so DSP programs need to watch HTDE.
	dsp_core.hostTx = word;
	Periph(DSP_HSR) &= ~2u;
	LOG_TRACE(TRACE_DSP_HOST_INTERFACE, "Dsp: (DSP->Host): Dsp HTDE cleared\n");
	if (!(dsp_core.hostPort[DSP_HOST_ISR] & 1))
		DspCore_HostTransferToRx();
}

void DspCore_HostWriteHcr(uint32_t word)
{
	Periph(DSP_HCR) = word;
	uint8_t &isr = dsp_core.hostPort[DSP_HOST_ISR];
	// Bits 3 and 4 of HCR are flags the host sees in the same bits of ISR; DspCore_HostWrite does
	// the reverse from ICR to HSR.
	isr = static_cast<uint8_t>((isr & ~0x18) | (word & 0x18));
}

// ---- SSI, DSP side -------------------------------------------------------

void DspCore_SsiWriteControl(uint16_t address, uint32_t word)
{
	Periph(address) = word;
	if (address == DSP_CRA) {
		static constexpr uint16_t lengths[4] = {8, 12, 16, 24};
		// A CRA of $4100, for example, selects index 2, so 16-bit words with mask $FFFF, and a
		// divider of 1 + 1 = 2.
		dsp_core.ssiWordLength = lengths[(word >> 13) & 3];
		dsp_core.ssiWordMask = (1u << dsp_core.ssiWordLength) - 1;
		dsp_core.ssiFrameDivider = static_cast<uint16_t>(((word >> 8) & 0x1F) + 1);
		LOG_TRACE(TRACE_DSP_HOST_SSI, "Dsp SSI CRA write: 0x%06x\n", word);
		return;
	}
	// The old enables are kept because a change from off to on makes that side wait for a frame
	// start. Writing CRB again with the side already on must not interrupt a running stream.
	const uint16_t old_tx = dsp_core.ssiTxEnable, old_rx = dsp_core.ssiRxEnable;
	dsp_core.ssiClockOutput = (word >> 5) & 1;
	dsp_core.ssiLsbFirst = (word >> 6) & 1;
	dsp_core.ssiSync = (word >> 9) & 1;
	dsp_core.ssiNetworkMode = (word >> 11) & 1;
	dsp_core.ssiTxEnable = (word >> 12) & 1;
	dsp_core.ssiRxEnable = (word >> 13) & 1;
	dsp_core.ssiTxIntEnable = (word >> 14) & 1;
	dsp_core.ssiRxIntEnable = (word >> 15) & 1;
	if (!old_tx && dsp_core.ssiTxEnable)
		dsp_core.ssiWaitFrameTx = 1;
	if (!old_rx && dsp_core.ssiRxEnable)
		dsp_core.ssiWaitFrameRx = 1;
	LOG_TRACE(TRACE_DSP_HOST_SSI, "Dsp SSI CRB write: 0x%06x\n", word);
}

void DspCore_SsiWriteTx(uint32_t word)
{
	Periph(DSP_SSISR) &= ~0x40u;
	dsp_core.ssiTx = word;
	LOG_TRACE(TRACE_DSP_HOST_SSI, "Dsp set TX register: 0x%06x\n", word);
	// In handshake mode the frame signal goes out when there is a word to play, so it is sent from
	// here and not when port C is written.
	if (dsp_core.ssiPlayHandshakeFrame) {
		if (!dsp_trial)
			Crossbar_DspPlayHandshake(1);
		LOG_TRACE(TRACE_DSP_HOST_SSI, "Dsp play in handshake mode: SSI send SC2 to crossbar, frame sync = 1\n");
	}
}

uint32_t DspCore_SsiReadRx()
{
	Periph(DSP_SSISR) &= ~0x80u;
	LOG_TRACE(TRACE_DSP_HOST_SSI, "Dsp read RX register: 0x%06x\n", dsp_core.ssiRx);
	return dsp_core.ssiRx;
}

void DspCore_PortCWrite(uint32_t word)
{
	Periph(DSP_PCD) = word;
	const uint32_t ddr = Periph(DSP_PCDDR);
	if ((ddr & 0x10) && (word & 0x10)) {
		dsp_core.ssiWaitFrameRx = 0;
		if (!dsp_trial)
			Crossbar_DspRecordHandshake();
		LOG_TRACE(TRACE_DSP_HOST_SSI, "Dsp record in handshake mode: SSI send SC1 to crossbar\n");
	}
	if (ddr & 0x20) {
		// Raising bit 5 just notes the frame; DspCore_SsiWriteTx then signals the crossbar with
		// each word until the bit is lowered. Lowering it tells the crossbar straight away. Pins
		// that PCDDR does not make outputs have no effect.
		dsp_core.ssiPlayHandshakeFrame = (word >> 5) & 1;
		if (word & 0x20) {
			dsp_core.ssiWaitFrameTx = 0;
			LOG_TRACE(TRACE_DSP_HOST_SSI, "Dsp play in handshake mode: frame = 1\n");
		} else {
			if (!dsp_trial)
				Crossbar_DspPlayHandshake(0);
			LOG_TRACE(TRACE_DSP_HOST_SSI, "Dsp play in handshake mode: SSI send SC2 to crossbar, frame sync = 0\n");
		}
	}
}

// ---- Host port, 68030 side -----------------------------------------------

uint8_t DspCore_HostRead(int offset)
{
	uint8_t *port = dsp_core.hostPort;
	switch (offset & 7) {
	case 4: return 0;
	case 5: return port[DSP_HOST_RXH];
	case 6: return port[DSP_HOST_RXM];
	case 7: {
		// The low byte is saved first because the refill below overwrites it. The request is
		// brought up to date after the refill, so if another word was waiting, the interrupt line
		// stays up without a short drop between words.
		const uint8_t value = port[DSP_HOST_RXL];
		port[DSP_HOST_ISR] &= static_cast<uint8_t>(~1);
		LOG_TRACE(TRACE_DSP_HOST_INTERFACE, "Dsp: (DSP->Host): Host RXDF=0\n");
		if (!(Periph(DSP_HSR) & 2))
			DspCore_HostTransferToRx();
		DspCore_HostRequestUpdate();
		return value;
	}
	default: return port[offset & 3];
	}
}

void DspCore_HostWrite(int offset, uint8_t value)
{
	uint8_t *port = dsp_core.hostPort;
	switch (offset & 7) {
	case DSP_HOST_ICR:
		port[DSP_HOST_ICR] = value & static_cast<uint8_t>(~4);
		Periph(DSP_HSR) = (Periph(DSP_HSR) & ~0x18u) | (value & 0x18u);
		DspCore_HostRequestUpdate();
		break;
	case DSP_HOST_CVR:
		// Bit 7 is mirrored in HSR as the command pending bit, and writing it as 0 withdraws the
		// command there.
		port[DSP_HOST_CVR] = value & 0x9F;
		if (value & 0x80) {
			Periph(DSP_HSR) |= 4;
			if (Periph(DSP_HCR) & 4)
				DspCpu_PostInterrupt(DSP_INTER_HOST_COMMAND);
		} else {
			Periph(DSP_HSR) &= ~4u;
		}
		LOG_TRACE(TRACE_DSP_HOST_COMMAND, "Dsp: (Host->DSP): Host command = %06x\n", port[DSP_HOST_CVR]);
		break;
	case DSP_HOST_ISR:
	case 4: break;
	case DSP_HOST_IVR: port[DSP_HOST_IVR] = value; break;
	case 5: port[DSP_HOST_TXH] = value; break;
	case 6: port[DSP_HOST_TXM] = value; break;
	default: {
		port[DSP_HOST_TXL] = value;
		const uint32_t word = (port[DSP_HOST_TXH] << 16) | (port[DSP_HOST_TXM] << 8) | value;
		// Before the core runs, each word goes to the next place in internal program RAM and the
		// status bits stay as they are. The word that brings the count to $200 starts the core, so
		// exactly 512 words are needed.
		if (!dsp_core.running) {
			dsp_core.internalRam[DSP_SPACE_P][dsp_core.bootstrapCount & 0x1FF] = word;
			LOG_TRACE(TRACE_DSP_STATE, "Dsp: bootstrap p:0x%04x = 0x%06x\n", dsp_core.bootstrapCount, word);
			if (++dsp_core.bootstrapCount >= 0x200) {
				LOG_TRACE(TRACE_DSP_STATE, "Dsp: wait bootstrap done\n");
				dsp_core.running = 1;
			}
		} else if (port[DSP_HOST_ISR] & 4) {
			dsp_core.hostRx = word;
			LOG_TRACE(TRACE_DSP_HOST_INTERFACE, "Dsp: (Host->DSP): Direct Transfer 0x%06x\n", word);
			Periph(DSP_HSR) |= 1;
			if (Periph(DSP_HCR) & 1)
				DspCpu_PostInterrupt(DSP_INTER_HOST_RECEIVE);
			LOG_TRACE(TRACE_DSP_HOST_INTERFACE, "Dsp: (Host->DSP): Dsp HRDF set\n");
			DspCore_HostUpdateTrdy();
		} else {
			// HRX is still occupied in the usual case, so the word stays in the TX bytes with TXDE
			// clear until DspCore_HostReadHrx fetches it.
			port[DSP_HOST_ISR] &= static_cast<uint8_t>(~2);
			DspCore_HostRequestUpdate();
			LOG_TRACE(TRACE_DSP_HOST_INTERFACE, "Dsp: (Host->DSP): Host TXDE cleared\n");
			if (!(Periph(DSP_HSR) & 1))
				DspCore_HostTransferFromTx();
		}
		break;
	}
	}
}

// ---- SSI, crossbar side --------------------------------------------------

void DspCore_SsiReceive()
{
	const int length = dsp_core.ssiWordLength;
	uint32_t value = dsp_core.ssiReceivedValue & dsp_core.ssiWordMask;
	if (dsp_core.ssiLsbFirst)
		value = DspCore_ReverseBits(value, length);
	// Words sit at the top of the 24-bit register: a 16-bit $1234 becomes $123400. Reversing comes
	// first, as it works on the word's own length.
	value = (value << (24 - length)) & 0xFFFFFF;
	LOG_TRACE(TRACE_DSP_HOST_SSI, "Dsp SSI received value from crossbar: 0x%06x\n", value);
	if (!dsp_core.ssiRxEnable || dsp_core.ssiWaitFrameRx) {
		dsp_core.ssiRx = 0;
	} else {
		dsp_core.ssiRx = value;
		if (Periph(DSP_CRB) & (1u << 15))
			DspCpu_PostInterrupt(DSP_INTER_SSI_RCV);
	}
	// The register counts as full even when the receiver is off or still waiting for a frame; in
	// that case it holds 0 and no interrupt is posted.
	Periph(DSP_SSISR) |= 0x80;
}

void DspCore_SsiTransmit()
{
	const int length = dsp_core.ssiWordLength;
	// The reverse of the receive path: with 16-bit words, $123456 is sent as $1234 and the low
	// byte is lost.
	uint32_t value = (dsp_core.ssiTx >> (24 - length)) & dsp_core.ssiWordMask;
	if (dsp_core.ssiLsbFirst)
		value = DspCore_ReverseBits(value, length);
	LOG_TRACE(TRACE_DSP_HOST_SSI, "Dsp SSI transmit value to crossbar: 0x%06x\n", value);
	if (!dsp_core.ssiTxEnable || dsp_core.ssiWaitFrameTx) {
		dsp_core.ssiTransmitValue = 0;
	} else {
		dsp_core.ssiTransmitValue = value;
		if (Periph(DSP_CRB) & (1u << 14))
			DspCpu_PostInterrupt(DSP_INTER_SSI_TRX);
	}
	Periph(DSP_SSISR) |= 0x40;
}

namespace {

// In network mode a frame sync level marks the start of a frame and ends the
// wait for one; in normal mode the sync flag is set whatever the level
void FrameSync(int level, uint32_t ssisr_bit, uint16_t &wait_frame)
{
	// The wait is left alone in normal mode; there DspCore_PortCWrite ends it for handshake
	// transfers.
	if (!dsp_core.ssiNetworkMode) {
		Periph(DSP_SSISR) |= ssisr_bit;
	} else if (level) {
		Periph(DSP_SSISR) |= ssisr_bit;
		wait_frame = 0;
	} else {
		Periph(DSP_SSISR) &= ~ssisr_bit;
	}
}

} // namespace

void DspCore_SsiReceiveFrameSync(int level)
{
	FrameSync(level, 0x08, dsp_core.ssiWaitFrameRx);
	LOG_TRACE(TRACE_DSP_HOST_SSI, "Dsp SSI receive frame sync: 0x%01x\n", level);
}

void DspCore_SsiTransmitFrameSync(int level)
{
	FrameSync(level, 0x04, dsp_core.ssiWaitFrameTx);
	LOG_TRACE(TRACE_DSP_HOST_SSI, "Dsp SSI transmit frame sync: 0x%01x\n", level);
}
