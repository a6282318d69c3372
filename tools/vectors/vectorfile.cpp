/*
 * Turns the bytes of a vector file into VectorTest records, refusing input whose structure does
 * not add up. VectorFile_Read loads the file for VectorFile_Parse, which checks the header and
 * then calls ReadTest for each test. One Reader carries the position through the nested blocks, so
 * they must be read in file order: name, initial state, final state, bus cycles. A block is
 * accepted only when the position lands exactly on its declared end.
 */
#include "vectorfile.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

constexpr uint32_t FILE_MAGIC = 0x1A3F5D71;
constexpr uint32_t TEST_MAGIC = 0xABC12367;
constexpr uint32_t NAME_MAGIC = 0x89ABCDEF;
constexpr uint32_t STATE_MAGIC = 0x01234567;
constexpr uint32_t BUS_MAGIC = 0x456789AB;

// A bounded little-endian reader: every read checks the bytes are there.
class Reader {
public:
	Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

	// The comma makes the result true after the assignment, so a byte of 0 does not read as a
	// failure.
	bool U8(uint8_t &v) { return Take(1) && (v = data_[pos_ - 1], true); }
	bool U16(uint16_t &v)
	{
		if (!Take(2))
			return false;
		v = static_cast<uint16_t>(data_[pos_ - 2] | data_[pos_ - 1] << 8);
		return true;
	}
	bool U32(uint32_t &v)
	{
		if (!Take(4))
			return false;
		const uint8_t *p = data_ + pos_ - 4;
		v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
		return true;
	}
	bool Bytes(std::string &out, uint32_t n)
	{
		if (!Take(n))
			return false;
		out.assign(reinterpret_cast<const char *>(data_ + pos_ - n), n);
		return true;
	}
	// Starts a block: its length (which includes the length field) and magic.
	bool Block(uint32_t magic, size_t &end)
	{
		// Taken before the length is read, since the length counts from its own first byte: a
		// block at 100 with length 20 ends at 120.
		const size_t start = pos_;
		uint32_t len, m;
		if (!U32(len) || !U32(m) || m != magic || len < 8 || len > size_ - start)
			return false;
		end = start + len;
		return true;
	}
	bool AtEnd(size_t end) const { return pos_ == end; }
	void Seek(size_t end) { pos_ = end; }
	size_t Pos() const { return pos_; }
	size_t Left() const { return size_ - pos_; }

private:
	bool Take(size_t n)
	{
		// Subtracting avoids a sum pos_ + n that could wrap. On failure the position stays where
		// it was.
		if (n > size_ - pos_)
			return false;
		pos_ += n;
		return true;
	}
	const uint8_t *data_;
	size_t size_;
	size_t pos_ = 0;
};

bool ReadState(Reader &r, VectorState &s)
{
	size_t end;
	if (!r.Block(STATE_MAGIC, end))
		return false;
	for (uint32_t &v : s.d)
		if (!r.U32(v))
			return false;
	for (uint32_t &v : s.a)
		if (!r.U32(v))
			return false;
	uint32_t count;
	if (!r.U32(s.usp) || !r.U32(s.ssp) || !r.U32(s.sr) || !r.U32(s.pc) || !r.U32(s.prefetch[0]) ||
	    !r.U32(s.prefetch[1]) || !r.U32(count))
		return false;
	if (count > r.Left() / 6) // each word is 6 bytes: a count beyond the block is a lie
		return false;
	s.ram.resize(count);
	for (VectorRamWord &w : s.ram)
		if (!r.U32(w.address) || !r.U16(w.value))
			return false;
	// Left() runs to the end of the data, not of this block, so a count too large for the block
	// but not for the file is caught here.
	return r.AtEnd(end);
}

bool ReadBus(Reader &r, uint32_t &cycles, std::vector<VectorBusCycle> &bus)
{
	size_t end;
	uint32_t count;
	if (!r.Block(BUS_MAGIC, end) || !r.U32(cycles) || !r.U32(count))
		return false;
	if (count > r.Left() / 5) // an idle cycle is the shortest: 5 bytes
		return false;
	bus.resize(count);
	for (VectorBusCycle &c : bus) {
		c = {};
		if (!r.U8(c.kind) || !r.U32(c.clocks))
			return false;
		if (c.kind > VECTOR_BUS_WRITE_ADDRERR)
			return false;
		// An idle cycle takes 5 bytes, any other 25: kind, clocks and five more 32-bit fields.
		if (c.kind != VECTOR_BUS_IDLE &&
		    (!r.U32(c.function_code) || !r.U32(c.address) || !r.U32(c.data) || !r.U32(c.uds) || !r.U32(c.lds)))
			return false;
	}
	return r.AtEnd(end);
}

bool ReadTest(Reader &r, VectorTest &t)
{
	size_t end, name_end;
	uint32_t n;
	if (!r.Block(TEST_MAGIC, end) || !r.Block(NAME_MAGIC, name_end) || !r.U32(n) || !r.Bytes(t.name, n) ||
	    !r.AtEnd(name_end))
		return false;
	if (!ReadState(r, t.initial) || !ReadState(r, t.final) || !ReadBus(r, t.cycles, t.bus))
		return false;
	return r.AtEnd(end);
}

} // namespace

bool VectorFile_Parse(const uint8_t *data, size_t size, std::vector<VectorTest> &tests, std::string &error)
{
	tests.clear();
	Reader r(data, size);
	uint32_t magic, count;
	if (!r.U32(magic) || magic != FILE_MAGIC || !r.U32(count)) {
		error = "not a vector file (bad header)";
		return false;
	}
	for (uint32_t i = 0; i < count; i++) {
		const size_t at = r.Pos();
		VectorTest t;
		if (!ReadTest(r, t)) {
			error = "malformed test " + std::to_string(i) + " at offset " + std::to_string(at);
			return false;
		}
		// Only a complete test is added, so a fault in test 3 leaves tests 0 to 2 in the list.
		tests.push_back(std::move(t));
	}
	if (r.Left() != 0) {
		error = "trailing bytes after test " + std::to_string(count);
		return false;
	}
	return true;
}

bool VectorFile_Read(const std::string &path, std::vector<VectorTest> &tests, std::string &error)
{
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		error = "cannot open " + path;
		tests.clear();
		return false;
	}
	// The extra parentheses keep this from being parsed as a function declaration. An empty file
	// gives size 0 and fails as a bad header.
	std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	return VectorFile_Parse(bytes.data(), bytes.size(), tests, error);
}
