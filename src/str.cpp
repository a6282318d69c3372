// Strings and checksums: trimming and case, host names to TOS 8.3 names in the
// Atari character set and back, UTF-8 precomposition, hex dumps, and the two
// CRCs of the keyboard processor and the floppy controller.
#include "str.h"

#include <array>
#include <cctype>
#include <clocale>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "configuration.h"

namespace {

// Unicode code points of the Atari ST characters 0x80-0xFF.
constexpr std::array<uint16_t, 128> AtariCharsetTable = {
	0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
	0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x00DF, 0x0192,
	0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
	0x00E3, 0x00F5, 0x00D8, 0x00F8, 0x0153, 0x0152, 0x00C0, 0x00C3, 0x00D5, 0x00A8, 0x00B4, 0x2020, 0x00B6, 0x00A9, 0x00AE, 0x2122,
	0x0133, 0x0132, 0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6, 0x05D7, 0x05D8, 0x05D9, 0x05DB, 0x05DC, 0x05DE, 0x05E0,
	0x05E1, 0x05E2, 0x05E4, 0x05E6, 0x05E7, 0x05E8, 0x05E9, 0x05EA, 0x05DF, 0x05DA, 0x05DD, 0x05E3, 0x05E5, 0x00A7, 0x2227, 0x221E,
	0x03B1, 0x03B2, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x222E, 0x03C6, 0x2208, 0x2229,
	0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x00B3, 0x00AF,
};

// Atari index (0-127) of each code point, found by its low 9 bits, which
// differ for all 128 characters; a lookup holds only when the table entry at
// the found index is the code point itself. Built once, at compile time.
constexpr std::array<uint8_t, 512> AtariCharsetReverse = [] {
	std::array<uint8_t, 512> reverse{};
	for (size_t i = 0; i < AtariCharsetTable.size(); i++)
		reverse[AtariCharsetTable[i] & 0x1FF] = static_cast<uint8_t>(i);
	return reverse;
}();

constexpr bool low_bits_distinct()
{
	for (size_t i = 0; i < AtariCharsetTable.size(); i++) {
		if (AtariCharsetReverse[AtariCharsetTable[i] & 0x1FF] != i)
			return false;
	}
	return true;
}
static_assert(low_bits_distinct(), "the Atari code points must differ in their low 9 bits");

// Canonical composition of a letter and a combining mark into Latin-1.
struct Utf8Compose {
	char base;
	uint16_t mark;
	uint16_t composed;
};

constexpr std::array<Utf8Compose, 53> Utf8ComposeTable = {{
	{ 'A', 0x0300, 0x00C0 }, { 'A', 0x0301, 0x00C1 }, { 'A', 0x0302, 0x00C2 },
	{ 'A', 0x0303, 0x00C3 }, { 'A', 0x0308, 0x00C4 }, { 'A', 0x030A, 0x00C5 },
	{ 'C', 0x0327, 0x00C7 },
	{ 'E', 0x0300, 0x00C8 }, { 'E', 0x0301, 0x00C9 }, { 'E', 0x0302, 0x00CA }, { 'E', 0x0308, 0x00CB },
	{ 'I', 0x0300, 0x00CC }, { 'I', 0x0301, 0x00CD }, { 'I', 0x0302, 0x00CE }, { 'I', 0x0308, 0x00CF },
	{ 'N', 0x0303, 0x00D1 },
	{ 'O', 0x0300, 0x00D2 }, { 'O', 0x0301, 0x00D3 }, { 'O', 0x0302, 0x00D4 },
	{ 'O', 0x0303, 0x00D5 }, { 'O', 0x0308, 0x00D6 },
	{ 'U', 0x0300, 0x00D9 }, { 'U', 0x0301, 0x00DA }, { 'U', 0x0302, 0x00DB }, { 'U', 0x0308, 0x00DC },
	{ 'Y', 0x0301, 0x00DD },
	{ 'a', 0x0300, 0x00E0 }, { 'a', 0x0301, 0x00E1 }, { 'a', 0x0302, 0x00E2 },
	{ 'a', 0x0303, 0x00E3 }, { 'a', 0x0308, 0x00E4 }, { 'a', 0x030A, 0x00E5 },
	{ 'c', 0x0327, 0x00E7 },
	{ 'e', 0x0300, 0x00E8 }, { 'e', 0x0301, 0x00E9 }, { 'e', 0x0302, 0x00EA }, { 'e', 0x0308, 0x00EB },
	{ 'i', 0x0300, 0x00EC }, { 'i', 0x0301, 0x00ED }, { 'i', 0x0302, 0x00EE }, { 'i', 0x0308, 0x00EF },
	{ 'n', 0x0303, 0x00F1 },
	{ 'o', 0x0300, 0x00F2 }, { 'o', 0x0301, 0x00F3 }, { 'o', 0x0302, 0x00F4 },
	{ 'o', 0x0303, 0x00F5 }, { 'o', 0x0308, 0x00F6 },
	{ 'u', 0x0300, 0x00F9 }, { 'u', 0x0301, 0x00FA }, { 'u', 0x0302, 0x00FB }, { 'u', 0x0308, 0x00FC },
	{ 'y', 0x0301, 0x00FD }, { 'y', 0x0308, 0x00FF },
}};

constexpr bool compose_rows_filled()
{
	for (const Utf8Compose &row : Utf8ComposeTable) {
		if (row.base == 0 || row.composed < 0xC0 || row.composed > 0xFF)
			return false;
	}
	return true;
}
static_assert(compose_rows_filled(), "every composition row gives a Latin-1 letter");

constexpr uint32_t CRC32_POLY = 0x04C11DB7;
constexpr uint16_t CRC16_POLY = 0x1021;

// The character conversions follow the host locale of the environment,
// taken once when they are first needed.
void use_host_locale()
{
	static bool done = false;
	if (!done) {
		setlocale(LC_CTYPE, "");
		done = true;
	}
}

// The Atari character of a Unicode code point, or 0 when there is none.
uint8_t atari_char_of(wchar_t wc)
{
	if (wc < 0)
		return 0;
	if (wc < 128)
		return static_cast<uint8_t>(wc);
	uint8_t index = AtariCharsetReverse[static_cast<uint32_t>(wc) & 0x1FF];
	if (AtariCharsetTable[index] != static_cast<uint32_t>(wc))
		return 0;
	return static_cast<uint8_t>(0x80 + index);
}

// A host name in the host's multibyte encoding as Atari characters: bytes
// that start no valid character, and characters the Atari lacks, become '+'.
std::string host_to_atari(const char *name)
{
	std::string out;
	size_t remaining = strlen(name);
	mbtowc(nullptr, nullptr, 0);
	while (remaining > 0) {
		wchar_t wc;
		int n = mbtowc(&wc, name, remaining);
		if (n <= 0) {
			mbtowc(nullptr, nullptr, 0);
			out += '+';
			n = 1;
		} else {
			uint8_t c = atari_char_of(wc);
			out += c != 0 ? static_cast<char>(c) : '+';
		}
		name += n;
		remaining -= n;
	}
	return out;
}

bool is_forbidden_in_tos_name(uint8_t c)
{
	return Str_IsControlChar(c) || c == '*' || c == '/' || c == ':' || c == '?'
		|| c == '\\' || c == '{' || c == '}';
}

} // namespace

bool Str_IsControlChar(uint8_t c)
{
	return c < 32 || c == 127;
}

char *Str_Trim(char *s)
{
	if (s == nullptr)
		return nullptr;
	char *start = s;
	while (*start != '\0' && isspace(static_cast<unsigned char>(*start)))
		start++;
	size_t len = strlen(start);
	while (len > 0 && isspace(static_cast<unsigned char>(start[len - 1])))
		len--;
	memmove(s, start, len);
	s[len] = '\0';
	return s;
}

char *Str_ToUpper(char *s)
{
	for (char *p = s; p != nullptr && *p != '\0'; p++)
		*p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
	return s;
}

char *Str_ToLower(char *s)
{
	for (char *p = s; p != nullptr && *p != '\0'; p++)
		*p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
	return s;
}

void Str_ToTosName(const char *host_name, char *tos_name)
{
	std::string name;
	if (host_name == nullptr) {
		tos_name[0] = '\0';
		return;
	}
	if (Config.HardDisk.bFilenameConversion) {
		use_host_locale();
		name = host_to_atari(host_name);
	} else {
		name = host_name;
	}

	// 8.3: the text after the last dot is the extension (3 characters), the
	// dots before it become '+', and the name before it is cut to 8 characters.
	std::string tos;
	size_t dot = name.rfind('.');
	if (dot == std::string::npos) {
		tos = name.substr(0, 8);
	} else {
		std::string base = name.substr(0, dot);
		for (char &c : base) {
			if (c == '.')
				c = '+';
		}
		tos = base.substr(0, 8) + '.' + name.substr(dot + 1, 3);
	}

	// Characters that TOS does not accept in names become '+'; ASCII letters
	// are upper-cased; Atari characters 0x80-0xFF stay as they are.
	size_t len = 0;
	for (char ch : tos) {
		uint8_t c = static_cast<uint8_t>(ch);
		if (is_forbidden_in_tos_name(c))
			c = '+';
		else if (c < 128)
			c = static_cast<uint8_t>(toupper(c));
		tos_name[len++] = static_cast<char>(c);
	}
	tos_name[len] = '\0';
}

void Str_ConvertAtariToHost(const char *atari_name, char *out, size_t size, char replacement)
{
	if (size == 0)
		return;
	if (!Config.HardDisk.bFilenameConversion) {
		size_t len = strnlen(atari_name, size - 1);
		memcpy(out, atari_name, len);
		out[len] = '\0';
		return;
	}

	use_host_locale();
	const size_t longest = MB_CUR_MAX;
	size_t pos = 0;
	wctomb(nullptr, 0);
	// Room is kept for the longest host character and the terminator.
	for (const char *p = atari_name; *p != '\0' && size - pos > longest; p++) {
		uint8_t c = static_cast<uint8_t>(*p);
		wchar_t wc = c < 128 ? c : static_cast<wchar_t>(AtariCharsetTable[c - 128]);
		int n = wctomb(out + pos, wc);
		if (n < 0) {
			wctomb(nullptr, 0);
			out[pos] = replacement;
			n = 1;
		}
		pos += n;
	}
	out[pos] = '\0';
}

void Str_PrecomposeUtf8(const char *in, char *out)
{
	const auto *src = reinterpret_cast<const uint8_t *>(in);
	size_t o = 0;
	size_t i = 0;
	while (src[i] != '\0') {
		// A combining mark U+0300-U+037F is the two bytes 0xCC/0xCD and a
		// continuation byte after the letter; the continuation byte is read
		// only when the lead byte is there, so the terminator is never passed.
		uint8_t lead = src[i + 1];
		if ((lead == 0xCC || lead == 0xCD) && (src[i + 2] & 0xC0) == 0x80) {
			uint16_t mark = static_cast<uint16_t>(((lead & 0x1F) << 6) | (src[i + 2] & 0x3F));
			const Utf8Compose *match = nullptr;
			for (const Utf8Compose &row : Utf8ComposeTable) {
				if (static_cast<uint8_t>(row.base) == src[i] && row.mark == mark) {
					match = &row;
					break;
				}
			}
			if (match != nullptr) {
				out[o++] = static_cast<char>(0xC0 | (match->composed >> 6));
				out[o++] = static_cast<char>(0x80 | (match->composed & 0x3F));
				i += 3;
				continue;
			}
		}
		out[o++] = static_cast<char>(src[i++]);
	}
	out[o] = '\0';
}

void Str_HexAsciiDump(const uint8_t *data, int length, int width, const char *prefix, FILE *fp)
{
	if (length <= 0 || width <= 0 || data == nullptr || fp == nullptr)
		return;
	if (prefix == nullptr)
		prefix = "";

	std::string hex;
	std::string text;
	for (int offset = 0; offset < length; offset += width) {
		hex.clear();
		text.clear();
		for (int i = offset; i < length && i < offset + width; i++) {
			char byte[4];
			snprintf(byte, sizeof(byte), "%2.2x ", data[i]);
			hex += byte;
			text += data[i] >= 0x20 && data[i] <= 0x7E ? static_cast<char>(data[i]) : '.';
		}
		fprintf(fp, "%s%6.6x: %-*s   %-*s\n", prefix, offset, 3 * width, hex.c_str(), width, text.c_str());
	}
}

void Crc32_Init(uint32_t *crc)
{
	*crc = 0xFFFFFFFF;
}

// The keyboard processor's table of known uploaded programs holds values of
// this exact update: the polynomial is applied when the data bit OR the
// register's top bit is set, not when they differ as in the textbook CRC
// ("abc" from 0xFFFFFFFF gives 0x0E3C5141).
void Crc32_AddByte(uint32_t *crc, uint8_t byte)
{
	for (int bit = 7; bit >= 0; bit--) {
		bool apply = ((byte >> bit) & 1) != 0 || (*crc & 0x80000000) != 0;
		*crc <<= 1;
		if (apply)
			*crc ^= CRC32_POLY;
	}
}

void Crc16_Init(uint16_t *crc)
{
	*crc = 0xFFFF;
}

// CRC-16-CCITT, most significant bit first, of the WD1772 ID and data fields.
void Crc16_AddByte(uint16_t *crc, uint8_t byte)
{
	uint16_t reg = static_cast<uint16_t>(*crc ^ (byte << 8));
	for (int i = 0; i < 8; i++) {
		bool out = (reg & 0x8000) != 0;
		reg = static_cast<uint16_t>(reg << 1);
		if (out)
			reg ^= CRC16_POLY;
	}
	*crc = reg;
}
