// The fast CPU mode's instruction stream where a block of memory ends and
// where no memory answers (tests/guest/streamend_rom.s): straight-line
// code, a branch, a jump and a return into the end of ST RAM, TT RAM, the
// ROM, the cartridge and the RAM space without RAM, and across a page
// boundary inside RAM; jumps and returns to the last word of the I/O page
// and into the bus-error space; restored snapshots whose PC lies there. On
// every CPU level the words past an end come through the bank map, and the
// fetch where nothing answers takes its bus error with the frame of an
// instruction fetch; a wild jump takes it in every CPU mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "configuration.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "support/guestmachine.h"
#include "support/snapshotpc.h"
#include "support/tempfolder.h"

namespace {

constexpr uint32_t RESULTS = 0x1000, DONE = 0x0F04, CASES = 0x2000, SNAPSHOT_CASE = 31;
constexpr uint32_t ST_END = 0x400000, TT_END = 0x01400000, ROM_END = 0xF00000, CARTRIDGE_END = 0xFC0000;
constexpr uint32_t ST_PAGE = 0x20000, TT_PAGE = 0x01010000;
constexpr uint32_t BUS_ERROR_SPACE = 0x500000, IO_LAST_WORD = 0xFFFFFE, STE_IO_NOTHING = 0xFFFF8E00;
constexpr uint32_t CARTRIDGE_SIZE = 0x20000, PATTERN_SIZE = 0x40;
constexpr uint32_t VECTOR_BUS_ERROR = 2, VECTOR_ILLEGAL = 4;
constexpr uint32_t CONTINUED_D5 = 0x1234; // the immediate above a page boundary

enum Kind : uint32_t { END_OF_RAM = 1, END_OF_ROM = 2, JUMP = 3, RETURN = 4, ACROSS_PAGE = 5 };
struct Case {
	Kind kind;
	uint32_t address;
	const char *what;
};

// What a recorded case must hold: the vector, the ADDQs of the end pattern
// that ran first and D5. For a bus error, the instruction whose fetch took
// it and the word it fetched; for the ILLEGAL above a page boundary, its
// address in `instruction`.
struct Expected {
	std::string what;
	uint32_t vector;
	uint32_t instruction, fetch;
	uint32_t addqs, d5;
};

Expected FetchFault(const std::string &what, uint32_t instruction, uint32_t fetch, uint32_t addqs)
{
	return {what, VECTOR_BUS_ERROR, instruction, fetch, addqs, 0};
}

// The four ways into a block's end (streamend_rom.s): their ADDQs, and how
// far below the end the instruction that fetches past it lies, in the end
// pattern and in memory that reads 0 (ORI.B #0,D0, 4 bytes each).
struct Way {
	const char *what;
	uint32_t addqs;
	uint32_t in_pattern, in_zeros;
};
constexpr Way WAYS[] = {
	{"straight-line code", 30, 2, 2},
	{"a branch", 4, 2, 0},
	{"a jump", 1, 2, 0},
	{"a return", 2, 2, 2},
};

std::vector<Expected> ExpectedOf(const std::vector<Case> &cases, bool st_ram_is_void)
{
	std::vector<Expected> expected;
	for (const Case &c : cases) {
		if (c.kind == JUMP || c.kind == RETURN) {
			expected.push_back(FetchFault(c.what, c.address, c.address, 0));
			continue;
		}
		const bool zeros = c.kind == END_OF_RAM && c.address == ST_END && st_ram_is_void;
		for (const Way &way : WAYS) {
			const std::string what = std::string(c.what) + ", " + way.what;
			if (c.kind == ACROSS_PAGE)
				expected.push_back({what, VECTOR_ILLEGAL, c.address + 6, 0, way.addqs + 2, CONTINUED_D5});
			else
				expected.push_back(FetchFault(what, c.address - (zeros ? way.in_zeros : way.in_pattern), c.address,
				                              zeros ? 0 : way.addqs));
		}
	}
	return expected;
}

// The address a bank reports a fault at at CPU level `level`: the I/O
// page's takes the 24 bits the 68000 and the 68010 put out; the 68020 and
// later (on the 32-bit map these programs run on) put out the whole address.
uint32_t Reported(uint32_t address, int level)
{
	if (level >= 2)
		return address;
	const uint32_t high = address >> 24;
	const bool io = (address & 0xFFFFFF) >= 0xFF0000 && (high == 0 || high == 0xFF);
	return io ? address & 0xFFFFFF : address;
}

// The frame of a bus error of the fetch at e.fetch, taken for the
// instruction at e.instruction, as each CPU stacks it.
void ExpectFetchFrame(const GuestMachine &machine, uint32_t frame, int level, const Expected &e)
{
	const uint32_t fault = Reported(e.fetch, level);
	if (level == 0) {
		// Status word (read, instruction, supervisor program), access
		// address, IR, SR, and the PC past the word fetched.
		EXPECT_EQ(machine.ReadWord(frame) & 0x1F, 0x16u) << "status word";
		EXPECT_EQ(machine.ReadLong(frame + 2), fault) << "access address";
		EXPECT_EQ(machine.ReadLong(frame + 10), e.fetch + 2) << "PC";
		return;
	}
	if (level == 1) {
		// Format 8: the PC past the word fetched, the SSW of an instruction
		// fetch (IF, RW) of supervisor program space, the access address.
		EXPECT_EQ(machine.ReadLong(frame + 2), e.fetch + 2) << "PC";
		EXPECT_EQ(machine.ReadWord(frame + 6), 0x8008u);
		const uint16_t ssw = machine.ReadWord(frame + 8);
		EXPECT_EQ(ssw, 0x2106u) << std::hex << "SSW " << ssw;
		EXPECT_EQ(machine.ReadLong(frame + 10), fault) << "fault address";
		return;
	}
	EXPECT_EQ(machine.ReadLong(frame + 2), e.instruction) << "PC";
	const uint16_t format = machine.ReadWord(frame + 6);
	const uint16_t ssw = machine.ReadWord(frame + 10);
	switch (level) {
	case 2:
	case 3:
		// The 68020 and 68030 fetch the long that holds the word: a stage B
		// fault of a long read of supervisor program space.
		EXPECT_EQ(format, 0xB008u);
		EXPECT_EQ(ssw & 0x5177u, 0x5046u) << std::hex << "SSW " << ssw;
		EXPECT_EQ(machine.ReadLong(frame + 16), fault & ~3u) << "fault address";
		EXPECT_EQ(machine.ReadLong(frame + 36), fault & ~3u) << "stage B address";
		break;
	case 4:
		EXPECT_EQ(format, 0x7008u);
		EXPECT_EQ(machine.ReadLong(frame + 20), fault & ~3u) << "fault address";
		break;
	default:
		// The 68060 names a fetch's fault by the instruction's address, with
		// MA when the fetch that faulted is a later one of the instruction
		// than the long that brought its opcode (an extension word past the end).
		EXPECT_EQ(format, 0x4008u);
		EXPECT_EQ(machine.ReadLong(frame + 8), e.instruction) << "fault address";
		const uint32_t ma = ((e.instruction ^ e.fetch) & ~3u) != 0 ? 0x08000000u : 0;
		EXPECT_EQ(machine.ReadLong(frame + 12), 0x01068020u | ma)
		    << std::hex << "FSLW: read, supervisor program, IO, RE (MA)";
		break;
	}
}

// Case slot `slot` against `e`.
void ExpectRecord(const GuestMachine &machine, uint32_t slot, int level, const Expected &e)
{
	SCOPED_TRACE(e.what);
	const uint32_t at = RESULTS + 0x40 * slot;
	ASSERT_EQ(machine.ReadLong(at), e.vector) << "the vector taken";
	EXPECT_EQ(machine.ReadLong(at + 4), e.addqs) << "the ADDQs that ran before";
	EXPECT_EQ(machine.ReadLong(at + 0x38), e.d5) << "D5";
	if (e.vector == VECTOR_BUS_ERROR)
		ExpectFetchFrame(machine, at + 8, level, e);
	else
		EXPECT_EQ(machine.ReadLong(at + 8 + 2), e.instruction) << "PC";
}

struct Machine {
	int model;
	int level;
	int megabytes_st, megabytes_tt; // ST RAM 0: 512 KB
	const char *name;
};

std::string Name(const Machine &m) { return std::string(m.name) + ", 680" + std::to_string(m.level == 5 ? 6 : m.level) + "0"; }

uint32_t Model(const Machine &m) { return m.level == 5 ? 68060 : 68000 + 10 * static_cast<uint32_t>(m.level); }

struct Mode {
	const char *name;
	bool prefetch, cycle_exact;
};
constexpr Mode FAST = {"fast", false, false};

// The cases of a machine: the ends of its ST RAM (with 512 KB, of the RAM
// space without RAM above it), its TT RAM, the ROM and the cartridge, page
// boundaries inside RAM, and the jumps where nothing answers.
std::vector<Case> CasesOf(const Machine &m)
{
	std::vector<Case> cases = {
		{END_OF_RAM, ST_END, m.megabytes_st == 0 ? "the end of the RAM space without RAM" : "the end of ST RAM"},
		{END_OF_ROM, ROM_END, "the end of the ROM"},
		{END_OF_ROM, CARTRIDGE_END, "the end of the cartridge"},
		{ACROSS_PAGE, ST_PAGE, "a page boundary inside ST RAM"},
		{JUMP, IO_LAST_WORD, "a jump to the last word of the I/O page"},
		{RETURN, IO_LAST_WORD, "a return to the last word of the I/O page"},
		{JUMP, BUS_ERROR_SPACE, "a jump into the bus-error space"},
	};
	if (m.model == MACHINE_STE)
		cases.push_back({JUMP, STE_IO_NOTHING, "a jump into the I/O page where nothing answers"});
	if (m.megabytes_tt != 0) {
		cases.push_back({END_OF_RAM, TT_END, "the end of TT RAM"});
		cases.push_back({ACROSS_PAGE, TT_PAGE, "a page boundary inside TT RAM"});
	}
	if (m.level >= 2) {
		cases.push_back({JUMP, 0x7FFFFFFE, "a jump to $7FFFFFFE"});
		cases.push_back({JUMP, 0xFFFFFFFE, "a jump to the last word of the I/O page's copy at the top"});
	}
	return cases;
}

const std::vector<Machine> &FastMachines()
{
	static const std::vector<Machine> machines = [] {
		std::vector<Machine> list;
		for (int level = 0; level <= 5; level++) {
			list.push_back({MACHINE_STE, level, 4, 0, "STE"});
			list.push_back({MACHINE_STE, level, 0, 0, "STE with 512 KB"});
		}
		for (int level : {3, 4}) {
			list.push_back({MACHINE_TT, level, 4, 4, "TT with 4 MB TT RAM"});
			list.push_back({MACHINE_FALCON, level, 4, 4, "Falcon with 4 MB TT RAM"});
		}
		return list;
	}();
	return machines;
}

class StreamGuest : public testing::Test {
protected:
	TempFolder folder{"stream-guest"};

	// A cartridge whose last bytes hold the program's end pattern (the last
	// bytes of its ROM image).
	std::string WriteCartridge()
	{
		const std::vector<uint8_t> program = Guest_Binary("streamend_rom");
		if (program.size() < PATTERN_SIZE)
			return "";
		std::vector<uint8_t> image(CARTRIDGE_SIZE, 0);
		std::copy(program.end() - PATTERN_SIZE, program.end(), image.end() - PATTERN_SIZE);
		const std::string path = folder / "cartridge.img";
		return Guest_WriteFile(path, image) ? path : "";
	}

	// Boots the program on `m` in `mode` with the cases and runs it to its end.
	void Run(GuestMachine &machine, const Machine &m, const Mode &mode, const std::vector<Case> &cases)
	{
		ConfigParams &cfg = machine.Cfg();
		cfg.System.nModelType = m.model;
		cfg.System.nCpuLevel = m.level;
		cfg.System.n_FPUType = m.level >= 4 ? FPU_CPU : FPU_NONE;
		cfg.System.bAddressSpace24 = m.level < 2;
		cfg.System.bCompatibleCpu = mode.prefetch;
		cfg.System.bCycleExactCpu = mode.cycle_exact;
		cfg.Memory.nMemorySize = m.megabytes_st;
		cfg.Memory.nTTRamSize = m.megabytes_tt;
		const std::string cartridge = WriteCartridge();
		ASSERT_FALSE(cartridge.empty());
		snprintf(cfg.Rom.szCartridgeImageFileName, sizeof cfg.Rom.szCartridgeImageFileName, "%s", cartridge.c_str());
		ASSERT_TRUE(machine.BootRom("streamend_rom"));
		uint32_t at = CASES;
		for (const Case &c : cases) {
			STMemory_WriteLong(at, c.kind);
			STMemory_WriteLong(at + 4, c.address);
			at += 8;
		}
		STMemory_WriteLong(at, 0);
		machine.RunVbls(4);
		ASSERT_EQ(machine.ReadLong(DONE), 0x600DF00Du) << "the program did not reach its end";
	}
};

} // namespace

TEST_F(StreamGuest, FastStreamRunsThroughTheBankMapPastTheEndOfEachBlock)
{
	for (const Machine &m : FastMachines()) {
		SCOPED_TRACE(Name(m));
		GuestMachine machine;
		const std::vector<Case> cases = CasesOf(m);
		Run(machine, m, FAST, cases);
		if (HasFatalFailure())
			return;
		const std::vector<Expected> expected = ExpectedOf(cases, m.megabytes_st == 0);
		for (uint32_t n = 0; n < expected.size(); n++)
			ExpectRecord(machine, n, m.level, expected[n]);
	}
}

// A snapshot of the waiting program restored with its PC 8 bytes before
// the end of a block (3 ADDQ of the end pattern, or 2 ORI where the memory
// reads 0), at the end of TT RAM (which snapshots do not keep), or where
// nothing answers (not on the 68000 and 68010, whose restore reads their
// prefetch there itself).
TEST_F(StreamGuest, RestoredSnapshotRunsOnThroughTheBankMap)
{
	for (const Machine &m : FastMachines()) {
		SCOPED_TRACE(Name(m));
		GuestMachine machine;
		Run(machine, m, FAST, CasesOf(m));
		if (HasFatalFailure())
			return;
		const std::string saved = folder / "saved.sav", patched = folder / "patched.sav";
		MemorySnapShot_SaveFile(saved.c_str(), false);
		ASSERT_FALSE(MemorySnapShot_HasFailed());
		struct Restore {
			uint32_t pc;
			Expected e;
		};
		std::vector<Restore> restores;
		if (m.megabytes_st == 0) {
			restores.push_back({ST_END - 8, FetchFault("the end of the RAM space without RAM", ST_END, ST_END, 0)});
		} else {
			restores.push_back({ST_END - 8, FetchFault("the end of ST RAM", ST_END - 2, ST_END, 3)});
			restores.push_back({ROM_END - 8, FetchFault("the end of the ROM", ROM_END - 2, ROM_END, 3)});
			restores.push_back(
			    {CARTRIDGE_END - 8, FetchFault("the end of the cartridge", CARTRIDGE_END - 2, CARTRIDGE_END, 3)});
		}
		if (m.megabytes_tt != 0)
			restores.push_back({TT_END, FetchFault("the end of TT RAM", TT_END, TT_END, 0)});
		if (m.level >= 2 && m.megabytes_st != 0) {
			restores.push_back({IO_LAST_WORD, FetchFault("the last word of the I/O page", IO_LAST_WORD, IO_LAST_WORD, 0)});
			restores.push_back({BUS_ERROR_SPACE, FetchFault("the bus-error space", BUS_ERROR_SPACE, BUS_ERROR_SPACE, 0)});
		}
		for (const Restore &r : restores) {
			ASSERT_TRUE(TestSnapshot_WriteWithPc(saved, patched, Model(m), r.pc));
			MemorySnapShot_RestoreFile(patched.c_str(), false);
			ASSERT_FALSE(MemorySnapShot_HasFailed());
			machine.RunVbls(1);
			ExpectRecord(machine, SNAPSHOT_CASE, m.level, r.e);
		}
	}
}

// A jump where nothing answers takes the bus error of its fetch in every
// CPU mode. In the fast mode the frame is an instruction fetch's, as it is
// in the prefetch mode of the 68020 and 68030 (on the 68030 SSW $5046, a
// stage B fault of a long read of supervisor program space, the long's
// address). On a TT without TT RAM, $01000000 is such an address.
TEST_F(StreamGuest, WildJumpTakesTheBusErrorOfItsFetchInEveryMode)
{
	const Mode modes[] = {FAST, {"prefetch", true, false}, {"cycle-exact", true, true}};
	std::vector<Machine> machines;
	for (int level = 0; level <= 5; level++)
		machines.push_back({MACHINE_STE, level, 4, 0, "STE"});
	machines.push_back({MACHINE_TT, 3, 4, 0, "TT without TT RAM"});
	for (const Machine &m : machines)
		for (const Mode &mode : modes) {
			SCOPED_TRACE(Name(m) + ", " + mode.name);
			const std::vector<Case> cases = {
				{JUMP, BUS_ERROR_SPACE, "a jump into the bus-error space"},
				{RETURN, IO_LAST_WORD, "a return to the last word of the I/O page"},
				m.model == MACHINE_TT ? Case{JUMP, 0x01000000, "a jump to where TT RAM would begin"}
				                      : Case{JUMP, STE_IO_NOTHING, "a jump into the I/O page where nothing answers"},
			};
			GuestMachine machine;
			Run(machine, m, mode, cases);
			if (HasFatalFailure())
				return;
			const std::vector<Expected> expected = ExpectedOf(cases, false);
			const bool fetch_frame = !mode.prefetch || (m.level >= 2 && m.level <= 3 && !mode.cycle_exact);
			for (uint32_t n = 0; n < expected.size(); n++) {
				if (fetch_frame)
					ExpectRecord(machine, n, m.level, expected[n]);
				else
					EXPECT_EQ(machine.ReadLong(RESULTS + 0x40 * n), VECTOR_BUS_ERROR) << expected[n].what;
			}
		}
}
