// Parallel printer port: bytes strobed out through the YM2149's port B go
// to a host file, opened at the first byte, written through byte by byte and
// closed after 200 frames without a byte so a finished job is complete on
// the host. A byte that cannot be written stops printing with a message.
#pragma once

#include <cstdint>

void Printer_Init();   // start-up and after a change of the printer settings
void Printer_UnInit(); // shut-down and before a settings change
bool Printer_TransferByteTo(uint8_t byte);
void Printer_CheckIdle(); // once per emulated frame
