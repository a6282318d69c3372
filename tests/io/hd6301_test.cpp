// The HD6301 core: its opcode table, single instructions with their
// results and condition codes, short programs in its RAM, the trace it
// writes and the accesses that stop it.
#include "io/hd6301.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "log.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Internal RAM begins here: the SWI test finds address $00F9 at HD6301_Ram + 0x79. An expected PC
// of 0x82 in the tables below therefore means a two-byte instruction was passed.
constexpr uint16_t ORIGIN = 0x0080; // programs start in the internal RAM

// Maps a CPU address to its byte in the core's RAM array, so $00F0 becomes index 0x70. The address
// must lie in the internal RAM. The register area is a separate array, which the tests index
// directly.
uint8_t &Ram(uint16_t address) { return HD6301_Ram[address - HD6301_RAM_START]; }

// Copies only the given bytes. PC is not moved, and bytes left behind the program by an earlier,
// longer one stay in place, so callers set PC themselves and end their programs at a known
// address.
void Load(const Bytes &program, uint16_t origin = ORIGIN)
{
	for (size_t i = 0; i < program.size(); i++)
		Ram(static_cast<uint16_t>(origin + i)) = program[i];
}

// The test tables fill this by position, in the order A, B, X, SP, CCR, PC. Swapping two fields
// would change the meaning of each brace list without necessarily failing to compile.
struct Regs {
	uint8_t a, b;
	uint16_t x, sp;
	uint8_t ccr;
	uint16_t pc;
};
bool operator==(const Regs &l, const Regs &r)
{
	return l.a == r.a && l.b == r.b && l.x == r.x && l.sp == r.sp && l.ccr == r.ccr && l.pc == r.pc;
}
// GoogleTest picks this up when a comparison of Regs fails, and prints both register sets in hex
// instead of raw bytes.
std::ostream &operator<<(std::ostream &os, const Regs &r)
{
	char text[80];
	snprintf(text, sizeof text, "A=%02x B=%02x X=%04x SP=%04x CCR=%02x PC=%04x", r.a, r.b, r.x, r.sp, r.ccr, r.pc);
	return os << text;
}
Regs Now()
{
	const Hd6301State &c = HD6301_Cpu;
	return {c.a, c.b, c.x, c.sp, c.ccr, c.pc};
}
// Writes the six programmer-visible registers and nothing else. The cycle count and the fetched
// opcode, row and text keep their values, so a test that needs those fresh must clear HD6301_Cpu
// itself.
void Set(const Regs &r)
{
	Hd6301State &c = HD6301_Cpu;
	c.a = r.a;
	c.b = r.b;
	c.x = r.x;
	c.sp = r.sp;
	c.ccr = r.ccr;
	c.pc = r.pc;
}

class Hd6301Test : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Zeroing comes before the reset because a reset changes no register but CCR. Without it
		// A, B, X, SP and PC would carry over from the previous test.
		HD6301_Cpu = Hd6301State{};
		memset(HD6301_Ram, 0, sizeof HD6301_Ram);
		memset(HD6301_RegisterArea, 0, sizeof HD6301_RegisterArea);
		// Sets CCR to 0xC0 and lets the core run again if an earlier test left it stopped.
		HD6301_Reset();
		// Every step writes its trace, and the log its lines, to standard
		// error; the tests read it where it matters.
		Log_SetDefaults();
		Log_ResetThrottles();
		// GoogleTest allows one stderr capture at a time, so each start must be matched by a
		// GetCapturedStderr, here in Trace or TearDown. Starting it last keeps the output of the
		// set-up out of the first trace.
		testing::internal::CaptureStderr();
	}
	void TearDown() override { testing::internal::GetCapturedStderr(); }

	// Hands back what was written since the last call and begins a new capture at once. Each call
	// therefore empties the buffer, and a test may call it only to throw earlier output away.
	std::string Trace()
	{
		const std::string text = testing::internal::GetCapturedStderr();
		testing::internal::CaptureStderr();
		return text;
	}

	// Steps until PC reaches the WAI at `end`; false when it never does.
	static bool RunTo(uint16_t end, int max_steps = 1000)
	{
		// PC is compared before each step, so the instruction at `end` is never executed and its
		// cycles are not counted. The step limit ends the loop for a program that misses `end` or
		// a core that has stopped and no longer moves PC.
		for (int i = 0; i < max_steps && HD6301_Cpu.pc != end; i++)
			HD6301_Step();
		return HD6301_Cpu.pc == end;
	}
};

TEST_F(Hd6301Test, OpcodeTableRowsLengthsCyclesAndDisassembly)
{
	// These 26 opcodes must have empty rows, and the remaining 230 must not. The loop below checks
	// both directions, so a row wrongly filled in fails just as a missing one does.
	const Bytes illegal = {0x00, 0x02, 0x03, 0x12, 0x13, 0x14, 0x15, 0x1C, 0x1D, 0x1E, 0x1F, 0x41, 0x42,
	                       0x45, 0x4B, 0x4E, 0x51, 0x52, 0x55, 0x5B, 0x5E, 0x87, 0x8F, 0xC7, 0xCD, 0xCF};
	// The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
	for (int op = 0; op < 256; op++) {
		const Hd6301OpcodeEntry &row = HD6301_Opcodes[op];
		// The table is indexed by opcode, so a row inserted or lost shows up here as a shift of
		// those after it.
		EXPECT_EQ(row.opcode, op);
		const bool is_illegal = std::find(illegal.begin(), illegal.end(), op) != illegal.end();
		EXPECT_EQ(row.operand_mode == HD6301_OPERAND_NONE, is_illegal) << std::hex << op;
		if (is_illegal) {
			EXPECT_EQ(row.length, 0) << std::hex << op;
			EXPECT_EQ(row.cycles, 0) << std::hex << op;
			EXPECT_STREQ(row.format, "") << std::hex << op;
		}
	}

	// One row of each family and addressing mode; operand bytes $12 $34.
	const struct {
		uint8_t opcode;
		// A length of 0 in these rows belongs to instructions that place PC themselves (jumps,
		// calls, branches, returns, SWI) and to WAI, which stays at its own address.
		int length, cycles;
		const char *text;
	} rows[] = {
		{0x86, 2, 2, "ldaa #$12"},      {0x96, 2, 3, "ldaa $12"},       {0xA6, 2, 4, "ldaa $12,x"},
		{0xB6, 3, 4, "ldaa $1234"},     {0xCB, 2, 2, "addb #$12"},      {0xF2, 3, 4, "sbcb $1234"},
		{0x97, 2, 3, "staa $12"},       {0xE7, 2, 4, "stab $12,x"},     {0xB7, 3, 4, "staa $1234"},
		{0x8C, 3, 3, "cpx  #$1234"},    {0x83, 3, 3, "subd #$1234"},    {0xDC, 2, 4, "ldd  $12"},
		{0xEE, 2, 5, "ldx  $12,x"},     {0xBE, 3, 5, "lds  $1234"},     {0xF3, 3, 5, "addd $1234"},
		{0xDD, 2, 4, "std  $12"},       {0xEF, 2, 5, "stx  $12,x"},     {0xBF, 3, 5, "sts  $1234"},
		{0x9D, 0, 5, "jsr  $12"},       {0xAD, 0, 5, "jsr  $12,x"},     {0xBD, 0, 6, "jsr  $1234"},
		{0x60, 2, 6, "neg $12,x"},      {0x79, 3, 6, "rol $1234"},      {0x6D, 2, 4, "tst $12,x"},
		{0x7D, 3, 4, "tst $1234"},      {0x6F, 2, 5, "clr $12,x"},      {0x7F, 3, 5, "clr $1234"},
		{0x6E, 0, 3, "jmp $12,x"},      {0x7E, 0, 3, "jmp $1234"},
		{0x71, 3, 6, "aim #$12,$34"},   {0x61, 3, 7, "aim #$12,$34 x"}, {0x75, 3, 6, "eim #$12,$34"},
		{0x62, 3, 7, "oim #$12,$34 x"}, {0x7B, 3, 4, "tim #$12,$34"},   {0x6B, 3, 5, "tim #$12,$34 x"},
		{0x20, 0, 3, "bra  $12"},       {0x2F, 0, 3, "ble  $12"},       {0x8D, 0, 5, "bsr  $12"},
		{0x01, 1, 1, "nop"},            {0x4F, 1, 1, "clra"},           {0x58, 1, 1, "lslb"},
		{0x05, 1, 1, "lsld"},           {0x18, 1, 2, "xgdx"},           {0x19, 1, 2, "daa"},
		{0x1A, 1, 4, "slp"},            {0x32, 1, 3, "pula"},           {0x37, 1, 4, "pshb"},
		{0x38, 1, 4, "pulx"},           {0x3C, 1, 5, "pshx"},           {0x3D, 1, 7, "mul"},
		{0x39, 0, 5, "rts"},            {0x3E, 0, 9, "wai"},            {0x3B, 0, 10, "rti"},
		{0x3F, 0, 12, "swi"},
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.text);
		const Hd6301OpcodeEntry &row = HD6301_Opcodes[r.opcode];
		EXPECT_EQ(row.length, r.length);
		EXPECT_EQ(row.cycles, r.cycles);
		// Three bytes are loaded whatever the instruction's length, and shorter ones ignore the
		// rest. Branches print the raw offset byte, not the target: $20 $12 at $80 gives "bra
		// $12", though the branch would go to $94.
		Load({r.opcode, 0x12, 0x34});
		HD6301_Cpu.pc = ORIGIN;
		// The disassembler is called without a step, so nothing has fetched the instruction:
		// opcode and row have to be put into the state by hand.
		HD6301_Cpu.opcode = r.opcode;
		HD6301_Cpu.row = row;
		HD6301_Disassemble();
		EXPECT_STREQ(HD6301_Cpu.text, r.text);
		// Besides checking the printed line, this call empties the capture, so the next row sees
		// only its own output.
		EXPECT_EQ(Trace(), "80: " + std::string(r.text) + "\n");
	}
}

TEST_F(Hd6301Test, InstructionsSetResultsAndConditionCodes)
{
	// R stands for bits 7 and 6 of CCR, which are set in the expected results throughout. An
	// expected value such as R | N | V is 0xC0 + 0x08 + 0x02 = 0xCA.
	constexpr uint8_t H = HD6301_CCR_H, I = HD6301_CCR_I, N = HD6301_CCR_N, Z = HD6301_CCR_Z,
	                  V = HD6301_CCR_V, C = HD6301_CCR_C, R = 0xC0;
	const struct {
		const char *name;
		Bytes code;
		// Example: $7F + $01 gives $80. The low nibble carries (H), the sign turns negative (N, V)
		// and nothing leaves bit 7, so C stays clear. Branch offsets count from the next
		// instruction: $80 is -128, so BMI at $80 goes to $82 - $80 = $02.
		Regs before, after;
	} cases[] = {
		{"adda: half carry, overflow", {0x8B, 0x01}, {0x7F, 0, 0, 0xFF, R, ORIGIN}, {0x80, 0, 0, 0xFF, R | H | N | V, 0x82}},
		{"adca adds the carry", {0x89, 0xFF}, {0x00, 0, 0, 0xFF, R | C, ORIGIN}, {0x00, 0, 0, 0xFF, R | H | Z | C, 0x82}},
		{"suba borrows", {0x80, 0x01}, {0x00, 0, 0, 0xFF, R, ORIGIN}, {0xFF, 0, 0, 0xFF, R | N | C, 0x82}},
		{"sbcb overflow", {0xC2, 0x00}, {0, 0x80, 0, 0xFF, R | C, ORIGIN}, {0, 0x7F, 0, 0xFF, R | V, 0x82}},
		{"cmpa keeps A", {0x81, 0x05}, {0x05, 0, 0, 0xFF, R | N | C, ORIGIN}, {0x05, 0, 0, 0xFF, R | Z, 0x82}},
		{"bitb keeps B, clears V", {0xC5, 0x80}, {0, 0xC0, 0, 0xFF, R | V, ORIGIN}, {0, 0xC0, 0, 0xFF, R | N, 0x82}},
		{"ldaa #0", {0x86, 0x00}, {0x55, 0, 0, 0xFF, R | V | C, ORIGIN}, {0x00, 0, 0, 0xFF, R | Z | C, 0x82}},
		{"inca overflows at $7f", {0x4C}, {0x7F, 0, 0, 0xFF, R, ORIGIN}, {0x80, 0, 0, 0xFF, R | N | V, 0x81}},
		{"deca overflows at $80", {0x4A}, {0x80, 0, 0, 0xFF, R | C, ORIGIN}, {0x7F, 0, 0, 0xFF, R | V | C, 0x81}},
		{"nega of $80", {0x40}, {0x80, 0, 0, 0xFF, R, ORIGIN}, {0x80, 0, 0, 0xFF, R | N | V | C, 0x81}},
		{"negb of 0", {0x50}, {0, 0, 0, 0xFF, R | C, ORIGIN}, {0, 0, 0, 0xFF, R | Z, 0x81}},
		{"coma sets C", {0x43}, {0x00, 0, 0, 0xFF, R, ORIGIN}, {0xFF, 0, 0, 0xFF, R | N | C, 0x81}},
		{"lsra: V is N xor C", {0x44}, {0x01, 0, 0, 0xFF, R, ORIGIN}, {0x00, 0, 0, 0xFF, R | Z | V | C, 0x81}},
		{"asra keeps bit 7", {0x47}, {0x81, 0, 0, 0xFF, R, ORIGIN}, {0xC0, 0, 0, 0xFF, R | N | C, 0x81}},
		{"rola through carry", {0x49}, {0x80, 0, 0, 0xFF, R | C, ORIGIN}, {0x01, 0, 0, 0xFF, R | V | C, 0x81}},
		{"rorb through carry", {0x56}, {0, 0x02, 0, 0xFF, R | C, ORIGIN}, {0, 0x81, 0, 0xFF, R | N | V, 0x81}},
		{"tsta clears V and C", {0x4D}, {0x00, 0, 0, 0xFF, R | V | C, ORIGIN}, {0x00, 0, 0, 0xFF, R | Z, 0x81}},
		{"clrb", {0x5F}, {0, 0x12, 0, 0xFF, R | N | V | C, ORIGIN}, {0, 0, 0, 0xFF, R | Z, 0x81}},
		{"lsld", {0x05}, {0x80, 0x00, 0, 0xFF, R, ORIGIN}, {0x00, 0x00, 0, 0xFF, R | Z | V | C, 0x81}},
		{"lsrd", {0x04}, {0x00, 0x03, 0, 0xFF, R, ORIGIN}, {0x00, 0x01, 0, 0xFF, R | V | C, 0x81}},
		{"addd carries out", {0xC3, 0x00, 0x01}, {0xFF, 0xFF, 0, 0xFF, R, ORIGIN}, {0x00, 0x00, 0, 0xFF, R | Z | C, 0x83}},
		{"subd borrows", {0x83, 0x00, 0x01}, {0x00, 0x00, 0, 0xFF, R, ORIGIN}, {0xFF, 0xFF, 0, 0xFF, R | N | C, 0x83}},
		{"cpx sets C", {0x8C, 0x12, 0x35}, {0, 0, 0x1234, 0xFF, R, ORIGIN}, {0, 0, 0x1234, 0xFF, R | N | C, 0x83}},
		{"ldd #", {0xCC, 0x80, 0x01}, {0, 0, 0, 0xFF, R | V, ORIGIN}, {0x80, 0x01, 0, 0xFF, R | N, 0x83}},
		{"ldx #", {0xCE, 0x00, 0x00}, {0, 0, 0x55, 0xFF, R, ORIGIN}, {0, 0, 0x0000, 0xFF, R | Z, 0x83}},
		{"lds #", {0x8E, 0x00, 0xF0}, {0, 0, 0, 0xFF, R, ORIGIN}, {0, 0, 0, 0xF0, R, 0x83}},
		{"mul: C is bit 7 of B", {0x3D}, {0x0C, 0x0B, 0, 0xFF, R, ORIGIN}, {0x00, 0x84, 0, 0xFF, R | C, 0x81}},
		{"xgdx", {0x18}, {0x12, 0x34, 0xABCD, 0xFF, R, ORIGIN}, {0xAB, 0xCD, 0x1234, 0xFF, R, 0x81}},
		{"abx is unsigned", {0x3A}, {0, 0xFF, 0x0080, 0xFF, R, ORIGIN}, {0, 0xFF, 0x017F, 0xFF, R, 0x81}},
		{"inx sets Z only", {0x08}, {0, 0, 0xFFFF, 0xFF, R | N, ORIGIN}, {0, 0, 0x0000, 0xFF, R | N | Z, 0x81}},
		{"dex", {0x09}, {0, 0, 0x0001, 0xFF, R, ORIGIN}, {0, 0, 0x0000, 0xFF, R | Z, 0x81}},
		{"tap forces bits 7 and 6", {0x06}, {0x00, 0, 0, 0xFF, 0xFF, ORIGIN}, {0x00, 0, 0, 0xFF, 0xC0, 0x81}},
		{"tpa", {0x07}, {0x00, 0, 0, 0xFF, R | Z | C, ORIGIN}, {R | Z | C, 0, 0, 0xFF, R | Z | C, 0x81}},
		{"tab", {0x16}, {0x80, 0, 0, 0xFF, R | V, ORIGIN}, {0x80, 0x80, 0, 0xFF, R | N, 0x81}},
		{"aba", {0x1B}, {0x08, 0x08, 0, 0xFF, R, ORIGIN}, {0x10, 0x08, 0, 0xFF, R | H, 0x81}},
		{"sba", {0x10}, {0x08, 0x09, 0, 0xFF, R, ORIGIN}, {0xFF, 0x09, 0, 0xFF, R | N | C, 0x81}},
		{"cba", {0x11}, {0x08, 0x08, 0, 0xFF, R, ORIGIN}, {0x08, 0x08, 0, 0xFF, R | Z, 0x81}},
		{"tsx", {0x30}, {0, 0, 0, 0x00FF, R, ORIGIN}, {0, 0, 0x0100, 0x00FF, R, 0x81}},
		{"txs", {0x35}, {0, 0, 0x0100, 0, R, ORIGIN}, {0, 0, 0x0100, 0x00FF, R, 0x81}},
		{"sec", {0x0D}, {0, 0, 0, 0xFF, R, ORIGIN}, {0, 0, 0, 0xFF, R | C, 0x81}},
		{"sei", {0x0F}, {0, 0, 0, 0xFF, R, ORIGIN}, {0, 0, 0, 0xFF, R | I, 0x81}},
		{"clv", {0x0A}, {0, 0, 0, 0xFF, R | V | C, ORIGIN}, {0, 0, 0, 0xFF, R | C, 0x81}},
		{"daa leaves A", {0x19}, {0x0A, 0, 0, 0xFF, R, ORIGIN}, {0x0A, 0, 0, 0xFF, R, 0x81}},
		{"wai stays", {0x3E}, {0, 0, 0, 0xFF, R, ORIGIN}, {0, 0, 0, 0xFF, R, 0x80}},
		{"bra $7e", {0x20, 0x7E}, {0, 0, 0, 0xFF, R, ORIGIN}, {0, 0, 0, 0xFF, R, 0x100}},
		{"bne $fe, Z clear", {0x26, 0xFE}, {0, 0, 0, 0xFF, R, ORIGIN}, {0, 0, 0, 0xFF, R, 0x80}},
		{"beq not taken", {0x27, 0xFE}, {0, 0, 0, 0xFF, R, ORIGIN}, {0, 0, 0, 0xFF, R, 0x82}},
		{"brn", {0x21, 0x10}, {0, 0, 0, 0xFF, R, ORIGIN}, {0, 0, 0, 0xFF, R, 0x82}},
		{"bhi needs C and Z clear", {0x22, 0x10}, {0, 0, 0, 0xFF, R | Z, ORIGIN}, {0, 0, 0, 0xFF, R | Z, 0x82}},
		{"bls", {0x23, 0x10}, {0, 0, 0, 0xFF, R | C, ORIGIN}, {0, 0, 0, 0xFF, R | C, 0x92}},
		{"bge: N equals V", {0x2C, 0x10}, {0, 0, 0, 0xFF, R | N | V, ORIGIN}, {0, 0, 0, 0xFF, R | N | V, 0x92}},
		{"blt", {0x2D, 0x10}, {0, 0, 0, 0xFF, R | V, ORIGIN}, {0, 0, 0, 0xFF, R | V, 0x92}},
		{"bgt", {0x2E, 0x10}, {0, 0, 0, 0xFF, R, ORIGIN}, {0, 0, 0, 0xFF, R, 0x92}},
		{"ble", {0x2F, 0x10}, {0, 0, 0, 0xFF, R, ORIGIN}, {0, 0, 0, 0xFF, R, 0x82}},
		{"bmi backwards", {0x2B, 0x80}, {0, 0, 0, 0xFF, R | N, ORIGIN}, {0, 0, 0, 0xFF, R | N, 0x02}},
		{"jmp indexed", {0x6E, 0x10}, {0, 0, 0x0090, 0xFF, R, ORIGIN}, {0, 0, 0x0090, 0xFF, R, 0xA0}},
		{"jmp extended", {0x7E, 0x00, 0xC0}, {0, 0, 0, 0xFF, R, ORIGIN}, {0, 0, 0, 0xFF, R, 0xC0}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Load(c.code);
		// All six registers are set for each case, so no row depends on the result of the one
		// before it.
		Set(c.before);
		HD6301_Step();
		// Comparing the full set also catches an instruction that changes a register or flag it
		// should leave alone.
		EXPECT_EQ(Now(), c.after);
	}
}

TEST_F(Hd6301Test, MemoryOperandsStackAndBitInstructions)
{
	const struct {
		const char *name;
		Bytes code;
		// Index register for the indexed cases: $E0 plus the offset $10 reaches $00F0, the same
		// byte that the direct and extended cases name.
		uint16_t x;
		uint8_t memory_before, memory_after; // at $00F0
		// CCR starts at 0xC0 in each case, so the low bits are what the instruction set: INC of
		// $7F gives $80 with N and V, hence 0xCA.
		uint8_t ccr_after;
	} cases[] = {
		{"aim direct", {0x71, 0x0F, 0xF0}, 0, 0xF5, 0x05, 0xC0},
		{"oim indexed", {0x62, 0x80, 0x10}, 0x00E0, 0x01, 0x81, 0xC8},
		{"eim direct", {0x75, 0xFF, 0xF0}, 0, 0xFF, 0x00, 0xC4},
		{"tim leaves memory", {0x7B, 0x0F, 0xF0}, 0, 0xF0, 0xF0, 0xC4},
		{"inc extended", {0x7C, 0x00, 0xF0}, 0, 0x7F, 0x80, 0xCA},
		{"clr indexed", {0x6F, 0x10}, 0x00E0, 0x55, 0x00, 0xC4},
		{"staa direct", {0x97, 0xF0}, 0, 0x00, 0x42, 0xC0},
		{"stab indexed", {0xE7, 0x10}, 0x00E0, 0x00, 0x42, 0xC0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Load(c.code);
		Ram(0xF0) = c.memory_before;
		// A and B hold the same value, so STAA and STAB can share one expected result.
		Set({0x42, 0x42, c.x, 0xFF, 0xC0, ORIGIN});
		HD6301_Step();
		EXPECT_EQ(Ram(0xF0), c.memory_after);
		EXPECT_EQ(HD6301_Cpu.ccr, c.ccr_after);
	}
	// The register area is memory like the RAM.
	Load({0xE7, 0x1F});
	// With X at 0 the offset $1F is the address itself, the last byte of the register area.
	Set({0, 0x99, 0x0000, 0xFF, 0xC0, ORIGIN});
	HD6301_Step();
	EXPECT_EQ(HD6301_RegisterArea[0x1F], 0x99);

	// STD stores high byte first; PSHX pushes the low byte first, so the
	// word lies high byte first on the stack too.
	Load({0xDD, 0xF0, 0x3C, 0x36});
	Set({0x12, 0x34, 0xABCD, 0xFF, 0xC0, ORIGIN});
	HD6301_Step();
	HD6301_Step();
	HD6301_Step();
	EXPECT_EQ((Bytes{Ram(0xF0), Ram(0xF1)}), (Bytes{0x12, 0x34}));
	// SP points at the next free byte: PSHX puts $CD at $FF and $AB at $FE, PSHA puts $12 at $FD,
	// and SP ends at $FC.
	EXPECT_EQ((Bytes{Ram(0xFD), Ram(0xFE), Ram(0xFF)}), (Bytes{0x12, 0xAB, 0xCD}));
	EXPECT_EQ(HD6301_Cpu.sp, 0xFC);

	// SWI pushes the next address, X, A, B and CCR, sets I and goes to 0;
	// RTI takes them back.
	Load({0x3F});
	// SWI continues at address 0, which is in the register area, so the RTI has to be placed there
	// and not in the RAM.
	HD6301_RegisterArea[0] = 0x3B; // rti at the vector address 0
	Set({0x12, 0x34, 0xABCD, 0xFF, 0xC1, ORIGIN});
	HD6301_Step();
	EXPECT_EQ(Now(), (Regs{0x12, 0x34, 0xABCD, 0xF8, 0xD1, 0x0000}));
	EXPECT_EQ((Bytes(HD6301_Ram + 0x79, HD6301_Ram + 0x80)), (Bytes{0xC1, 0x34, 0x12, 0xAB, 0xCD, 0x00, 0x81}));
	// The registers are cleared but SP stays at $F8, so the values checked after RTI can only have
	// come from the stack.
	Set({0, 0, 0, 0xF8, 0xC0, 0x0000});
	HD6301_Step();
	EXPECT_EQ(Now(), (Regs{0x12, 0x34, 0xABCD, 0xFF, 0xC1, 0x0081}));
}

TEST_F(Hd6301Test, ProgramsRunToTheirResults)
{
	// A loop: A = 5 x 3.
	Load({
		0xC6, 0x05, // ldab #5
		0x4F,       // clra
		0x8B, 0x03, // loop: adda #3
		0x5A,       // decb
		0x26, 0xFB, // bne loop
		0x3E,       // wai
	});
	HD6301_Cpu.pc = ORIGIN;
	ASSERT_TRUE(RunTo(0x88));
	EXPECT_EQ(HD6301_Cpu.a, 15);
	EXPECT_EQ(HD6301_Cpu.b, 0);
	// The BNE costs 3 cycles whether taken or not, so all five rounds count alike: 3 + 5 * 6 = 33.
	// The WAI is not executed and adds nothing.
	EXPECT_EQ(HD6301_Cpu.cycles, 2 + 1 + 5 * (2 + 1 + 3));

	// Subroutine calls by BSR and JSR: A = 2 doubled twice, stored.
	HD6301_Cpu = Hd6301State{};
	Load({
		0x8E, 0x00, 0xFF, // lds #$ff
		0x86, 0x02,       // ldaa #2
		0x8D, 0x06,       // bsr double
		0xBD, 0x00, 0x8D, // jsr double
		0x97, 0xF0,       // staa $f0
		0x3E,             // wai
		0x48,             // double: lsla
		0x39,             // rts
	});
	HD6301_Cpu.pc = ORIGIN;
	ASSERT_TRUE(RunTo(0x8C));
	EXPECT_EQ(Ram(0xF0), 8);
	EXPECT_EQ(HD6301_Cpu.sp, 0xFF);
	// RTS moves SP but does not erase, so the bytes remain readable below it. BSR's return address
	// $0087 lay in the same two bytes until JSR wrote $008A over it.
	EXPECT_EQ((Bytes{Ram(0xFE), Ram(0xFF)}), (Bytes{0x00, 0x8A})) << "JSR's return address";

	// A block copy: eight bytes from $c0 to $e0.
	HD6301_Cpu = Hd6301State{};
	Load({
		0xCE, 0x00, 0xC0, // ldx #$c0
		0xA6, 0x00,       // loop: ldaa 0,x
		0xA7, 0x20,       // staa $20,x
		0x08,             // inx
		0x8C, 0x00, 0xC8, // cpx #$c8
		0x26, 0xF6,       // bne loop
		0x3E,             // wai
	});
	const Bytes block = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
	// The program fills $80 to $8D, so source and destination blocks lie clear of it.
	Load(block, 0xC0);
	HD6301_Cpu.pc = ORIGIN;
	ASSERT_TRUE(RunTo(0x8D));
	EXPECT_EQ(Bytes(&Ram(0xE0), &Ram(0xE0) + 8), block);
	// The byte behind the copy is still 0 from SetUp, which shows the loop stopped after eight
	// bytes.
	EXPECT_EQ(Ram(0xE8), 0x00);
	EXPECT_EQ(HD6301_Cpu.x, 0xC8);
}

TEST_F(Hd6301Test, StepTraceResetAndCycleCount)
{
	Load({0x86, 0x5A});
	Set({0x01, 0x02, 0x0304, 0x00FF, 0xC0, ORIGIN});
	HD6301_Step();
	// The register lines show the state after the instruction, with A already $5a, but PC is still
	// the address of the instruction itself.
	EXPECT_EQ(Trace(), "80: ldaa #$5a\n"
	                   "A:  5a       B: 02\n"
	                   "X:  0304   CCR: c0\n"
	                   "SP: 00ff    PC:  0080\n");

	// Reset touches CCR alone.
	Set({0x01, 0x02, 0x0304, 0x00FF, 0x0F, 0x1234});
	HD6301_Reset();
	EXPECT_EQ(Now(), (Regs{0x01, 0x02, 0x0304, 0x00FF, 0xC0, 0x1234}));

	// The cycle count has 8 bits.
	HD6301_Cpu.cycles = 0;
	// LDAA immediate takes 2 cycles, so 200 steps make 400, which wraps to 144. PC is set back
	// each time because a step moves it on to $82.
	for (int i = 0; i < 200; i++) {
		HD6301_Cpu.pc = ORIGIN;
		HD6301_Step();
	}
	EXPECT_EQ(HD6301_Cpu.cycles, 400 % 256);
}

TEST_F(Hd6301Test, RomWritesAreDroppedAndTheStackStillMoves)
{
	Load({0x36}); // psha
	Set({0x77, 0, 0, 0xF000, 0xC0, ORIGIN});
	HD6301_Step();
	// The byte is dropped, yet SP still goes down by one, from $F000 to $EFFF.
	EXPECT_EQ(HD6301_Cpu.sp, 0xEFFF);
	EXPECT_NE(Trace().find("hd6301: 0xf000: attempt to write to rom\n"), std::string::npos);
	// The ROM area reads as 0.
	Load({0xB6, 0xF1, 0x23}); // ldaa $f123
	// A starts at $77 so that a 0 afterwards must have come from the load.
	Set({0x77, 0, 0, 0xFF, 0xC0, ORIGIN});
	HD6301_Step();
	EXPECT_EQ(HD6301_Cpu.a, 0x00);
}

// An illegal opcode or an access outside the memory map stops the core at
// that instruction with a message: the program goes on, and the core steps
// no more until a reset.
TEST_F(Hd6301Test, IllegalOpcodesAndAddressesStopTheCore)
{
	const struct {
		const char *what;
		Bytes program;
		// Also the address expected in the stop message and in PC afterwards. $F000 needs no
		// program because the ROM area reads as 0, an illegal opcode.
		uint16_t pc;
		std::string message;
	} cases[] = {
		{"opcode $00 in the ROM area", {}, 0xF000, "f000: 0x00 : unknown instruction\nhd6301: 0xf000: 0x00 unknown instruction\n"},
		{"illegal opcode $87", {0x87}, ORIGIN, "hd6301: 0x0080: 0x87 unknown instruction\n"},
		{"ldaa $40", {0x96, 0x40}, ORIGIN, "hd6301: 0x0080: 0x0040 illegal memory address\n"},
		{"staa $2000", {0xB7, 0x20, 0x00}, ORIGIN, "hd6301: 0x2000: write to illegal address\n"},
		{"an operand outside the map", {}, 0x001F, "hd6301: 0x001f: 0x0020 illegal memory address\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// Ends the stop left by the previous case; otherwise the step below would do nothing.
		HD6301_Reset();
		Load(c.program);
		HD6301_RegisterArea[0x1F] = 0x86; // ldaa #, its operand past the register area
		Set({0x77, 0x66, 0x1234, 0xFF, 0xC0, c.pc});
		// Discards the output so far, so the text checked next belongs to this one step.
		Trace();
		HD6301_Step();
		const std::string text = Trace();
		EXPECT_NE(text.find(c.message), std::string::npos) << text;
		char stopped[64];
		snprintf(stopped, sizeof stopped, "hd6301: core stopped at 0x%04x until the next reset\n", c.pc);
		EXPECT_NE(text.find(stopped), std::string::npos) << text;
		EXPECT_EQ(HD6301_Cpu.pc, c.pc) << "the instruction did not complete";
		EXPECT_EQ(HD6301_Cpu.a, 0x77);
		// A stopped core ignores the step completely: it writes no trace line, and PC does not
		// move.
		HD6301_Step();
		EXPECT_EQ(Trace(), "") << "stopped";
		EXPECT_EQ(HD6301_Cpu.pc, c.pc);
	}
	HD6301_Reset();
	Load({0x01}); // nop
	// A reset leaves PC at the last stop address, so it has to be pointed at the NOP by hand.
	HD6301_Cpu.pc = ORIGIN;
	HD6301_Step();
	EXPECT_EQ(HD6301_Cpu.pc, ORIGIN + 1) << "a reset lets the core run again";
}

} // namespace
