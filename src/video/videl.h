// The Falcon's Videl: its register file as far as the picture needs it, and
// the frame it shows. The picture's width, depth and borders come from the
// line width, shift-mode and horizontal registers, its height from the
// vertical display and border registers; the host mode follows the picture,
// the host palette is loaded from the Falcon palette or the STE-compatible
// one, and the frame is drawn by the generic converter. The timing registers
// are only kept and read back: they matter through the picture's size.
#pragma once

#include <cstdint>
#include <cstdio>

// What the Videl keeps beside its registers (saved in snapshots)
struct VidelState {
	uint8_t StShiftInUse;   // 1 after a write of STSHIFT ($ff8260), 0 after SPSHIFT ($ff8266) and reset
	uint8_t MonitorConfig;  // $ff8006 as it was at reset: the register is read only
	uint8_t MonitorBits;    // its monitor bits: 0x00 monochrome, 0x80 VGA, 0x40/0xC0 RGB and TV
	uint32_t ScreenAddress; // start of the frame being drawn
	int16_t LeftBorder, RightBorder; // pixels of border colour beside the picture
	int16_t UpperBorder, LowerBorder; // lines of border colour above and below it
	uint16_t LineWidth;     // picture pixels in a line (from VWRAP)
	uint16_t DisplayHeight; // picture lines (from VDE - VDB)
	uint16_t HostWidth;     // the host mode in use: picture and borders
	uint16_t HostHeight;
	uint16_t Bpp;           // bits per pixel in use: 1, 2, 4, 8 or 16
	uint8_t PaletteLoaded;  // the host palette holds the current colours
};
extern VidelState Videl;

// The vertical frequency counter: lines of the current frame, counted by the
// scanline event and cleared by the end-of-frame event (read at $ff82a0).
extern uint16_t VidelLineCounter;

// Start-up, reset, snapshot
void Videl_Init();
void Videl_Reset();
void Videl_Snapshot(bool save);

// The frame
void Videl_UpdatePalette();
void Videl_SetHostMode(bool forceChange);
bool Videl_RenderFrame(); // false when nothing was drawn

// The debugger's "videl" subject
void Videl_Info(FILE *out, uint32_t arg);

// Register handlers (the Falcon's register map binds them), in the order of
// the register map
void Videl_WriteMonitorType();   // $ff8006
void Videl_WriteScreenBase();    // $ff8201, $ff8203, $ff820d
void Videl_ReadScreenCounter();  // $ff8205, $ff8207, $ff8209
void Videl_WriteScreenCounter();
void Videl_WriteSyncMode();      // $ff820a
void Videl_WriteLineOffset();    // $ff820e
void Videl_WriteLineWidth();     // $ff8210 VWRAP
void Videl_WriteColor0();        // $ff8240-$ff825e: the STE-compatible palette
void Videl_WriteColor1();
void Videl_WriteColor2();
void Videl_WriteColor3();
void Videl_WriteColor4();
void Videl_WriteColor5();
void Videl_WriteColor6();
void Videl_WriteColor7();
void Videl_WriteColor8();
void Videl_WriteColor9();
void Videl_WriteColor10();
void Videl_WriteColor11();
void Videl_WriteColor12();
void Videl_WriteColor13();
void Videl_WriteColor14();
void Videl_WriteColor15();
void Videl_WriteSTShift();       // $ff8260
void Videl_WriteHorScroll64();   // $ff8264
void Videl_WriteHorScroll65();   // $ff8265
void Videl_WriteSPShift();       // $ff8266
void Videl_WriteHHC();           // $ff8280-$ff8290: horizontal timing
void Videl_WriteHHT();
void Videl_WriteHBB();
void Videl_WriteHBE();
void Videl_WriteHDB();
void Videl_WriteHDE();
void Videl_WriteHSS();
void Videl_WriteHFS();
void Videl_WriteHEE();
void Videl_ReadVFC();            // $ff82a0-$ff82ac: vertical timing
void Videl_WriteVFT();
void Videl_WriteVBB();
void Videl_WriteVBE();
void Videl_WriteVDB();
void Videl_WriteVDE();
void Videl_WriteVSS();
void Videl_WriteVCO();           // $ff82c0
void Videl_WriteVDM();           // $ff82c2
void Videl_WriteFalconPalette(); // $ff9800-$ff9bff: 256 entries RRRRRR00 GGGGGG00 00000000 BBBBBB00
