// WD1772 floppy controller with its DMA, and the floppy drives' timing.
#pragma once

#include <cstdint>

void FDC_SetDriveSide(uint8_t old_port_a, uint8_t new_port_a); // YM2149 port A bits 0-2: side, drive A, drive B
