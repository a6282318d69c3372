#include "io/printer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "configuration.h"
#include "file.h"
#include "log.h"

namespace {

constexpr int PRINTER_IDLE_CLOSE_FRAMES = 200;

FILE *PrinterFile = nullptr;  // open from the first byte of a job until it goes idle
bool PrinterWritten = false;  // a byte was written since the last frame
int PrinterIdleFrames = 0;    // frames without a byte since the last write or flush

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
	PrinterFile = File_Close(PrinterFile);
	PrinterWritten = false;
	PrinterIdleFrames = 0;
}

bool Printer_TransferByteTo(uint8_t byte)
{
	if (!Config.Printer.bEnablePrinting)
		return false;
	if (!PrinterFile) {
		PrinterFile = File_Open(Config.Printer.szPrintToFileName, "a+b");
		if (!PrinterFile) {
			Log_AlertDlg(LOG_ERROR, "Printer output file open failed. Printing disabled.");
			Config.Printer.bEnablePrinting = false;
			return false;
		}
	}
	if (std::fputc(byte, PrinterFile) != byte) {
		fprintf(stderr, "ERROR: Printer_TransferByteTo() writing failed!\n");
		return false;
	}
	PrinterWritten = true;
	return true;
}

void Printer_CheckIdle()
{
	if (PrinterWritten) {
		if (PrinterFile)
			std::fflush(PrinterFile);
		PrinterWritten = false;
		PrinterIdleFrames = 0;
		return;
	}
	if (++PrinterIdleFrames >= PRINTER_IDLE_CLOSE_FRAMES) {
		PrinterFile = File_Close(PrinterFile);
		PrinterIdleFrames = 0;
	}
}
