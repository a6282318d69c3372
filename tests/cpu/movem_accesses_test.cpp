// MOVEM's accesses on the bus, table by table: one word or long access per
// register of the list and nothing after it in the fast tables of every
// level, the alternate fast and indirect-access tables, the 68040/68060
// cache tables and the 68020/68030 ones; a long written whole to -(An).
// The 68000/68010 bus of the chip's own tables (prefetch and cycle-exact)
// reads one word more after a list it loads. The data lies in a bank of
// its own whose slots log every access the handler makes there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "memory.h"
#include "cpu/handlertable.h"
#include "vectorrun.h"

namespace {

constexpr uint32_t DATA = 0x20000, CODE = 0x1000;

std::string &Log()
{
	static std::string log;
	return log;
}
MemoryBank *ram = nullptr;

void Note(const char *kind, uint32_t address)
{
	char text[32];
	snprintf(text, sizeof text, "%s%s %x", Log().empty() ? "" : ", ", kind, address);
	Log() += text;
}
uint32_t LoggedLget(uint32_t a) { Note("rl", a); return ram->lget(a); }
uint32_t LoggedWget(uint32_t a) { Note("rw", a); return ram->wget(a); }
uint32_t LoggedBget(uint32_t a) { Note("rb", a); return ram->bget(a); }
void LoggedLput(uint32_t a, uint32_t v) { Note("wl", a); ram->lput(a, v); }
void LoggedWput(uint32_t a, uint32_t v) { Note("ww", a); ram->wput(a, v); }
void LoggedBput(uint32_t a, uint32_t v) { Note("wb", a); ram->bput(a, v); }

struct Table {
	VectorFamily family;
	uint32_t model;
	bool chip_000; // the 68000/68010's own bus: a long as two words, a word read after a loaded list
};

struct Case {
	const char *what;
	uint16_t opcode, mask;
	uint32_t a0;
	const char *accesses, *accesses_000;
	uint32_t d0, d1, a0_after;
};

// D0/D1 from DATA: 0x1111 0x2222 0x8333 0x4444 ...
const Case kCases[] = {
	{"MOVEM.W (A0),D0/D1", 0x4C90, 0x0003, DATA, "rw 20000, rw 20002", "rw 20000, rw 20002, rw 20004", 0x1111,
	 0x2222, DATA},
	{"MOVEM.L (A0)+,D0/D1", 0x4CD8, 0x0003, DATA, "rl 20000, rl 20004",
	 "rw 20000, rw 20002, rw 20004, rw 20006, rw 20008", 0x11112222, 0x83334444, DATA + 8},
	{"MOVEM.L D0/D1,-(A0)", 0x48E0, 0xC000, DATA + 0x10, "wl 2000c, wl 20008", nullptr, 0xD0D0D0D0, 0xD1D1D1D1,
	 DATA + 8},
};

TEST(MovemAccesses, OneAccessPerRegisterAndNothingAfterTheList)
{
	const Table tables[] = {
		{VectorFamily::Fast, 68000, false},        {VectorFamily::Fast, 68010, false},
		{VectorFamily::Fast, 68020, false},        {VectorFamily::Fast, 68030, false},
		{VectorFamily::Fast, 68040, false},        {VectorFamily::Fast, 68060, false},
		{VectorFamily::AltFast, 68000, false},     {VectorFamily::AltFast, 68030, false},
		{VectorFamily::AltIndirect, 68000, false}, {VectorFamily::AltIndirect, 68030, false},
		{VectorFamily::Prefetch, 68040, false},    {VectorFamily::Prefetch, 68060, false},
		{VectorFamily::Prefetch, 68030, false},    {VectorFamily::CycleExact, 68020, false},
		{VectorFamily::Prefetch, 68000, true},     {VectorFamily::CycleExact, 68010, true},
	};
	for (const Table &t : tables) {
		SCOPED_TRACE(std::string(VectorRun_FamilyName(t.family)) + " " + std::to_string(t.model));
		VectorRun_Begin(handler_table_matrix, t.family, t.model);
		ram = MemoryBankMap[DATA >> 16];
		MemoryBank logged = *ram;
		logged.lget = LoggedLget;
		logged.wget = LoggedWget;
		logged.bget = LoggedBget;
		logged.lput = LoggedLput;
		logged.wput = LoggedWput;
		logged.bput = LoggedBput;
		MemoryBankMap[DATA >> 16] = &logged;
		Memory_UpdateWindow();
		for (const Case &c : kCases) {
			SCOPED_TRACE(c.what);
			const char *expected = t.chip_000 ? c.accesses_000 : c.accesses;
			if (expected == nullptr)
				continue;
			VectorTest test{};
			test.initial.sr = 0x2700;
			test.initial.ssp = 0x8000;
			test.initial.pc = CODE + 4;
			test.initial.prefetch[0] = c.opcode;
			test.initial.prefetch[1] = c.mask;
			test.initial.d[0] = 0xD0D0D0D0;
			test.initial.d[1] = 0xD1D1D1D1;
			test.initial.a[0] = c.a0;
			test.initial.ram = {{DATA, 0x1111}, {DATA + 2, 0x2222}, {DATA + 4, 0x8333}, {DATA + 6, 0x4444}};
			Log().clear();
			VectorOutcome outcome;
			VectorRun_Execute(test, outcome);
			EXPECT_EQ(Log(), expected);
			EXPECT_EQ(outcome.d[0], c.d0);
			EXPECT_EQ(outcome.d[1], c.d1);
			EXPECT_EQ(outcome.a[0], c.a0_after);
			EXPECT_EQ(outcome.pc, CODE + 4) << "the next instruction";
		}
		MemoryBankMap[DATA >> 16] = ram;
		Memory_UpdateWindow();
		VectorRun_End();
	}
}

} // namespace
