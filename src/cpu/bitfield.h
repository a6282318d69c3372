// Memory bit fields of the 68020 and later (BFCHG, BFCLR, BFEXTS, BFEXTU,
// BFFFO, BFINS, BFSET, BFTST with a memory operand): the 1 to 5 bytes that
// hold a field are read as one to two units (byte, word or long, then a
// trailing byte), and written back over the same units.
#pragma once

#include <cstdint>

// The bits of the units read, with the field's bits cleared: [0] the first
// unit, [1] the trailing byte (when the field needs one). The caller keeps
// the pair between the read and the write of one instruction.
using BitfieldNeighbours = uint32_t[2];

// address: the byte holding the field's first bit (the handler adds the
// signed bit offset shifted right by 3); only offset mod 8 is used here;
// width 1-32. The read returns the 32 bits starting at the field's first
// bit (the field left-aligned); the write takes the new field right-aligned.
// get_/put_bitfield go straight through the memory banks (fast family),
// x_get_/x_put_bitfield through the auxiliary slots of the access set.
uint32_t get_bitfield(uint32_t address, BitfieldNeighbours neighbours, int32_t offset, int width);
void put_bitfield(uint32_t address, const BitfieldNeighbours neighbours, uint32_t value, int32_t offset, int width);
uint32_t x_get_bitfield(uint32_t address, BitfieldNeighbours neighbours, int32_t offset, int width);
void x_put_bitfield(uint32_t address, const BitfieldNeighbours neighbours, uint32_t value, int32_t offset, int width);

// The same algorithm over units that the caller supplies (the MMU's
// read-modify-write accesses); messages as for x_get_/x_put_bitfield.
struct BitfieldUnitAccess {
	uint32_t (*get_byte)(uint32_t address);
	uint32_t (*get_word)(uint32_t address);
	uint32_t (*get_long)(uint32_t address);
	void (*put_byte)(uint32_t address, uint32_t value);
	void (*put_word)(uint32_t address, uint32_t value);
	void (*put_long)(uint32_t address, uint32_t value);
};
uint32_t x_get_bitfield_via(const BitfieldUnitAccess &units, uint32_t address, BitfieldNeighbours neighbours,
                            int32_t offset, int width);
void x_put_bitfield_via(const BitfieldUnitAccess &units, uint32_t address, const BitfieldNeighbours neighbours,
                        uint32_t value, int32_t offset, int width);
