// A GEMDOS call set up as the cartridge's trap #1 entry meets it: the
// function number and its word and long parameters on a user-mode caller's
// stack, the exception frame's SR (a user-mode caller) at the supervisor
// stack pointer, and D0 holding a marker a served call replaces.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "stmemory.h"
#include "cpu/m68k.h"

// A parameter of a call: a word or a long
struct GemdosArg {
	uint32_t value;
	int size;
};
inline GemdosArg W(uint32_t v) { return {v, 2}; }
inline GemdosArg L(uint32_t v) { return {v, 4}; }

inline void GemdosCall_Stack(uint16_t number, std::initializer_list<GemdosArg> args, uint32_t user_sp, uint32_t frame,
                             uint32_t marker)
{
	uint32_t at = user_sp;
	STMemory_WriteWord(at, number);
	at += 2;
	for (const GemdosArg &a : args) {
		if (a.size == 2)
			STMemory_WriteWord(at, static_cast<uint16_t>(a.value));
		else
			STMemory_WriteLong(at, a.value);
		at += static_cast<uint32_t>(a.size);
	}
	regs.usp = user_sp;
	m68k_areg(7) = frame;
	STMemory_WriteWord(frame, 0x0300); // SR of a user-mode caller
	m68k_dreg(0) = marker;
}
