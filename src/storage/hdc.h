// The ACSI hard disks of the ST, Mega ST, STE, Mega STE and TT: up to eight
// image files as targets 0-7, commands collected byte by byte through the DMA
// chip's 0xFF8604 in hard-disk mode and run at once, replies copied through
// the DMA address, each step signalled on the shared floppy/hard-disk
// interrupt. Also the partition count and the size check of hard-disk images,
// which the IDE disks share.
#pragma once

#include <cstdint>
#include <cstdio>

// Globals read by the boot drive, the TOS patches and the GEMDOS drive numbering
extern bool AcsiActive;         // at least one ACSI image is open
extern int AcsiPartitionCount;  // partitions on the open ACSI images

// Start-up, shut-down, reset
bool HDC_Init();
void HDC_UnInit();
void HDC_Reset();

// The DMA chip's side of the bus: bits 0-2 of the DMA mode word (bit 1 is
// the A1 line, clear for the first byte of a command) with each byte.
void HDC_ReceiveCommandByte(int mode_bits, uint8_t byte);
// The status of the last command: it stays until the next command starts
// (a DMA reset leaves it); the controller's reset clears it.
uint16_t HDC_StatusByte();
void HDC_ClearStatus();

// Image helpers shared with the IDE disks
int HDC_PartitionCount(FILE *image, uint64_t trace_mask);
int64_t HDC_CheckImageSize(const char *path); // size in bytes, or -27 / -22 after an alert
// Moves bytes between an image and a buffer at a 64-bit offset, without
// touching the file position; the bytes moved (fewer at the end of the file
// or on a host error). The first write the host refuses to an image opened
// by HDC_OpenImage is said, with its reason, and fails the run at its end.
size_t HDC_ImageTransfer(FILE *image, int64_t offset, uint8_t *data, size_t length, bool write);
// Opens an image for reading and writing, or for reading only (then
// *read_only is set, after a message) when the host refuses writing or
// another program has the image open for writing; null after a message, also
// for an image already open in this program. Locked against other programs
// until HDC_CloseImage.
FILE *HDC_OpenImage(const char *path, bool *read_only);
void HDC_CloseImage(FILE *image); // null: nothing
