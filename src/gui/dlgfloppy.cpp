// The floppy dialog (images of drives A and B, the image folder, the floppy
// options), the "New floppy image" dialog and the hard-disk dialog. Floppy
// images go to the drives at once; the rest waits for the main menu's OK.
#include "gui/dialogs.h"

#include "configuration.h"
#include "file.h"
#include "gui/dlgfileselect.h"
#include "gui/sdlgui.h"
#include "log.h"
#include "storage/createblankimage.h"
#include "storage/floppy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Runs the floppy, new image and hard-disk dialogs, each over its own static object array.
// DlgFloppy_Show and DlgHardDisk_Show copy Config into check boxes and radio buttons, loop on the
// object index the dialog returns, and write those settings back after the loop, however it ended.
// Eject and browse buttons act inside the loop. DlgNewDisk_Show is opened from the floppy dialog,
// creates image files and hands back the last path, which is then offered to a drive.
constexpr int NAME_WIDTH = 58;

// The name arrays among these are the buffers the text objects below point to, so writing to one
// changes what its dialog shows next.
char FloppyTitle[] = "Floppy disks", DriveAText[] = "Drive A:", EnabledA[] = "En_abled",
     DoubleA[] = "_Double Sided", EjectA[] = "_Eject", BrowseA[] = "B_rowse", NameA[NAME_WIDTH + 1],
     DriveBText[] = "Drive B:", EnabledB[] = "Ena_bled", DoubleB[] = "Doub_le Sided", EjectB[] = "E_ject",
     BrowseB[] = "Bro_wse", NameB[NAME_WIDTH + 1], DirText[] = "Default floppy images directory:",
     DirName[NAME_WIDTH + 1], BrowseDir[] = "Brow_se", AutoBText[] = "Auto _insert B",
     FastText[] = "_Fast floppy access", CreateText[] = "_Create blank image",
     ProtectText[] = "Write protection:", Off[] = "_Off", On[] = "O_n", Auto[] = "A_uto",
     BackText[] = "Back to main menu";

DialogObject FloppyDialog[] = {
	{SGBOX, 0, 0, 0, 0, 64, 20, nullptr, 0},
	{SGTEXT, 0, 0, 25, 1, 12, 1, FloppyTitle, 0},
	{SGTEXT, 0, 0, 2, 3, 8, 1, DriveAText, 0},
	{SGCHECKBOX, 0, 0, 12, 3, 9, 1, EnabledA, 0},
	{SGCHECKBOX, 0, 0, 23, 3, 14, 1, DoubleA, 0},
	{SGBUTTON, 0, 0, 46, 3, 7, 1, EjectA, 0},
	{SGBUTTON, 0, 0, 54, 3, 8, 1, BrowseA, 0},
	{SGTEXT, 0, 0, 3, 4, 58, 1, NameA, 0},
	{SGTEXT, 0, 0, 2, 6, 8, 1, DriveBText, 0},
	{SGCHECKBOX, 0, 0, 12, 6, 9, 1, EnabledB, 0},
	{SGCHECKBOX, 0, 0, 23, 6, 14, 1, DoubleB, 0},
	{SGBUTTON, 0, 0, 46, 6, 7, 1, EjectB, 0},
	{SGBUTTON, 0, 0, 54, 6, 8, 1, BrowseB, 0},
	{SGTEXT, 0, 0, 3, 7, 58, 1, NameB, 0},
	{SGTEXT, 0, 0, 2, 9, 32, 1, DirText, 0},
	{SGTEXT, 0, 0, 3, 10, 58, 1, DirName, 0},
	{SGBUTTON, 0, 0, 54, 9, 8, 1, BrowseDir, 0},
	{SGCHECKBOX, 0, 0, 2, 12, 15, 1, AutoBText, 0},
	{SGCHECKBOX, 0, 0, 2, 14, 20, 1, FastText, 0},
	{SGBUTTON, 0, 0, 42, 14, 20, 1, CreateText, 0},
	{SGTEXT, 0, 0, 2, 16, 17, 1, ProtectText, 0},
	{SGRADIOBUT, 0, 0, 21, 16, 5, 1, Off, 0},
	{SGRADIOBUT, 0, 0, 28, 16, 4, 1, On, 0},
	{SGRADIOBUT, 0, 0, 34, 16, 6, 1, Auto, 0},
	{SGBUTTON, SG_DEFAULT, 0, 22, 18, 20, 1, BackText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
// Indices into FloppyDialog, to be kept in step with its order. The jumps skip labels such as
// object 8, and the second and third protection buttons are reached as PROTECT + 1 and PROTECT +
// 2.
enum {
	ENABLE_A = 3, DOUBLE_A, EJECT_A, BROWSE_A, NAME_A, ENABLE_B = 9, DOUBLE_B, EJECT_B, BROWSE_B, NAME_B,
	DIR_NAME = 15, BROWSE_DIR, AUTO_B, FAST, CREATE, PROTECT = 21, FLOPPY_BACK = 24
};

char InsertText[] = "Insert last created disk to?", ToA[] = "Drive _A:", ToB[] = "Drive _B:", Cancel[] = "_Cancel";
// The drive buttons are objects 2 and 3, and DlgFloppy_Show subtracts 2 to get the drive number,
// so their places matter.
DialogObject InsertDialog[] = {
	{SGBOX, 0, 0, 0, 0, 40, 6, nullptr, 0},
	{SGTEXT, 0, 0, 3, 1, 30, 1, InsertText, 0},
	{SGBUTTON, 0, 0, 3, 4, 10, 1, ToA, 0},
	{SGBUTTON, 0, 0, 15, 4, 10, 1, ToB, 0},
	{SGBUTTON, SG_CANCEL, 0, 27, 4, 10, 1, Cancel, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};

// TrackCount has room for any 32-bit int with sign and terminator, and Label for 11 characters and
// a terminator, which matches the width of its edit field.
char NewTitle[] = "New floppy image", TracksText[] = "Tracks:", LeftArrow[] = "\004", RightArrow[] = "\003",
     TrackCount[12], SectorsText[] = "Sectors:", S9[] = " _9", S10[] = "1_0", S11[] = "11", S18[] = "1_8 (HD)",
     S36[] = "3_6 (ED)", SidesText[] = "Sides:", Side1[] = "_1", Side2[] = "_2", LabelText[] = "Label:",
     Label[12], CreateNew[] = "_Create", Back[] = "_Back";

// Nine sectors and two sides are selected at first. The array is static and is not reset on
// opening, so later openings start from the choices made before.
DialogObject NewDiskDialog[] = {
	{SGBOX, 0, 0, 0, 0, 29, 16, nullptr, 0},
	{SGTEXT, 0, 0, 6, 1, 16, 1, NewTitle, 0},
	{SGTEXT, 0, 0, 2, 3, 7, 1, TracksText, 0},
	{SGBUTTON, 0, 0, 12, 3, 1, 1, LeftArrow, '<'},
	{SGTEXT, 0, 0, 14, 3, 2, 1, TrackCount, 0},
	{SGBUTTON, 0, 0, 17, 3, 1, 1, RightArrow, '>'},
	{SGTEXT, 0, 0, 2, 5, 8, 1, SectorsText, 0},
	{SGRADIOBUT, 0, SG_SELECTED, 12, 5, 4, 1, S9, 0},
	{SGRADIOBUT, 0, 0, 17, 5, 4, 1, S10, 0},
	{SGRADIOBUT, 0, 0, 22, 5, 4, 1, S11, 0},
	{SGRADIOBUT, 0, 0, 12, 6, 9, 1, S18, 0},
	{SGRADIOBUT, 0, 0, 12, 7, 9, 1, S36, 0},
	{SGTEXT, 0, 0, 2, 9, 6, 1, SidesText, 0},
	{SGRADIOBUT, 0, 0, 12, 9, 3, 1, Side1, 0},
	{SGRADIOBUT, 0, SG_SELECTED, 17, 9, 3, 1, Side2, 0},
	{SGTEXT, 0, 0, 2, 11, 6, 1, LabelText, 0},
	{SGEDITFIELD, 0, 0, 12, 11, 11, 1, Label, 0},
	{SGBUTTON, SG_DEFAULT, 0, 4, 14, 8, 1, CreateNew, 0},
	{SGBUTTON, SG_CANCEL, 0, 18, 14, 6, 1, Back, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
// SECTORS is the first of five radio buttons in a row, 7 to 11, which are addressed by their
// offset from it.
enum { TRACKS_DOWN = 3, TRACKS_UP = 5, SECTORS = 7, SIDE1 = 13, CREATE_NEW = 17, NEW_BACK = 18 };
int Tracks = 80; // kept between openings

char HdTitle[] = "Hard disks", AcsiText[] = "ACSI HD image:", EjectAcsi[] = "Ejec_t", BrowseAcsi[] = "Brow_se",
     AcsiName[NAME_WIDTH + 1], MasterText[] = "IDE HD master image:", EjectMaster[] = "Eje_ct",
     BrowseMaster[] = "Bro_wse", MasterName[NAME_WIDTH + 1], SlaveText[] = "IDE HD slave image:",
     EjectSlave[] = "E_ject", BrowseSlave[] = "Br_owse", SlaveName[NAME_WIDTH + 1], GemdosText[] = "GEMDOS drive:",
     EjectGemdos[] = "_Eject", BrowseGemdos[] = "B_rowse", GemdosName[NAME_WIDTH + 1],
     ConvText[] = "Atari <-> _host 8-bit file name conversion",
     AfterText[] = "Add GEMDOS HD after ACSI/IDE _partitions", HdOff[] = "O_ff", HdOn[] = "O_n", HdAuto[] = "_Auto",
     BootText[] = "_Boot from HD";

DialogObject HardDiskDialog[] = {
	{SGBOX, 0, 0, 0, 0, 64, 22, nullptr, 0},
	{SGTEXT, 0, 0, 27, 1, 10, 1, HdTitle, 0},
	{SGTEXT, 0, 0, 2, 3, 14, 1, AcsiText, 0},
	{SGBUTTON, 0, 0, 46, 3, 7, 1, EjectAcsi, 0},
	{SGBUTTON, 0, 0, 54, 3, 8, 1, BrowseAcsi, 0},
	{SGTEXT, 0, 0, 3, 4, 58, 1, AcsiName, 0},
	{SGTEXT, 0, 0, 2, 5, 20, 1, MasterText, 0},
	{SGBUTTON, 0, 0, 46, 5, 7, 1, EjectMaster, 0},
	{SGBUTTON, 0, 0, 54, 5, 8, 1, BrowseMaster, 0},
	{SGTEXT, 0, 0, 3, 6, 58, 1, MasterName, 0},
	{SGTEXT, 0, 0, 2, 7, 19, 1, SlaveText, 0},
	{SGBUTTON, 0, 0, 46, 7, 7, 1, EjectSlave, 0},
	{SGBUTTON, 0, 0, 54, 7, 8, 1, BrowseSlave, 0},
	{SGTEXT, 0, 0, 3, 8, 58, 1, SlaveName, 0},
	{SGTEXT, 0, 0, 2, 9, 13, 1, GemdosText, 0},
	{SGBUTTON, 0, 0, 46, 9, 7, 1, EjectGemdos, 0},
	{SGBUTTON, 0, 0, 54, 9, 8, 1, BrowseGemdos, 0},
	{SGTEXT, 0, 0, 3, 10, 58, 1, GemdosName, 0},
	{SGCHECKBOX, 0, 0, 8, 12, 42, 1, ConvText, 0},
	{SGCHECKBOX, 0, 0, 8, 13, 42, 1, AfterText, 0},
	{SGTEXT, 0, 0, 8, 15, 31, 1, ProtectText, 0},
	{SGRADIOBUT, 0, 0, 26, 15, 5, 1, HdOff, 0},
	{SGRADIOBUT, 0, 0, 32, 15, 4, 1, HdOn, 0},
	{SGRADIOBUT, 0, 0, 37, 15, 6, 1, HdAuto, 0},
	{SGCHECKBOX, 0, 0, 2, 17, 16, 1, BootText, 0},
	{SGBUTTON, SG_DEFAULT, 0, 22, 20, 20, 1, BackText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
// Each image takes four objects, a label, two buttons and a name, so the eject indices go up in
// steps of four. HD_PROTECT is the first of three radio buttons.
enum {
	EJECT_ACSI = 3, BROWSE_ACSI, EJECT_MASTER = 7, BROWSE_MASTER, EJECT_SLAVE = 11, BROWSE_SLAVE,
	EJECT_GEMDOS = 15, BROWSE_GEMDOS, CONVERSION = 18, AFTER_PARTITIONS, HD_PROTECT = 21, BOOT = 24, HD_BACK
};

// A folder chosen in the file selector, without its file part and its
// trailing separators
bool BrowseFolder(const char *title, char *field, char *display)
{
	// The null argument means that archives cannot be entered here. A cancel returns before the
	// field or the display is touched.
	char *chosen = SDLGui_FileSelect(title, field, nullptr, false);
	if (!chosen)
		return false;
	// The field must have FILE_PATH_MAX bytes, whatever the length of the path in it.
	snprintf(field, FILE_PATH_MAX, "%s", chosen);
	free(chosen);
	// Cutting behind the last separator drops a file name: "/disks/st/a.st" becomes "/disks/st/",
	// and the next call takes off the final separator. A folder that already ends in one loses
	// nothing in the cut.
	if (char *slash = strrchr(field, PATHSEP))
		slash[1] = '\0';
	File_StripTrailingSeparators(field);
	File_ShrinkName(display, field, NAME_WIDTH);
	return true;
}

// The name is taken from Config, but whether it is shown depends on the emulated drive holding a
// disk. Drive 0 is A and any other number reads B's name.
void ShowDriveName(int drive, char *line)
{
	const char *name = drive == 0 ? Config.DiskImage.szDiskAFileName : Config.DiskImage.szDiskBFileName;
	if (EmulationDrives[drive].bDiskInserted)
		File_ShrinkName(line, name, NAME_WIDTH);
	else
		line[0] = '\0';
}

// A null name leaves the line as it was, so the dialog goes on showing the previous image.
void InsertReturned(const char *name, char *line)
{
	if (name)
		File_ShrinkName(line, name, NAME_WIDTH);
}

void BrowseDrive(int drive, char *line)
{
	// The selector opens at the current image, or in the image folder when the drive has no name
	// set.
	const char *current = drive == 0 ? Config.DiskImage.szDiskAFileName : Config.DiskImage.szDiskBFileName;
	// Starts as null because the selector fills it only on OK, and it is freed below.
	char *zip = nullptr;
	char *chosen = SDLGui_FileSelect("Floppy image:", *current ? current : Config.DiskImage.szDiskImageDirectory,
					 &zip, false);
	if (!chosen)
		return;
	// A choice that is not an existing file, such as a bare folder, empties the drive and its
	// line.
	if (File_Exists(chosen)) {
		InsertReturned(Floppy_SetDiskFileName(drive, chosen, zip), line);
	} else {
		Floppy_ClearDiskFileName(drive);
		line[0] = '\0';
	}
	free(chosen);
	free(zip);
}

// An image line that shows its name only while the image is used
void ShowUsed(char *line, bool used, const char *name)
{
	if (used)
		File_ShrinkName(line, name, NAME_WIDTH);
	else
		line[0] = '\0';
}

} // namespace

// Returns the path of the last image created, which the caller must free, or null when none was
// made.
char *DlgNewDisk_Show()
{
	DialogObject *d = NewDiskDialog;
	// Only a suggestion for the file selector, which starts from it each time Create is pressed.
	char *target = File_MakePath(Config.DiskImage.szDiskImageDirectory, "new_disk.st", nullptr);
	if (!target)
		return nullptr;
	SDLGUI_CenterDialog(d);
	snprintf(TrackCount, sizeof(TrackCount), "%i", Tracks);
	char *created = nullptr;
	int result;
	// The dialog stays open after an image is made, so several can be created in one visit.
	do {
		result = SDLGUI_DoDialog(d, nullptr, false);
		// The count stays between 40 and 85: at 41 one more step down is allowed, and at 84 one
		// more step up.
		if (result == TRACKS_DOWN && Tracks > 40)
			Tracks--;
		else if (result == TRACKS_UP && Tracks <= 84)
			Tracks++;
		snprintf(TrackCount, sizeof(TrackCount), "%i", Tracks);
		// In a do-while loop, continue jumps to the condition at the bottom, so Back and a quit
		// still end the loop from here.
		if (result != CREATE_NEW)
			continue;
		char *path = SDLGui_FileSelect("New floppy image:", target, nullptr, true);
		if (!path)
			continue;
		// A folder cannot be written as an image, so the user gets a message and the dialog again.
		if (File_EndsWithSeparator(path) || File_DirExists(path)) {
			Log_AlertDlg(LOG_ERROR, "ERROR: '%s' isn't a file!", path);
			free(path);
			continue;
		}
		// Stays at 9 when none of the four other buttons is selected.
		int sectors = 9;
		// The offset of the button picks the count: offset 3 is object 10, the HD button, and
		// gives 18.
		for (int i : {4, 3, 2, 1}) { // 36, 18, 11, 10: the first Selected of these
			static const int counts[] = {9, 10, 11, 18, 36};
			if (d[SECTORS + i].state & SG_SELECTED) {
				sectors = counts[i];
				break;
			}
		}
		// Two sides is also the result when neither button is selected.
		const int sides = (d[SIDE1].state & SG_SELECTED) ? 1 : 2;
		if (CreateBlankImage_CreateFile(path, Tracks, sectors, sides, Label)) {
			// The path now belongs to created, so the one from an earlier success is freed first.
			// After a failure the new path is freed and the earlier one is kept.
			free(created);
			created = path;
		} else {
			free(path);
		}
	} while (result != NEW_BACK && !Dialog_LoopEnds(result));
	free(target);
	return created;
}

void DlgFloppy_Show()
{
	DialogObject *d = FloppyDialog;
	ConfigFloppy &f = Config.DiskImage;
	SDLGUI_CenterDialog(d);
	ShowDriveName(0, NameA);
	ShowDriveName(1, NameB);
	File_ShrinkName(DirName, f.szDiskImageDirectory, NAME_WIDTH);
	Dialog_SetCheck(d, AUTO_B, f.bAutoInsertDiskB);
	Dialog_SetCheck(d, FAST, f.FastFloppy);
	Dialog_SetCheck(d, ENABLE_A, f.EnableDriveA);
	Dialog_SetCheck(d, ENABLE_B, f.EnableDriveB);
	// The number of heads is shown as a check box: 2 is checked, and any other value is not.
	Dialog_SetCheck(d, DOUBLE_A, f.DriveA_NumberOfHeads == 2);
	Dialog_SetCheck(d, DOUBLE_B, f.DriveB_NumberOfHeads == 2);
	// The stored value is the offset of the button within its group of three: 0 off, 1 on, 2 auto.
	Dialog_SetRadio(d, PROTECT, 3, f.nWriteProtection);

	int result;
	do {
		result = SDLGUI_DoDialog(d, nullptr, false);
		switch (result) {
		case EJECT_A:
		case EJECT_B:
			// Takes effect at once and does not wait for the dialog to close.
			Floppy_ClearDiskFileName(result == EJECT_A ? 0 : 1);
			(result == EJECT_A ? NameA : NameB)[0] = '\0';
			break;
		case BROWSE_A: BrowseDrive(0, NameA); break;
		case BROWSE_B: BrowseDrive(1, NameB); break;
		case BROWSE_DIR: BrowseFolder("Floppy image directory:", f.szDiskImageDirectory, DirName); break;
		case CREATE:
			if (char *path = DlgNewDisk_Show()) {
				SDLGUI_CenterDialog(InsertDialog);
				const int to = SDLGUI_DoDialog(InsertDialog, nullptr, false);
				// Object 2 becomes drive 0 and object 3 drive 1. With any other answer the new
				// image stays on disk but goes into no drive.
				if (to == 2 || to == 3)
					InsertReturned(Floppy_SetDiskFileName(to - 2, path, nullptr),
						       to == 2 ? NameA : NameB);
				// Freed here in every case, as DlgNewDisk_Show gave up ownership of it.
				free(path);
			}
			break;
		default: break;
		}
	} while (result != FLOPPY_BACK && !Dialog_LoopEnds(result));

	// A negative result means no button gave a value, and the old setting is kept.
	if (const int protect = Dialog_GetRadio(d, PROTECT, 3); protect >= 0)
		f.nWriteProtection = protect;
	f.bAutoInsertDiskB = Dialog_GetCheck(d, AUTO_B);
	f.FastFloppy = Dialog_GetCheck(d, FAST);
	f.EnableDriveA = Dialog_GetCheck(d, ENABLE_A);
	f.EnableDriveB = Dialog_GetCheck(d, ENABLE_B);
	f.DriveA_NumberOfHeads = Dialog_GetCheck(d, DOUBLE_A) ? 2 : 1;
	f.DriveB_NumberOfHeads = Dialog_GetCheck(d, DOUBLE_B) ? 2 : 1;
}

void DlgHardDisk_Show()
{
	DialogObject *d = HardDiskDialog;
	ConfigHardDisk &h = Config.HardDisk;
	// A reference to the first ACSI device, so changes made through it go straight into Config.
	// The dialog does not touch the other devices.
	ConfigDiskDevice &acsi = Config.Acsi[0];
	SDLGUI_CenterDialog(d);
	ShowUsed(AcsiName, acsi.bUseDevice, acsi.sDeviceFile);
	ShowUsed(MasterName, h.bUseIdeMasterHardDiskImage, h.szIdeMasterHardDiskImage);
	ShowUsed(SlaveName, h.bUseIdeSlaveHardDiskImage, h.szIdeSlaveHardDiskImage);
	ShowUsed(GemdosName, h.bUseHardDiskDirectory, h.szHardDiskDirectory[0]);
	Dialog_SetCheck(d, CONVERSION, h.bFilenameConversion);
	// The value -1 stands for a GEMDOS drive placed after the partitions.
	Dialog_SetCheck(d, AFTER_PARTITIONS, h.nGemdosDrive == -1);
	Dialog_SetCheck(d, BOOT, h.bBootFromHardDisk);
	Dialog_SetRadio(d, HD_PROTECT, 3, h.nWriteProtection);

	int result;
	do {
		result = SDLGUI_DoDialog(d, nullptr, false);
		switch (result) {
		// Ejecting clears the use flag but leaves the path in Config, so the next browse can start
		// from it. The name line is emptied to match the flag.
		case EJECT_ACSI: acsi.bUseDevice = false; AcsiName[0] = '\0'; break;
		case EJECT_MASTER: h.bUseIdeMasterHardDiskImage = false; MasterName[0] = '\0'; break;
		case EJECT_SLAVE: h.bUseIdeSlaveHardDiskImage = false; SlaveName[0] = '\0'; break;
		case EJECT_GEMDOS: h.bUseHardDiskDirectory = false; GemdosName[0] = '\0'; break;
		case BROWSE_ACSI:
			// The path and its shortened name are updated together by the call; a cancel returns
			// false and leaves the flag alone too.
			if (DlgFileSelect_Browse("ACSI HD image:", AcsiName, acsi.sDeviceFile, NAME_WIDTH, false))
				acsi.bUseDevice = true;
			break;
		case BROWSE_MASTER:
			if (DlgFileSelect_Browse("IDE HD master image:", MasterName, h.szIdeMasterHardDiskImage,
						 NAME_WIDTH, false))
				h.bUseIdeMasterHardDiskImage = true;
			break;
		case BROWSE_SLAVE:
			if (DlgFileSelect_Browse("IDE HD slave image:", SlaveName, h.szIdeSlaveHardDiskImage, NAME_WIDTH,
						 false))
				h.bUseIdeSlaveHardDiskImage = true;
			break;
		case BROWSE_GEMDOS:
			// Uses the folder variant because this drive is a host directory and not an image
			// file.
			if (BrowseFolder("GEMDOS drive directory:", h.szHardDiskDirectory[0], GemdosName))
				h.bUseHardDiskDirectory = true;
			break;
		default: break;
		}
	} while (result != HD_BACK && !Dialog_LoopEnds(result));

	if (const int protect = Dialog_GetRadio(d, HD_PROTECT, 3); protect >= 0)
		h.nWriteProtection = protect;
	h.bBootFromHardDisk = Dialog_GetCheck(d, BOOT);
	h.bFilenameConversion = Dialog_GetCheck(d, CONVERSION);
	// Unchecking the box turns -1 into 0, while any other drive number is kept: a 2 stays 2.
	if (Dialog_GetCheck(d, AFTER_PARTITIONS))
		h.nGemdosDrive = -1;
	else if (h.nGemdosDrive == -1)
		h.nGemdosDrive = 0;
}
