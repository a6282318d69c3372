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
#include <cerrno>
#include <chrono>
#include <cstring>
#include <semaphore>
#include <thread>

#include "configuration.h"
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
	PortFile out;
	PortFile in;
	// A direction whose default device is missing, or whose file failed,
	// is not tried again (at every byte) until the next RS232_Init.
	bool out_off = false;
	bool in_off = false;
};
Rs232State Port;

uint8_t &RegisterByte(uint32_t address) { return AtariMemory[address]; }

bool RingEmpty() { return Port.RxHead.load(std::memory_order_acquire) == Port.RxTail.load(std::memory_order_relaxed); }

void AccessWait() { M68000_AddCpuCycles(4); }

void InputThread()
{
	using namespace std::chrono_literals;
	while (!Port.quit.load(std::memory_order_acquire)) {
		if (!Port.in.InputWaiting(20))
			continue; // nothing yet: look at the quit flag again
		uint8_t byte;
		const PortRead read = Port.in.Read(&byte);
		if (read == PortRead::Nothing)
			continue;
		if (read != PortRead::Byte) {
			// End of the input for now: a file that grows, a pipe or a device
			// may give more later.
			std::this_thread::sleep_for(20ms);
			continue;
		}
		while (!Port.free_slots.try_acquire_for(20ms)) {
			if (Port.quit.load(std::memory_order_acquire))
				return;
		}
		const int head = Port.RxHead.load(std::memory_order_relaxed);
		Port.ring[head] = byte;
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
	Port.out.Close("RS232 output");
	Port.in.Close();
}

// Opens one direction when it is configured, not open and not off; false
// when the file the user named cannot be used (it is then off too).
bool OpenDirection(PortFile &file, bool &off, const char *name, bool output)
{
	if (file.IsOpen() || off || !name[0])
		return true;
	const char *what = output ? "RS232 output" : "RS232 input";
	const PortOpen result = output ? file.OpenOutput(name, RS232_DEFAULT_DEVICE, what, false)
	                               : file.OpenInput(name, RS232_DEFAULT_DEVICE, what);
	if (result == PortOpen::Opened)
		return true;
	off = true;
	if (result == PortOpen::Off)
		return true;
	Log_Print(LOG_WARN, output ? "RS232: Failed to open output file %s\n" : "RS232: Failed to open input file %s\n",
	          name);
	if (output)
		PortFile_NoteLost(what, name);
	return false;
}

// Opens what is configured and not open yet; false after a failure.
bool OpenFiles()
{
	const bool out_ok = OpenDirection(Port.out, Port.out_off, Config.RS232.szOutFileName, true);
	const bool in_ok = OpenDirection(Port.in, Port.in_off, Config.RS232.szInFileName, false);
	return out_ok && in_ok;
}

} // namespace

void RS232_Init()
{
	Port.out_off = Port.in_off = false;
	if (Config.RS232.bEnableRS232 && !OpenFiles()) {
		StopInputThread(); // an input still open from before is closed too
		CloseFiles();
		Log_AlertDlg(LOG_ERROR, "RS232 input or output file open failed. RS232 support disabled.");
		Config.RS232.bEnableRS232 = false;
		return;
	}
	if (Port.in.IsOpen() && !Port.input_thread.joinable()) {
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
	rsr = static_cast<uint8_t>((Port.in.IsOpen() && !RingEmpty()) ? rsr | 0x80 : rsr & 0x7F);
}

void RS232_ReadTSR()
{
	AccessWait();
	RegisterByte(RS232_TSR) |= 0x80;
}

void RS232_ReadUDR()
{
	AccessWait();
	if (!Port.in.IsOpen() || RingEmpty()) {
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
	if (!Port.out.IsOpen())
		return;
	if (Port.out.Write(RegisterByte(RS232_UDR))) {
		MFP_RaiseChannel(MFP_CHANNEL_TX_EMPTY, 0);
		return;
	}
	// A full disk or a reader that went away: the guest's bytes go nowhere
	// from here on, which the user must know.
	Log_AlertDlg(LOG_ERROR, "RS232 output write failed (%s). RS232 output stopped.", std::strerror(errno));
	PortFile_NoteLost("RS232 output", Port.out.Name());
	Port.out.Close("RS232 output");
	Port.out_off = true;
}
