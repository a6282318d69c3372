// RS232 port: the MFP's USART ($FFFA27-$FFFA2F). Bytes the guest sends go
// to a host file; a host thread reads the input file (or FIFO or device)
// into a receive ring that the guest empties. Baud rate, word format and
// handshake lines are not emulated.
#pragma once

#include <cstdint>

void RS232_Init();   // start-up, and after a settings change with RS232 on
void RS232_UnInit(); // shut-down and before a settings change: ends the input thread
void RS232_SetBaudRateFromTimerD();

// On the emulation thread: raises the receive interrupt for bytes the input
// thread has put into the ring since the last call. Cheap when nothing
// arrived; called once per scanline.
void RS232_PollReceive();

// Register handlers
void RS232_ReadSCR();
void RS232_WriteSCR();
void RS232_ReadUCR();
void RS232_WriteUCR();
void RS232_ReadRSR();
void RS232_WriteRSR();
void RS232_ReadTSR();
void RS232_WriteTSR();
void RS232_ReadUDR();
void RS232_WriteUDR();

// Unread bytes in the receive ring (for tests and the settings)
int RS232_PendingInput();
