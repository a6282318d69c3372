// The MIDI and RS232 ports with host files and FIFOs.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "log.h"
#include "memory.h"
#include "options.h"
#include "support/capture.h"
#include "support/guestmachine.h"
#include "support/scratchhost.h"
#include "support/testdata.h"
#include "io/mfp.h"
#include "io/midi.h"
#include "io/printer.h"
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
		saved_level = TextLogLevel;
		TextLogLevel = LOG_WARN;
	}
	~PortTest() override { TextLogLevel = saved_level; }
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
	int saved_level = 0;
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

// Waits until the input thread has put `count` bytes into the ring, with
// a limit far from any normal run (two minutes).
bool WaitForInput(int count)
{
	for (int i = 0; i < 12000 && RS232_PendingInput() < count; i++)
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
		// (Only a thread that never ends takes a minute.)
		EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << with_writer;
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

namespace {

// Start-up ignores SIGPIPE for the whole program, so that a reader that
// goes away shows as a failed write; the tests do the same while they run.
class SigpipeIgnored {
public:
	SigpipeIgnored() : old_(std::signal(SIGPIPE, SIG_IGN)) {}
	~SigpipeIgnored() { std::signal(SIGPIPE, old_); }

private:
	void (*old_)(int);
};

// One output port as the guest drives it.
struct OutputPort {
	const char *name;
	void (*configure)(const char *path); // enables the port with this output
	void (*start)();                     // as start-up and the first reset do
	void (*write)(uint8_t byte);         // the guest sends one byte
	bool (*enabled)();
	void (*stop)();
	const char *write_failed; // the message of a lost byte, up to its reason
};

void SetName(char (&field)[FILE_PATH_MAX], const char *path) { snprintf(field, sizeof field, "%s", path); }

const OutputPort OutputPorts[] = {
	{"MIDI",
	 [](const char *path) {
		 Config.Midi.bEnableMidi = true;
		 SetName(Config.Midi.sMidiOutFileName, path);
		 Config.Midi.sMidiInFileName[0] = '\0';
	 },
	 [] { MIDI_Init(); MIDI_Reset(); },
	 [](uint8_t byte) { AtariMemory[0xFFFC06] = byte; MIDI_WriteData(); },
	 [] { return Config.Midi.bEnableMidi; }, MIDI_UnInit, "MIDI output write failed ("},
	{"RS232",
	 [](const char *path) {
		 Config.RS232.bEnableRS232 = true;
		 SetName(Config.RS232.szOutFileName, path);
		 Config.RS232.szInFileName[0] = '\0';
	 },
	 RS232_Init, [](uint8_t byte) { AtariMemory[0xFFFA2F] = byte; RS232_WriteUDR(); },
	 [] { return Config.RS232.bEnableRS232; }, RS232_UnInit, "RS232 output write failed ("},
	{"printer",
	 [](const char *path) {
		 Config.Printer.bEnablePrinting = true;
		 SetName(Config.Printer.szPrintToFileName, path);
	 },
	 Printer_Init, [](uint8_t byte) { Printer_TransferByteTo(byte); },
	 [] { return Config.Printer.bEnablePrinting; }, Printer_UnInit, "Printer output file write failed ("},
};

} // namespace

// A FIFO that no program reads is refused at once, a reader that goes away
// and a full device are write errors the user is told about (once), and
// nothing of it stops or kills the emulator.
TEST_F(PortTest, OutputsNeverWaitAndReportEveryLostByte)
{
	SigpipeIgnored sigpipe;
	const std::string fifo = host.root_ + "/out-fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	for (const OutputPort &port : OutputPorts) {
		SCOPED_TRACE(port.name);
		FileCapture log(LogFile);

		// No reader: the port goes off at its opening.
		port.configure(fifo.c_str());
		testing::internal::CaptureStderr();
		port.start();
		port.write('A');
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find("File '" + fifo + "' is a FIFO that no program reads!"), std::string::npos) << err;
		EXPECT_FALSE(port.enabled());
		port.stop();

		// A reader that takes a byte and goes away: the next byte is lost
		// with a message, the ones after it silently.
		const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
		ASSERT_GE(reader, 0);
		port.configure(fifo.c_str());
		port.start();
		port.write('A');
		char got = 0;
		EXPECT_EQ(read(reader, &got, 1), 1);
		EXPECT_EQ(got, 'A');
		close(reader);
		log.Take();
		port.write('B');
		EXPECT_NE(log.Take().find(std::string(port.write_failed) + "Broken pipe)"), std::string::npos);
		port.write('C');
		EXPECT_EQ(log.Take().find("write failed"), std::string::npos) << "told once";
		port.stop();

		// A full device
		port.configure("/dev/full");
		port.start();
		port.write('A');
		EXPECT_NE(log.Take().find(std::string(port.write_failed) + "No space left on device)"), std::string::npos);
		port.stop();
	}
}

// A reader that stops reading: once the pipe is full, a byte waits a
// bounded time and is then reported lost, instead of stopping the
// emulation for good.
TEST_F(PortTest, PrinterIntoAFullPipeGivesUp)
{
	SigpipeIgnored sigpipe;
	const std::string fifo = host.root_ + "/printer-fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
	ASSERT_GE(reader, 0);
	Config.Printer.bEnablePrinting = true;
	SetName(Config.Printer.szPrintToFileName, fifo.c_str());
	Printer_Init();
	FileCapture log(LogFile);
	const auto start = std::chrono::steady_clock::now();
	int written = 0;
	while (written < 1 << 20 && Printer_TransferByteTo('x'))
		written++;
	// (Two waits of a second give up; only a write that waits for good
	// takes a minute.)
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
	EXPECT_GE(written, 4096) << "the pipe takes bytes until it is full";
	EXPECT_LT(written, 1 << 20);
	EXPECT_NE(log.Text().find("Printer output file write failed ("), std::string::npos) << log.Text();
	EXPECT_FALSE(Config.Printer.bEnablePrinting);
	Printer_UnInit();
	close(reader);
}

// "stdin" as input is read a byte at a time: no byte waits in a buffer
// that the input check cannot see.
TEST_F(PortTest, StandardInputIsReadUnbuffered)
{
	int pipe_fds[2];
	ASSERT_EQ(pipe(pipe_fds), 0);
	const int saved_stdin = dup(STDIN_FILENO);
	ASSERT_GE(saved_stdin, 0);
	ASSERT_EQ(dup2(pipe_fds[0], STDIN_FILENO), STDIN_FILENO);
	close(pipe_fds[0]);
	const uint8_t bytes[3] = {0x90, 0x3C, 0x7F};

	// MIDI: each poll takes the next byte.
	ASSERT_EQ(write(pipe_fds[1], bytes, 3), 3);
	Config.Midi.bEnableMidi = true;
	SetName(Config.Midi.sMidiInFileName, "stdin");
	Config.Midi.sMidiOutFileName[0] = '\0';
	MIDI_Init();
	MIDI_Reset();
	for (uint8_t byte : bytes) {
		Advance(2560);
		EXPECT_EQ(Midi(0xFFFC06, MIDI_ReadData), byte);
	}
	MIDI_UnInit();

	// RS232: the input thread puts all three into the ring.
	ASSERT_EQ(write(pipe_fds[1], bytes, 3), 3);
	Config.RS232.bEnableRS232 = true;
	SetName(Config.RS232.szInFileName, "stdin");
	Config.RS232.szOutFileName[0] = '\0';
	RS232_Init();
	EXPECT_TRUE(WaitForInput(3));
	for (uint8_t byte : bytes) {
		RS232_ReadUDR();
		EXPECT_EQ(AtariMemory[0xFFFA2F], byte);
	}
	RS232_UnInit();

	dup2(saved_stdin, STDIN_FILENO);
	close(saved_stdin);
	close(pipe_fds[1]);
}

// A folder is no input: it is refused with the message every input gives,
// instead of being read (and failing) at every poll.
TEST_F(PortTest, FolderAsInputIsRefused)
{
	const std::string folder = host.root_ + "/folder";
	std::filesystem::create_directories(folder);
	Config.Midi.bEnableMidi = true;
	Config.Midi.sMidiOutFileName[0] = '\0';
	SetName(Config.Midi.sMidiInFileName, folder.c_str());
	Config.RS232.bEnableRS232 = true;
	Config.RS232.szOutFileName[0] = '\0';
	SetName(Config.RS232.szInFileName, folder.c_str());
	testing::internal::CaptureStderr();
	MIDI_Init();
	RS232_Init();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_FALSE(Config.Midi.bEnableMidi);
	EXPECT_FALSE(Config.RS232.bEnableRS232);
	const std::string refused = "File '" + folder + "' is not a regular file!\n";
	EXPECT_EQ(TestData_Count(err, refused), 2u) << err;
	MIDI_UnInit();
	RS232_UnInit();
}

// One input named on the command line: the other direction keeps its
// default device, which is not there. Only that direction is off; the
// port runs with its input, and the default device is never created.
TEST_F(PortTest, InputAloneLeavesTheMissingDefaultOutputOff)
{
	ASSERT_FALSE(std::filesystem::exists(MIDI_DEFAULT_DEVICE));
	const bool modem_existed = std::filesystem::exists(RS232_DEFAULT_DEVICE);
	const std::string in = host.root_ + "/in.bin";
	Guest_WriteFile(in, {0xF8});
	Configuration_SetDefaults();
	const char *argv[] = {"dovrin", "--midi-in", in.c_str(), "--rs232-in", in.c_str()};
	ASSERT_TRUE(Options_Parse(5, argv));
	ASSERT_STREQ(Config.Midi.sMidiOutFileName, MIDI_DEFAULT_DEVICE);
	ASSERT_STREQ(Config.RS232.szOutFileName, RS232_DEFAULT_DEVICE);
	FileCapture log(LogFile);
	MIDI_Init();
	RS232_Init();
	EXPECT_TRUE(Config.Midi.bEnableMidi);
	EXPECT_TRUE(Config.RS232.bEnableRS232);
	EXPECT_NE(log.Text().find(std::string("MIDI output device '") + MIDI_DEFAULT_DEVICE + "' cannot be used ("),
	          std::string::npos) << log.Text();
	if (!modem_existed) {
		EXPECT_NE(log.Text().find(std::string("RS232 output device '") + RS232_DEFAULT_DEVICE + "' cannot be used ("),
		          std::string::npos) << log.Text();
	}
	MIDI_Reset();
	Advance(2560);
	EXPECT_EQ(Midi(0xFFFC06, MIDI_ReadData), 0xF8);
	EXPECT_TRUE(WaitForInput(1));
	AtariMemory[0xFFFA2F] = 'x';
	RS232_WriteUDR(); // goes nowhere, and is not tried again
	MIDI_UnInit();
	RS232_UnInit();
	EXPECT_EQ(std::filesystem::exists(RS232_DEFAULT_DEVICE), modem_existed);
	EXPECT_FALSE(std::filesystem::exists(MIDI_DEFAULT_DEVICE));
}

// A byte that waits in the MIDI input at boot: the guest's master reset of
// the MIDI ACIA drops it, so the shared ACIA interrupt line is high when
// the MFP's channel is enabled, and the keyboard's answer still comes in
// through the interrupt.
TEST(MidiGuest, ByteWaitingAtBootLeavesTheKeyboardInterruptWorking)
{
	ScratchHost host("midi-boot");
	const std::string in = host.root_ + "/waiting.mid";
	ASSERT_TRUE(Guest_WriteFile(in, {0xFE}));
	GuestMachine machine;
	machine.Cfg().Midi.bEnableMidi = true;
	machine.Cfg().Midi.sMidiOutFileName[0] = '\0';
	SetName(machine.Cfg().Midi.sMidiInFileName, in.c_str());
	MIDI_Init();
	ASSERT_TRUE(machine.BootRom("midiboot_rom"));
	machine.RunVbls(12); // the keyboard answers 502000 cycles after the boot
	MIDI_UnInit();
	EXPECT_EQ(machine.ReadByte(0x403) & 0x01, 0x01) << "the byte was waiting before the set-up";
	EXPECT_GE(machine.ReadWord(0x400), 1) << "no keyboard byte came through the interrupt";
	EXPECT_EQ(machine.ReadByte(0x402), 0xF1) << "the keyboard's reset answer";
}
