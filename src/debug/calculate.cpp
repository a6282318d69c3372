// The debugger's numbers and expressions. Expressions are evaluated with a
// value stack and an operator stack in signed 64 bits; a parenthesised
// expression is an address whose long in memory becomes the value.
#include "debug/calculate.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "configuration.h"
#include "cpu/m68k.h"
#include "debug/debugcpu.h"
#include "debug/symbols.h"
#include "debug/vars.h"
#include "dsp/dsp.h"
#include "stmemory.h"
#include "gui/control.h"

namespace {

constexpr int STACK_SIZE = 64;
constexpr int MAX_PARENS = 16;
// The terminating zero is not counted, so a name buffer needs MAX_NAME + 1 characters.
constexpr int MAX_NAME = 63;

const char *BaseName(int base)
{
	switch (base) {
	case 2: return "binary";
	case 8: return "octal";
	case 10: return "decimal";
	default: return "hexadecimal";
	}
}

// A character that is no digit gives 99, which is above the largest base, 16, so a single
// comparison with the base ends a number at a foreign character as well as at a digit too large
// for it.
int DigitValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return 99;
}

// The base prefix at `text`: the base and the prefix length, or base 0
int NumberBase(const char *text, int *skip)
{
	*skip = 0;
	// A letter after a leading zero is tried as a prefix before it is taken as a digit. With a
	// default base of 16, "0b1" is therefore binary 1 and not $b1, while "0c1" falls to the
	// default case and keeps all its digits.
	if (text[0] == '0' && text[1] != 0) {
		*skip = 2;
		switch (std::tolower(static_cast<unsigned char>(text[1]))) {
		case 'b': return 2;
		case 'd': return 10;
		case 'h': case 'x': return 16;
		case 'o': return 8;
		default: *skip = 0; return Config.Debugger.nNumberBase;
		}
	}
	if (std::isxdigit(static_cast<unsigned char>(text[0])))
		return Config.Debugger.nNumberBase;
	*skip = 1;
	switch (text[0]) {
	case '$': return 16;
	case '%': return 2;
	case '#': return 10;
	default: return 0;
	}
}

// Reads the digits of a number; the characters read, or 0 after a message
int ReadNumber(const char *text, uint32_t *value, int *base_out)
{
	if (text[0] == 0) {
		Control_RemoteError("Value missing!\n");
		return 0;
	}
	int skip = 0;
	const int base = NumberBase(text, &skip);
	if (base == 0) {
		Control_RemoteError("Unrecognized number prefix in '%s'!\n", text);
		return 0;
	}
	// 64 bits leave room for one digit too many: the number is at most $FFFFFFFF before each step,
	// so times 16 plus 15 cannot wrap before the test sees it.
	uint64_t number = 0;
	const char *p = text + skip;
	while (DigitValue(*p) < base) {
		number = number * base + DigitValue(*p++);
		if (number > 0xFFFFFFFFull) {
			Control_RemoteError("Overflow with value '%s'!\n", text);
			return 0;
		}
	}
	// A prefix without digits, such as "$" alone, ends here. Success thus consumes at least one
	// character, which leaves 0 free to mean failure.
	if (p == text + skip) {
		Control_RemoteError("Invalid value '%s'!\n", text);
		return 0;
	}
	*value = static_cast<uint32_t>(number);
	*base_out = base;
	return static_cast<int>(p - text);
}

// A register or the PC/SR of the CPU
// A DSP register's value through its mask
bool DspRegisterValue(const char *name, uint32_t *value)
{
	void *location = nullptr;
	uint32_t mask = 0;
	// The returned width selects the type the location is read through; any other result means the
	// name gave no register.
	switch (DSP_GetRegisterByName(name, &location, &mask)) {
	case 16: *value = *static_cast<const uint16_t *>(location) & mask; return true;
	case 32: *value = *static_cast<const uint32_t *>(location) & mask; return true;
	default: return false;
	}
}

bool CpuRegisterValue(const char *name, uint32_t *value)
{
	if (strcasecmp(name, "PC") == 0) {
		*value = m68k_getpc();
		return true;
	}
	if (strcasecmp(name, "SR") == 0) {
		// regs.sr is read only after this call has composed it; read earlier, it would give the
		// value from before.
		m68k_compose_sr();
		*value = regs.sr;
		return true;
	}
	uint32_t *address = nullptr;
	if (DebugCpu_GetRegisterAddress(name, &address) == 0)
		return false;
	*value = *address;
	return true;
}

// Evaluator state, reset for every expression
struct Evaluator {
	int64_t values[STACK_SIZE];
	char ops[STACK_SIZE];
	int value_count = 0, op_count = 0;
	// Each open parenthesis has a level holding the operator count at its start and a sign waiting
	// for its first value. Level 0 is the expression itself, hence the one extra entry.
	struct Level { int op_base, value_base; char unary; } levels[MAX_PARENS + 1];
	int level = 0;
	bool have_value = false;  // the last item read was a value
	bool unary_allowed = true; // at the start or directly after "("
	const char *error = nullptr;
};

// A higher number binds tighter. "&", "^" and "|" share the lowest rank and so run from left to
// right among themselves: 1|2&2 is (1|2)&2 = 2.
int Precedence(char op)
{
	switch (op) {
	case '*': case '/': return 3;
	case '+': case '-': return 2;
	case '<': case '>': return 1; // "<<" and ">>"
	default: return 0;            // "&", "^", "|"
	}
}

// Replaces the top two values by their result. It needs one operator and two values on the stacks,
// which holds because an operator is pushed only after a value and reducing starts only when
// another value has followed. Sums, products and left shifts go through unsigned arithmetic, where
// wrapping is defined.
void ApplyTop(Evaluator &e)
{
	const char op = e.ops[--e.op_count];
	const int64_t right = e.values[--e.value_count];
	int64_t &left = e.values[e.value_count - 1];
	switch (op) {
	case '*': left = static_cast<int64_t>(static_cast<uint64_t>(left) * static_cast<uint64_t>(right)); break;
	case '/':
		if (right == 0) {
			e.error = "Undefined result (1/0)";
			return;
		}
		// The quotient of INT64_MIN and -1 does not fit in 64 bits, so the dividend is kept
		// instead of dividing.
		left = (left == INT64_MIN && right == -1) ? left : left / right;
		break;
	case '+': left = static_cast<int64_t>(static_cast<uint64_t>(left) + static_cast<uint64_t>(right)); break;
	case '-': left = static_cast<int64_t>(static_cast<uint64_t>(left) - static_cast<uint64_t>(right)); break;
	case '<': left = static_cast<int64_t>(static_cast<uint64_t>(left) << (right & 63)); break;
	case '>': left = left >> (right & 63); break;
	case '&': left &= right; break;
	case '^': left ^= right; break;
	case '|': left |= right; break;
	default: break;
	}
}

// Reduces the operators of the current level down to precedence `min`
void Reduce(Evaluator &e, int min)
{
	// Operators below op_base belong to an enclosing parenthesis and have to wait until it closes.
	// Equal precedence is reduced too, which makes 8-2-1 come out as (8-2)-1 = 5.
	const int base = e.levels[e.level].op_base;
	while (!e.error && e.op_count > base && Precedence(e.ops[e.op_count - 1]) >= min)
		ApplyTop(e);
}

// Applies the level's waiting sign before the value is stacked, so a sign binds tighter than any
// operator: -2+5 stacks -2 and gives 3.
void PushValue(Evaluator &e, int64_t value)
{
	if (e.value_count >= STACK_SIZE) {
		e.error = "Operation/value stack full";
		return;
	}
	char &unary = e.levels[e.level].unary;
	if (unary == '-')
		value = -value;
	else if (unary == '~')
		value = ~value;
	unary = 0;
	e.values[e.value_count++] = value;
	e.have_value = true;
	e.unary_allowed = false;
}

} // namespace

bool Calculate_Number(const char *text, uint32_t *value)
{
	int base = 0;
	const int length = ReadNumber(text, value, &base);
	if (length == 0)
		return false;
	// The value has already been stored at this point, so a caller must not rely on its old
	// content after a false result.
	if (text[length] != 0) {
		Control_RemoteError("Extra characters in %s based number '%s'!\n", BaseName(base), text);
		return false;
	}
	return true;
}

// Names are tried before numbers: variables first, then registers, then symbols of the chosen
// processor. "a0" is therefore register A0 for the CPU even when the default base is 16; "$a0" has
// no leading name characters and goes straight to the number.
int Calculate_GetValue(const char *text, uint32_t *value, int *base, bool for_dsp)
{
	int length = 0;
	while (std::isalnum(static_cast<unsigned char>(text[length])) || text[length] == '_')
		length++;
	if (length > MAX_NAME) {
		Control_RemoteError("ERROR: symbol name at '%s' too long (%d chars)\n", text, length);
		return 0;
	}
	*base = 0;
	if (length > 0) {
		char name[MAX_NAME + 1];
		std::memcpy(name, text, length);
		name[length] = 0;
		if (Vars_GetValue(name, value))
			return length;
		if (for_dsp && DspRegisterValue(name, value))
			return length;
		if (!for_dsp && CpuRegisterValue(name, value))
			return length;
		if (for_dsp && Symbols_GetDspAddress(SYMTYPE_ALL, name, value))
			return length;
		if (!for_dsp && Symbols_GetCpuAddress(SYMTYPE_ALL, name, value))
			return length;
	}
	return ReadNumber(text, value, base);
}

// The text must be writable, as the dash is replaced by a zero while both halves are parsed and
// then put back. The outputs may have changed even when the result is -1.
int Calculate_Range(char *text, uint32_t *start, uint32_t *end, bool for_dsp)
{
	char *dash = std::strchr(text, '-');
	if (dash != nullptr)
		*dash = 0;
	int result = 0;
	const char *parts[2] = {text, dash != nullptr ? dash + 1 : nullptr};
	uint32_t *outs[2] = {start, end};
	for (int i = 0; i < 2 && parts[i] != nullptr && result == 0; i++) {
		int base = 0;
		const int length = Calculate_GetValue(parts[i], outs[i], &base, for_dsp);
		if (length > 0 && parts[i][length] != 0) {
			if (base == 0)
				Control_RemoteError("Name '%s' contains non-alphanumeric characters!\n", parts[i]);
			else
				Control_RemoteError("Extra characters in %s based number '%s'!\n", BaseName(base), parts[i]);
		}
		if (length == 0 || parts[i][length] != 0) {
			Control_RemoteError("Invalid address value '%s'!\n", parts[i]);
			result = -1;
		}
	}
	if (result == 0 && dash != nullptr) {
		// Equal ends are a valid range and return 1.
		if (*start > *end) {
			Control_RemoteError("Invalid range ($%x > $%x)!\n", *start, *end);
			result = -1;
		} else {
			result = 1;
		}
	}
	if (dash != nullptr)
		*dash = '-';
	return result;
}

// Reads the text once from left to right, with have_value telling whether an operator or a value
// must come next. For 2+3*4 the "*" leaves the waiting "+" alone, and the final reduction computes
// 12 and then 14.
const char *Calculate_Expression(const char *text, uint32_t *value, int *error_offset, bool for_dsp)
{
	Evaluator e;
	e.levels[0] = {0, 0, 0};
	int i = 0;
	while (text[i] != 0 && !e.error) {
		const char c = text[i];
		if (c == ' ' || c == '\t') {
			i++;
			continue;
		}
		if (std::strchr("+-*/&^|<>~", c) != nullptr) {
			char op = c;
			int length = 1;
			if (c == '<' || c == '>') {
				if (text[i + 1] != c) {
					e.error = "Syntax error";
					break;
				}
				length = 2;
			}
			if (e.have_value) {
				if (op == '~') {
					e.error = "Syntax error";
					break;
				}
				// Operators that bind at least as tightly are finished first: in 2*3+4 the "+"
				// turns 2 and 3 into 6 before it is stacked.
				Reduce(e, Precedence(op));
				if (e.op_count >= STACK_SIZE) {
					e.error = "Operation/value stack full";
					break;
				}
				e.ops[e.op_count++] = op;
				// unary_allowed stays false here, so a sign directly after an operator, as in
				// 1+-2, is a syntax error; only the start and "(" admit one.
				e.have_value = false;
			} else if (e.unary_allowed && (op == '-' || op == '~' || op == '+')) {
				if (op != '+')
					e.levels[e.level].unary = op;
				e.unary_allowed = false;
			} else {
				e.error = "Syntax error";
				break;
			}
			i += length;
			continue;
		}
		if (c == '(') {
			if (e.have_value) {
				e.error = "Syntax error";
				break;
			}
			if (e.level >= MAX_PARENS) {
				e.error = "Operation/value stack full";
				break;
			}
			e.levels[++e.level] = {e.op_count, e.value_count, 0};
			e.unary_allowed = true;
			i++;
			continue;
		}
		if (c == ')') {
			if (!e.have_value) {
				e.error = "Syntax error";
				break;
			}
			if (e.level == 0) {
				e.error = "Mismatched parenthesis";
				break;
			}
			Reduce(e, 0);
			if (e.error)
				break;
			// The reduced level leaves one value, whose low 32 bits are the address.
			const uint32_t address = static_cast<uint32_t>(e.values[--e.value_count]);
			const uint32_t memory = STMemory_ReadLong(address);
			fprintf(stderr, "  value in RAM at ($%x).l = $%llx\n", address, static_cast<unsigned long long>(memory));
			// The level must be left before the push, so that a sign in front of the parenthesis
			// applies to the long read: -($10) negates the content of $10, not the address.
			e.level--;
			PushValue(e, memory);
			i++;
			continue;
		}
		uint32_t number = 0;
		int base = 0;
		// After a value no further one is looked up; 0 stands for the missing operator and ends in
		// the syntax error.
		const int length = e.have_value ? 0 : Calculate_GetValue(text + i, &number, &base, for_dsp);
		if (length == 0) {
			e.error = "Syntax error";
			break;
		}
		PushValue(e, number);
		i += length;
	}
	// Operators still waiting are applied only now. The result is cut to 32 bits, so 1-2 gives
	// $FFFFFFFF; an error gives 0.
	if (!e.error) {
		if (e.have_value) {
			Reduce(e, 0);
			if (!e.error && e.level > 0)
				e.error = "Mismatched parenthesis";
		} else if (e.value_count == 0 && e.op_count == 0 && e.level == 0 && e.levels[0].unary == 0) {
			e.error = "No expression given";
		} else {
			e.error = "Syntax error";
		}
	}
	*error_offset = i;
	*value = e.error ? 0 : static_cast<uint32_t>(e.values[0]);
	return e.error;
}
