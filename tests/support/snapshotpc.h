// The PC and the memory block in a saved memory snapshot, for tests that
// restore a machine at another PC than the one it was saved at, or from a
// snapshot as an older version of the program wrote it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the CPU chunk's PC lies in a snapshot's decompressed stream: after
// the model (the flags that follow it have the clock-word bit set) and 15
// registers; npos when no CPU chunk of that model is found.
size_t TestSnapshot_PcOffset(const std::vector<uint8_t> &stream, uint32_t model);
// Writes the snapshot file `from` again as `to` with `pc` as the PC of its
// CPU chunk; false when the chunk is not found or a file fails.
bool TestSnapshot_WriteWithPc(const std::string &from, const std::string &to, uint32_t model, uint32_t pc);

// Where the memory block begins in a decompressed stream: after the header
// (7 bytes), the configuration block (3973) and the TOS block (18). The
// block holds the ST RAM size, the TT RAM size, ST RAM, the 2 MB from
// $E00000 and TT RAM.
constexpr size_t TEST_SNAPSHOT_MEMORY_BLOCK = 7 + 3973 + 18;
// The stream as the first layout has it, written before snapshots held TT
// RAM: layout version 1, a memory block without the TT RAM size and TT RAM.
// Empty when the stream is too short to hold its memory block.
std::vector<uint8_t> TestSnapshot_FirstLayout(const std::vector<uint8_t> &stream);
