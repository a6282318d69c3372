// A guest program receives a 5-byte input file through the MFP's USART:
// one receive-buffer-full interrupt per byte, each finding the buffer full,
// and none after the last; its echo through the transmitter fills the
// output file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "configuration.h"
#include "io/rs232.h"
#include "support/guestmachine.h"
#include "support/testdata.h"

namespace {

constexpr uint32_t COUNT = 0x600, STATUS_AND = 0x604, READY = 0x608, BYTES = 0x610;

std::vector<uint8_t> ReadFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(GuestRs232, FiveBytesOfTheInputFileArriveThroughFiveReceiveInterrupts)
{
	const std::string dir = TestData_ScratchDir("guest_rs232");
	const std::string in = dir + "/serial-in", out = dir + "/serial-out";
	// 0x00 and 0xFF: neither ends the input nor is dropped.
	const std::vector<uint8_t> input = {'A', 0x00, 0xFF, '\r', '\n'};
	ASSERT_TRUE(Guest_WriteFile(in, input));
	std::remove(out.c_str());

	GuestMachine machine;
	ConfigRs232 &rs232 = machine.Cfg().RS232;
	rs232.bEnableRS232 = true;
	snprintf(rs232.szInFileName, sizeof rs232.szInFileName, "%s", in.c_str());
	snprintf(rs232.szOutFileName, sizeof rs232.szOutFileName, "%s", out.c_str());
	ASSERT_TRUE(machine.BootRom("rs232_rom"));
	machine.RunVbls(1);
	ASSERT_EQ(machine.ReadLong(READY), 0x600DF00Du);

	// The port opens as the program's start opens it, with the guest's
	// interrupts already on; the bytes come while the machine runs.
	RS232_Init();
	const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (machine.ReadLong(COUNT) < input.size() && std::chrono::steady_clock::now() < give_up)
		machine.RunVbls(1);
	machine.RunVbls(10);
	EXPECT_EQ(RS232_PendingInput(), 0);
	RS232_UnInit();

	ASSERT_EQ(machine.ReadLong(COUNT), input.size()) << "one interrupt per byte, no more";
	std::vector<uint8_t> received;
	for (uint32_t i = 0; i < input.size(); i++)
		received.push_back(machine.ReadByte(BYTES + i));
	EXPECT_EQ(received, input);
	EXPECT_EQ(machine.ReadByte(STATUS_AND) & 0x80, 0x80) << "every interrupt finds the buffer full";
	EXPECT_EQ(ReadFile(out), input) << "the echo";
}
