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
#include "cpu/caches.h"
#include "cpu/cpustart.h"
#include "cpu/cebus.h"
#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/instrdef.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/mmu040.h"
#include "cpu/mmuop.h"
#include "cpu/mmu/restart030.h"
#include "cpu/runloop.h"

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
	Mmu030RegisterCopies mmu030; // what PMOVE without an MMU model reads and writes
	Mmu030RegisterCopies mmu030_live; // the 68030 MMU's registers (the MMU family turns it on)
	Mmu030Derived mmu030_derived;
};

struct Runner {
	VectorFamily family = VectorFamily::CycleExact;
	uint32_t cpu_model = 68000;
	std::vector<uint8_t> ram;      // the 24-bit space, with padding past its end
	std::vector<uint8_t> background; // what RAM returns to between tests; empty: zeros
	std::vector<uint32_t> touched; // word addresses a test set or wrote
	std::vector<BusAccess> bus;    // accesses of the running instruction
	bool recording = false;
	int64_t start_clock = 0;
	VectorTranslation translation; // the translation registers each test starts with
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
	// Outside the cycle-exact mode the counter only mirrors charged time.
	if (runner->family != VectorFamily::CycleExact)
		return static_cast<uint32_t>(charged);
	return static_cast<uint32_t>(charged + ce_cycle_counter / UNITS_PER_CYCLE);
}

uint32_t RoundUp4(uint32_t cycles) { return (cycles + 3) & ~3u; }

void Record(uint8_t kind, uint32_t address, uint32_t value, int bytes)
{
	Runner &r = *runner;
	// Every word the written bytes reach: a word written at an odd address
	// (the fast mode makes such accesses) reaches into the next word too,
	// which the next test must find cleared.
	if (kind == BUS_WRITE) {
		r.touched.push_back(address & ADDRESS_MASK & ~1u);
		if (bytes == 2 && (address & 1))
			r.touched.push_back((address + 1) & ADDRESS_MASK & ~1u);
	}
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
	s.mmu030 = mmu030_copies;
	s.mmu030_live = mmu030_regs;
	s.mmu030_derived = mmu030_state;
}

void RestoreMachine(const SavedMachine &s)
{
	std::copy(s.map.begin(), s.map.end(), MemoryBankMap);
	std::copy(s.timing.begin(), s.timing.end(), BankTimingClass);
	std::copy(s.cacheable.begin(), s.cacheable.end(), BankCacheable);
	Memory_UpdateWindow();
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
	mmu030_copies = s.mmu030;
	mmu030_regs = s.mmu030_live;
	mmu030_state = s.mmu030_derived;
	mmu030_flush_atc_all();
	m68k_select_access_funcs();
}

// Puts back what the previous test set or wrote, so memory no test lists
// reads 0, or the background's bytes when one is set.
void ClearTouchedRam()
{
	const std::vector<uint8_t> &background = runner->background;
	for (uint32_t address : runner->touched)
		Memory_StoreBE16(Ram(address), address < background.size() ? Memory_LoadBE16(&background[address]) : 0);
	runner->touched.clear();
}

// The 68020 and 68030 prefetch and cycle-exact tables run from the
// prefetch buffer.
bool BufferedPrefetch()
{
	return !VectorRun_FastLike(runner->family) && (runner->cpu_model == 68020 || runner->cpu_model == 68030);
}

// The 68040 and 68060 prefetch and cycle-exact tables read the whole
// instruction from memory through the instruction cache.
bool CacheStream()
{
	const bool cache_mode = runner->family == VectorFamily::Prefetch || runner->family == VectorFamily::CycleExact;
	return (cache_mode || runner->family == VectorFamily::Mmu) && runner->cpu_model >= 68040;
}

// The MMU family starts each instruction with the translation the runner
// was given (none by default) and the ATCs empty, in the privilege of SR.
void ResetMmu()
{
	const VectorTranslation &t = runner->translation;
	regs.itt0 = t.itt0;
	regs.itt1 = t.itt1;
	regs.dtt0 = t.dtt0;
	regs.dtt1 = t.dtt1;
	regs.urp = t.urp;
	regs.srp = t.srp;
	mmu_update_tt_enabled();
	mmu_reset();
	mmu_write_tc(t.tc);
	mmu_set_super(regs.s != 0);
	mmu040.movem_continue = mmu040.movem_resume = 0;
	mmu040_restartable = 1;
	MmuRegisterFixup[0].reg = MmuRegisterFixup[1].reg = -1;
}

// Whether A7 is the master stack pointer: S and M set on a 68020-68040 (the
// 68060 has one supervisor stack).
bool MasterState() { return runner->cpu_model >= 68020 && runner->cpu_model != 68060 && regs.s && regs.m; }

// The pipeline as the 68020/68030 prefetch run loop leaves it before an
// instruction: nothing held over from the previous test (the holding
// longs, a cache a previous instruction turned on), the buffer filled from
// the PC and IRC the opcode.
void FillPrefetchBuffer()
{
	regs.cacr = 0;
	for (ICache020Entry &entry : icache020)
		entry.valid = 0;
	for (Cache030Line &line : icache030)
		line.Invalidate();
	for (Cache030Line &line : dcache030)
		line.Invalidate();
	m68k_restore_handler_state();
	m68k_refill_prefetch();
	regs.ir = regs.irc;
}

// The 68030 MMU on with the runner's tables, or every address its own: 4 KB
// pages (so accesses can cross a page), the search ended at the root
// pointers by an early page descriptor at physical 0; the ATC empty.
void Translate030()
{
	const VectorTranslation &t = runner->translation;
	mmu030_regs = {};
	if (t.tc030 != 0) {
		mmu030_regs.crp = t.crp030;
		mmu030_regs.srp = t.srp030;
		mmu030_regs.tc = t.tc030;
	} else {
		mmu030_regs.crp = mmu030_regs.srp = 0x7FFF000100000000ull;
		mmu030_regs.tc = 0x80C0F500; // E, PS 12, IS 0, TIA 15, TIB 5
	}
	mmu030_rederive();
	mmu030_flush_atc_all();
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
	regs.msp = s.msp;
	regs.sr = static_cast<uint16_t>(s.sr);
	m68k_unpack_sr(); // A7 from SSP or USP by the S bit
	if (MasterState())
		m68k_areg(7) = regs.msp;
	regs.pc = regs.instr_pc = s.pc - 4;
	regs.pc_host = regs.pc_host_base = nullptr;
	if (VectorRun_FastLike(runner->family) || BufferedPrefetch() || CacheStream()) {
		// The fast mode has no prefetch pipeline: it reads the opcode and
		// the word after it from memory at the PC, through the host pointer;
		// the 68020/68030 buffer is filled from there.
		Memory_StoreBE16(Ram(s.pc - 4), static_cast<uint16_t>(s.prefetch[0]));
		Memory_StoreBE16(Ram(s.pc - 2), static_cast<uint16_t>(s.prefetch[1]));
		runner->touched.push_back((s.pc - 4) & ADDRESS_MASK);
		runner->touched.push_back((s.pc - 2) & ADDRESS_MASK);
		m68k_setpc(s.pc - 4);
	}
	regs.ir = static_cast<uint16_t>(s.prefetch[0]);
	regs.irc = static_cast<uint16_t>(s.prefetch[1]);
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
	if (BufferedPrefetch())
		FillPrefetchBuffer();
	if (CacheStream()) {
		// Nothing held over from the previous test: the cache off and empty,
		// the line read with it off dropped.
		regs.cacr = 0;
		m68k_flush_caches(0);
	}
	regs.opcode = regs.ir;
	const VectorTranslation &t = runner->translation;
	if (t.sfc >= 0)
		regs.sfc = static_cast<uint32_t>(t.sfc);
	if (t.dfc >= 0)
		regs.dfc = static_cast<uint32_t>(t.dfc);
	if (runner->family == VectorFamily::Mmu) {
		if (runner->cpu_model == 68030)
			Translate030();
		else
			ResetMmu();
	} else if (t.urp != 0 || t.srp != 0) {
		regs.urp = t.urp;
		regs.srp = t.srp;
		regs.tc = t.tc;
		regs.itt0 = t.itt0;
		regs.itt1 = t.itt1;
		regs.dtt0 = t.dtt0;
		regs.dtt1 = t.dtt1;
	}
}

// One instruction as the cycle-exact 68000 run loop executes it: the
// handler of the opcode in IR inside the fault recovery point, and the bus
// error exception when a fault unwinds to it. The trace exception and
// interrupts that the loop would take next are not part of the instruction.
// The prefetch family's count is charged as its run loop charges a single
// instruction: the count plus the extra cycles, rounded up to 4 (exception
// processing has charged its own time on the way).
// The fast family fetches the opcode at the PC as its run loop does.
void RunOneInstruction()
{
	const bool fast = VectorRun_FastLike(runner->family);
	regs.instr_pc = m68k_getpc();
	const uint32_t opcode = fast ? static_cast<uint32_t>(x_fetch_word(0)) : regs.ir;
	regs.opcode = opcode;
	ce_cycle_counter = 0;
	extra_instruction_cycles = 0;
	if (runner->family == VectorFamily::Mmu && runner->cpu_model == 68030) {
		// The 68030 MMU loop's state before a new instruction.
		mmu030_new_instruction();
		mmu030_frame_opcode = static_cast<int32_t>(opcode);
		mmu030_log_index = 0;
	}
	const int depth = mmu_try_depth();
	const uint32_t nzvc = regflags.nzvc, x = regflags.x;
	mmu_try_push();
	try {
		const uint32_t value = opcode_handler_table[opcode](opcode);
		MmuRegisterFixup[0].reg = MmuRegisterFixup[1].reg = -1;
		if (runner->family == VectorFamily::Prefetch)
			GlobalCpuClock += RoundUp4(value / UNITS_PER_CYCLE + static_cast<uint32_t>(extra_instruction_cycles));
	} catch (const CpuFault &fault) {
		while (mmu_try_depth() > depth + 1)
			mmu_try_pop();
		mmu_try_fault_value = fault.value;
		if (runner->family == VectorFamily::Mmu) {
			// The 68040 keeps a complete instruction and one fix-up pair.
			const bool mmu040 = runner->cpu_model == 68040;
			m68k_mmu_undo_instruction(nzvc, x, !mmu040 || mmu040_restartable, mmu040 ? 1 : 2);
			m68k_take_exception(fault.value);
		} else {
			m68k_bus_error_exception();
		}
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

// An address register that differs by exactly one operand step (1, 2 or 4,
// either way) counts apart from other address register differences.
uint32_t AddressDifference(uint32_t got, uint32_t expected)
{
	if (got == expected)
		return 0;
	const uint32_t up = got - expected, down = expected - got;
	const bool step = up == 1 || up == 2 || up == 4 || down == 1 || down == 2 || down == 4;
	return step ? VECTOR_DIFF_AREG_STEP : VECTOR_DIFF_AREG;
}

// The PC and the pipeline; the fast family has no pipeline to compare.
uint32_t CompareRegisters(Report &report, const VectorState &f, bool pipeline)
{
	static constexpr const char *dnames[8] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
	static constexpr const char *anames[7] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6"};
	uint32_t diff = 0;
	for (int i = 0; i < 8; i++) {
		CompareValue(report, dnames[i], m68k_dreg(i), f.d[i]);
		if (m68k_dreg(i) != f.d[i])
			diff |= VECTOR_DIFF_DREG;
	}
	for (int i = 0; i < 7; i++) {
		CompareValue(report, anames[i], m68k_areg(i), f.a[i]);
		diff |= AddressDifference(m68k_areg(i), f.a[i]);
	}
	const uint32_t usp = regs.s ? regs.usp : m68k_areg(7);
	const uint32_t ssp = regs.s ? m68k_areg(7) : regs.isp;
	CompareValue(report, "USP", usp, f.usp);
	CompareValue(report, "SSP", ssp, f.ssp);
	if (usp != f.usp || ssp != f.ssp)
		diff |= VECTOR_DIFF_A7;
	m68k_compose_sr();
	CompareValue(report, "SR", regs.sr, f.sr & 0xFFFF);
	if (regs.sr != (f.sr & 0xFFFF))
		diff |= ((regs.sr ^ f.sr) & 0xFFF0) == 0 ? VECTOR_DIFF_SR_FLAGS : VECTOR_DIFF_SR;
	const uint32_t pc = m68k_getpc();
	CompareValue(report, "PC + 4", pc + 4, f.pc);
	if (pc + 4 != f.pc)
		diff |= VECTOR_DIFF_PC;
	if (!pipeline)
		return diff;
	CompareValue(report, "IR", regs.ir, f.prefetch[0] & 0xFFFF);
	CompareValue(report, "IRC", regs.irc, f.prefetch[1] & 0xFFFF);
	if (regs.ir != (f.prefetch[0] & 0xFFFF) || regs.irc != (f.prefetch[1] & 0xFFFF))
		diff |= VECTOR_DIFF_PREFETCH;
	return diff;
}

// How a stacked word differs: by exactly 2 or 4 (the low word of a stacked
// PC), only in the function code (bits 0-2 of the access word of an
// address-error frame), only in the flags (bits 0-3 of a stacked SR), or
// otherwise (`other`).
uint32_t WordDifference(uint32_t got, uint32_t expected, uint32_t other)
{
	if (got == expected)
		return 0;
	// The two kinds differ by 1 (data against program space, in either mode)
	// and by 2, so a difference of 2 counts as a PC's.
	const bool flags_only = ((got ^ expected) & ~0xFu) == 0;
	if (((got - expected) & 0xFFFF) == 2 || ((expected - got) & 0xFFFF) == 2)
		return flags_only ? VECTOR_DIFF_WORD_PC2_OR_CCR : VECTOR_DIFF_WORD_PC2;
	if (((got - expected) & 0xFFFF) == 4 || ((expected - got) & 0xFFFF) == 4)
		return flags_only ? VECTOR_DIFF_WORD_PC4_OR_CCR : VECTOR_DIFF_WORD_PC4;
	if (((got ^ expected) & ~7u) == 0)
		return VECTOR_DIFF_WORD_FC;
	if (((got ^ expected) & ~0xFu) == 0)
		return VECTOR_DIFF_WORD_CCR;
	return other;
}

uint32_t CompareRam(Report &report, const VectorState &f)
{
	uint32_t diff = 0;
	for (const VectorRamWord &w : f.ram) {
		const uint32_t got = Memory_LoadBE16(Ram(w.address));
		if (got != w.value) {
			report.Add("RAM $%06X = $%04X, expected $%04X", w.address & ADDRESS_MASK, got, w.value);
			diff |= WordDifference(got, w.value, VECTOR_DIFF_RAM);
		}
	}
	return diff;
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
	       (a.cycle == b.cycle || runner->family == VectorFamily::Prefetch);
}

// The prefetch family's accesses against the recording's as a set: each
// recorded access is paired with the first unpaired one of the same kind,
// address and strobes, whose data must be alike (a written word may differ
// as WordDifference tells). BUS_ORDER with those word kinds, or BUS when the
// accesses themselves differ.
uint32_t ReorderedDifference(const std::vector<BusAccess> &got, const std::vector<BusAccess> &expected)
{
	if (got.size() != expected.size())
		return VECTOR_DIFF_BUS;
	std::vector<bool> paired(got.size(), false);
	uint32_t diff = VECTOR_DIFF_BUS_ORDER;
	for (const BusAccess &e : expected) {
		size_t i = 0;
		while (i < got.size() && (paired[i] || got[i].kind != e.kind || got[i].address != e.address ||
		                          got[i].uds != e.uds || got[i].lds != e.lds))
			i++;
		if (i == got.size())
			return VECTOR_DIFF_BUS;
		paired[i] = true;
		if (got[i].data != e.data)
			diff |= e.kind == BUS_WRITE ? WordDifference(got[i].data, e.data, VECTOR_DIFF_BUS) : VECTOR_DIFF_BUS;
	}
	return (diff & VECTOR_DIFF_BUS) ? VECTOR_DIFF_BUS : diff;
}

// The bus difference: none; accesses alike but starting at most 4 cycles
// before or after the recording's, or writing a stacked word that differs as
// WordDifference tells; the same accesses in another order (the prefetch
// family); or any other.
uint32_t CompareBus(Report &report, const VectorTest &test)
{
	const std::vector<BusAccess> expected = ExpectedBus(test);
	const std::vector<BusAccess> &got = runner->bus;
	const size_t common = std::min(expected.size(), got.size());
	uint32_t diff = got.size() == expected.size() ? 0 : VECTOR_DIFF_BUS;
	bool reported = false;
	for (size_t i = 0; i < common; i++) {
		if (SameAccess(got[i], expected[i]))
			continue;
		if (!reported)
			report.Add("bus access %zu: %s, expected %s", i + 1, Describe(got[i]).c_str(),
			           Describe(expected[i]).c_str());
		reported = true;
		BusAccess aligned = got[i];
		aligned.cycle = expected[i].cycle;
		aligned.data = expected[i].data;
		if (!SameAccess(aligned, expected[i])) {
			diff |= VECTOR_DIFF_BUS;
			continue;
		}
		// The prefetch family does not time single accesses.
		const bool timed = runner->family == VectorFamily::CycleExact;
		if (timed && got[i].cycle < expected[i].cycle)
			diff |= expected[i].cycle - got[i].cycle <= 4 ? VECTOR_DIFF_BUS_EARLY : VECTOR_DIFF_BUS;
		else if (timed && got[i].cycle > expected[i].cycle)
			diff |= got[i].cycle - expected[i].cycle <= 4 ? VECTOR_DIFF_BUS_LATE : VECTOR_DIFF_BUS;
		if (got[i].data != expected[i].data)
			diff |= got[i].kind == BUS_WRITE ? WordDifference(got[i].data, expected[i].data, VECTOR_DIFF_BUS)
			                                 : VECTOR_DIFF_BUS;
	}
	if (reported && (diff & VECTOR_DIFF_BUS) && runner->family == VectorFamily::Prefetch) {
		const uint32_t reordered = ReorderedDifference(got, expected);
		if (reordered != VECTOR_DIFF_BUS) {
			report.Add("bus: the same accesses in another order");
			return reordered;
		}
	}
	if (reported)
		return diff;
	if (got.size() > common)
		report.Add("bus: %zu accesses, expected %zu; the first extra one: %s", got.size(), expected.size(),
		           Describe(got[common]).c_str());
	else if (expected.size() > common)
		report.Add("bus: %zu accesses, expected %zu; the first missing one: %s", got.size(), expected.size(),
		           Describe(expected[common]).c_str());
	return diff;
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

// A pattern of alternatives separated by '|': any one of them matches.
bool MatchesAny(std::string_view patterns, std::string_view text)
{
	size_t start = 0;
	for (;;) {
		const size_t bar = patterns.find('|', start);
		const size_t length = bar == std::string_view::npos ? patterns.size() - start : bar - start;
		if (Matches(patterns.substr(start, length), text))
			return true;
		if (bar == std::string_view::npos)
			return false;
		start = bar + 1;
	}
}

} // namespace

// The rules themselves are in disagreements.cpp.
extern const VectorRule vector_rules[];

const char *VectorRun_FamilyName(VectorFamily family)
{
	switch (family) {
	case VectorFamily::Prefetch: return "prefetch";
	case VectorFamily::Fast: return "fast";
	case VectorFamily::AltFast: return "altfast";
	case VectorFamily::AltIndirect: return "altindirect";
	case VectorFamily::Mmu: return "mmu";
	default: return "ce";
	}
}

bool VectorRun_FastLike(VectorFamily family)
{
	return family == VectorFamily::Fast || family == VectorFamily::AltFast || family == VectorFamily::AltIndirect ||
	       family == VectorFamily::Mmu;
}

int VectorRun_FamilyMode(VectorFamily family)
{
	switch (family) {
	case VectorFamily::Prefetch: return HANDLER_MODE_PREFETCH;
	case VectorFamily::Fast: return HANDLER_MODE_FAST;
	case VectorFamily::AltFast: return HANDLER_MODE_JIT;
	case VectorFamily::AltIndirect: return HANDLER_MODE_JIT_ALT;
	case VectorFamily::Mmu: return HANDLER_MODE_MMU;
	default: return HANDLER_MODE_CYCLE_EXACT;
	}
}

// Matrix level of a CPU model: 68000 0 ... 68040 4, the 68060 5.
static int LevelOfModel(uint32_t cpu_model)
{
	return cpu_model == 68060 ? CPU_LEVEL_68060 : static_cast<int>(cpu_model - 68000) / 10;
}

bool VectorRun_HasTable(HandlerTableMatrix &matrix, VectorFamily family, uint32_t cpu_model)
{
	return matrix[LevelOfModel(cpu_model) * HANDLER_MODES + VectorRun_FamilyMode(family)] != nullptr;
}

void VectorRun_Begin(HandlerTableMatrix &matrix, VectorFamily family, uint32_t cpu_model)
{
	if (runner)
		VectorRun_End();
	runner = std::make_unique<Runner>();
	Runner &r = *runner;
	r.family = family;
	r.cpu_model = cpu_model;
	SaveMachine(r.saved);
	r.ram.assign(ATARI_MEMORY_SIZE + MEMORY_PADDING, 0);
	ram_bank.host_base = r.ram.data();
	for (int i = 0; i < MEMORY_BANKS; i++) {
		MemoryBankMap[i] = &ram_bank;
		BankTimingClass[i] = 0; // fixed 4-cycle accesses: the bus never waits
		BankCacheable[i] = 0;
	}
	Memory_UpdateWindow();

	current_cpu_config = cpu_config_cycle_exact_68000();
	current_cpu_config.cpu_model = cpu_model;
	current_cpu_config.cpu_level = static_cast<uint32_t>(LevelOfModel(cpu_model));
	current_cpu_config.address_24bit = cpu_model <= 68010;
	if (family != VectorFamily::CycleExact)
		current_cpu_config.cycle_exact = current_cpu_config.memory_cycle_exact = 0;
	if (VectorRun_FastLike(family))
		current_cpu_config.prefetch = 0;
	if (family == VectorFamily::Mmu)
		current_cpu_config.mmu_model = cpu_model;
	// The translation-cache columns: selected by a cache size, which only
	// a test sets (for any level: no fix-up runs here).
	if (family == VectorFamily::AltFast || family == VectorFamily::AltIndirect) {
		current_cpu_config.jit_cache_size = 1;
		current_cpu_config.jit_alt_mode = family == VectorFamily::AltIndirect;
	}
	if (family == VectorFamily::Mmu)
		current_cpu_config.mmu_model = cpu_model;
	regs.cycleunit = static_cast<int32_t>(UNITS_PER_CYCLE);
	if (decoded_instruction_table == nullptr) {
		readcpu_build_table();
		readcpu_merge_table();
	}
	m68k_select_handlers_from(matrix);
	m68k_select_access_funcs();
	if (family == VectorFamily::Mmu)
		Translate030();

	// No interrupt source and no scheduler event: nothing but the instruction runs.
	pending_interrupts = 0;
	pending_handler = nullptr;
	pending_count = PENDING_COUNT_START;
	Config.Log.nExceptionDebugMask = 0;
}

void VectorRun_SetTranslation(uint32_t root, uint32_t tc)
{
	VectorTranslation t;
	t.urp = t.srp = root;
	t.tc = tc;
	VectorRun_SetTranslation(t);
}

void VectorRun_SetTranslation(const VectorTranslation &translation) { runner->translation = translation; }

void VectorRun_SetBackground(std::span<const uint8_t> bytes)
{
	Runner &r = *runner;
	ClearTouchedRam();
	r.background.assign(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), ATARI_MEMORY_SIZE));
	std::copy(r.background.begin(), r.background.end(), r.ram.begin());
}

void VectorRun_End()
{
	if (!runner)
		return;
	RestoreMachine(runner->saved);
	ram_bank.host_base = nullptr;
	runner.reset();
}

uint32_t VectorRun_Compare(const VectorTest &test, std::string &report_text)
{
	Runner &r = *runner;
	LoadState(test);
	r.bus.clear();
	r.start_clock = GlobalCpuClock;
	r.recording = true;
	RunOneInstruction();
	r.recording = false;
	const uint32_t cycles = ElapsedCycles();
	const uint32_t expected = r.family == VectorFamily::Prefetch ? RoundUp4(test.cycles) : test.cycles;

	Report report(report_text);
	const bool timed = !VectorRun_FastLike(r.family); // the fast family: no pipeline, time or bus order
	uint32_t diff = CompareRegisters(report, test.final, timed);
	diff |= CompareRam(report, test.final);
	if (timed && cycles != expected) {
		report.Add("%u cycles, expected %u", cycles, expected);
		diff |= VECTOR_DIFF_CYCLES;
	}
	if (timed)
		diff |= CompareBus(report, test);
	return diff;
}

void VectorRun_Execute(const VectorTest &test, VectorOutcome &outcome)
{
	Runner &r = *runner;
	LoadState(test);
	const std::vector<uint32_t> loaded = std::move(r.touched);
	r.touched.clear(); // from here on: the words the instruction writes
	RunOneInstruction();
	for (int i = 0; i < 8; i++)
		outcome.d[i] = m68k_dreg(i);
	for (int i = 0; i < 7; i++)
		outcome.a[i] = m68k_areg(i);
	outcome.usp = regs.s ? regs.usp : m68k_areg(7);
	outcome.ssp = regs.s && !MasterState() ? m68k_areg(7) : regs.isp;
	m68k_compose_sr();
	outcome.sr = regs.sr;
	outcome.pc = m68k_getpc();
	outcome.msp = MasterState() ? m68k_areg(7) : regs.msp;
	outcome.irc = regs.irc;
	outcome.stopped = regs.stopped != 0;
	std::vector<uint32_t> addresses = r.touched;
	std::sort(addresses.begin(), addresses.end());
	addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
	outcome.written.clear();
	for (uint32_t address : addresses)
		outcome.written.push_back({address, static_cast<uint16_t>(Memory_LoadBE16(Ram(address)))});
	// A group-0 fault fills the record with its (odd) address.
	outcome.address_error = (AddressErrorInfo.fault_e3 & 1) != 0;
	outcome.data_address_error = outcome.address_error && !AddressErrorInfo.instruction_access;
	// The next test zeroes what this one set and wrote.
	r.touched.insert(r.touched.end(), loaded.begin(), loaded.end());
}

bool VectorRun_Test(const VectorTest &test, std::string &report_text)
{
	return VectorRun_Compare(test, report_text) == 0;
}

// CHK's bound as the recording shows it: a data register, the immediate in
// IRC, or the first read that is not a prefetch of the words after the
// instruction (PC-relative operands are read in program space).
static bool ChkBound(const VectorTest &test, int16_t &bound)
{
	const uint16_t opcode = static_cast<uint16_t>(test.initial.prefetch[0]);
	const int mode = (opcode >> 3) & 7, reg = opcode & 7;
	if (mode == 0) {
		bound = static_cast<int16_t>(test.initial.d[reg]);
		return true;
	}
	if (mode == 7 && reg == 4) {
		bound = static_cast<int16_t>(test.initial.prefetch[1]);
		return true;
	}
	const uint32_t pc = test.initial.pc & ADDRESS_MASK;
	for (const VectorBusCycle &c : test.bus)
		if (c.kind == VECTOR_BUS_READ && ((c.address & ADDRESS_MASK) - pc) >= 8) {
			bound = static_cast<int16_t>(c.data);
			return true;
		}
	return false;
}

static bool ChkBoundOverflows(const VectorTest &test)
{
	const uint16_t opcode = static_cast<uint16_t>(test.initial.prefetch[0]);
	const int16_t value = static_cast<int16_t>(test.initial.d[(opcode >> 9) & 7]);
	int16_t bound;
	if ((opcode & 0xF1C0) != 0x4180 || value >= 0 || !ChkBound(test, bound))
		return false;
	const int difference = value - bound;
	return difference < -32768 || difference > 32767;
}

bool VectorRun_ConditionHolds(VectorCondition condition, const VectorTest &test)
{
	const bool address_error = std::any_of(test.bus.begin(), test.bus.end(), [](const VectorBusCycle &c) {
		return c.kind == VECTOR_BUS_READ_ADDRERR || c.kind == VECTOR_BUS_WRITE_ADDRERR;
	});
	switch (condition) {
	case VectorCondition::Always:
		return true;
	case VectorCondition::AddressError:
		return address_error;
	case VectorCondition::NoAddressError:
		return !address_error;
	case VectorCondition::WriteAddressError:
		return std::any_of(test.bus.begin(), test.bus.end(),
		                   [](const VectorBusCycle &c) { return c.kind == VECTOR_BUS_WRITE_ADDRERR; });
	case VectorCondition::ChkBoundOverflow:
		return !address_error && ChkBoundOverflows(test);
	case VectorCondition::OddOperand:
		return (address_error && MatchesAny("*(d16, PC)*|*(d8, PC, Xn)*", test.name)) ||
		       std::any_of(test.bus.begin(), test.bus.end(), [](const VectorBusCycle &c) {
			       return (c.kind == VECTOR_BUS_READ_ADDRERR || c.kind == VECTOR_BUS_WRITE_ADDRERR) &&
			              (c.function_code & 3) == 1;
		       });
	case VectorCondition::ExceptionTaken:
		return std::any_of(test.bus.begin(), test.bus.end(), [](const VectorBusCycle &c) {
			return c.kind == VECTOR_BUS_READ && (c.address & ADDRESS_MASK) < 0x400;
		});
	}
	return false;
}

// The difference bits a rule's bits stand for: any bus difference includes
// the early and late starts and another order, any address register
// difference the single steps, any SR difference the flags, RAM with the bus every stacked-word
// kind, a flag difference of a stacked word its function-code bits, and a
// PC or flag difference of a stacked word the words that could be either.
static uint32_t WithIncluded(uint32_t bits)
{
	if (bits & VECTOR_DIFF_BUS)
		bits |= VECTOR_DIFF_BUS_EARLY | VECTOR_DIFF_BUS_LATE | VECTOR_DIFF_BUS_ORDER;
	if (bits & VECTOR_DIFF_AREG)
		bits |= VECTOR_DIFF_AREG_STEP;
	if (bits & VECTOR_DIFF_SR)
		bits |= VECTOR_DIFF_SR_FLAGS;
	if ((bits & VECTOR_DIFF_RAM) && (bits & VECTOR_DIFF_BUS))
		bits |= VECTOR_DIFF_WORD_FC | VECTOR_DIFF_WORD_PC2 | VECTOR_DIFF_WORD_PC4 | VECTOR_DIFF_WORD_CCR;
	if (bits & VECTOR_DIFF_WORD_CCR)
		bits |= VECTOR_DIFF_WORD_FC | VECTOR_DIFF_WORD_PC2_OR_CCR | VECTOR_DIFF_WORD_PC4_OR_CCR;
	if (bits & VECTOR_DIFF_WORD_PC2)
		bits |= VECTOR_DIFF_WORD_PC2_OR_CCR;
	if (bits & VECTOR_DIFF_WORD_PC4)
		bits |= VECTOR_DIFF_WORD_PC4_OR_CCR;
	return bits;
}

const VectorRule *VectorRun_FindRule(std::string_view file, const VectorTest &test, uint32_t differences)
{
	const VectorFamily running = runner ? runner->family : VectorFamily::CycleExact;
	const uint8_t family = running == VectorFamily::Prefetch ? VECTOR_FAMILY_PREFETCH
	                       : VectorRun_FastLike(running)     ? VECTOR_FAMILY_FAST
	                                                         : VECTOR_FAMILY_CE;
	// The rules that apply to this test and allow one of its differences.
	std::vector<const VectorRule *> applying;
	for (const VectorRule *r = vector_rules; r->files != nullptr; r++) {
		// Any bus difference includes the early starts, any address register
		// difference the single steps.
		const uint32_t allowed = WithIncluded(r->may_differ);
		if ((r->families & family) == 0 || !MatchesAny(r->files, file) || !MatchesAny(r->tests, test.name) ||
		    (r->must_differ != 0 && (differences & WithIncluded(r->must_differ)) == 0) ||
		    !VectorRun_ConditionHolds(r->condition, test))
			continue;
		if ((differences & ~allowed) == 0)
			return r;
		if ((differences & allowed) != 0)
			applying.push_back(r);
	}
	for (size_t i = 0; i < applying.size(); i++)
		for (size_t j = i + 1; j < applying.size(); j++)
			if ((differences & ~(WithIncluded(applying[i]->may_differ) | WithIncluded(applying[j]->may_differ))) == 0)
				return applying[i];
	return nullptr;
}

std::string VectorRun_DifferenceNames(uint32_t differences)
{
	static constexpr const char *names[] = {"DREG", "AREG_STEP", "AREG", "A7", "SR", "PC", "PREFETCH",
	                                        "RAM", "CYCLES", "BUS_EARLY", "BUS", "WORD_FC", "WORD_PC2",
	                                        "WORD_PC4", "WORD_CCR", "SR_FLAGS", "BUS_LATE", "WORD_PC2_OR_CCR",
	                                        "WORD_PC4_OR_CCR", "BUS_ORDER"};
	static_assert(VECTOR_DIFF_ANY == (1u << std::size(names)) - 1);
	std::string text;
	for (size_t bit = 0; bit < std::size(names); bit++)
		if (differences & (1u << bit)) {
			if (!text.empty())
				text += ' ';
			text += names[bit];
		}
	return text;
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
		const uint32_t differences = VectorRun_Compare(test, report);
		if (differences == 0) {
			result.passed++;
			continue;
		}
		result.failed++;
		if (const VectorRule *rule = VectorRun_FindRule(result.name, test, differences)) {
			const size_t index = static_cast<size_t>(rule - vector_rules);
			if (result.rule_tests.size() <= index) {
				result.rule_tests.resize(index + 1);
				result.rule_differences.resize(index + 1);
			}
			result.rule_tests[index]++;
			result.rule_differences[index] |= differences;
			result.listed++;
		} else
			result.unlisted.push_back(test.name + ":\n" + report);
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
