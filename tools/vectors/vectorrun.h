// Runs single-instruction 68000 test vectors on the cycle-exact core: sets up
// the machine state of a test exactly, runs that one instruction through the
// installed cycle-exact 68000 handlers and exception processing, and compares
// the result with the recording.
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
//   inside the handler or by exception processing;
// - the bus accesses in order: kind (read or write), the 24-bit address with
//   bit 0 cleared, the data strobes (UDS/LDS from the access size and address
//   bit 0), the data on the lanes the strobes select (a byte on the upper
//   lane reads as 0xAB00) and the cycle at which the access started, which
//   fixes every idle gap between accesses. The recording's idle cycles and
//   its address-error cycles (kinds 4 and 5, which do not reach the bus)
//   count only as time.
// The function code is not compared: exception processing reads the new
// PC's opcode and the word after it through the data slots of the access
// set, so a RAM bank cannot tell program from data accesses there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/cputbl.h"
#include "vectorfile.h"

// Machine setup. VectorRun_Begin saves the memory map, the CPU state and
// configuration and the dispatch table, builds the plain-RAM machine and
// installs the cycle-exact 68000 table of `matrix`; VectorRun_End puts back
// what Begin saved. At most one runner is active at a time.
void VectorRun_Begin(HandlerTableMatrix &matrix);
void VectorRun_End();
// Whether `matrix` has a cycle-exact 68000 table at all.
bool VectorRun_HasTable(HandlerTableMatrix &matrix);

// One test: true when every compared item matches; else `report` lists the
// differences (a few lines, the most telling first).
bool VectorRun_Test(const VectorTest &test, std::string &report);

// Vectors whose mismatches do not count as failures, with the reason.
enum class VectorExcuse {
	Disagreement,       // the recording and the documented behaviour differ; the documented one holds
	UntrustedRecording, // the recording itself is not trustworthy here: information only
};
struct VectorDisagreement {
	const char *file; // vector file name, e.g. "TAS.json.bin"
	const char *test; // test name, or a pattern with '*' and '?'
	VectorExcuse excuse;
	const char *reason;
};
// The entry that covers a test of a file, or null.
const VectorDisagreement *VectorRun_FindDisagreement(std::string_view file, std::string_view test);

// Results of one file
struct VectorFileResult {
	std::string name;          // file name without the folder
	int passed = 0;
	int failed = 0;            // every mismatching test, listed ones included
	int listed = 0;            // failures covered by the disagreement list
	std::string error;         // why the file could not be read; it then counts as one failure
	std::string first_failure; // test name and report of the first failure outside the list
};
// Runs every test of a file (VectorRun_Begin must be active).
VectorFileResult VectorRun_File(const std::string &path);
// The vector files of a folder (names ending in ".bin"), sorted by name;
// false with a message when the folder cannot be read.
bool VectorRun_ListFolder(const std::string &folder, std::vector<std::string> &paths, std::string &error);
