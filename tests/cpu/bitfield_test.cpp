#include "cpu/bitfield.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/memaccess.h"
#include "memory.h"

namespace {

constexpr uint32_t RAM = 0x010000;

// Bit `i` of memory counted from bit 7 of the byte at `address`.
int BitAt(uint32_t address, int i) { return (AtariMemory[address + i / 8] >> (7 - i % 8)) & 1; }

class Bitfield : public testing::Test {
protected:
	void SetUp() override
	{
		Memory_Init();
		Memory_InitMap(0x100000, 0, 0xE00000);
	}
	void TearDown() override { m68k_select_access_funcs(); }
	// A pattern with no two equal neighbouring bytes, so a field read from
	// the wrong place or a neighbour lost shows.
	static void Fill(uint32_t address)
	{
		for (int i = 0; i < 8; i++)
			AtariMemory[address + i] = static_cast<uint8_t>(0x5A ^ (i * 0x37));
	}
};

// Every offset 0-7 and width 1-32, at even and odd addresses, against a
// bit-by-bit model: the field read is the memory's bits, the write changes
// exactly the field's bits and leaves every neighbour bit as it was.
TEST_F(Bitfield, ReadAndWriteMatchTheBitsOfMemoryAtEveryOffsetAndWidth)
{
	for (const bool aux : {false, true}) {
		for (const uint32_t address : {RAM + 0x100, RAM + 0x201}) {
			for (int offset = 0; offset < 8; offset++) {
				for (int width = 1; width <= 32; width++) {
					SCOPED_TRACE(std::string(aux ? "x_" : "") + "offset " + std::to_string(offset) + " width " +
					             std::to_string(width) + " address " + std::to_string(address & 1));
					Fill(address);
					std::vector<int> before;
					for (int i = 0; i < 48; i++)
						before.push_back(BitAt(address, i));
					BitfieldNeighbours n{};
					const uint32_t got = aux ? x_get_bitfield(address, n, offset, width)
					                         : get_bitfield(address, n, offset, width);
					uint32_t field = 0;
					for (int i = 0; i < width; i++)
						field = (field << 1) | static_cast<uint32_t>(before[offset + i]);
					const uint32_t field_of_result = width == 32 ? got : got >> (32 - width);
					ASSERT_EQ(field_of_result, field);
					const uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
					const uint32_t value = ~field & mask;
					if (aux)
						x_put_bitfield(address, n, value, offset, width);
					else
						put_bitfield(address, n, value, offset, width);
					for (int i = 0; i < 48; i++) {
						const bool in_field = i >= offset && i < offset + width;
						const int want = in_field ? static_cast<int>((value >> (width - 1 - (i - offset))) & 1) : before[i];
						ASSERT_EQ(BitAt(address, i), want) << "bit " << i;
					}
				}
			}
		}
	}
}

// The units each span reads and writes, in order, through the auxiliary slots.
std::string trace;
uint32_t RecByte(uint32_t a) { trace += "rb" + std::to_string(a & 0xF) + " "; return get_byte(a); }
uint32_t RecWord(uint32_t a) { trace += "rw" + std::to_string(a & 0xF) + " "; return get_word(a); }
uint32_t RecLong(uint32_t a) { trace += "rl" + std::to_string(a & 0xF) + " "; return get_long(a); }
void RecPutByte(uint32_t a, uint32_t v) { trace += "wb" + std::to_string(a & 0xF) + " "; put_byte(a, v); }
void RecPutWord(uint32_t a, uint32_t v) { trace += "ww" + std::to_string(a & 0xF) + " "; put_word(a, v); }
void RecPutLong(uint32_t a, uint32_t v) { trace += "wl" + std::to_string(a & 0xF) + " "; put_long(a, v); }

TEST_F(Bitfield, EachSpanIsOneOrTwoUnitsReadAndWrittenInOrder)
{
	aux_get_byte = RecByte;
	aux_get_word = RecWord;
	aux_get_long = RecLong;
	aux_put_byte = RecPutByte;
	aux_put_word = RecPutWord;
	aux_put_long = RecPutLong;
	const struct {
		uint32_t address;
		int offset, width;
		const char *units;
	} cases[] = {
		{RAM + 0, 7, 1, "rb0 wb0 "},             // bit 0 of one byte
		{RAM + 1, 0, 9, "rw1 ww1 "},             // two bytes: a word, at the odd address itself
		{RAM + 0, 4, 16, "rw0 rb2 ww0 wb2 "},    // three bytes
		{RAM + 0, 0, 32, "rl0 wl0 "},            // one long
		{RAM + 0, 1, 32, "rl0 rb4 wl0 wb4 "},    // five bytes
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.units);
		trace.clear();
		BitfieldNeighbours n{};
		const uint32_t field = x_get_bitfield(c.address, n, c.offset, c.width);
		x_put_bitfield(c.address, n, field >> (32 - c.width), c.offset, c.width);
		EXPECT_EQ(trace, c.units);
	}
}

} // namespace
