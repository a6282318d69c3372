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
#include "file.h"
#include "log.h"
#include "m68000.h"
#include "io/mfp.h"
#include "storage/hdc.h"
#include "video/statusbar.h"

int IdePartitionCount = 0;

namespace {

constexpr int SECTOR = 512;
constexpr int MAX_MULT_SECTORS = 16;
constexpr int BUFFER_BYTES = MAX_MULT_SECTORS * SECTOR + 4;
constexpr int64_t MIN_IMAGE_BYTES = 1032192; // 2016 sectors: 2 cylinders of 16 heads x 63

// Status, error and device-control bits
constexpr uint8_t BUSY = 0x80, READY = 0x40, SEEK = 0x10, DRQ = 0x08, ERR = 0x01;
constexpr uint8_t ABRT = 0x04;
constexpr uint8_t SRST = 0x04, NIEN = 0x02;

struct IdeBlockDevice {
	bool read_only; // opened for reading only, or not opened at all
	FILE *file;
	int64_t size;   // bytes, or the size check's failure code
};

struct IdeDrive;
using BufferStep = void (*)(IdeDrive &);

struct IdeDrive {
	int cylinders, heads, sectors;
	int64_t total_sectors;
	int multiple_count;     // sectors per block of the MULTIPLE commands
	bool identify_valid;
	uint8_t identify[SECTOR];
	int serial_no;
	uint8_t feature, error;
	int sector_count;
	uint8_t sector_number, cylinder_low, cylinder_high;
	uint8_t prev_feature, prev_sector_count, prev_sector_number, prev_cylinder_low, prev_cylinder_high;
	uint8_t drive_head;     // bit 6 LBA, bit 4 drive, bits 0-3 head or LBA 24-27
	uint8_t status;
	uint8_t device_control; // SRST, nIEN
	bool ext48;             // the current command uses 48-bit addressing
	IdeBlockDevice *image;  // none: no drive at this position
	int block_sectors;      // sectors per data block of the current transfer
	BufferStep on_buffer_done;
	int data_pos, data_limit;
	uint8_t buffer[BUFFER_BYTES];
};

struct IdeState {
	IdeDrive drive[2];     // master, slave
	IdeBlockDevice device[2];
	int selected;          // 0 master, 1 slave
};

std::unique_ptr<IdeState> Ide;
int NextSerial = 1;        // never reset: each set-up numbers its drives anew

bool Enabled() { return Ide && Config.HardDisk.bUseIdeMasterHardDiskImage; }
IdeDrive &Selected() { return Ide->drive[Ide->selected]; }
bool HasImage(const IdeDrive &d) { return d.image != nullptr; }

void RaiseIrq(IdeDrive &d)
{
	if (!(d.device_control & NIEN))
		MFP_SetGpipLine(5, 0);
}

// ---------------------------------------------------------------------------
// Transfers

void TransferStart(IdeDrive &d, int offset, int count, BufferStep step)
{
	d.data_pos = offset;
	d.data_limit = offset + count;
	d.on_buffer_done = step;
	if (!(d.status & ERR))
		d.status |= DRQ;
}

void TransferStop(IdeDrive &d)
{
	d.on_buffer_done = TransferStop;
	d.status &= static_cast<uint8_t>(~DRQ);
	d.data_pos = d.data_limit = 0;
}

void DummyTransferStop(IdeDrive &d)
{
	d.data_pos = d.data_limit = 0;
	std::memset(d.buffer, 0xFF, 4);
}

void AbortCommand(IdeDrive &d)
{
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
		if (d.ext48)
			return int64_t{d.prev_cylinder_high} << 40 | int64_t{d.prev_cylinder_low} << 32 |
			       int64_t{d.prev_sector_number} << 24 | d.cylinder_high << 16 | d.cylinder_low << 8 | d.sector_number;
		return int64_t{d.drive_head & 0x0F} << 24 | d.cylinder_high << 16 | d.cylinder_low << 8 | d.sector_number;
	}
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
			d.drive_head = static_cast<uint8_t>((d.drive_head & 0xF0) | ((s >> 24) & 0x0F));
		}
		d.cylinder_high = static_cast<uint8_t>(s >> 16);
		d.cylinder_low = static_cast<uint8_t>(s >> 8);
		d.sector_number = static_cast<uint8_t>(s);
		return;
	}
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
	return HDC_ImageTransfer(dev.file, offset, dest, static_cast<size_t>(length), false) == static_cast<size_t>(length);
}

void SectorFailed(IdeDrive &d)
{
	TransferStop(d);
	AbortCommand(d);
}

// Moves n sectors from sector s between the image and the buffer; after a
// failure the drive has taken the failure path and the result is false.
bool MoveSectors(IdeDrive &d, int64_t s, int n, bool write)
{
	const size_t length = static_cast<size_t>(n) * SECTOR;
	if (!HasImage(d) || !d.image->file || (write && d.image->read_only) || !InsideImage(d, s, n) ||
	    HDC_ImageTransfer(d.image->file, s * SECTOR, d.buffer, length, write) != length) {
		fprintf(stderr, "IDE: bdrv_%s error (%d != %d length) at sector %lu!\n", write ? "write" : "read", 0,
		        n * SECTOR, static_cast<unsigned long>(s));
		SectorFailed(d);
		return false;
	}
	Statusbar_EnableHDLed(LED_STATE_ON);
	return true;
}

void SectorRead(IdeDrive &d)
{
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
	SetSector(d, s + n);
	d.sector_count -= n;
}

void SectorWrite(IdeDrive &d)
{
	d.status = READY | SEEK;
	const int64_t s = GetSector(d);
	LOG_TRACE(TRACE_IDE, "IDE: write sector=%lld\n", static_cast<long long>(s));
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
	d.ext48 = false;
	if (d.sector_count == 0)
		d.sector_count = 256;
}

void Count48(IdeDrive &d)
{
	d.ext48 = true;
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
	d.error = 0;
	d.block_sectors = block_sectors;
	d.status = READY | SEEK | DRQ;
	TransferStart(d, 0, std::min(d.sector_count, block_sectors) * SECTOR, SectorWrite);
}

// Text fields hold character k at byte k XOR 1, padded with spaces.
void PutText(uint8_t *block, int word, int length, const char *text)
{
	const size_t n = strlen(text);
	for (int k = 0; k < length; k++)
		block[(word * 2 + k) ^ 1] = k < static_cast<int>(n) ? static_cast<uint8_t>(text[k]) : ' ';
}

void PutWord(uint8_t *block, int word, uint32_t value)
{
	block[word * 2] = static_cast<uint8_t>(value);
	block[word * 2 + 1] = static_cast<uint8_t>(value >> 8);
}

void Identify(IdeDrive &d, bool slave)
{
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
	const uint32_t chs = static_cast<uint32_t>(d.cylinders * d.heads * d.sectors);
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
	for (const Word &w : words)
		PutWord(b, w.word, w.value);
	PutText(b, 10, 20, serial);
	PutText(b, 23, 8, "1.0");
	PutText(b, 27, 40, slave ? "Dovrin IDE slave disk" : "Dovrin IDE master disk");
	std::memcpy(d.identify, b, SECTOR);
	d.identify_valid = true;
}

void Signature(IdeDrive &d)
{
	d.drive_head &= 0xF0;
	d.sector_count = 1;
	d.sector_number = 1;
	d.cylinder_low = d.cylinder_high = HasImage(d) ? 0x00 : 0xFF;
}

void SetFeatures(IdeDrive &d)
{
	switch (d.feature) {
	case 0x02: case 0x05: case 0x42: case 0x55: case 0x66: case 0x67: case 0x69:
	case 0x82: case 0x85: case 0x96: case 0x9A: case 0xAA: case 0xC2: case 0xCC:
		d.status = READY | SEEK;
		RaiseIrq(d);
		return;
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
		fputs("IDE: DMA read not supported!\n", stderr);
		break;
	case 0x27: case 0xF8: // READ NATIVE MAX ADDRESS (EXT)
		(command == 0x27 ? Count48 : Count28)(d);
		SetSector(d, d.total_sectors - 1);
		Done(d);
		break;
	case 0x29: case 0xC4: // READ MULTIPLE (EXT)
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
		fputs("IDE: DMA write not supported!\n", stderr);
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
			fflush(d.image->file);
			fsync(fileno(d.image->file));
		}
		Done(d);
		break;
	case 0xEC: // IDENTIFY DEVICE
		Identify(d, &d == &Ide->drive[1]);
		TransferStart(d, 0, SECTOR, TransferStop);
		d.status = READY | SEEK | DRQ;
		RaiseIrq(d);
		break;
	case 0xEF: SetFeatures(d); break;
	default: // DEVICE RESET, PACKET and IDENTIFY PACKET DEVICE included: these are hard disks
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
	if (d.image->file && ReadImage(*d.image, 0, sector, SECTOR) && sector[510] == 0x55 && sector[511] == 0xAA) {
		for (int i = 0; i < 4 && !guessed; i++) {
			const uint8_t *e = sector + 446 + 16 * i;
			const uint32_t count = static_cast<uint32_t>(e[12] | e[13] << 8 | e[14] << 16) | uint32_t{e[15]} << 24;
			const int heads = e[5] + 1, sectors = e[6] & 63;
			if (count == 0 || e[5] == 0 || sectors == 0)
				continue;
			const int64_t cylinders = d.total_sectors / (heads * sectors);
			if (cylinders < 1 || cylinders > 16383)
				continue;
			LOG_TRACE(TRACE_IDE, "IDE: guessed geometry LCHS=%d %d %d\n", static_cast<int>(cylinders), heads, sectors);
			guessed = true;
			if (heads <= 16) {
				d.cylinders = static_cast<int>(cylinders);
				d.heads = heads;
				d.sectors = sectors;
				return;
			}
		}
	}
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
	return 0;
}

void SetupDrive(IdeDrive &d, IdeBlockDevice *dev)
{
	d.image = dev;
	if (dev) {
		d.total_sectors = dev->size > 0 ? dev->size / SECTOR : 0;
		Geometry(d);
	}
	d.serial_no = NextSerial++;
	d.multiple_count = MAX_MULT_SECTORS;
	d.drive_head = 0xA0;
	d.status = READY | SEEK;
	d.sector_count = 1;
	d.sector_number = 1;
	d.cylinder_low = d.cylinder_high = dev ? 0x00 : 0xFF;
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
	if ((address & 0xFFFFFF) <= 0xF0003F && Enabled())
		return true;
	M68000_ReportBusError(address, read, size, M68000_FC_DATA);
	return false;
}

uint16_t DataReadWord()
{
	IdeDrive &d = Selected();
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
		return (!AnyImage() || !HasImage(d)) ? 0 : d.status;
	}
}

void WriteTaskFile(int reg, uint8_t v)
{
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
	const uint8_t old = Ide->drive[0].device_control;
	for (IdeDrive &d : Ide->drive) {
		if (!(old & SRST) && (v & SRST)) {
			d.status = BUSY | SEEK;
			d.error = 0x01;
		} else if ((old & SRST) && !(v & SRST)) {
			d.status = READY | SEEK;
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
	if (!Config.HardDisk.bUseIdeMasterHardDiskImage)
		return;
	Ide = std::make_unique<IdeState>();
	OpenImage(Ide->device[0], Config.HardDisk.szIdeMasterHardDiskImage);
	IdePartitionCount += HDC_PartitionCount(Ide->device[0].file, TRACE_IDE);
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
		for (IdeBlockDevice &dev : Ide->device) {
			if (dev.file) {
				File_Unlock(dev.file);
				fclose(dev.file);
			}
		}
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
	if (reg >= 1) {
		value = ReadRegister(reg);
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
		Ide->drive[0].drive_head = static_cast<uint8_t>((v & 0x4F) | 0xA0);
		Ide->drive[1].drive_head = static_cast<uint8_t>(v | 0xB0);
		Ide->selected = (v & 0x10) ? 1 : 0;
	} else if (reg == 7) {
		if (Ide->selected == 1 && !HasImage(Ide->drive[1])) {
			fputs("IDE: CMD to non-existant slave!\n", stderr);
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
		DataWriteWord(static_cast<uint16_t>(value >> 16));
		DataWriteWord(static_cast<uint16_t>(value));
	}
}
