// Memory bit fields: one algorithm over two memory paths.
#include "cpu/bitfield.h"

#include "cpu/memaccess.h"
#include "log.h"
#include "memory.h"

namespace {

// The memory path of the fast family: the banks of the memory map.
struct BankPath {
	// Both names serve only the log message printed for a span outside 1 to 5.
	static constexpr const char *get_name = "get_bitfield";
	static constexpr const char *put_name = "put_bitfield";
	static uint32_t Byte(uint32_t a) { return get_byte(a); }
	static uint32_t Word(uint32_t a) { return get_word(a); }
	static uint32_t Long(uint32_t a) { return get_long(a); }
	static void PutByte(uint32_t a, uint32_t v) { put_byte(a, v); }
	static void PutWord(uint32_t a, uint32_t v) { put_word(a, v); }
	static void PutLong(uint32_t a, uint32_t v) { put_long(a, v); }
};

// The auxiliary slots: the current mode's accessors (the 68030 MMU's
// restartable ones in that mode).
struct AuxPath {
	static constexpr const char *get_name = "x_get_bitfield";
	static constexpr const char *put_name = "x_put_bitfield";
	static uint32_t Byte(uint32_t a) { return aux_get_byte(a); }
	static uint32_t Word(uint32_t a) { return aux_get_word(a); }
	static uint32_t Long(uint32_t a) { return aux_get_long(a); }
	static void PutByte(uint32_t a, uint32_t v) { aux_put_byte(a, v); }
	static void PutWord(uint32_t a, uint32_t v) { aux_put_word(a, v); }
	static void PutLong(uint32_t a, uint32_t v) { aux_put_long(a, v); }
};

// Units given at run time, for the duration of one call.
struct ViaPath {
	static constexpr const char *get_name = "x_get_bitfield";
	static constexpr const char *put_name = "x_put_bitfield";
	static inline const BitfieldUnitAccess *units = nullptr;
	static uint32_t Byte(uint32_t a) { return units->get_byte(a); }
	static uint32_t Word(uint32_t a) { return units->get_word(a); }
	static uint32_t Long(uint32_t a) { return units->get_long(a); }
	static void PutByte(uint32_t a, uint32_t v) { units->put_byte(a, v); }
	static void PutWord(uint32_t a, uint32_t v) { units->put_word(a, v); }
	static void PutLong(uint32_t a, uint32_t v) { units->put_long(a, v); }
};

// The top `width` bits of a long.
inline uint32_t FieldMask(int width) { return width >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> width); }

// Bytes the field touches: 1 to 5.
inline int Span(int o, int width) { return (o + width + 7) / 8; }

// Path is a compile-time choice, so each memory path gets its own copy of the algorithm. The
// result has the field's first bit in bit 31. Bits below the field are not cleared: they hold what
// else the units contained, then zeros, so the caller must use only the top `width` bits.
template <class Path>
uint32_t GetBitfield(uint32_t address, BitfieldNeighbours n, int32_t offset, int width)
{
	// Also right for negative offsets: -3 gives 5, which matches an address rounded down by the
	// arithmetic shift.
	const int o = offset & 7;
	const uint32_t mask = FieldMask(width);
	const int span = Span(o, width);
	switch (span) {
	case 1: {
		const uint32_t b = Path::Byte(address);
		// With o = 2 and width = 3 the mask 0xE0000000 moves down to 0x38, so a byte 0xFF leaves
		// 0xC7 as neighbours and returns 0xFC000000.
		n[0] = b & ~(mask >> (24 + o));
		return b << (24 + o);
	}
	case 2: {
		const uint32_t w = Path::Word(address);
		n[0] = w & ~(mask >> (16 + o));
		return w << (16 + o);
	}
	case 3: {
		const uint32_t w = Path::Word(address);
		// The neighbours are stored only after both reads, so an accessor that throws on the
		// second unit leaves them as they were.
		const uint32_t b = Path::Byte(address + 2);
		n[0] = w & ~(mask >> (16 + o));
		n[1] = b & ~(mask >> (8 + o));
		return (w << (16 + o)) | (b << (8 + o));
	}
	case 4: {
		const uint32_t l = Path::Long(address);
		n[0] = l & ~(mask >> o);
		return l << o;
	}
	case 5: {
		// The field's last bits sit in the top of the fifth byte; o >= 1 here.
		const uint32_t l = Path::Long(address);
		const uint32_t b = Path::Byte(address + 4);
		n[0] = l & ~(mask >> o);
		// The mask moves left here because the byte lies beyond the long's 32 bits: o = 5 and
		// width = 30 give 0xE0 in the low byte, the field's last three bits.
		n[1] = b & ~(mask << (8 - o));
		return (l << o) | (b >> (8 - o));
	}
	default:
		// Not reached for widths 1 to 32, whose span is at most (7 + 32 + 7) / 8 = 5; the
		// neighbours are left unset.
		core_log_printf("%s() can't happen %d\n", Path::get_name, span);
		return 0;
	}
}

// Address, offset and width must equal those of the read that filled `n`, since they decide which
// units are written. The field's bits are clear in `n`, so OR merges the new value. Bits of
// `value` above `width` must be zero: they are not masked to the field and would be ORed into the
// bits before it.
template <class Path>
void PutBitfield(uint32_t address, const BitfieldNeighbours n, uint32_t value, int32_t offset, int width)
{
	const int o = offset & 7;
	const int e = o + width;
	const int span = Span(o, width);
	switch (span) {
	case 1:
		Path::PutByte(address, ((value << (8 - e)) | n[0]) & 0xFF);
		break;
	case 2:
		Path::PutWord(address, ((value << (16 - e)) | n[0]) & 0xFFFF);
		break;
	case 3:
		// With o = 5 and width = 14, e is 19: the word takes the value without its low three bits,
		// and the byte takes those three shifted up by 5.
		Path::PutWord(address, ((value >> (e - 16)) | n[0]) & 0xFFFF);
		Path::PutByte(address + 2, ((value << (24 - e)) | n[1]) & 0xFF);
		break;
	case 4:
		Path::PutLong(address, (value << (32 - e)) | n[0]);
		break;
	case 5:
		// Here e is 33 to 39, so the long loses 1 to 7 low bits of the value to the trailing byte,
		// which keeps at least one neighbour bit.
		Path::PutLong(address, (value >> (e - 32)) | n[0]);
		Path::PutByte(address + 4, ((value << (40 - e)) | n[1]) & 0xFF);
		break;
	default:
		core_log_printf("%s() can't happen %d\n", Path::put_name, span);
		break;
	}
}

} // namespace

uint32_t get_bitfield(uint32_t address, BitfieldNeighbours neighbours, int32_t offset, int width)
{
	return GetBitfield<BankPath>(address, neighbours, offset, width);
}

void put_bitfield(uint32_t address, const BitfieldNeighbours neighbours, uint32_t value, int32_t offset, int width)
{
	PutBitfield<BankPath>(address, neighbours, value, offset, width);
}

uint32_t x_get_bitfield(uint32_t address, BitfieldNeighbours neighbours, int32_t offset, int width)
{
	return GetBitfield<AuxPath>(address, neighbours, offset, width);
}

void x_put_bitfield(uint32_t address, const BitfieldNeighbours neighbours, uint32_t value, int32_t offset, int width)
{
	PutBitfield<AuxPath>(address, neighbours, value, offset, width);
}

uint32_t x_get_bitfield_via(const BitfieldUnitAccess &units, uint32_t address, BitfieldNeighbours neighbours,
                            int32_t offset, int width)
{
	// ViaPath's functions are static and find the table through this shared pointer, so a supplied
	// accessor must not start another call with a different table: a remaining trailing byte would
	// then go through that one.
	ViaPath::units = &units;
	return GetBitfield<ViaPath>(address, neighbours, offset, width);
}

void x_put_bitfield_via(const BitfieldUnitAccess &units, uint32_t address, const BitfieldNeighbours neighbours,
                        uint32_t value, int32_t offset, int width)
{
	// Set again rather than kept from the read, as other calls may have come between the two.
	ViaPath::units = &units;
	PutBitfield<ViaPath>(address, neighbours, value, offset, width);
}
