// Blitter: the bit-block transfer chip of the Mega ST, STE, Mega STE and
// Falcon (and of an ST fitted with one). It copies a rectangle of words,
// combining each skewed source word, optionally merged with a halftone
// pattern, with the destination by one of 16 logical operations under three
// end masks, sharing the bus with the CPU.
#pragma once

#include <cstdint>
#include <cstdio>

// Programmer-visible registers ($FF8A00-$FF8A3D)
struct BlitterRegisters {
	uint16_t halftone[16];      // pattern words
	int16_t src_x_incr;         // bit 0 always 0
	int16_t src_y_incr;
	uint32_t src_addr;          // even, masked to the address space
	uint16_t end_mask[3];       // first, middle and last word of a line
	int16_t dst_x_incr;
	int16_t dst_y_incr;
	uint32_t dst_addr;
	uint32_t x_count;           // words left in the line; a written 0 is 65536
	uint32_t y_count;           // lines left; a written 0 is 65536
	uint8_t hop;                // halftone operation 0-3
	uint8_t lop;                // logical operation 0-15
	uint8_t control;            // bit 7 busy, 6 hog, 5 smudge, 0-3 halftone line
	uint8_t skew;               // bit 7 FXSR, 6 NFSR, 0-3 skew
};

// Internal state kept across passes
struct BlitterInternals {
	int32_t pass_cycles;        // bus cycles of the running pass
	int32_t word_cycles;        // cycles of the word being processed
	uint32_t buffer;            // the last two source words
	int32_t src_words;          // source words per line: X count + FXSR - NFSR
	int32_t x_count_reset;      // X count reload, set by each X count write
	int32_t src_words_left;     // source words left in the line
	uint8_t hog;                // hog mode: the pass runs to the end of the blit
	uint8_t smudge;             // halftone word chosen by the skewed source word
	uint8_t line;               // halftone line number
	uint8_t fxsr;               // force an extra source read at a line's start
	uint8_t nfsr;               // no final source read at a line's end
	uint8_t skew;               // source skew 0-15
};

extern BlitterRegisters BlitterRegs;
extern BlitterInternals BlitterVars;

// Register handlers
void Blitter_ReadHalftone0();  void Blitter_WriteHalftone0();
void Blitter_ReadHalftone1();  void Blitter_WriteHalftone1();
void Blitter_ReadHalftone2();  void Blitter_WriteHalftone2();
void Blitter_ReadHalftone3();  void Blitter_WriteHalftone3();
void Blitter_ReadHalftone4();  void Blitter_WriteHalftone4();
void Blitter_ReadHalftone5();  void Blitter_WriteHalftone5();
void Blitter_ReadHalftone6();  void Blitter_WriteHalftone6();
void Blitter_ReadHalftone7();  void Blitter_WriteHalftone7();
void Blitter_ReadHalftone8();  void Blitter_WriteHalftone8();
void Blitter_ReadHalftone9();  void Blitter_WriteHalftone9();
void Blitter_ReadHalftone10(); void Blitter_WriteHalftone10();
void Blitter_ReadHalftone11(); void Blitter_WriteHalftone11();
void Blitter_ReadHalftone12(); void Blitter_WriteHalftone12();
void Blitter_ReadHalftone13(); void Blitter_WriteHalftone13();
void Blitter_ReadHalftone14(); void Blitter_WriteHalftone14();
void Blitter_ReadHalftone15(); void Blitter_WriteHalftone15();
void Blitter_ReadSrcXInc();    void Blitter_WriteSrcXInc();
void Blitter_ReadSrcYInc();    void Blitter_WriteSrcYInc();
void Blitter_ReadSrcAddr();    void Blitter_WriteSrcAddr();
void Blitter_ReadEndMask1();   void Blitter_WriteEndMask1();
void Blitter_ReadEndMask2();   void Blitter_WriteEndMask2();
void Blitter_ReadEndMask3();   void Blitter_WriteEndMask3();
void Blitter_ReadDstXInc();    void Blitter_WriteDstXInc();
void Blitter_ReadDstYInc();    void Blitter_WriteDstYInc();
void Blitter_ReadDstAddr();    void Blitter_WriteDstAddr();
void Blitter_ReadWordCount();  void Blitter_WriteWordCount();
void Blitter_ReadLineCount();  void Blitter_WriteLineCount();
void Blitter_ReadHOP();        void Blitter_WriteHOP();
void Blitter_ReadLOP();        void Blitter_WriteLOP();
void Blitter_ReadControl();    void Blitter_WriteControl();
void Blitter_ReadSkew();       void Blitter_WriteSkew();

// One pass of a blit (scheduler event)
void Blitter_RunHandler();

// Snapshot and debugger
void Blitter_Snapshot(bool save);
void Blitter_Info(FILE *out, uint32_t arg);
