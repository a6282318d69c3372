// The PC in a saved memory snapshot, for tests that restore a machine at
// another PC than the one it was saved at.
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
