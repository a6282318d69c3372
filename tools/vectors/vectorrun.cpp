#include "vectorrun.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "configuration.h"
#include "cycint.h"
#include "cycles.h"
#include "m68000.h"
#include "memory.h"
#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/instrdef.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"

namespace {

constexpr uint32_t ADDRESS_MASK = 0xFFFFFF; // the 68000's 24 address lines
constexpr uint32_t UNITS_PER_CYCLE = 256;
constexpr int REPORT_LINES_MAX = 8;
constexpr int32_t PENDING_COUNT_START = 1 << 30; // scheduler units: far more than one instruction takes

// Bus access kinds as the recording numbers them
constexpr uint8_t BUS_WRITE = VECTOR_BUS_WRITE;
constexpr uint8_t BUS_READ = VECTOR_BUS_READ;

// One bus access: the word address (bit 0 cleared for bytes), the strobes,
// the data on the strobed lanes and the cycle it started at, counted from
// the start of the instruction.
struct BusAccess {
	uint8_t kind;
	uint32_t address;
	uint32_t data;
	uint8_t uds, lds;
	uint32_t cycle;
};

// What VectorRun_Begin takes over and VectorRun_End gives back
struct SavedMachine {
	std::vector<MemoryBank *> map;
	std::vector<uint8_t> timing, cacheable;
	std::vector<cpuop_func> handlers;
	std::vector<OpcodeInfo> info;
	CpuConfig config;
	CpuRegFile cpu;
	CpuCondCodes flags;
	uint8_t ce_active;
	int table_level, table_mode;
	uint32_t interrupts;
	int32_t cycint_count;
	CycIntHandler cycint_handler;
	int exception_debug_mask;
};

struct Runner {
	std::vector<uint8_t> ram;      // the 24-bit space, with padding past its end
	std::vector<uint32_t> touched; // word addresses a test set or wrote
	std::vector<BusAccess> bus;    // accesses of the running instruction
	bool recording = false;
	int64_t start_clock = 0;
	SavedMachine saved;
};

std::unique_ptr<Runner> runner;

uint8_t *Ram(uint32_t address) { return runner->ram.data() + (address & ADDRESS_MASK); }

// Cycles since the instruction started: what the core charged to the clock
// (exception processing hands its time over on the way) plus the
// cycle-exact counter.
uint32_t ElapsedCycles()
{
	const int64_t charged = GlobalCpuClock - runner->start_clock;
	return static_cast<uint32_t>(charged + ce_cycle_counter / UNITS_PER_CYCLE);
}

void Record(uint8_t kind, uint32_t address, uint32_t value, int bytes)
{
	Runner &r = *runner;
	if (kind == BUS_WRITE)
		r.touched.push_back(address & ADDRESS_MASK & ~1u);
	if (!r.recording)
		return;
	BusAccess a;
	a.kind = kind;
	a.cycle = ElapsedCycles();
	if (bytes == 1) {
		// A byte travels on the upper lane at an even address, the lower at an odd one.
		const bool odd = address & 1;
		a.address = address & ADDRESS_MASK & ~1u;
		a.uds = !odd;
		a.lds = odd;
		a.data = odd ? (value & 0xFF) : (value & 0xFF) << 8;
	} else {
		// A word keeps its address as given: an odd one is a fault of the core.
		a.address = address & ADDRESS_MASK;
		a.uds = a.lds = 1;
		a.data = value & 0xFFFF;
	}
	r.bus.push_back(a);
}

// The recording RAM bank. A long access is two word accesses, high word first.
uint32_t RamWget(uint32_t a)
{
	const uint32_t v = Memory_LoadBE16(Ram(a));
	Record(BUS_READ, a, v, 2);
	return v;
}
uint32_t RamBget(uint32_t a)
{
	const uint32_t v = *Ram(a);
	Record(BUS_READ, a, v, 1);
	return v;
}
uint32_t RamLget(uint32_t a) { return RamWget(a) << 16 | RamWget(a + 2); }
void RamWput(uint32_t a, uint32_t v)
{
	Record(BUS_WRITE, a, v, 2);
	Memory_StoreBE16(Ram(a), v);
}
void RamBput(uint32_t a, uint32_t v)
{
	Record(BUS_WRITE, a, v, 1);
	*Ram(a) = static_cast<uint8_t>(v);
}
void RamLput(uint32_t a, uint32_t v)
{
	RamWput(a, v >> 16);
	RamWput(a + 2, v & 0xFFFF);
}
uint8_t *RamXlate(uint32_t a) { return Ram(a); }
bool RamCheck(uint32_t, uint32_t) { return true; }

MemoryBank ram_bank = {RamLget, RamWget, RamBget, RamLput, RamWput,      RamBput, RamXlate, RamCheck, nullptr,
                       "vram",  "Vector RAM", RamLget, RamWget, BANK_RAM, ADDRESS_MASK, 0, 0};

void SaveMachine(SavedMachine &s)
{
	s.map.assign(MemoryBankMap, MemoryBankMap + MEMORY_BANKS);
	s.timing.assign(BankTimingClass, BankTimingClass + MEMORY_BANKS);
	s.cacheable.assign(BankCacheable, BankCacheable + MEMORY_BANKS);
	s.handlers.assign(opcode_handler_table, opcode_handler_table + 65536);
	s.info.assign(opcode_info_table, opcode_info_table + 65536);
	s.config = current_cpu_config;
	s.cpu = regs;
	s.flags = regflags;
	s.ce_active = ce_table_active;
	s.table_level = handler_table_level;
	s.table_mode = handler_table_mode;
	s.interrupts = pending_interrupts;
	s.cycint_count = pending_count;
	s.cycint_handler = pending_handler;
	s.exception_debug_mask = Config.Log.nExceptionDebugMask;
}

void RestoreMachine(const SavedMachine &s)
{
	std::copy(s.map.begin(), s.map.end(), MemoryBankMap);
	std::copy(s.timing.begin(), s.timing.end(), BankTimingClass);
	std::copy(s.cacheable.begin(), s.cacheable.end(), BankCacheable);
	std::copy(s.handlers.begin(), s.handlers.end(), opcode_handler_table);
	std::copy(s.info.begin(), s.info.end(), opcode_info_table);
	current_cpu_config = s.config;
	regs = s.cpu;
	regflags = s.flags;
	ce_table_active = s.ce_active;
	handler_table_level = s.table_level;
	handler_table_mode = s.table_mode;
	pending_interrupts = s.interrupts;
	pending_count = s.cycint_count;
	pending_handler = s.cycint_handler;
	Config.Log.nExceptionDebugMask = s.exception_debug_mask;
	m68k_select_access_funcs();
}

// The cycle-exact 68000 at real speed (internal cycles charged)
CpuConfig CycleExact68000()
{
	CpuConfig c{};
	c.cpu_model = 68000;
	c.cpu_level = 0;
	c.cycle_exact = 1;
	c.memory_cycle_exact = 1;
	c.prefetch = 1;
	c.address_24bit = 1;
	c.speed = 0;
	c.clock_multiplier = 512;
	return c;
}

// Zeroes what the previous test set or wrote, so memory no test lists reads 0.
void ClearTouchedRam()
{
	for (uint32_t address : runner->touched)
		Memory_StoreBE16(Ram(address), 0);
	runner->touched.clear();
}

void LoadState(const VectorTest &test)
{
	const VectorState &s = test.initial;
	ClearTouchedRam();
	for (const VectorRamWord &w : s.ram) {
		Memory_StoreBE16(Ram(w.address), w.value);
		runner->touched.push_back(w.address & ADDRESS_MASK & ~1u);
	}
	for (int i = 0; i < 8; i++)
		m68k_dreg(i) = s.d[i];
	for (int i = 0; i < 7; i++)
		m68k_areg(i) = s.a[i];
	regs.usp = s.usp;
	regs.isp = s.ssp;
	regs.msp = 0;
	regs.sr = static_cast<uint16_t>(s.sr);
	m68k_unpack_sr(); // A7 from SSP or USP by the S bit
	regs.pc = regs.instr_pc = s.pc - 4;
	regs.pc_host = regs.pc_host_base = nullptr;
	regs.ir = static_cast<uint16_t>(s.prefetch[0]);
	regs.irc = static_cast<uint16_t>(s.prefetch[1]);
	regs.opcode = regs.ir;
	regs.vbr = 0;
	regs.stopped = 0;
	regs.halted = 0;
	regs.exception_number = 0;
	regs.SpecialFlags = 0;
	regs.data_bus = 0;
	regs.fast_fetch_count = 0;
	regs.ipl_sampled = regs.ipl = Glue_InterruptLevel();
	AddressErrorInfo = {};
	exception_stacking = 0;
	bus_error_pc_offset = 0;
	ce_cycle_counter = 0;
	ce_accumulated_units = 0;
	// Exception processing charges the scheduler on the way; with no event
	// selected the count only has to stay far from overflowing.
	pending_count = PENDING_COUNT_START;
}

// One instruction as the cycle-exact 68000 run loop executes it: the
// handler of the opcode in IR inside the fault recovery point, and the bus
// error exception when a fault unwinds to it. The trace exception and
// interrupts that the loop would take next are not part of the instruction.
void RunOneInstruction()
{
	const uint32_t opcode = regs.ir;
	regs.opcode = opcode;
	regs.instr_pc = regs.pc;
	ce_cycle_counter = 0;
	const int depth = mmu_try_depth();
	mmu_try_push();
	try {
		opcode_handler_table[opcode](opcode);
	} catch (const CpuFault &fault) {
		while (mmu_try_depth() > depth + 1)
			mmu_try_pop();
		mmu_try_fault_value = fault.value;
		m68k_bus_error_exception();
	}
	while (mmu_try_depth() > depth)
		mmu_try_pop();
}

// Collects the differences of one test, a bounded number of lines.
class Report {
public:
	explicit Report(std::string &out) : out_(out) { out_.clear(); }
	[[gnu::format(printf, 2, 3)]] void Add(const char *format, ...)
	{
		if (++count_ > REPORT_LINES_MAX)
			return;
		char line[256];
		va_list args;
		va_start(args, format);
		vsnprintf(line, sizeof(line), format, args);
		va_end(args);
		out_ += line;
		out_ += '\n';
	}
	bool Clean() const { return count_ == 0; }

private:
	std::string &out_;
	int count_ = 0;
};

void CompareValue(Report &report, const char *name, uint32_t got, uint32_t expected)
{
	if (got != expected)
		report.Add("%s = $%08X, expected $%08X", name, got, expected);
}

void CompareRegisters(Report &report, const VectorState &f)
{
	static constexpr const char *dnames[8] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
	static constexpr const char *anames[7] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6"};
	for (int i = 0; i < 8; i++)
		CompareValue(report, dnames[i], m68k_dreg(i), f.d[i]);
	for (int i = 0; i < 7; i++)
		CompareValue(report, anames[i], m68k_areg(i), f.a[i]);
	CompareValue(report, "USP", regs.s ? regs.usp : m68k_areg(7), f.usp);
	CompareValue(report, "SSP", regs.s ? m68k_areg(7) : regs.isp, f.ssp);
	m68k_compose_sr();
	CompareValue(report, "SR", regs.sr, f.sr & 0xFFFF);
	CompareValue(report, "PC + 4", regs.pc + 4, f.pc);
	CompareValue(report, "IR", regs.ir, f.prefetch[0] & 0xFFFF);
	CompareValue(report, "IRC", regs.irc, f.prefetch[1] & 0xFFFF);
}

void CompareRam(Report &report, const VectorState &f)
{
	for (const VectorRamWord &w : f.ram) {
		const uint32_t got = Memory_LoadBE16(Ram(w.address));
		if (got != w.value)
			report.Add("RAM $%06X = $%04X, expected $%04X", w.address & ADDRESS_MASK, got, w.value);
	}
}

// The recording's accesses with their start cycles; idle and address-error
// cycles only advance the time.
std::vector<BusAccess> ExpectedBus(const VectorTest &test)
{
	std::vector<BusAccess> list;
	uint32_t cycle = 0;
	for (const VectorBusCycle &c : test.bus) {
		if (c.kind == VECTOR_BUS_WRITE || c.kind == VECTOR_BUS_READ || c.kind == VECTOR_BUS_RMW)
			list.push_back({c.kind, c.address & ADDRESS_MASK, c.data & 0xFFFF, static_cast<uint8_t>(c.uds != 0),
			                static_cast<uint8_t>(c.lds != 0), cycle});
		cycle += c.clocks;
	}
	return list;
}

std::string Describe(const BusAccess &a)
{
	const char *kind = a.kind == BUS_WRITE ? "write" : a.kind == BUS_READ ? "read" : "read-modify-write";
	const char *lanes = a.uds && a.lds ? "word" : a.uds ? "upper byte" : "lower byte";
	char text[96];
	snprintf(text, sizeof(text), "%s %s $%06X = $%04X at cycle %u", kind, lanes, a.address, a.data, a.cycle);
	return text;
}

bool SameAccess(const BusAccess &a, const BusAccess &b)
{
	return a.kind == b.kind && a.address == b.address && a.data == b.data && a.uds == b.uds && a.lds == b.lds &&
	       a.cycle == b.cycle;
}

void CompareBus(Report &report, const VectorTest &test)
{
	const std::vector<BusAccess> expected = ExpectedBus(test);
	const std::vector<BusAccess> &got = runner->bus;
	const size_t common = std::min(expected.size(), got.size());
	for (size_t i = 0; i < common; i++) {
		if (!SameAccess(got[i], expected[i])) {
			report.Add("bus access %zu: %s, expected %s", i + 1, Describe(got[i]).c_str(),
			           Describe(expected[i]).c_str());
			return;
		}
	}
	if (got.size() > common)
		report.Add("bus: %zu accesses, expected %zu; the first extra one: %s", got.size(), expected.size(),
		           Describe(got[common]).c_str());
	else if (expected.size() > common)
		report.Add("bus: %zu accesses, expected %zu; the first missing one: %s", got.size(), expected.size(),
		           Describe(expected[common]).c_str());
}

// Wildcard match: '*' any run of characters, '?' any one character.
bool Matches(std::string_view pattern, std::string_view text)
{
	size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
	while (t < text.size()) {
		if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
			p++;
			t++;
		} else if (p < pattern.size() && pattern[p] == '*') {
			star = p++;
			resume = t;
		} else if (star != std::string_view::npos) {
			p = star + 1;
			t = ++resume;
		} else {
			return false;
		}
	}
	while (p < pattern.size() && pattern[p] == '*')
		p++;
	return p == pattern.size();
}

} // namespace

// The list itself is in disagreements.cpp.
extern const VectorDisagreement vector_disagreements[];

bool VectorRun_HasTable(HandlerTableMatrix &matrix)
{
	return matrix[CPU_LEVEL_68000 * HANDLER_MODES + HANDLER_MODE_CYCLE_EXACT] != nullptr;
}

void VectorRun_Begin(HandlerTableMatrix &matrix)
{
	if (runner)
		VectorRun_End();
	runner = std::make_unique<Runner>();
	Runner &r = *runner;
	SaveMachine(r.saved);
	r.ram.assign(ATARI_MEMORY_SIZE + MEMORY_PADDING, 0);
	ram_bank.host_base = r.ram.data();
	for (int i = 0; i < MEMORY_BANKS; i++) {
		MemoryBankMap[i] = &ram_bank;
		BankTimingClass[i] = 0; // fixed 4-cycle accesses: the bus never waits
		BankCacheable[i] = 0;
	}

	current_cpu_config = CycleExact68000();
	regs.cycleunit = static_cast<int32_t>(UNITS_PER_CYCLE);
	if (decoded_instruction_table == nullptr) {
		readcpu_build_table();
		readcpu_merge_table();
	}
	m68k_select_handlers_from(matrix);
	m68k_select_access_funcs();

	// No interrupt source and no scheduler event: nothing but the instruction runs.
	pending_interrupts = 0;
	pending_handler = nullptr;
	pending_count = PENDING_COUNT_START;
	Config.Log.nExceptionDebugMask = 0;
}

void VectorRun_End()
{
	if (!runner)
		return;
	RestoreMachine(runner->saved);
	ram_bank.host_base = nullptr;
	runner.reset();
}

bool VectorRun_Test(const VectorTest &test, std::string &report_text)
{
	Runner &r = *runner;
	LoadState(test);
	r.bus.clear();
	r.start_clock = GlobalCpuClock;
	r.recording = true;
	RunOneInstruction();
	r.recording = false;
	const uint32_t cycles = ElapsedCycles();

	Report report(report_text);
	CompareRegisters(report, test.final);
	CompareRam(report, test.final);
	if (cycles != test.cycles)
		report.Add("%u cycles, expected %u", cycles, test.cycles);
	CompareBus(report, test);
	return report.Clean();
}

const VectorDisagreement *VectorRun_FindDisagreement(std::string_view file, std::string_view test)
{
	for (const VectorDisagreement *d = vector_disagreements; d->file != nullptr; d++)
		if (file == d->file && Matches(d->test, test))
			return d;
	return nullptr;
}

VectorFileResult VectorRun_File(const std::string &path)
{
	VectorFileResult result;
	result.name = std::filesystem::path(path).filename().string();
	std::vector<VectorTest> tests;
	if (!VectorFile_Read(path, tests, result.error)) {
		result.failed = 1;
		return result;
	}
	std::string report;
	for (const VectorTest &test : tests) {
		if (VectorRun_Test(test, report)) {
			result.passed++;
			continue;
		}
		result.failed++;
		if (VectorRun_FindDisagreement(result.name, test.name) != nullptr)
			result.listed++;
		else if (result.first_failure.empty())
			result.first_failure = test.name + ":\n" + report;
	}
	return result;
}

bool VectorRun_ListFolder(const std::string &folder, std::vector<std::string> &paths, std::string &error)
{
	namespace fs = std::filesystem;
	paths.clear();
	std::error_code ec;
	fs::directory_iterator it(folder, ec);
	if (ec) {
		error = "cannot read the folder " + folder + ": " + ec.message();
		return false;
	}
	for (const fs::directory_entry &entry : it) {
		const std::string name = entry.path().filename().string();
		if (name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0 && !entry.is_directory(ec))
			paths.push_back(entry.path().string());
	}
	std::sort(paths.begin(), paths.end());
	return true;
}
