// BIOS calls (trap #13) seen before TOS takes them: a trace line per call,
// and a warning for call numbers TOS does not know. The BIOS side never
// serves a call itself.
#pragma once

#include <cstdio>

// Offered every trap #13 before the exception is taken; always false, so
// TOS performs the call.
bool Bios_HandleCall();
// The debugger's list of the BIOS call names
void Bios_Info(FILE *out, unsigned value);
