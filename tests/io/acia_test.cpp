// The keyboard ACIA on its own: a scripted peer drives its receive line and
// records its transmit line, one bit per bit time of its clock.
#include "io/acia.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "iomem.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "support/testdata.h"

namespace {

std::deque<uint8_t> rx_line;       // bits the peer will send
std::vector<int> tx_bits;          // bits the ACIA sent, one per bit time
std::vector<int64_t> tx_times;
std::vector<int> irq_levels;       // every change of the interrupt output
int64_t now_cycles = 0;

uint8_t PeerBit()
{
	if (rx_line.empty())
		return 1;
	const uint8_t bit = rx_line.front();
	rx_line.pop_front();
	return bit;
}
void PeerTake(int level)
{
	tx_bits.push_back(level);
	tx_times.push_back(now_cycles);
}
void PeerIrq(int level) { irq_levels.push_back(level); }

// A frame on the line: start bit, data bits LSB first, optional parity (-1:
// none), stop bits (0: a 0 bit in their place).
void SendFrame(uint8_t data, int data_bits, int parity_bit, int stop_bits)
{
	rx_line.push_back(0);
	for (int i = 0; i < data_bits; i++)
		rx_line.push_back((data >> i) & 1);
	if (parity_bit >= 0)
		rx_line.push_back(static_cast<uint8_t>(parity_bit));
	for (int i = 0; i < stop_bits; i++)
		rx_line.push_back(1);
	if (stop_bits == 0)
		rx_line.push_back(0); // a 0 where the stop bit belongs
}

void RunCycles(int64_t cycles)
{
	const int64_t end = now_cycles + cycles;
	while (now_cycles < end) {
		now_cycles += 4;
		CycInt_ChargeCpuCycles(4);
		CycInt_RunDueEvents();
	}
}

void WriteControl(uint8_t value)
{
	AtariMemory[0xFFFC00] = value;
	ACIA_WriteIkbdControl();
}
void WriteData(uint8_t value)
{
	AtariMemory[0xFFFC02] = value;
	ACIA_WriteIkbdData();
}
uint8_t ReadStatus()
{
	ACIA_ReadIkbdStatus();
	return AtariMemory[0xFFFC00];
}
uint8_t ReadData()
{
	ACIA_ReadIkbdData();
	return AtariMemory[0xFFFC02];
}

class AciaTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		Config.System.bCycleExactCpu = false;
		// An 8 MHz CPU: the bit times below are counted in its cycles.
		saved_clock_shift = CpuClockShift;
		CpuClockShift = 0;
		CycInt_Clear();
		pending_handler = nullptr; // a clear keeps the previous one
		ACIA_Init(AciaArray, 501327, 501327);
		pAciaIkbd->get_line_rx = PeerBit;
		pAciaIkbd->set_line_tx = PeerTake;
		pAciaIkbd->set_line_irq = PeerIrq;
		rx_line.clear();
		tx_bits.clear();
		tx_times.clear();
		irq_levels.clear();
		now_cycles = 0;
	}
	void TearDown() override
	{
		CycInt_Clear();
		pending_handler = nullptr;
		ACIA_Init(AciaArray, 501327, 501327);
		Config = saved_config;
		CpuClockShift = saved_clock_shift;
	}
	ConfigParams saved_config;
	int saved_clock_shift = 0;
};

TEST_F(AciaTest, ControlSelectsBitPeriodAndByteLeavesAsAFrame)
{
	WriteControl(0x03);
	WriteControl(0x96); // divide by 64, 8 data bits, 1 stop bit, receive interrupt
	EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_ACIA_IKBD, CYCINT_CYCLES_CPU8), 1024);
	RunCycles(2048);
	tx_bits.clear();
	tx_times.clear();

	WriteData(0xA5);
	EXPECT_EQ(ReadStatus() & ACIA_SR_TDRE, 0);
	RunCycles(1024);
	EXPECT_NE(ReadStatus() & ACIA_SR_TDRE, 0); // free again from the start bit on
	RunCycles(10 * 1024);
	ASSERT_GE(tx_bits.size(), 11u);
	const std::vector<int> frame(tx_bits.begin(), tx_bits.begin() + 11);
	EXPECT_EQ(frame, (std::vector<int>{0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1})); // start, 0xA5 LSB first, stop, idle
	EXPECT_EQ(tx_times[10] - tx_times[0], 10 * 1024);                      // a byte every 10240 cycles
}

TEST_F(AciaTest, DividersGiveTheirBitPeriods)
{
	const struct {
		uint8_t control;
		int cycles;
	} cases[] = {{0x94, 16}, {0x95, 256}, {0x96, 1024}};
	for (const auto &c : cases) {
		CycInt_Clear();
		WriteControl(0x03);
		WriteControl(c.control);
		EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_ACIA_IKBD, CYCINT_CYCLES_CPU8), c.cycles) << int{c.control};
	}
}

TEST_F(AciaTest, SameDividerBitsDoNotRestartTheClock)
{
	WriteControl(0x96);
	RunCycles(600);
	const int left = CycInt_CyclesPassed(CYCINT_ID_ACIA_IKBD, CYCINT_CYCLES_CPU8);
	WriteControl(0xB6); // other bits, same divider
	EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_ACIA_IKBD, CYCINT_CYCLES_CPU8), left);
	WriteControl(0x95);
	EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_ACIA_IKBD, CYCINT_CYCLES_CPU8), 256);
}

TEST_F(AciaTest, ReceivedFramesSetStatusAndData)
{
	const struct {
		const char *name;
		uint8_t control;
		uint8_t data;
		int data_bits, parity_bit, stop_bits;
		uint8_t rdr;
		uint8_t status; // without TDRE and IRQ
	} cases[] = {
		// control: divide by 1 and the word format in bits 4-2
		{"8N1",                            0x14, 0x5A, 8, -1, 1, 0x5A, ACIA_SR_RDRF},
		{"7 bits even, 2 stop bits",       0x00, 0x41, 7,  0, 2, 0x41, ACIA_SR_RDRF},
		{"even parity 0x41 with parity 0", 0x18, 0x41, 8,  0, 1, 0x41, ACIA_SR_RDRF},
		{"even parity 0x41 with parity 1", 0x18, 0x41, 8,  1, 1, 0x41, ACIA_SR_RDRF | ACIA_SR_PE},
		{"odd parity 0x41 with parity 1",  0x1C, 0x41, 8,  1, 1, 0x41, ACIA_SR_RDRF},
		{"0 where the stop bit belongs",   0x14, 0x33, 8, -1, 0, 0x33, ACIA_SR_FE},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		CycInt_Clear();
		WriteControl(0x03);
		WriteControl(c.control);
		rx_line.clear();
		SendFrame(c.data, c.data_bits, c.parity_bit, c.stop_bits);
		RunCycles(16 * 14);
		EXPECT_EQ(pAciaIkbd->rdr, c.rdr);
		EXPECT_EQ(ReadStatus() & ~(ACIA_SR_TDRE | ACIA_SR_IRQ), c.status);
	}
}

TEST_F(AciaTest, SecondByteBeforeReadIsLostWithOverrun)
{
	WriteControl(0x03);
	WriteControl(0x94); // divide by 1, 8N1, receive interrupt
	SendFrame(0x11, 8, -1, 1);
	SendFrame(0x22, 8, -1, 1);
	RunCycles(16 * 24);
	EXPECT_EQ(ReadStatus() & ACIA_SR_OVRN, 0); // shown only at the next data read
	EXPECT_EQ(ReadData(), 0x11);
	EXPECT_NE(ReadStatus() & ACIA_SR_OVRN, 0);
	// Status then data read clears it again.
	ReadData();
	EXPECT_EQ(ReadStatus() & (ACIA_SR_OVRN | ACIA_SR_RDRF), 0);
}

TEST_F(AciaTest, DataReadAloneClearsOnlyRdrfAndParityError)
{
	WriteControl(0x03);
	WriteControl(0x18); // divide by 1, 8 bits even parity
	SendFrame(0x41, 8, 1, 1);
	SendFrame(0x41, 8, 0, 1); // overrun: the first byte is still unread
	RunCycles(16 * 24);
	pAciaIkbd->sr_read = 0;
	EXPECT_EQ(ReadData(), 0x41);
	EXPECT_EQ(pAciaIkbd->sr & (ACIA_SR_RDRF | ACIA_SR_PE | ACIA_SR_OVRN), ACIA_SR_OVRN);
}

TEST_F(AciaTest, InterruptFollowsReceiveAndTransmitRequests)
{
	WriteControl(0x03);
	irq_levels.clear();
	WriteControl(0x94);
	SendFrame(0x7E, 8, -1, 1);
	RunCycles(16 * 12);
	EXPECT_NE(ReadStatus() & ACIA_SR_IRQ, 0);
	ReadData();
	EXPECT_EQ(ReadStatus() & ACIA_SR_IRQ, 0);
	EXPECT_EQ(irq_levels, (std::vector<int>{0, 1}));
	// Transmit interrupt enabled (bits 6-5 = 01) with TDRE set requests at once.
	WriteControl(0x34);
	EXPECT_EQ(irq_levels.back(), 0);
	WriteData(0x00);
	EXPECT_EQ(irq_levels.back(), 1);
}

TEST_F(AciaTest, MasterResetKeepsDataRegistersAndDivider)
{
	WriteControl(0x96);
	SendFrame(0x5A, 8, -1, 1);
	RunCycles(1024 * 12);
	WriteData(0x77);
	WriteControl(0x03);
	EXPECT_EQ(ReadStatus(), 0x02);
	EXPECT_EQ(pAciaIkbd->rdr, 0x5A);
	EXPECT_EQ(pAciaIkbd->tdr, 0x77);
	EXPECT_EQ(pAciaIkbd->divider, 64);
	EXPECT_TRUE(CycInt_IsActive(CYCINT_ID_ACIA_IKBD));
}

TEST_F(AciaTest, RegisterAccessWaitsForTheEClockAtItsFirstByte)
{
	const struct {
		const char *name;
		int64_t clock;
		int index;
		uint32_t current;
		int wait;
		uint32_t cycle = 0xFFFC00; // the bus cycle's address; the CPU's access is at $FFFC00
	} cases[] = {
		{"first byte at clock 13",   13, 0, 0xFFFC00, 6 + 7},
		{"first byte on the edge",   20, 0, 0xFFFC00, 6},
		{"second byte of the access", 13, 0, 0xFFFC01, 6},
		{"first of several accesses", 13, 1, 0xFFFC01, 6 + 7},
		{"later access of the instruction", 13, 2, 0xFFFC00, 6},
		{"second word cycle of a long", 13, 0, 0xFFFC02, 6, 0xFFFC02},
	};
	const int64_t saved_clock = GlobalCpuClock;
	for (const auto &c : cases) {
		GlobalCpuClock = c.clock;
		IoMemAccessIndex = c.index;
		IoAccessCpuAddress = 0xFFFC00;
		IoAccessBaseAddress = c.cycle;
		IoAccessCurrentAddress = c.current;
		WaitCycleCount = 0;
		ACIA_WaitEClock();
		EXPECT_EQ(WaitCycleCount, c.wait) << c.name;
	}
	GlobalCpuClock = saved_clock;
	WaitCycleCount = 0;
}

// The snapshot block is both records at their offsets (keyboard at 0, MIDI
// at 84, little-endian); a block with a value no save could write is refused.
TEST_F(AciaTest, SnapshotBlockLayoutAndRefusal)
{
	uint8_t block[168] = {};
	auto put32 = [&](int offset, uint32_t v) {
		for (int i = 0; i < 4; i++)
			block[offset + i] = static_cast<uint8_t>(v >> (8 * i));
	};
	for (int record : {0, 84}) {
		put32(record + 4, 501327);
		put32(record + 8, 501327);
	}
	block[0] = 0x95;         // cr
	block[1] = 0x03;         // sr
	block[2] = 0x12;         // tdr
	block[3] = 0x34;         // rdr
	put32(12, 16);           // divider
	put32(20, 1);            // transmitting data bits
	block[24] = 0x0A;        // tsr
	block[25] = 5;           // tx_size
	put32(32, 3);            // receiving stop bits
	block[39] = 1;           // rx_stop
	block[40] = 1;           // overrun
	block[84 + 3] = 0x77;    // MIDI rdr
	const std::string path = TestData_ScratchDir("acia_snapshot") + "/state.sav";
	auto write_block = [&]() {
		ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
		MemorySnapShot_Transfer(block, sizeof block);
		ASSERT_TRUE(MemorySnapShot_CloseFile());
	};
	write_block();
	pAciaIkbd->get_line_rx = nullptr;
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	ACIA_Snapshot(false);
	EXPECT_FALSE(MemorySnapShot_HasFailed());
	MemorySnapShot_CloseFile();
	EXPECT_EQ(pAciaIkbd->cr, 0x95);
	EXPECT_EQ(pAciaIkbd->sr, 0x03);
	EXPECT_EQ(pAciaIkbd->tdr, 0x12);
	EXPECT_EQ(pAciaIkbd->rdr, 0x34);
	EXPECT_EQ(pAciaIkbd->divider, 16);
	EXPECT_EQ(pAciaIkbd->tx_state, ACIA_STATE_DATA_BIT);
	EXPECT_EQ(pAciaIkbd->tsr, 0x0A);
	EXPECT_EQ(pAciaIkbd->tx_size, 5);
	EXPECT_EQ(pAciaIkbd->rx_state, ACIA_STATE_STOP_BIT);
	EXPECT_EQ(pAciaIkbd->overrun, 1);
	EXPECT_EQ(pAciaMidi->rdr, 0x77);
	EXPECT_STREQ(pAciaIkbd->name, "ikbd");
	EXPECT_STREQ(pAciaMidi->name, "midi");
	EXPECT_EQ(pAciaIkbd->start_timer, ACIA_StartTimer);
	EXPECT_EQ(pAciaIkbd->get_line_rx, nullptr); // the keyboard processor puts its hooks back itself

	const struct {
		const char *name;
		int offset;
		uint32_t value;
	} bad[] = {{"divider 32", 12, 32}, {"transmit state 4", 20, 4}, {"receive state -1", 32, 0xFFFFFFFF},
	           {"MIDI clock 0", 84 + 4, 0}};
	for (const auto &b : bad) {
		SCOPED_TRACE(b.name);
		uint8_t saved[4];
		memcpy(saved, block + b.offset, 4);
		put32(b.offset, b.value);
		write_block();
		const uint8_t cr_before = pAciaIkbd->cr;
		ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
		ACIA_Snapshot(false);
		EXPECT_TRUE(MemorySnapShot_HasFailed());
		MemorySnapShot_CloseFile();
		EXPECT_EQ(pAciaIkbd->cr, cr_before);
		memcpy(block + b.offset, saved, 4);
	}
}

} // namespace
