#include "io/printer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "configuration.h"
#include "file.h"
#include "log.h"
#include "io/portfile.h"

namespace {

constexpr int PRINTER_IDLE_CLOSE_FRAMES = 200;

PortFile PrinterFile;         // open from the first byte of a job until it goes idle
bool PrinterWritten = false;  // a byte was written since the last frame
int PrinterIdleFrames = 0;    // frames without a byte since the last write or flush

// A print job that cannot be written whole is lost: the user is told (now
// and at the end of the run, which then fails), and printing stops (the
// guest then sees the printer busy) rather than going on with a job that
// has a hole.
void StopAfterWriteError(int error)
{
	fprintf(stderr, "ERROR: Printer_TransferByteTo() writing failed!\n");
	Log_AlertDlg(LOG_ERROR, "Printer output file write failed (%s). Printing disabled.", std::strerror(error));
	PortFile_NoteLost("Printer output", PrinterFile.Name());
	PrinterFile.Close();
	Config.Printer.bEnablePrinting = false;
}

} // namespace

void Printer_Init()
{
	// The folder of the print file must exist; the file itself is opened
	// only when the first byte arrives.
	const char *name = Config.Printer.szPrintToFileName;
	const char *slash = std::strrchr(name, '/');
	if (slash && slash != name) {
		const std::string dir(name, static_cast<size_t>(slash - name));
		if (!File_DirExists(dir.c_str())) {
			Log_AlertDlg(LOG_ERROR, "Printer output file directory inaccessible. Printing disabled.");
			Config.Printer.bEnablePrinting = false;
		}
	}
}

void Printer_UnInit()
{
	PrinterFile.Close("Printer output");
	PrinterWritten = false;
	PrinterIdleFrames = 0;
}

bool Printer_TransferByteTo(uint8_t byte)
{
	if (!Config.Printer.bEnablePrinting)
		return false;
	// Opened without waiting: a FIFO that no program reads is refused.
	if (!PrinterFile.IsOpen() && PrinterFile.OpenOutput(Config.Printer.szPrintToFileName, nullptr, "Printer output",
	                                                    true) != PortOpen::Opened) {
		Log_AlertDlg(LOG_ERROR, "Printer output file open failed. Printing disabled.");
		PortFile_NoteLost("Printer output", Config.Printer.szPrintToFileName);
		Config.Printer.bEnablePrinting = false;
		return false;
	}
	if (!PrinterFile.Write(byte)) {
		StopAfterWriteError(errno);
		return false;
	}
	PrinterWritten = true;
	return true;
}

// Bytes are written through as they come, so a frame has nothing left to
// flush; the idle count closes a finished job.
void Printer_CheckIdle()
{
	if (PrinterWritten) {
		PrinterWritten = false;
		PrinterIdleFrames = 0;
		return;
	}
	if (++PrinterIdleFrames >= PRINTER_IDLE_CLOSE_FRAMES) {
		if (!PrinterFile.Close("Printer output"))
			Config.Printer.bEnablePrinting = false;
		PrinterIdleFrames = 0;
	}
}
