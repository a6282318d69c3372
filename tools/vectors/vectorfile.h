// Single-instruction 68000 test vectors: a file holds independent tests of
// one instruction group, each with the CPU state and touched memory before
// and after one instruction, its length in clock cycles and every bus cycle
// it made. All integers in the file are little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VectorRamWord {
	uint32_t address; // even
	uint16_t value;   // high byte at address, low byte at address + 1
};

struct VectorState {
	uint32_t d[8];
	uint32_t a[7];
	uint32_t usp, ssp; // A7 is one of them, as SR's S bit says (SSP: the 68020+'s ISP)
	uint32_t sr;
	uint32_t pc;       // address of the next prefetch: the instruction starts at pc - 4
	uint32_t prefetch[2]; // IRD (the opcode) and IRC (the word after it)
	std::vector<VectorRamWord> ram;
	// The 68020+'s master stack pointer, A7 when S and M are both set; not in
	// the files (a 68000 has none).
	uint32_t msp = 0;
};

// Bus cycle kinds
constexpr uint8_t VECTOR_BUS_IDLE = 0;
constexpr uint8_t VECTOR_BUS_WRITE = 1;
constexpr uint8_t VECTOR_BUS_READ = 2;
constexpr uint8_t VECTOR_BUS_RMW = 3;           // TAS read-modify-write
constexpr uint8_t VECTOR_BUS_READ_ADDRERR = 4;  // read that raised an address error (not performed)
constexpr uint8_t VECTOR_BUS_WRITE_ADDRERR = 5; // write that raised an address error (not performed)

struct VectorBusCycle {
	uint8_t kind;
	uint32_t clocks; // length of this cycle
	uint32_t function_code, address, data, uds, lds; // unset for idle cycles
};

struct VectorTest {
	std::string name; // "000 ADD.w 1, D4 5244": the last field is the opcode in hex
	VectorState initial;
	VectorState final;
	uint32_t cycles;  // total length in clock cycles
	std::vector<VectorBusCycle> bus;
};

// Reads a whole file. On a malformed file returns false with a message that
// names the offset; `tests` then holds the tests read before the fault.
bool VectorFile_Read(const std::string &path, std::vector<VectorTest> &tests, std::string &error);
// The same over bytes already in memory.
bool VectorFile_Parse(const uint8_t *data, size_t size, std::vector<VectorTest> &tests, std::string &error);
