/*
 * Checks what Cartridge_Load leaves in the emulated cartridge area, in the CartridgeUseBuiltin
 * flag and in the log, and which opcode handlers follow from that flag. The tests work on the
 * emulator's globals: they set Config, TraceFlags and TosImageVersion, call the load, then read
 * the area through AtariMemory and compare the log text added since the call. CartridgeTest saves
 * those globals and puts them back, and CartridgeHooks adds the same for the CPU dispatch tables.
 * Image files are written to scratch folders first.
 */
#include "cartridge.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"
#include "glue.h"
#include "log.h"
#include "memory.h"
#include "tos.h"
#include "support/capture.h"
#include "support/testdata.h"
#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/handlertable.h"
#include "cpu/readcpu.h"

namespace {

// Offset 0x3984, the first byte behind the program as placed, from which the 0xFF fill is
// expected.
constexpr uint32_t PROGRAM_SIZE = 14724;

uint8_t *Area() { return AtariMemory + CARTRIDGE_START; }
uint32_t AreaLong(uint32_t offset) { return Memory_LoadBE32(Area() + offset); }
uint32_t AreaWord(uint32_t offset) { return Memory_LoadBE16(Area() + offset); }

// The bytes repeat only after 64 KB, so a copy shifted by a few bytes or by 256 shows: byte 0 is
// 0, byte 4 is 28, byte 256 is (1792 + 1) mod 256 = 1.
std::vector<uint8_t> Pattern(size_t size)
{
	std::vector<uint8_t> bytes(size);
	for (size_t i = 0; i < size; i++)
		bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
	return bytes;
}

// ASSERT_NE returns from this function alone, which therefore has to be void; the calling test
// goes on, though it is marked as failed.
void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
	FILE *fp = fopen(path.c_str(), "wb");
	ASSERT_NE(fp, nullptr);
	fwrite(bytes.data(), 1, bytes.size(), fp);
	fclose(fp);
}

// Each test starts from a cartridge area of stale bytes, no image, no host
// drive, no tracing and TOS 1.04; the log goes to a memory stream.
class CartridgeTest : public testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_trace_flags = TraceFlags;
		saved_version = TosImageVersion;
		saved_builtin = CartridgeUseBuiltin;
		saved_level = TextLogLevel;
		TextLogLevel = LOG_DEBUG;
		Config.Rom.szCartridgeImageFileName[0] = '\0';
		Config.HardDisk.bUseHardDiskDirectory = false;
		TraceFlags = 0;
		TosImageVersion = 0x0104;
		// 0x55 differs from the 0xFF fill, so AreaHolds fails where a load leaves bytes untouched.
		std::memset(Area(), 0x55, CARTRIDGE_SIZE);
	}
	void TearDown() override
	{
		Config = saved_config;
		TraceFlags = saved_trace_flags;
		TosImageVersion = saved_version;
		CartridgeUseBuiltin = saved_builtin;
		TextLogLevel = saved_level;
	}
	std::string Log() { return log.Text(); }
	void ConfigureImage(const std::string &path)
	{
		snprintf(Config.Rom.szCartridgeImageFileName, FILE_PATH_MAX, "%s", path.c_str());
	}
	// Whether the area holds `bytes` at its start and 0xFF after them.
	static bool AreaHolds(const std::vector<uint8_t> &bytes)
	{
		// An empty vector may have a null data pointer, which memcmp must not be given.
		// AreaHolds({}) thus asks for an area of 0xFF alone.
		if (!bytes.empty() && std::memcmp(Area(), bytes.data(), bytes.size()) != 0)
			return false;
		for (uint32_t i = static_cast<uint32_t>(bytes.size()); i < CARTRIDGE_SIZE; i++)
			if (Area()[i] != 0xFF)
				return false;
		return true;
	}
	static bool BuiltinPlaced() { return AreaLong(0) == 0xABCDEF42 && AreaWord(0x2A) == 0x0008; }

	ConfigParams saved_config{};
	uint64_t saved_trace_flags = 0;
	uint16_t saved_version = 0;
	int saved_builtin = 0;
	int saved_level = 0;
	FileCapture log{LogFile};
};

TEST_F(CartridgeTest, ImageFileSizes)
{
	const std::string dir = TestData_ScratchDir("cartridge-sizes");
	// The limits from both sides: 40 bytes load and 39 do not, 0x20000 loads and 0x20001 does not.
	// With 0x20004 the first 4 bytes are left out, so area byte 0 must be Pattern's byte 4, which
	// is 28.
	const struct {
		size_t size;
		bool loaded;
		size_t skipped; // leading bytes that are not loaded
	} cases[] = {
		{39, false, 0},
		{40, true, 0},
		{0x1234, true, 0},
		{0x20000, true, 0},
		{0x20001, false, 0},
		{0x20003, false, 0},
		{0x20004, true, 4},
		{0x20005, false, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.size);
		const std::string path = dir + "/cart" + std::to_string(c.size) + ".img";
		const std::vector<uint8_t> bytes = Pattern(c.size);
		WriteFile(path, bytes);
		ConfigureImage(path);
		const size_t log_before = Log().size();
		// Set to 1 so that the 0 expected afterwards must come from the load. The area is not
		// refilled between cases, so a refused file has to clear what the case before it loaded:
		// 0x20001 follows a full 0x20000 image.
		CartridgeUseBuiltin = 1;
		Cartridge_Load();
		EXPECT_EQ(CartridgeUseBuiltin, 0);
		const std::string message = Log().substr(log_before);
		if (c.loaded) {
			EXPECT_TRUE(AreaHolds(std::vector<uint8_t>(bytes.begin() + static_cast<long>(c.skipped), bytes.end())));
			EXPECT_EQ(message, "");
		} else {
			EXPECT_TRUE(AreaHolds({}));
			EXPECT_EQ(message, "Cartridge file '" + path + "' has illegal size.\n");
		}
	}
}

TEST_F(CartridgeTest, MissingImageFileLeavesTheAreaEmpty)
{
	const std::string path = TestData_ScratchDir("cartridge-missing") + "/none.img";
	ConfigureImage(path);
	Cartridge_Load();
	EXPECT_TRUE(AreaHolds({}));
	EXPECT_EQ(Log(), "Failed to load '" + path + "'.\n");
}

// When the built-in program is needed, it is placed with any TOS from 1.00
// on, and a configured image file is then ignored after the warnings.
TEST_F(CartridgeTest, BuiltinProgramOrImageFile)
{
	const std::string path = TestData_ScratchDir("cartridge-builtin") + "/cart.img";
	const std::vector<uint8_t> image = Pattern(0x400);
	WriteFile(path, image);
	const std::string hd_warning = "Cartridge can't be used together with GEMDOS hard disk emulation!\n";
	const std::string trace_warning = "Cartridge can't be used together with GEMDOS/VDI/AES tracing!\n";
	// The warnings depend on the need and on a configured image, not on whether the program gets
	// placed: with version 0 the image is loaded and the hard disk warning still appears. With two
	// reasons both warnings come, the hard disk one first.
	const struct {
		const char *what;
		bool hard_disk;
		uint64_t traces;
		uint16_t tos;
		bool with_image;
		bool builtin;
		std::string warnings;
	} cases[] = {
		{"nothing needs it", false, 0, 0x0104, false, false, ""},
		{"host directory drive", true, 0, 0x0104, false, true, ""},
		{"host directory drive, image configured", true, 0, 0x0104, true, true, hd_warning},
		{"GEMDOS tracing", false, TRACE_OS_GEMDOS, 0x0206, false, true, ""},
		{"VDI tracing", false, TRACE_OS_VDI, 0x0100, false, true, ""},
		{"AES tracing, image configured", false, TRACE_OS_AES, 0x0404, true, true, trace_warning},
		{"OS base tracing", false, TRACE_OS_BASE, 0x0162, false, true, ""},
		{"BIOS tracing does not need it", false, TRACE_OS_BIOS | TRACE_OS_XBIOS, 0x0104, true, false, ""},
		{"both, image configured", true, TRACE_OS_GEMDOS, 0x0104, true, true, hd_warning + trace_warning},
		{"16 KB image of version 0", true, TRACE_OS_VDI, 0x0000, false, false, ""},
		{"version 0, image configured", true, 0, 0x0000, true, false, hd_warning},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Config.HardDisk.bUseHardDiskDirectory = c.hard_disk;
		TraceFlags = c.traces;
		TosImageVersion = c.tos;
		// Config outlives a case, so a row without an image has to clear the name that an earlier
		// row set.
		if (c.with_image)
			ConfigureImage(path);
		else
			Config.Rom.szCartridgeImageFileName[0] = '\0';
		std::memset(Area(), 0x55, CARTRIDGE_SIZE);
		const size_t log_before = Log().size();
		Cartridge_Load();
		EXPECT_EQ(CartridgeUseBuiltin, c.builtin ? 1 : 0);
		EXPECT_EQ(Log().substr(log_before), c.warnings);
		if (c.builtin)
			EXPECT_TRUE(BuiltinPlaced());
		else if (c.with_image)
			EXPECT_TRUE(AreaHolds(image));
		else
			EXPECT_TRUE(AreaHolds({}));
	}
}

// An extended VDI resolution needs the built-in program (its VDI hook) like
// the host directory drive does.
TEST_F(CartridgeTest, ExtendedVdiNeedsTheBuiltinProgram)
{
	const std::string path = TestData_ScratchDir("cartridge-vdi") + "/cart.img";
	WriteFile(path, Pattern(0x400));
	ConfigureImage(path);
	Config.Screen.bUseExtVdiResolutions = true;
	const size_t log_before = Log().size();
	Cartridge_Load();
	EXPECT_EQ(CartridgeUseBuiltin, 1);
	EXPECT_TRUE(BuiltinPlaced());
	EXPECT_EQ(Log().substr(log_before), "Cartridge can't be used together with extended VDI resolution!\n");
}

// The addresses that TOS, the emulator and the GEMDOS layer rely on.
TEST_F(CartridgeTest, BuiltinProgramLayout)
{
	Config.HardDisk.bUseHardDiskDirectory = true;
	Cartridge_Load();
	ASSERT_EQ(CartridgeUseBuiltin, 1);
	// Offsets count from 0xFA0000. Below its top byte the init entry holds 0xFA02E0, and at offset
	// 0x2E0 stand the words 0xA000, 0x000A and 0x4E75; the run routine at 0xFA02E6 starts right
	// behind them. The words 0x000A, 0x000C and 0x0008 are the opcodes whose handlers
	// Cartridge_InstallHooks sets, so both sides must agree on them.
	const struct {
		uint32_t offset;
		int bytes;
		uint32_t value;
		const char *what;
	} fields[] = {
		{0x00, 4, 0xABCDEF42, "cartridge mark"},
		{0x04, 4, 0x00000000, "last application header"},
		{0x08, 4, 0x08FA02E0, "init routine, before the disk boot"},
		{0x0C, 4, 0x00FA02E6, "run routine"},
		{0x10, 2, 0x5800, "time"},
		{0x12, 2, 0x3229, "date"},
		{0x14, 4, 0x0000369E, "size"},
		{0x24, 4, 0x00000000, "previous GEMDOS vector slot"},
		{0x28, 2, 0x000C, "VDI hook"},
		{0x2A, 2, 0x0008, "GEMDOS handler's hook"},
		{0x2E0, 2, 0xA000, "Line-A init"},
		{0x2E2, 2, 0x000A, "SYSINIT"},
		{0x2E4, 2, 0x4E75, "RTS"},
	};
	for (const auto &f : fields)
		EXPECT_EQ(f.bytes == 4 ? AreaLong(f.offset) : AreaWord(f.offset), f.value) << f.what;
	// The explicit length 12 keeps the two NUL bytes behind the name in the comparison.
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(Area() + 0x18), 12), std::string("DOVRIN.TOS\0\0", 12));
	// The jingle's data start at 0xFA0584 with the mixer setting.
	EXPECT_EQ(Area()[0x584], 7);
	// 14724 bytes: the program's zero padding ends there, the 0xFF fill follows.
	EXPECT_EQ(Area()[PROGRAM_SIZE - 1], 0x00);
	// ASSERT stops at the first wrong byte, where EXPECT could report one failure per byte.
	for (uint32_t i = PROGRAM_SIZE; i < CARTRIDGE_SIZE; i++)
		ASSERT_EQ(Area()[i], 0xFF) << i;
}

// The hook entries of the dispatch table, also after the tables are
// selected again.
class CartridgeHooks : public CartridgeTest {
protected:
	void SetUp() override
	{
		CartridgeTest::SetUp();
		saved_handlers.assign(opcode_handler_table, opcode_handler_table + 65536);
		saved_info.assign(opcode_info_table, opcode_info_table + 65536);
		saved_current = current_cpu_config;
		saved_hook = m68k_post_select_hook;
		saved_ce = ce_table_active;
		saved_level = handler_table_level;
		saved_mode = handler_table_mode;
		// The table is built here when it is absent, before handlers are selected. built_table
		// records that, so TearDown frees a table made by this fixture and leaves one that was
		// there before.
		if (decoded_instruction_table == nullptr) {
			readcpu_build_table();
			readcpu_merge_table();
			built_table = true;
		}
		current_cpu_config = cpu_config_cycle_exact_68000();
		// Without a hook this selection gives a bare table, in which the hook opcodes have the
		// illegal handler until Cartridge_InstallHooks runs.
		m68k_post_select_hook = nullptr;
		m68k_select_handlers();
	}
	void TearDown() override
	{
		// Copied back instead of selected again, so the tables return exactly as they were,
		// whatever had shaped them.
		std::copy(saved_handlers.begin(), saved_handlers.end(), opcode_handler_table);
		std::copy(saved_info.begin(), saved_info.end(), opcode_info_table);
		current_cpu_config = saved_current;
		m68k_post_select_hook = saved_hook;
		ce_table_active = saved_ce;
		handler_table_level = saved_level;
		handler_table_mode = saved_mode;
		if (built_table)
			readcpu_free_table();
		CartridgeTest::TearDown();
	}
	std::vector<cpuop_func> saved_handlers;
	std::vector<OpcodeInfo> saved_info;
	CpuConfig saved_current{};
	void (*saved_hook)() = nullptr;
	uint8_t saved_ce = 0;
	int saved_level = 0, saved_mode = 0;
	bool built_table = false;
};

TEST_F(CartridgeHooks, EntriesFollowTheBuiltinProgramAndNativeFeatures)
{
	const cpuop_func illegal = m68k_handler_illegal; // the handler of ILLEGAL (0x4AFC)
	ASSERT_EQ(opcode_handler_table[0x4AFC], illegal);
	const struct {
		int builtin;
		bool natfeats;
	} cases[] = {{0, false}, {1, false}, {0, true}, {1, true}};
	// The order of the rows matters: the third drops the built-in program while the second row's
	// hooks are still in the table, so Cartridge_InstallHooks must also put the illegal handler
	// back.
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << "builtin " << c.builtin << ", natfeats " << c.natfeats);
		CartridgeUseBuiltin = c.builtin;
		Config.Log.bNatFeats = c.natfeats;
		Cartridge_InstallHooks();
		// A new selection rebuilds every slot; the hooks come back after it.
		for (int selection = 0; selection < 2; selection++) {
			const struct {
				uint32_t opcode;
				cpuop_func hook;
				bool installed;
			} entries[] = {
				{0x0008, Glue_OpGemdos, c.builtin != 0},
				{0x000A, Glue_OpSysInit, c.builtin != 0},
				{0x000C, Glue_OpVdi, c.builtin != 0},
				{0x7300, Glue_OpNatFeatsId, c.natfeats},
				{0x7301, Glue_OpNatFeatsCall, c.natfeats},
			};
			for (const auto &e : entries)
				EXPECT_EQ(opcode_handler_table[e.opcode], e.installed ? e.hook : illegal)
				    << std::hex << e.opcode << " after selection " << selection;
			// The first pass checks the table right after Cartridge_InstallHooks, the second pass
			// after this new selection.
			m68k_select_handlers();
		}
	}
}

} // namespace
