// The floppy drives. Each drive holds its image whole in memory: a sector
// image (ST, MSA, DIM, also gzip-compressed or inside a zip archive) as its
// raw sectors, which the controller reads and writes in place. A changed
// image is written back when it leaves the drive. An image that could never
// be written back (DIM, zip, a file this process may not write, a boot
// sector not to be touched) is write-protected for the guest, so no write is
// accepted only to be lost; so is one that another program (another Dovrin)
// holds the lock of, as it writes the file itself. A write-back never
// replaces a file that another program changed since the drive read it, and
// a write-back that fails or finds such a change saves the changes in a new
// file beside the image or in the user folder, and says where.
#include "storage/floppy.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "configuration.h"
#include "file.h"
#include "log.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "paths.h"
#include "zip.h"
#include "host/hostfs.h"
#include "storage/dim.h"
#include "storage/fdc.h"
#include "storage/gemdos.h"
#include "storage/hdc.h"
#include "storage/ipf.h"
#include "storage/msa.h"
#include "storage/st.h"
#include "storage/stx.h"
#include "video/video.h"

// A program may ask for sectors beyond the image again and again: the lines are throttled.
static Log_Throttle sector_range_lines = {
		"Floppy sector range lines: further reports suppressed until the next reset."};

FloppyDriveImage EmulationDrives[MAX_FLOPPYDRIVES];
int BootDriveNumber = 0;

namespace {

// Extensions tried, in this order, to complete a name without an existing file.
const char *const FloppyCompletionExtensions[] = {".msa", ".st", ".dim", ".ipf", ".raw", ".ctr", ".stx", nullptr};

constexpr int TRANSITION_NONE = 0;
constexpr int TRANSITION_INSERT = 1;
constexpr int TRANSITION_EJECT = 2;
constexpr int TRANSITION_FRAMES = 18; // a phase lasts from frame n to n + 17
constexpr uint16_t BOOT_SECTOR_EXECUTABLE_SUM = 0x1234;
constexpr int SNAPSHOT_NAME_BYTES = 260;

// A drive whose changes could not be saved anywhere at the last eject and
// stayed in it; the next eject, with nothing written since, discards them.
bool UnsavedKept[MAX_FLOPPYDRIVES];
// Drives that the snapshot restore in progress has emptied (and perhaps
// filled with the snapshot's disk).
bool EmptiedByRestore[MAX_FLOPPYDRIVES];

// Whether the drive's image can be written back: worked out at the first
// question after an insertion (-1 until then), since the controller asks at
// every status read and the file's status is not read each time.
int8_t CanBeWrittenBack[MAX_FLOPPYDRIVES] = {-1, -1};

// The file a drive's write-back replaces (the image, or an STX image's
// ".wd1772" file) as it was when the drive read it (none, when it could not
// be read); a write-back that finds it changed leaves it as it is.
HostFsFileState ReadState[MAX_FLOPPYDRIVES];
// The lock of an image that the drive will write back (for an STX image the
// lock of the STX file, which stands for its ".wd1772" file), -1 without;
// LockedOut when another program held it at the insertion.
int ImageLock[MAX_FLOPPYDRIVES] = {-1, -1};
bool LockedOut[MAX_FLOPPYDRIVES];

// The track layout of an MSA image as read, for its write-back.
MsaLayout MsaLayouts[MAX_FLOPPYDRIVES];
bool MsaLayoutKnown[MAX_FLOPPYDRIVES];

// Cleared when a changed image that leaves a drive does not reach its own
// file (saved elsewhere or lost); set again when shut-down begins.
bool AllWrittenBack = true;

char *ConfiguredName(int drive)
{
	return drive == 0 ? Config.DiskImage.szDiskAFileName : Config.DiskImage.szDiskBFileName;
}

char *ConfiguredZipPath(int drive)
{
	return drive == 0 ? Config.DiskImage.szDiskAZipPath : Config.DiskImage.szDiskBZipPath;
}

bool IsNone(const char *name) { return name[0] == '\0' || strcasecmp(name, "none") == 0; }

bool ValidDrive(int drive) { return drive >= 0 && drive < MAX_FLOPPYDRIVES; }

// Two names of one image file (equal, or links to the same file) would let
// each drive write back over the other's changes.
bool SameImage(const char *a, const char *b)
{
	return !IsNone(a) && !IsNone(b) && (strcmp(a, b) == 0 || HostFs_SameFile(a, b));
}

void ReportSameImage() { Log_AlertDlg(LOG_ERROR, "ERROR: Cannot insert same floppy to multiple drives!"); }

// The formats a drive can take in, by the image's name.
enum class ImageFormat { Msa, St, Dim, Ipf, Stx, Zip, Unknown };

ImageFormat FormatOfName(const char *name)
{
	if (MSA_FileNameIsMSA(name, true))
		return ImageFormat::Msa;
	if (ST_FileNameIsST(name, true))
		return ImageFormat::St;
	if (DIM_FileNameIsDIM(name, true))
		return ImageFormat::Dim;
	if (IPF_FileNameIsIPF(name, true))
		return ImageFormat::Ipf;
	if (STX_FileNameIsSTX(name, true))
		return ImageFormat::Stx;
	if (ZIP_FileNameIsZIP(name))
		return ImageFormat::Zip;
	return ImageFormat::Unknown;
}

// Names that the completion list can reach but no reader takes (.raw, .ctr,
// or any other ending) are refused with a message instead of failing later
// without one.
bool ReportUninsertable(const char *name)
{
	const ImageFormat format = FormatOfName(name);
	if (format == ImageFormat::Unknown) {
		Log_AlertDlg(LOG_ERROR,
		             "Image '%s' is not a floppy image format that can be inserted (ST, MSA, DIM, STX or zip).", name);
		return true;
	}
	return false;
}

void ClearDrive(int drive)
{
	FloppyDriveImage &d = EmulationDrives[drive];
	UnsavedKept[drive] = false;
	free(d.pBuffer);
	d.pBuffer = nullptr;
	d.ImageType = FLOPPY_IMAGE_TYPE_NONE;
	d.sFileName[0] = '\0';
	d.nImageBytes = 0;
	d.bDiskInserted = 0;
	d.bContentsChanged = 0;
	d.bOKToSave = 0;
	MsaLayoutKnown[drive] = false;
	CanBeWrittenBack[drive] = -1;
	ReadState[drive] = HostFsFileState{};
	if (ImageLock[drive] >= 0)
		close(ImageLock[drive]);
	ImageLock[drive] = -1;
	LockedOut[drive] = false;
}

// An executable boot sector sums to 0x1234 in big-endian words; otherwise a
// sectors-per-cluster byte of 0 marks images made by tools known to write
// bad boot sectors, and writing into them could damage them further.
bool BootSectorAllowsSave(int drive)
{
	const FloppyDriveImage &d = EmulationDrives[drive];
	if (d.nImageBytes < NUMBYTESPERSECTOR)
		return false;
	if (d.pBuffer[13] != 0)
		return true;
	uint16_t sum = 0;
	for (int i = 0; i < NUMBYTESPERSECTOR; i += 2)
		sum = static_cast<uint16_t>(sum + Memory_LoadBE16(d.pBuffer + i));
	if (sum == BOOT_SECTOR_EXECUTABLE_SUM)
		return true;
	Log_AlertDlg(LOG_WARN,
	             "Disk in drive %c: maybe suffers from the Pacifist/Makedisk bug.\nIf it does not work, please repair "
	             "the disk first!\n",
	             'A' + drive);
	return false;
}

void StartTransition(int drive, int kind)
{
	FloppyDriveImage &d = EmulationDrives[drive];
	const int now = VblCounter;
	if (d.TransitionState1 != TRANSITION_NONE && now <= d.TransitionState1_VBL + TRANSITION_FRAMES - 1) {
		if (d.TransitionState1 == kind) {
			d.TransitionState2 = TRANSITION_NONE;
		} else {
			d.TransitionState2 = kind;
			d.TransitionState2_VBL = d.TransitionState1_VBL + TRANSITION_FRAMES;
		}
		return;
	}
	d.TransitionState1 = kind;
	d.TransitionState1_VBL = now;
	d.TransitionState2 = TRANSITION_NONE;
}

// The formats whose images are written back (an STX image's changes go to
// its ".wd1772" file); the others (DIM, zip, IPF) keep no change.
bool FormatIsWritable(const char *name)
{
	const ImageFormat format = FormatOfName(name);
	return format == ImageFormat::Msa || format == ImageFormat::St || format == ImageFormat::Stx;
}

// The drive's image can take writes that will reach a file at eject: this
// process may replace the file, and no other program holds its lock.
bool ImageCanBeWrittenBack(int drive)
{
	const FloppyDriveImage &d = EmulationDrives[drive];
	if (CanBeWrittenBack[drive] < 0) {
		const bool stx = FormatOfName(d.sFileName) == ImageFormat::Stx;
		CanBeWrittenBack[drive] = !LockedOut[drive] && d.bOKToSave && FormatIsWritable(d.sFileName) &&
		                          (stx ? STX_SaveFileWritable(d.sFileName) : HostFs_MayReplace(d.sFileName));
	}
	return CanBeWrittenBack[drive] == 1;
}

// The file that the drive's write-back replaces: the image itself, or an
// STX image's ".wd1772" file. False when the name has no such file.
bool WriteBackTarget(const char *image, char (&target)[FILE_PATH_MAX])
{
	if (FormatOfName(image) == ImageFormat::Stx)
		return STX_FileNameToSave(image, target, sizeof target);
	return snprintf(target, sizeof target, "%s", image) < static_cast<int>(sizeof target);
}

// Records the write-back's file of `image` as it is now, before the drive
// reads it: a change made while it is read counts as one made later.
void RecordReadState(int drive, const char *image)
{
	char target[FILE_PATH_MAX];
	ReadState[drive] = HostFsFileState{};
	if (WriteBackTarget(image, target))
		HostFs_ReadFileState(target, &ReadState[drive]);
}

// Takes the lock of an image that the drive can write back, for as long as
// it stays in the drive. Another program that holds it (another Dovrin on
// the same image) will write the file itself: the disk is then
// write-protected, with a message.
void LockImage(int drive)
{
	const FloppyDriveImage &d = EmulationDrives[drive];
	if (!ImageCanBeWrittenBack(drive))
		return;
	ImageLock[drive] = HostFs_LockExclusive(d.sFileName);
	if (ImageLock[drive] < 0 && errno == EWOULDBLOCK) {
		LockedOut[drive] = true;
		CanBeWrittenBack[drive] = 0;
		Log_AlertDlg(LOG_ERROR,
		             "Floppy image '%s' is in use by another program: it is write-protected in drive %c:, and "
		             "not written back.",
		             d.sFileName, 'A' + drive);
	}
}

// Writes the drive's image as a file of its own format at `path` (for an
// STX image, its ".wd1772" file of written sectors and tracks).
bool WriteImageTo(int drive, const char *path)
{
	const FloppyDriveImage &d = EmulationDrives[drive];
	if (d.ImageType == FLOPPY_IMAGE_TYPE_STX)
		// its own name: the write-back file beside it; any other: that file
		return path == d.sFileName ? STX_WriteDisk(drive, path) : STX_WriteSaveFile(drive, path);
	if (FormatOfName(path) == ImageFormat::Msa)
		return MSA_WriteDisk(drive, path, d.pBuffer, d.nImageBytes,
		                     MsaLayoutKnown[drive] ? &MsaLayouts[drive] : nullptr);
	return ST_WriteDisk(drive, path, d.pBuffer, d.nImageBytes);
}

// Saves the changes of an image that could not be written back in a new
// file "<name>-unsaved[-n].<ext>" of the same format: beside the image,
// else in the user folder. The name taken is left in `saved`.
bool SaveBesideOrInUserFolder(int drive, char (&saved)[FILE_PATH_MAX])
{
	static const char *const Suffixes[] = {".st.gz", ".msa.gz", ".stx.gz", ".st", ".msa", ".stx"};
	const char *name = EmulationDrives[drive].sFileName;
	const size_t len = strlen(name);
	size_t suffix_len = 0;
	for (const char *suffix : Suffixes) {
		if (File_ExtensionMatches(name, suffix)) {
			suffix_len = strlen(suffix);
			break;
		}
	}
	// An STX image's changes are saved as a ".wd1772" file.
	const char *suffix = EmulationDrives[drive].ImageType == FLOPPY_IMAGE_TYPE_STX ? ".wd1772" : name + len - suffix_len;
	return File_SaveUnsavedCopy(name, len - suffix_len, suffix, [drive](const char *path) { return WriteImageTo(drive, path); },
	                            saved);
}

// Writes the changed image back; false only when its changes could be saved
// nowhere and the disk stays in the drive with them. At shut-down (`last`)
// nothing can stay: what could be saved nowhere is lost, and says so.
bool WriteBack(int drive, bool last)
{
	FloppyDriveImage &d = EmulationDrives[drive];
	if (!d.bContentsChanged)
		return true;
	if (!d.bOKToSave) {
		AllWrittenBack = false;
		Log_AlertDlg(LOG_WARN, "Writing not possible, discarded the contents of floppy image\n '%s'.", d.sFileName);
		return true;
	}
	if (!FormatIsWritable(d.sFileName)) {
		// Only a snapshot of such a disk can bring changes: the guest
		// never writes to it.
		AllWrittenBack = false;
		Log_AlertDlg(LOG_WARN,
		             "Writing of this format failed or not supported, discarded the contents\n of floppy image '%s'.",
		             d.sFileName);
		return true;
	}
	// A name without a write-back file fails in the writer, with its message.
	char target[FILE_PATH_MAX];
	const bool named = WriteBackTarget(d.sFileName, target);
	if (!named)
		snprintf(target, sizeof target, "%s", d.sFileName);
	// The file is replaced only when it is the one the drive read: another
	// program that changed it since (or that holds its lock and writes it
	// itself) keeps its own contents, and the drive's go beside it.
	char why[3 * FILE_PATH_MAX + 128];
	if (LockedOut[drive])
		snprintf(why, sizeof why, "Floppy image '%s' is in use by another program: did not write the changes to it",
		         d.sFileName);
	else if (const std::string link = named ? HostFs_WhyRefused(target, HostFsUse::File) : ""; !link.empty())
		snprintf(why, sizeof why, "Floppy image '%s' was replaced: it %s; did not write the changes through it", target,
		         link.c_str());
	else if (named && HostFs_FileChangedSince(target, ReadState[drive]))
		snprintf(why, sizeof why,
		         "Floppy image '%s' was changed by another program since it was read: did not write the changes "
		         "over it",
		         target);
	else if (WriteImageTo(drive, d.sFileName)) {
		Log_Print(LOG_INFO, "Updated the contents of floppy image '%s'.", target);
		return true;
	} else
		snprintf(why, sizeof why, "Could not write the changes back to floppy image '%s'", target);
	AllWrittenBack = false;
	char saved[FILE_PATH_MAX];
	if (SaveBesideOrInUserFolder(drive, saved)) {
		Log_AlertDlg(LOG_ERROR, "%s.\nThey were saved in '%s'.", why, saved);
		return true;
	}
	if (!last && !UnsavedKept[drive]) {
		UnsavedKept[drive] = true;
		Log_AlertDlg(LOG_ERROR,
		             "%s, nor save them in a new file.\nThe disk stays in drive %c: with its changes; eject it again to "
		             "discard them.",
		             why, 'A' + drive);
		return false;
	}
	// Asked again with nothing written since (the user lets them go), or
	// the program ends.
	Log_AlertDlg(LOG_ERROR, "%s; discarded them.", why);
	return true;
}

// Ejects with write-back; false when the disk had to stay because its
// changes could not be written. Leaves the record cleared otherwise.
bool Eject(int drive, bool *ejected, bool last = false)
{
	FloppyDriveImage &d = EmulationDrives[drive];
	*ejected = false;
	if (d.bDiskInserted) {
		if (!WriteBack(drive, last))
			return false;
		Log_Print(LOG_INFO, "Floppy %c: has been removed from drive.", 'A' + drive);
		StartTransition(drive, TRANSITION_EJECT);
		FDC_DiskEjected(drive);
		*ejected = true;
	}
	if (d.ImageType == FLOPPY_IMAGE_TYPE_IPF)
		IPF_Eject(drive);
	if (d.ImageType == FLOPPY_IMAGE_TYPE_STX)
		STX_Eject(drive);
	ClearDrive(drive);
	return true;
}

// The drive holds raw sectors (ST, MSA, DIM); an STX file is read through
// its own layer, never as sectors.
bool HoldsSectorImage(int drive)
{
	if (!ValidDrive(drive))
		return false;
	const FloppyDriveImage &d = EmulationDrives[drive];
	return d.bDiskInserted && d.pBuffer && d.ImageType != FLOPPY_IMAGE_TYPE_STX &&
	       d.ImageType != FLOPPY_IMAGE_TYPE_IPF;
}

struct Geometry {
	int sectors_per_track;
	int sides;
	int tracks;
};

Geometry GeometryOfDrive(int drive)
{
	const FloppyDriveImage &d = EmulationDrives[drive];
	uint16_t spt = 0, sides = 0;
	Floppy_GuessGeometry(d.pBuffer, d.nImageBytes, &spt, &sides);
	Geometry g{spt, sides, 0};
	if (spt && sides)
		g.tracks = d.nImageBytes / NUMBYTESPERSECTOR / spt / sides;
	return g;
}

// The sector checks shared by reads and writes; the byte offset of the
// first sector, or -1 with a debug line naming the operation.
long SectorOffset(int drive, const char *op, const char *verb, uint16_t sector, uint16_t track, uint16_t side,
                  int16_t *count, int *sectors_per_track, int *sector_size)
{
	const Geometry g = GeometryOfDrive(drive);
	if (*count < 0)
		*count = static_cast<int16_t>(g.sectors_per_track);
	if (sectors_per_track)
		*sectors_per_track = g.sectors_per_track;
	if (sector_size)
		*sector_size = NUMBYTESPERSECTOR;
	if (*count > g.sectors_per_track)
		Log_Throttled(sector_range_lines, LOG_DEBUG, "%s: %s over single track\n", op, verb);
	const char *prep = verb[0] == 'r' ? "from" : "to";
	const char *verb_short = verb[0] == 'r' ? "read" : "write";
	if (side >= g.sides) {
		Log_Throttled(sector_range_lines, LOG_DEBUG,
		              "%s: Program tries to %s %s side %i of a disk image with %i sides!\n", op, verb_short, prep,
		              side + 1, g.sides);
		return -1;
	}
	if (track >= g.tracks) {
		Log_Throttled(sector_range_lines, LOG_DEBUG,
		              "%s: Program tries to %s %s track %i of a disk image with only %i tracks!\n", op, verb_short,
		              prep, track, g.tracks);
		return -1;
	}
	if (sector == 0 || sector > g.sectors_per_track) {
		Log_Throttled(sector_range_lines, LOG_DEBUG,
		              "%s: Program tries to %s %s sector %i of a disk image with %i sectors per track!\n", op,
		              verb_short, prep, sector, g.sectors_per_track);
		return -1;
	}
	return ((static_cast<long>(track) * g.sides + side) * g.sectors_per_track + sector - 1) * NUMBYTESPERSECTOR;
}

} // namespace

// ---------------------------------------------------------------------------
// Start-up, reset, boot drive

void Floppy_Init()
{
	for (int drive = 0; drive < MAX_FLOPPYDRIVES; drive++) {
		ClearDrive(drive);
		EmulationDrives[drive].TransitionState1 = EmulationDrives[drive].TransitionState2 = TRANSITION_NONE;
		if (ConfiguredName(drive)[0])
			Floppy_InsertDiskIntoDrive(drive);
	}
}

void Floppy_UnInit()
{
	// One eject each: changes that cannot be written back go to a new file,
	// and only what can be saved nowhere is lost, with its message.
	AllWrittenBack = true;
	for (int drive = 0; drive < MAX_FLOPPYDRIVES; drive++) {
		bool ejected;
		Eject(drive, &ejected, true);
	}
}

bool Floppy_AllWrittenBack() { return AllWrittenBack; }

void Floppy_Reset()
{
	for (FloppyDriveImage &d : EmulationDrives) {
		d.TransitionState1 = TRANSITION_NONE;
		d.TransitionState2 = TRANSITION_NONE;
	}
}

void Floppy_SetBootDrive()
{
	BootDriveNumber = 0;
	if (!Config.HardDisk.bBootFromHardDisk)
		return;
	if (AcsiActive || Config.HardDisk.bUseIdeMasterHardDiskImage) {
		BootDriveNumber = 2;
		return;
	}
	// Otherwise the first host-folder drive of the GEMDOS drive table
	if (GemdosDrives) {
		for (const auto &drive : *GemdosDrives) {
			if (drive) {
				BootDriveNumber = drive->drive_number;
				return;
			}
		}
	}
}

// ---------------------------------------------------------------------------
// Images of the drives

const char *Floppy_SetDiskFileName(int drive, const char *name, const char *zip_path)
{
	if (!ValidDrive(drive) || !name)
		return nullptr;
	if (IsNone(name))
		return Floppy_ClearDiskFileName(drive);

	char chosen[FILE_PATH_MAX];
	if (File_Exists(name)) {
		if (strlen(name) >= FILE_PATH_MAX) {
			Log_AlertDlg(LOG_ERROR, "Image name '%s' is too long.", name);
			return nullptr;
		}
		snprintf(chosen, sizeof chosen, "%s", name);
	} else {
		char *completed = File_FindPossibleExtFileName(name, FloppyCompletionExtensions);
		if (!completed) {
			Log_AlertDlg(LOG_INFO, "Image '%s' not found", name);
			return nullptr;
		}
		const bool fits = strlen(completed) < FILE_PATH_MAX;
		if (fits)
			snprintf(chosen, sizeof chosen, "%s", completed);
		free(completed);
		if (!fits) {
			Log_AlertDlg(LOG_ERROR, "Image name '%s' is too long.", name);
			return nullptr;
		}
	}
	if (ReportUninsertable(chosen))
		return nullptr;

	if (drive == 1 && SameImage(chosen, Config.DiskImage.szDiskAFileName)) {
		ReportSameImage();
		return nullptr;
	}
	if (drive == 0) {
		if (Config.DiskImage.bAutoInsertDiskB) {
			// GAME_A.ST in A offers GAME_B.ST to B when that file exists.
			char dir[FILE_PATH_MAX], base[FILE_PATH_MAX], ext[FILE_PATH_MAX];
			File_SplitPath(chosen, dir, base, ext);
			const size_t len = strlen(base);
			if (len > 0 && (base[len - 1] == 'A' || base[len - 1] == 'a')) {
				base[len - 1]++;
				char *other = File_MakePath(dir, base, ext);
				if (other) {
					if (File_Exists(other))
						Floppy_SetDiskFileName(1, other, zip_path);
					free(other);
				}
			}
		}
		if (SameImage(chosen, Config.DiskImage.szDiskBFileName)) {
			ReportSameImage();
			return nullptr;
		}
	}

	char *zip = ConfiguredZipPath(drive);
	snprintf(zip, FILE_PATH_MAX, "%s", zip_path ? zip_path : "");
	char *stored = ConfiguredName(drive);
	snprintf(stored, FILE_PATH_MAX, "%s", chosen);
	return stored;
}

const char *Floppy_ClearDiskFileName(int drive)
{
	if (!ValidDrive(drive))
		return nullptr;
	ConfiguredZipPath(drive)[0] = '\0';
	char *name = ConfiguredName(drive);
	name[0] = '\0';
	return name;
}

bool Floppy_InsertDiskIntoDrive(int drive)
{
	if (!ValidDrive(drive))
		return false;
	bool ejected;
	if (!Eject(drive, &ejected))
		return false;

	const char *name = ConfiguredName(drive);
	if (name[0] == '\0')
		return true;
	if (!File_Exists(name)) {
		Log_AlertDlg(LOG_INFO, "Image '%s' not found", name);
		return false;
	}
	// A name in the guest's folder that now leads out of it is not read:
	// the guest may have put a link there.
	if (const std::string why = HostFs_WhyRefused(name, HostFsUse::File); !why.empty()) {
		Log_AlertDlg(LOG_ERROR, "Image '%s' is not inserted: it %s.", name, why.c_str());
		return false;
	}
	// The names were set apart when chosen; a configuration file, or a link
	// made since, can still name the other drive's image.
	const FloppyDriveImage &other = EmulationDrives[1 - drive];
	if (other.bDiskInserted && SameImage(name, other.sFileName)) {
		ReportSameImage();
		return false;
	}

	RecordReadState(drive, name);
	long size = 0;
	MsaLayout layout{};
	int32_t type = FLOPPY_IMAGE_TYPE_NONE;
	uint8_t *buffer = nullptr;
	switch (FormatOfName(name)) {
	case ImageFormat::Msa:
		buffer = MSA_ReadDisk(drive, name, &size, &type, &layout);
		break;
	case ImageFormat::St:
		buffer = ST_ReadDisk(drive, name, &size, &type);
		break;
	case ImageFormat::Dim:
		buffer = DIM_ReadDisk(drive, name, &size, &type);
		break;
	case ImageFormat::Ipf:
		buffer = IPF_ReadDisk(drive, name, &size, &type);
		break;
	case ImageFormat::Stx:
		buffer = STX_ReadDisk(drive, name, &size, &type);
		break;
	case ImageFormat::Zip:
		buffer = ZIP_ReadDisk(drive, name, ConfiguredZipPath(drive), &size, &type);
		break;
	default:
		ReportUninsertable(name);
		return false;
	}
	// The readers say why they refuse an image; what they read whole but
	// the drive cannot take is told here.
	if (buffer && type != FLOPPY_IMAGE_TYPE_NONE && size <= 0)
		Log_AlertDlg(LOG_ERROR, "Image '%s' holds no sectors and cannot be inserted.", name);
	if (!buffer || type == FLOPPY_IMAGE_TYPE_NONE || size <= 0 || size > INT32_MAX) {
		free(buffer);
		return false;
	}
	if (type == FLOPPY_IMAGE_TYPE_STX && !STX_Insert(drive, name, buffer, size)) {
		free(buffer);
		return false;
	}
	if (type == FLOPPY_IMAGE_TYPE_IPF && !IPF_Insert(drive, buffer, size)) {
		free(buffer);
		return false;
	}

	FloppyDriveImage &d = EmulationDrives[drive];
	snprintf(d.sFileName, sizeof d.sFileName, "%s", name);
	d.ImageType = type;
	d.pBuffer = buffer;
	d.nImageBytes = static_cast<int32_t>(size);
	d.bDiskInserted = 1;
	d.bContentsChanged = 0;
	MsaLayoutKnown[drive] = type == FLOPPY_IMAGE_TYPE_MSA && FormatOfName(name) == ImageFormat::Msa;
	MsaLayouts[drive] = layout;
	// A damaged MSA image holds made-up bytes where its damage is, and one
	// whose file goes on past its header's tracks lacks the rest: written
	// back, it would replace the file's own bytes.
	d.bOKToSave = (type == FLOPPY_IMAGE_TYPE_ST || type == FLOPPY_IMAGE_TYPE_MSA || type == FLOPPY_IMAGE_TYPE_DIM)
	                  ? BootSectorAllowsSave(drive) && !(MsaLayoutKnown[drive] && layout.damaged)
	                  : type == FLOPPY_IMAGE_TYPE_STX;
	CanBeWrittenBack[drive] = -1; // from the flags just set
	LockImage(drive);

	StartTransition(drive, TRANSITION_INSERT);
	FDC_DiskInserted(drive);
	Log_Print(LOG_INFO, "Inserted disk '%s' to drive %c:.", name, 'A' + drive);
	return true;
}

bool Floppy_EjectDiskFromDrive(int drive)
{
	if (!ValidDrive(drive))
		return false;
	bool ejected = false;
	Eject(drive, &ejected);
	return ejected;
}

uint8_t *Floppy_ReadImageFile(const char *name, long *size)
{
	uint8_t *file = File_ReadAll(name, size, nullptr);
	if (file)
		return file;
	const long on_disk = File_GetSize(name);
	if (on_disk > static_cast<long>(FILE_UNPACKED_MAX))
		Log_AlertDlg(LOG_ERROR, "Image '%s' is larger than %zu bytes: no floppy image is that big.", name,
		             FILE_UNPACKED_MAX);
	else
		Log_AlertDlg(LOG_ERROR, "Image '%s' could not be read: it is damaged or unpacks to more than %zu bytes.",
		             name, FILE_UNPACKED_MAX);
	return nullptr;
}

// ---------------------------------------------------------------------------
// Write protection

bool Floppy_IsWriteProtected(int drive)
{
	if (Config.DiskImage.nWriteProtection == 1)
		return true;
	// Whatever the setting, a disk whose writes would be lost at eject
	// shows its write-protect tab to the guest.
	if (ValidDrive(drive) && EmulationDrives[drive].bDiskInserted && !ImageCanBeWrittenBack(drive))
		return true;
	if (Config.DiskImage.nWriteProtection == 0)
		return false;
	// Auto: protected when this process may not write the image file.
	return !ValidDrive(drive) || !HostFs_MayWrite(EmulationDrives[drive].sFileName);
}

int Floppy_TransitionWriteProtect(int drive)
{
	if (!ValidDrive(drive))
		return 0;
	FloppyDriveImage &d = EmulationDrives[drive];
	const int now = VblCounter;
	int result = 0;
	if (d.TransitionState1 != TRANSITION_NONE) {
		if (now <= d.TransitionState1_VBL + TRANSITION_FRAMES - 1)
			result = d.TransitionState1 == TRANSITION_EJECT ? 1 : 0;
		else
			d.TransitionState1 = TRANSITION_NONE;
	}
	if (d.TransitionState2 != TRANSITION_NONE && d.TransitionState2_VBL <= now) {
		if (now <= d.TransitionState2_VBL + TRANSITION_FRAMES - 1)
			result = d.TransitionState2 == TRANSITION_EJECT ? 1 : 0;
		else
			d.TransitionState2 = TRANSITION_NONE;
	}
	return result;
}

// ---------------------------------------------------------------------------
// Geometry and sectors

void Floppy_GuessGeometry(const uint8_t *image, long image_size, uint16_t *sectors_per_track, uint16_t *sides)
{
	auto word_at = [&](int offset) -> uint16_t {
		return image && image_size >= offset + 2 ? static_cast<uint16_t>(image[offset] | image[offset + 1] << 8) : 0;
	};
	uint16_t spt = word_at(24);
	uint16_t heads = word_at(26);
	const long total = word_at(19);
	const long sectors = image_size / NUMBYTESPERSECTOR;
	if (total != sectors) {
		// The boot sector does not describe this image: judge by its size,
		// 80 to 84 tracks of 9 to 12 sectors.
		heads = image_size < 512000 ? 1 : 2;
		for (uint16_t s = 9; s <= 12; s++) {
			bool match = false;
			for (long t = 80; t <= 84; t++)
				match = match || sectors == s * heads * t;
			if (match) {
				spt = s;
				break;
			}
		}
	}
	if (sectors_per_track)
		*sectors_per_track = spt;
	if (sides)
		*sides = heads;
}

bool Floppy_ReadSectors(int drive, uint8_t **buffer, uint16_t sector, uint16_t track, uint16_t side, int16_t count,
                        int *sectors_per_track, int *sector_size)
{
	if (!HoldsSectorImage(drive))
		return false;
	const long offset = SectorOffset(drive, "Floppy_ReadSectors", "reading", sector, track, side, &count,
	                                 sectors_per_track, sector_size);
	if (offset < 0 || offset + static_cast<long>(count) * NUMBYTESPERSECTOR > EmulationDrives[drive].nImageBytes)
		return false;
	*buffer = EmulationDrives[drive].pBuffer + offset;
	return true;
}

bool Floppy_WriteSectors(int drive, const uint8_t *buffer, uint16_t sector, uint16_t track, uint16_t side,
                         int16_t count, int *sectors_per_track, int *sector_size)
{
	if (!HoldsSectorImage(drive) || Floppy_IsWriteProtected(drive))
		return false;
	const long offset = SectorOffset(drive, "Floppy_WriteSectors", "writing", sector, track, side, &count,
	                                 sectors_per_track, sector_size);
	if (offset < 0)
		return false;
	FloppyDriveImage &d = EmulationDrives[drive];
	long bytes = static_cast<long>(count) * NUMBYTESPERSECTOR;
	if (offset + bytes > d.nImageBytes)
		bytes = d.nImageBytes - offset; // never past the image's end
	memcpy(d.pBuffer + offset, buffer, static_cast<size_t>(bytes));
	d.bContentsChanged = 1;
	UnsavedKept[drive] = false;
	return true;
}

// ---------------------------------------------------------------------------
// Snapshot

void Floppy_MemorySnapShot_Capture(bool save)
{
	if (save) {
		for (const FloppyDriveImage &d : EmulationDrives) {
			MemorySnapShot_PutU32(static_cast<uint32_t>(d.ImageType));
			MemorySnapShot_PutU8(d.bDiskInserted);
			MemorySnapShot_PutU32(static_cast<uint32_t>(d.nImageBytes));
			if (d.bDiskInserted)
				MemorySnapShot_Transfer(d.pBuffer, d.nImageBytes);
			char name[SNAPSHOT_NAME_BYTES] = {};
			snprintf(name, sizeof name, "%s", d.sFileName);
			MemorySnapShot_Transfer(name, sizeof name);
			MemorySnapShot_PutU8(d.bContentsChanged);
			MemorySnapShot_PutU8(d.bOKToSave);
			MemorySnapShot_PutU32(static_cast<uint32_t>(d.TransitionState1));
			MemorySnapShot_PutU32(static_cast<uint32_t>(d.TransitionState1_VBL));
			MemorySnapShot_PutU32(static_cast<uint32_t>(d.TransitionState2));
			MemorySnapShot_PutU32(static_cast<uint32_t>(d.TransitionState2_VBL));
		}
		return;
	}

	for (bool &emptied : EmptiedByRestore)
		emptied = false;
	for (int drive = 0; drive < MAX_FLOPPYDRIVES; drive++) {
		Floppy_EjectDiskFromDrive(drive);
		if (EmulationDrives[drive].bDiskInserted) {
			// Its changes could not be written back: the disk stays, and
			// the restore is given up rather than drop them.
			MemorySnapShot_MarkFailed();
			return;
		}
		EmptiedByRestore[drive] = true;
	}
	for (int drive = 0; drive < MAX_FLOPPYDRIVES; drive++) {
		FloppyDriveImage &d = EmulationDrives[drive];
		ClearDrive(drive);
		const int32_t type = static_cast<int32_t>(MemorySnapShot_GetU32());
		const uint8_t inserted = MemorySnapShot_GetU8();
		const int32_t size = static_cast<int32_t>(MemorySnapShot_GetU32());
		const bool size_ok = size >= 0 && static_cast<uint64_t>(size) <= FILE_UNPACKED_MAX;
		uint8_t *buffer = nullptr;
		if (inserted && size_ok) {
			buffer = static_cast<uint8_t *>(malloc(size > 0 ? static_cast<size_t>(size) : 1));
			if (buffer) {
				MemorySnapShot_Transfer(buffer, size);
			} else {
				perror("Floppy_MemorySnapShot_Capture");
				MemorySnapShot_Skip(size);
			}
		}
		char name[SNAPSHOT_NAME_BYTES];
		MemorySnapShot_Transfer(name, sizeof name);
		const uint8_t changed = MemorySnapShot_GetU8();
		const uint8_t ok_to_save = MemorySnapShot_GetU8();
		const int32_t t1 = static_cast<int32_t>(MemorySnapShot_GetU32());
		const int32_t t1_vbl = static_cast<int32_t>(MemorySnapShot_GetU32());
		const int32_t t2 = static_cast<int32_t>(MemorySnapShot_GetU32());
		const int32_t t2_vbl = static_cast<int32_t>(MemorySnapShot_GetU32());

		// A short read (a cut snapshot) leaves a half image: never inserted.
		const bool valid = !MemorySnapShot_HasFailed() && type >= FLOPPY_IMAGE_TYPE_NONE && type <= FLOPPY_IMAGE_TYPE_STX && inserted <= 1 &&
		                   size_ok && memchr(name, '\0', sizeof name) && changed <= 1 && ok_to_save <= 1 &&
		                   t1 >= TRANSITION_NONE && t1 <= TRANSITION_EJECT && t2 >= TRANSITION_NONE &&
		                   t2 <= TRANSITION_EJECT && (!inserted || type != FLOPPY_IMAGE_TYPE_NONE);
		if (!valid) {
			free(buffer);
			MemorySnapShot_MarkFailed();
			return;
		}
		d.TransitionState1 = t1;
		d.TransitionState1_VBL = t1_vbl;
		d.TransitionState2 = t2;
		d.TransitionState2_VBL = t2_vbl;
		if (!inserted || !buffer)
			continue;
		d.ImageType = type;
		d.pBuffer = buffer;
		d.nImageBytes = size;
		d.bDiskInserted = 1;
		snprintf(d.sFileName, sizeof d.sFileName, "%s", name);
		// The snapshot names the file it came from, but only the user
		// chooses which file a write-back replaces: a disk that is not the
		// one configured for this drive plays on and is never written.
		const bool configured = name[0] != '\0' && strcmp(name, ConfiguredName(drive)) == 0;
		if (!configured)
			Log_AlertDlg(LOG_WARN,
			             "Floppy image '%s' of the memory state is not the disk configured for drive %c:; "
			             "it stays in the drive but is never written back.",
			             name, 'A' + drive);
		d.bContentsChanged = configured ? changed : 0;
		d.bOKToSave = configured ? ok_to_save : 0;
		// Its write-back replaces the file as it is now, which the restore's
		// eject has just written.
		RecordReadState(drive, d.sFileName);
		LockImage(drive);
		FDC_DiskInserted(drive);
	}
}

void Floppy_MemorySnapShot_EndRestore(bool failed)
{
	for (int drive = 0; drive < MAX_FLOPPYDRIVES; drive++) {
		if (!EmptiedByRestore[drive])
			continue;
		EmptiedByRestore[drive] = false;
		if (!failed)
			continue;
		// What the snapshot put into the drive leaves it unwritten; the
		// drive then takes its configured disk, which the restore had
		// written back and ejected.
		EmulationDrives[drive].bContentsChanged = 0;
		Floppy_EjectDiskFromDrive(drive);
		if (ConfiguredName(drive)[0] != '\0')
			Floppy_InsertDiskIntoDrive(drive);
	}
}
