// MOVEC: the control registers of each model (which numbers exist, the bits
// a write keeps and a read returns, the effects of a write) and the
// cycle-exact 68010 handlers that reach them.
#include <set>

#include "cpu/ce000_cases.h"
#include "cpu/cpuconfig.h"

namespace {

using namespace ce000_cases;

constexpr uint16_t MOVEC_FROM = 0x4E7A; // MOVEC Rc,Rn
constexpr uint16_t MOVEC_TO = 0x4E7B;   // MOVEC Rn,Rc
constexpr uint32_t HANDLER = 0x3000;    // where every vector of these tests points

uint32_t Long(uint32_t address) { return Memory_LoadBE32(AtariMemory + address); }

// The 68010 frame of the exception just taken on a stack that was at 0x8000:
// stacked PC and the format/vector-offset word.
void ExpectFrame(uint32_t pc, int vector)
{
	EXPECT_EQ(regs.regs[15], 0x7FF8u);
	EXPECT_EQ(Long(0x7FFA), pc);
	EXPECT_EQ(Memory_LoadBE16(AtariMemory + 0x7FFE), static_cast<uint32_t>(4 * vector));
	EXPECT_EQ(regs.pc, HANDLER);
}

class MovecHandler : public Line4Bus {
protected:
	// Cases run on the 68010 table from control registers at their reset values.
	void Run010(std::vector<Case> cases)
	{
		for (Case &c : cases) {
			c.table = handler_table_ce000_68010;
			const std::function<void()> setup = c.setup;
			c.setup = [setup] {
				regs.vbr = regs.sfc = regs.dfc = 0;
				SetVector(4, HANDLER);
				SetVector(8, HANDLER);
				if (setup)
					setup();
			};
		}
		RunCases(cases);
	}
	// The privilege violation comes before any access of the instruction's own.
	static void ExpectNoPrefetch()
	{
		for (const BusEvent &e : Events())
			EXPECT_FALSE(e.kind == 'P' && e.address == A + 4);
	}
};

TEST(Movec, RowsOfThe68010Table)
{
	for (uint16_t op : {MOVEC_FROM, MOVEC_TO}) {
		EXPECT_EQ(RowFor(handler_table_ce000_68000, op), nullptr) << std::hex << op;
		const OpcodeTableEntry *row = RowFor(handler_table_ce000_68010, op);
		ASSERT_NE(row, nullptr) << std::hex << op;
		EXPECT_NE(row->handler, nullptr);
		EXPECT_EQ(row->length, 4);
		EXPECT_EQ(row->branch, 0);
	}
}

// Extension word: general register in bits 15-12, control register in 11-0.
TEST_F(MovecHandler, MovesBetweenControlAndGeneralRegisters)
{
	Run010({
		{"MOVEC D0,VBR", {MOVEC_TO, 0x0801, 0x4E71, 0x1234}, [] { regs.regs[0] = 0x12345677; }, "P4 S P6", 8, [] {
			 EXPECT_EQ(regs.vbr, 0x12345677u);
			 EXPECT_EQ(regs.pc, A + 4);
			 EXPECT_EQ(regs.ir, 0x4E71);
			 EXPECT_EQ(regs.irc, 0x1234);
			 EXPECT_EQ(current_mnemonic, 83);
			 EXPECT_EQ(instr_base_cycles, 8);
		 }},
		{"MOVEC VBR,A1", {MOVEC_FROM, 0x9801}, [] { regs.vbr = 0x00ABCDEF; }, "P4 S P6", 8, [] {
			 EXPECT_EQ(regs.regs[9], 0x00ABCDEFu);
			 EXPECT_EQ(regs.pc, A + 4);
			 EXPECT_EQ(current_mnemonic, 82);
			 EXPECT_EQ(instr_base_cycles, 8);
		 }},
		// The function codes keep three bits.
		{"MOVEC D1,SFC", {MOVEC_TO, 0x1000}, [] { regs.regs[1] = 0xFFFFFFFF; }, "P4 S P6", 8,
		 [] { EXPECT_EQ(regs.sfc, 7u); }},
		{"MOVEC A2,DFC", {MOVEC_TO, 0xA001}, [] { regs.regs[10] = 0x1234567D; }, "P4 S P6", 8,
		 [] { EXPECT_EQ(regs.dfc, 5u); }},
		{"MOVEC DFC,D7", {MOVEC_FROM, 0x7001}, [] { regs.dfc = 6; regs.regs[7] = 0xFFFFFFFF; }, "P4 S P6", 8,
		 [] { EXPECT_EQ(regs.regs[7], 6u); }},
		// In supervisor mode USP is the saved user stack pointer, not A7.
		{"MOVEC A0,USP", {MOVEC_TO, 0x8800}, [] { regs.regs[8] = 0x4000; }, "P4 S P6", 8, [] {
			 EXPECT_EQ(regs.usp, 0x4000u);
			 EXPECT_EQ(regs.regs[15], 0x8000u);
		 }},
		{"MOVEC USP,A7", {MOVEC_FROM, 0xF800}, nullptr, "P4 S P6", 8, [] { EXPECT_EQ(regs.regs[15], 0x6000u); }},
	});
}

TEST_F(MovecHandler, UserModeAndUnknownRegisters)
{
	Run010({
		{"MOVEC D0,VBR in user mode", {MOVEC_TO, 0x0801}, [] { UserMode(); regs.regs[0] = 0x2000; }, "", 0, [] {
			 EXPECT_EQ(regs.vbr, 0u);
			 ExpectNoPrefetch();
			 ExpectFrame(A, 8);
		 }},
		{"MOVEC VBR,D0 in user mode", {MOVEC_FROM, 0x0801}, [] { UserMode(); regs.regs[0] = 0x55; }, "", 0, [] {
			 EXPECT_EQ(regs.regs[0], 0x55u);
			 ExpectNoPrefetch();
			 ExpectFrame(A, 8);
		 }},
		// The CPU core raises the illegal instruction after both prefetches,
		// with PC still on the MOVEC.
		{"MOVEC CACR,D0", {MOVEC_FROM, 0x0002}, [] { regs.regs[0] = 0x55; }, "P4 S P6", 0, [] {
			 EXPECT_EQ(regs.regs[0], 0x55u);
			 ExpectFrame(A, 4);
		 }},
		{"MOVEC D0,MSP", {MOVEC_TO, 0x0803}, [] { regs.regs[0] = 0x2000; regs.msp = 0x77; }, "P4 S P6", 0, [] {
			 EXPECT_EQ(regs.msp, 0x77u);
			 EXPECT_EQ(regs.regs[0], 0x2000u);
			 ExpectFrame(A, 4);
		 }},
		{"MOVEC D0,$FFF", {MOVEC_TO, 0x0FFF}, nullptr, "P4 S P6", 0, [] { ExpectFrame(A, 4); }},
	});
}

// A vector base set by MOVEC moves every vector fetch that follows.
TEST_F(MovecHandler, VectorBaseMovesTheVectorFetch)
{
	current_cpu_config.cpu_model = 68010;
	Place({MOVEC_TO, 0x0801});
	regs.regs[0] = 0x2000;
	Run(RowFor(handler_table_ce000_68010, MOVEC_TO)->handler);
	ASSERT_EQ(regs.vbr, 0x2000u);

	Place({MOVEC_FROM, 0x0002});
	regs.regs[15] = 0x8000;
	SetVector(4, 0x4000);          // the vector at 0 is not used
	SetWord(0x2010, 0x0000);
	SetWord(0x2012, HANDLER);
	Run(RowFor(handler_table_ce000_68010, MOVEC_FROM)->handler);
	EXPECT_EQ(regs.pc, HANDLER);
	bool fetched = false;
	for (const BusEvent &e : Events())
		fetched |= e.kind == 'r' && e.address == 0x2010;
	EXPECT_TRUE(fetched);
}

// The control registers of every model, called as the handlers call them.
class MovecCore : public RecordingBus {
protected:
	static void Model(uint32_t model, uint32_t fpu = 0)
	{
		current_cpu_config.cpu_model = model;
		current_cpu_config.fpu_model = fpu;
	}
};

TEST_F(MovecCore, NumbersEachModelHas)
{
	const struct {
		uint32_t model;
		std::set<int> numbers;
	} cases[] = {
		{68000, {}},
		{68010, {0x000, 0x001, 0x800, 0x801}},
		{68020, {0x000, 0x001, 0x002, 0x800, 0x801, 0x802, 0x803, 0x804}},
		{68030, {0x000, 0x001, 0x002, 0x800, 0x801, 0x802, 0x803, 0x804}},
		{68040, {0x000, 0x001, 0x002, 0x003, 0x004, 0x005, 0x006, 0x007, 0x800, 0x801, 0x803, 0x804, 0x805, 0x806, 0x807}},
		{68060, {0x000, 0x001, 0x002, 0x003, 0x004, 0x005, 0x006, 0x007, 0x008, 0x800, 0x801, 0x806, 0x807, 0x808}},
	};
	for (const auto &c : cases) {
		Model(c.model);
		std::set<int> valid;
		for (int n = 0; n <= 0xFFF; n++)
			if (!m68k_movec_invalid(n))
				valid.insert(n);
		EXPECT_EQ(valid, c.numbers) << c.model;
	}
}

// All ones written: what is stored, and what a read returns.
TEST_F(MovecCore, BitsKeptAndRead)
{
	const struct {
		uint32_t model;
		int number;
		uint32_t CpuRegFile::*field;
		uint32_t stored, read;
	} cases[] = {
		{68010, 0x000, &CpuRegFile::sfc, 7, 7},
		{68010, 0x801, &CpuRegFile::vbr, 0xFFFFFFFF, 0xFFFFFFFF},
		// the cache commands clear again and read as 0
		{68020, 0x002, &CpuRegFile::cacr, 0x00000003, 0x00000003},
		{68030, 0x002, &CpuRegFile::cacr, 0x00003313, 0x00003313},
		{68040, 0x002, &CpuRegFile::cacr, 0x80008000, 0x80008000},
		{68060, 0x002, &CpuRegFile::cacr, 0xF8E0E000, 0xF880E000},
		{68020, 0x802, &CpuRegFile::caar, 0xFFFFFFFF, 0xFFFFFFFF},
		// without an MMU a TC write changes no translation state
		{68040, 0x003, &CpuRegFile::tc, 0x0000C000, 0x0000C000},
		{68060, 0x003, &CpuRegFile::tc, 0x0000FFFE, 0x0000FFFE},
		{68040, 0x004, &CpuRegFile::itt0, 0xFFFFE364, 0xFFFFE364},
		{68060, 0x007, &CpuRegFile::dtt1, 0xFFFFE364, 0xFFFFE364},
		{68060, 0x008, &CpuRegFile::buscr, 0xF0000000, 0xF0000000},
		{68040, 0x805, &CpuRegFile::mmusr, 0xFFFFFFFF, 0xFFFFFFFF},
		{68040, 0x806, &CpuRegFile::urp, 0xFFFFFE00, 0xFFFFFE00},
		{68060, 0x807, &CpuRegFile::srp, 0xFFFFFE00, 0xFFFFFE00},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.model << " " << std::hex << c.number);
		Model(c.model);
		const uint32_t ones = 0xFFFFFFFF;
		uint32_t read = 0;
		ASSERT_TRUE(m68k_movec_write(c.number, &ones));
		EXPECT_EQ(regs.*c.field, c.stored);
		ASSERT_TRUE(m68k_movec_read(c.number, &read));
		EXPECT_EQ(read, c.read);
		EXPECT_EQ(m68k_get_control_reg(c.number), c.read);
	}
	// A 68020 CACR holding its command bits still reads bits 1-0 only.
	Model(68020);
	regs.cacr = 0xF;
	uint32_t read = 0;
	EXPECT_TRUE(m68k_movec_read(0x002, &read));
	EXPECT_EQ(read, 3u);
	EXPECT_EQ(m68k_get_control_reg(0x123), 0u);
}

// MSP and ISP: the one selected by M is A7 in supervisor mode.
TEST_F(MovecCore, MasterAndInterruptStacks)
{
	const struct {
		const char *what;
		uint8_t m;
		int number;
		uint32_t CpuRegFile::*field;
		bool in_a7;
	} cases[] = {
		{"ISP with M = 0", 0, 0x804, &CpuRegFile::isp, true},
		{"MSP with M = 0", 0, 0x803, &CpuRegFile::msp, false},
		{"MSP with M = 1", 1, 0x803, &CpuRegFile::msp, true},
		{"ISP with M = 1", 1, 0x804, &CpuRegFile::isp, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Model(68020);
		regs.s = 1;
		regs.m = c.m;
		regs.isp = 0x1111;
		regs.msp = 0x2222;
		regs.regs[15] = 0x3333;
		const uint32_t value = 0x4444;
		ASSERT_TRUE(m68k_movec_write(c.number, &value));
		EXPECT_EQ(regs.*c.field, value);
		EXPECT_EQ(regs.regs[15], c.in_a7 ? value : 0x3333u);
		// Read back with A7 moved on: the active stack reads A7.
		regs.regs[15] = 0x5555;
		uint32_t read = 0;
		ASSERT_TRUE(m68k_movec_read(c.number, &read));
		EXPECT_EQ(read, c.in_a7 ? 0x5555u : value);
	}
}

// PCR: bits 0, 1 and 6 written, the rest kept; without an FPU bit 1 stays set.
TEST_F(MovecCore, ProcessorConfiguration)
{
	const struct {
		const char *what;
		uint32_t fpu;
		uint32_t before, written, after;
		const char *log;
	} cases[] = {
		{"FPU enabled", 68060, 0x04300002, 0x00000000, 0x04300000, "68060 FPU state: enabled\n"},
		{"FPU disabled", 68060, 0x04300000, 0xFFFFFFFF, 0x04300043, "68060 FPU state: disabled\n"},
		{"no FPU: bit 1 stays set, nothing logged", 0, 0x04310002, 0x00000041, 0x04310043, ""},
		{"no FPU: bit 1 set again", 0, 0x04310000, 0x00000000, 0x04310002, "68060 FPU state: disabled\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Model(68060, c.fpu);
		regs.pcr = c.before;
		testing::internal::CaptureStderr();
		ASSERT_TRUE(m68k_movec_write(0x808, &c.written));
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
		EXPECT_EQ(regs.pcr, c.after);
	}
}

// A number the model lacks: the illegal-instruction exception with PC on the
// MOVEC, nothing written.
TEST_F(MovecCore, NumbersTheModelLacks)
{
	const struct {
		uint32_t model;
		int number;
		bool write;
	} cases[] = {
		{68000, 0x801, true},
		{68010, 0x002, false},
		{68040, 0x802, true},   // CAAR
		{68060, 0x802, false},
		{68040, 0x008, true},   // BUSCR
		{68060, 0x803, true},   // MSP
		{68020, 0x805, false},  // MMUSR
		{68030, 0x1000, false}, // beyond 12 bits
		{68010, -1, true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.model << " " << std::hex << c.number);
		Model(c.model);
		Place({c.write ? MOVEC_TO : MOVEC_FROM, 0x0000});
		regs.s = 1;
		regs.regs[15] = 0x8000;
		regs.vbr = 0;
		SetWord(0x0010, 0x0000);
		SetWord(0x0012, HANDLER);
		const CpuRegFile before = regs;
		uint32_t reg = 0x12345678;
		testing::internal::CaptureStderr();
		const bool done = c.write ? m68k_movec_write(c.number, &reg) : m68k_movec_read(c.number, &reg);
		testing::internal::GetCapturedStderr();
		EXPECT_FALSE(done);
		EXPECT_EQ(reg, 0x12345678u);
		EXPECT_EQ(regs.pc, HANDLER);
		EXPECT_EQ(Long(regs.regs[15] + 2), A); // the stacked PC: the MOVEC itself
		for (uint32_t CpuRegFile::*field : {&CpuRegFile::sfc, &CpuRegFile::dfc, &CpuRegFile::vbr, &CpuRegFile::cacr,
		                                    &CpuRegFile::caar, &CpuRegFile::msp, &CpuRegFile::buscr, &CpuRegFile::mmusr})
			EXPECT_EQ(regs.*field, before.*field);
	}
}

} // namespace
