// IPF images: this build has no IPF support, so the layer refuses every
// image and answers the controller's calls with nothing.
#pragma once

#include <cstdint>

bool IPF_Init();
void IPF_UnInit();
void IPF_Reset();
bool IPF_FileNameIsIPF(const char *name, bool allow_gz);
uint8_t *IPF_ReadDisk(int drive, const char *name, long *size, int32_t *image_type);
bool IPF_WriteDisk(int drive, const char *name, uint8_t *buffer, int size);
bool IPF_Insert(int drive, uint8_t *buffer, long size);
bool IPF_Eject(int drive);
void IPF_SetDriveEnabled(int drive, bool on);
void IPF_SetDriveDoubleSided(int drive, bool double_sided);
void IPF_SetDriveSelect(uint8_t old_port_a, uint8_t new_port_a);
void IPF_FdcWriteRegister(uint8_t reg, uint8_t byte);
uint8_t IPF_FdcReadRegister(uint8_t reg);
void IPF_StatusBarText(char *buffer, int size);
void IPF_HblUpdate();
void IPF_MemorySnapShot_Capture(bool save);
