// The input thread only fills the receive ring. The ring's head and tail
// are atomics (the byte is stored before the head moves), a counting
// semaphore holds the free slots, and the thread's notice of a new byte is
// an atomic flag that the emulation thread turns into the MFP's
// receive-buffer-full request: the MFP is touched on the emulation thread
// only. The thread never blocks for long: it polls the input with a
// timeout and waits on the semaphore with one, so that the port shuts down
// at once whatever the input does.
#include "io/rs232.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <semaphore>
#include <thread>

#include "configuration.h"
#include "file.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "io/mfp.h"
#include "io/portfile.h"

namespace {

constexpr int RS232_RING_SIZE = 2048; // holds at most 2047 unread bytes
constexpr uint32_t RS232_RSR = 0xFFFA2B, RS232_TSR = 0xFFFA2D, RS232_UDR = 0xFFFA2F;

struct Rs232State {
	uint8_t ring[RS232_RING_SIZE];
	std::atomic<int> RxHead{0}; // where the input thread stores the next byte
	std::atomic<int> RxTail{0}; // the next byte the guest reads
	std::counting_semaphore<RS232_RING_SIZE> free_slots{RS232_RING_SIZE - 1};
	std::atomic<bool> quit{false};
	std::atomic<bool> received{false}; // a byte arrived since the last RS232_PollReceive
	std::thread input_thread;
	FILE *out = nullptr;
	FILE *in = nullptr;
};
Rs232State Port;

uint8_t &RegisterByte(uint32_t address) { return AtariMemory[address]; }

bool RingEmpty() { return Port.RxHead.load(std::memory_order_acquire) == Port.RxTail.load(std::memory_order_relaxed); }

void AccessWait() { M68000_AddCpuCycles(4); }

void InputThread()
{
	using namespace std::chrono_literals;
	FILE *in = Port.in;
	const int fd = fileno(in);
	while (!Port.quit.load(std::memory_order_acquire)) {
		struct pollfd waiting = {fd, POLLIN, 0};
		if (poll(&waiting, 1, 20) <= 0)
			continue; // nothing yet: look at the quit flag again
		const int byte = std::fgetc(in);
		if (byte == EOF) {
			// End of the input for now: a file that grows, a pipe or a device
			// may give more later.
			std::clearerr(in);
			std::this_thread::sleep_for(20ms);
			continue;
		}
		while (!Port.free_slots.try_acquire_for(20ms)) {
			if (Port.quit.load(std::memory_order_acquire))
				return;
		}
		const int head = Port.RxHead.load(std::memory_order_relaxed);
		Port.ring[head] = static_cast<uint8_t>(byte);
		Port.RxHead.store((head + 1) % RS232_RING_SIZE, std::memory_order_release);
		Port.received.store(true, std::memory_order_release);
		std::this_thread::sleep_for(2ms);
	}
}

void StopInputThread()
{
	if (!Port.input_thread.joinable())
		return;
	Port.quit.store(true, std::memory_order_release);
	Port.input_thread.join();
}

void CloseFiles()
{
	Port.out = File_Close(Port.out);
	Port.in = File_Close(Port.in);
}

// Opens what is configured and not open yet; false after a failure.
bool OpenFiles()
{
	bool ok = true;
	if (!Port.out && Config.RS232.szOutFileName[0]) {
		Port.out = PortFile_OpenOutput(Config.RS232.szOutFileName);
		if (!Port.out) {
			Log_Print(LOG_WARN, "RS232: Failed to open output file %s\n", Config.RS232.szOutFileName);
			ok = false;
		}
	}
	if (!Port.in && Config.RS232.szInFileName[0]) {
		Port.in = PortFile_OpenInput(Config.RS232.szInFileName);
		if (!Port.in) {
			Log_Print(LOG_WARN, "RS232: Failed to open input file %s\n", Config.RS232.szInFileName);
			ok = false;
		}
	}
	return ok;
}

} // namespace

void RS232_Init()
{
	if (Config.RS232.bEnableRS232 && !OpenFiles()) {
		CloseFiles();
		Log_AlertDlg(LOG_ERROR, "RS232 input or output file open failed. RS232 support disabled.");
		Config.RS232.bEnableRS232 = false;
		return;
	}
	if (Port.in && !Port.input_thread.joinable()) {
		Port.quit.store(false, std::memory_order_release);
		Port.input_thread = std::thread(InputThread);
	}
}

void RS232_UnInit()
{
	StopInputThread();
	CloseFiles();
}

void RS232_SetBaudRateFromTimerD() {}

void RS232_PollReceive()
{
	// The guest may have read the announced bytes already (each read raises
	// the interrupt again while bytes remain): an empty buffer raises none.
	if (Port.received.load(std::memory_order_relaxed) && Port.received.exchange(false, std::memory_order_acquire) &&
	    !RingEmpty())
		MFP_RaiseChannel(MFP_CHANNEL_RX_FULL, 0);
}

int RS232_PendingInput()
{
	const int head = Port.RxHead.load(std::memory_order_acquire);
	return (head - Port.RxTail.load(std::memory_order_relaxed) + RS232_RING_SIZE) % RS232_RING_SIZE;
}

// SCR and UCR keep what was written; the status registers show only the
// buffer bits that are emulated.
void RS232_ReadSCR() { AccessWait(); }
void RS232_WriteSCR() { AccessWait(); }
void RS232_ReadUCR() { AccessWait(); }
void RS232_WriteUCR() { AccessWait(); }
void RS232_WriteRSR() { AccessWait(); }
void RS232_WriteTSR() { AccessWait(); }

void RS232_ReadRSR()
{
	AccessWait();
	uint8_t &rsr = RegisterByte(RS232_RSR);
	rsr = static_cast<uint8_t>((Port.in && !RingEmpty()) ? rsr | 0x80 : rsr & 0x7F);
}

void RS232_ReadTSR()
{
	AccessWait();
	RegisterByte(RS232_TSR) |= 0x80;
}

void RS232_ReadUDR()
{
	AccessWait();
	if (!Port.in || RingEmpty()) {
		RegisterByte(RS232_UDR) = 0;
		return;
	}
	const int tail = Port.RxTail.load(std::memory_order_relaxed);
	RegisterByte(RS232_UDR) = Port.ring[tail];
	Port.RxTail.store((tail + 1) % RS232_RING_SIZE, std::memory_order_release);
	Port.free_slots.release();
	if (!RingEmpty())
		MFP_RaiseChannel(MFP_CHANNEL_RX_FULL, 0);
}

void RS232_WriteUDR()
{
	AccessWait();
	if (Config.RS232.bEnableRS232)
		OpenFiles();
	if (Port.out && std::fputc(RegisterByte(RS232_UDR), Port.out) != EOF)
		MFP_RaiseChannel(MFP_CHANNEL_TX_EMPTY, 0);
}
