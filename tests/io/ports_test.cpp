// The MIDI and RS232 ports with host files and FIFOs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "memory.h"
#include "support/guestmachine.h"
#include "support/scratchhost.h"
#include "io/mfp.h"
#include "io/midi.h"
#include "io/rs232.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A booted machine with nothing scheduled but what the test starts, whose
// time the test moves in 4-cycle steps.
class PortTest : public ::testing::Test {
protected:
	PortTest() : host("ports")
	{
		machine.Cfg().System.nModelType = MACHINE_ST;
	}
	void SetUp() override
	{
		ASSERT_TRUE(machine.BootRom("harness_rom"));
		CycInt_Clear();
	}
	void Advance(int cycles)
	{
		for (int i = 0; i < cycles; i += 4) {
			GlobalCpuClock += 4;
			CycInt_ChargeCpuCycles(4);
			CycInt_RunDueEvents();
		}
	}
	static uint8_t Midi(uint32_t address, void (*handler)())
	{
		handler();
		return AtariMemory[address];
	}
	static void MidiWrite(uint32_t address, uint8_t value, void (*handler)())
	{
		AtariMemory[address] = value;
		handler();
	}
	ScratchHost host;
	GuestMachine machine;
};

} // namespace

TEST_F(PortTest, MidiTransmitTimesAndInterrupts)
{
	Config.Midi.bEnableMidi = true;
	snprintf(Config.Midi.sMidiOutFileName, sizeof Config.Midi.sMidiOutFileName, "%s/out.mid", host.root_.c_str());
	Config.Midi.sMidiInFileName[0] = '\0';
	MIDI_Init();
	MIDI_Reset();
	EXPECT_EQ(Midi(0xFFFC06, MIDI_ReadData), 1); // rdr after a reset

	// Three bytes back to back at T: TDRE returns at T + 256, T + 2816 and
	// T + 5376; the third byte is on the line until T + 7680.
	const uint64_t t = static_cast<uint64_t>(GlobalCpuClock);
	for (uint8_t b : {0x90, 0x3C, 0x7F})
		MidiWrite(0xFFFC06, b, MIDI_WriteData);
	EXPECT_EQ(MidiPort.TxEmptyTime, t + 5376);
	EXPECT_EQ(MidiPort.TxLineFreeTime, t + 7680);
	EXPECT_EQ(Midi(0xFFFC04, MIDI_ReadStatus) & 0x02, 0);
	GlobalCpuClock = static_cast<int64_t>(t + 5376);
	EXPECT_EQ(Midi(0xFFFC04, MIDI_ReadStatus) & 0x02, 0); // strictly later
	GlobalCpuClock++;
	EXPECT_EQ(Midi(0xFFFC04, MIDI_ReadStatus) & 0x02, 0x02);

	// Transmit interrupts on (bits 6-5 = 01) with TDRE set: a request at once,
	// dropped by the next byte until TDRE is back.
	MidiWrite(0xFFFC04, 0xB5, MIDI_WriteControl);
	EXPECT_EQ(Midi(0xFFFC04, MIDI_ReadStatus) & 0x80, 0x80);
	MidiWrite(0xFFFC06, 0x40, MIDI_WriteData);
	EXPECT_EQ(MidiPort.sr & 0x80, 0);
	MIDI_UnInit();
	EXPECT_EQ(ReadFile(host.root_ + "/out.mid"), (std::vector<uint8_t>{0x90, 0x3C, 0x7F, 0x40}));

	// With MIDI off the registers still work and the bytes vanish.
	Config.Midi.bEnableMidi = false;
	MIDI_Init();
	MIDI_Reset();
	MidiWrite(0xFFFC06, 0x55, MIDI_WriteData);
	EXPECT_EQ(MidiPort.sr & 0x02, 0);
}

TEST_F(PortTest, MidiInputFromAFifoArrivesWithoutBlocking)
{
	const std::string fifo = host.root_ + "/midi-in";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	Config.Midi.bEnableMidi = true;
	Config.Midi.sMidiOutFileName[0] = '\0';
	snprintf(Config.Midi.sMidiInFileName, sizeof Config.Midi.sMidiInFileName, "%s", fifo.c_str());
	MIDI_Init(); // opens at once although no writer is there yet
	ASSERT_TRUE(Config.Midi.bEnableMidi);
	MIDI_Reset();
	MidiWrite(0xFFFC04, 0x80, MIDI_WriteControl); // receive interrupts on

	Advance(10 * 2560); // polls find nothing and do not wait
	EXPECT_EQ(MidiPort.sr & 0x01, 0);

	FILE *writer = std::fopen(fifo.c_str(), "wb");
	ASSERT_NE(writer, nullptr);
	std::fputc(0xF8, writer);
	std::fputc(0xFA, writer);
	std::fflush(writer);
	Advance(2560);
	EXPECT_EQ(MidiPort.sr & 0x81, 0x81); // RDRF and the interrupt request
	EXPECT_EQ(MidiPort.rdr, 0xF8);
	Advance(2560); // the second byte replaces the unread first
	EXPECT_EQ(Midi(0xFFFC06, MIDI_ReadData), 0xFA);
	EXPECT_EQ(MidiPort.sr & 0x81, 0);
	std::fclose(writer);
	Advance(4 * 2560); // the writer's end is no error
	MIDI_UnInit();
}

namespace {

// Waits (bounded) until the input thread has put `count` bytes into the ring.
bool WaitForInput(int count)
{
	for (int i = 0; i < 500 && RS232_PendingInput() < count; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	return RS232_PendingInput() >= count;
}

} // namespace

TEST_F(PortTest, Rs232ReadsAnInputFileAndWritesItsOutput)
{
	const std::string in = host.root_ + "/serial-in", out = host.root_ + "/serial-out";
	Guest_WriteFile(in, {'H', 'e', 'l', 'l', 'o'});
	Config.RS232.bEnableRS232 = true;
	snprintf(Config.RS232.szInFileName, sizeof Config.RS232.szInFileName, "%s", in.c_str());
	snprintf(Config.RS232.szOutFileName, sizeof Config.RS232.szOutFileName, "%s", out.c_str());
	RS232_Init();
	ASSERT_TRUE(WaitForInput(5));
	RS232_PollReceive();

	std::string read;
	for (int i = 0; i < 5; i++) {
		RS232_ReadRSR();
		EXPECT_EQ(AtariMemory[0xFFFA2B] & 0x80, 0x80);
		RS232_ReadUDR();
		read += static_cast<char>(AtariMemory[0xFFFA2F]);
	}
	EXPECT_EQ(read, "Hello");
	RS232_ReadRSR();
	EXPECT_EQ(AtariMemory[0xFFFA2B] & 0x80, 0);
	RS232_ReadUDR();
	EXPECT_EQ(AtariMemory[0xFFFA2F], 0);
	AtariMemory[0xFFFA2D] = 0;
	RS232_ReadTSR();
	EXPECT_EQ(AtariMemory[0xFFFA2D] & 0x80, 0x80);

	AtariMemory[0xFFFA2F] = 'O';
	RS232_WriteUDR();
	AtariMemory[0xFFFA2F] = 'K';
	RS232_WriteUDR();
	RS232_UnInit();
	EXPECT_EQ(ReadFile(out), (std::vector<uint8_t>{'O', 'K'}));
}

TEST_F(PortTest, Rs232ReceiveInterruptOnlyForBytesStillUnread)
{
	// The second byte arrives after the first one's interrupt; the guest
	// reads both (the first read announces the second). The input thread's
	// notice of the second byte then finds nothing left to read: no
	// interrupt for an empty buffer.
	const std::string fifo = host.root_ + "/serial-fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	Config.RS232.bEnableRS232 = true;
	Config.RS232.szOutFileName[0] = '\0';
	snprintf(Config.RS232.szInFileName, sizeof Config.RS232.szInFileName, "%s", fifo.c_str());
	RS232_Init();
	FILE *writer = std::fopen(fifo.c_str(), "wb");
	ASSERT_NE(writer, nullptr);
	MfpRegisters.IERA = 0x10; // receive buffer full
	MfpRegisters.IPRA = 0;
	auto pending = [] { return (MfpRegisters.IPRA & 0x10) != 0; };

	std::fputc('a', writer);
	std::fflush(writer);
	ASSERT_TRUE(WaitForInput(1));
	RS232_PollReceive();
	EXPECT_TRUE(pending());
	MfpRegisters.IPRA = 0;
	std::fputc('b', writer);
	std::fflush(writer);
	ASSERT_TRUE(WaitForInput(2));
	RS232_ReadUDR();
	EXPECT_EQ(AtariMemory[0xFFFA2F], 'a');
	EXPECT_TRUE(pending()) << "the next byte is there";
	MfpRegisters.IPRA = 0;
	RS232_ReadUDR();
	EXPECT_EQ(AtariMemory[0xFFFA2F], 'b');
	RS232_PollReceive();
	EXPECT_FALSE(pending());
	std::fclose(writer);
	RS232_UnInit();
	MfpRegisters.IERA = 0;
}

TEST_F(PortTest, Rs232ShutsDownAtOnceWhateverTheInputDoes)
{
	// A FIFO whose writer never writes, and one nobody opens: the input
	// thread ends at once in both cases.
	const std::string fifo = host.root_ + "/serial-fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	Config.RS232.bEnableRS232 = true;
	Config.RS232.szOutFileName[0] = '\0';
	snprintf(Config.RS232.szInFileName, sizeof Config.RS232.szInFileName, "%s", fifo.c_str());
	for (bool with_writer : {false, true}) {
		RS232_Init();
		FILE *writer = with_writer ? std::fopen(fifo.c_str(), "wb") : nullptr;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		const auto start = std::chrono::steady_clock::now();
		RS232_UnInit();
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << with_writer;
		if (writer)
			std::fclose(writer);
	}
	// No input configured: only the output opens, reads give nothing.
	Config.RS232.szInFileName[0] = '\0';
	RS232_Init();
	RS232_ReadUDR();
	EXPECT_EQ(AtariMemory[0xFFFA2F], 0);
	RS232_ReadRSR();
	EXPECT_EQ(AtariMemory[0xFFFA2B] & 0x80, 0);
	RS232_UnInit();
}

TEST_F(PortTest, Rs232OpenFailureDisablesThePort)
{
	Config.RS232.bEnableRS232 = true;
	snprintf(Config.RS232.szOutFileName, sizeof Config.RS232.szOutFileName, "%s/missing/out", host.root_.c_str());
	Config.RS232.szInFileName[0] = '\0';
	RS232_Init();
	EXPECT_FALSE(Config.RS232.bEnableRS232);
	RS232_UnInit();
}
