// The 68030 MMU's instruction restart, through its run loop and handler
// table: for each access of a representative instruction, a bus error is
// injected at that access once; the guest's handler returns with RTE, the
// instruction runs again from the frame, and the end state (registers, SR,
// memory) and the accesses made to the instruction's code and operands
// must be those of a run without the fault: nothing repeated, nothing
// lost. Beside it the frame's contents, a guest handler that completes a
// faulted read itself, a real translation fault mended by the handler, and
// the limit of 51 runs of one instruction slot.
//
// The machine is the vector runner's plain RAM with the MMU translating
// every address to itself; the first megabyte is a bank of this test that
// records the accesses to the instruction's region and raises the
// injected fault.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mmu/restart030.h"
#include "cpu/runloop.h"
#include "m68000.h"
#include "memory.h"
#include "vectorrun.h"

namespace {

constexpr uint32_t RAM_BYTES = 0x100000;
constexpr uint32_t HANDLER = 0x3000;       // the guest's bus-error handler
constexpr uint32_t COUNTER = 0x0100;       // the handler counts its entries here
constexpr uint32_t SSP = 0x8000;
constexpr uint32_t REGION = 0x10000;       // the instruction's code, operands and user stack
constexpr uint32_t REGION_END = 0x20000;
constexpr uint32_t CODE = 0x10000;
constexpr uint32_t DATA = 0x12000;
constexpr uint32_t USP = 0x13000;
constexpr uint16_t NOP = 0x4E71;

// One access to the region: kind ('r' read, 'w' write), size, address, value.
struct Access {
	char kind;
	int size;
	uint32_t address, value;
	bool operator==(const Access &) const = default;
};

struct Bank {
	uint8_t ram[RAM_BYTES + 8];
	std::vector<Access> seen;
	int countdown = 0;      // the region access that faults (1 the first), 0 none
	bool keep_faulting = false;
	uint32_t end = 0;       // reading the word here ends the run
} bank;

bool InRegion(uint32_t a) { return a >= REGION && a < REGION_END; }

// The region's accesses are counted; the chosen one raises the bus error
// instead of being made.
void Account(char kind, int size, uint32_t a, uint32_t value)
{
	a &= RAM_BYTES - 1;
	if (!InRegion(a))
		return;
	if (bank.countdown > 0 && --bank.countdown == 0) {
		if (bank.keep_faulting)
			bank.countdown = 1;
		m68k_bus_error(a, kind == 'r', 1 << size, a < DATA ? (regs.s ? 6 : 2) : (regs.s ? 5 : 1));
	}
	bank.seen.push_back({kind, size, a, value});
}

uint8_t *At(uint32_t a) { return bank.ram + (a & (RAM_BYTES - 1)); }
uint32_t Long(uint32_t a)
{
	const uint32_t v = Memory_LoadBE32(At(a));
	Account('r', 2, a, v);
	return v;
}
uint32_t Word(uint32_t a)
{
	if ((a & (RAM_BYTES - 1)) == bank.end)
		M68000_SetSpecial(SPCFLAG_BRK);
	const uint32_t v = Memory_LoadBE16(At(a));
	Account('r', 1, a, v);
	return v;
}
uint32_t Byte(uint32_t a)
{
	const uint32_t v = *At(a);
	Account('r', 0, a, v);
	return v;
}
void PutLong(uint32_t a, uint32_t v)
{
	Account('w', 2, a, v);
	Memory_StoreBE32(At(a), v);
}
void PutWord(uint32_t a, uint32_t v)
{
	Account('w', 1, a, v & 0xFFFF);
	Memory_StoreBE16(At(a), static_cast<uint16_t>(v));
}
void PutByte(uint32_t a, uint32_t v)
{
	Account('w', 0, a, v & 0xFF);
	*At(a) = static_cast<uint8_t>(v);
}

MemoryBank recording_bank = {Long, Word,    Byte, PutLong, PutWord, PutByte, nullptr, nullptr, nullptr,
                             "rec", "Restart test bank", Long, Word, BANK_RAM, RAM_BYTES - 1, 0, 0};

int halts = 0;
bool HaltHook()
{
	halts++;
	M68000_SetSpecial(SPCFLAG_BRK);
	return true;
}

void Poke16(uint32_t a, uint32_t v) { Memory_StoreBE16(At(a), static_cast<uint16_t>(v)); }
void Poke32(uint32_t a, uint32_t v) { Memory_StoreBE32(At(a), v); }
uint32_t Peek16(uint32_t a) { return Memory_LoadBE16(At(a)); }
uint32_t Peek32(uint32_t a) { return Memory_LoadBE32(At(a)); }

// A representative instruction: its words at CODE (a NOP after them ends
// the run), its registers and the data it works on.
struct Case {
	const char *name;
	std::vector<uint16_t> words;
	std::vector<std::pair<int, uint32_t>> regs; // register number 0-14 (D0-D7, A0-A6), value
	uint32_t sr = 0x0000;                       // user mode: the frames go to the supervisor stack
	// An operand crosses a page: its access is one log entry made of two
	// parts, so a fault in the second part makes the re-run read the first
	// part again (RAM reads alike; the operand is not changed by it).
	bool page_crossing = false;
	std::vector<std::pair<uint32_t, uint32_t>> longs = {}; // memory longs set up: address, value
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// The end state compared between runs.
struct Outcome {
	uint32_t r[16], usp, sr, pc;
	std::vector<uint8_t> region;
	std::vector<Access> accesses;
	uint32_t handler_entries;
};

class Restart030 : public testing::Test {
protected:
	void SetUp() override
	{
		VectorRun_Begin(handler_table_matrix, VectorFamily::Mmu, 68030);
		for (int i = 0; i < 16; i++)
			MemoryBankMap[i] = &recording_bank;
		Memory_UpdateWindow();
		saved_hook_ = m68k_halt_hook;
		m68k_halt_hook = HaltHook;
		halts = 0;
	}
	void TearDown() override
	{
		m68k_halt_hook = saved_hook_;
		VectorRun_End();
	}

	// The machine before a run: vectors, the handler (it counts itself and
	// returns), the case's code, registers and data.
	void Load(const Case &c)
	{
		std::memset(bank.ram, 0, sizeof bank.ram);
		for (uint32_t v = 0; v < 64; v++)
			Poke32(4 * v, HANDLER + 0x100); // every other exception ends the run there
		Poke32(4 * 2, HANDLER);
		const uint16_t handler[] = {0x5278, static_cast<uint16_t>(COUNTER), 0x4E73}; // ADDQ.W #1,COUNTER.W; RTE
		for (size_t i = 0; i < 3; i++)
			Poke16(HANDLER + 2 * static_cast<uint32_t>(i), handler[i]);
		Poke16(HANDLER + 0x100, NOP);
		uint32_t a = CODE;
		for (uint16_t w : c.words) {
			Poke16(a, w);
			a += 2;
		}
		Poke16(a, NOP);
		bank.end = a;
		for (uint32_t i = 0; i < 0x100; i++)
			Poke32(DATA + 4 * i, 0x01020304u * (i + 1) ^ 0x5A5AA5A5u);
		Poke32(DATA + 0x210, DATA + 0x300); // the indirect long of ([16,A0])
		for (const auto &[address, value] : c.longs)
			Poke32(address, value);
		for (int i = 0; i < 16; i++)
			regs.regs[i] = 0;
		for (const auto &[n, v] : c.regs)
			regs.regs[n] = v;
		regs.sfc = regs.dfc = 1; // MOVES in the user data space
		regs.usp = USP;
		regs.isp = SSP;
		regs.msp = SSP;
		regs.regs[15] = SSP;
		regs.s = 1;
		regs.m = 0;
		regs.sr = static_cast<uint16_t>(c.sr);
		m68k_apply_sr();
		regflags.nzvc = 0;
		regflags.x = 0;
		regs.pc = regs.instr_pc = CODE;
		regs.SpecialFlags = 0;
		regs.stopped = regs.halted = 0;
		MmuRegisterFixup[0].reg = MmuRegisterFixup[1].reg = -1;
		mmu030_pending_opcode = -1;
		bank.seen.clear();
	}

	Outcome Run(const Case &c, int fault_at, bool keep_faulting = false)
	{
		Load(c);
		bank.countdown = fault_at;
		bank.keep_faulting = keep_faulting;
		m68k_run_mmu030();
		bank.countdown = 0;
		Outcome o;
		for (int i = 0; i < 16; i++)
			o.r[i] = regs.regs[i];
		m68k_compose_sr();
		o.usp = regs.s ? regs.usp : regs.regs[15];
		o.sr = regs.sr;
		o.pc = regs.pc;
		o.region.assign(bank.ram + REGION, bank.ram + REGION_END);
		o.accesses = bank.seen;
		o.handler_entries = Peek16(COUNTER);
		return o;
	}

	static std::string Describe(const std::vector<Access> &list)
	{
		std::string text;
		char item[48];
		for (const Access &a : list) {
			snprintf(item, sizeof item, " %c%d $%X=%X", a.kind, a.size, a.address, a.value);
			text += item;
		}
		return text;
	}

private:
	bool (*saved_hook_)() = nullptr;
};

const Case kCases[] = {
	{"MOVE.L (A0),(A1)", {0x2290}, {{8, DATA}, {9, DATA + 0x100}}},
	{"MOVE.L (A0)+,-(A1)", {0x2318}, {{8, DATA}, {9, DATA + 0x100}}},
	{"MOVE.W (xxx).L,(d16,A1) across a page", {0x3379, 0x0001, 0x2FFF, 0x0010}, {{9, DATA + 0x100}}, 0, true},
	{"MOVEM.L D0-D1/A1,-(A1)", {0x48E1, 0xC040}, {{0, 0x11111111}, {1, 0x22222222}, {9, DATA + 0x80}}},
	{"MOVEM.L (A2)+,D0-D3/A4", {0x4CDA, 0x100F}, {{10, DATA + 4}}},
	{"MOVEM.W D0-D7,(A0)", {0x4890, 0x00FF}, {{0, 0x10}, {3, 0x30}, {7, 0x70}, {8, DATA + 0x40}}},
	{"CAS.L D0,D1,(A0)", {0x0ED0, 0x0040}, {{0, 0x5B58A1A1}, {1, 0xCAFEF00D}, {8, DATA}}},
	{"BFINS D0,(A0){4:12}", {0xEFD0, 0x010C}, {{0, 0xABC}, {8, DATA + 1}}},
	{"BFCHG (A0){30:8}", {0xEAD0, 0x0788}, {{8, DATA + 8}}},
	{"ADDQ.L #1,(d16,A0)", {0x52A8, 0x0010}, {{8, DATA}}},
	{"NOT.W (A0)+", {0x4658}, {{8, DATA + 0x20}}},
	{"ADD.L D0,([16,A0]) indirect", {0xD1B0, 0x0161, 0x0010}, {{0, 7}, {8, DATA + 0x200}}},
	{"PEA (A0)", {0x4850}, {{8, 0xABCDEF}}},
	{"LINK A6,#-8", {0x4E56, 0xFFF8}, {{14, 0x12345678}}},
	{"SUBX.L -(A0),-(A1)", {0x9388}, {{8, DATA + 0x10}, {9, DATA + 0x30}}},
	{"CMPM.B (A0)+,(A0)+", {0xB108}, {{8, DATA + 3}}},
	{"MOVES.L D0,(A0)", {0x0E90, 0x0800}, {{0, 0x12345678}, {8, DATA}}, 0x2000},
	{"MOVES.W (A0)+,D1", {0x0E58, 0x1000}, {{8, DATA + 6}}, 0x2000},
	{"TAS (d16,A0)", {0x4AE8, 0x0005}, {{8, DATA}}},
	{"BSR.W to the next word", {0x6100, 0x0002}, {}},
	{"JSR (A0)", {0x4E90}, {{8, CODE + 2}}},
	{"JSR (0,A0,D0.W)", {0x4EB0, 0x0000}, {{8, CODE + 4}}},
	{"MOVE.B (A3)+,(A3)+", {0x16DB}, {{11, DATA + 1}}},
	{"MOVEM.L (A0),D0/A0/A1", {0x4CD0, 0x0301}, {{8, DATA + 0x10}}},
	{"MOVEM.W (d16,A2),D0/A2/A3", {0x4CAA, 0x0C01, 0x0020}, {{10, DATA}}},
	{"RTS", {0x4E75}, {}, 0, false, {{USP, CODE + 2}}},
	{"MOVE.B D0,-(A7)", {0x1F00}, {{0, 0x5A}}},
	{"CAS2.W D0:D1,D2:D3,(A0):(A1)", {0x0CFC, 0x8080, 0x90C1}, {{8, DATA}, {9, DATA + 0x40}}},
	{"BTST D0,([16,A0])", {0x0130, 0x0161, 0x0010}, {{0, 5}, {8, DATA + 0x200}}},
};

class Restart030Each : public Restart030, public testing::WithParamInterface<Case> {};

TEST_P(Restart030Each, EachAccessFaultedOnceEndsAsARunWithoutTheFault)
{
	const Case &c = GetParam();
	auto run = [&](int fault_at) { return Run(c, fault_at); };
	const Outcome clean = run(0);
	ASSERT_EQ(clean.pc, bank.end + 2) << c.name << ": the clean run did not reach the end";
	ASSERT_EQ(clean.handler_entries, 0u);
	// The region's accesses before the end's fetch.
	const int accesses = static_cast<int>(clean.accesses.size()) - 1;
	ASSERT_GT(accesses, 1);
	for (int k = 1; k <= accesses; k++) {
		SCOPED_TRACE(std::string(c.name) + ", fault at access " + std::to_string(k));
		const Outcome o = run(k);
		EXPECT_EQ(o.handler_entries, 1u);
		EXPECT_EQ(o.pc, clean.pc);
		EXPECT_EQ(o.sr, clean.sr);
		EXPECT_EQ(o.usp, clean.usp);
		for (int i = 0; i < 15; i++)
			EXPECT_EQ(o.r[i], clean.r[i]) << "register " << i;
		EXPECT_TRUE(o.region == clean.region) << "memory differs";
		std::vector<Access> made = o.accesses;
		if (c.page_crossing) {
			// The first part of the crossing read, made again by the re-run.
			for (size_t i = 1; i < made.size(); i++)
				if (made[i] == made[i - 1] && made[i].kind == 'r' && made[i].size == 0) {
					made.erase(made.begin() + static_cast<long>(i));
					break;
				}
		}
		EXPECT_EQ(Describe(made), Describe(clean.accesses));
	}
}

// ORI.B #$5A,(A0) whose write faults: the long frame holds the immediate
// and the byte read as log entries 0 and 1, the index 2, the result as
// entry 2 and as the data output buffer, the opcode as the retry opcode.
TEST_F(Restart030, TheLongFrameCarriesTheLogAndTheRestartState)
{
	const Case c = {"ORI.B #$5A,(A0)", {0x0010, 0x005A}, {{8, DATA + 1}}};
	Load(c);
	const uint32_t before = Peek32(DATA) >> 16 & 0xFF;
	bank.countdown = 4; // opcode, immediate, read, then the write
	m68k_run_mmu030();
	const uint32_t frame = SSP - 92;
	EXPECT_EQ(Peek16(frame + 0x06), 0xB008u);
	EXPECT_EQ(Peek32(frame + 0x02), CODE);
	EXPECT_EQ(Peek16(frame + 0x0A) & 0x0370u, 0x0310u); // data fault, write, byte
	EXPECT_EQ(Peek32(frame + 0x10), DATA + 1);
	EXPECT_EQ(Peek32(frame + 0x14), 0x0010u);
	EXPECT_EQ(Peek16(frame + 0x36), 2u);
	EXPECT_EQ(Peek32(frame + 0x58), 0x005Au);
	EXPECT_EQ(Peek32(frame + 0x54), before);
	EXPECT_EQ(Peek32(frame + 0x50), before | 0x5A);
	EXPECT_EQ(Peek32(frame + 0x18), before | 0x5A);
	EXPECT_EQ(Peek32(frame + 0x4C), 0u);
	EXPECT_EQ(Peek32(DATA) >> 16 & 0xFF, before | 0x5A);
	EXPECT_EQ(regs.pc, bank.end + 2);
}

// The guest's handler completes the faulted cycle itself and clears DF:
// a read takes the handler's data without a bus access, and a write
// (MOVES's too: it is logged like every access) is not made again.
TEST_F(Restart030, AGuestCompletedCycleIsNotMadeAgain)
{
	struct Row {
		Case c;
		std::vector<uint16_t> handler;
		int fault_at;
		int reg;
		uint32_t reg_value;
		uint32_t address, value; // a long of memory afterwards
		int region_writes;
	};
	const std::vector<uint16_t> completes_read = {0x2F7C, 0xDEAD, 0xBEEF, 0x002C, // MOVE.L #$DEADBEEF,(44,A7)
	                                              0x08AF, 0x0000, 0x000A,         // BCLR #0,(10,A7): DF
	                                              0x5278, COUNTER, 0x4E73};
	const std::vector<uint16_t> completes_write = {0x206F, 0x0010,         // MOVEA.L (16,A7),A0
	                                               0x20AF, 0x0018,         // MOVE.L (24,A7),(A0)
	                                               0x08AF, 0x0000, 0x000A, // BCLR #0,(10,A7)
	                                               0x5278, COUNTER, 0x4E73};
	const Row rows[] = {
		{{"MOVE.L (A0),D1", {0x2210}, {{8, DATA}}}, completes_read, 2, 1, 0xDEADBEEF, 0, 0, 0},
		{{"MOVE.L D0,(A0)", {0x2080}, {{0, 0x0BADF00D}, {8, DATA}}}, completes_write, 2, 8, DATA, DATA, 0x0BADF00D, 1},
		{{"MOVES.L D0,(A0)", {0x0E90, 0x0800}, {{0, 0x600DCAFE}, {8, DATA}}, 0x2000},
		 completes_write, 3, 8, DATA, DATA, 0x600DCAFE, 1},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.c.name);
		Load(row.c);
		uint32_t a = HANDLER;
		for (uint16_t w : row.handler) {
			Poke16(a, w);
			a += 2;
		}
		bank.countdown = row.fault_at;
		m68k_run_mmu030();
		EXPECT_EQ(Peek16(COUNTER), 1u);
		EXPECT_EQ(regs.pc, bank.end + 2);
		EXPECT_EQ(regs.regs[row.reg], row.reg_value);
		if (row.address != 0) {
			EXPECT_EQ(Peek32(row.address), row.value);
		}
		int writes = 0, data_reads = 0;
		for (const Access &x : bank.seen) {
			writes += x.kind == 'w';
			data_reads += x.kind == 'r' && x.address >= DATA;
		}
		EXPECT_EQ(writes, row.region_writes) << Describe(bank.seen);
		EXPECT_EQ(data_reads, 0) << Describe(bank.seen);
	}
}

// RTE of a long frame whose retry opcode is RTE again re-runs it at once,
// so a chain of such frames keeps one instruction slot re-running: 51 runs
// are allowed, a 51st that still asks for a re-run halts the CPU.
TEST_F(Restart030, FiftyOneRunsOfOneSlotAtMost)
{
	for (int frames : {50, 51}) {
		SCOPED_TRACE(frames);
		const Case c = {"RTE", {0x4E73}, {}, 0x2700};
		Load(c);
		// The chain on the supervisor stack: `frames` long frames, each
		// returning to the RTE with RTE as its retry opcode, then a format 0
		// frame to the end.
		uint32_t sp = SSP - 8 - 92 * static_cast<uint32_t>(frames);
		regs.regs[15] = sp;
		for (int i = 0; i < frames; i++, sp += 92) {
			Poke16(sp, 0x2700);
			Poke32(sp + 2, CODE);
			Poke16(sp + 6, 0xB008);
			Poke32(sp + 0x14, 0x4E73);
		}
		Poke16(sp, 0x2700);
		Poke32(sp + 2, bank.end);
		Poke16(sp + 6, 0x0000);
		m68k_run_mmu030();
		EXPECT_EQ(halts, frames == 51 ? 1 : 0);
		if (frames == 50) {
			EXPECT_EQ(regs.pc, bank.end + 2);
		}
		halts = 0;
	}
}

// RTE of a long frame whose PC is odd takes the address error; the
// frame's instruction (MOVEQ #1,D1) is not run.
TEST_F(Restart030, AnOddPcInTheLongFrameRunsNoInstructionOfIt)
{
	const Case c = {"RTE", {0x4E73}, {}, 0x2700};
	Load(c);
	const uint32_t sp = SSP - 92;
	regs.regs[15] = sp;
	Poke16(sp, 0x2700);
	Poke32(sp + 2, DATA + 1);
	Poke16(sp + 6, 0xB008);
	Poke32(sp + 0x14, 0x7201);
	Poke32(4 * 3, bank.end);
	m68k_run_mmu030();
	EXPECT_EQ(regs.regs[1], 0u);
	EXPECT_EQ(regs.pc, bank.end + 2);
	EXPECT_EQ(Peek16(SSP - 32 + 0x06), 0xA00Cu);
}

// An address error stacks the short frame (format $A, 32 bytes) with the
// fault address and the retry opcode.
TEST_F(Restart030, AnAddressErrorStacksTheShortFrame)
{
	const Case c = {"JMP (A0) to an odd address", {0x4ED0}, {{8, DATA + 1}}, 0x2700};
	Load(c);
	Poke32(4 * 3, bank.end);
	m68k_run_mmu030();
	const uint32_t frame = SSP - 32;
	EXPECT_EQ(regs.regs[15], frame);
	EXPECT_EQ(Peek16(frame + 0x06), 0xA00Cu);
	EXPECT_EQ(Peek32(frame + 0x02), CODE);
	EXPECT_EQ(Peek32(frame + 0x10), DATA + 1);
	EXPECT_EQ(Peek32(frame + 0x14), 0x4ED0u);
}

// MOVEM to -(An) with An in the list stores An's start value less the
// size, also when the store of An faulted and was made again.
TEST_F(Restart030, MovemPredecrementStoresAListedAnLessTheSize)
{
	const Case c = {"MOVEM.L D0-D1/A1,-(A1)", {0x48E1, 0xC040}, {{9, DATA + 0x80}}};
	for (int fault_at : {0, 3}) { // the opcode, the mask, then the store of A1
		const Outcome o = Run(c, fault_at);
		EXPECT_EQ(o.handler_entries, fault_at ? 1u : 0u);
		EXPECT_EQ(Peek32(DATA + 0x7C), DATA + 0x7C) << fault_at;
		EXPECT_EQ(o.r[9], DATA + 0x74);
	}
}

// CHK out of bounds, and the trace after a jump: the format-2 frame holds
// the next instruction as its PC and the instruction's own address as the
// instruction address.
TEST_F(Restart030, TheFormatTwoFrameNamesTheInstruction)
{
	struct Row {
		Case c;
		int vector;
		uint32_t pc;
	};
	const Row rows[] = {
		{{"CHK.W #5,D0", {0x41BC, 0x0005}, {{0, 10}}, 0x2700}, 6, CODE + 4},
		{{"JMP (A0), traced", {0x4ED0}, {{8, CODE + 2}}, 0xA700}, 9, CODE + 2},
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.c.name);
		Load(row.c);
		if (row.c.sr & 0x8000)
			regs.SpecialFlags |= SPCFLAG_TRACE | SPCFLAG_DOTRACE; // traced from its first instruction
		Poke32(4 * static_cast<uint32_t>(row.vector), bank.end);
		m68k_run_mmu030();
		const uint32_t frame = SSP - 12;
		EXPECT_EQ(Peek16(frame + 0x06), 0x2000u + 4 * static_cast<uint32_t>(row.vector));
		EXPECT_EQ(Peek32(frame + 0x02), row.pc);
		EXPECT_EQ(Peek32(frame + 0x08), CODE);
	}
}

// The counts that do not follow from the operands' costs alone: the
// immediate to CCR and SR, CALLM, the word multiply and divide, MOVES,
// TAS, the bit fields, ADDX and SUBX in memory; and MOVE's -(An)
// destination, which costs as (An).
TEST_F(Restart030, CountsOfTheFormsWithTheirOwnRules)
{
	struct Row {
		Case c;
		uint32_t cycles;
	};
	const Row rows[] = {
		{{"ORI #$1F,CCR", {0x003C, 0x001F}, {}}, 8},
		{{"ANDI #$2700,SR", {0x027C, 0x2700}, {}, 0x2000}, 8},
		{{"CALLM #0,(A0)", {0x06D0, 0x0000}, {{8, DATA}}}, 4},
		{{"MULU.W (d16,A0),D1", {0xC2E8, 0x0010}, {{8, DATA}}}, 66},
		{{"DIVU.W #3,D0", {0x80FC, 0x0003}, {{0, 100}}}, 114},
		{{"DIVS.W (xxx).L,D0", {0x81F9, 0x0001, 0x2000}, {{0, 100}}}, 154},
		{{"MOVES.L D0,-(A0)", {0x0EA0, 0x0800}, {{8, DATA + 8}}, 0x2000}, 28},
		{{"TAS (A0)", {0x4AD0}, {{8, DATA}}}, 12},
		{{"BFEXTU (xxx).L{0:8},D0", {0xE9F9, 0x0008, 0x0001, 0x2000}, {}}, 16},
		{{"ADDX.L -(A0),-(A1)", {0xD388}, {{8, DATA + 0x10}, {9, DATA + 0x30}}}, 28},
		{{"MOVE.W -(A0),(A1)", {0x32A0}, {{8, DATA + 0x10}, {9, DATA + 0x30}}}, 14},
		{{"MOVE.B #1,-(A1)", {0x133C, 0x0001}, {{9, DATA + 0x30}}}, 16},
	};
	for (const Row &row : rows) {
		Load(row.c);
		mmu030_new_instruction();
		mmu030_log_index = 0;
		const uint32_t opcode = row.c.words[0];
		const uint32_t value = opcode_handler_table[opcode](opcode);
		EXPECT_EQ(value, row.cycles * 256) << row.c.name;
	}
}

// A real translation fault: a two-level tree maps page $12 elsewhere and
// leaves page $14 invalid. The program reads through both; the read of the
// invalid page takes the bus error, the guest's handler maps the page
// (descriptor written, PFLUSHA) and returns, and the read completes from the
// new page.
TEST_F(Restart030, AHandlerMapsTheInvalidPageAndTheReadCompletes)
{
	constexpr uint32_t TABLE_A = 0x40000, TABLE_B = 0x41000;
	const Case c = {"MOVE.L $12000.L,D0; MOVE.L $14000.L,D1",
	                {0x2039, 0x0001, 0x2000, 0x2239, 0x0001, 0x4000}, {}, 0x2700};
	Load(c);
	const uint16_t handler[] = {0x23FC, 0x0001, 0x6001, 0x0004, 0x1050, // MOVE.L #$16001,TABLE_B + 4 * $14
	                            0xF000, 0x2400,                         // PFLUSHA
	                            0x5278, COUNTER, 0x4E73};
	for (size_t i = 0; i < std::size(handler); i++)
		Poke16(HANDLER + 2 * static_cast<uint32_t>(i), handler[i]);
	Poke32(TABLE_A, TABLE_B | 2);
	for (uint32_t page = 0; page < 256; page++)
		Poke32(TABLE_B + 4 * page, (page << 12) | 1);
	Poke32(TABLE_B + 4 * 0x12, 0x15000 | 1); // mapped elsewhere
	Poke32(TABLE_B + 4 * 0x14, 0);           // invalid
	Poke32(0x15000, 0x15151515);
	Poke32(0x16000, 0x16161616);
	mmu030_regs.crp = mmu030_regs.srp = (0x7FFF0002ull << 32) | TABLE_A;
	mmu030_regs.tc = 0x80C84800; // PS 12, IS 8, TIA 4, TIB 8
	mmu030_rederive();
	mmu030_flush_atc_all();
	m68k_run_mmu030();
	EXPECT_EQ(Peek16(COUNTER), 1u);
	EXPECT_EQ(regs.regs[0], 0x15151515u);
	EXPECT_EQ(regs.regs[1], 0x16161616u);
	EXPECT_EQ(regs.pc, bank.end + 2);
	const uint32_t frame = SSP - 92;
	EXPECT_EQ(Peek16(frame + 0x06), 0xB008u);
	EXPECT_EQ(Peek32(frame + 0x10), 0x14000u);
	EXPECT_EQ(Peek16(frame + 0x0A) & 0x0340u, 0x0340u); // a data read that faulted
	EXPECT_EQ(Peek32(frame + 0x02), CODE + 6);          // the second instruction
}

INSTANTIATE_TEST_SUITE_P(Instructions, Restart030Each, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) { return std::to_string(info.index); });

} // namespace
