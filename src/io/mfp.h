// MC68901 MFP: the level-6 interrupt controller with its GPIP lines and
// four timers.
#pragma once

#include <cstdint>

// Device inputs (emulation thread)
void MFP_SetGpipLine(int line, int level);          // drive general-purpose input 0-7 to 0 or 1
void MFP_RaiseChannel(int channel, int32_t delay);  // channel 0-15 became pending `delay` CPU cycles ago
void MFP_TimerA_CountEvent();                       // timer A event input (DMA sound frame end)
void MFP_TimerB_CountEvent(int32_t delay);          // timer B event input (video end of display line)
