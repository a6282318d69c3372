// ACSI hard disks: the command collector behind 0xFF8604 in hard-disk mode and
// the SCSI command set that Atari hard-disk drivers use, run against image
// files of 512-byte blocks.

#include "storage/hdc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "configuration.h"
#include "file.h"
#include "host/hostfs.h"
#include "log.h"
#include "main.h"
#include "memory.h"
#include "stmemory.h"
#include "storage/fdc.h"
#include "tos.h"
#include "video/statusbar.h"

// The guest's hard disk commands may fail the same way again and again: their lines are throttled.
static Log_Throttle hdc_lines = {"HDC lines: further reports suppressed until the next reset."};

bool AcsiActive = false;
int AcsiPartitionCount = 0;

namespace {

constexpr int ACSI_TARGETS = 8;
constexpr uint32_t BLOCK_SIZE = 512;

struct AcsiTarget {
	bool present;      // an image is open for this target
	bool read_only;    // the host refused writing: WRITE fails
	FILE *image;
	uint32_t lba;      // last block address of READ, WRITE or SEEK
	bool lba_valid;    // the LBA belongs to the sense data
	uint8_t sense;     // additional sense code of the last error
	uint32_t size;     // image size in blocks
};

struct AcsiCommand {
	int target;              // bits 5-7 of the first byte
	int byte_count;          // command bytes received so far
	uint8_t command[16];     // byte 0 is the opcode
	uint8_t opcode;
	bool dma_error;          // a transfer to or from emulated RAM was refused
	uint16_t status;         // 0 good, 2 check condition, 0xFF after START STOP UNIT
	std::vector<uint8_t> reply;
	uint32_t reply_length;   // bytes to copy into RAM after the command
	char text[80];
};

AcsiTarget Targets[ACSI_TARGETS];
AcsiCommand Cmd;

// Sense codes
constexpr uint8_t SENSE_OK = 0x00;
constexpr uint8_t SENSE_READ_SHORT = 0x01;
constexpr uint8_t SENSE_WRITE_SHORT = 0x03;
constexpr uint8_t SENSE_BAD_OPCODE = 0x20;
constexpr uint8_t SENSE_BAD_LBA = 0x21;
constexpr uint8_t SENSE_BAD_MODE_SENSE = 0x24;
constexpr uint8_t SENSE_BAD_LUN = 0x25;

constexpr uint8_t STATUS_GOOD = 0;
constexpr uint8_t STATUS_CHECK = 2;

uint8_t SenseKey(uint8_t sense)
{
	switch (sense) {
	case SENSE_OK: return 0;
	case SENSE_BAD_OPCODE:
	case SENSE_BAD_LBA:
	case SENSE_BAD_MODE_SENSE:
	case SENSE_BAD_LUN: return 5;
	default: return 4;
	}
}

constexpr char InquiryData[36 + 1] = "\x00\x00\x01\x00\x1F\x00\x00\x00"
                                     "Dovrin  "
                                     "EmulatedHarddisk"
                                     "0180";

uint32_t LoadLE32(const uint8_t *p) { return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24; }

bool IsFalconMachine() { return Config.System.nModelType == MACHINE_FALCON; }

AcsiTarget &Current() { return Targets[Cmd.target]; }

bool IsTenByte() { return Cmd.opcode >= 0x20; }

uint32_t CommandLba()
{
	const uint8_t *c = Cmd.command;
	if (!IsTenByte())
		return static_cast<uint32_t>((c[1] & 0x1F) << 16 | c[2] << 8 | c[3]);
	return static_cast<uint32_t>(c[2]) << 24 | c[3] << 16 | c[4] << 8 | c[5];
}

uint32_t CommandCount() { return IsTenByte() ? static_cast<uint32_t>(Cmd.command[7] << 8 | Cmd.command[8]) : Cmd.command[4]; }
int CommandLun() { return Cmd.command[1] >> 5; }
uint8_t CommandControl() { return IsTenByte() ? Cmd.command[9] : Cmd.command[5]; }

const char *CommandText()
{
	snprintf(Cmd.text, sizeof(Cmd.text), "t=%i, lun=%i, opc=%i, cnt=0x%x, ctrl=0x%x", Cmd.target, CommandLun(),
	         Cmd.opcode, CommandCount(), CommandControl());
	return Cmd.text;
}

uint8_t *ReplyBuffer(uint32_t length)
{
	if (Cmd.reply.size() < length)
		Cmd.reply.resize(length);
	std::fill_n(Cmd.reply.begin(), length, 0);
	Cmd.reply_length = length;
	return Cmd.reply.data();
}

void Succeed(AcsiTarget &t)
{
	Cmd.status = STATUS_GOOD;
	t.sense = SENSE_OK;
}

void Fail(AcsiTarget &t, uint8_t sense)
{
	Cmd.status = STATUS_CHECK;
	t.sense = sense;
}

// Block transfers; they return the whole blocks moved.
uint32_t ReadBlocks(FILE *image, uint32_t lba, uint32_t count, uint8_t *dest)
{
	return static_cast<uint32_t>(
	    HDC_ImageTransfer(image, int64_t{lba} * BLOCK_SIZE, dest, size_t{count} * BLOCK_SIZE, false) / BLOCK_SIZE);
}

uint32_t WriteBlocks(FILE *image, uint32_t lba, uint32_t count, uint8_t *source)
{
	return static_cast<uint32_t>(
	    HDC_ImageTransfer(image, int64_t{lba} * BLOCK_SIZE, source, size_t{count} * BLOCK_SIZE, true) / BLOCK_SIZE);
}

void RequestSense(AcsiTarget &t)
{
	LOG_TRACE(TRACE_SCSI_CMD, "HDC: REQUEST SENSE (%s).\n", CommandText());
	const uint32_t n = Cmd.command[4];
	if ((n >= 1 && n <= 3) || n > 22)
		Log_Throttled(hdc_lines, LOG_WARN, "HDC: *** Strange REQUEST SENSE ***!\n");
	const uint32_t length = n == 0 ? 4 : std::min<uint32_t>(n, 22);
	uint8_t sense[22] = {};
	const uint8_t lba_hi = t.lba_valid ? static_cast<uint8_t>(t.lba >> 16) : 0;
	const uint8_t lba_mid = t.lba_valid ? static_cast<uint8_t>(t.lba >> 8) : 0;
	const uint8_t lba_lo = t.lba_valid ? static_cast<uint8_t>(t.lba) : 0;
	if (length <= 4) {
		sense[0] = static_cast<uint8_t>(t.sense | (t.lba_valid ? 0x80 : 0));
		sense[1] = lba_hi;
		sense[2] = lba_mid;
		sense[3] = lba_lo;
	} else {
		sense[0] = t.lba_valid ? 0xF0 : 0x70;
		sense[2] = SenseKey(t.sense);
		sense[4] = lba_hi;
		sense[5] = lba_mid;
		sense[6] = lba_lo;
		sense[7] = 14;
		sense[12] = t.sense;
		sense[19] = static_cast<uint8_t>(t.lba >> 16);
		sense[20] = static_cast<uint8_t>(t.lba >> 8);
		sense[21] = static_cast<uint8_t>(t.lba);
	}
	std::memcpy(ReplyBuffer(length), sense, length);
	Cmd.status = STATUS_GOOD;
}

void Inquiry(AcsiTarget &t)
{
	LOG_TRACE(TRACE_SCSI_CMD, "HDC: INQUIRY (%s)", CommandText());
	const uint32_t length = Cmd.command[4];
	uint8_t *reply = ReplyBuffer(length);
	std::memcpy(reply, InquiryData, std::min<uint32_t>(length, 36));
	if (length > 0 && CommandLun() != 0)
		reply[0] = 0x7F;
	if (length > 4)
		reply[4] = static_cast<uint8_t>(std::min<uint32_t>(length, 36) - 5);
	Succeed(t);
	t.lba_valid = false;
}

void ModeSense(AcsiTarget &t)
{
	LOG_TRACE(TRACE_SCSI_CMD, "HDC: MODE SENSE (%s).\n", CommandText());
	t.lba_valid = false;
	if (Cmd.command[2] != 0 || Cmd.command[4] != 16) {
		Log_Throttled(hdc_lines, LOG_TODO, "HDC: Unsupported MODE SENSE command\n");
		Fail(t, SENSE_BAD_MODE_SENSE);
		return;
	}
	// A header and one block descriptor of 512-byte blocks
	uint8_t *reply = ReplyBuffer(16);
	reply[3] = 8;
	reply[5] = static_cast<uint8_t>(t.size >> 16);
	reply[6] = static_cast<uint8_t>(t.size >> 8);
	reply[7] = static_cast<uint8_t>(t.size);
	reply[10] = 0x02;
	Succeed(t);
}

void ReadCapacity(AcsiTarget &t)
{
	LOG_TRACE(TRACE_SCSI_CMD, "HDC: READ CAPACITY (%s)\n", CommandText());
	uint8_t *reply = ReplyBuffer(8);
	Memory_StoreBE32(reply, t.size - 1);
	Memory_StoreBE32(reply + 4, BLOCK_SIZE);
	Succeed(t);
	t.lba_valid = false;
}

void ReadSectors(AcsiTarget &t)
{
	t.lba = CommandLba();
	t.lba_valid = true;
	const uint32_t count = CommandCount();
	LOG_TRACE(TRACE_SCSI_CMD, "HDC: READ SECTOR (%s) with LBA 0x%x", CommandText(), t.lba);
	if (t.lba >= t.size) {
		Fail(t, SENSE_BAD_LBA);
	} else if (count <= t.size - t.lba && ReadBlocks(t.image, t.lba, count, ReplyBuffer(count * BLOCK_SIZE)) == count) {
		Succeed(t);
	} else {
		// Blocks past the end are a short read, which copies nothing into RAM.
		Cmd.reply_length = 0;
		Fail(t, SENSE_READ_SHORT);
	}
	LOG_TRACE(TRACE_SCSI_CMD, " -> %s (%d)\n", Cmd.status == STATUS_GOOD ? "OK" : "ERROR", t.sense);
}

void WriteSectors(AcsiTarget &t)
{
	const uint32_t address = FDC_GetDmaAddress();
	t.lba = CommandLba();
	t.lba_valid = true;
	const uint32_t count = CommandCount();
	LOG_TRACE(TRACE_SCSI_CMD, "HDC: WRITE SECTOR (%s) with LBA 0x%x from 0x%x", CommandText(), t.lba, address);
	if (t.lba >= t.size) {
		Fail(t, SENSE_BAD_LBA);
	} else {
		const uint32_t bytes = count * BLOCK_SIZE;
		uint32_t written = 0;
		if (!STMemory_CheckRegion(address, bytes, BANK_RAM)) {
			Log_Throttled(hdc_lines, LOG_WARN, "HDC sector write uses invalid RAM range 0x%x+%i\n", address, bytes);
			Cmd.dma_error = true;
		} else if (!t.read_only) {
			// Blocks past the end of the image are refused, never appended.
			const uint32_t inside = std::min(count, t.size - t.lba);
			written = WriteBlocks(t.image, t.lba, inside, STMemory_AddrToHostPtr(address));
		}
		if (written == count)
			Succeed(t);
		else
			Fail(t, SENSE_WRITE_SHORT);
		FDC_SetDmaAddress(address + written * BLOCK_SIZE);
	}
	LOG_TRACE(TRACE_SCSI_CMD, " -> %s (%d)\n", Cmd.status == STATUS_GOOD ? "OK" : "ERROR", t.sense);
}

void Seek(AcsiTarget &t)
{
	t.lba = CommandLba();
	t.lba_valid = true;
	LOG_TRACE(TRACE_SCSI_CMD, "HDC: SEEK (%s), LBA=%i", CommandText(), static_cast<int>(t.lba));
	if (t.lba < t.size) {
		Succeed(t);
		LOG_TRACE(TRACE_SCSI_CMD, " -> OK\n");
	} else {
		Fail(t, SENSE_BAD_LBA);
		LOG_TRACE(TRACE_SCSI_CMD, " -> ERROR\n");
	}
}

void RunCommand()
{
	AcsiTarget &t = Current();
	switch (Cmd.opcode) {
	case 0x00:
		LOG_TRACE(TRACE_SCSI_CMD, "HDC: TEST UNIT READY (%s).\n", CommandText());
		Cmd.status = STATUS_GOOD;
		break;
	case 0x03: RequestSense(t); break;
	case 0x04:
		LOG_TRACE(TRACE_SCSI_CMD, "HDC: FORMAT DRIVE (%s).\n", CommandText());
		Succeed(t);
		t.lba_valid = false;
		break;
	case 0x08:
	case 0x28: ReadSectors(t); break;
	case 0x0A:
	case 0x2A: WriteSectors(t); break;
	case 0x0B: Seek(t); break;
	case 0x12: Inquiry(t); break;
	case 0x15:
		LOG_TRACE(TRACE_SCSI_CMD, "HDC: MODE SELECT (%s) TODO!\n", CommandText());
		Succeed(t);
		t.lba_valid = false;
		break;
	case 0x1A: ModeSense(t); break;
	case 0x1B:
		LOG_TRACE(TRACE_SCSI_CMD, "HDC: SHIP (%s).\n", CommandText());
		Cmd.status = 0xFF;
		break;
	case 0x25: ReadCapacity(t); break;
	default:
		LOG_TRACE(TRACE_SCSI_CMD, "HDC: Unsupported command (%s)!\n", CommandText());
		Fail(t, SENSE_BAD_OPCODE);
		t.lba_valid = false;
		break;
	}
	Statusbar_EnableHDLed(LED_STATE_ON);
}

// A present target tells the host that a status is ready.
void Interrupt()
{
	FDC_SetDmaStatusError(Cmd.dma_error);
	FDC_RaiseIrq(FDC_IRQ_SOURCE_HDC);
}

void CompleteCommand()
{
	AcsiTarget &t = Current();
	if (CommandLun() != 0 && Cmd.opcode != 0x12) {
		Log_Throttled(hdc_lines, LOG_WARN, "HDC: Access to non-existing LUN. Command = 0x%02x\n", Cmd.opcode);
		t.sense = SENSE_BAD_LUN;
		if (Cmd.opcode != 0x03) {
			Cmd.byte_count = 0;
			Cmd.status = STATUS_CHECK;
			Interrupt();
			return;
		}
	}
	RunCommand();
	Cmd.byte_count = 0;
	if (Cmd.reply_length > 0) {
		const uint32_t address = FDC_GetDmaAddress();
		if (Cmd.status == STATUS_GOOD &&
		    !STMemory_CopyChecked(address, Cmd.reply.data(), Cmd.reply_length, "ACSI DMA")) {
			Cmd.dma_error = true;
			Cmd.status = STATUS_CHECK;
		}
		FDC_SetDmaAddress(address + Cmd.reply_length);
		Cmd.reply_length = 0;
	}
	Interrupt();
}

void CloseTarget(AcsiTarget &t)
{
	HDC_CloseImage(t.image);
	t = AcsiTarget{};
}

// The hard-disk images open in this program (ACSI and IDE), by name: one
// file serves one drive only, or each would write over the other's blocks.
struct OpenImage {
	FILE *file;
	std::string path;
	bool write_refused; // a write the host refused was said
};
std::vector<OpenImage> OpenImages;

// A write the host refused (a full disk, a failing device): the guest gets
// its error from the drive, and the user is told once per image, with the
// host's reason, now and at the end of the run, which then fails: the
// image lacks what the guest wrote, and its file system may be damaged.
void NoteRefusedWrite(FILE *image, int error)
{
	const auto open = std::find_if(OpenImages.begin(), OpenImages.end(),
	                               [image](const OpenImage &o) { return o.file == image; });
	if (open == OpenImages.end() || open->write_refused)
		return;
	open->write_refused = true;
	const std::string reason = strerror(error); // kept across the alert, which may show a dialog
	Log_AlertDlg(LOG_ERROR, "Writing hard disk image '%s' failed (%s): the guest got an error, the image lacks what it wrote.",
	             open->path.c_str(), reason.c_str());
	Main_NoteNotSaved("The hard disk image '" + open->path + "' could not be written whole: it lacks writes the host refused (" +
	                  reason + ").");
}

bool AlreadyAttached(const char *path)
{
	return std::any_of(OpenImages.begin(), OpenImages.end(), [path](const OpenImage &open) {
		return open.path == path || HostFs_SameFile(open.path.c_str(), path);
	});
}

FILE *OpenImageFile(const char *path, bool writable)
{
	const int fd = HostFs_OpenRegular(path, writable);
	FILE *fp = fd >= 0 ? fdopen(fd, writable ? "rb+" : "rb") : nullptr;
	if (!fp && fd >= 0)
		close(fd);
	return fp;
}

} // namespace

// ---------------------------------------------------------------------------
// Image helpers

size_t HDC_ImageTransfer(FILE *image, int64_t offset, uint8_t *data, size_t length, bool write)
{
	if (!write)
		return HostFs_ReadAt(fileno(image), data, length, offset);
	const size_t written = HostFs_WriteAt(fileno(image), data, length, offset);
	if (written != length)
		NoteRefusedWrite(image, errno);
	return written;
}

int64_t HDC_CheckImageSize(const char *path)
{
	char shortname[48 + 1];
	File_ShrinkName(shortname, path, 48);
	const long size = File_GetSize(path);
	if (size < 0) {
		// Missing, unreadable, or not a regular file (a folder, a FIFO, a device)
		Log_AlertDlg(LOG_ERROR, "Unable to get size of HD image file\n'%s'!", shortname);
		return -27;
	}
	if (size == 0) {
		Log_AlertDlg(LOG_ERROR, "Can not use HD image file\n'%s'\nsince the file is empty.", shortname);
		return -22;
	}
	if (size % BLOCK_SIZE != 0) {
		Log_AlertDlg(LOG_ERROR, "Can not use the hard disk image file\n'%s'\nsince its size is not a multiple of 512.",
		             shortname);
		return -22;
	}
	return size;
}

FILE *HDC_OpenImage(const char *path, bool *read_only)
{
	*read_only = false;
	if (AlreadyAttached(path)) {
		Log_AlertDlg(LOG_ERROR, "ERROR: Cannot attach the same hard disk image '%s' to multiple drives!", path);
		return nullptr;
	}
	FILE *fp = OpenImageFile(path, true);
	if (!fp && (errno == EACCES || errno == EROFS || errno == EPERM)) {
		fp = OpenImageFile(path, false);
		if (fp) {
			*read_only = true;
			Log_AlertDlg(LOG_ERROR, "HD image '%s' is read-only: writes to it will fail.\n", path);
		}
	}
	if (!fp) {
		Log_Print(LOG_ERROR, "ERROR: cannot open HD file read/write!\n");
		return nullptr;
	}
	// Another program that writes the image holds its lock: this one reads
	// it only, so that neither loses the blocks the other writes.
	if (!File_Lock(fp) && !*read_only) {
		fclose(fp);
		fp = OpenImageFile(path, false);
		if (!fp) {
			Log_Print(LOG_ERROR, "ERROR: cannot open HD file read/write!\n");
			return nullptr;
		}
		File_Lock(fp);
		*read_only = true;
		Log_AlertDlg(LOG_ERROR, "HD image '%s' is in use by another program: it is attached read-only, writes to it will fail.",
		             path);
	}
	OpenImages.push_back({fp, path, false});
	return fp;
}

void HDC_CloseImage(FILE *image)
{
	if (!image)
		return;
	OpenImages.erase(std::remove_if(OpenImages.begin(), OpenImages.end(),
	                                [image](const OpenImage &open) { return open.file == image; }),
	                 OpenImages.end());
	File_Unlock(image);
	fclose(image);
}

int HDC_PartitionCount(FILE *image, uint64_t trace_mask)
{
	if (!image)
		return 0;
	uint8_t sector[BLOCK_SIZE];
	if (ReadBlocks(image, 0, 1, sector) != 1) {
		perror("HDC_PartitionCount");
		return 0;
	}
	const bool trace = LOG_TRACE_LEVEL(trace_mask);
	int count = 0;
	uint32_t total = 0;
	if (sector[510] == 0x55 && sector[511] == 0xAA) {
		LOG_TRACE(trace_mask, "DOS MBR:\n");
		for (int i = 0; i < 4; i++) {
			const uint8_t *e = sector + 446 + 16 * i;
			const uint32_t start = LoadLE32(e + 8);
			const uint32_t size = LoadLE32(e + 12);
			if (trace)
				LOG_TRACE(trace_mask, "- Partition %d: type=0x%02x, start=0x%08x, size=%.1f MB %s%s\n", i, e[4], start,
				          size / 2048.0, e[0] ? "(boot)" : "", size ? "" : "(invalid)");
			if (e[4] != 0)
				count++;
			total += size;
		}
	} else {
		LOG_TRACE(trace_mask, "ATARI MBR:\n");
		for (int i = 0; i < 4; i++) {
			const uint8_t *e = sector + 454 + 12 * i;
			char id[4];
			for (int k = 0; k < 3; k++)
				id[k] = (e[1 + k] >= 0x20 && e[1 + k] <= 0x7E) ? static_cast<char>(e[1 + k]) : '.';
			id[3] = '\0';
			const uint32_t start = Memory_LoadBE32(e + 4);
			const uint32_t size = Memory_LoadBE32(e + 8);
			if (trace)
				LOG_TRACE(trace_mask, "- Partition %d: ID=%s, start=0x%08x, size=%.1f MB, flags=0x%x %s%s\n", i, id,
				          start, size / 2048.0, e[0], (e[0] & 0x80) ? "(boot)" : "",
				          std::memcmp(e + 1, "XGM", 3) == 0 ? "(extended)" : "");
			if (e[0] & 0x01)
				count++;
		}
		total = Memory_LoadBE32(sector + 450);
	}
	LOG_TRACE(trace_mask, "- Total size: %.1f MB in %d partitions\n", total / 2048.0, count);
	return count;
}

// ---------------------------------------------------------------------------
// Start-up, shut-down, reset

bool HDC_Init()
{
	AcsiPartitionCount = 0;
	AcsiActive = false;
	Cmd = AcsiCommand{};
	Cmd.reply.assign(BLOCK_SIZE, 0);
	for (AcsiTarget &t : Targets)
		t = AcsiTarget{};
	for (int i = 0; i < ACSI_TARGETS; i++) {
		const ConfigDiskDevice &dev = Config.Acsi[i];
		if (!dev.bUseDevice || dev.sDeviceFile[0] == '\0')
			continue;
		// Ignored, the image is not opened either: its lock would leave it
		// read-only to the IDE drive the user may give the same file.
		if (IsFalconMachine()) {
			Log_AlertDlg(LOG_ERROR, "ACSI hard drive image '%s' is ignored: the Falcon has no ACSI bus.",
			             dev.sDeviceFile);
			continue;
		}
		Log_Print(LOG_INFO, "Mounting hard drive image '%s'\n", dev.sDeviceFile);
		const int64_t size = HDC_CheckImageSize(dev.sDeviceFile);
		if (size <= 0)
			continue;
		AcsiTarget &t = Targets[i];
		t.image = HDC_OpenImage(dev.sDeviceFile, &t.read_only);
		if (!t.image)
			continue;
		t.present = true;
		t.size = static_cast<uint32_t>(std::min<int64_t>(size / BLOCK_SIZE, UINT32_MAX));
		AcsiActive = true;
		AcsiPartitionCount += HDC_PartitionCount(t.image, TRACE_SCSI_CMD);
	}
	DriveCount += AcsiPartitionCount;
	return AcsiActive;
}

void HDC_UnInit()
{
	if (AcsiActive) {
		for (AcsiTarget &t : Targets)
			CloseTarget(t);
		DriveCount -= AcsiPartitionCount;
	}
	Cmd.reply.clear();
	Cmd.reply.shrink_to_fit();
	AcsiPartitionCount = 0;
	AcsiActive = false;
}

void HDC_Reset() {}

// ---------------------------------------------------------------------------
// The bus

void HDC_ReceiveCommandByte(int mode_bits, uint8_t byte)
{
	if (IsFalconMachine() || !AcsiActive)
		return;
	FDC_ClearHdcIrq();
	const bool a1 = (mode_bits & 2) != 0;
	if (!a1 && Cmd.byte_count != 1) {
		// First byte: the target in bits 5-7, a 5-bit opcode or the escape
		// to a full 8-bit opcode in the next byte
		Cmd.byte_count = 0;
		Cmd.target = byte >> 5;
		if ((byte & 0x1F) == 0x1F) {
			Cmd.dma_error = false;
			Cmd.status = STATUS_GOOD;
			if (Current().present)
				Interrupt();
			return;
		}
		if (!Current().present) {
			Cmd.status = STATUS_CHECK; // no interrupt: the host times out
			return;
		}
		Cmd.opcode = Cmd.command[0] = byte & 0x1F;
		Cmd.byte_count = 1;
		Cmd.dma_error = false;
		Cmd.status = STATUS_GOOD;
		Interrupt();
		return;
	}
	if (!Current().present) {
		Cmd.status = STATUS_CHECK;
		return;
	}
	if (Cmd.byte_count == 0) {
		Cmd.opcode = Cmd.command[0] = byte;
		Cmd.dma_error = false;
	} else if (Cmd.byte_count <= 15) {
		Cmd.command[Cmd.byte_count] = byte;
	}
	Cmd.byte_count++;

	if (Cmd.opcode >= 0x60) {
		AcsiTarget &t = Current();
		Cmd.status = STATUS_CHECK;
		t.sense = SENSE_BAD_OPCODE;
		t.lba_valid = false;
		if (Cmd.byte_count == 10)
			LOG_TRACE(TRACE_SCSI_CMD, "HDC: Unsupported command (%s).\n", CommandText());
		Interrupt();
		return;
	}
	const int length = IsTenByte() ? 10 : 6;
	if (Cmd.byte_count == length) {
		CompleteCommand();
		return;
	}
	Cmd.status = STATUS_GOOD;
	Interrupt();
}

uint16_t HDC_StatusByte()
{
	return IsFalconMachine() ? 0 : Cmd.status;
}

void HDC_ClearStatus()
{
	if (!IsFalconMachine())
		Cmd.status = 0;
}
