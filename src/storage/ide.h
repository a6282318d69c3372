// The Falcon's on-board IDE port: a master and a slave drive behind the
// task-file window at 0xF00000-0xF0003F, their sectors in host image files.
// Everything runs inside the guest's register accesses: a command completes,
// or reaches its first data phase, before the write of its command byte
// returns, and the next block moves when the guest has read or written the
// last word of the previous one.
#pragma once

#include <cstdint>

extern int IdePartitionCount; // partitions on the master and slave images

// What each position's image is at the next set-up: 0 a hard disk, 1 a CD-ROM
// answering the ATAPI packet commands. The configuration names hard-disk
// images only, so nothing but the controller's own tests sets a CD-ROM.
extern int IdeImageType[2];

// Start-up and shut-down
void IDE_Init();
void IDE_UnInit();

// The handlers of the memory bank at 0xF00000-0xF0FFFF
uint32_t IDE_Mem_bget(uint32_t address);
uint32_t IDE_Mem_wget(uint32_t address);
uint32_t IDE_Mem_lget(uint32_t address);
void IDE_Mem_bput(uint32_t address, uint32_t value);
void IDE_Mem_wput(uint32_t address, uint32_t value);
void IDE_Mem_lput(uint32_t address, uint32_t value);
