// The C test kernels (tests/cpu/kernels) on the emulated CPU: an image
// compiled for one CPU is loaded into the plain-RAM machine of the vector
// runner, the CPU is reset at a chosen model and handler table and runs
// through its real run loop until the kernel marks its result block done;
// the block must hold what the same C computed on the host. On the MMU
// tables the kernel runs through page tables that move each of its pages
// elsewhere, in reverse order; what lies at its own addresses would stop
// it at once. Debian's user-mode emulator gives a second opinion on the
// 68020+ kernels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "cycint.h"
#include "memory.h"
#include "cpu/cpustart.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mmu040.h"
#include "cpu/mmu/mmu030.h"
#include "cpu/runloop.h"
#include "support/command.h"
#include "support/testdata.h"
#include "vectorrun.h"

extern "C" {
uint32_t kernel_run_arith(uint32_t *out);
uint32_t kernel_run_bitfield(uint32_t *out);
uint32_t kernel_run_bcd(uint32_t *out);
uint32_t kernel_run_calls(uint32_t *out);
uint32_t kernel_run_cas(uint32_t *out);
uint32_t kernel_run_bounds(uint32_t *out);
uint32_t kernel_run_digits(uint32_t *out);
uint32_t kernel_run_float(uint32_t *out);
}

namespace {

// The layout of crt0.S and kernel.ld
constexpr uint32_t LOAD = 0x10000;
constexpr uint32_t RESULTS = 0x8000;      // done mark, count, results
constexpr uint32_t DONE_MARK = 0x444F4E45; // "DONE"
constexpr uint32_t STACK = 0x80000;
constexpr uint32_t RESULTS_MAX = 240;     // KERNEL_RESULTS_MAX
// Exception vector n leads to TRAPS + 2n, a branch to itself: the PC then
// tells which exception the kernel took.
constexpr uint32_t TRAPS = 0x1000;
constexpr uint16_t BRA_SELF = 0x60FE;
constexpr int32_t SLICE_CYCLES = 20000;
constexpr int64_t SLICES_MAX = 50000;     // a billion cycles: far more than any kernel needs
constexpr uint16_t ILLEGAL = 0x4AFC;
constexpr int ILLEGAL_VECTOR = 4;

// The moved layout of the MMU tables: the 128 pages of 4 KB below STACK
// (vectors, traps, results, image and stack) at MOVED, the last page
// first, through the page tables at TABLES; every other page is invalid.
constexpr uint32_t PAGE = 0x1000, PAGES = STACK / PAGE;
constexpr uint32_t MOVED = 0x400000;
constexpr uint32_t TABLES = 0x600000;

uint32_t MovedAddress(uint32_t logical)
{
	return MOVED + (PAGES - 1 - logical / PAGE) * PAGE + logical % PAGE;
}

struct Kernel {
	const char *name;
	uint32_t (*host)(uint32_t *out);
	uint32_t first_cpu; // the first CPU with the kernel's instructions
	bool fpu;           // runs with an FPU: a 68882 beside a 68020/68030, the 68040/68060's own
};

constexpr Kernel kernels[] = {
	{"arith", kernel_run_arith, 68000, false},
	{"bitfield", kernel_run_bitfield, 68000, false},
	{"bcd", kernel_run_bcd, 68000, false},
	{"calls", kernel_run_calls, 68000, false},
	{"cas", kernel_run_cas, 68020, false},
	{"bounds", kernel_run_bounds, 68020, false},
	{"digits", kernel_run_digits, 68020, false},
	{"float", kernel_run_float, 68020, true},
};

// A handler table and the code it runs: the fast tables of every model run
// the kernels compiled for it (the 68010 the 68000's), and so do the
// prefetch and cycle-exact 68020 and 68030 tables, the
// 68040/68060 cache tables in both their modes and the alternate tables of
// three models; the other tables of the 68000 and 68010 run the 68000
// kernels.
struct Table {
	VectorFamily family;
	uint32_t model;
	uint32_t kernel_cpu;
};

constexpr Table tables[] = {
	// The MMU tables, translating through the moved layout.
	{VectorFamily::Mmu, 68030, 68030},        {VectorFamily::Mmu, 68040, 68040},
	{VectorFamily::Mmu, 68060, 68060},
	{VectorFamily::CycleExact, 68000, 68000}, {VectorFamily::Prefetch, 68000, 68000},
	{VectorFamily::CycleExact, 68010, 68000}, {VectorFamily::Prefetch, 68010, 68000},
	{VectorFamily::Fast, 68000, 68000},       {VectorFamily::Fast, 68010, 68000},
	{VectorFamily::Fast, 68020, 68020},       {VectorFamily::Fast, 68030, 68030},
	{VectorFamily::Fast, 68040, 68040},       {VectorFamily::Fast, 68060, 68060},
	{VectorFamily::Prefetch, 68020, 68020},   {VectorFamily::CycleExact, 68020, 68020},
	{VectorFamily::Prefetch, 68030, 68030},   {VectorFamily::CycleExact, 68030, 68030},
	{VectorFamily::Prefetch, 68040, 68040},   {VectorFamily::CycleExact, 68040, 68040},
	{VectorFamily::Prefetch, 68060, 68060},   {VectorFamily::CycleExact, 68060, 68060},
	// The alternate fast and alternate indirect-access tables, installed by
	// the runner as a translation-cache size would select them.
	{VectorFamily::AltFast, 68000, 68000},    {VectorFamily::AltIndirect, 68000, 68000},
	{VectorFamily::AltFast, 68030, 68030},    {VectorFamily::AltIndirect, 68030, 68030},
	{VectorFamily::AltFast, 68060, 68060},    {VectorFamily::AltIndirect, 68060, 68060},
};

struct Case {
	const Kernel *kernel;
	const Table *table;
};

void PrintTo(const Case &c, std::ostream *os)
{
	*os << c.kernel->name << " for the " << c.table->kernel_cpu << " on the " << VectorRun_FamilyName(c.table->family)
	    << " " << c.table->model << " table";
}

std::vector<Case> Cases()
{
	std::vector<Case> cases;
	for (const Table &t : tables)
		for (const Kernel &k : kernels)
			if (t.kernel_cpu >= k.first_cpu)
				cases.push_back({&k, &t});
	return cases;
}

std::string CaseName(const testing::TestParamInfo<Case> &info)
{
	const Case &c = info.param;
	return std::string(c.kernel->name) + "_" + std::to_string(c.table->kernel_cpu) + "_on_" +
	       VectorRun_FamilyName(c.table->family) + "_" + std::to_string(c.table->model);
}

bool ReadImage(const std::string &path, std::vector<uint8_t> &image)
{
	FILE *f = fopen(path.c_str(), "rb");
	if (f == nullptr)
		return false;
	uint8_t buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
		image.insert(image.end(), buffer, buffer + n);
	fclose(f);
	return !image.empty();
}

uint32_t ReadLong(uint32_t address) { return Memory_GetBank(address)->lget(address); }
void WriteLong(uint32_t address, uint32_t value) { Memory_GetBank(address)->lput(address, value); }
void WriteWord(uint32_t address, uint16_t value) { Memory_GetBank(address)->wput(address, value); }

// Where the kernel's address `logical` is in memory.
bool moved = false;
uint32_t Physical(uint32_t logical) { return moved ? MovedAddress(logical) : logical; }

// The page tables of the moved layout, and translation on with 4 KB
// pages (`translate` false: the tables are there, TC leaves them unused).
// The 68030's: TIA 4 bits, TIB 8 bits below 8 ignored ones, short
// descriptors. The 68040/68060's: one root and one pointer descriptor, two
// page tables; the table search sets the used and modified bits.
void TranslateMoved(uint32_t model, bool translate)
{
	constexpr uint32_t ROOT = TABLES, POINTERS = TABLES + 0x200, PAGE_TABLE = TABLES + 0x400;
	constexpr uint32_t TABLE = 2, RESIDENT = 1;
	if (model == 68030) {
		WriteLong(ROOT, PAGE_TABLE | TABLE);
		for (uint32_t page = 0; page < PAGES; page++)
			WriteLong(PAGE_TABLE + 4 * page, MovedAddress(page * PAGE) | RESIDENT);
		mmu030_regs.crp = mmu030_regs.srp = 0x7FFF000200000000ull | ROOT;
		mmu030_regs.tt0 = mmu030_regs.tt1 = 0;
		mmu030_regs.tc = translate ? 0x80C84800 : 0;
		mmu030_rederive();
		mmu030_flush_atc_all();
	} else {
		WriteLong(ROOT, POINTERS | TABLE);
		for (uint32_t i = 0; i < PAGES / 64; i++)
			WriteLong(POINTERS + 4 * i, (PAGE_TABLE + 256 * i) | TABLE);
		for (uint32_t page = 0; page < PAGES; page++)
			WriteLong(PAGE_TABLE + 4 * page, MovedAddress(page * PAGE) | RESIDENT);
		regs.itt0 = regs.itt1 = regs.dtt0 = regs.dtt1 = 0;
		mmu_update_tt_enabled();
		regs.urp = regs.srp = ROOT;
		regs.tc = translate ? 0x8000 : 0;
		mmu_write_tc(regs.tc);
		mmu_set_super(regs.s != 0);
	}
	m68k_setpc(m68k_getpc());
}

// How a run ended
struct Ending {
	bool done = false;
	int vector = -1; // the exception the kernel took instead, -1 none
};
Ending ending;
int64_t slices_left;

// The only scheduler event: looks at the result block and the PC once a slice.
void CheckProgress()
{
	pending_count += SLICE_CYCLES * CYCINT_UNITS_PER_CPU_CYCLE;
	const uint32_t pc = m68k_getpc();
	if (ReadLong(Physical(RESULTS)) == DONE_MARK)
		ending.done = true;
	else if (pc >= TRAPS && pc < TRAPS + 512)
		ending.vector = static_cast<int>((pc - TRAPS) / 2);
	if (ending.done || ending.vector >= 0 || --slices_left <= 0)
		M68000_SetSpecial(SPCFLAG_BRK);
}

// The exception vectors and their traps, at the kernel's addresses.
void WriteVectors(uint32_t (*where)(uint32_t))
{
	for (uint32_t n = 2; n < 256; n++) {
		WriteLong(where(4 * n), TRAPS + 2 * n);
		WriteWord(where(TRAPS + 2 * n), BRA_SELF);
	}
}

// Runs an image on `table`; the results, or a failure saying how it ended.
// The MMU tables run it in the moved layout, translated unless told not
// to: at the kernel's own addresses there are only the reset vectors, the
// exception vectors and traps, and ILLEGAL in the image's place.
testing::AssertionResult RunImage(const std::vector<uint8_t> &image, const Table &table, bool fpu,
                                  std::vector<uint32_t> &results, bool translate = true)
{
	VectorRun_Begin(handler_table_matrix, table.family, table.model);
	if (fpu)
		current_cpu_config.fpu_model = table.model <= 68030 ? 68882 : table.model;
	moved = table.family == VectorFamily::Mmu;
	WriteLong(0, STACK);
	WriteLong(4, LOAD);
	WriteVectors(Physical);
	if (moved) {
		WriteVectors([](uint32_t logical) { return logical; });
		for (uint32_t i = 0; i < image.size(); i += 2)
			WriteWord(LOAD + i, ILLEGAL);
	}
	for (size_t i = 0; i < image.size(); i++) {
		const uint32_t at = Physical(LOAD + static_cast<uint32_t>(i));
		Memory_GetBank(at)->bput(at, image[i]);
	}
	m68k_cpu_reset();
	if (moved)
		TranslateMoved(table.model, translate);
	ending = Ending();
	slices_left = SLICES_MAX;
	pending_handler = CheckProgress;
	pending_count = SLICE_CYCLES * CYCINT_UNITS_PER_CPU_CYCLE;
	while (!ending.done && ending.vector < 0 && slices_left > 0)
		m68k_choose_run_loop(current_cpu_config)();
	const uint32_t pc = m68k_getpc();
	const uint32_t count = ReadLong(Physical(RESULTS + 4));
	if (ending.done && count <= RESULTS_MAX)
		for (uint32_t i = 0; i < count; i++)
			results.push_back(ReadLong(Physical(RESULTS + 8 + 4 * i)));
	VectorRun_End();
	moved = false;
	if (ending.vector >= 0)
		return testing::AssertionFailure() << "the kernel took exception vector " << ending.vector;
	if (!ending.done)
		return testing::AssertionFailure() << "the kernel did not finish within " << SLICES_MAX * SLICE_CYCLES
		                                   << " cycles (PC $" << std::hex << pc << ")";
	if (count > RESULTS_MAX)
		return testing::AssertionFailure() << "the kernel reports " << count << " results";
	return testing::AssertionSuccess();
}

// Without the cross compiler there are no images: the test skips with the
// reason (and fails under CI).
#ifdef DOVRIN_KERNEL_IMAGES
#define REQUIRE_KERNEL_IMAGES() \
	do {                        \
	} while (0)
#else
#define REQUIRE_KERNEL_IMAGES()                                                                      \
	do {                                                                                         \
		if (std::getenv("CI"))                                                               \
			FAIL() << "the m68k cross compiler (m68k-linux-gnu-gcc) was not found at configure time"; \
		GTEST_SKIP() << "the m68k cross compiler (m68k-linux-gnu-gcc) was not found at configure time: " \
		                "no kernel images";                                                  \
	} while (0)
#endif

class KernelRun : public testing::TestWithParam<Case> {};

TEST_P(KernelRun, ResultsMatchTheHost)
{
	REQUIRE_KERNEL_IMAGES();
	const Case &c = GetParam();
	if (!VectorRun_HasTable(handler_table_matrix, c.table->family, c.table->model))
		GTEST_SKIP() << "no " << VectorRun_FamilyName(c.table->family) << " " << c.table->model
		             << " handler table in this build yet";
	const std::string path = std::string(DOVRIN_BINARY_DIR) + "/tests/cpu/kernels/" + c.kernel->name + "_" +
	                         std::to_string(c.table->kernel_cpu) + ".bin";
	std::vector<uint8_t> image;
	ASSERT_TRUE(ReadImage(path, image)) << "cannot read the kernel image " << path;

	std::vector<uint32_t> expected(RESULTS_MAX);
	expected.resize(c.kernel->host(expected.data()));
	std::vector<uint32_t> results;
	ASSERT_TRUE(RunImage(image, *c.table, c.kernel->fpu, results));
	ASSERT_EQ(results.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++)
		EXPECT_EQ(results[i], expected[i]) << "result " << i;
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelRun, testing::ValuesIn(Cases()), CaseName);

// The moved layout holds only where the MMU tables translate: with the
// same page tables in memory and translation off, the CPU finds ILLEGAL
// where the kernel would be.
TEST(KernelMovedLayout, StopsAtOnceWithoutTheTranslation)
{
	REQUIRE_KERNEL_IMAGES();
	for (const Table &t : tables) {
		if (t.family != VectorFamily::Mmu)
			continue;
		SCOPED_TRACE(t.model);
		std::vector<uint8_t> image;
		ASSERT_TRUE(ReadImage(std::string(DOVRIN_BINARY_DIR) + "/tests/cpu/kernels/arith_" +
		                          std::to_string(t.kernel_cpu) + ".bin",
		                      image));
		std::vector<uint32_t> results;
		EXPECT_FALSE(RunImage(image, t, false, results, false));
		EXPECT_EQ(ending.vector, ILLEGAL_VECTOR);
		EXPECT_TRUE(results.empty());
	}
}

// A second opinion on the 68020+ kernels: Debian's user-mode emulator runs
// each one built as a static Linux program (crt_linux.S, which writes the
// results to standard output) at the kernel's CPU, and its results must be
// the host's too. Where it and the instruction semantics disagree, or it
// cannot run a kernel's instructions at all, the kernel is listed here with
// the reason and left out; every other kernel and CPU agrees. The
// floating-point kernel is not among them: that emulator computes in the
// FPU's extended precision, Dovrin (and the host) in doubles.
struct OracleGap {
	const char *kernel;
	const char *reason;
};
constexpr OracleGap oracle_gaps[] = {
	// Every CPU model of it takes CMP2 and CHK2 as illegal instructions.
	{"bounds", "CMP2 and CHK2 are illegal instructions there"},
	// It stops with a segmentation fault at the first PACK or UNPK, in the
	// register and in the memory forms.
	{"digits", "PACK and UNPK stop it with a segmentation fault"},
};

struct OracleCase {
	const Kernel *kernel;
	uint32_t cpu;
};

void PrintTo(const OracleCase &c, std::ostream *os) { *os << c.kernel->name << " for the " << c.cpu; }

std::vector<OracleCase> OracleCases()
{
	std::vector<OracleCase> cases;
	for (uint32_t cpu : {68020u, 68030u, 68040u, 68060u})
		for (const Kernel &k : kernels) {
			bool gap = k.fpu;
			for (const OracleGap &g : oracle_gaps)
				gap = gap || std::string(g.kernel) == k.name;
			if (!gap)
				cases.push_back({&k, cpu});
		}
	return cases;
}

class KernelOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(KernelOracle, UserModeEmulatorAgreesWithTheHost)
{
#if !defined(DOVRIN_KERNEL_IMAGES) || !defined(DOVRIN_QEMU_M68K)
	if (std::getenv("CI"))
		FAIL() << "the m68k cross compiler or qemu-m68k (qemu-user) was not found at configure time";
	GTEST_SKIP() << "the m68k cross compiler or qemu-m68k (qemu-user) was not found at configure time";
#else
	const OracleCase &c = GetParam();
	const std::string program = std::string(DOVRIN_BINARY_DIR) + "/tests/cpu/kernels/" + c.kernel->name + "_" +
	                            std::to_string(c.cpu) + "_linux";
	const std::string errors = TestData_ScratchDir("qemu") + "/err.txt";
	const Command command{.args = {DOVRIN_QEMU_M68K, "-cpu", "m" + std::to_string(c.cpu), program}, .err = errors};
	std::string output;
	ASSERT_EQ(Command_Read(command, &output), 0) << Command_Text(command) << "\n" << TestData_ReadText(errors);
	const std::vector<uint8_t> bytes(output.begin(), output.end());

	std::vector<uint32_t> expected(RESULTS_MAX);
	expected.resize(c.kernel->host(expected.data()));
	ASSERT_EQ(bytes.size(), 4 * expected.size()) << Command_Text(command);
	for (size_t i = 0; i < expected.size(); i++) {
		const uint32_t got = static_cast<uint32_t>(bytes[4 * i]) << 24 | bytes[4 * i + 1] << 16 |
		                     bytes[4 * i + 2] << 8 | bytes[4 * i + 3];
		EXPECT_EQ(got, expected[i]) << "result " << i;
	}
#endif
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelOracle, testing::ValuesIn(OracleCases()),
                         [](const testing::TestParamInfo<OracleCase> &info) {
	                         return std::string(info.param.kernel->name) + "_" + std::to_string(info.param.cpu);
                         });

} // namespace
