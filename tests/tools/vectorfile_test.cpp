/*
 * Checks the vector file parser against small files built in memory and against one shared file on
 * disk. Builder appends fields to a byte buffer, TwoTests wraps two test blocks in a file header,
 * and the parser tests read that result back or damage one copy of it per case. The damage cases
 * address bytes by fixed offsets, so a change to the layout that Builder writes, or to the length
 * of the test names, moves their targets.
 */
#include "vectorfile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/testdata.h"

namespace {

// Builds vector files byte by byte, little-endian, with block lengths
// patched in when a block is closed.
class Builder {
public:
	void U8(uint8_t v) { bytes.push_back(v); }
	void U16(uint16_t v)
	{
		U8(static_cast<uint8_t>(v));
		U8(static_cast<uint8_t>(v >> 8));
	}
	// Low half first: 0x1A3F5D71 is stored as 71 5D 3F 1A.
	void U32(uint32_t v)
	{
		U16(static_cast<uint16_t>(v));
		U16(static_cast<uint16_t>(v >> 16));
	}
	// Returns an offset and not a pointer, because later appends can reallocate the buffer. The
	// zero length holds the place until Close.
	size_t Open(uint32_t magic)
	{
		const size_t at = bytes.size();
		U32(0);
		U32(magic);
		return at;
	}
	// The length counts from the length field itself, so the 8 bytes of length and magic are
	// included: a 12-character name gives 8 + 4 + 12 = 24. An enclosing block is closed after its
	// inner ones to cover them.
	void Close(size_t at)
	{
		const uint32_t len = static_cast<uint32_t>(bytes.size() - at);
		std::memcpy(&bytes[at], &len, 4); // the host is little-endian like the file
	}
	void State(uint32_t d0, std::initializer_list<VectorRamWord> ram)
	{
		const size_t at = Open(0x01234567);
		U32(d0);
		// With d0 this makes 15 register words; usp, ssp, sr, pc and two prefetch words follow, 21
		// in all before the RAM count.
		for (int i = 1; i < 8 + 7; i++)
			U32(0);
		for (uint32_t v : {0x1000u, 0x2000u, 0x2700u, 0x104u, 0x4E71u, 0x4E71u})
			U32(v);
		U32(static_cast<uint32_t>(ram.size()));
		for (const VectorRamWord &w : ram) {
			U32(w.address);
			U16(w.value);
		}
		Close(at);
	}
	void Test(const char *name)
	{
		const size_t test = Open(0xABC12367);
		const size_t n = Open(0x89ABCDEF);
		U32(static_cast<uint32_t>(std::strlen(name)));
		for (const char *c = name; *c; c++)
			U8(static_cast<uint8_t>(*c));
		Close(n);
		State(1, {{0x100, 0x4E71}});
		State(2, {{0x100, 0x4E71}, {0x102, 0x1234}});
		const size_t bus = Open(0x456789AB);
		U32(4); // cycles
		U32(2); // two bus cycles: an idle one and a read
		// An idle cycle ends after its clocks, 5 bytes in all, while the read carries five more
		// words.
		U8(0);
		U32(2);
		U8(2);
		for (uint32_t v : {2u, 6u, 0x104u, 0x4E71u, 1u, 1u})
			U32(v);
		Close(bus);
		Close(test);
	}
	std::vector<uint8_t> bytes;
};

std::vector<uint8_t> TwoTests()
{
	Builder b;
	b.U32(0x1A3F5D71);
	b.U32(2);
	b.Test("000 NOP 4e71");
	b.Test("001 NOP 4e71");
	return b.bytes;
}

} // namespace

TEST(VectorFile, ParsesEveryField)
{
	const std::vector<uint8_t> bytes = TwoTests();
	std::vector<VectorTest> tests;
	std::string error;
	ASSERT_TRUE(VectorFile_Parse(bytes.data(), bytes.size(), tests, error)) << error;
	ASSERT_EQ(tests.size(), 2u);
	// Reaching the second test also proves that the first one's blocks were stepped over
	// correctly.
	const VectorTest &t = tests[1];
	EXPECT_EQ(t.name, "001 NOP 4e71");
	EXPECT_EQ(t.initial.d[0], 1u);
	EXPECT_EQ(t.final.d[0], 2u);
	EXPECT_EQ(t.initial.usp, 0x1000u);
	EXPECT_EQ(t.initial.ssp, 0x2000u);
	EXPECT_EQ(t.initial.sr, 0x2700u);
	EXPECT_EQ(t.initial.pc, 0x104u);
	EXPECT_EQ(t.initial.prefetch[0], 0x4E71u);
	ASSERT_EQ(t.final.ram.size(), 2u);
	EXPECT_EQ(t.final.ram[1].address, 0x102u);
	EXPECT_EQ(t.final.ram[1].value, 0x1234u);
	EXPECT_EQ(t.cycles, 4u);
	ASSERT_EQ(t.bus.size(), 2u);
	EXPECT_EQ(t.bus[0].kind, VECTOR_BUS_IDLE);
	EXPECT_EQ(t.bus[0].clocks, 2u);
	EXPECT_EQ(t.bus[1].kind, VECTOR_BUS_READ);
	EXPECT_EQ(t.bus[1].function_code, 6u);
	EXPECT_EQ(t.bus[1].address, 0x104u);
	EXPECT_EQ(t.bus[1].data, 0x4E71u);
}

TEST(VectorFile, MalformedFilesAreRefusedWithoutReadingPastTheEnd)
{
	const std::vector<uint8_t> good = TwoTests();
	struct Case {
		const char *name;
		size_t at;      // byte to change (SIZE_MAX: none)
		uint8_t value;
		size_t length;  // bytes kept
	};
	const size_t all = good.size();
	// Offsets add up the file header (8), the test block's header (8) and the name block (24), so
	// the initial state starts at 40 and its magic at 44. Its RAM count is at 40 + 8 + 84 = 132;
	// setting the top byte, 135, to 0x40 turns 1 into 0x40000001.
	const Case cases[] = {
		{"empty", SIZE_MAX, 0, 0},
		{"header only, tests promised", SIZE_MAX, 0, 8},
		{"bad file magic", 0, 0x70, all},
		{"more tests promised than held", 4, 3, all},
		{"cut in the second test", SIZE_MAX, 0, all - 3},
		{"trailing byte", SIZE_MAX, 0, all + 1},
		{"test block longer than the file", 8, 0xFF, all},
		{"name length beyond its block", 8 + 8 + 8, 0x7F, all},
		{"bad state magic", 8 + 8 + 24 + 4, 0x00, all},
		{"RAM count far beyond the block", 8 + 8 + 24 + 8 + 21 * 4 + 3, 0x40, all},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<uint8_t> bytes = good;
		// Shrinking keeps the vector's larger allocation, which would hide an overrun; growing
		// appends a zero byte.
		bytes.resize(c.length, 0);
		if (c.at != SIZE_MAX)
			bytes[c.at] = c.value;
		// An exact-size copy lets ASan see any read past the end.
		std::vector<uint8_t> exact(bytes.begin(), bytes.end());
		std::vector<VectorTest> tests;
		std::string error;
		EXPECT_FALSE(VectorFile_Parse(exact.data(), exact.size(), tests, error));
		EXPECT_FALSE(error.empty());
	}
}

TEST(VectorFile, ReadsTheSharedVectors)
{
	TESTDATA_REQUIRE("m68000/MOVE.w.json.bin");
	std::vector<VectorTest> tests;
	std::string error;
	ASSERT_TRUE(VectorFile_Read(TestData_Path("m68000/MOVE.w.json.bin"), tests, error)) << error;
	ASSERT_EQ(tests.size(), 500u);
	EXPECT_EQ(tests[0].name, "000 MOVE.w A1, (A2)+ 34c9");
	// The first prefetch word is the opcode that ends the test's name.
	EXPECT_EQ(tests[0].initial.prefetch[0], 0x34C9u);
	EXPECT_EQ(tests[0].cycles, 8u);
	ASSERT_EQ(tests[0].bus.size(), 2u);
	EXPECT_EQ(tests[0].bus[0].kind, VECTOR_BUS_WRITE);
	EXPECT_EQ(tests[0].bus[0].address, 0x1A7F4Au);
	// The second test takes an address error: its source read was not performed.
	EXPECT_EQ(tests[1].bus[1].kind, VECTOR_BUS_READ_ADDRERR);
}
