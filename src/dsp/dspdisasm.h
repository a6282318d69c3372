// The DSP56001 disassembler: the instruction at the DSP's PC as assembler
// text and as a listing line, for the DSP trace and the debugger.
#pragma once

#include <cstdint>
#include <cstdio>

void DspDisasm_Init();
// Decodes the instruction at the DSP PC; the length in words, or 0 when the
// trace is to skip the line (the DSP loops on one instruction)
int DspDisasm_Decode(bool debugger_mode, FILE *out);
// The instruction text of the last decode
const char *DspDisasm_Text();
// The listing line of the last decode (overwritten by the next call)
const char *DspDisasm_FormatLine();
void DspDisasm_SaveRegisters();
void DspDisasm_ShowRegisterChanges(FILE *out);
