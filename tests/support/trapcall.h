// A GEMDOS, BIOS or XBIOS call as its trap handler meets it: the function
// number and its word and long parameters on the caller's stack, and D0
// holding a marker a served call replaces.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "stmemory.h"
#include "cpu/m68k.h"

// A parameter of a call: a word or a long
struct TrapArg {
	uint32_t value;
	int size;
};
inline TrapArg W(uint32_t v) { return {v, 2}; }
inline TrapArg L(uint32_t v) { return {v, 4}; }

// The number and the parameters in order from `at` on.
template <typename Args> void TrapCall_Stack(uint32_t at, uint16_t number, const Args &args)
{
	STMemory_WriteWord(at, number);
	at += 2;
	for (const TrapArg &a : args) {
		if (a.size == 2)
			STMemory_WriteWord(at, static_cast<uint16_t>(a.value));
		else
			STMemory_WriteLong(at, a.value);
		at += static_cast<uint32_t>(a.size);
	}
}

// A GEMDOS call through the cartridge's trap #1 entry: the parameters on a
// user-mode caller's stack at `user_sp`, the exception frame's SR at the
// supervisor stack pointer `frame`.
inline void GemdosCall_Stack(uint16_t number, std::initializer_list<TrapArg> args, uint32_t user_sp, uint32_t frame,
                             uint32_t marker)
{
	TrapCall_Stack(user_sp, number, args);
	regs.usp = user_sp;
	m68k_areg(7) = frame;
	STMemory_WriteWord(frame, 0x0300); // SR of a user-mode caller
	m68k_dreg(0) = marker;
}
