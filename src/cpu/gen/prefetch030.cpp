// The prefetch 68030 back-end (see prefetch030.h).
#include "cpu/gen/prefetch030.h"

// Points the 68020 sequencer at level 3 and the 68030 stream calls; indexed, resync and
// return_stack keep the struct's 68020 defaults.
Stream020Config Prefetch030Config()
{
	Stream020Config c;
	c.name = "prefetch030";
	c.levels = {3};
	c.runtime_header = "cpu/gen/handler_runtime_030.h";
	c.word = "m68k_iword_030";
	c.irc_word = "m68k_irc_030";
	c.refill = "m68k_refill_prefetch_030";
	c.refill_not_taken = "m68k_refill_prefetch_not_taken_030";
	return c;
}
