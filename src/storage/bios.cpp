// BIOS calls: trace lines before TOS performs them.
#include "storage/bios.h"

#include <cstdint>

#include "log.h"
#include "stmemory.h"
#include "cpu/m68k.h"

// A guest may make an unknown BIOS call in a loop: the line is throttled.
static Log_Throttle bios_lines = {"BIOS call lines: further reports suppressed until the next reset."};

namespace {

// The call number is the index into the name table, so Bios_HandleCall has to turn away numbers
// from 12 up before it reads a name.
constexpr uint16_t BIOS_CALLS = 12;
constexpr const char *BiosNames[BIOS_CALLS] = {
	"Getmpb", "Bconstat", "Bconin", "Bconout", "Rwabs",  "Setexc",
	"Tickcal", "Getbpb",  "Bcostat", "Mediach", "Drvmap", "Kbshift",
};

struct VectorName {
	uint16_t vector;
	const char *name;
};
constexpr VectorName VectorNames[] = {
	{0x02, "BUSERROR"}, {0x03, "ADDRESSERROR"}, {0x04, "ILLEGALINSTRUCTION"}, {0x21, "GEMDOS"},
	{0x22, "GEM"},      {0x2D, "BIOS"},         {0x2E, "XBIOS"},              {0x100, "TIMER"},
	{0x101, "CRITICALERROR"}, {0x102, "TERMINATE"},
};

const char *VectorName(uint16_t vector)
{
	for (const auto &v : VectorNames)
		if (v.vector == vector)
			return v.name;
	return "???";
}

} // namespace

bool Bios_HandleCall()
{
	// The call number and its parameters on the caller's stack, before the
	// exception frame is pushed
	const uint32_t sp = m68k_areg(7);
	const uint16_t number = STMemory_ReadWord(sp);
	const uint32_t params = sp + 2;
	const uint32_t pc = m68k_getpc();
	// Tested before the trace level, so an unknown call is reported even when tracing is off.
	if (number >= BIOS_CALLS) {
		Log_Throttled(bios_lines, LOG_WARN, "Unknown BIOS call 0x%x! at PC 0x%X\n", number, pc);
		return false;
	}
	if (!LOG_TRACE_LEVEL(TRACE_OS_BIOS) || TraceFile == nullptr)
		return false;
	// Both readers count byte offsets from the first parameter, just above the two-byte call
	// number. Rwabs shows the layout: a word at 0, a long at 2, then words at 6, 8 and 10.
	auto w = [params](uint32_t o) { return STMemory_ReadWord(params + o); };
	auto l = [params](uint32_t o) { return STMemory_ReadLong(params + o); };
	FILE *f = TraceFile;
	switch (number) {
	case 0: fprintf(f, "BIOS 0x00 Getmpb(0x%X) at PC 0x%X\n", l(0), pc); break;
	case 3: fprintf(f, "BIOS 0x03 Bconout(%i, 0x%02hX) at PC 0x%X\n", w(0), w(2), pc); break;
	case 4:
		fprintf(f, "BIOS 0x04 Rwabs(%d,0x%x,%d,%d,%i) at PC 0x%X\n", w(0), l(2), w(6), w(8), w(10), pc);
		break;
	case 5: fprintf(f, "BIOS 0x05 Setexc(0x%hX VEC_%s, 0x%X) at PC 0x%X\n", w(0), VectorName(w(0)), l(2), pc); break;
	// Calls 6 and 10 print no parameter; the default branch prints the first parameter word.
	case 6:
	case 10: fprintf(f, "BIOS 0x%02hX %s() at PC 0x%X\n", number, BiosNames[number], pc); break;
	default: fprintf(f, "BIOS 0x%02hX %s(0x%hX) at PC 0x%X\n", number, BiosNames[number], w(0), pc); break;
	}
	fflush(f);
	return false;
}

void Bios_Info(FILE *out, unsigned)
{
	for (uint16_t n = 0; n < BIOS_CALLS; n++) {
		fprintf(out, "%02x %-9s", n, BiosNames[n]);
		// Ends the row after every sixth name, so the 12 calls fill two rows and the list ends
		// with a line break.
		if ((n + 1) % 6 == 0)
			fputc('\n', out);
	}
}
