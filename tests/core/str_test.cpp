#include "str.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"

namespace {

// Runs with the character-set conversion on, in a UTF-8 host locale; the
// previous locale, environment and setting come back afterwards.
class StrConversionTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_conversion = Config.HardDisk.bFilenameConversion;
		saved_locale = setlocale(LC_CTYPE, nullptr);
		if (const char *lc_all = getenv("LC_ALL")) {
			had_lc_all = true;
			saved_lc_all = lc_all;
		}
		setenv("LC_ALL", "C.UTF-8", 1);
		Config.HardDisk.bFilenameConversion = true;
		// The first conversion takes the locale of the environment; setting it
		// here as well covers a first use that happened before this test.
		char tos[13];
		Str_ToTosName("x", tos);
		ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
	}

	void TearDown() override
	{
		setlocale(LC_CTYPE, saved_locale.c_str());
		if (had_lc_all)
			setenv("LC_ALL", saved_lc_all.c_str(), 1);
		else
			unsetenv("LC_ALL");
		Config.HardDisk.bFilenameConversion = saved_conversion;
	}

	bool saved_conversion = false;
	std::string saved_locale;
	bool had_lc_all = false;
	std::string saved_lc_all;
};

class StrPlainTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_conversion = Config.HardDisk.bFilenameConversion;
		Config.HardDisk.bFilenameConversion = false;
	}
	void TearDown() override { Config.HardDisk.bFilenameConversion = saved_conversion; }
	bool saved_conversion = false;
};

struct NameCase {
	const char *in;
	const char *out;
};

// Str_ToTosName into a buffer of exactly the documented 13 bytes on the heap,
// so that a write past it is caught under the sanitizers.
std::string tos_name_of(const char *host)
{
	char *tos = static_cast<char *>(malloc(13));
	Str_ToTosName(host, tos);
	std::string result(tos);
	free(tos);
	return result;
}

// Str_PrecomposeUtf8 over an exact heap copy of the input, so that reading past
// its terminator is caught under the sanitizers.
std::string precomposed(const std::string &in)
{
	char *src = static_cast<char *>(malloc(in.size() + 1));
	memcpy(src, in.c_str(), in.size() + 1);
	char *dst = static_cast<char *>(malloc(in.size() + 1));
	Str_PrecomposeUtf8(src, dst);
	std::string result(dst);
	free(src);
	free(dst);
	return result;
}

std::string dump_of(const std::vector<uint8_t> &data, int width, const char *prefix)
{
	char *buf = nullptr;
	size_t len = 0;
	FILE *fp = open_memstream(&buf, &len);
	Str_HexAsciiDump(data.data(), static_cast<int>(data.size()), width, prefix, fp);
	fclose(fp);
	std::string text(buf, len);
	free(buf);
	return text;
}

} // namespace

TEST(Str, TrimRemovesOuterWhiteSpaceOnly)
{
	const NameCase cases[] = {
		{ "  abc  ", "abc" },
		{ "    ", "" },
		{ "", "" },
		{ "\t a b \r\n", "a b" },
		{ "x", "x" },
	};
	for (const NameCase &c : cases) {
		std::string buf = c.in;
		EXPECT_STREQ(Str_Trim(buf.data()), c.out) << "'" << c.in << "'";
	}
	EXPECT_EQ(Str_Trim(nullptr), nullptr);
}

TEST(Str, CaseConversionInPlace)
{
	char text[] = "Dovrin 2.0 tos";
	EXPECT_STREQ(Str_ToUpper(text), "DOVRIN 2.0 TOS");
	EXPECT_STREQ(Str_ToLower(text), "dovrin 2.0 tos");
}

TEST_F(StrPlainTest, TosNamesFollowTheEightDotThreeRules)
{
	const NameCase cases[] = {
		{ "verylongname.text", "VERYLONG.TEX" },
		{ "a.b.c", "A+B.C" },
		{ "what?", "WHAT+" },
		{ "readme", "README" },
		{ "longfilename", "LONGFILE" },
		{ "123456789.1234", "12345678.123" },     // the longest result: 12 characters
		{ "a.b.c.d.e.f.g.h.jk", "A+B+C+D+.JK" },
		{ "x*y:z.{c}", "X+Y+Z.+C+" },
		{ "a\\b/c", "A+B+C" },
		{ "ctl\x01\x1f\x7f", "CTL+++" },
		{ ".profile", ".PRO" },
		{ "abc.", "ABC." },
		{ "m\xc3\xbcll.txt", "M\xc3\xbcLL.TXT" }, // without conversion bytes stay as they are
	};
	for (const NameCase &c : cases)
		EXPECT_EQ(tos_name_of(c.in), c.out) << c.in;
}

TEST_F(StrConversionTest, TosNamesTakeAtariCharacters)
{
	const NameCase cases[] = {
		{ "m\xc3\xbcll.txt", "M\x81LL.TXT" },       // u diaeresis
		{ "\xe2\x82\xac.txt", "+.TXT" },            // euro sign: not in the set
		{ "stra\xc3\x9f" "e", "STRA\x9e" "E" },     // sharp s
		{ "\xc3\xa4x", "\x84X" },                   // a diaeresis stays lower case
		{ "\xd7\x90", "\xc2" },                     // Hebrew alef
		{ "\xe2\x88\x9e", "\xdf" },                 // infinity
		{ "\xcb\xbc", "+" },                        // U+02FC shares its low 9 bits with U+00FC
		{ "bad\xff.x", "BAD+.X" },                  // invalid byte
		{ "\xc3", "+" },                            // cut sequence
	};
	for (const NameCase &c : cases)
		EXPECT_EQ(tos_name_of(c.in), c.out) << c.in;
}

TEST_F(StrPlainTest, AtariToHostCopiesWithinTheSize)
{
	struct Case {
		const char *in;
		size_t size;
		const char *out;
	};
	const Case cases[] = {
		{ "AUTO", 10, "AUTO" },
		{ "ABCDEF", 4, "ABC" },
		{ "ABC", 1, "" },
		{ "\x9e", 4, "\x9e" },
	};
	for (const Case &c : cases) {
		std::vector<char> out(c.size + 1, '#');
		Str_ConvertAtariToHost(c.in, out.data(), c.size, '_');
		EXPECT_STREQ(out.data(), c.out) << c.in << " in " << c.size;
		EXPECT_EQ(out[c.size], '#');
	}
}

TEST_F(StrConversionTest, AtariToHostWritesUtf8AndStaysInsideTheBuffer)
{
	const NameCase cases[] = {
		{ "\x9e", "\xc3\x9f" },          // sharp s
		{ "A\x81", "A\xc3\xbc" },
		{ "\xe0\xe1", "\xce\xb1\xce\xb2" },
		{ "\xbf", "\xe2\x84\xa2" },      // trade mark sign
		{ "TOS", "TOS" },
	};
	for (const NameCase &c : cases) {
		char out[32];
		Str_ConvertAtariToHost(c.in, out, sizeof(out), '_');
		EXPECT_STREQ(out, c.out) << c.in;
	}

	// Every size gives a terminated prefix of the whole conversion, cut
	// between characters, and nothing is written at or past `size`.
	const char *name = "\x9e\x9e\x9e" "AB\xbf";
	const std::string whole = "\xc3\x9f\xc3\x9f\xc3\x9f" "AB\xe2\x84\xa2";
	for (size_t size = 1; size <= whole.size() + 8; size++) {
		std::vector<char> out(size + 4, '#');
		Str_ConvertAtariToHost(name, out.data(), size, '_');
		std::string got(out.data());
		EXPECT_LT(got.size(), size);
		EXPECT_EQ(whole.compare(0, got.size(), got), 0) << size;
		EXPECT_TRUE(got.size() == whole.size() || (whole[got.size()] & 0xC0) != 0x80) << size;
		for (size_t i = size; i < out.size(); i++)
			EXPECT_EQ(out[i], '#') << size;
	}

	// A host encoding without the character writes the replacement.
	ASSERT_NE(setlocale(LC_CTYPE, "C"), nullptr);
	char out[16];
	Str_ConvertAtariToHost("\x9e" "A", out, sizeof(out), '_');
	EXPECT_STREQ(out, "_A");
}

TEST(Str, PrecomposeJoinsLettersWithTheirMarks)
{
	const NameCase cases[] = {
		{ "A\xcc\x80", "\xc3\x80" },                   // first row: A grave
		{ "y\xcc\x88", "\xc3\xbf" },                   // last row: y diaeresis
		{ "Y\xcc\x88", "Y\xcc\x88" },                  // no upper-case Y diaeresis row
		{ "e\xcc\x81t\xc3\xa9", "\xc3\xa9t\xc3\xa9" }, // composed letters pass
		{ "n\xcc\x83o\xcc\x88", "\xc3\xb1\xc3\xb6" },
		{ "c\xcc\xa7", "\xc3\xa7" },                   // cedilla
		{ "A\xcc\x8a", "\xc3\x85" },                   // ring above
		{ "x\xcc\x81", "x\xcc\x81" },                  // no such letter
		{ "a\xcd\x80", "a\xcd\x80" },                  // a mark outside the table
		{ "\xcc\x81", "\xcc\x81" },                    // a mark without a letter
		{ "A\xcc", "A\xcc" },                          // lead byte at the end
		{ "A\xcc" "A", "A\xcc" "A" },                  // lead byte without continuation
		{ "", "" },
	};
	for (const NameCase &c : cases)
		EXPECT_EQ(precomposed(c.in), c.out) << c.in;
}

TEST(Str, HexAsciiDumpPadsTheLastLine)
{
	std::vector<uint8_t> data = { 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
				      'N', 'O', 'P', 0x00, 0x7F, '~', ' ' };
	const std::string expected =
		"> 000000: 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50    ABCDEFGHIJKLMNOP\n"
		"> 000010: 00 7f 7e 20                                        ..~             \n";
	EXPECT_EQ(dump_of(data, 16, "> "), expected);
	EXPECT_EQ(dump_of({}, 16, ""), "");
	EXPECT_EQ(dump_of(data, 0, ""), "");
	EXPECT_EQ(dump_of({ 0xFF }, 2, ""), "000000: ff       . \n");
}

TEST(Str, ChecksumsOfTheKeyboardProcessorAndTheFloppyController)
{
	struct Case {
		std::vector<uint8_t> data;
		uint32_t crc32;
		uint16_t crc16;
	};
	const Case cases[] = {
		{ {}, 0xFFFFFFFF, 0xFFFF },
		{ { 'a', 'b', 'c' }, 0x0E3C5141, 0x514A },
		{ { '1', '2', '3', '4', '5', '6', '7', '8', '9' }, 0xF489DF43, 0x29B1 },
		// A WD1772 ID field: three A1 sync bytes, FE, track 0, side 0, sector 1, 512 bytes.
		{ { 0xA1, 0xA1, 0xA1, 0xFE, 0x00, 0x00, 0x01, 0x02 }, 0xAD17866A, 0xCA6F },
	};
	for (const Case &c : cases) {
		uint32_t crc32 = 0;
		uint16_t crc16 = 0;
		Crc32_Init(&crc32);
		Crc16_Init(&crc16);
		for (uint8_t byte : c.data) {
			Crc32_AddByte(&crc32, byte);
			Crc16_AddByte(&crc16, byte);
		}
		EXPECT_EQ(crc32, c.crc32) << c.data.size() << " bytes";
		EXPECT_EQ(crc16, c.crc16) << c.data.size() << " bytes";
	}
}
