// The ST's disk DMA chip with its 16-byte FIFO and the shared floppy/hard-disk
// interrupt latch, the WD1772 floppy controller with every command, and the
// two drives' timing: index pulses, motor, where the sector IDs pass under
// the head. Times of the controller are counted in FDC cycles, cycles of its
// nominal 8 MHz clock; one disk byte takes 256 / density of them.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// DMA chip

struct FdcDmaRecord {
	uint16_t Status;        // bit 0: 1 = no DMA error; bit 1: sector count not zero (refreshed on read)
	uint16_t Mode;          // last word written to 0xFF8606
	uint16_t SectorCount;   // 512-byte sectors still to transfer
	int16_t BytesInSector;  // bytes left of the current sector
	uint8_t Fifo[16];       // the block in transit
	int32_t FifoSize;       // bytes held in the FIFO
	uint16_t Ff8604Recent;  // last value seen at 0xFF8604 (read back in bits 3-15 of 0xFF8606)
	int32_t Reserved[2];    // cleared by a DMA reset, never read
	int32_t BytesToTransfer;// bytes a write command still pulls
};
extern FdcDmaRecord FdcDma;

// Sources of the interrupt latch that drives MFP GPIP line 5 (low = request)
enum FdcIrqSource : uint8_t {
	FDC_IRQ_SOURCE_COMPLETE = 1, // command complete
	FDC_IRQ_SOURCE_INDEX = 2,    // index pulse with force-interrupt condition I2
	FDC_IRQ_SOURCE_FORCED = 4,   // force interrupt with I3
	FDC_IRQ_SOURCE_HDC = 8,      // hard disk has a status ready
};

uint32_t FDC_GetDmaAddress();
void FDC_SetDmaAddress(uint32_t address);
void FDC_DmaPushByte(uint8_t byte);     // from the disk towards RAM
uint8_t FDC_DmaPullByte();              // from RAM towards the disk
uint8_t FDC_DmaPullByteChecked();       // the same, 0 with a DMA error when the sector count is 0
void FDC_SetDmaStatusError(bool error);
int FDC_DmaIsWriteMode();
void FDC_RaiseIrq(uint8_t source);
// Tests watch GPIP line 5 through this hook (level 0 = request); null in the machine.
extern void (*FDC_IrqLineHook)(int level);
void FDC_ClearIrq();
void FDC_ClearHdcIrq();

// I/O register handlers
void FDC_DiskControllerStatus_ReadWord(); // 0xFF8604
void FDC_DiskController_WriteWord();
void FDC_DmaStatus_ReadWord();            // 0xFF8606
void FDC_DmaModeControl_WriteWord();
void FDC_DmaAddress_ReadByte();           // 0xFF8609, 0xFF860B, 0xFF860D
void FDC_DmaAddress_WriteByte();
void FDC_ff860f_ReadByte();               // 0xFF860F on the Falcon
void FDC_ff860f_WriteByte();
// Whether the word registers at 0xFF8604 and 0xFF8606 refuse an access (or
// one bus cycle of it) of `size` bytes: a byte write on every machine, a
// byte read except on the Falcon. Their handlers and the I/O dispatch's
// judgement of a split access's cycles both ask here.
bool FDC_DmaWordRefusesRead(int size);
bool FDC_DmaWordRefusesWrite(int size);

// ---------------------------------------------------------------------------
// WD1772

enum FdcCommandId : int32_t {
	FDCEMU_CMD_NULL = 0,
	FDCEMU_CMD_RESTORE = 1,
	FDCEMU_CMD_SEEK = 2,
	FDCEMU_CMD_STEP = 3,
	FDCEMU_CMD_READSECTORS = 4,
	FDCEMU_CMD_WRITESECTORS = 5,
	FDCEMU_CMD_READADDRESS = 6,
	FDCEMU_CMD_READTRACK = 7,
	FDCEMU_CMD_WRITETRACK = 8,
	FDCEMU_CMD_MOTOR_STOP = 9,
};

// Status register bits
constexpr uint8_t FDC_STR_BUSY = 0x01;
constexpr uint8_t FDC_STR_INDEX = 0x02;       // type I
constexpr uint8_t FDC_STR_TRACK0 = 0x04;      // type I
constexpr uint8_t FDC_STR_LOST_DATA = 0x04;   // type II/III
constexpr uint8_t FDC_STR_CRC_ERROR = 0x08;
constexpr uint8_t FDC_STR_RNF = 0x10;         // record not found (seek error for type I)
constexpr uint8_t FDC_STR_SPINUP = 0x20;      // type I
constexpr uint8_t FDC_STR_RECORD_TYPE = 0x20; // type II
constexpr uint8_t FDC_STR_WPRT = 0x40;
constexpr uint8_t FDC_STR_MOTOR_ON = 0x80;

struct FdcStateRecord {
	uint8_t DR, TR, SR, CR, STR; // data, track, sector, command and status registers
	int32_t StepDirection = 1;   // +1 in, -1 out
	uint8_t Side;                // 0 or 1, from the PSG port
	int32_t DriveSelSignal;      // 0 = A, 1 = B, -1 = none
	uint8_t IRQ_Signal;          // FdcIrqSource bits
	int32_t Command;             // FdcCommandId
	int32_t CommandState;        // state inside that command
	uint8_t CommandType;         // 1-4
	uint8_t ReplaceCommandPossible;
	uint8_t StatusTemp;          // image layer's status of the sector in transfer
	uint8_t StatusTypeI;         // status shows the type I bits
	int32_t IndexPulse_Counter;
	uint8_t NextSector_ID_Field_TR, NextSector_ID_Field_SR, NextSector_ID_Field_LEN, NextSector_ID_Field_CRC_OK;
	uint8_t InterruptCond;       // low four bits of the last force interrupt
	int32_t EmulationMode = 1;   // 1 = this controller serves the registers
};
extern FdcStateRecord FdcState;

uint8_t FDC_CommandTypeOf(uint8_t command);
int FDC_FinishCommand(bool raise_irq);
bool FDC_CheckTrackOnVerify();
int FDC_GetStatusBarText(char *buffer, int size);

// Start-up, reset, snapshot
void FDC_Init();
void FDC_Reset(bool cold);
void FDC_MemorySnapShot_Capture(bool save);

// ---------------------------------------------------------------------------
// Drives and timing

constexpr int FDC_TRACK_BYTES_STANDARD = 6268; // bytes per track at double density
constexpr int FDC_PHYSICAL_MAX_TRACK = 90;

struct FdcDriveRecord {
	uint8_t Enabled = 1;
	uint8_t DiskInserted;
	int32_t RPM = 300000;   // revolutions per minute x 1000
	int32_t Density = 1;    // 1 DD, 2 HD, 4 ED
	uint8_t HeadTrack;      // 0-90
	uint8_t NumberOfHeads = 2; // 1 or 2
	uint64_t IndexPulse_Time; // CPU clock at the last index pulse; 0 = rotation not timed
};
extern FdcDriveRecord FdcDriveState[2];

void FDC_SetDriveSide(uint8_t old_port_a, uint8_t new_port_a); // YM2149 port A bits 0-2: side, drive A, drive B
void FDC_EnableDrive(int drive, bool on);
void FDC_SetDriveHeads(int drive, int heads);
void FDC_DiskInserted(int drive);
void FDC_DiskEjected(int drive);
int FDC_TrackLengthBytes(int drive);
int FDC_IndexPosition(int *cycles_per_revolution);
int FDC_IndexPositionBytes();
int FDC_IndexSignalActive();
int FDC_DelayToNextIndex();
void FDC_UpdateIndexPulse();
bool FDC_StartMotor(uint8_t command);
void FDC_RefreshDriveLed(uint8_t status);
int FDC_NextSectorIdDelay_Image(int drive, int heads, int track, int side);
void FDC_UpdateEvent(); // scheduler slot CYCINT_ID_FDC

// ---------------------------------------------------------------------------
// Track buffer: the bytes of a sector or track with the FDC cycles after each

constexpr int FDC_TRACK_BUFFER_SIZE = 26072;

struct FdcTrackBufferEntry {
	uint8_t Byte;
	uint16_t Timing;
};
struct FdcTrackBufferRecord {
	int32_t Size;
	int32_t PosRead;
	FdcTrackBufferEntry Data[FDC_TRACK_BUFFER_SIZE];
};
extern FdcTrackBufferRecord FdcTrackBuffer;

void FDC_TrackBuffer_Clear();
void FDC_TrackBuffer_AddTimed(uint8_t byte, uint16_t timing); // dropped when the buffer is full
void FDC_TrackBuffer_Add(uint8_t byte);
uint8_t FDC_TrackBuffer_ByteAt(int index);
int FDC_TrackBuffer_Size();
uint8_t FDC_TrackBuffer_NextByte();
uint16_t FDC_TrackBuffer_CurrentTiming();

uint8_t FDC_WriteSectorToImage(int drive, int track, int sector, int side, int size);
