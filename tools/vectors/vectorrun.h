// Runs single-instruction 68000 test vectors on the cycle-exact, the
// prefetch or the fast core: sets up the machine state of a test exactly, runs that one
// instruction through the installed 68000 handlers of the family and
// exception processing, and compares the result with the recording.
//
// The machine: a 68000 in the cycle-exact configuration over plain RAM that
// covers the whole 24-bit space (every bank a RAM bank with no wait states,
// its 256 mirrors included). The RAM bank records each bus access with the
// cycle it started at, counted from the start of the instruction.
//
// What a test compares, after the instruction:
// - D0-D7, A0-A6, USP and SSP (A7 is whichever SR's S bit selects), SR,
//   the PC (the vector's pc is the address of the next prefetch: PC + 4),
//   and the prefetch pipeline (IR and IRC against prefetch0/prefetch1);
// - every RAM word of the final list, at its 24-bit address;
// - the instruction's length in cycles: the time the core charged, whether
//   inside the handler or by exception processing; the prefetch family
//   charges its handler's count plus the indexed operands' extra cycles
//   rounded up to the 4-cycle bus grid, so the recording's length is
//   compared rounded up the same way;
// - the bus accesses in order: kind (read or write), the 24-bit address with
//   bit 0 cleared, the data strobes (UDS/LDS from the access size and address
//   bit 0), the data on the lanes the strobes select (a byte on the upper
//   lane reads as 0xAB00) and the cycle at which the access started, which
//   fixes every idle gap between accesses (the cycle-exact family only:
//   the prefetch family does not time single accesses). The recording's idle cycles and
//   its address-error cycles (kinds 4 and 5, which do not reach the bus)
//   count only as time.
// The fast family has no prefetch pipeline, no bus order and no cycle
// count of its own: it is compared on the registers, SR, the PC and RAM only.
// On a 68020 or 68030 the prefetch and cycle-exact families start as their run loop leaves an
// instruction: the opcode and the word after it in RAM at the instruction's
// address, the PC there, the prefetch buffer filled from it and IRC the
// opcode; the caches are off and empty.
// The function code is not compared: exception processing reads the new
// PC's opcode and the word after it through the data slots of the access
// set, so a RAM bank cannot tell program from data accesses there.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/handlertable.h"
#include "vectorfile.h"

// The handler family the vectors run on. The alternate fast and the
// alternate indirect-access tables (the translation-cache columns, which
// the configuration never selects) run as the fast family does.
// The MMU family runs a table of matrix mode 5 with the model's MMU
// configured: the 68030's translating every address one to one (TC
// enabled, the root pointers ending the search at once) or through the
// tables VectorRun_SetTranslation gives, and its restart log reset per
// instruction; the 68040's and the 68060's with the translation registers
// VectorRun_SetTranslation gives, none by default (the ATCs cleared before each instruction),
// the instruction read from memory at the PC (timed as the fast family: not
// at all). A fault puts back what the MMU run loop puts back before the
// access-fault exception.
enum class VectorFamily { CycleExact, Prefetch, Fast, AltFast, AltIndirect, Mmu };
// "ce", "prefetch", "fast", "altfast", "altindirect" or "mmu"
const char *VectorRun_FamilyName(VectorFamily family);
// Whether the family runs as the fast one: no prefetch pipeline, no time, no bus order.
bool VectorRun_FastLike(VectorFamily family);
// The matrix mode of a family's tables (HANDLER_MODE_*)
int VectorRun_FamilyMode(VectorFamily family);

// Machine setup. VectorRun_Begin saves the memory map, the CPU state and
// configuration and the dispatch table, builds the plain-RAM machine and
// installs the table of `family` for `cpu_model` from `matrix`; VectorRun_End
// puts back what Begin saved. At most one runner is active at a time. The
// vectors are 68000 ones; the other models serve the programs that run on
// the same plain-RAM machine (the differential and the kernel tests).
void VectorRun_Begin(HandlerTableMatrix &matrix, VectorFamily family = VectorFamily::CycleExact,
                     uint32_t cpu_model = 68000);
void VectorRun_End();
// What RAM holds where a test sets nothing: `bytes` (the 24-bit space, at
// most ATARI_MEMORY_SIZE of them) instead of zeros, from now until
// VectorRun_End. Each test starts from it again.
void VectorRun_SetBackground(std::span<const uint8_t> bytes);
// The 68040/68060 translation registers every test starts with, from now
// until VectorRun_End: the root table `root` in URP and SRP, TC `tc` (the
// MMU family translates through the tables when TC enables it; the others
// only hold the values, so MOVEC reads them alike). 0, 0: none.
void VectorRun_SetTranslation(uint32_t root, uint32_t tc);
// The same with a root of each privilege and the transparent-translation
// registers (68040/68060), or the 68030's CRP, SRP and TC for its MMU family
// (tc030 0: every address its own), and SFC and DFC pinned for each test
// (-1: left as the previous test left them).
struct VectorTranslation {
	uint32_t urp = 0, srp = 0, tc = 0, itt0 = 0, itt1 = 0, dtt0 = 0, dtt1 = 0;
	uint64_t crp030 = 0, srp030 = 0;
	uint32_t tc030 = 0;
	int sfc = -1, dfc = -1;
};
void VectorRun_SetTranslation(const VectorTranslation &translation);
// Whether `matrix` has the table of `family` for `cpu_model` at all.
bool VectorRun_HasTable(HandlerTableMatrix &matrix, VectorFamily family = VectorFamily::CycleExact,
                        uint32_t cpu_model = 68000);

// What one instruction left, for comparing two tables with each other:
// the registers, SR, the PC of the next instruction and every RAM word the
// instruction (or its exception) wrote, with its value afterwards.
struct VectorOutcome {
	uint32_t d[8], a[7], usp, ssp, sr, pc;
	uint32_t msp;  // the 68020+'s master stack pointer (ssp is then the ISP)
	uint16_t irc;  // the prefetch families: the word the next instruction starts with
	bool stopped;  // STOP or LPSTOP left the CPU waiting for an interrupt
	std::vector<VectorRamWord> written; // ascending addresses, each once
	bool address_error;                 // the instruction took an address error
	bool data_address_error;            // ... on a data access
};
// Runs the instruction of a test's initial state (VectorRun_Begin must be active).
void VectorRun_Execute(const VectorTest &test, VectorOutcome &outcome);

// What of a test can differ from its recording: one bit per compared item.
constexpr uint32_t VECTOR_DIFF_DREG = 1u << 0;       // a data register
constexpr uint32_t VECTOR_DIFF_AREG_STEP = 1u << 1;  // A0-A6 by exactly 1, 2 or 4 (one operand step)
constexpr uint32_t VECTOR_DIFF_AREG = 1u << 2;       // A0-A6 by any other amount
constexpr uint32_t VECTOR_DIFF_A7 = 1u << 3;         // USP or SSP
constexpr uint32_t VECTOR_DIFF_SR = 1u << 4;
constexpr uint32_t VECTOR_DIFF_PC = 1u << 5;
constexpr uint32_t VECTOR_DIFF_PREFETCH = 1u << 6;   // IR or IRC
constexpr uint32_t VECTOR_DIFF_RAM = 1u << 7;        // a word of the final RAM list
constexpr uint32_t VECTOR_DIFF_CYCLES = 1u << 8;     // the instruction's length
constexpr uint32_t VECTOR_DIFF_BUS_EARLY = 1u << 9;  // accesses alike but some started 1-4 cycles before the recording's
constexpr uint32_t VECTOR_DIFF_BUS = 1u << 10;       // any other bus difference (kind, address, data, strobes, order, count)
// A stacked word, in RAM or in the data of a bus write, that differs only in
// its function code bits (0-2), or by exactly 2 (the low word of a PC).
constexpr uint32_t VECTOR_DIFF_WORD_FC = 1u << 11;
constexpr uint32_t VECTOR_DIFF_WORD_PC2 = 1u << 12;
// A stacked word that differs by exactly 4 (the low word of a PC), or only
// in bits 0-3 (the N, Z, V and C flags of a stacked SR).
constexpr uint32_t VECTOR_DIFF_WORD_PC4 = 1u << 13;
constexpr uint32_t VECTOR_DIFF_WORD_CCR = 1u << 14;
constexpr uint32_t VECTOR_DIFF_SR_FLAGS = 1u << 15; // SR differs only in N, Z, V and C
constexpr uint32_t VECTOR_DIFF_BUS_LATE = 1u << 16; // accesses alike but some started 1-4 cycles after the recording's
// A stacked word that differs by exactly 2 or 4 within bits 0-3: a PC's low
// word or an SR's flags; a rule allowing either kind covers it.
constexpr uint32_t VECTOR_DIFF_WORD_PC2_OR_CCR = 1u << 17;
constexpr uint32_t VECTOR_DIFF_WORD_PC4_OR_CCR = 1u << 18;
// The prefetch family only: the same accesses as the recording's in another
// order, their data alike or differing as stacked words do (the WORD_* bits
// say how).
constexpr uint32_t VECTOR_DIFF_BUS_ORDER = 1u << 19;
constexpr uint32_t VECTOR_DIFF_ANY = (1u << 20) - 1;

// One test: the items that differ (0 when all match); `report` lists the
// differences (a few lines, the most telling first).
uint32_t VectorRun_Compare(const VectorTest &test, std::string &report);
// The same as a verdict: true when every compared item matches.
bool VectorRun_Test(const VectorTest &test, std::string &report);

// Rules of vectors whose mismatches do not count as failures, with the reason.
enum class VectorExcuse {
	Disagreement,       // the recording and the documented behaviour differ; the documented one holds
	UntrustedRecording, // the recording itself is not trustworthy here: information only
};
// What the recording of a test must show for a rule to apply.
enum class VectorCondition {
	Always,
	AddressError,      // an address-error cycle (kind 4 or 5)
	NoAddressError,    // no address-error cycle
	WriteAddressError, // a write that raised an address error (kind 5)
	// CHK: no address error, the value (low word of Dn) is negative and
	// value - bound overflows 16 bits
	ChkBoundOverflow,
	ExceptionTaken,    // the recording reads an exception vector (a word below $400)
	// an address-error cycle of an operand access: a data access (function
	// code 1 or 5), or a PC-relative operand ((d16,PC) or (d8,PC,Xn) in the
	// test's name); the fast family accesses such an address as it is
	OddOperand,
};
// Rules of one family, or of several
constexpr uint8_t VECTOR_FAMILY_CE = 1, VECTOR_FAMILY_PREFETCH = 2, VECTOR_FAMILY_FAST = 4,
                  VECTOR_FAMILY_ALL = 7;

struct VectorRule {
	const char *files;      // file name pattern ('*', '?'; alternatives separated by '|')
	const char *tests;      // test name pattern, the same way
	VectorCondition condition;
	uint32_t may_differ;    // VECTOR_DIFF_* bits that may differ; every other item is still compared
	                        // (BUS includes BUS_EARLY, BUS_LATE and BUS_ORDER, AREG includes AREG_STEP, SR includes
	                        // SR_FLAGS, WORD_CCR includes WORD_FC, WORD_PC2/WORD_PC4/WORD_CCR the
	                        // matching *_OR_CCR kinds, RAM with BUS the WORD_* bits)
	uint32_t must_differ;   // VECTOR_DIFF_* bits of which one must differ (0: no such need)
	VectorExcuse excuse;
	const char *reason;
	uint8_t families = VECTOR_FAMILY_ALL; // the families the rule holds for
};
// Whether the recording of `test` shows what `condition` asks.
bool VectorRun_ConditionHolds(VectorCondition condition, const VectorTest &test);
// The first rule that covers a test of a file whose comparison found
// `differences`, or null. A test that no rule covers alone but two together
// do (each applying to it, their allowed items together covering every
// difference and each allowing one of them) counts as covered by the first.
const VectorRule *VectorRun_FindRule(std::string_view file, const VectorTest &test, uint32_t differences);
// The rules, ended by an entry with null `files`.
extern const VectorRule vector_rules[];
// Names of the VECTOR_DIFF_* bits of `differences`, separated by spaces.
std::string VectorRun_DifferenceNames(uint32_t differences);

// Results of one file
struct VectorFileResult {
	std::string name;          // file name without the folder
	int passed = 0;
	int failed = 0;            // every mismatching test, listed ones included
	int listed = 0;            // failures covered by a rule
	std::string error;         // why the file could not be read; it then counts as one failure
	std::vector<std::string> unlisted; // test name and report of each failure no rule covers
	// Per rule of vector_rules (by index): the tests it covered and the
	// union of their differences.
	std::vector<int> rule_tests;
	std::vector<uint32_t> rule_differences;
};
// Runs every test of a file (VectorRun_Begin must be active).
VectorFileResult VectorRun_File(const std::string &path);
// The vector files of a folder (names ending in ".bin"), sorted by name;
// false with a message when the folder cannot be read.
bool VectorRun_ListFolder(const std::string &folder, std::vector<std::string> &paths, std::string &error);
