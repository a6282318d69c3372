// IPF layer of a build without IPF support: every image is refused.
#include "storage/ipf.h"

#include <cstdio>

#include "file.h"
#include "log.h"
#include "memorysnapshot.h"
#include "gui/control.h"
#include "storage/floppy.h"

namespace {
constexpr int IPF_STATE_BYTES = 8; // the layer's state in a snapshot; nothing sets it here
}

bool IPF_Init() { return true; }
void IPF_UnInit() {}
void IPF_Reset() {}

// The name alone decides, and no file is opened. "disk.ipf.gz" matches only when allow_gz is set,
// "disk.ipf" either way.
bool IPF_FileNameIsIPF(const char *name, bool allow_gz)
{
	return File_ExtensionMatches(name, ".ipf") || (allow_gz && File_ExtensionMatches(name, ".ipf.gz"));
}

// Both out pointers may be null. Those given are cleared, so a caller sees size 0 and no image
// type along with the null result.
uint8_t *IPF_ReadDisk(int, const char *, long *size, int32_t *image_type)
{
	Log_AlertDlg(LOG_ERROR, "This version of Dovrin was not built with IPF support, this disk image can't be handled.");
	if (size)
		*size = 0;
	if (image_type)
		*image_type = FLOPPY_IMAGE_TYPE_NONE;
	return nullptr;
}

bool IPF_WriteDisk(int, const char *, uint8_t *, int) { return false; }
bool IPF_Insert(int, uint8_t *, long) { return false; }
bool IPF_Eject(int) { return false; }
void IPF_SetDriveEnabled(int, bool) {}
void IPF_SetDriveDoubleSided(int, bool) {}
void IPF_SetDriveSelect(uint8_t, uint8_t) {}
void IPF_FdcWriteRegister(uint8_t, uint8_t) {}
uint8_t IPF_FdcReadRegister(uint8_t) { return 0; }
void IPF_StatusBarText(char *, int) {}
void IPF_HblUpdate() {}

// The record is a 32-bit length followed by that many bytes. Both directions must keep this order,
// because loading picks its branch from the length alone.
void IPF_MemorySnapShot_Capture(bool save)
{
	if (save) {
		uint8_t state[IPF_STATE_BYTES] = {};
		Control_RemoteNote("ipf save %d\n", IPF_STATE_BYTES);
		MemorySnapShot_PutU32(IPF_STATE_BYTES);
		MemorySnapShot_Transfer(state, sizeof state);
		return;
	}
	// Read as signed, so a stored 0xFFFFFFFF becomes -1 and takes the branch that consumes nothing
	// further.
	const int32_t size = static_cast<int32_t>(MemorySnapShot_GetU32());
	if (MemorySnapShot_HasFailed())
		return; // a cut snapshot: nothing was there to read
	Control_RemoteNote("ipf load %d\n", size);
	if (size == 0) {
		Log_AlertDlg(LOG_ERROR,
		             "This memory snapshot doesn't include IPF data but this version of Dovrin was built with IPF support");
	} else if (size < 0) {
		// nothing more
	} else if (size == IPF_STATE_BYTES) {
		// The bytes are read only to move past them; nothing uses their values.
		uint8_t state[IPF_STATE_BYTES];
		MemorySnapShot_Transfer(state, sizeof state);
		// A matching length is not enough: the first drive holding an IPF image ends the load with
		// a message, before the "ok" note.
		for (int drive = 0; drive < MAX_FLOPPYDRIVES; drive++) {
			if (EmulationDrives[drive].ImageType == FLOPPY_IMAGE_TYPE_IPF) {
				Log_AlertDlg(LOG_ERROR, "Error restoring IPF image %s in drive %d", EmulationDrives[drive].sFileName,
				             drive);
				return;
			}
		}
		Control_RemoteNote("ipf load ok\n");
	} else {
		Log_AlertDlg(LOG_ERROR,
		             "This memory snapshot includes IPF data different from the ones handled in this version of Dovrin");
		// Steps over the foreign state, so a length of 100 passes 100 bytes and later reads start
		// after it.
		MemorySnapShot_Skip(size);
	}
}
