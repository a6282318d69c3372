// HD6301 interpreter. Each opcode's row names its handler, length, cycles
// and disassembly format; a step reads the opcode, traces it on standard
// error, runs the handler with PC still on the opcode, traces the
// registers, then adds the row's cycles and length. An access outside the
// register area, the RAM and the ROM area, or an illegal opcode, stops the
// core at that instruction with a message; it stays stopped until a reset.
#include "io/hd6301.h"

#include <cstdio>

#include "log.h"

// The single core state. The handlers reach it through Cpu(), while the reset, step and trace
// functions use it by name, so there is one core and no instance to pass around.
Hd6301State HD6301_Cpu;
// Both arrays start zeroed as static storage. HD6301_Reset does not touch them, so their contents
// carry over from one reset to the next.
uint8_t HD6301_RegisterArea[HD6301_REGISTERS_SIZE];
uint8_t HD6301_Ram[HD6301_RAM_SIZE];

namespace {

// A program in the chip may write its ROM in a loop: the line is throttled.
Log_Throttle rom_write_lines = {"hd6301 ROM write lines: further reports suppressed until the next reset."};

Hd6301State &Cpu() { return HD6301_Cpu; }

// Leaves the instruction being executed: the step catches it and stops the
// core, whatever the handler had done so far.
struct CoreStopped {};

// Call this only from code running under the try block of HD6301_Step; anywhere else the exception
// would escape. Being noreturn, it lets Read8 end on this call without returning a value.
[[noreturn]] void Fatal()
{
	// The flag must be set before the throw: the catch in HD6301_Step only prints a line, and it
	// is this flag that makes later steps return at once.
	HD6301_Cpu.stopped = true;
	throw CoreStopped{};
}

/*-----------------------------------------------------------------------*/
/* Memory */

bool InRegisters(uint16_t a) { return a < HD6301_REGISTERS_START + HD6301_REGISTERS_SIZE; }
// The range is half-open: HD6301_RAM_START + HD6301_RAM_SIZE is already the first address outside
// the RAM.
bool InRam(uint16_t a) { return a >= HD6301_RAM_START && a < HD6301_RAM_START + HD6301_RAM_SIZE; }
// No upper bound is needed, as the ROM area runs to 0xFFFF, the top of the 16-bit address space.
bool InRom(uint16_t a) { return a >= HD6301_ROM_START; }

// The byte of the register area or the RAM at an address, or null.
const uint8_t *Cell(uint16_t a)
{
	// A null result covers both the ROM area and unmapped addresses. Read8 has to tell the two
	// apart itself, while Peek8 treats them alike.
	if (InRegisters(a))
		return &HD6301_RegisterArea[a - HD6301_REGISTERS_START];
	if (InRam(a))
		return &HD6301_Ram[a - HD6301_RAM_START];
	return nullptr;
}

// Tries the register area and RAM, then the ROM area, and stops the core for anything else. Opcode
// fetches, operands, data and pulls all come through here, so each of them can leave the handler
// by exception.
uint8_t Read8(uint16_t a)
{
	if (const uint8_t *cell = Cell(a))
		return *cell;
	// An opcode fetched from the ROM area is therefore 0x00, whose row is Illegal, so executing
	// there stops the core at its first instruction.
	if (InRom(a))
		return 0; // the ROM has no contents
	// The first number is the PC of the instruction making the access, the second the address it
	// tried to read.
	fprintf(stderr, "hd6301: 0x%04x: 0x%04x illegal memory address\n", Cpu().pc, a);
	Fatal();
}

// The disassembly's look at the operands: an illegal address reads 0 here,
// the instruction's own read of it stops the core.
uint8_t Peek8(uint16_t a)
{
	// HD6301_Disassemble runs before the handler. If it used Read8, a bad operand address would
	// stop the core before the trace line of that instruction was printed.
	const uint8_t *cell = Cell(a);
	return cell ? *cell : 0;
}

// The high byte is read first, so a stopping read names the first bad address.
uint16_t Read16(uint16_t a)
{
	// Read in a statement of its own because C++ does not fix the order in which the two operands
	// of | are evaluated.
	const uint8_t high = Read8(a);
	// The cast wraps the second address, so a word at 0xFFFF takes its low byte from 0x0000. Bytes
	// 0x12 and 0x34 give 0x1234.
	return static_cast<uint16_t>(high << 8 | Read8(static_cast<uint16_t>(a + 1)));
}

// Tests the areas in the same order as Read8. A write to the ROM area is dropped and the program
// runs on; a write to an unmapped address stops the core.
void Write8(uint16_t a, uint8_t v)
{
	if (InRegisters(a)) {
		HD6301_RegisterArea[a - HD6301_REGISTERS_START] = v;
	} else if (InRam(a)) {
		HD6301_Ram[a - HD6301_RAM_START] = v;
	} else if (InRom(a)) {
		// The number logged is the address written, not the PC.
		Log_Throttled(rom_write_lines, LOG_WARN, "hd6301: 0x%04x: attempt to write to rom\n", a);
	} else {
		// This too prints the target address; the PC of the instruction follows in the line
		// HD6301_Step prints when it catches the stop.
		fprintf(stderr, "hd6301: 0x%04x: write to illegal address\n", a);
		Fatal();
	}
}

// High byte first, as Read16 expects. If the second write stops the core, the first byte has
// already been stored.
void Write16(uint16_t a, uint16_t v)
{
	Write8(a, static_cast<uint8_t>(v >> 8));
	Write8(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v));
}

// A push stores at SP, then decrements; a pull increments, then reads.
void Push8(uint8_t v)
{
	// SP names the next free byte. It moves only after the write returns, so a push that stops the
	// core leaves SP unchanged, while one dropped by the ROM area still moves it.
	Write8(Cpu().sp, v);
	Cpu().sp--;
}
uint8_t Pull8()
{
	// The increment comes first because SP lies one below the last byte pushed. A pull that stops
	// the core therefore leaves SP already incremented.
	Cpu().sp++;
	return Read8(Cpu().sp);
}
// 16-bit values lie high byte first in memory: the low byte is pushed first.
void Push16(uint16_t v)
{
	// With SP at 0x00FF, pushing 0x1234 stores 0x34 at 0x00FF and 0x12 at 0x00FE, and leaves SP at
	// 0x00FD. The word then reads correctly with Read16 at 0x00FE.
	Push8(static_cast<uint8_t>(v));
	Push8(static_cast<uint8_t>(v >> 8));
}
uint16_t Pull16()
{
	// The two pulls need separate statements: each one moves SP, and within a single | expression
	// the compiler could run them in either order and swap the bytes.
	const uint8_t high = Pull8();
	return static_cast<uint16_t>(high << 8 | Pull8());
}

/*-----------------------------------------------------------------------*/
/* Addressing; operands follow the opcode at the unchanged PC */

enum class Am { Imm, Dir, Ind, Ext };

// The offset counts from the opcode, so 1 is the first operand byte. This holds only while PC is
// still on the opcode, which is why the handlers that change PC fetch their operands first.
uint8_t OperandByte(int offset) { return Read8(static_cast<uint16_t>(Cpu().pc + offset)); }

// Gives the effective address, not the data. Am::Imm has no address and would fall into the
// extended branch, so Operand8 and Operand16 handle it before calling this. The offset is 2 where
// a mask byte sits between the opcode and the address.
template <Am M> uint16_t Address(int offset = 1)
{
	// Direct addresses are one byte, so they cover 0x00 to 0xFF. An indexed offset is unsigned and
	// the sum wraps at 16 bits: X = 0xFFF0 with offset 0x20 gives 0x0010.
	if constexpr (M == Am::Dir)
		return OperandByte(offset);
	else if constexpr (M == Am::Ind)
		return static_cast<uint16_t>(Cpu().x + OperandByte(offset));
	else
		return Read16(static_cast<uint16_t>(Cpu().pc + offset));
}

// The fetch finishes before the operation runs, so an illegal operand address stops the core with
// the accumulator and the flags unchanged.
template <Am M> uint8_t Operand8()
{
	if constexpr (M == Am::Imm)
		return OperandByte(1);
	else
		return Read8(Address<M>());
}

template <Am M> uint16_t Operand16()
{
	// A 16-bit immediate occupies the two bytes after the opcode. In the other modes the word may
	// straddle a page: direct address 0xFF reads 0x00FF and 0x0100.
	if constexpr (M == Am::Imm)
		return Read16(static_cast<uint16_t>(Cpu().pc + 1));
	else
		return Read16(Address<M>());
}

/*-----------------------------------------------------------------------*/
/* Condition codes and the arithmetic */

void SetFlag(uint8_t flag, bool on)
{
	// The flag argument is a bit mask, not a bit number; the other bits of the CCR keep their
	// values.
	Cpu().ccr = static_cast<uint8_t>(on ? Cpu().ccr | flag : Cpu().ccr & ~flag);
}
bool Flag(uint8_t flag) { return (Cpu().ccr & flag) != 0; }

// N copies bit 7 of the result. V, C and H are left for the caller, since instructions differ in
// how they treat them.
void SetNZ8(uint8_t r)
{
	SetFlag(HD6301_CCR_N, (r & 0x80) != 0);
	SetFlag(HD6301_CCR_Z, r == 0);
}
void SetNZ16(uint16_t r)
{
	SetFlag(HD6301_CCR_N, (r & 0x8000) != 0);
	SetFlag(HD6301_CCR_Z, r == 0);
}
// Logic results and loads clear V.
uint8_t Logic8(uint8_t r)
{
	// Returns its argument so that a caller can set the flags and pass the value on in one
	// expression. C and H are not touched.
	SetNZ8(r);
	SetFlag(HD6301_CCR_V, false);
	return r;
}

// Sets H, N, Z, V and C. 0x7F + 0x01 gives 0x80 with H, N and V set and C clear; 0xFF + 0x01 gives
// 0x00 with H, Z and C set and V clear. The carry comes in by value, so it is the old C even
// though C is rewritten here.
uint8_t Add8(uint8_t a, uint8_t m, bool carry)
{
	// Kept wider than 8 bits so that the carry out survives in bit 8; the largest sum is 0xFF +
	// 0xFF + 1 = 0x1FF.
	const unsigned sum = a + m + (carry ? 1u : 0u);
	const uint8_t r = static_cast<uint8_t>(sum);
	SetFlag(HD6301_CCR_H, ((a & 0x0F) + (m & 0x0F) + (carry ? 1 : 0)) > 0x0F);
	SetNZ8(r);
	// Signed overflow: both operands have the same sign bit and the result has the other one.
	SetFlag(HD6301_CCR_V, ((a ^ r) & (m ^ r) & 0x80) != 0);
	SetFlag(HD6301_CCR_C, sum > 0xFF);
	return r;
}

// Leaves H alone, unlike Add8. 0x00 - 0x01 gives 0xFF with N and C set and V clear; 0x80 - 0x01
// gives 0x7F with V set and C clear.
uint8_t Sub8(uint8_t a, uint8_t m, bool borrow)
{
	// Signed and wider than 8 bits, so a borrow shows as a negative value. With a borrow coming
	// in, 5 - 5 - 1 is -1, which sets C.
	const int diff = a - m - (borrow ? 1 : 0);
	const uint8_t r = static_cast<uint8_t>(diff);
	SetNZ8(r);
	// A subtraction can overflow only when the operands differ in sign; it did if the result's
	// sign also differs from that of the first operand.
	SetFlag(HD6301_CCR_V, ((a ^ m) & (a ^ r) & 0x80) != 0);
	SetFlag(HD6301_CCR_C, diff < 0);
	return r;
}

// These wrappers share one signature so that the table can name them as template arguments of Alu8
// and BitImm. Compare and bit-test rows use the same functions with STORE false, which keeps the
// flags and drops the result.
uint8_t OpSub(uint8_t a, uint8_t m) { return Sub8(a, m, false); }
// C is read while the arguments are built, before Sub8 overwrites it; it acts as the borrow from
// the next lower byte.
uint8_t OpSbc(uint8_t a, uint8_t m) { return Sub8(a, m, Flag(HD6301_CCR_C)); }
uint8_t OpAdd(uint8_t a, uint8_t m) { return Add8(a, m, false); }
uint8_t OpAdc(uint8_t a, uint8_t m) { return Add8(a, m, Flag(HD6301_CCR_C)); }
uint8_t OpAnd(uint8_t a, uint8_t m) { return Logic8(a & m); }
uint8_t OpOra(uint8_t a, uint8_t m) { return Logic8(a | m); }
uint8_t OpEor(uint8_t a, uint8_t m) { return Logic8(a ^ m); }
// A load ignores the old register value; the parameter is there only to fit the shared signature.
uint8_t OpLda(uint8_t, uint8_t m) { return Logic8(m); }

// Serves SUBD and, with STORE false, CPX, which thus sets N, Z, V and C alike. 0x1000 - 0x2000
// gives 0xF000 with N and C set and V clear.
uint16_t OpSubd(uint16_t a, uint16_t m)
{
	const int diff = a - m;
	const uint16_t r = static_cast<uint16_t>(diff);
	SetNZ16(r);
	SetFlag(HD6301_CCR_V, ((a ^ m) & (a ^ r) & 0x8000) != 0);
	SetFlag(HD6301_CCR_C, diff < 0);
	return r;
}
// The 16-bit form of Add8, except that H keeps its value. 0x7FFF + 0x0001 gives 0x8000 with N and
// V set and C clear.
uint16_t OpAddd(uint16_t a, uint16_t m)
{
	const unsigned sum = a + m;
	const uint16_t r = static_cast<uint16_t>(sum);
	SetNZ16(r);
	SetFlag(HD6301_CCR_V, ((a ^ r) & (m ^ r) & 0x8000) != 0);
	SetFlag(HD6301_CCR_C, sum > 0xFFFF);
	return r;
}
// Used for 16-bit loads and also called by Store16 just for its flags. C is kept.
uint16_t OpLd16(uint16_t, uint16_t m)
{
	SetNZ16(m);
	SetFlag(HD6301_CCR_V, false);
	return m;
}

// Shifts and rotates set V to N xor C.
uint8_t Shifted(uint8_t r, bool carry)
{
	// The carry is the bit shifted out, which the caller takes from the value before the shift.
	SetFlag(HD6301_CCR_C, carry);
	SetNZ8(r);
	// Must follow SetNZ8, since it reads the N just set. LSR of 0x01 gives 0x00 with C, Z and V
	// set.
	SetFlag(HD6301_CCR_V, Flag(HD6301_CCR_N) != carry);
	return r;
}

// Computes 0 - m. 0x80 is its own negative and sets V; 0x00 is the one value that leaves C clear,
// because subtracting it from 0 needs no borrow.
uint8_t OpNeg(uint8_t m)
{
	const uint8_t r = static_cast<uint8_t>(-m);
	SetNZ8(r);
	SetFlag(HD6301_CCR_V, r == 0x80);
	SetFlag(HD6301_CCR_C, r != 0);
	return r;
}
uint8_t OpCom(uint8_t m)
{
	// C is set regardless of the operand, and Logic8 leaves it alone afterwards.
	SetFlag(HD6301_CCR_C, true);
	return Logic8(static_cast<uint8_t>(~m));
}
uint8_t OpLsr(uint8_t m) { return Shifted(static_cast<uint8_t>(m >> 1), m & 1); }
// The old C enters at bit 7 and is read before Shifted replaces it with bit 0. With C set, 0x02
// becomes 0x81 and C ends up clear.
uint8_t OpRor(uint8_t m) { return Shifted(static_cast<uint8_t>(m >> 1 | (Flag(HD6301_CCR_C) ? 0x80 : 0)), m & 1); }
// Bit 7 is put back to keep the sign: 0x81 becomes 0xC0 with C set, and since N is set as well, V
// is clear.
uint8_t OpAsr(uint8_t m) { return Shifted(static_cast<uint8_t>((m >> 1) | (m & 0x80)), m & 1); }
uint8_t OpLsl(uint8_t m) { return Shifted(static_cast<uint8_t>(m << 1), (m & 0x80) != 0); }
// The old C enters at bit 0: with C set, 0x80 becomes 0x01 and C is set again from the old bit 7.
uint8_t OpRol(uint8_t m) { return Shifted(static_cast<uint8_t>(m << 1 | (Flag(HD6301_CCR_C) ? 1 : 0)), (m & 0x80) != 0); }
uint8_t OpDec(uint8_t m)
{
	// Judged on the old value: 0x80 is the one byte whose decrement, 0x7F, changes sign by
	// overflow. C is not touched, so a loop can count with DEC while carrying between bytes with
	// ADC or SBC.
	SetFlag(HD6301_CCR_V, m == 0x80);
	const uint8_t r = static_cast<uint8_t>(m - 1);
	SetNZ8(r);
	return r;
}
uint8_t OpInc(uint8_t m)
{
	// The mirror of OpDec: 0x7F becomes 0x80 and sets V, and C is again preserved.
	SetFlag(HD6301_CCR_V, m == 0x7F);
	const uint8_t r = static_cast<uint8_t>(m + 1);
	SetNZ8(r);
	return r;
}
uint8_t OpTst(uint8_t m)
{
	// Besides N, Z and V, this clears C, so a carry does not survive a TST.
	SetFlag(HD6301_CCR_C, false);
	return Logic8(m);
}
// The operand is ignored, but UnaryMem has read it by then, so CLR on an unmapped address stops at
// the read. Z ends up set, and N, V and C clear.
uint8_t OpClr(uint8_t)
{
	SetFlag(HD6301_CCR_C, false);
	return Logic8(0);
}

/*-----------------------------------------------------------------------*/
/* Registers by selector */

constexpr int ACC_A = 0, ACC_B = 1;
// Selectors used as template arguments, so the register is picked at compile time. D is not stored
// on its own; it is A and B taken together.
constexpr int REG_D = 0, REG_X = 1, REG_SP = 2;

// Returns a reference, so one function serves both reading and storing. Any selector other than
// ACC_A means B.
template <int R> uint8_t &Acc() { return R == ACC_A ? Cpu().a : Cpu().b; }

// A is the high byte: A = 0x12 and B = 0x34 give 0x1234.
uint16_t D() { return static_cast<uint16_t>(Cpu().a << 8 | Cpu().b); }
void SetD(uint16_t v)
{
	Cpu().a = static_cast<uint8_t>(v >> 8);
	Cpu().b = static_cast<uint8_t>(v);
}

// Returns a value, not a reference as Acc does, because D has no storage of its own. Writing goes
// through SetReg16.
template <int R> uint16_t Reg16() { return R == REG_D ? D() : R == REG_X ? Cpu().x : Cpu().sp; }
template <int R> void SetReg16(uint16_t v)
{
	if constexpr (R == REG_D)
		SetD(v);
	else if constexpr (R == REG_X)
		Cpu().x = v;
	else
		Cpu().sp = v;
}

/*-----------------------------------------------------------------------*/
/* Handlers */

template <uint8_t (*OP)(uint8_t, uint8_t), bool STORE, int R, Am M> void Alu8()
{
	// The operation sets the flags in either case; rows with STORE false, such as CMPA and BITA,
	// leave the accumulator as it was.
	const uint8_t r = OP(Acc<R>(), Operand8<M>());
	if (STORE)
		Acc<R>() = r;
}

template <int R, Am M> void Store8()
{
	// Logic8 hands the accumulator through unchanged while setting N and Z and clearing V, the
	// same flags a load gives.
	Write8(Address<M>(), Logic8(Acc<R>()));
}

template <uint16_t (*OP)(uint16_t, uint16_t), bool STORE, int R, Am M> void Alu16()
{
	// STORE is false for CPX, which compares X without changing it; loads pass the old register
	// value to OpLd16, which ignores it.
	const uint16_t r = OP(Reg16<R>(), Operand16<M>());
	if (STORE)
		SetReg16<R>(r);
}

template <int R, Am M> void Store16()
{
	const uint16_t v = Reg16<R>();
	Write16(Address<M>(), v);
	// Called only for the flags, and after the write, so a store that stops the core leaves the
	// CCR as it was.
	OpLd16(0, v);
}

template <uint8_t (*OP)(uint8_t), bool STORE, int R> void UnaryAcc()
{
	// TST is the one operation used here with STORE false; OpTst returns its operand anyway, so
	// only the flags matter.
	const uint8_t r = OP(Acc<R>());
	if (STORE)
		Acc<R>() = r;
}

template <uint8_t (*OP)(uint8_t), bool STORE, Am M> void UnaryMem()
{
	// The address is worked out once and used for both the read and the write. If it lies in the
	// ROM area, the flags are set from the result but the write is dropped.
	const uint16_t address = Address<M>();
	const uint8_t r = OP(Read8(address));
	if (STORE)
		Write8(address, r);
}

// AIM, OIM, EIM and TIM: the mask, then the direct or indexed address.
template <uint8_t (*OP)(uint8_t, uint8_t), bool STORE, Am M> void BitImm()
{
	// The mask is the byte right after the opcode, so the address byte is at offset 2. For AIM
	// with mask 0x0F, an addressed byte of 0x3C becomes 0x0C; TIM works out the same value for the
	// flags and does not write it.
	const uint8_t mask = OperandByte(1);
	const uint16_t address = Address<M>(2);
	const uint8_t r = OP(Read8(address), mask);
	if (STORE)
		Write8(address, r);
}

// Sets PC outright. The table gives length 0 to rows whose handler sets PC, as otherwise
// HD6301_Step would add the length to the target.
template <Am M> void Jmp() { Cpu().pc = Address<M>(); }

template <Am M> void Jsr()
{
	// The target is read before the push, so a stack lying over the instruction cannot alter the
	// operand, and a bad operand address stops the core with the stack untouched.
	const uint16_t target = Address<M>();
	// The return address is that of the next instruction: an extended JSR is three bytes, the
	// direct and indexed ones two. An extended JSR at 0x1000 pushes 0x1003.
	Push16(static_cast<uint16_t>(Cpu().pc + (M == Am::Ext ? 3 : 2)));
	Cpu().pc = target;
}

uint16_t BranchTarget()
{
	// The displacement is signed and counts from the instruction after the branch. At 0x1000, a
	// byte of 0x10 leads to 0x1012, and 0xFE, that is -2, leads back to 0x1000.
	return static_cast<uint16_t>(Cpu().pc + 2 + static_cast<int8_t>(OperandByte(1)));
}

void Bsr()
{
	// Worked out before the push for the same reason as in Jsr.
	const uint16_t target = BranchTarget();
	Push16(static_cast<uint16_t>(Cpu().pc + 2));
	Cpu().pc = target;
}

// Conditions of $20-$2F in opcode order
bool Condition(int n)
{
	// The argument is the low four bits of the opcode. Cases come in pairs, the odd one being the
	// exact inverse of the even one before it, so a change to one needs the matching change to the
	// other.
	const bool c = Flag(HD6301_CCR_C), z = Flag(HD6301_CCR_Z), v = Flag(HD6301_CCR_V), neg = Flag(HD6301_CCR_N);
	switch (n) {
	case 0x0: return true;
	case 0x1: return false;
	// Unsigned "higher" after a compare: no borrow and not equal. The signed tests below use N and
	// V instead.
	case 0x2: return !(c || z);
	case 0x3: return c || z;
	case 0x4: return !c;
	case 0x5: return c;
	case 0x6: return !z;
	case 0x7: return z;
	case 0x8: return !v;
	case 0x9: return v;
	case 0xA: return !neg;
	case 0xB: return neg;
	// N equal to V means signed greater or equal, even after an overflow. Comparing 0x80 with
	// 0x01, -128 against 1, gives 0x7F with N clear and V set, so this is false and BLT branches.
	case 0xC: return neg == v;
	case 0xD: return neg != v;
	case 0xE: return !z && neg == v;
	default: return z || neg != v;
	}
}

template <int N> void Branch()
{
	// The handler steps over the two bytes itself when the branch is not taken, because its row
	// has length 0. The displacement is read only when the branch is taken.
	Cpu().pc = Condition(N) ? BranchTarget() : static_cast<uint16_t>(Cpu().pc + 2);
}

void Nop() {}
void Lsrd()
{
	// The old D is kept because its bit 0 is still needed for C after SetD has overwritten A and
	// B.
	const uint16_t d = D();
	SetD(static_cast<uint16_t>(d >> 1));
	SetFlag(HD6301_CCR_C, d & 1);
	SetNZ16(D());
	// Must come last, as it reads the N and C set just above. D = 0x0001 shifts to 0x0000 with C,
	// Z and V set.
	SetFlag(HD6301_CCR_V, Flag(HD6301_CCR_N) != Flag(HD6301_CCR_C));
}
void Lsld()
{
	const uint16_t d = D();
	SetD(static_cast<uint16_t>(d << 1));
	// C takes the old bit 15. D = 0x4000 becomes 0x8000 with N set and C clear, so V is set.
	SetFlag(HD6301_CCR_C, (d & 0x8000) != 0);
	SetNZ16(D());
	SetFlag(HD6301_CCR_V, Flag(HD6301_CCR_N) != Flag(HD6301_CCR_C));
}
// The top two bits of the CCR are held at 1, matching the value HD6301_Reset loads: A = 0x05 gives
// a CCR of 0xC5.
void Tap() { Cpu().ccr = Cpu().a | 0xC0; }
void Tpa() { Cpu().a = Cpu().ccr; }
void Inx()
{
	Cpu().x++;
	// Z is the only flag INX and DEX change, so a loop counting in X keeps its carry.
	SetFlag(HD6301_CCR_Z, Cpu().x == 0);
}
void Dex()
{
	Cpu().x--;
	SetFlag(HD6301_CCR_Z, Cpu().x == 0);
}
void Clv() { SetFlag(HD6301_CCR_V, false); }
void Sev() { SetFlag(HD6301_CCR_V, true); }
void Clc() { SetFlag(HD6301_CCR_C, false); }
void Sec() { SetFlag(HD6301_CCR_C, true); }
void Cli() { SetFlag(HD6301_CCR_I, false); }
void Sei() { SetFlag(HD6301_CCR_I, true); }
void Sba() { Cpu().a = Sub8(Cpu().a, Cpu().b, false); }
// The same subtraction as SBA with the result dropped, leaving just the flags for a following
// branch.
void Cba() { Sub8(Cpu().a, Cpu().b, false); }
void Tab() { Cpu().b = Logic8(Cpu().a); }
void Tba() { Cpu().a = Logic8(Cpu().b); }
void Xgdx()
{
	// The copy is needed because SetD overwrites A and B before X is assigned. No flags change.
	const uint16_t d = D();
	SetD(Cpu().x);
	Cpu().x = d;
}
// Goes through Add8, so H is set along with the other flags.
void Aba() { Cpu().a = Add8(Cpu().a, Cpu().b, false); }
// SP names the next free byte, so adding 1 makes X point at the last byte pushed: SP = 0x00FD
// gives X = 0x00FE. Txs subtracts the 1 again, so the pair restores SP.
void Tsx() { Cpu().x = static_cast<uint16_t>(Cpu().sp + 1); }
void Ins() { Cpu().sp++; }
void Des() { Cpu().sp--; }
void Txs() { Cpu().sp = static_cast<uint16_t>(Cpu().x - 1); }
// Pulls and pushes of registers leave the flags alone, unlike loads and stores.
template <int R> void Pul() { Acc<R>() = Pull8(); }
template <int R> void Psh() { Push8(Acc<R>()); }
void Pulx() { Cpu().x = Pull16(); }
void Pshx() { Push16(Cpu().x); }
// Jsr and Bsr pushed the address after the call, so the value is used as it stands and the row's
// length is 0.
void Rts() { Cpu().pc = Pull16(); }
// B is added as an unsigned 0 to 255, the sum wraps at 16 bits, and no flags change.
void Abx() { Cpu().x = static_cast<uint16_t>(Cpu().x + Cpu().b); }
void Mul()
{
	// The largest product, 0xFF * 0xFF = 0xFE01, fits in D.
	SetD(static_cast<uint16_t>(Cpu().a * Cpu().b));
	// Must follow SetD, because B now holds the low byte of the product. 0x10 * 0x08 = 0x0080
	// leaves A = 0x00, B = 0x80 and C set, so a following ADCA #0 rounds A up to 0x01.
	SetFlag(HD6301_CCR_C, (Cpu().b & 0x80) != 0);
}
// Pulls what SWI or an interrupt pushed: CCR, B, A, X, PC.
void Rti()
{
	// The order is the reverse of the pushes in Swi, seven bytes in all; changing one means
	// changing the other. PC comes last, so a pull that stops the core leaves PC on the RTI,
	// though registers pulled earlier keep their new values.
	Cpu().ccr = Pull8();
	Cpu().b = Pull8();
	Cpu().a = Pull8();
	Cpu().x = Pull16();
	Cpu().pc = Pull16();
}
// With no interrupts, a WAI never ends: PC stays on it.
void Wai() {}
// No ROM holds the vector, which reads as 0.
void Swi()
{
	// SWI is one byte long, so the saved PC is that of the next instruction, where RTI resumes.
	Push16(static_cast<uint16_t>(Cpu().pc + 1));
	Push16(Cpu().x);
	Push8(Cpu().a);
	Push8(Cpu().b);
	Push8(Cpu().ccr);
	SetFlag(HD6301_CCR_I, true);
	Cpu().pc = 0;
}
void Illegal()
{
	// The opcode comes from the state, where HD6301_Step stored it before calling the handler.
	fprintf(stderr, "hd6301: 0x%04x: 0x%02x unknown instruction\n", Cpu().pc, Cpu().opcode);
	Fatal();
}

} // namespace

/*-----------------------------------------------------------------------*/
/* The opcode table: opcode, length, handler, cycles, format, operand mode */

const Hd6301OpcodeEntry HD6301_Opcodes[256] = {
	{0x00, 0, Illegal,                                0, "",                   0},
	{0x01, 1, Nop,                                    1, "nop",                1},
	{0x02, 0, Illegal,                                0, "",                   0},
	{0x03, 0, Illegal,                                0, "",                   0},
	{0x04, 1, Lsrd,                                   1, "lsrd",               1},
	{0x05, 1, Lsld,                                   1, "lsld",               1},
	{0x06, 1, Tap,                                    1, "tap",                1},
	{0x07, 1, Tpa,                                    1, "tpa",                1},
	{0x08, 1, Inx,                                    1, "inx",                1},
	{0x09, 1, Dex,                                    1, "dex",                1},
	{0x0A, 1, Clv,                                    1, "clv",                1},
	{0x0B, 1, Sev,                                    1, "sev",                1},
	{0x0C, 1, Clc,                                    1, "clc",                1},
	{0x0D, 1, Sec,                                    1, "sec",                1},
	{0x0E, 1, Cli,                                    1, "cli",                1},
	{0x0F, 1, Sei,                                    1, "sei",                1},
	{0x10, 1, Sba,                                    1, "sba",                1},
	{0x11, 1, Cba,                                    1, "cba",                1},
	{0x12, 0, Illegal,                                0, "",                   0},
	{0x13, 0, Illegal,                                0, "",                   0},
	{0x14, 0, Illegal,                                0, "",                   0},
	{0x15, 0, Illegal,                                0, "",                   0},
	{0x16, 1, Tab,                                    1, "tab",                1},
	{0x17, 1, Tba,                                    1, "tba",                1},
	{0x18, 1, Xgdx,                                   2, "xgdx",               1},
	{0x19, 1, Nop,                                    2, "daa",                1},
	{0x1A, 1, Nop,                                    4, "slp",                1},
	{0x1B, 1, Aba,                                    1, "aba",                1},
	{0x1C, 0, Illegal,                                0, "",                   0},
	{0x1D, 0, Illegal,                                0, "",                   0},
	{0x1E, 0, Illegal,                                0, "",                   0},
	{0x1F, 0, Illegal,                                0, "",                   0},
	{0x20, 0, Branch<0>,                              3, "bra  $%02x",         2},
	{0x21, 0, Branch<1>,                              3, "brn  $%02x",         2},
	{0x22, 0, Branch<2>,                              3, "bhi  $%02x",         2},
	{0x23, 0, Branch<3>,                              3, "bls  $%02x",         2},
	{0x24, 0, Branch<4>,                              3, "bcc  $%02x",         2},
	{0x25, 0, Branch<5>,                              3, "bcs  $%02x",         2},
	{0x26, 0, Branch<6>,                              3, "bne  $%02x",         2},
	{0x27, 0, Branch<7>,                              3, "beq  $%02x",         2},
	{0x28, 0, Branch<8>,                              3, "bvc  $%02x",         2},
	{0x29, 0, Branch<9>,                              3, "bvs  $%02x",         2},
	{0x2A, 0, Branch<10>,                             3, "bpl  $%02x",         2},
	{0x2B, 0, Branch<11>,                             3, "bmi  $%02x",         2},
	{0x2C, 0, Branch<12>,                             3, "bge  $%02x",         2},
	{0x2D, 0, Branch<13>,                             3, "blt  $%02x",         2},
	{0x2E, 0, Branch<14>,                             3, "bgt  $%02x",         2},
	{0x2F, 0, Branch<15>,                             3, "ble  $%02x",         2},
	{0x30, 1, Tsx,                                    1, "tsx",                1},
	{0x31, 1, Ins,                                    1, "ins",                1},
	{0x32, 1, Pul<ACC_A>,                             3, "pula",               1},
	{0x33, 1, Pul<ACC_B>,                             3, "pulb",               1},
	{0x34, 1, Des,                                    1, "des",                1},
	{0x35, 1, Txs,                                    1, "txs",                1},
	{0x36, 1, Psh<ACC_A>,                             4, "psha",               1},
	{0x37, 1, Psh<ACC_B>,                             4, "pshb",               1},
	{0x38, 1, Pulx,                                   4, "pulx",               1},
	{0x39, 0, Rts,                                    5, "rts",                1},
	{0x3A, 1, Abx,                                    1, "abx",                1},
	{0x3B, 0, Rti,                                   10, "rti",                1},
	{0x3C, 1, Pshx,                                   5, "pshx",               1},
	{0x3D, 1, Mul,                                    7, "mul",                1},
	{0x3E, 0, Wai,                                    9, "wai",                1},
	{0x3F, 0, Swi,                                   12, "swi",                1},
	{0x40, 1, UnaryAcc<OpNeg, true, ACC_A>,           1, "nega",               1},
	{0x41, 0, Illegal,                                0, "",                   0},
	{0x42, 0, Illegal,                                0, "",                   0},
	{0x43, 1, UnaryAcc<OpCom, true, ACC_A>,           1, "coma",               1},
	{0x44, 1, UnaryAcc<OpLsr, true, ACC_A>,           1, "lsra",               1},
	{0x45, 0, Illegal,                                0, "",                   0},
	{0x46, 1, UnaryAcc<OpRor, true, ACC_A>,           1, "rora",               1},
	{0x47, 1, UnaryAcc<OpAsr, true, ACC_A>,           1, "asra",               1},
	{0x48, 1, UnaryAcc<OpLsl, true, ACC_A>,           1, "lsla",               1},
	{0x49, 1, UnaryAcc<OpRol, true, ACC_A>,           1, "rola",               1},
	{0x4A, 1, UnaryAcc<OpDec, true, ACC_A>,           1, "deca",               1},
	{0x4B, 0, Illegal,                                0, "",                   0},
	{0x4C, 1, UnaryAcc<OpInc, true, ACC_A>,           1, "inca",               1},
	{0x4D, 1, UnaryAcc<OpTst, false, ACC_A>,          1, "tsta",               1},
	{0x4E, 0, Illegal,                                0, "",                   0},
	{0x4F, 1, UnaryAcc<OpClr, true, ACC_A>,           1, "clra",               1},
	{0x50, 1, UnaryAcc<OpNeg, true, ACC_B>,           1, "negb",               1},
	{0x51, 0, Illegal,                                0, "",                   0},
	{0x52, 0, Illegal,                                0, "",                   0},
	{0x53, 1, UnaryAcc<OpCom, true, ACC_B>,           1, "comb",               1},
	{0x54, 1, UnaryAcc<OpLsr, true, ACC_B>,           1, "lsrb",               1},
	{0x55, 0, Illegal,                                0, "",                   0},
	{0x56, 1, UnaryAcc<OpRor, true, ACC_B>,           1, "rorb",               1},
	{0x57, 1, UnaryAcc<OpAsr, true, ACC_B>,           1, "asrb",               1},
	{0x58, 1, UnaryAcc<OpLsl, true, ACC_B>,           1, "lslb",               1},
	{0x59, 1, UnaryAcc<OpRol, true, ACC_B>,           1, "rolb",               1},
	{0x5A, 1, UnaryAcc<OpDec, true, ACC_B>,           1, "decb",               1},
	{0x5B, 0, Illegal,                                0, "",                   0},
	{0x5C, 1, UnaryAcc<OpInc, true, ACC_B>,           1, "incb",               1},
	{0x5D, 1, UnaryAcc<OpTst, false, ACC_B>,          1, "tstb",               1},
	{0x5E, 0, Illegal,                                0, "",                   0},
	{0x5F, 1, UnaryAcc<OpClr, true, ACC_B>,           1, "clrb",               1},
	{0x60, 2, UnaryMem<OpNeg, true, Am::Ind>,         6, "neg $%02x,x",        2},
	{0x61, 3, BitImm<OpAnd, true, Am::Ind>,           7, "aim #$%02x,$%02x x", 4},
	{0x62, 3, BitImm<OpOra, true, Am::Ind>,           7, "oim #$%02x,$%02x x", 4},
	{0x63, 2, UnaryMem<OpCom, true, Am::Ind>,         6, "com $%02x,x",        2},
	{0x64, 2, UnaryMem<OpLsr, true, Am::Ind>,         6, "lsr $%02x,x",        2},
	{0x65, 3, BitImm<OpEor, true, Am::Ind>,           7, "eim #$%02x,$%02x x", 4},
	{0x66, 2, UnaryMem<OpRor, true, Am::Ind>,         6, "ror $%02x,x",        2},
	{0x67, 2, UnaryMem<OpAsr, true, Am::Ind>,         6, "asr $%02x,x",        2},
	{0x68, 2, UnaryMem<OpLsl, true, Am::Ind>,         6, "lsl $%02x,x",        2},
	{0x69, 2, UnaryMem<OpRol, true, Am::Ind>,         6, "rol $%02x,x",        2},
	{0x6A, 2, UnaryMem<OpDec, true, Am::Ind>,         6, "dec $%02x,x",        2},
	{0x6B, 3, BitImm<OpAnd, false, Am::Ind>,          5, "tim #$%02x,$%02x x", 4},
	{0x6C, 2, UnaryMem<OpInc, true, Am::Ind>,         6, "inc $%02x,x",        2},
	{0x6D, 2, UnaryMem<OpTst, false, Am::Ind>,        4, "tst $%02x,x",        2},
	{0x6E, 0, Jmp<Am::Ind>,                           3, "jmp $%02x,x",        2},
	{0x6F, 2, UnaryMem<OpClr, true, Am::Ind>,         5, "clr $%02x,x",        2},
	{0x70, 3, UnaryMem<OpNeg, true, Am::Ext>,         6, "neg $%04x",          3},
	{0x71, 3, BitImm<OpAnd, true, Am::Dir>,           6, "aim #$%02x,$%02x",   4},
	{0x72, 3, BitImm<OpOra, true, Am::Dir>,           6, "oim #$%02x,$%02x",   4},
	{0x73, 3, UnaryMem<OpCom, true, Am::Ext>,         6, "com $%04x",          3},
	{0x74, 3, UnaryMem<OpLsr, true, Am::Ext>,         6, "lsr $%04x",          3},
	{0x75, 3, BitImm<OpEor, true, Am::Dir>,           6, "eim #$%02x,$%02x",   4},
	{0x76, 3, UnaryMem<OpRor, true, Am::Ext>,         6, "ror $%04x",          3},
	{0x77, 3, UnaryMem<OpAsr, true, Am::Ext>,         6, "asr $%04x",          3},
	{0x78, 3, UnaryMem<OpLsl, true, Am::Ext>,         6, "lsl $%04x",          3},
	{0x79, 3, UnaryMem<OpRol, true, Am::Ext>,         6, "rol $%04x",          3},
	{0x7A, 3, UnaryMem<OpDec, true, Am::Ext>,         6, "dec $%04x",          3},
	{0x7B, 3, BitImm<OpAnd, false, Am::Dir>,          4, "tim #$%02x,$%02x",   4},
	{0x7C, 3, UnaryMem<OpInc, true, Am::Ext>,         6, "inc $%04x",          3},
	{0x7D, 3, UnaryMem<OpTst, false, Am::Ext>,        4, "tst $%04x",          3},
	{0x7E, 0, Jmp<Am::Ext>,                           3, "jmp $%04x",          3},
	{0x7F, 3, UnaryMem<OpClr, true, Am::Ext>,         5, "clr $%04x",          3},
	{0x80, 2, Alu8<OpSub, true, ACC_A, Am::Imm>,      2, "suba #$%02x",        2},
	{0x81, 2, Alu8<OpSub, false, ACC_A, Am::Imm>,     2, "cmpa #$%02x",        2},
	{0x82, 2, Alu8<OpSbc, true, ACC_A, Am::Imm>,      2, "sbca #$%02x",        2},
	{0x83, 3, Alu16<OpSubd, true, REG_D, Am::Imm>,    3, "subd #$%04x",        3},
	{0x84, 2, Alu8<OpAnd, true, ACC_A, Am::Imm>,      2, "anda #$%02x",        2},
	{0x85, 2, Alu8<OpAnd, false, ACC_A, Am::Imm>,     2, "bita #$%02x",        2},
	{0x86, 2, Alu8<OpLda, true, ACC_A, Am::Imm>,      2, "ldaa #$%02x",        2},
	{0x87, 0, Illegal,                                0, "",                   0},
	{0x88, 2, Alu8<OpEor, true, ACC_A, Am::Imm>,      2, "eora #$%02x",        2},
	{0x89, 2, Alu8<OpAdc, true, ACC_A, Am::Imm>,      2, "adca #$%02x",        2},
	{0x8A, 2, Alu8<OpOra, true, ACC_A, Am::Imm>,      2, "oraa #$%02x",        2},
	{0x8B, 2, Alu8<OpAdd, true, ACC_A, Am::Imm>,      2, "adda #$%02x",        2},
	{0x8C, 3, Alu16<OpSubd, false, REG_X, Am::Imm>,   3, "cpx  #$%04x",        3},
	{0x8D, 0, Bsr,                                    5, "bsr  $%02x",         2},
	{0x8E, 3, Alu16<OpLd16, true, REG_SP, Am::Imm>,   3, "lds  #$%04x",        3},
	{0x8F, 0, Illegal,                                0, "",                   0},
	{0x90, 2, Alu8<OpSub, true, ACC_A, Am::Dir>,      3, "suba $%02x",         2},
	{0x91, 2, Alu8<OpSub, false, ACC_A, Am::Dir>,     3, "cmpa $%02x",         2},
	{0x92, 2, Alu8<OpSbc, true, ACC_A, Am::Dir>,      3, "sbca $%02x",         2},
	{0x93, 2, Alu16<OpSubd, true, REG_D, Am::Dir>,    4, "subd $%02x",         2},
	{0x94, 2, Alu8<OpAnd, true, ACC_A, Am::Dir>,      3, "anda $%02x",         2},
	{0x95, 2, Alu8<OpAnd, false, ACC_A, Am::Dir>,     3, "bita $%02x",         2},
	{0x96, 2, Alu8<OpLda, true, ACC_A, Am::Dir>,      3, "ldaa $%02x",         2},
	{0x97, 2, Store8<ACC_A, Am::Dir>,                 3, "staa $%02x",         2},
	{0x98, 2, Alu8<OpEor, true, ACC_A, Am::Dir>,      3, "eora $%02x",         2},
	{0x99, 2, Alu8<OpAdc, true, ACC_A, Am::Dir>,      3, "adca $%02x",         2},
	{0x9A, 2, Alu8<OpOra, true, ACC_A, Am::Dir>,      3, "oraa $%02x",         2},
	{0x9B, 2, Alu8<OpAdd, true, ACC_A, Am::Dir>,      3, "adda $%02x",         2},
	{0x9C, 2, Alu16<OpSubd, false, REG_X, Am::Dir>,   4, "cpx  $%02x",         2},
	{0x9D, 0, Jsr<Am::Dir>,                           5, "jsr  $%02x",         2},
	{0x9E, 2, Alu16<OpLd16, true, REG_SP, Am::Dir>,   4, "lds  $%02x",         2},
	{0x9F, 2, Store16<REG_SP, Am::Dir>,               4, "sts  $%02x",         2},
	{0xA0, 2, Alu8<OpSub, true, ACC_A, Am::Ind>,      4, "suba $%02x,x",       2},
	{0xA1, 2, Alu8<OpSub, false, ACC_A, Am::Ind>,     4, "cmpa $%02x,x",       2},
	{0xA2, 2, Alu8<OpSbc, true, ACC_A, Am::Ind>,      4, "sbca $%02x,x",       2},
	{0xA3, 2, Alu16<OpSubd, true, REG_D, Am::Ind>,    5, "subd $%02x,x",       2},
	{0xA4, 2, Alu8<OpAnd, true, ACC_A, Am::Ind>,      4, "anda $%02x,x",       2},
	{0xA5, 2, Alu8<OpAnd, false, ACC_A, Am::Ind>,     4, "bita $%02x,x",       2},
	{0xA6, 2, Alu8<OpLda, true, ACC_A, Am::Ind>,      4, "ldaa $%02x,x",       2},
	{0xA7, 2, Store8<ACC_A, Am::Ind>,                 4, "staa $%02x,x",       2},
	{0xA8, 2, Alu8<OpEor, true, ACC_A, Am::Ind>,      4, "eora $%02x,x",       2},
	{0xA9, 2, Alu8<OpAdc, true, ACC_A, Am::Ind>,      4, "adca $%02x,x",       2},
	{0xAA, 2, Alu8<OpOra, true, ACC_A, Am::Ind>,      4, "oraa $%02x,x",       2},
	{0xAB, 2, Alu8<OpAdd, true, ACC_A, Am::Ind>,      4, "adda $%02x,x",       2},
	{0xAC, 2, Alu16<OpSubd, false, REG_X, Am::Ind>,   5, "cpx  $%02x,x",       2},
	{0xAD, 0, Jsr<Am::Ind>,                           5, "jsr  $%02x,x",       2},
	{0xAE, 2, Alu16<OpLd16, true, REG_SP, Am::Ind>,   5, "lds  $%02x,x",       2},
	{0xAF, 2, Store16<REG_SP, Am::Ind>,               5, "sts  $%02x,x",       2},
	{0xB0, 3, Alu8<OpSub, true, ACC_A, Am::Ext>,      4, "suba $%04x",         3},
	{0xB1, 3, Alu8<OpSub, false, ACC_A, Am::Ext>,     4, "cmpa $%04x",         3},
	{0xB2, 3, Alu8<OpSbc, true, ACC_A, Am::Ext>,      4, "sbca $%04x",         3},
	{0xB3, 3, Alu16<OpSubd, true, REG_D, Am::Ext>,    5, "subd $%04x",         3},
	{0xB4, 3, Alu8<OpAnd, true, ACC_A, Am::Ext>,      4, "anda $%04x",         3},
	{0xB5, 3, Alu8<OpAnd, false, ACC_A, Am::Ext>,     4, "bita $%04x",         3},
	{0xB6, 3, Alu8<OpLda, true, ACC_A, Am::Ext>,      4, "ldaa $%04x",         3},
	{0xB7, 3, Store8<ACC_A, Am::Ext>,                 4, "staa $%04x",         3},
	{0xB8, 3, Alu8<OpEor, true, ACC_A, Am::Ext>,      4, "eora $%04x",         3},
	{0xB9, 3, Alu8<OpAdc, true, ACC_A, Am::Ext>,      4, "adca $%04x",         3},
	{0xBA, 3, Alu8<OpOra, true, ACC_A, Am::Ext>,      4, "oraa $%04x",         3},
	{0xBB, 3, Alu8<OpAdd, true, ACC_A, Am::Ext>,      4, "adda $%04x",         3},
	{0xBC, 3, Alu16<OpSubd, false, REG_X, Am::Ext>,   5, "cpx  $%04x",         3},
	{0xBD, 0, Jsr<Am::Ext>,                           6, "jsr  $%04x",         3},
	{0xBE, 3, Alu16<OpLd16, true, REG_SP, Am::Ext>,   5, "lds  $%04x",         3},
	{0xBF, 3, Store16<REG_SP, Am::Ext>,               5, "sts  $%04x",         3},
	{0xC0, 2, Alu8<OpSub, true, ACC_B, Am::Imm>,      2, "subb #$%02x",        2},
	{0xC1, 2, Alu8<OpSub, false, ACC_B, Am::Imm>,     2, "cmpb #$%02x",        2},
	{0xC2, 2, Alu8<OpSbc, true, ACC_B, Am::Imm>,      2, "sbcb #$%02x",        2},
	{0xC3, 3, Alu16<OpAddd, true, REG_D, Am::Imm>,    3, "addd #$%04x",        3},
	{0xC4, 2, Alu8<OpAnd, true, ACC_B, Am::Imm>,      2, "andb #$%02x",        2},
	{0xC5, 2, Alu8<OpAnd, false, ACC_B, Am::Imm>,     2, "bitb #$%02x",        2},
	{0xC6, 2, Alu8<OpLda, true, ACC_B, Am::Imm>,      2, "ldab #$%02x",        2},
	{0xC7, 0, Illegal,                                0, "",                   0},
	{0xC8, 2, Alu8<OpEor, true, ACC_B, Am::Imm>,      2, "eorb #$%02x",        2},
	{0xC9, 2, Alu8<OpAdc, true, ACC_B, Am::Imm>,      2, "adcb #$%02x",        2},
	{0xCA, 2, Alu8<OpOra, true, ACC_B, Am::Imm>,      2, "orab #$%02x",        2},
	{0xCB, 2, Alu8<OpAdd, true, ACC_B, Am::Imm>,      2, "addb #$%02x",        2},
	{0xCC, 3, Alu16<OpLd16, true, REG_D, Am::Imm>,    3, "ldd  #$%04x",        3},
	{0xCD, 0, Illegal,                                0, "",                   0},
	{0xCE, 3, Alu16<OpLd16, true, REG_X, Am::Imm>,    3, "ldx  #$%04x",        3},
	{0xCF, 0, Illegal,                                0, "",                   0},
	{0xD0, 2, Alu8<OpSub, true, ACC_B, Am::Dir>,      3, "subb $%02x",         2},
	{0xD1, 2, Alu8<OpSub, false, ACC_B, Am::Dir>,     3, "cmpb $%02x",         2},
	{0xD2, 2, Alu8<OpSbc, true, ACC_B, Am::Dir>,      3, "sbcb $%02x",         2},
	{0xD3, 2, Alu16<OpAddd, true, REG_D, Am::Dir>,    4, "addd $%02x",         2},
	{0xD4, 2, Alu8<OpAnd, true, ACC_B, Am::Dir>,      3, "andb $%02x",         2},
	{0xD5, 2, Alu8<OpAnd, false, ACC_B, Am::Dir>,     3, "bitb $%02x",         2},
	{0xD6, 2, Alu8<OpLda, true, ACC_B, Am::Dir>,      3, "ldab $%02x",         2},
	{0xD7, 2, Store8<ACC_B, Am::Dir>,                 3, "stab $%02x",         2},
	{0xD8, 2, Alu8<OpEor, true, ACC_B, Am::Dir>,      3, "eorb $%02x",         2},
	{0xD9, 2, Alu8<OpAdc, true, ACC_B, Am::Dir>,      3, "adcb $%02x",         2},
	{0xDA, 2, Alu8<OpOra, true, ACC_B, Am::Dir>,      3, "orab $%02x",         2},
	{0xDB, 2, Alu8<OpAdd, true, ACC_B, Am::Dir>,      3, "addb $%02x",         2},
	{0xDC, 2, Alu16<OpLd16, true, REG_D, Am::Dir>,    4, "ldd  $%02x",         2},
	{0xDD, 2, Store16<REG_D, Am::Dir>,                4, "std  $%02x",         2},
	{0xDE, 2, Alu16<OpLd16, true, REG_X, Am::Dir>,    4, "ldx  $%02x",         2},
	{0xDF, 2, Store16<REG_X, Am::Dir>,                4, "stx  $%02x",         2},
	{0xE0, 2, Alu8<OpSub, true, ACC_B, Am::Ind>,      4, "subb $%02x,x",       2},
	{0xE1, 2, Alu8<OpSub, false, ACC_B, Am::Ind>,     4, "cmpb $%02x,x",       2},
	{0xE2, 2, Alu8<OpSbc, true, ACC_B, Am::Ind>,      4, "sbcb $%02x,x",       2},
	{0xE3, 2, Alu16<OpAddd, true, REG_D, Am::Ind>,    5, "addd $%02x,x",       2},
	{0xE4, 2, Alu8<OpAnd, true, ACC_B, Am::Ind>,      4, "andb $%02x,x",       2},
	{0xE5, 2, Alu8<OpAnd, false, ACC_B, Am::Ind>,     4, "bitb $%02x,x",       2},
	{0xE6, 2, Alu8<OpLda, true, ACC_B, Am::Ind>,      4, "ldab $%02x,x",       2},
	{0xE7, 2, Store8<ACC_B, Am::Ind>,                 4, "stab $%02x,x",       2},
	{0xE8, 2, Alu8<OpEor, true, ACC_B, Am::Ind>,      4, "eorb $%02x,x",       2},
	{0xE9, 2, Alu8<OpAdc, true, ACC_B, Am::Ind>,      4, "adcb $%02x,x",       2},
	{0xEA, 2, Alu8<OpOra, true, ACC_B, Am::Ind>,      4, "orab $%02x,x",       2},
	{0xEB, 2, Alu8<OpAdd, true, ACC_B, Am::Ind>,      4, "addb $%02x,x",       2},
	{0xEC, 2, Alu16<OpLd16, true, REG_D, Am::Ind>,    5, "ldd  $%02x,x",       2},
	{0xED, 2, Store16<REG_D, Am::Ind>,                5, "std  $%02x,x",       2},
	{0xEE, 2, Alu16<OpLd16, true, REG_X, Am::Ind>,    5, "ldx  $%02x,x",       2},
	{0xEF, 2, Store16<REG_X, Am::Ind>,                5, "stx  $%02x,x",       2},
	{0xF0, 3, Alu8<OpSub, true, ACC_B, Am::Ext>,      4, "subb $%04x",         3},
	{0xF1, 3, Alu8<OpSub, false, ACC_B, Am::Ext>,     4, "cmpb $%04x",         3},
	{0xF2, 3, Alu8<OpSbc, true, ACC_B, Am::Ext>,      4, "sbcb $%04x",         3},
	{0xF3, 3, Alu16<OpAddd, true, REG_D, Am::Ext>,    5, "addd $%04x",         3},
	{0xF4, 3, Alu8<OpAnd, true, ACC_B, Am::Ext>,      4, "andb $%04x",         3},
	{0xF5, 3, Alu8<OpAnd, false, ACC_B, Am::Ext>,     4, "bitb $%04x",         3},
	{0xF6, 3, Alu8<OpLda, true, ACC_B, Am::Ext>,      4, "ldab $%04x",         3},
	{0xF7, 3, Store8<ACC_B, Am::Ext>,                 4, "stab $%04x",         3},
	{0xF8, 3, Alu8<OpEor, true, ACC_B, Am::Ext>,      4, "eorb $%04x",         3},
	{0xF9, 3, Alu8<OpAdc, true, ACC_B, Am::Ext>,      4, "adcb $%04x",         3},
	{0xFA, 3, Alu8<OpOra, true, ACC_B, Am::Ext>,      4, "orab $%04x",         3},
	{0xFB, 3, Alu8<OpAdd, true, ACC_B, Am::Ext>,      4, "addb $%04x",         3},
	{0xFC, 3, Alu16<OpLd16, true, REG_D, Am::Ext>,    5, "ldd  $%04x",         3},
	{0xFD, 3, Store16<REG_D, Am::Ext>,                5, "std  $%04x",         3},
	{0xFE, 3, Alu16<OpLd16, true, REG_X, Am::Ext>,    5, "ldx  $%04x",         3},
	{0xFF, 3, Store16<REG_X, Am::Ext>,                5, "stx  $%04x",         3},
};

/*-----------------------------------------------------------------------*/
/* Reset, step and trace */

void HD6301_Reset()
{
	HD6301_Cpu.ccr = 0xC0;
	// Until this is cleared, HD6301_Step returns without executing or tracing anything.
	HD6301_Cpu.stopped = false;
}

// Builds the text from the row, opcode and PC in the state, so HD6301_Step must have filled in the
// first two for the current instruction. The result stays in the state's text buffer as well as
// going to standard error.
void HD6301_Disassemble()
{
	Hd6301State &cpu = HD6301_Cpu;
	char *text = cpu.text;
	const size_t size = sizeof cpu.text;
	const uint16_t next = static_cast<uint16_t>(cpu.pc + 1);
	// A row's mode and its format string must agree: the mode decides how many values are passed
	// to snprintf, and the format how many it reads.
	switch (cpu.row.operand_mode) {
	case HD6301_OPERAND_INHERENT:
		snprintf(text, size, "%s", cpu.row.format);
		break;
	case HD6301_OPERAND_BYTE:
		// For branches this is the raw displacement byte, not the target: a branch to itself shows
		// as $fe.
		snprintf(text, size, cpu.row.format, Peek8(next));
		break;
	case HD6301_OPERAND_WORD:
		// High byte first, as in Read16, but through Peek8 so that the trace itself cannot stop
		// the core.
		snprintf(text, size, cpu.row.format, Peek8(next) << 8 | Peek8(static_cast<uint16_t>(next + 1)));
		break;
	case HD6301_OPERAND_MASK:
		// Mask first, then address, the order of both the bytes in memory and the conversions in
		// the format.
		snprintf(text, size, cpu.row.format, Peek8(next), Peek8(static_cast<uint16_t>(next + 1)));
		break;
	default:
		// The format of an illegal row is empty, so the text is made from the opcode instead.
		snprintf(text, size, "0x%02x : unknown instruction", cpu.opcode);
		break;
	}
	fprintf(stderr, "%02x: %s\n", cpu.pc, text);
}

// HD6301_Step calls this before adding the length, so PC shows the instruction just executed or,
// after a taken jump, call or return, its destination.
void HD6301_PrintRegisters()
{
	const Hd6301State &cpu = HD6301_Cpu;
	fprintf(stderr, "A:  %02x       B: %02x\n", cpu.a, cpu.b);
	fprintf(stderr, "X:  %04x   CCR: %02x\n", cpu.x, cpu.ccr);
	fprintf(stderr, "SP: %04x    PC:  %04x\n", cpu.sp, cpu.pc);
}

void HD6301_Step()
{
	Hd6301State &cpu = HD6301_Cpu;
	// A stopped core returns silently, so its message is not repeated at every step.
	if (cpu.stopped)
		return;
	try {
		// The fetch is inside the try block because PC itself may lie at an unmapped address.
		cpu.opcode = Read8(cpu.pc);
		// The row is copied into the state, where the disassembly and the cycle and length updates
		// below pick it up.
		cpu.row = HD6301_Opcodes[cpu.opcode];
		HD6301_Disassemble();
		cpu.row.handler();
	} catch (const CoreStopped &) {
		// PC is still on the instruction that stopped, because the handlers that change PC assign
		// it as their last action.
		fprintf(stderr, "hd6301: core stopped at 0x%04x until the next reset\n", cpu.pc);
		// Leaving here skips the register trace, the cycles and the length. Memory, SP or
		// registers the handler had already changed are not rolled back.
		return;
	}
	HD6301_PrintRegisters();
	// The count is cut to 8 bits and so wraps at 256: 250 plus the 10 cycles of an RTI leaves 4.
	cpu.cycles = static_cast<uint8_t>(cpu.cycles + cpu.row.cycles);
	// The length is 0 where the handler has set PC itself, and for WAI, which stays in place. The
	// cast wraps PC from 0xFFFF to 0x0000.
	cpu.pc = static_cast<uint16_t>(cpu.pc + cpu.row.length);
}
