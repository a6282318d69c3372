// Guest console output. The instruction hook looks for the PC at the start
// of the device's xconout routine; its arguments on the guest stack are the
// device and the character.
#include "debug/console.h"

#include <cstdio>

#include "cpu/m68k.h"
#include "stmemory.h"

int ConOutDevice = CONOUT_DEVICE_NONE;

namespace {

constexpr uint32_t XCONOUT_VECTORS = 0x57E; // 8 longs, one routine per BIOS device
constexpr int CONSOLE_DEVICE = 2;

// Host characters of the Atari codes 128-255 (the rest of the table is '.')
constexpr char high_chars[] = "CUeaaaaceeeiiiAAEaAooouuyouc.YBfaiounNao?....i<>aoOooOAAO\"'..CR.jJ";

int host_column;       // where the host terminal's cursor is believed to be
int target_column;     // where a positioning asked the cursor to be
bool break_pending;    // a positioning moved left of the host column
int escape_needed;     // characters of the escape sequence after ESC, 0 none
int escape_received;   // characters of it received so far
bool escape_position;  // the sequence is ESC Y row column

char MapChar(uint8_t c)
{
	if (c < 32) {
		if (c == 8 || c == 9 || c == 10 || c == 13)
			return static_cast<char>(c);
		return c >= 16 && c <= 25 ? static_cast<char>('0' + c - 16) : '.';
	}
	if (c < 128)
		return static_cast<char>(c);
	if (c == 222)
		return '^';
	return c - 128 < static_cast<int>(sizeof(high_chars) - 1) ? high_chars[c - 128] : '.';
}

// The character word after the device word on the stack, found in `step` strides
bool FindArguments(uint32_t sp, int step, uint16_t *word)
{
	for (uint32_t at = sp; at <= sp + 16; at += step) {
		if (STMemory_ReadWord(at) == ConOutDevice) {
			*word = STMemory_ReadWord(at + 2);
			return true;
		}
	}
	return false;
}

void Vt52Output(uint8_t c)
{
	if (escape_needed) {
		escape_received++;
		if (escape_received == 1) {
			// The command character: E clears, Y positions, b and c take a colour
			escape_needed = 0;
			if (c == 'E') {
				putchar('\n');
				host_column = 0;
			} else if (c == 'Y') {
				escape_position = true;
				escape_needed = 3;
			} else if (c == 'b' || c == 'c') {
				escape_needed = 2;
			}
			return;
		}
		if (escape_received < escape_needed)
			return; // the row character
		escape_needed = 0;
		if (escape_position) {
			target_column = c >= 112 ? 79 : c < 32 ? 0 : c - 32;
			if (host_column < target_column) {
				for (; host_column < target_column; host_column++)
					putchar(' ');
			} else if (target_column < host_column) {
				break_pending = true;
			}
		}
		return;
	}
	if (c == 27) {
		escape_needed = 1;
		escape_received = 0;
		escape_position = false;
		return;
	}
	if (break_pending) {
		switch (c) {
		case 8: target_column--; return;
		case 9: target_column = (target_column + 8) & ~7; return;
		case ' ': target_column++; return;
		case 10: case 13: target_column = 0; break;
		default: break;
		}
		putchar('\n');
		host_column = 0;
		if (target_column >= 1 && target_column <= 79)
			for (; host_column < target_column; host_column++)
				putchar(' ');
		break_pending = false;
	}
	switch (c) {
	case 8: host_column--; break;
	case 9: host_column = (host_column + 8) & ~7; break;
	case 10: case 13: host_column = 0; break;
	default: host_column++; break;
	}
	putchar(MapChar(c));
}

} // namespace

void Console_CheckOutput()
{
	if (ConOutDevice < 0 || ConOutDevice > 7)
		return;
	if (m68k_getpc() != STMemory_ReadLong(XCONOUT_VECTORS + 4 * ConOutDevice))
		return;
	const uint32_t sp = m68k_areg(7);
	uint16_t word = 0;
	if (!FindArguments(sp, 4, &word)) {
		fprintf(stderr, "WARNING: xconout stack args not found by skipping return addresses, trying short skipping.\n");
		if (!FindArguments(sp, 2, &word)) {
			fprintf(stderr, "WARNING: xconout args not found from stack.\n");
			return;
		}
	}
	const uint8_t c = word & 0xFF;
	if ((word >> 8) != 0xFF && (word >> 8) != 0) {
		fprintf(stderr, "WARNING: xconout character has unknown high byte bits: 0x%x '%c'.\n", word, c);
		return;
	}
	if (ConOutDevice == CONSOLE_DEVICE)
		Vt52Output(c);
	else
		putchar(MapChar(c));
	fflush(stdout);
}
