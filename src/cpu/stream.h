// The fast mode's instruction stream (cpu/stream.cpp): where the run loop
// takes an instruction that may reach past the memory the stream reads in
// place.
#pragma once

#include <cstdint>

#include "cpu/handlertable.h"

// The longest 680x0 instruction: a 68020 MOVE between two memory-indirect
// operands with long base and outer displacements (2 + 10 + 10 bytes).
constexpr int MAX_INSTRUCTION_BYTES = 22;

// The opcode at the stream pointer and the handler to run it with, once
// the pointer has reached pc_host_limit: the stream is based afresh, or its
// memory extended, where that brings the instruction whole into it, and
// the fast handler runs; otherwise its twin, which reads every word through
// the bank map. The opcode's own fetch may take a bus error.
cpuop_func m68k_stream_block_end(uint32_t &opcode);

// The twin of a fast handler of the installed level in the alternate
// indirect-access table (the same row); a handler of no row is its own.
cpuop_func m68k_stream_twin(cpuop_func handler);

// An instruction word through the bank map, as the CPU fetches it: the
// word on a 68000 or 68010, the long that holds it on the later models;
// program space, and a bus error reports where the fetch was.
uint32_t m68k_stream_fetch(uint32_t address);
