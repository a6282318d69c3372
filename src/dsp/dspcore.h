// The DSP56001's whole state in one record, its memory map and its reset.
// The record is copied whole (memory snapshots, the debugger's trial runs),
// so its layout is fixed: every field sits at the offset noted beside it.
#pragma once

#include <cstddef>
#include <cstdint>

// Register numbers of the instruction encodings, indexing registerFile
enum DspRegisterCode : int {
	DSP_REG_NULL = 0,
	DSP_REG_X0 = 4, DSP_REG_X1, DSP_REG_Y0, DSP_REG_Y1,
	DSP_REG_A0 = 8, DSP_REG_B0, DSP_REG_A2, DSP_REG_B2, DSP_REG_A1, DSP_REG_B1,
	DSP_REG_A = 14, DSP_REG_B,
	DSP_REG_R0 = 16, DSP_REG_R1, DSP_REG_R2, DSP_REG_R3, DSP_REG_R4, DSP_REG_R5, DSP_REG_R6, DSP_REG_R7,
	DSP_REG_N0 = 24, DSP_REG_M0 = 32,
	DSP_REG_LCSAVE = 48, // LC kept here while a REP runs
	DSP_REG_SR = 57, DSP_REG_OMR, DSP_REG_SP, DSP_REG_SSH, DSP_REG_SSL, DSP_REG_LA, DSP_REG_LC
};

// Status register bits
enum : uint32_t {
	DSP_SR_C = 1u << 0, DSP_SR_V = 1u << 1, DSP_SR_Z = 1u << 2, DSP_SR_N = 1u << 3,
	DSP_SR_U = 1u << 4, DSP_SR_E = 1u << 5, DSP_SR_L = 1u << 6,
	DSP_SR_I0 = 1u << 8, DSP_SR_I1 = 1u << 9, DSP_SR_S0 = 1u << 10, DSP_SR_S1 = 1u << 11,
	DSP_SR_T = 1u << 13, DSP_SR_LF = 1u << 15
};
constexpr uint32_t DSP_OMR_DE = 1u << 2; // data ROMs switched in at X/Y $100-$1FF
constexpr uint32_t DSP_SP_SE = 1u << 4;  // stack error
constexpr uint32_t DSP_SP_UF = 1u << 5;  // stack underflow

// Memory spaces
enum DspSpace : int { DSP_SPACE_X = 0, DSP_SPACE_Y = 1, DSP_SPACE_P = 2 };

// X peripheral registers (index = address - $FFC0)
enum : uint16_t {
	DSP_PCC = 0xFFE1, DSP_PCDDR = 0xFFE3, DSP_PCD = 0xFFE5,
	DSP_HCR = 0xFFE8, DSP_HSR = 0xFFE9, DSP_HRX = 0xFFEB, DSP_HTX = 0xFFEB,
	DSP_CRA = 0xFFEC, DSP_CRB = 0xFFED, DSP_SSISR = 0xFFEE, DSP_TSR = 0xFFEE,
	DSP_RX = 0xFFEF, DSP_TX = 0xFFEF, DSP_BCR = 0xFFFE, DSP_IPR = 0xFFFF
};

constexpr int DSP_IRQ_SOURCES = 12;

struct DspState {
	uint32_t running;                 // $00000 bootstrap loaded: the interpreter runs
	uint16_t instrCycles;             // $00004 clock cycles of the last instruction
	uint16_t pc;                      // $00006 program counter
	uint32_t registerFile[64];        // $00008 by DspRegisterCode
	uint16_t stack[2][16];            // $00108 [0] SSH entries, [1] SSL entries
	uint32_t externalRam[32768];      // $00148 shared by P, X (upper half) and Y (lower half)
	uint32_t rom[2][512];             // $20148 X then Y ROM ($100-$1FF used)
	uint32_t internalRam[3][512];     // $21148 X, Y, P
	uint32_t periph[2][64];           // $22948 X and Y $FFC0-$FFFF
	uint32_t hostTx;                  // $22B48 last word the DSP wrote to HTX
	uint32_t hostRx;                  // $22B4C last word moved from the host to HRX
	uint16_t pad0;                    // $22B50
	uint8_t hostPort[12];             // $22B52 68030 side: ICR CVR ISR IVR RX0 RXH RXM RXL TX0 TXH TXM TXL
	uint16_t pad1;                    // $22B5E
	uint16_t ssiWordLength;           // $22B60 8, 12, 16 or 24
	uint16_t pad2;                    // $22B62
	uint32_t ssiWordMask;             // $22B64
	uint16_t ssiFrameDivider;         // $22B68 CRA divider field + 1
	uint16_t ssiClockOutput;          // $22B6A CRB SCKD
	uint16_t ssiLsbFirst;             // $22B6C CRB SHFD
	uint16_t ssiSync;                 // $22B6E CRB SYN
	uint16_t ssiNetworkMode;          // $22B70 CRB MOD
	uint16_t ssiTxEnable;             // $22B72 CRB TE
	uint16_t ssiRxEnable;             // $22B74 CRB RE
	uint16_t ssiTxIntEnable;          // $22B76 CRB TIE
	uint16_t ssiRxIntEnable;          // $22B78 CRB RIE
	uint16_t pad3;                    // $22B7A
	uint32_t ssiTx;                   // $22B7C TX as the DSP wrote it
	uint32_t ssiRx;                   // $22B80 RX as the DSP reads it
	uint32_t ssiTransmitValue;        // $22B84 word handed to the crossbar
	uint32_t ssiReceivedValue;        // $22B88 word received from the crossbar
	uint16_t ssiWaitFrameTx;          // $22B8C transmitter waits for a frame start
	uint16_t ssiWaitFrameRx;          // $22B8E receiver waits for a frame start
	uint32_t ssiPlayHandshakeFrame;   // $22B90 play handshake frame (SC2)
	uint32_t repActive;               // $22B94 a REP is running
	uint32_t repFirst;                // $22B98 the instruction after REP has not run yet
	uint16_t bootstrapCount;          // $22B9C bootstrap words received
	uint16_t irqState;                // $22B9E 0 none, 1 fast interrupt, 2 long interrupt
	uint16_t irqVector;               // $22BA0 vector of the interrupt in progress
	uint16_t irqReturnPc;             // $22BA2 PC when the interrupt was taken
	uint16_t irqPendingCount;         // $22BA4 pending sources
	uint16_t irqNewIpl;               // $22BA6 mask a long interrupt sets
	uint16_t irqStep;                 // $22BA8 pipeline step 0-5
	int16_t irqIpl[DSP_IRQ_SOURCES];  // $22BAA level of each source, -1 disabled, 3 non-maskable
	uint16_t irqPending[DSP_IRQ_SOURCES]; // $22BC2
	uint16_t moveMark;                // $22BDA set by register moves, read by nothing
};
static_assert(sizeof(DspState) == 142300);
static_assert(offsetof(DspState, rom) == 0x20148 && offsetof(DspState, periph) == 0x22948);
static_assert(offsetof(DspState, hostPort) == 0x22B52 && offsetof(DspState, ssiWordMask) == 0x22B64);
static_assert(offsetof(DspState, ssiTx) == 0x22B7C && offsetof(DspState, irqIpl) == 0x22BAA);
static_assert(offsetof(DspState, moveMark) == 0x22BDA);

extern DspState dsp_core;

// The low `bits` bits of a value in reverse order (SSI LSB-first words, the
// address unit's reverse-carry mode)
inline uint32_t DspCore_ReverseBits(uint32_t value, int bits)
{
	uint32_t out = 0;
	for (int i = 0; i < bits; i++)
		out |= ((value >> i) & 1) << (bits - 1 - i);
	return out;
}

// Lifecycle
void DspCore_Init(void (*host_interrupt)(bool));
void DspCore_Shutdown();
void DspCore_Reset();
// The host-interrupt line towards the 68030 (stored for the host port)
extern void (*DspCore_HostInterrupt)(bool);

// Offsets into hostPort (the 68030's view of the host port)
enum : int {
	DSP_HOST_ICR = 0, DSP_HOST_CVR, DSP_HOST_ISR, DSP_HOST_IVR,
	DSP_HOST_RX0, DSP_HOST_RXH, DSP_HOST_RXM, DSP_HOST_RXL,
	DSP_HOST_TX0, DSP_HOST_TXH, DSP_HOST_TXM, DSP_HOST_TXL
};

// Interrupt source numbers
enum : int {
	DSP_INTER_RESET = 0, DSP_INTER_ILLEGAL, DSP_INTER_STACK_ERROR, DSP_INTER_TRACE, DSP_INTER_SWI,
	DSP_INTER_HOST_COMMAND, DSP_INTER_HOST_RECEIVE, DSP_INTER_HOST_TRANSMIT,
	DSP_INTER_SSI_RCV_EXCEPTION, DSP_INTER_SSI_RCV, DSP_INTER_SSI_TRX_EXCEPTION, DSP_INTER_SSI_TRX
};

// Host port, DSP side (X:$FFE8 HCR, X:$FFEB HRX/HTX)
void DspCore_HostWriteHcr(uint32_t word);
void DspCore_HostReadHrx();
void DspCore_HostWriteHtx(uint32_t word);
void DspCore_HostRequestUpdate();
void DspCore_HostUpdateTrdy();
void DspCore_HostTransferFromTx();
void DspCore_HostTransferToRx();

// SSI, DSP side (CRA, CRB, TX, RX) and port C
void DspCore_SsiWriteControl(uint16_t address, uint32_t word);
void DspCore_SsiWriteTx(uint32_t word);
uint32_t DspCore_SsiReadRx();
void DspCore_PortCWrite(uint32_t word);

// Host port, 68030 side (offset 0-7 from $FFA200)
uint8_t DspCore_HostRead(int offset);
void DspCore_HostWrite(int offset, uint8_t value);

// SSI, crossbar side: clocks and frame syncs
void DspCore_SsiReceive();
void DspCore_SsiTransmit();
void DspCore_SsiReceiveFrameSync(int level);
void DspCore_SsiTransmitFrameSync(int level);
