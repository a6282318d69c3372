// The DSP56001 disassembler. Texts use the assembler's own notation so
// that a listed line assembles back to the same words.
#include "dsp/dspdisasm.h"

#include <cinttypes>
#include <cstring>

#include "debug/profile.h"
#include "dsp/dspcore.h"

namespace {

// One above the largest 16-bit address, so no 16-bit pc matches it and the first decode after an
// init is not taken for a repeat.
uint32_t last_pc = 0x10000;
// Set once the core is seen at the same pc again, so the "Looping" message comes once per stay; a
// decode that goes through clears it.
bool looping;
bool debugger_mode;
// Address of the instruction held in opcode. Operand builders read further words relative to this,
// not to dsp_core.pc, which may have moved on by the time a line is formatted.
uint32_t decoded_pc;
uint32_t opcode;
// Instruction size in words. Decode starts it at 1 and the operand builders raise it as a side
// effect of reading further words, so it is final only after the text is complete.
int length;
char text[128];
char move_text[96];
uint32_t saved_registers[64];
char line[192];

// Indexed by the 6-bit register code, and by the same index into dsp_core.registerFile when
// changes are shown. A 5-bit code reaches the first two rows. Empty strings are codes without a
// printable name.
const char *const kRegisterNames[64] = {
    "",   "",   "",   "",   "x0", "x1", "y0", "y1", "a0", "b0", "a2", "b2", "a1",  "b1",  "a",  "b",
    "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "n0", "n1", "n2", "n3", "n4",  "n5",  "n6", "n7",
    "m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "",   "",   "",   "",   "",    "",    "",   "",
    "",   "",   "",   "",   "",   "",   "",   "",   "",   "sr", "omr", "sp", "ssh", "ssl", "la", "lc",
};
// Indexed by the 4-bit condition code. Bit 3 selects the opposite test, so entry n + 8 negates
// entry n: 2 is "ne" and 10 is "eq".
const char *const kConditions[16] = {"cc", "ge", "ne", "pl", "nn", "ec", "lc", "gt",
                                     "cs", "lt", "eq", "mi", "nr", "es", "ls", "le"};
const char *const kLongRegisters[8] = {"a10", "b10", "x", "y", "a", "b", "ab", "ba"};
const char *const kXSide[4] = {"x0", "x1", "a", "b"};
const char *const kYSide[4] = {"y0", "y1", "a", "b"};
// The order is x0, y0, x1, y1, unlike the register table, so the two cannot be exchanged. Both the
// ALU texts and div index it.
const char *const kAluSources[4] = {"x0", "y0", "x1", "y1"};

// ALU bytes $00 to $3f, which are too irregular to compose from parts. Bit 3 still selects
// accumulator b as the destination. Entry 0 is the byte with no arithmetic, which is why a bare
// data move reads "move ...".
const char *const kAluLow[64] = {
    "move",      "tfr b,a",   "addr b,a", "tst a",    "undefined", "cmp b,a",   "subr b,a", "cmpm b,a",
    "undefined", "tfr a,b",   "addr a,b", "tst b",    "undefined", "cmp a,b",   "subr a,b", "cmpm a,b",
    "add b,a",   "rnd a",     "addl b,a", "clr a",    "sub b,a",   "undefined", "subl b,a", "not a",
    "add a,b",   "rnd b",     "addl a,b", "clr b",    "sub a,b",   "undefined", "subl a,b", "not b",
    "add x,a",   "adc x,a",   "asr a",    "lsr a",    "sub x,a",   "sbc x,a",   "abs a",    "ror a",
    "add x,b",   "adc x,b",   "asr b",    "lsr b",    "sub x,b",   "sbc x,b",   "abs b",    "ror b",
    "add y,a",   "adc y,a",   "asl a",    "lsl a",    "sub y,a",   "sbc y,a",   "neg a",    "rol a",
    "add y,b",   "adc y,b",   "asl b",    "lsl b",    "sub y,b",   "sbc y,b",   "neg b",    "rol b",
};

// Filled once and then kept. Entry 0 becomes "move", so a non-empty first character doubles as the
// flag that the table is built.
char alu_text[256][20];

// Composes one text per ALU byte. From $40 up, the low bits give the operation and bits 4 and up
// the sources: $5b gives operation 3, source 1 and accumulator b, so "eor y0,b". From $80 up, bit
// 2 is the sign of the product: $d6 gives "mac -y0,x0,a".
void BuildAluTexts()
{
	static constexpr const char *ops[8] = {"add", "tfr", "or", "eor", "sub", "cmp", "and", "cmpm"};
	static constexpr const char *mul[4] = {"mpy", "mpyr", "mac", "macr"};
	static constexpr const char *pairs[8] = {"x0,x0", "y0,y0", "x1,x0", "y1,y0", "x0,y1", "y0,x0", "x1,y0", "y1,x1"};
	for (int op = 0; op < 256; op++) {
		const char *acc = (op & 8) ? "b" : "a";
		if (op < 0x40)
			snprintf(alu_text[op], sizeof alu_text[op], "%s", kAluLow[op]);
		else if (op < 0x80)
			snprintf(alu_text[op], sizeof alu_text[op], "%s %s,%s", ops[op & 7], kAluSources[(op >> 4) & 3], acc);
		else
			snprintf(alu_text[op], sizeof alu_text[op], "%s %c%s,%s", mul[op & 3], (op & 4) ? '-' : '+',
			         pairs[(op >> 4) & 7], acc);
	}
}

uint32_t ReadProgram(uint32_t address)
{
	// Wraps the address, so the word after $ffff is read from 0.
	address &= 0xFFFF;
	if (address < 0x200)
		return dsp_core.internalRam[DSP_SPACE_P][address] & 0xFFFFFF;
	// External memory is indexed with 15 bits, so the upper half mirrors the lower: $8200 reads
	// the same word as $0200. The internal RAM test comes first and uses the full address, so
	// $8000 is read from external memory.
	return dsp_core.externalRam[address & 0x7FFF] & 0xFFFFFF;
}

uint32_t ExtensionWord()
{
	// Assigned rather than added, so reading the word twice for one instruction still counts it
	// once.
	length = 2;
	return ReadProgram(decoded_pc + 1);
}

// Extracts count bits starting at bit low. The count must stay below 32, since a shift by the full
// width is undefined.
uint32_t Bits(uint32_t value, int low, int count) { return (value >> low) & ((1u << count) - 1); }

// Effective address MMMRRR; the immediate flag tells "#" data from an address
bool EaText(uint32_t mode, char *out, size_t size)
{
	const uint32_t n = mode & 7;
	switch ((mode >> 3) & 7) {
	case 0: snprintf(out, size, "(r%u)-n%u", n, n); break;
	case 1: snprintf(out, size, "(r%u)+n%u", n, n); break;
	case 2: snprintf(out, size, "(r%u)-", n); break;
	case 3: snprintf(out, size, "(r%u)+", n); break;
	case 4: snprintf(out, size, "(r%u)", n); break;
	case 5: snprintf(out, size, "(r%u+n%u)", n, n); break;
	case 6: {
		// Both forms of mode 6 take the extension word, so it is read before they are told apart,
		// and the instruction becomes two words long.
		const uint32_t word = ExtensionWord();
		// Bit 2 of the register field separates the forms: mode field $34 is 24-bit immediate data
		// with six digits, $30 an absolute address with four. The "#" is left to the caller,
		// because the operand may also need a space prefix.
		if (n & 4) {
			snprintf(out, size, "$%06x", word);
			return true;
		}
		snprintf(out, size, "$%04x", word);
		break;
	}
	default: snprintf(out, size, "-(r%u)", n); break;
	}
	return false;
}

// An ea operand in a space: "x:(r0)+" or, for immediate data, "#$123456"
void SpaceEaText(char space, uint32_t mode, char *out, size_t size)
{
	char ea[24];
	if (EaText(mode, ea, sizeof ea))
		snprintf(out, size, "#%s", ea);
	else
		snprintf(out, size, "%c:%s", space, ea);
}

const char *Space(uint32_t bit) { return bit ? "y" : "x"; }

// ---- Parallel moves ------------------------------------------------------

void MoveClass2()
{
	// Two moves share one accumulator: it goes to memory while x0 or y0 is loaded into it. Bit 15
	// picks both the memory space and the matching source register.
	char ea[24];
	EaText(Bits(opcode, 8, 6), ea, sizeof ea);
	const char *acc = Bits(opcode, 16, 1) ? "b" : "a";
	const bool y = Bits(opcode, 15, 1);
	snprintf(move_text, sizeof move_text, "%s,%s:%s %s,%s", acc, Space(y), ea, y ? "y0" : "x0", acc);
}

void MoveXRRY()
{
	char ea[24];
	const bool immediate = EaText(Bits(opcode, 8, 6), ea, sizeof ea);
	const bool read = Bits(opcode, 15, 1);
	// Bit 14 tells which half uses memory. Set, the X half copies an accumulator to x0 or x1 and
	// the Y half accesses memory; clear, the roles swap. For example $10d800 has bits 15 and 14
	// set and ea field $18, giving "a,x0 y:(r0)+,y0".
	if (Bits(opcode, 14, 1)) {
		const char *acc = Bits(opcode, 19, 1) ? "b" : "a";
		const char *xr = Bits(opcode, 18, 1) ? "x1" : "x0";
		const char *yr = kYSide[Bits(opcode, 16, 2)];
		if (!read)
			snprintf(move_text, sizeof move_text, "%s,%s %s,y:%s", acc, xr, yr, ea);
		else if (immediate)
			snprintf(move_text, sizeof move_text, "%s,%s #%s,%s", acc, xr, ea, yr);
		else
			snprintf(move_text, sizeof move_text, "%s,%s y:%s,%s", acc, xr, ea, yr);
	} else {
		const char *xr = kXSide[Bits(opcode, 18, 2)];
		const char *acc = Bits(opcode, 17, 1) ? "b" : "a";
		const char *yr = Bits(opcode, 16, 1) ? "y1" : "y0";
		if (!read)
			snprintf(move_text, sizeof move_text, "%s,x:%s %s,%s", xr, ea, acc, yr);
		else if (immediate)
			snprintf(move_text, sizeof move_text, "#%s,%s %s,%s", ea, xr, acc, yr);
		else
			snprintf(move_text, sizeof move_text, "x:%s,%s %s,%s", ea, xr, acc, yr);
	}
}

void MoveImmRegUpdate()
{
	// The tests run from special to general. $2000 and the $2040 group also satisfy the
	// register-to-register test below, so they must be caught first.
	if (Bits(opcode, 8, 16) == 0x2000) {
		move_text[0] = 0;
	} else if ((Bits(opcode, 8, 16) & 0xFFE0) == 0x2040) {
		char ea[24];
		// Five bits leave a mode of 0 to 3, so this is a plain pointer update that never takes an
		// extension word: $205a00 has field $1a, giving "(r2)+,r2".
		EaText(Bits(opcode, 8, 5), ea, sizeof ea);
		snprintf(move_text, sizeof move_text, "%s,r%u", ea, Bits(opcode, 8, 3));
	} else if (Bits(opcode, 18, 6) == 8) {
		snprintf(move_text, sizeof move_text, "%s,%s", kRegisterNames[Bits(opcode, 13, 5)],
		         kRegisterNames[Bits(opcode, 8, 5)]);
	} else {
		// Register codes 0 to 3 cannot arrive here, as the test above has taken them. $300500 has
		// code 16 and gives "#$05,r0".
		snprintf(move_text, sizeof move_text, "#$%02x,%s", Bits(opcode, 8, 8), kRegisterNames[Bits(opcode, 16, 5)]);
	}
}

// Address of a single move: ea (bit 14) or absolute short
bool MoveAddressText(char *out, size_t size)
{
	if (Bits(opcode, 14, 1))
		return EaText(Bits(opcode, 8, 6), out, size);
	// The short form has six bits, so it reaches $0000 to $003f.
	snprintf(out, size, "$%04x", Bits(opcode, 8, 6));
	return false;
}

void MoveXYOrLong()
{
	char address[24];
	const bool immediate = MoveAddressText(address, sizeof address);
	const bool read = Bits(opcode, 15, 1);
	const char *name;
	const char *space;
	// Register codes 0 to 3 name no single register, and their encodings serve the long moves
	// instead. $44 in the top byte gives code 4, x0 in X space; $42 has bits 20, 21 and 18 clear
	// and selects long entry 2, "x" in "l:".
	if (Bits(opcode, 20, 2) || Bits(opcode, 18, 1)) {
		name = kRegisterNames[Bits(opcode, 20, 2) * 8 + Bits(opcode, 16, 3)];
		space = Space(Bits(opcode, 19, 1));
	} else {
		name = kLongRegisters[Bits(opcode, 19, 1) * 4 + Bits(opcode, 16, 2)];
		space = "l";
	}
	if (!read)
		snprintf(move_text, sizeof move_text, "%s,%s:%s", name, space, address);
	else if (immediate)
		snprintf(move_text, sizeof move_text, "#%s,%s", address, name);
	else
		snprintf(move_text, sizeof move_text, "%s:%s,%s", space, address, name);
}

void XYAddressText(uint32_t n, uint32_t mode, char *out, size_t size)
{
	// This 2-bit mode has its own numbering: 0 is no update here, whereas mode 0 of the full
	// effective address subtracts n.
	switch (mode) {
	case 0: snprintf(out, size, "(r%u)", n); break;
	case 1: snprintf(out, size, "(r%u)+n%u", n, n); break;
	case 2: snprintf(out, size, "(r%u)-", n); break;
	default: snprintf(out, size, "(r%u)+", n); break;
	}
}

void MoveXY()
{
	char xa[16], ya[16];
	const uint32_t xn = Bits(opcode, 8, 3);
	// The Y pointer comes from the other bank of four address registers than the X pointer, so two
	// bits suffice. With X on r1, field 2 means r6; with X on r5, it means r2.
	const uint32_t yn = ((xn & 4) ? 0 : 4) + Bits(opcode, 13, 2);
	XYAddressText(xn, Bits(opcode, 11, 2), xa, sizeof xa);
	XYAddressText(yn, Bits(opcode, 20, 2), ya, sizeof ya);
	const char *xr = kXSide[Bits(opcode, 18, 2)], *yr = kYSide[Bits(opcode, 16, 2)];
	char xpart[40], ypart[40];
	// Each half has its own direction bit, 15 for X and 22 for Y, so one can read while the other
	// writes.
	if (Bits(opcode, 15, 1))
		snprintf(xpart, sizeof xpart, "x:%s,%s", xa, xr);
	else
		snprintf(xpart, sizeof xpart, "%s,x:%s", xr, xa);
	if (Bits(opcode, 22, 1))
		snprintf(ypart, sizeof ypart, "y:%s,%s", ya, yr);
	else
		snprintf(ypart, sizeof ypart, "%s,y:%s", yr, ya);
	snprintf(move_text, sizeof move_text, "%s %s", xpart, ypart);
}

void Parallel()
{
	// The top four bits choose the move format; 8 to 15 are all the dual X and Y form. Case 0 is
	// reached through NonParallel, because Decode sends only a nonzero top nibble straight here.
	switch (opcode >> 20) {
	case 0: MoveClass2(); break;
	case 1: MoveXRRY(); break;
	case 2:
	case 3: MoveImmRegUpdate(); break;
	case 4:
	case 5:
	case 6:
	case 7: MoveXYOrLong(); break;
	default: MoveXY(); break;
	}
	snprintf(text, sizeof text, "%s %s", alu_text[opcode & 0xFF], move_text);
}

// ---- Instructions without parallel move ----------------------------------

void Unknown()
{
	// The debugger gets a data directive that assembles back to the same word; the trace gets a
	// readable notice.
	if (debugger_mode)
		snprintf(text, sizeof text, "dc $%06x", opcode);
	else
		snprintf(text, sizeof text, "$%06x unknown instruction", opcode);
}

void NoOperand()
{
	static constexpr struct {
		uint32_t opcode;
		const char *name;
	} names[] = {{0x000000, "nop"}, {0x000004, "rti"},   {0x000005, "illegal"}, {0x000006, "swi"},  {0x00000C, "rts"},
	             {0x000084, "reset"}, {0x000086, "wait"}, {0x000087, "stop"},   {0x00008C, "enddo"}};
	// The whole word has to match. The caller has checked only a few bits, so a word such as
	// $000008 gets this far and ends in Unknown.
	for (const auto &n : names)
		if (n.opcode == opcode) {
			snprintf(text, sizeof text, "%s", n.name);
			return;
		}
	Unknown();
}

// Operand of the short forms: absolute "x:$0012" or I/O "x:$ffe9"
void ShortOperand(uint32_t address, uint32_t space_bit, char *out, size_t size)
{
	snprintf(out, size, "%s:$%04x", Space(space_bit), address);
}

void BitInstruction(const char *name, bool jump, int operand_kind)
{
	char operand[32];
	const uint32_t space = Bits(opcode, 6, 1);
	// Operand kinds are 0 for a short absolute address, 1 for an effective address, 2 for I/O and
	// 3 for a register.
	switch (operand_kind) {
	case 0: ShortOperand(Bits(opcode, 8, 6), space, operand, sizeof operand); break;
	case 1: {
		char ea[24];
		EaText(Bits(opcode, 8, 6), ea, sizeof ea);
		snprintf(operand, sizeof operand, "%s:%s", Space(space), ea);
		break;
	}
	// The six bits count up from $ffc0, so field $29 is $ffe9.
	case 2: ShortOperand(0xFFC0 | Bits(opcode, 8, 6), space, operand, sizeof operand); break;
	default: snprintf(operand, sizeof operand, "%s", kRegisterNames[Bits(opcode, 8, 6)]); break;
	}
	if (jump)
		snprintf(text, sizeof text, "%s #%u,%s,p:$%04x", name, Bits(opcode, 0, 5), operand, ExtensionWord());
	else
		snprintf(text, sizeof text, "%s #%u,%s", name, Bits(opcode, 0, 5), operand);
}

// "name first,second" with the operands in the order bit 15 (W) gives
void WOrdered(const char *name, const char *when_set_first, const char *other)
{
	// Callers pass as when_set_first the operand that is the source when W is 1. For movec with
	// "x:$0012" and sr, W set gives "movec x:$0012,sr" and W clear gives "movec sr,x:$0012".
	const bool w = Bits(opcode, 15, 1);
	snprintf(text, sizeof text, "%s %s,%s", name, w ? when_set_first : other, w ? other : when_set_first);
}

void NonParallel(int index)
{
	// high is opcode bits 14 to 19 and low is bits 5 to 7; Decode has made sure that bits 20 to 23
	// are zero. Operand fields can overlap these bits, which is why several values share a case.
	const int high = index >> 3, low = index & 7;
	char a[40], b[40];
	const char *control = kRegisterNames[Bits(opcode, 0, 6)];
	// Even values in this range are parallel moves with a zero top nibble, handled by MoveClass2.
	// The odd ones are movep and must stay for the switch.
	if (high >= 0x20 && high <= 0x27 && !(high & 1)) {
		Parallel();
		return;
	}
	switch (high) {
	case 0x00:
	case 0x01:
	case 0x02:
	case 0x03:
		if (high == 0 && (low == 0 || low == 4)) {
			NoOperand();
			return;
		}
		// targets has three entries, so selector 3 has to be kept out before it is used as an
		// index.
		if ((low == 5 || low == 7) && Bits(opcode, 0, 2) != 3) {
			static constexpr const char *targets[3] = {"mr", "ccr", "omr"};
			snprintf(text, sizeof text, "%s #$%02x,%s", low == 5 ? "andi" : "ori", Bits(opcode, 8, 8),
			         targets[Bits(opcode, 0, 2)]);
			return;
		}
		if (low == 5 || low == 7) {
			text[0] = 0;
			return;
		}
		break;
	case 0x06:
		if (low == 2 || low == 3) {
			snprintf(text, sizeof text, "div %s,%s", kAluSources[Bits(opcode, 4, 2)], Bits(opcode, 3, 1) ? "b" : "a");
			return;
		}
		break;
	case 0x07:
		if (low == 0) {
			snprintf(text, sizeof text, "norm r%u,%s", Bits(opcode, 8, 3), Bits(opcode, 3, 1) ? "b" : "a");
			return;
		}
		break;
	case 0x11:
		if (low == 0) {
			// Every format gets the register number twice; the two with a single conversion ignore
			// the extra argument.
			static constexpr const char *modes[4] = {"(r%u)-n%u", "(r%u)+n%u", "(r%u)-", "(r%u)+"};
			const uint32_t n = Bits(opcode, 8, 3);
			snprintf(a, sizeof a, modes[Bits(opcode, 11, 2)], n, n);
			snprintf(text, sizeof text, "lua %s,%c%u", a, Bits(opcode, 3, 1) ? 'n' : 'r', Bits(opcode, 0, 3));
			return;
		}
		// Value $11 is shared: low 0 is lua, and low 5 is the register form of movec handled
		// below.
		[[fallthrough]];
	case 0x13:
		if (low == 5) {
			const char *other = kRegisterNames[Bits(opcode, 8, 6)];
			WOrdered("movec", other, control);
			return;
		}
		break;
	case 0x14:
	case 0x15:
	case 0x16:
	case 0x17:
		if (low == 5) {
			snprintf(text, sizeof text, "movec #$%02x,%s", Bits(opcode, 8, 8), control);
			return;
		}
		// Bit 6, the space bit, is the middle bit of low, so 1 is the X form and 3 the Y form. The
		// lowest bit of high chooses an effective address over a short one.
		if (low == 1 || low == 3) {
			if (high & 1)
				SpaceEaText(Bits(opcode, 6, 1) ? 'y' : 'x', Bits(opcode, 8, 6), a, sizeof a);
			else
				ShortOperand(Bits(opcode, 8, 6), Bits(opcode, 6, 1), a, sizeof a);
			WOrdered("movec", a, control);
			return;
		}
		break;
	case 0x18:
	case 0x19:
	case 0x1A:
	case 0x1B: {
		// The 12-bit count is split: bits 0 to 3 hold its top and bits 8 to 15 its low byte.
		// $060582 gives $200 + $05, so "do #$0205".
		const uint32_t count = (Bits(opcode, 0, 4) << 8) + Bits(opcode, 8, 8);
		if (low == 4) {
			snprintf(text, sizeof text, "do #$%04x,p:$%04x", count, ExtensionWord());
			return;
		}
		if (low == 5) {
			snprintf(text, sizeof text, "rep #$%02x", count);
			return;
		}
		// The immediate forms are done, so low 6 and 7 are left over, and the register form exists
		// only for low 0 and 1.
		if (high == 0x1A || low > 3 || (high == 0x1B && low > 1))
			break;
		if (high == 0x18) {
			ShortOperand(Bits(opcode, 8, 6), Bits(opcode, 6, 1), a, sizeof a);
		} else if (high == 0x19) {
			char ea[24];
			EaText(Bits(opcode, 8, 6), ea, sizeof ea);
			snprintf(a, sizeof a, "%s:%s", Space(Bits(opcode, 6, 1)), ea);
		} else {
			snprintf(a, sizeof a, "%s", kRegisterNames[Bits(opcode, 8, 6)]);
		}
		if (low & 1) {
			snprintf(text, sizeof text, "rep %s", a);
		} else {
			// The loop end follows whatever the operand used, so this must run after the operand
			// text is built. ExtensionWord would not do, as it reads the word right after the
			// opcode even when the operand has taken it.
			const uint32_t end = ReadProgram(decoded_pc + length);
			length++;
			snprintf(text, sizeof text, "do %s,p:$%04x", a, end);
		}
		return;
	}
	case 0x1C:
	case 0x1E:
		if (low == 0 || low == 1) {
			snprintf(a, sizeof a, "p:$%04x", Bits(opcode, 8, 6));
			WOrdered("movem", a, control);
			return;
		}
		break;
	case 0x1D:
	case 0x1F:
		if (low == 4 || low == 5) {
			char ea[24];
			const bool immediate = EaText(Bits(opcode, 8, 6), ea, sizeof ea);
			snprintf(a, sizeof a, immediate ? "#%s" : "p:%s", ea);
			WOrdered("movem", a, control);
			return;
		}
		break;
	case 0x21:
	case 0x23:
	case 0x25:
	case 0x27: {
		// One side is an I/O address in the low six bits, with its space in bit 16. The other side
		// depends on low: 0 and 1 a register, 2 and 3 program memory or immediate data, 4 to 7 X
		// or Y memory or immediate data.
		ShortOperand(0xFFC0 | Bits(opcode, 0, 6), Bits(opcode, 16, 1), b, sizeof b);
		if (low < 2) {
			snprintf(a, sizeof a, "%s", kRegisterNames[Bits(opcode, 8, 6)]);
		} else if (low < 4) {
			char ea[24];
			const bool immediate = EaText(Bits(opcode, 8, 6), ea, sizeof ea);
			snprintf(a, sizeof a, immediate ? "#%s" : "p:%s", ea);
		} else {
			SpaceEaText(Bits(opcode, 6, 1) ? 'y' : 'x', Bits(opcode, 8, 6), a, sizeof a);
		}
		WOrdered("movep", a, b);
		return;
	}
	case 0x28:
	case 0x29:
	case 0x2A:
	case 0x2C:
	case 0x2D:
	case 0x2E: {
		static constexpr const char *names[2][4] = {{"bclr", "bset", "jclr", "jset"}, {"bchg", "btst", "jsclr", "jsset"}};
		// Bit 2 of low selects the jump pair and bit 0 set over clear, while the low two bits of
		// high are the operand kind. $0aa920 has high $2a and low 1, giving "bset #0,x:$ffe9".
		const int kind = (low >> 2) * 2 + (low & 1);
		BitInstruction(names[high >= 0x2C][kind], kind >= 2, (high & 3));
		return;
	}
	case 0x2B:
	case 0x2F: {
		const bool sub = high == 0x2F;
		// The register forms list the jumps first, the reverse of the table above, so the jump
		// test here is low < 2.
		static constexpr const char *names[2][4] = {{"jclr", "jset", "bclr", "bset"}, {"jsclr", "jsset", "bchg", "btst"}};
		if (low < 4) {
			BitInstruction(names[sub][low], low < 2, 3);
			return;
		}
		if (low == 4 || low == 5) {
			char ea[24];
			EaText(Bits(opcode, 8, 6), ea, sizeof ea);
			if (low == 4)
				snprintf(text, sizeof text, "%s p:%s", sub ? "jsr" : "jmp", ea);
			else
				snprintf(text, sizeof text, "%s%s p:%s", sub ? "js" : "j", kConditions[Bits(opcode, 0, 4)], ea);
			return;
		}
		break;
	}
	case 0x30: snprintf(text, sizeof text, "jmp p:$%04x", Bits(opcode, 0, 12)); return;
	case 0x34: snprintf(text, sizeof text, "jsr p:$%04x", Bits(opcode, 0, 12)); return;
	default:
		if (high >= 0x08 && high <= 0x0F && low < 4) {
			static constexpr const char *pairs[16][2] = {
			    {"b", "a"}, {"a", "b"}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", ""},
			    {"x0", "a"}, {"x0", "b"}, {"y0", "a"}, {"y0", "b"}, {"x1", "a"}, {"x1", "b"}, {"y1", "a"}, {"y1", "b"}};
			// Low is below 4, so bit 7 is clear and bits 3 to 6 select the pair. $02a008 has
			// condition 10 and pair 1, giving "teq a,b".
			const auto &p = pairs[Bits(opcode, 3, 4)];
			const char *cc = kConditions[Bits(opcode, 12, 4)];
			if (Bits(opcode, 16, 1))
				snprintf(text, sizeof text, "t%s %s,%s r%u,r%u", cc, p[0], p[1], Bits(opcode, 8, 3), Bits(opcode, 0, 3));
			else
				snprintf(text, sizeof text, "t%s %s,%s", cc, p[0], p[1]);
			return;
		}
		// The lowest two bits of high belong to the condition, so each instruction spans four
		// values. $0ea123 has high $3a and condition 10, giving "jeq p:$0123".
		if (high >= 0x38) {
			snprintf(text, sizeof text, "%s%s p:$%04x", high >= 0x3C ? "js" : "j", kConditions[Bits(opcode, 12, 4)],
			         Bits(opcode, 0, 12));
			return;
		}
		break;
	}
	// Each break above ends here, so an encoding that no case accepts still gets a text.
	Unknown();
}

} // namespace

void DspDisasm_Init()
{
	// Forgets the last address, so the next decode produces a text even if the pc has not changed.
	last_pc = 0x10000;
	looping = false;
	debugger_mode = false;
	if (!alu_text[0][0])
		BuildAluTexts();
}

// Returns the number of words decoded, or 0 when a trace finds the core still at the last address;
// the previous text then stays in place. out may be null, which drops the looping message.
int DspDisasm_Decode(bool debugger, FILE *out)
{
	if (!alu_text[0][0])
		BuildAluTexts();
	debugger_mode = debugger;
	// The debugger skips this check, as it may ask for the same address repeatedly. Its decodes
	// still update last_pc, so a trace decode at that address right afterwards counts as a repeat.
	if (!debugger && dsp_core.pc == last_pc) {
		if (!looping && out)
			fprintf(out, "Looping on DSP instruction at PC = $%04x\n", dsp_core.pc);
		looping = true;
		return 0;
	}
	last_pc = decoded_pc = dsp_core.pc;
	looping = false;
	opcode = ReadProgram(decoded_pc);
	// Both resets must come before the dispatch: the builders only raise length, and a stale move
	// text could otherwise remain.
	move_text[0] = 0;
	length = 1;
	if (opcode & 0xF00000)
		Parallel();
	else
		NonParallel(static_cast<int>(((opcode >> 14) & 0x3F) * 8 + ((opcode >> 5) & 7)));
	return length;
}

// Points to a static buffer that the next full decode overwrites.
const char *DspDisasm_Text() { return text; }

const char *DspDisasm_FormatLine()
{
	// Address, opcode and text are those of the last decode, but the cycle count is read from the
	// core now. The one-word format pads with blanks so that both forms keep the same columns.
	if (length == 2)
		snprintf(line, sizeof line, "p:%04x  %06x %06x  (%02d cyc)  %-*s\n", decoded_pc, opcode,
		         ReadProgram(decoded_pc + 1), dsp_core.instrCycles, 50, text);
	else
		snprintf(line, sizeof line, "p:%04x  %06x         (%02d cyc)  %-*s\n", decoded_pc, opcode,
		         dsp_core.instrCycles, 50, text);
	// The profile data of the address replace the end of the padded text
	float percentage = 0;
	uint64_t count = 0, cycles = 0;
	uint16_t cycle_diff = 0;
	const size_t used = strlen(line);
	// Starts two characters before the end, over the last padding blank and the newline, and then
	// adds its own newline. With two-digit cycles and a text under 50 characters, used is 84 and
	// the profile data begin at index 82.
	if (used > 2 && ProfileDsp_AddressData(static_cast<uint16_t>(decoded_pc), &percentage, &count, &cycles, &cycle_diff))
		snprintf(line + used - 2, sizeof line - (used - 2), "%5.2f%% (%" PRId64 ", %" PRId64 ", %d)\n", percentage,
		         static_cast<int64_t>(count), static_cast<int64_t>(cycles), cycle_diff);
	return line;
}

// Takes the snapshot that DspDisasm_ShowRegisterChanges compares with, so it belongs before the
// instruction runs.
void DspDisasm_SaveRegisters()
{
	std::memcpy(saved_registers, dsp_core.registerFile, sizeof saved_registers);
}

void DspDisasm_ShowRegisterChanges(FILE *out)
{
	const uint32_t *now = dsp_core.registerFile;
	const uint32_t *was = saved_registers;
	// An accumulator spans three register codes but is printed whole at its first changed part;
	// these flags suppress the lines for the other two.
	bool shown_a = false, shown_b = false;
	for (int i = 4; i < 64; i++) {
		if (now[i] == was[i])
			continue;
		if (i <= 7) {
			fprintf(out, "\tReg: %s  $%06x -> $%06x\n", kRegisterNames[i], was[i], now[i]);
		} else if (i <= 13) {
			// Codes 8 to 13 alternate between the accumulators, a on even and b on odd, so the low
			// bit also serves as the offset from the DSP_REG_A constants.
			const int d = i & 1;
			bool &shown = d ? shown_b : shown_a;
			if (shown)
				continue;
			shown = true;
			fprintf(out, "\tReg: %s   $%02x:%06x:%06x -> $%02x:%06x:%06x\n", d ? "b" : "a", was[DSP_REG_A2 + d],
			        was[DSP_REG_A1 + d], was[DSP_REG_A0 + d], now[DSP_REG_A2 + d], now[DSP_REG_A1 + d],
			        now[DSP_REG_A0 + d]);
		} else if ((i >= 16 && i <= 39) || i == 57 || i == 62 || i == 63) {
			fprintf(out, "\tReg: %s  $%04x -> $%04x\n", kRegisterNames[i], was[i], now[i]);
		} else if (i >= 58 && i <= 61) {
			fprintf(out, "\tReg: %s  $%02x -> $%02x\n", kRegisterNames[i], was[i], now[i]);
		}
	}
}
