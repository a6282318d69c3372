// IDE controller: the task-file window, two hard-disk drives on image files,
// the sector buffer the data register walks, and the ATA command set.

#include "storage/ide.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "configuration.h"
#include "log.h"
#include "m68000.h"
#include "io/mfp.h"
#include "storage/hdc.h"
#include "video/statusbar.h"

// Each failing sector of a guest's transfer tells it: the line is throttled.
static Log_Throttle ide_lines = {"IDE sector lines: further reports suppressed until the next reset."};
static Log_Throttle ide_command_lines = {"IDE command lines: further reports suppressed until the next reset."};

// IDE_Init adds to this with += for each image it opens and IDE_UnInit zeroes it, so a second
// start-up without a shut-down between would count the partitions twice.
int IdePartitionCount = 0;
// One entry per position, master then slave; 1 makes a CD-ROM drive. IDE_Init copies the values
// into the devices, so a later change takes effect at the next start-up.
int IdeImageType[2] = {0, 0};

namespace {

constexpr int SECTOR = 512;
// SET MULTIPLE MODE refuses anything larger, so a block of the MULTIPLE commands fits the buffer
// sized from this: 16 * 512 + 4 = 8196 bytes.
constexpr int MAX_MULT_SECTORS = 16;
constexpr int BUFFER_BYTES = MAX_MULT_SECTORS * SECTOR + 4;
constexpr int64_t MIN_IMAGE_BYTES = 1032192; // 2016 sectors: 2 cylinders of 16 heads x 63

// Status, error and device-control bits
constexpr uint8_t BUSY = 0x80, READY = 0x40, SEEK = 0x10, DRQ = 0x08, ERR = 0x01;
constexpr uint8_t ABRT = 0x04;
// SRST has the same value as ABRT but belongs to the device control register, while ABRT goes into
// the error register.
constexpr uint8_t SRST = 0x04, NIEN = 0x02;

// Declared ahead because the step type takes a drive and the block device points back to one.
struct IdeDrive;
using BufferStep = void (*)(IdeDrive &);

// The file may be null while the device is still attached to its drive: after a failed open, or
// after the guest has ejected a CD.
struct IdeBlockDevice {
	bool read_only; // opened for reading only, or not opened at all
	bool locked;    // medium removal prevented (CD-ROM)
	BufferStep on_change; // media-change notification, run after an open
	IdeDrive *on_change_arg;
	FILE *file;
	int64_t size;   // bytes, or the size check's failure code
	int type;       // 0 hard disk, 1 CD-ROM
};

struct IdeDrive {
	bool cdrom;             // an ATAPI CD-ROM drive
	int cylinders, heads, sectors;
	// In 512-byte units for CD-ROM drives too. It is 0 when the size check failed, and InsideImage
	// then refuses any block of one sector or more.
	int64_t total_sectors;
	// 0 (MULTIPLE commands off) or a power of two up to 16.
	int multiple_count;     // sectors per block of the MULTIPLE commands
	bool identify_valid;
	uint8_t identify[SECTOR];
	int serial_no;
	uint8_t feature, error;
	// Wider than the register, because a written 0 is turned into 256 or 65536 when a command
	// starts. The guest reads the low byte only, so a count of 256 shows as 0.
	int sector_count;
	uint8_t sector_number, cylinder_low, cylinder_high;
	// The value each register held before its latest write. 48-bit commands take the upper half of
	// the count and address from here.
	uint8_t prev_feature, prev_sector_count, prev_sector_number, prev_cylinder_low, prev_cylinder_high;
	uint8_t drive_head;     // bit 6 LBA, bit 4 drive, bits 0-3 head or LBA 24-27
	uint8_t status;
	uint8_t device_control; // SRST, nIEN
	bool ext48;             // the current command uses 48-bit addressing
	IdeBlockDevice *image;  // none: no drive at this position
	uint8_t sense, asc;     // ATAPI sense key and additional sense code of the last error
	// ATAPI reply: bytes still to send, bytes left of the current DRQ block,
	// position in the buffer, next CD block to read (-1: the reply is the
	// buffer itself) and the size of a CD block
	int tx_size, elem_tx_size, index, lba, cd_block_size;
	int block_sectors;      // sectors per data block of the current transfer
	// Run by the data register as soon as the position reaches the limit. The step may load the
	// next block and install itself again, or end the transfer.
	BufferStep on_buffer_done;
	// Byte positions in the buffer. Both are 0 when idle, so a stray access uses the first word,
	// and the step then puts the position back to 0.
	int data_pos, data_limit;
	uint8_t buffer[BUFFER_BYTES];
};

struct IdeState {
	IdeDrive drive[2];     // master, slave
	IdeBlockDevice device[2];
	int selected;          // 0 master, 1 slave
};

// Null until IDE_Init finds a master configured, and again after IDE_UnInit. The helpers below use
// it without a test, so each bank access must first pass Accessible.
std::unique_ptr<IdeState> Ide;
int NextSerial = 1;        // never reset: each set-up numbers its drives anew

// The signature cylinder bytes: a CD-ROM answers 0x14/0xEB, a disk 0x00/0x00,
// an empty position 0xFF/0xFF.
void SignatureCylinders(IdeDrive &d)
{
	if (d.cdrom) {
		d.cylinder_low = 0x14;
		d.cylinder_high = 0xEB;
	} else {
		d.cylinder_low = d.cylinder_high = d.image ? 0x00 : 0xFF;
	}
}

// Both conditions count: clearing the master option turns the window off at once, even while the
// state still exists.
bool Enabled() { return Ide && Config.HardDisk.bUseIdeMasterHardDiskImage; }
IdeDrive &Selected() { return Ide->drive[Ide->selected]; }
// Tells whether the position is occupied, not whether the image is usable; HasFile also asks for
// an open file.
bool HasImage(const IdeDrive &d) { return d.image != nullptr; }

void RaiseIrq(IdeDrive &d)
{
	// The request pulls the line to 0 and a read of the status register sets it back to 1. nIEN
	// only stops new requests; a line already low stays low.
	if (!(d.device_control & NIEN))
		MFP_SetGpipLine(5, 0);
}

// ---------------------------------------------------------------------------
// Transfers

void TransferStart(IdeDrive &d, int offset, int count, BufferStep step)
{
	// One sector at offset 0 gives position 0 and limit 512: the step runs within the 256th word
	// access.
	d.data_pos = offset;
	d.data_limit = offset + count;
	d.on_buffer_done = step;
	// With the error bit still set, DRQ is withheld. The sector steps therefore write a fresh
	// status before they start a transfer.
	if (!(d.status & ERR))
		d.status |= DRQ;
}

void TransferStop(IdeDrive &d)
{
	// The step becomes this function itself. A further access moves the position from 0 to 2,
	// finds it past the limit 0 and comes back here, so idle accesses cannot walk along the
	// buffer.
	d.on_buffer_done = TransferStop;
	d.status &= static_cast<uint8_t>(~DRQ);
	d.data_pos = d.data_limit = 0;
}

void DummyTransferStop(IdeDrive &d)
{
	// The idle step after set-up. Refilling the first bytes makes idle reads return 0xFFFF even
	// after the guest has written to the data register.
	d.data_pos = d.data_limit = 0;
	std::memset(d.buffer, 0xFF, 4);
}

void AbortCommand(IdeDrive &d)
{
	// The whole status is replaced, which drops DRQ, but the buffer position and step are left as
	// they are.
	d.status = READY | ERR;
	d.error = ABRT;
	RaiseIrq(d);
}

void Done(IdeDrive &d)
{
	d.status = READY;
	RaiseIrq(d);
}

// ---------------------------------------------------------------------------
// Sector addresses

int64_t GetSector(const IdeDrive &d)
{
	if (d.drive_head & 0x40) {
		// In 48-bit mode the older value of each register supplies bits 24-47: 1 then 0 written to
		// the sector number, with the cylinder registers 0, gives sector 0x1000000.
		if (d.ext48)
			return int64_t{d.prev_cylinder_high} << 40 | int64_t{d.prev_cylinder_low} << 32 |
			       int64_t{d.prev_sector_number} << 24 | d.cylinder_high << 16 | d.cylinder_low << 8 | d.sector_number;
		// Head bits 1 with cylinder high 2, cylinder low 3 and sector number 4 give 0x1020304.
		return int64_t{d.drive_head & 0x0F} << 24 | d.cylinder_high << 16 | d.cylinder_low << 8 | d.sector_number;
	}
	// Sector numbers count from 1 here. With 16 heads and 63 sectors, cylinder 2, head 3, sector 4
	// is (2 * 16 + 3) * 63 + 4 - 1 = 2208. Sector number 0 on cylinder 0, head 0 gives -1, which
	// InsideImage refuses.
	const int32_t cylinder = d.cylinder_high << 8 | d.cylinder_low;
	return static_cast<int32_t>((cylinder * d.heads + (d.drive_head & 0x0F)) * d.sectors + d.sector_number - 1);
}

void SetSector(IdeDrive &d, int64_t s)
{
	if (d.drive_head & 0x40) {
		if (d.ext48) {
			d.prev_cylinder_high = static_cast<uint8_t>(s >> 40);
			d.prev_cylinder_low = static_cast<uint8_t>(s >> 32);
			d.prev_sector_number = static_cast<uint8_t>(s >> 24);
		} else {
			// Only the low four bits change, so the LBA and drive-select bits survive.
			d.drive_head = static_cast<uint8_t>((d.drive_head & 0xF0) | ((s >> 24) & 0x0F));
		}
		d.cylinder_high = static_cast<uint8_t>(s >> 16);
		d.cylinder_low = static_cast<uint8_t>(s >> 8);
		d.sector_number = static_cast<uint8_t>(s);
		return;
	}
	// The inverse of GetSector: sector 2208 with 16 heads and 63 sectors gives cylinder 2 and
	// remainder 192, thus head 3 and sector number 4. Geometry leaves every attached drive with
	// nonzero heads and sectors, so the divisor is not 0.
	const int64_t t = int64_t{d.heads} * d.sectors;
	const int64_t cylinder = s / t, r = s % t;
	d.cylinder_low = static_cast<uint8_t>(cylinder);
	d.cylinder_high = static_cast<uint8_t>(cylinder >> 8);
	d.drive_head = static_cast<uint8_t>((d.drive_head & 0xF0) | ((r / d.sectors) & 0x0F));
	d.sector_number = static_cast<uint8_t>(r % d.sectors + 1);
}

// ---------------------------------------------------------------------------
// Sector steps. A block that does not lie wholly inside the image fails
// before any byte moves: the file neither grows nor is touched outside.

bool InsideImage(const IdeDrive &d, int64_t s, int n) { return s >= 0 && s + n <= d.total_sectors; }

bool ReadImage(const IdeBlockDevice &dev, int64_t offset, uint8_t *dest, int length)
{
	// A short read counts as a failure, so the caller never looks at a partly filled buffer.
	return HDC_ImageTransfer(dev.file, offset, dest, static_cast<size_t>(length), false) == static_cast<size_t>(length);
}

void SectorFailed(IdeDrive &d)
{
	// Both calls are needed: AbortCommand sets status, error and interrupt, but without the stop
	// the next data access would go on from the old position and run the old step.
	TransferStop(d);
	AbortCommand(d);
}

// Moves n sectors from sector s between the image and the buffer; after a
// failure the drive has taken the failure path and the result is false.
bool MoveSectors(IdeDrive &d, int64_t s, int n, bool write)
{
	const size_t length = static_cast<size_t>(n) * SECTOR;
	size_t moved = 0; // nothing moves when the block is refused before the transfer
	// Any refusal here leaves moved at 0 and so takes the same failure path as a short transfer.
	// This is also where a write to a read-only image ends.
	if (HasImage(d) && d.image->file && !(write && d.image->read_only) && InsideImage(d, s, n))
		moved = HDC_ImageTransfer(d.image->file, s * SECTOR, d.buffer, length, write);
	if (moved != length) {
		Log_Throttled(ide_lines, LOG_WARN, "IDE: bdrv_%s error (%d != %d length) at sector %lu!\n",
		              write ? "write" : "read", static_cast<int>(moved), n * SECTOR, static_cast<unsigned long>(s));
		SectorFailed(d);
		return false;
	}
	Statusbar_EnableHDLed(LED_STATE_ON);
	return true;
}

// Runs once at the start of the command and again each time the guest has drained a block. Five
// sectors in blocks of 2 arrive as 2, 2 and 1 with an interrupt for each; the fourth run finds the
// count at 0 and stops without one.
void SectorRead(IdeDrive &d)
{
	// Writing the status afresh drops DRQ and an earlier ERR; with ERR left set, TransferStart
	// would not offer the data.
	d.status = READY | SEEK;
	d.error = 0;
	const int64_t s = GetSector(d);
	if (d.sector_count == 0) {
		TransferStop(d);
		return;
	}
	LOG_TRACE(TRACE_IDE, "IDE: read sector=%lld\n", static_cast<long long>(s));
	const int n = std::min(d.sector_count, d.block_sectors);
	if (!MoveSectors(d, s, n, false))
		return;
	TransferStart(d, 0, n * SECTOR, SectorRead);
	RaiseIrq(d);
	// The task-file registers are the only record of where the transfer stands, and the next run
	// reads them back. They move on only after success, so after a failure they still name the
	// first sector of the failed block.
	SetSector(d, s + n);
	d.sector_count -= n;
}

// Runs when the guest has filled the buffer, so it stores the block asked for by WriteStart or by
// the previous run. Three single sectors give three interrupts, each after its sector has been
// handed to the image.
void SectorWrite(IdeDrive &d)
{
	d.status = READY | SEEK;
	const int64_t s = GetSector(d);
	LOG_TRACE(TRACE_IDE, "IDE: write sector=%lld\n", static_cast<long long>(s));
	// The count has not changed since the transfer was started, so this yields the same block
	// length that set the limit then.
	const int n = std::min(d.sector_count, d.block_sectors);
	if (!MoveSectors(d, s, n, true))
		return;
	d.sector_count -= n;
	if (d.sector_count == 0)
		TransferStop(d);
	else
		TransferStart(d, 0, std::min(d.sector_count, d.block_sectors) * SECTOR, SectorWrite);
	SetSector(d, s + n);
	RaiseIrq(d);
}

// ---------------------------------------------------------------------------
// ATA commands

void Count28(IdeDrive &d)
{
	// Must be cleared, or GetSector would mix the older register values of an earlier 48-bit
	// command into this address.
	d.ext48 = false;
	if (d.sector_count == 0)
		d.sector_count = 256;
}

void Count48(IdeDrive &d)
{
	d.ext48 = true;
	// The older write is the high byte: 1 then 0 gives 256 sectors. Both bytes 0 means 65536.
	d.sector_count = d.prev_sector_count << 8 | d.sector_count;
	if (d.sector_count == 0)
		d.sector_count = 65536;
}

void ReadStart(IdeDrive &d, int block_sectors)
{
	d.block_sectors = block_sectors;
	SectorRead(d);
}

void WriteStart(IdeDrive &d, int block_sectors)
{
	// No sector moves and no interrupt is raised yet: the guest sees DRQ and fills the buffer, and
	// the first interrupt follows the first stored block.
	d.error = 0;
	d.block_sectors = block_sectors;
	d.status = READY | SEEK | DRQ;
	TransferStart(d, 0, std::min(d.sector_count, block_sectors) * SECTOR, SectorWrite);
}

// Text fields hold character k at byte k XOR 1, padded with spaces.
void PutText(uint8_t *block, int word, int length, const char *text)
{
	// A text at word 10 starts at byte 20, so its first character lands in byte 21 and its second
	// in byte 20. Text longer than the field is cut.
	const size_t n = strlen(text);
	for (int k = 0; k < length; k++)
		block[(word * 2 + k) ^ 1] = k < static_cast<int>(n) ? static_cast<uint8_t>(text[k]) : ' ';
}

// Low byte first, the order in which DataReadWord joins two bytes, so the guest reads the value
// unchanged.
void PutWord(uint8_t *block, int word, uint32_t value)
{
	block[word * 2] = static_cast<uint8_t>(value);
	block[word * 2 + 1] = static_cast<uint8_t>(value >> 8);
}

void Identify(IdeDrive &d, bool slave)
{
	// The kept copy carries the transfer modes SetFeatures has put into it. It has to be copied
	// because the data register walks the drive's buffer only.
	if (d.identify_valid) {
		std::memcpy(d.buffer, d.identify, SECTOR);
		return;
	}
	uint8_t *b = d.buffer;
	std::memset(b, 0, SECTOR);
	char serial[24];
	snprintf(serial, sizeof serial, "QM%05d", d.serial_no);
	struct Word {
		int word;
		uint32_t value;
	};
	// The CHS capacity of words 57-58 holds 32 bits; the cylinder count of
	// a disk above 2 TB makes a larger product, which reads as the most.
	const uint32_t chs = static_cast<uint32_t>(
	    std::min<int64_t>(int64_t{d.cylinders} * d.heads * d.sectors, UINT32_MAX));
	// Words 60-61 take the low 32 bits and words 100-103 all 64. The smallest image has 2016
	// sectors, so word 60 is 0x07E0 and the others are 0.
	const uint64_t total = static_cast<uint64_t>(d.total_sectors);
	const Word words[] = {
	    {0, 0x0040}, {1, static_cast<uint32_t>(d.cylinders)}, {3, static_cast<uint32_t>(d.heads)},
	    {4, static_cast<uint32_t>(512 * d.sectors) & 0xFFFF}, {5, 512}, {6, static_cast<uint32_t>(d.sectors)},
	    {20, 3}, {21, 512}, {22, 4}, {47, 0x8010}, {48, 1}, {49, 0x0B00}, {51, 0x0200}, {52, 0x0200}, {53, 7},
	    {54, static_cast<uint32_t>(d.cylinders)}, {55, static_cast<uint32_t>(d.heads)},
	    {56, static_cast<uint32_t>(d.sectors)}, {57, chs & 0xFFFF}, {58, chs >> 16},
	    {59, d.multiple_count ? 0x0100u + static_cast<uint32_t>(d.multiple_count) : 0u},
	    {60, static_cast<uint32_t>(total) & 0xFFFF}, {61, static_cast<uint32_t>(total >> 16) & 0xFFFF},
	    {63, 0x0007}, {65, 120}, {66, 120}, {67, 120}, {68, 120}, {80, 0x00F0}, {81, 0x0016}, {82, 0x4000},
	    {83, 0x7400}, {84, 0x4000}, {85, 0x4000}, {86, 0x7400}, {87, 0x4000}, {88, 0x203F}, {93, 0x6001},
	    {100, static_cast<uint32_t>(total) & 0xFFFF}, {101, static_cast<uint32_t>(total >> 16) & 0xFFFF},
	    {102, static_cast<uint32_t>(total >> 32) & 0xFFFF}, {103, static_cast<uint32_t>(total >> 48) & 0xFFFF},
	};
	// IDENTIFY PACKET DEVICE of a CD-ROM drive
	const Word packet_words[] = {
	    {0, 0x85C0}, {20, 3}, {21, 512}, {22, 4}, {48, 1}, {49, 0x0200}, {53, 3}, {63, 0x0103}, {64, 1},
	    {65, 0x00B4}, {66, 0x00B4}, {67, 0x012C}, {68, 0x00B4}, {71, 30}, {72, 30}, {80, 0x001E},
	};
	// Words in neither the chosen list nor the text fields stay 0 from the clearing above.
	if (d.cdrom)
		for (const Word &w : packet_words)
			PutWord(b, w.word, w.value);
	else
		for (const Word &w : words)
			PutWord(b, w.word, w.value);
	PutText(b, 10, 20, serial);
	PutText(b, 23, 8, "1.0");
	PutText(b, 27, 40, d.cdrom ? "Dovrin CD-ROM" : slave ? "Dovrin IDE slave disk" : "Dovrin IDE master disk");
	std::memcpy(d.identify, b, SECTOR);
	d.identify_valid = true;
}

void Signature(IdeDrive &d)
{
	// Keeps the LBA and drive-select bits and clears the head number. The cylinder bytes set below
	// let a guest tell a CD-ROM drive from a disk.
	d.drive_head &= 0xF0;
	d.sector_count = 1;
	d.sector_number = 1;
	SignatureCylinders(d);
}

void SetFeatures(IdeDrive &d)
{
	switch (d.feature) {
	// These are acknowledged as successful but store nothing.
	case 0x02: case 0x05: case 0x42: case 0x55: case 0x66: case 0x67: case 0x69:
	case 0x82: case 0x85: case 0x96: case 0x9A: case 0xAA: case 0xC2: case 0xCC:
		d.status = READY | SEEK;
		RaiseIrq(d);
		return;
	// The upper five bits of the count choose the kind of mode, the lower three its number. 0x22
	// gives kind 4, number 2 and word 63 = 0x0407; 0x45 gives kind 8, number 5 and word 88 =
	// 0x203F. Kinds 0 and 1 are accepted and mark no mode.
	case 0x03: {
		const int v = d.sector_count & 0xFF;
		const int mode = v >> 3, sub = v & 7;
		uint32_t w63 = 0x0007, w88 = 0x003F;
		if (mode == 4)
			w63 |= 1u << (8 + sub);
		else if (mode == 8)
			w88 |= 1u << (8 + sub);
		else if (mode != 0 && mode != 1) {
			AbortCommand(d);
			return;
		}
		PutWord(d.identify, 63, w63);
		PutWord(d.identify, 88, w88);
		d.status = READY | SEEK;
		RaiseIrq(d);
		return;
	}
	default:
		AbortCommand(d);
	}
}

// ---------------------------------------------------------------------------
// ATAPI (CD-ROM drives). The packet and its replies pass through the task
// file: the sector count register holds the interrupt reason (bit 0
// command/data, bit 1 towards the host), the cylinder registers the byte
// count of a DRQ block, the error register the sense key in bits 4-7.

constexpr int CD_BLOCK = 2048, CD_RAW_BLOCK = 2352;
constexpr uint8_t NOT_READY = 0x02, ILLEGAL_REQUEST = 0x05;
constexpr uint8_t ASC_INVALID_OPCODE = 0x20, ASC_LBA_OUT_OF_RANGE = 0x21, ASC_INVALID_FIELD = 0x24,
                  ASC_SAVING_NOT_SUPPORTED = 0x39, ASC_NO_MEDIUM = 0x3A;

void CdromChanged(IdeDrive &d) { d.total_sectors = d.image->size > 0 ? d.image->size / SECTOR : 0; }

// 1 asks for a packet, 2 announces data for the guest and 3 marks the end of a command. The upper
// bits of the register are kept.
void SetReason(IdeDrive &d, int reason) { d.sector_count = (d.sector_count & ~7) | reason; }

void AtapiCmdOk(IdeDrive &d)
{
	d.error = 0;
	d.status = READY;
	SetReason(d, 3);
	RaiseIrq(d);
}

void AtapiCmdError(IdeDrive &d, uint8_t sense, uint8_t asc)
{
	LOG_TRACE(TRACE_IDE, "IDE: ATAPI cmd error sense=0x%x asc=0x%x\n", sense, asc);
	// The sense key goes into the upper four bits: NOT_READY gives 0x20, ILLEGAL_REQUEST 0x50. The
	// key and code are also stored, for a later REQUEST SENSE.
	d.error = static_cast<uint8_t>(sense << 4);
	d.status = READY | ERR;
	d.sense = sense;
	d.asc = asc;
	SetReason(d, 3);
	RaiseIrq(d);
}

void NoMedium(IdeDrive &d) { AtapiCmdError(d, NOT_READY, ASC_NO_MEDIUM); }

bool HasFile(const IdeDrive &d) { return d.image && d.image->file; }
// Needs an attached image. That holds for its callers, since packets are accepted only by drives
// SetupDrive has marked as CD-ROM, which have one.
int64_t Capacity(const IdeDrive &d) { return d.image->size > 0 ? d.image->size / CD_BLOCK : 0; }
bool HasMedium(const IdeDrive &d) { return d.image->size >= 0 && Capacity(d) > 0; }

uint32_t Be16(const uint8_t *p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
uint32_t Be24(const uint8_t *p) { return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]); }
// The top byte is made unsigned before the shift, because 0x80 or more shifted by 24 does not fit
// a signed int.
uint32_t Be32(const uint8_t *p) { return static_cast<uint32_t>(p[0]) << 24 | Be24(p + 1); }
void PutBe32(uint8_t *p, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Reads CD block d.lba into the buffer, framed as a mode-1 sector for raw
// blocks; false after the command has ended with its error.
bool ReadCdBlock(IdeDrive &d)
{
	// Raw blocks leave room for the 16 header bytes, which are filled in below once the data has
	// been read.
	const int offset = d.cd_block_size == CD_RAW_BLOCK ? 16 : 0;
	// Computed in 64 bits: block 1048576 already starts at 2^31, past a 32-bit int.
	const int64_t at = int64_t{d.lba} * CD_BLOCK;
	size_t moved = 0;
	if (HasFile(d) && d.lba >= 0 && at + CD_BLOCK <= d.image->size)
		moved = HDC_ImageTransfer(d.image->file, at, d.buffer + offset, CD_BLOCK, false);
	if (moved != CD_BLOCK) {
		// The log line counts in 512-byte sectors, so block 10 appears as sector 40. A drive
		// without a file logs nothing and reports a missing medium instead.
		if (HasFile(d))
			Log_Throttled(ide_lines, LOG_WARN, "IDE: bdrv_read error (%d != %d length) at sector %lu!\n",
			              static_cast<int>(moved), CD_BLOCK, static_cast<unsigned long>(d.lba) * 4);
		TransferStop(d);
		if (HasFile(d))
			AtapiCmdError(d, ILLEGAL_REQUEST, ASC_LBA_OUT_OF_RANGE);
		else
			NoMedium(d);
		return false;
	}
	if (offset) {
		// The header address is minute, second and frame at 75 frames a second, starting 150
		// frames in: block 0 becomes 0:02:00 and block 16 becomes 0:02:16.
		const int f = d.lba + 150;
		d.buffer[0] = 0x00;
		std::memset(d.buffer + 1, 0xFF, 10);
		d.buffer[11] = 0x00;
		d.buffer[12] = static_cast<uint8_t>(f / 4500);
		d.buffer[13] = static_cast<uint8_t>((f / 75) % 60);
		d.buffer[14] = static_cast<uint8_t>(f % 75);
		d.buffer[15] = 0x01;
		std::memset(d.buffer + 16 + CD_BLOCK, 0, CD_RAW_BLOCK - 16 - CD_BLOCK);
	}
	// Leaves the state ready for AtapiReplyEnd: the next block to fetch, and sending from the
	// start of the buffer.
	d.lba++;
	d.index = 0;
	return true;
}

// Begins a reply for Reply and CdRead, then runs as the buffer step after each drained part. It
// ends the command when nothing is left, goes on with an open DRQ block without a new interrupt,
// or opens the next DRQ block with one.
void AtapiReplyEnd(IdeDrive &d)
{
	LOG_TRACE(TRACE_IDE, "IDE: ATAPI reply tx_size=%d elem_tx_size=%d index=%d\n", d.tx_size, d.elem_tx_size, d.index);
	if (d.tx_size <= 0) {
		TransferStop(d);
		d.status = READY;
		SetReason(d, 3);
		RaiseIrq(d);
		LOG_TRACE(TRACE_IDE, "IDE: ATAPI status=0x%x\n", d.status);
		return;
	}
	// An index at the block size means that the buffer is used up. CdRead starts with it there, so
	// its first pass loads the first block; replies built in the buffer have lba -1 and never
	// load.
	if (d.lba != -1 && d.index >= d.cd_block_size && !ReadCdBlock(d))
		return;
	if (d.elem_tx_size > 0) {
		const int size = std::min(d.cd_block_size - d.index, d.elem_tx_size);
		TransferStart(d, d.index, size, AtapiReplyEnd);
		d.tx_size -= size;
		d.elem_tx_size -= size;
		d.index += size;
		return;
	}
	SetReason(d, 2);
	// The guest's limit is read from the cylinder registers, which then receive the actual size. A
	// 2048-byte block under a limit of 1000 goes out as 1000, 1000 and 48 bytes, each with its own
	// interrupt, followed by the closing one.
	const int limit = d.cylinder_low | d.cylinder_high << 8;
	LOG_TRACE(TRACE_IDE, "IDE: ATAPI byte_count_limit=%d\n", limit);
	int block;
	if (limit == 0xFFFF)
		block = std::min(d.tx_size, 0xFFFE);
	else if (limit >= d.tx_size)
		block = d.tx_size;
	else
		block = limit & ~1;
	d.cylinder_low = static_cast<uint8_t>(block);
	d.cylinder_high = static_cast<uint8_t>(block >> 8);
	int part = block;
	d.elem_tx_size = 0;
	// The buffer holds one CD block while a DRQ block may cover several. For two 2048-byte blocks
	// under a limit of 4096, 2048 bytes go out now and 2048 stay in elem_tx_size; the next run
	// loads the second block and sends them without an interrupt.
	if (d.lba != -1) {
		part = std::min(block, d.cd_block_size - d.index);
		d.elem_tx_size = block - part;
	}
	TransferStart(d, d.index, part, AtapiReplyEnd);
	d.tx_size -= part;
	d.index += part;
	RaiseIrq(d);
	LOG_TRACE(TRACE_IDE, "IDE: ATAPI status=0x%x\n", d.status);
}

// Sends the first length bytes of the buffer, no more than the guest allows.
void Reply(IdeDrive &d, int length, uint32_t allocation)
{
	d.lba = -1;
	// An allocation of 0 leaves nothing to send, so the command ends at once with its closing
	// status.
	d.tx_size = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(length), allocation));
	d.elem_tx_size = 0;
	d.index = 0;
	d.status = READY;
	AtapiReplyEnd(d);
}

void CdRead(IdeDrive &d, uint32_t first, uint32_t count, int block_size)
{
	LOG_TRACE(TRACE_IDE, "IDE: ATAPI read pio LBA=%d nb_sectors=%d\n", static_cast<int>(first), static_cast<int>(count));
	// A block number past any image ends as the read of a missing block
	// does; kept out of the record, whose -1 marks a reply from the buffer.
	if (first > INT32_MAX) {
		if (HasFile(d))
			AtapiCmdError(d, ILLEGAL_REQUEST, ASC_LBA_OUT_OF_RANGE);
		else
			NoMedium(d);
		return;
	}
	d.lba = static_cast<int>(first);
	// Must be 0, or the first run would take itself for the continuation of an open DRQ block and
	// skip the byte count and interrupt.
	d.elem_tx_size = 0;
	// The size is kept in an int: 1048576 blocks of 2048 bytes are 2^31 bytes, one more than it
	// can hold, so the product is capped.
	d.tx_size = static_cast<int>(std::min<int64_t>(int64_t{count} * block_size, INT32_MAX));
	// The index starts at the end of a block to make AtapiReplyEnd fetch the first one.
	d.index = d.cd_block_size = block_size;
	d.status = READY;
	AtapiReplyEnd(d);
}

void ModeSense(IdeDrive &d, const uint8_t *p, uint32_t allocation)
{
	// 0xEA splits into control 3 and page 0x2A and is refused as a request for saved values; 0x2A
	// alone is control 0 and gets the page. Controls 1 and 2 end as an invalid field.
	const int control = p[2] >> 6, page = p[2] & 0x3F;
	uint8_t *b = d.buffer;
	if (control == 0 && page == 0x01) {
		static constexpr uint8_t error_page[16] = {0x00, 0x16, 0x70, 0, 0, 0, 0, 0, 0x01, 0x06, 0x00, 0x05, 0, 0, 0, 0};
		std::memcpy(b, error_page, sizeof error_page);
		Reply(d, sizeof error_page, allocation);
	} else if (control == 0 && page == 0x2A) {
		static constexpr uint8_t caps[28] = {0x00, 0x22, 0x70, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x12,
		                                     0x00, 0x00, 0x70, 0x60, 0x29, 0x00, 0x02, 0xC2, 0x00, 0x02,
		                                     0x02, 0x00, 0x02, 0xC2, 0x00, 0x00, 0x00, 0x00};
		std::memcpy(b, caps, sizeof caps);
		// Patches the copy in the buffer with the lock state last set by PREVENT ALLOW MEDIUM
		// REMOVAL; the constant table stays as it is.
		b[6] = d.image->locked ? 0x02 : 0x00;
		Reply(d, sizeof caps, allocation);
	} else if (control == 3) {
		AtapiCmdError(d, ILLEGAL_REQUEST, ASC_SAVING_NOT_SUPPORTED);
	} else {
		AtapiCmdError(d, ILLEGAL_REQUEST, ASC_INVALID_FIELD);
	}
}

void AtapiCommand(IdeDrive &d)
{
	// The replies are built in the same buffer, so the packet needs its own copy: clearing the
	// buffer for REQUEST SENSE would otherwise wipe p[4] before it is read as the allocation.
	uint8_t p[12];
	std::memcpy(p, d.buffer, sizeof p);
	// The packet has been taken: the data register is idle until a reply
	// starts. (Left as it was, every further access would run the packet
	// again and walk on past the buffer.)
	TransferStop(d);
	if (LOG_TRACE_LEVEL(TRACE_IDE)) {
		char bytes[12 * 3 + 1];
		for (int i = 0; i < 12; i++)
			snprintf(bytes + 3 * i, 4, " %02x", p[i]);
		LOG_TRACE(TRACE_IDE, "IDE: ATAPI limit=0x%x packet%s\n", d.cylinder_low | d.cylinder_high << 8, bytes);
	}
	uint8_t *b = d.buffer;
	switch (p[0]) {
	case 0x00: // TEST UNIT READY
		HasFile(d) ? AtapiCmdOk(d) : NoMedium(d);
		break;
	case 0x03: // REQUEST SENSE
		std::memset(b, 0, 18);
		b[0] = 0xF0;
		b[2] = d.sense;
		// Ten bytes follow the first eight, which makes the 18 sent.
		b[7] = 10;
		b[12] = d.asc;
		Reply(d, 18, p[4]);
		break;
	case 0x12: { // INQUIRY
		// Byte 4 is the number of bytes after it: 0x1F = 31, for a reply of 8 + 28 = 36.
		static constexpr uint8_t head[8] = {0x05, 0x80, 0x00, 0x21, 0x1F, 0x00, 0x00, 0x00};
		std::memcpy(b, head, sizeof head);
		std::memcpy(b + 8, "TAVI    TAVI CD-ROM     1.0 ", 28);
		Reply(d, 36, p[4]);
		break;
	}
	// The short and long forms differ only in where they hold the allocation length: byte 4 here,
	// bytes 7-8 below.
	case 0x1A: ModeSense(d, p, p[4]); break;
	case 0x5A: ModeSense(d, p, Be16(p + 7)); break;
	case 0x1B: // START STOP UNIT: eject closes the image
		if (!(p[4] & 1) && (p[4] & 2) && HasFile(d)) {
			HDC_CloseImage(d.image->file);
			// Cleared so that HasFile reports an empty drive and IDE_UnInit does not close the
			// same file again.
			d.image->file = nullptr;
		}
		AtapiCmdOk(d);
		break;
	case 0x1E: // PREVENT ALLOW MEDIUM REMOVAL
		if (!HasFile(d)) {
			NoMedium(d);
			break;
		}
		d.image->locked = p[4] & 1;
		AtapiCmdOk(d);
		break;
	case 0x25: // READ CAPACITY
		if (!HasMedium(d)) {
			NoMedium(d);
			break;
		}
		// The number of the last block, not the count: an image of 1032192 bytes has 504 blocks
		// and answers 503. HasMedium has made sure of at least one block, so the subtraction
		// cannot go below 0.
		PutBe32(b, static_cast<uint32_t>(Capacity(d) - 1) & 0x00FFFFFF);
		PutBe32(b + 4, CD_BLOCK);
		Reply(d, 8, 8);
		break;
	case 0x28: case 0xA8: { // READ (10), READ (12)
		const uint32_t count = p[0] == 0x28 ? Be16(p + 7) : Be32(p + 6);
		if (count == 0)
			AtapiCmdOk(d);
		else
			CdRead(d, Be32(p + 2), count, CD_BLOCK);
		break;
	}
	case 0x2B: // SEEK (10)
		if (!HasMedium(d))
			NoMedium(d);
		else if (Be32(p + 2) < Capacity(d))
			AtapiCmdOk(d);
		else
			AtapiCmdError(d, ILLEGAL_REQUEST, ASC_LBA_OUT_OF_RANGE);
		break;
	case 0x43: { // READ TOC
		if (!HasMedium(d)) {
			NoMedium(d);
			break;
		}
		const int format = p[9] >> 6;
		if (format == 1) {
			std::memset(b, 0, 12);
			// The bytes after the two-byte length field: 12 - 2 = 10.
			b[1] = 0x0A;
			b[2] = b[3] = 0x01;
			Reply(d, 12, Be16(p + 7));
			break;
		}
		if (format == 0)
			Log_Throttled(ide_command_lines, LOG_WARN, "IDE FIXME: cdrom_read_toc\n");
		else if (format == 2)
			Log_Throttled(ide_command_lines, LOG_WARN, "IDE FIXME: cdrom_read_toc_raw\n");
		AtapiCmdError(d, ILLEGAL_REQUEST, ASC_INVALID_FIELD);
		break;
	}
	case 0x46: { // GET CONFIGURATION
		if (p[2] || p[3]) {
			AtapiCmdError(d, ILLEGAL_REQUEST, ASC_INVALID_FIELD);
			break;
		}
		// 1433600 sectors of 512 bytes are 700 MiB; a larger image is presented as a DVD, others
		// as a CD.
		const bool dvd = d.image->size / SECTOR > 1433600;
		std::memset(b, 0, 32);
		b[3] = 0x10;
		b[7] = dvd ? 0x10 : 0x08;
		b[10] = 0x11;
		b[11] = 8;
		if (dvd) {
			b[13] = 0x10;
			b[14] = 1;
		} else {
			b[17] = 0x08;
			b[18] = 1;
		}
		Reply(d, 32, 32);
		break;
	}
	case 0xAD: { // READ DVD STRUCTURE
		if (p[1] || p[6] || p[2]) {
			AtapiCmdError(d, ILLEGAL_REQUEST, ASC_INVALID_FIELD);
			break;
		}
		if (!HasMedium(d)) {
			NoMedium(d);
			break;
		}
		std::memset(b, 0, 2052);
		b[0] = 0x08;
		b[1] = 0x04;
		b[4] = 0x01;
		b[5] = 0x0F;
		const uint32_t last = static_cast<uint32_t>(Capacity(d) - 1);
		// The last block number goes in twice as three bytes, high byte first: 503 becomes 00 01
		// F7.
		for (int at : {13, 17}) {
			b[at] = static_cast<uint8_t>(last >> 16);
			b[at + 1] = static_cast<uint8_t>(last >> 8);
			b[at + 2] = static_cast<uint8_t>(last);
		}
		Reply(d, 2051, 2051);
		break;
	}
	case 0xBB: AtapiCmdOk(d); break; // SET CD SPEED
	case 0xBD: // MECHANISM STATUS
		std::memset(b, 0, 8);
		b[5] = 1;
		Reply(d, 8, Be16(p + 8));
		break;
	case 0xBE: { // READ CD
		const uint32_t count = Be24(p + 6);
		if (count == 0) {
			AtapiCmdOk(d);
			break;
		}
		// The upper five bits name the parts of a block the guest wants: user data only, the whole
		// raw block, or none, which succeeds without a transfer.
		switch (p[9] & 0xF8) {
		case 0x10: CdRead(d, Be32(p + 2), count, CD_BLOCK); break;
		case 0xF8: CdRead(d, Be32(p + 2), count, CD_RAW_BLOCK); break;
		case 0x00: AtapiCmdOk(d); break;
		default: AtapiCmdError(d, ILLEGAL_REQUEST, ASC_INVALID_FIELD); break;
		}
		break;
	}
	default:
		AtapiCmdError(d, ILLEGAL_REQUEST, ASC_INVALID_OPCODE);
		break;
	}
}

bool NeedsImage(uint8_t command)
{
	switch (command) {
	case 0x20: case 0x21: case 0x24: case 0x25: case 0xC8: case 0xC9: case 0x35: case 0xCA: case 0xCB:
	case 0xEC: case 0xEF:
		return true;
	default:
		return false;
	}
}

void ExecCommand(IdeDrive &d, uint8_t command)
{
	LOG_TRACE(TRACE_IDE, "IDE: CMD=%02x\n", command);
	// A drive whose image failed to open still counts as present here; its sector commands fail
	// later, in MoveSectors.
	if (NeedsImage(command) && !HasImage(d)) {
		AbortCommand(d);
		return;
	}
	switch (command) {
	case 0x10: case 0x91: // RECALIBRATE, INITIALIZE DEVICE PARAMETERS
		d.error = 0;
		d.status = READY | SEEK;
		RaiseIrq(d);
		break;
	case 0x20: case 0x21: Count28(d); ReadStart(d, 1); break;
	case 0x24: Count48(d); ReadStart(d, 1); break;
	case 0x25: case 0xC8: case 0xC9:
		(command == 0x25 ? Count48 : Count28)(d);
		Log_Throttled(ide_command_lines, LOG_WARN, "IDE: DMA read not supported!\n");
		break;
	case 0x27: case 0xF8: // READ NATIVE MAX ADDRESS (EXT)
		(command == 0x27 ? Count48 : Count28)(d);
		// The answer is the last sector number, left in the address registers in the form the
		// guest selected. With LBA, 2016 sectors give 2015 = 0x7DF: sector number 0xDF, cylinder
		// low 0x07.
		SetSector(d, d.total_sectors - 1);
		Done(d);
		break;
	case 0x29: case 0xC4: // READ MULTIPLE (EXT)
		// Besides being switched off, a block of 0 sectors would move nothing and the sector count
		// would never fall.
		if (d.multiple_count == 0) {
			AbortCommand(d);
			break;
		}
		(command == 0x29 ? Count48 : Count28)(d);
		ReadStart(d, d.multiple_count);
		break;
	case 0x30: case 0x31: case 0x38: case 0x3C: Count28(d); WriteStart(d, 1); break;
	case 0x34: Count48(d); WriteStart(d, 1); break;
	case 0x35: case 0xCA: case 0xCB:
		(command == 0x35 ? Count48 : Count28)(d);
		Log_Throttled(ide_command_lines, LOG_WARN, "IDE: DMA write not supported!\n");
		break;
	case 0x39: case 0xC5: case 0xCD: // WRITE MULTIPLE (EXT)
		if (d.multiple_count == 0) {
			AbortCommand(d);
			break;
		}
		(command == 0x39 ? Count48 : Count28)(d);
		WriteStart(d, d.multiple_count);
		break;
	case 0x40: case 0x41: Count28(d); Done(d); break;
	case 0x42: Count48(d); Done(d); break;
	case 0x50: // FORMAT TRACK
		Count28(d);
		WriteStart(d, d.multiple_count);
		break;
	case 0x90: // EXECUTE DEVICE DIAGNOSTIC
		Signature(d);
		d.status = 0x00;
		// A result code in the error register; the status keeps its ERR bit clear.
		d.error = 0x01;
		RaiseIrq(d);
		break;
	case 0x94: case 0x95: case 0x96: case 0x97: case 0x99:
	case 0xE0: case 0xE1: case 0xE2: case 0xE3: case 0xE6:
		Done(d);
		break;
	case 0x98: case 0xE5: // CHECK POWER MODE
		d.sector_count = 0xFF;
		Done(d);
		break;
	case 0xC6: { // SET MULTIPLE MODE
		const int n = d.sector_count & 0xFF;
		// n & (n - 1) is 0 for powers of two only: 8 & 7 = 0 is accepted, 12 & 11 = 8 is refused.
		// 0 is allowed and turns the MULTIPLE commands off.
		if (n != 0 && (n > MAX_MULT_SECTORS || (n & (n - 1)) != 0)) {
			AbortCommand(d);
			break;
		}
		d.multiple_count = n;
		Done(d);
		break;
	}
	case 0xE7: case 0xEA: // FLUSH CACHE (EXT)
		if (HasImage(d) && d.image->file) {
			// In this order: fflush hands stdio's buffer to the host system, and fsync then asks
			// the system to write it to the device.
			fflush(d.image->file);
			fsync(fileno(d.image->file));
		}
		Done(d);
		break;
	case 0xEC: // IDENTIFY DEVICE
		// A CD-ROM drive refuses but leaves its signature in the cylinder registers, from which
		// the guest can learn to use IDENTIFY PACKET DEVICE.
		if (d.cdrom) {
			Signature(d);
			AbortCommand(d);
			break;
		}
		Identify(d, &d == &Ide->drive[1]);
		TransferStart(d, 0, SECTOR, TransferStop);
		// Set after TransferStart and with DRQ included, since an ERR bit left by an earlier
		// command would have kept DRQ clear.
		d.status = READY | SEEK | DRQ;
		RaiseIrq(d);
		break;
	case 0xEF: SetFeatures(d); break;
	case 0x08: // DEVICE RESET
		if (!d.cdrom) {
			AbortCommand(d);
			break;
		}
		Signature(d);
		d.status = 0x00;
		d.error = 0x01;
		break;
	case 0xA0: // PACKET
		if (!d.cdrom || (d.feature & 0x02)) {
			AbortCommand(d);
			break;
		}
		// As the interrupt reason, 1 asks for a command from the guest. No interrupt announces
		// this; the guest finds DRQ in the status.
		d.sector_count = 1;
		d.status = READY | DRQ;
		// Twelve bytes are six word writes, and AtapiCommand runs within the sixth.
		TransferStart(d, 0, 12, AtapiCommand);
		break;
	case 0xA1: // IDENTIFY PACKET DEVICE
		if (!d.cdrom) {
			AbortCommand(d);
			break;
		}
		Identify(d, false);
		TransferStart(d, 0, SECTOR, TransferStop);
		d.status = READY | SEEK | DRQ;
		RaiseIrq(d);
		break;
	default:
		AbortCommand(d);
		break;
	}
}

// ---------------------------------------------------------------------------
// Set-up

void Geometry(IdeDrive &d)
{
	uint8_t sector[SECTOR];
	bool guessed = false;
	// The partition table is used only when the first sector ends in 0x55 0xAA; its four entries
	// of 16 bytes start at 446 and end just before those two bytes.
	if (d.image->file && ReadImage(*d.image, 0, sector, SECTOR) && sector[510] == 0x55 && sector[511] == 0xAA) {
		for (int i = 0; i < 4 && !guessed; i++) {
			const uint8_t *e = sector + 446 + 16 * i;
			const uint32_t count = static_cast<uint32_t>(e[12] | e[13] << 8 | e[14] << 16) | uint32_t{e[15]} << 24;
			// Taken from the entry's ending address: a last head of 15 means 16 heads, and the
			// sector number is the low six bits of its byte.
			const int heads = e[5] + 1, sectors = e[6] & 63;
			if (count == 0 || e[5] == 0 || sectors == 0)
				continue;
			const int64_t cylinders = d.total_sectors / (heads * sectors);
			if (cylinders < 1 || cylinders > 16383)
				continue;
			LOG_TRACE(TRACE_IDE, "IDE: guessed geometry LCHS=%d %d %d\n", static_cast<int>(cylinders), heads, sectors);
			// Set before the head count is tested, so an entry with more than 16 heads ends the
			// search and the default geometry below is used.
			guessed = true;
			if (heads <= 16) {
				d.cylinders = static_cast<int>(cylinders);
				d.heads = heads;
				d.sectors = sectors;
				return;
			}
		}
	}
	// 2016 sectors give 2016 / 1008 = 2 cylinders. The floor of 2 also covers a drive whose image
	// could not be sized.
	const int64_t cylinders = d.total_sectors / (16 * 63);
	d.cylinders = static_cast<int>(cylinders < 2 ? 2 : std::min<int64_t>(cylinders, INT32_MAX));
	d.heads = 16;
	d.sectors = 63;
}

// Opens one image; 0, or -1 when it is unusable (the drive remains and its
// sector accesses fail).
int OpenImage(IdeBlockDevice &dev, const char *path)
{
	Log_Print(LOG_INFO, "Mounting IDE hard drive image %s\n", path);
	dev.read_only = false;
	dev.file = nullptr;
	dev.size = HDC_CheckImageSize(path);
	// Covers an empty file as well as the negative failure codes. dev.size keeps the result, and
	// SetupDrive treats anything not above 0 as no sectors.
	if (dev.size <= 0)
		return -1;
	if (dev.size < MIN_IMAGE_BYTES) {
		Log_AlertDlg(LOG_ERROR,
		             "IDE disk image size (%lld bytes) is too small for an IDE disk image (min. 1032192 byte)",
		             static_cast<long long>(dev.size));
		return -1;
	}
	dev.file = HDC_OpenImage(path, &dev.read_only);
	if (!dev.file) {
		dev.read_only = true;
		return -1;
	}
	if (dev.on_change)
		dev.on_change(*dev.on_change_arg);
	return 0;
}

// Expects a zeroed drive and an image that has already been through OpenImage, whose size and file
// it reads. The sector count must come before Geometry, which divides it, and the CD-ROM mark
// before SignatureCylinders, which tests it.
void SetupDrive(IdeDrive &d, IdeBlockDevice *dev)
{
	d.image = dev;
	if (dev) {
		d.total_sectors = dev->size > 0 ? dev->size / SECTOR : 0;
		Geometry(d);
		if (dev->type == 1) {
			d.cdrom = true;
			dev->on_change = CdromChanged;
			dev->on_change_arg = &d;
		}
	}
	d.serial_no = NextSerial++;
	d.multiple_count = MAX_MULT_SECTORS;
	d.drive_head = 0xA0;
	d.status = READY | SEEK;
	d.sector_count = 1;
	d.sector_number = 1;
	SignatureCylinders(d);
	d.on_buffer_done = DummyTransferStop;
	d.data_pos = d.data_limit = 0;
	std::memset(d.buffer, 0xFF, 4);
}

// ---------------------------------------------------------------------------
// Registers

// Register numbers of the byte offsets 0x00-0x39: 0 data, 1-7 the task file,
// 22 alternate status / device control, -1 none.
int RegisterOf(uint32_t offset)
{
	// Register n of 1-7 sits at offset 4 * n + 1, so the status, 7, is at 0x1D. Other bytes,
	// including the even ones beside the registers, have no register.
	switch (offset) {
	case 0x00: return 0;
	case 0x05: return 1;
	case 0x09: return 2;
	case 0x0D: return 3;
	case 0x11: return 4;
	case 0x15: return 5;
	case 0x19: return 6;
	case 0x1D: return 7;
	case 0x39: return 22;
	default: return -1;
	}
}

// Out-of-window addresses, and the whole window while IDE is off, are bus
// errors; false then.
bool Accessible(uint32_t address, bool read, int size)
{
	// The top address byte is ignored, so 0xFFF00000 and 0x00F00000 reach the same register.
	if ((address & 0xFFFFFF) <= 0xF0003F && Enabled())
		return true;
	M68000_ReportBusError(address, read, size, M68000_FC_DATA);
	return false;
}

uint16_t DataReadWord()
{
	IdeDrive &d = Selected();
	// The value is taken before the step runs, because the step may load the next block over it.
	const uint16_t value = static_cast<uint16_t>(d.buffer[d.data_pos] | d.buffer[d.data_pos + 1] << 8);
	d.data_pos += 2;
	if (d.data_pos >= d.data_limit)
		d.on_buffer_done(d);
	return value;
}

void DataWriteWord(uint16_t value)
{
	IdeDrive &d = Selected();
	d.buffer[d.data_pos] = static_cast<uint8_t>(value);
	d.buffer[d.data_pos + 1] = static_cast<uint8_t>(value >> 8);
	// The write that fills the block runs the step at once, so a sector is stored, or a packet
	// executed, inside this access.
	d.data_pos += 2;
	if (d.data_pos >= d.data_limit)
		d.on_buffer_done(d);
}

bool AnyImage() { return HasImage(Ide->drive[0]) || HasImage(Ide->drive[1]); }

uint8_t ReadRegister(int reg)
{
	const IdeDrive &d = Selected();
	switch (reg) {
	case 1: return AnyImage() ? d.error : 0;
	case 2: return AnyImage() ? static_cast<uint8_t>(d.sector_count) : 0;
	case 3: return AnyImage() ? d.sector_number : 0;
	case 4: return AnyImage() ? d.cylinder_low : 0;
	case 5: return AnyImage() ? d.cylinder_high : 0;
	case 6: return AnyImage() ? d.drive_head : 0;
	default: // 7 and 22: status
		// An empty slave position reads as status 0 here, while its other registers still answer.
		return (!AnyImage() || !HasImage(d)) ? 0 : d.status;
	}
}

void WriteTaskFile(int reg, uint8_t v)
{
	// Both drives receive each write, whichever is selected. The old value moves to prev_ before
	// it is replaced, so two writes to one register give the high and the low byte for a 48-bit
	// command.
	for (IdeDrive &d : Ide->drive) {
		switch (reg) {
		case 1: d.prev_feature = d.feature; d.feature = v; break;
		case 2: d.prev_sector_count = static_cast<uint8_t>(d.sector_count); d.sector_count = v; break;
		case 3: d.prev_sector_number = d.sector_number; d.sector_number = v; break;
		case 4: d.prev_cylinder_low = d.cylinder_low; d.cylinder_low = v; break;
		case 5: d.prev_cylinder_high = d.cylinder_high; d.cylinder_high = v; break;
		}
		d.drive_head &= 0x7F;
	}
}

void WriteDeviceControl(uint8_t v)
{
	// Both drives hold the same value, so the old one is read once, before the loop overwrites it.
	// Only a change of SRST acts: setting it shows busy, clearing it restores the signature, and
	// repeating the same value does neither.
	const uint8_t old = Ide->drive[0].device_control;
	for (IdeDrive &d : Ide->drive) {
		if (!(old & SRST) && (v & SRST)) {
			d.status = BUSY | SEEK;
			d.error = 0x01;
		} else if ((old & SRST) && !(v & SRST)) {
			d.status = d.cdrom ? 0x00 : READY | SEEK;
			Signature(d);
		}
		d.device_control = v;
	}
}

} // namespace

// ---------------------------------------------------------------------------
// Start-up and shut-down

void IDE_Init()
{
	if (!Config.HardDisk.bUseIdeMasterHardDiskImage) {
		// The controller answers only with a master on its cable.
		if (Config.HardDisk.bUseIdeSlaveHardDiskImage)
			Log_AlertDlg(LOG_ERROR, "IDE slave hard drive image '%s' is not used: there is no IDE master image.",
			             Config.HardDisk.szIdeSlaveHardDiskImage);
		// Ide stays null here, and that keeps the whole window a bus error.
		return;
	}
	Ide = std::make_unique<IdeState>();
	// The types must be in place before SetupDrive, which decides by them whether the drive is a
	// CD-ROM.
	for (int i = 0; i < 2; i++)
		Ide->device[i].type = IdeImageType[i];
	// The result is not needed: a master that cannot be used stays on the bus and fails its sector
	// accesses.
	OpenImage(Ide->device[0], Config.HardDisk.szIdeMasterHardDiskImage);
	IdePartitionCount += HDC_PartitionCount(Ide->device[0].file, TRACE_IDE);
	// Stays null without a slave image, which makes the second drive an empty position.
	IdeBlockDevice *slave = nullptr;
	if (Config.HardDisk.bUseIdeSlaveHardDiskImage) {
		OpenImage(Ide->device[1], Config.HardDisk.szIdeSlaveHardDiskImage);
		IdePartitionCount += HDC_PartitionCount(Ide->device[1].file, TRACE_IDE);
		slave = &Ide->device[1];
	}
	SetupDrive(Ide->drive[0], &Ide->device[0]);
	SetupDrive(Ide->drive[1], slave);
	Ide->selected = 0;
}

void IDE_UnInit()
{
	if (Ide) {
		// Covers both devices, also one that never opened or was ejected: its null file is ignored
		// by HDC_CloseImage.
		for (IdeBlockDevice &dev : Ide->device)
			HDC_CloseImage(dev.file);
		Ide.reset();
	}
	IdePartitionCount = 0;
}

// ---------------------------------------------------------------------------
// The bank

uint32_t IDE_Mem_bget(uint32_t address)
{
	if (!Accessible(address, true, 1))
		return 0xFF;
	const int reg = RegisterOf((address & 0xFFFFFF) - 0xF00000);
	uint8_t value = 0xFF;
	// A byte read of the data register returns 0xFF and does not advance the transfer; data moves
	// by words and long words only.
	if (reg >= 1) {
		value = ReadRegister(reg);
		// The alternate status, register 22, returns the same value but leaves the interrupt
		// pending.
		if (reg == 7)
			MFP_SetGpipLine(5, 1); // reading the status releases the interrupt
	}
	LOG_TRACE(TRACE_IDE, "IDE: bget($%x) = $%02x\n", address, value);
	return value;
}

uint32_t IDE_Mem_wget(uint32_t address)
{
	if (!Accessible(address, true, 2))
		return 0xFFFF;
	const uint32_t offset = (address & 0xFFFFFF) - 0xF00000;
	const uint16_t value = (offset == 0 || offset == 2) ? DataReadWord() : 0xFFFF;
	LOG_TRACE(TRACE_IDE, "IDE: wget($%x) = $%04x\n", address, value);
	return value;
}

uint32_t IDE_Mem_lget(uint32_t address)
{
	if (!Accessible(address, true, 4))
		return 0xFFFFFFFF;
	uint32_t value = 0xFFFFFFFF;
	if ((address & 0xFFFFFF) == 0xF00000) {
		// Two separate statements fix the order: the first word read is the high half. The buffer
		// step may run between the two when a block ends there.
		const uint32_t high = DataReadWord();
		value = high << 16 | DataReadWord();
	}
	LOG_TRACE(TRACE_IDE, "IDE: lget($%x) = $%08x\n", address, value);
	return value;
}

void IDE_Mem_bput(uint32_t address, uint32_t value)
{
	LOG_TRACE(TRACE_IDE, "IDE: bput($%x, $%x)\n", address, value);
	if (!Accessible(address, false, 1))
		return;
	const uint8_t v = static_cast<uint8_t>(value);
	const int reg = RegisterOf((address & 0xFFFFFF) - 0xF00000);
	if (reg >= 1 && reg <= 5) {
		WriteTaskFile(reg, v);
	} else if (reg == 6) {
		// Each drive gets its own select bit whatever was written: 0xE3 leaves 0xE3 in the master
		// and 0xF3 in the slave. The bit as written decides which drive is selected.
		Ide->drive[0].drive_head = static_cast<uint8_t>((v & 0x4F) | 0xA0);
		Ide->drive[1].drive_head = static_cast<uint8_t>(v | 0xB0);
		Ide->selected = (v & 0x10) ? 1 : 0;
	} else if (reg == 7) {
		// The command is dropped with no change of registers and no interrupt.
		if (Ide->selected == 1 && !HasImage(Ide->drive[1])) {
			Log_Throttled(ide_command_lines, LOG_WARN, "IDE: CMD to non-existant slave!\n");
			return;
		}
		ExecCommand(Selected(), v);
	} else if (reg == 22) {
		WriteDeviceControl(v);
	}
}

void IDE_Mem_wput(uint32_t address, uint32_t value)
{
	LOG_TRACE(TRACE_IDE, "IDE: wput($%x, $%x)\n", address, value);
	if (!Accessible(address, false, 2))
		return;
	const uint32_t offset = (address & 0xFFFFFF) - 0xF00000;
	if (offset == 0 || offset == 2)
		DataWriteWord(static_cast<uint16_t>(value));
}

void IDE_Mem_lput(uint32_t address, uint32_t value)
{
	LOG_TRACE(TRACE_IDE, "IDE: lput($%x, $%x)\n", address, value);
	if (!Accessible(address, false, 4))
		return;
	if ((address & 0xFFFFFF) == 0xF00000) {
		// High half first, matching the order of long reads.
		DataWriteWord(static_cast<uint16_t>(value >> 16));
		DataWriteWord(static_cast<uint16_t>(value));
	}
}
