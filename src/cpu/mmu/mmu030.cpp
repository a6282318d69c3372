// The 68030 MMU (cpu/mmu/mmu030.h).
#include "cpu/mmu/mmu030.h"

#include <bit>

#include "cpu/caches.h"
#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/mnemonics.h"
#include "cpu/mmu/physical.h"
#include "log.h"
#include "memory.h"

// The guest sets up and walks the MMU tables as often as it likes: the lines about them are throttled.
static Log_Throttle mmu030_lines = {"68030 MMU lines: further reports suppressed until the next reset."};
static Log_Throttle mmu030_search_lines = {
    "68030 MMU table search lines: further reports suppressed until the next reset."};

Mmu030RegisterCopies mmu030_regs{};
Mmu030Derived mmu030_state{0, 0, 0, 0, 0, 0, {}, 0, {}, 0, -1, 0};
Mmu030AtcEntry mmu030_atc[MMU030_ATC_ENTRIES]{};
uint32_t mmu030_atc_recently_used = 0;
uint16_t mmu030_search_status = 0;
uint32_t mmu030_data_fault_address = 0;
uint32_t mmu030_fault_read = 0;

namespace {

// Register bits
constexpr uint32_t TC_E = 0x80000000u, TC_SRE = 0x02000000u, TC_FCL = 0x01000000u;
constexpr uint32_t TT_E = 0x8000u, TT_RW = 0x200u, TT_RWM = 0x100u;

// Status bits (MMUSR layout)
constexpr uint16_t ST_B = 0x8000, ST_L = 0x4000, ST_S = 0x2000, ST_W = 0x0800, ST_I = 0x0400, ST_M = 0x0200,
                   ST_T = 0x0040;

// Descriptor bits
constexpr uint32_t DT_MASK = 3, DT_INVALID = 0, DT_PAGE = 1, DT_SHORT = 2;
constexpr uint32_t D_WP = 0x04, D_U = 0x08, D_M = 0x10, D_CI = 0x40, D_S = 0x100;

// SSW parts. An operand cycle faults as a data cycle (DF) whatever its
// function code, a MOVES into program space included; only the fetches of
// the instruction stream fault as its stage B.
constexpr uint32_t SSW_PROGRAM = 0x5000, SSW_DATA = 0x0300, SSW_READ = 0x40, SSW_LOCKED = 0x80;
constexpr uint32_t SIZE_LONG = 0x00, SIZE_BYTE = 0x10, SIZE_WORD = 0x20;

constexpr int MMU_CONFIGURATION_ERROR = 56;
constexpr int LINE_F = 11;

// Where the lookup starts: the entry that last matched, by function code
// and the low five bits of the page number. Keyed by the function code too,
// so that a program's code and its data in one page (two entries) each
// find theirs at the first probe. A stale index only changes where probing
// starts: a page and function code are in at most one valid entry.
uint8_t atc_last_hit[8][32]{};

// The function code with the locked mark (SSW_LOCKED) of the access the
// MMU noted last (mmu_note_access): a bus error the memory signals is that
// access's.
uint32_t bank_access_code = 0;

bool IsDataSpace(uint32_t fc) { return (fc & 1) != 0; }
uint32_t DataFc() { return regs.s ? 5u : 1u; }
uint32_t ProgramFc() { return regs.s ? 6u : 2u; }

// Records an access fault and leaves the instruction when a recovery point
// is active; without one the access goes on (a read gives 0).
void RaiseFault(uint32_t address, bool read, uint32_t ssw)
{
	regs.mmu_fault_addr = address;
	mmu030_data_fault_address = address;
	mmu030_fault_read = read ? 1 : 0;
	regs.mmu_ssw = static_cast<uint16_t>(ssw);
	if (mmu_try_active())
		m68k_raise_fault(CPU_FAULT_VALUE);
}

void InvalidateAtc()
{
	for (Mmu030AtcEntry &e : mmu030_atc)
		e.valid = 0;
}

constexpr uint32_t ALL_RECENTLY_USED = (1u << MMU030_ATC_ENTRIES) - 1;

// The pseudo-LRU rule: when every bit is set, only the newest stays set.
void MarkUsed(int index)
{
	const uint32_t bit = 1u << index;
	mmu030_atc_recently_used |= bit;
	if (mmu030_atc_recently_used == ALL_RECENTLY_USED)
		mmu030_atc_recently_used = bit;
}

uint32_t AtcHash(uint32_t address)
{
	return ((address & mmu030_state.page_mask) >> mmu030_state.ps) & 31;
}

// The function code operand of PTEST, PLOAD and PFLUSH (extension bits 4-0).
uint32_t FunctionCodeOperand(uint32_t ext)
{
	switch ((ext >> 3) & 3) {
	case 0: return (ext & 1) ? regs.dfc & 7 : regs.sfc & 7;
	case 1: return regs.regs[ext & 7] & 7;
	case 2: return ext & 7;
	default:
		Log_Throttled(mmu030_lines, LOG_INFO, "MMU_OP30 ERROR: bad fc source! (%04X)\n", ext & 0x18);
		return 0;
	}
}

bool Transparent(uint32_t address, uint32_t fc, bool write)
{
	return mmu030_state.tt_enabled && mmu030_match_ttr(address, fc, write) != 0;
}

// Transparent for a locked read: only a register with both E and RWM set.
bool TransparentLocked(uint32_t address, uint32_t fc)
{
	if (!mmu030_state.tt_enabled)
		return false;
	const uint32_t tt[2] = {mmu030_regs.tt0, mmu030_regs.tt1};
	for (int i = 0; i < 2; i++) {
		const Mmu030TtMatch &m = mmu030_state.tt[i];
		if ((tt[i] & (TT_E | TT_RWM)) == (TT_E | TT_RWM) && ((fc ^ m.fc_base) & m.fc_mask) == 0 &&
		    ((address ^ m.address_base) & m.address_mask) == 0)
			return true;
	}
	return false;
}

// Translation is off: the MMU disabled, or left unusable by a TC that
// failed its checks (the identity mapping until a valid TC is loaded).
bool TranslationOff() { return !mmu030_state.enabled || !mmu030_state.config_valid; }

// The access reaches memory at its logical address: translation off, CPU
// space, or a transparent-translation hit (for a locked read only through
// a register with RWM).
bool Untranslated(uint32_t address, uint32_t fc, bool write, bool locked)
{
	return TranslationOff() || fc == 7 || (locked ? TransparentLocked(address, fc) : Transparent(address, fc, write));
}

// The ATC entry of an access, running the table search on a miss.
// missed tells whether the search ran.
int EntryFor(uint32_t address, uint32_t fc, bool write, bool &missed)
{
	int i = mmu030_find_atc(address, fc, write);
	missed = i < 0;
	if (missed) {
		mmu030_search_tables(address, fc, write, 0);
		i = mmu030_find_atc(address, fc, write);
	}
	return i;
}

uint32_t Physical(uint32_t address, const Mmu030AtcEntry &e)
{
	return (address & mmu030_state.page_offset_mask) + (e.physical_page & mmu030_state.page_mask);
}

// Where an access goes: its physical address, or ok false when it faulted
// without a recovery point (a read then gives 0, a write is not made).
struct Access {
	uint32_t physical;
	bool ok;
};

// The access about to reach memory at `physical`, noted for a bus error
// there.
Access Noted(uint32_t address, uint32_t physical, uint32_t fc, uint32_t ssw)
{
	bank_access_code = fc | (ssw & SSW_LOCKED);
	return {mmu_note_access(address, physical), true};
}

// Translation of the plain and the sized accessors. ssw is the access's
// SSW without the SIZE bits of a sized access; size_bits are added to it
// when sized and the ATC lookup missed.
Access TranslateAccess(uint32_t address, uint32_t fc, bool write, bool locked, uint32_t ssw, bool sized,
                       uint32_t size_bits)
{
	if (Untranslated(address, fc, write, locked))
		return Noted(address, address, fc, ssw);
	bool missed = false;
	// A locked read looks the ATC up as for a write.
	const int i = EntryFor(address, fc, write || locked, missed);
	if (sized && missed)
		ssw |= size_bits;
	if (i < 0 || mmu030_atc[i].bus_error || ((write || locked) && mmu030_atc[i].write_protected)) {
		RaiseFault(address, !write, ssw | fc);
		return {address, false};
	}
	return Noted(address, Physical(address, mmu030_atc[i]), fc, ssw);
}

Access Plain(uint32_t address, uint32_t fc, bool write, uint32_t ssw)
{
	return TranslateAccess(address, fc, write, false, ssw, false, 0);
}

// The sized accessors of the page-crossing and locked paths; a locked read
// (flags 0x80) is transparent only through a TT register with RWM.
Access Sized(uint32_t address, uint32_t fc, bool write, uint32_t flags, uint32_t size_bits)
{
	const bool locked = (flags & SSW_LOCKED) != 0 && !write;
	const uint32_t ssw = SSW_DATA | (write ? 0 : SSW_READ) | flags;
	return TranslateAccess(address, fc, write, locked, ssw, true, size_bits);
}

uint32_t SizedGetByte(uint32_t a, uint32_t fc, uint32_t flags, uint32_t size_bits)
{
	const Access x = Sized(a, fc, false, flags, size_bits);
	return x.ok ? get_byte(x.physical) : 0;
}
uint32_t SizedGetWord(uint32_t a, uint32_t fc, uint32_t flags, uint32_t size_bits)
{
	const Access x = Sized(a, fc, false, flags, size_bits);
	return x.ok ? get_word(x.physical) : 0;
}
uint32_t SizedGetLong(uint32_t a, uint32_t fc, uint32_t flags)
{
	const Access x = Sized(a, fc, false, flags, SIZE_LONG);
	return x.ok ? get_long(x.physical) : 0;
}
void SizedPutByte(uint32_t a, uint32_t v, uint32_t fc, uint32_t flags, uint32_t size_bits)
{
	const Access x = Sized(a, fc, true, flags, size_bits);
	if (x.ok)
		put_byte(x.physical, v);
}
void SizedPutWord(uint32_t a, uint32_t v, uint32_t fc, uint32_t flags, uint32_t size_bits)
{
	const Access x = Sized(a, fc, true, flags, size_bits);
	if (x.ok)
		put_word(x.physical, v);
}
void SizedPutLong(uint32_t a, uint32_t v, uint32_t fc, uint32_t flags)
{
	const Access x = Sized(a, fc, true, flags, SIZE_LONG);
	if (x.ok)
		put_long(x.physical, v);
}

// In the prefetch and cycle-exact modes the instruction words come through
// the 68030's pipeline, as in the tables without MMU: a buffer of two longs
// read through the instruction cache, which stays one long ahead of the
// word taken and asks for the next when a long's second word is taken,
// unless the tracker saw a branch end. Code that overwrites the words just
// ahead of it runs what the pipeline and the cache read before the writes.
// The MMU table has no refill at a change of flow, so the buffer is kept by
// address: a word the stream did not hand out next starts it anew there.
// Before an instruction writes, the stream hands out the word after the
// ones it took, as the 68030 takes the next instruction's first word before
// the write; the instruction that asks for it later gets that word. The
// instructions whose next word comes only after their writes (MOVEM,
// MOVEP, MOVES, PACK, UNPK, CAS2, the bit fields, the FPU's and the MMU's)
// or with the refill at a target (BSR, JSR) take none early. After a branch
// that falls through the pipeline refills at the next instruction.
// A long ahead is read only where its translation is known without a table
// search and it lies in the bank of the word just taken; else it is read
// when reached, and a fault there is the later instruction's.
bool fetch_ahead = false;

constexpr uint32_t NO_LONG = MMU030_NO_WORD; // an odd address: no long
struct InstructionStream {
	uint32_t next = NO_LONG; // the word it hands out next
	uint32_t last_word = 0;  // the word at mmu030_stream_last
	uint32_t address[2] = {NO_LONG, NO_LONG}; // logical addresses of the longs
	uint32_t physical[2] = {0, 0};
	uint32_t data[2] = {0, 0};
	uint32_t taken_early = NO_LONG, early_word = 0; // the word handed out before a write
	uint32_t fc = 0;                                // the function code of its longs
};
InstructionStream stream;

// The physical address of the long ahead, as the pipeline's request
// translates it: through a TT register or the ATC, without a table search;
// false when the ATC has no entry for it or it lies in another bank than
// the word the stream took (its bus error, if any, would be the later
// instruction's).
bool AheadPhysical(uint32_t ahead, uint32_t near_physical, uint32_t fc, uint32_t &physical)
{
	physical = ahead;
	if (!Untranslated(ahead, fc, false, false)) {
		const int i = mmu030_find_atc(ahead, fc, false);
		if (i < 0 || mmu030_atc[i].bus_error)
			return false;
		physical = Physical(ahead, mmu030_atc[i]);
	}
	return (physical >> 16) == (near_physical >> 16);
}

uint32_t CachedLong(uint32_t physical)
{
	m68k_icache030_fetch(physical);
	return regs.cache_holding_data;
}

// The stream's second long: the one at `long_address`, near the word at
// `physical`.
void ReadAhead(uint32_t long_address, uint32_t physical, uint32_t fc)
{
	uint32_t p;
	stream.address[1] = NO_LONG;
	if (AheadPhysical(long_address, physical, fc, p)) {
		stream.data[1] = CachedLong(p);
		stream.physical[1] = p;
		stream.address[1] = long_address;
	}
}

// The tracker takes the high or low word of a buffer long, or stops when
// that long was not read.
void TrackBufferWord(int slot, bool low)
{
	if (stream.address[slot] == NO_LONG) {
		regs.pipeline_remaining = -1;
		return;
	}
	const uint32_t data = stream.data[slot];
	m68k_pipeline_track_word(static_cast<uint16_t>(low ? data : data >> 16));
}

// A Bcc or DBcc: when it falls through, the pipeline refills at the next
// instruction.
bool RefillsAfter(uint32_t opcode)
{
	return ((opcode & 0xF000) == 0x6000 && (opcode & 0x0F00) != 0x0100) || (opcode & 0xF0F8) == 0x50C8;
}

// The first word of an instruction after a branch that fell through.
bool AfterFallThrough() { return mmu030_stream_last == NO_LONG && RefillsAfter(regs.opcode & 0xFFFF); }

// The word at a is the one the stream hands out next, from the long it
// holds: it goes on without a refill.
bool Continues(uint32_t a, uint32_t fc)
{
	return a == stream.next && (a & ~3u) == stream.address[0] && fc == stream.fc && !AfterFallThrough();
}

// The physical address of the word at a in the stream's first long.
uint32_t HeldPhysical(uint32_t a) { return stream.physical[0] + (a & 2); }

// The stream hands out the word at a (physical its address): a new stream
// when it is not the next.
uint32_t Take(uint32_t a, uint32_t physical, uint32_t fc)
{
	const uint32_t l = a & ~3u;
	if (!Continues(a, fc)) {
		// A new stream: the pipeline refills from a. When a is the opcode
		// of the instruction starting the tracker starts on the words at a
		// and a + 2; inside an instruction (the stream ran out of read
		// longs, or a re-run takes its words from the access log) it stops
		// until the next refill.
		const bool at_instruction = a == regs.instr_pc && mmu030_stream_last == NO_LONG;
		regs.pipeline_remaining = at_instruction ? 0 : -1;
		regs.pipeline_branch = 0;
		stream.taken_early = NO_LONG;
		stream.fc = fc;
		stream.address[0] = NO_LONG;
		stream.data[0] = CachedLong(physical);
		stream.physical[0] = physical & ~3u;
		stream.address[0] = l;
		ReadAhead(l + 4, physical, fc);
		TrackBufferWord(0, (a & 2) != 0);
		if (a & 2)
			TrackBufferWord(1, false);
		else
			TrackBufferWord(0, true);
	}
	uint32_t word;
	if (a & 2) {
		word = stream.data[0] & 0xFFFF;
		TrackBufferWord(1, true); // the word at a + 4
		stream.address[0] = stream.address[1];
		stream.physical[0] = stream.physical[1];
		stream.data[0] = stream.data[1];
		if (regs.pipeline_branch >= 0)
			ReadAhead(l + 8, physical, fc);
		else
			stream.address[1] = NO_LONG;
	} else {
		word = stream.data[0] >> 16;
		TrackBufferWord(1, false);
	}
	stream.next = a + 2;
	return word;
}

uint32_t StreamWord(uint32_t a, uint32_t physical, uint32_t fc)
{
	// An instruction that reads one of its words again gets it again.
	if (a == mmu030_stream_last && fc == stream.fc)
		return stream.last_word;
	uint32_t word;
	if (a == stream.taken_early && fc == stream.fc) {
		word = stream.early_word;
		stream.taken_early = NO_LONG;
	} else {
		word = Take(a, physical, fc);
	}
	mmu030_stream_last = a;
	stream.last_word = word;
	return word;
}

// The instructions that take no word early (see above).
bool TakesNoWordEarly(int mnemonic)
{
	switch (mnemonic) {
	case MN_MVMLE: case MN_MVPRM: case MN_MOVES: case MN_PACK: case MN_UNPK: case MN_CAS2:
	case MN_BFCHG: case MN_BFCLR: case MN_BFSET: case MN_BFINS: case MN_MMUOP030: case MN_BSR: case MN_JSR:
		return true;
	default:
		return mnemonic >= MN_FPP && mnemonic <= MN_FRESTORE;
	}
}

} // namespace

uint32_t mmu030_stream_last = NO_LONG;

void mmu030_stream_before_write()
{
	// Only an instruction that took its words through the stream (a re-run
	// from the access log did not) takes the next one early.
	const uint32_t a = stream.next;
	if (!fetch_ahead || mmu030_stream_last == NO_LONG || stream.taken_early != NO_LONG ||
	    !Continues(a, ProgramFc()) || TakesNoWordEarly(current_mnemonic))
		return;
	stream.early_word = Take(a, HeldPhysical(a), stream.fc);
	stream.taken_early = a;
}

void mmu030_restart_stream()
{
	stream = InstructionStream{};
	mmu030_stream_last = NO_LONG;
}

namespace {

uint32_t InstructionWord(uint32_t a, uint32_t fc)
{
	// A word the pipeline holds was translated when its long was read.
	if (fetch_ahead &&
	    (((a == mmu030_stream_last || a == stream.taken_early) && fc == stream.fc) || Continues(a, fc)))
		return StreamWord(a, HeldPhysical(a), fc);
	// The 68030 reads the instruction stream in longs: a fault of the fetch
	// reports a long, whichever word of it the instruction takes.
	const Access x = Plain(a, fc, false, SSW_PROGRAM | SSW_READ | SIZE_LONG);
	if (!x.ok)
		return 0;
	if (!fetch_ahead)
		return get_word(x.physical);
	return StreamWord(a, x.physical, fc);
}

// Runs the later parts of a page-crossing access inside one recovery
// level: a fault there stores the write value (for writes), and is raised
// again unchanged, so the frame reports the part that failed.
template <typename Work>
void LaterParts(Work work, bool write, uint32_t value)
{
	mmu_try_push();
	try {
		work();
		mmu_try_pop();
	} catch (const CpuFault &) {
		if (write)
			regs.wb3_data = value;
		mmu_try_pop();
		throw;
	}
}

bool CrossesPage(uint32_t address, uint32_t size)
{
	return ((address ^ (address + size - 1)) & mmu030_state.page_mask) != 0 && mmu030_state.page_mask != 0;
}

// Table search

struct Descriptor {
	uint32_t first;   // the first long (the root pointer's upper long)
	uint32_t second;  // the second long of a long descriptor
	bool is_long;
	bool is_root;
	uint32_t address; // where it was read
};

uint32_t TableAddress(const Descriptor &d)
{
	return ((d.is_long || d.is_root) ? d.second : d.first) & 0xFFFFFFF0u;
}

uint32_t PageAddress(const Descriptor &d) { return ((d.is_long || d.is_root) ? d.second : d.first) & ~0xFFu; }

struct Search {
	uint32_t address, fc;
	bool write;
	int level;  // 0 normal mode, else the PTEST level
	uint16_t status = 0;
	int count = 0;
	int j = 0;
	bool wp = false, super_violation = false, ci = false;
	uint32_t descriptor_address[8]{};
	uint32_t physical = 0;
	bool test() const { return level != 0; }
};

Descriptor Read(uint32_t a, bool is_long)
{
	Descriptor d{get_long(a), 0, is_long, false, a};
	if (is_long)
		d.second = get_long(a + 4);
	return d;
}

// Limit check of a long descriptor against the index of the next level.
bool LimitViolated(const Descriptor &d, uint32_t index)
{
	const uint32_t limit = (d.first >> 16) & 0x7FFF;
	return (d.first & 0x80000000u) ? index < limit : index > limit;
}

uint32_t IndexAt(const Search &s, int j)
{
	const Mmu030Level &l = mmu030_state.levels[j];
	return (s.address & l.mask) >> l.shift;
}

// A table descriptor on the path: S, WP and the U bit.
void AccountTable(Search &s, Descriptor &d)
{
	if (d.is_long && (d.first & D_S) && !(s.fc & 4))
		s.super_violation = true;
	if (d.first & D_WP)
		s.wp = true;
	if (!s.test() && !(d.first & D_U) && !s.super_violation) {
		d.first |= D_U;
		put_long(d.address, d.first);
	}
	if (s.super_violation)
		s.status |= ST_S;
	if (s.wp)
		s.status |= ST_W;
}

// The page descriptor: S, WP, U and M, and the physical page.
void AccountPage(Search &s, Descriptor &d)
{
	if (d.is_long && (d.first & D_S) && !(s.fc & 4)) {
		s.super_violation = true;
		if (d.first & D_WP)
			s.wp = true;
	} else {
		if (d.first & D_WP)
			s.wp = true;
		if (!s.test() && !s.super_violation) {
			if (s.write && !s.wp && !(d.first & D_M)) {
				d.first |= D_M | D_U;
				put_long(d.address, d.first);
			} else if (!(d.first & D_U)) {
				d.first |= D_U;
				put_long(d.address, d.first);
			}
		}
	}
	if (s.wp)
		s.status |= ST_W;
	if (d.first & D_M)
		s.status |= ST_M;
	if (s.super_violation)
		s.status |= ST_S;
	s.ci = (d.first & D_CI) != 0;
	s.physical = PageAddress(d);
}

// Early termination at level j: the remaining index bits pass straight
// into the physical address. limit says whether d's limit applies.
void EarlyTermination(Search &s, Descriptor &d, bool limit)
{
	if (s.count >= 1)
		AccountPage(s, d);
	if (limit && (d.is_long || d.is_root) && s.j <= mmu030_state.last_level && LimitViolated(d, IndexAt(s, s.j))) {
		s.status |= ST_L | ST_I;
		return;
	}
	uint32_t rest = 0;
	for (int k = s.j; k <= mmu030_state.last_level; k++)
		rest |= mmu030_state.levels[k].mask;
	s.physical = (s.address & rest) + PageAddress(d);
}

void Walk(Search &s)
{
	const bool supervisor_root = (mmu030_regs.tc & TC_SRE) && (s.fc & 4);
	const uint64_t rp = supervisor_root ? mmu030_regs.srp : mmu030_regs.crp;
	Descriptor cur{static_cast<uint32_t>(rp >> 32) & ~0xFFFCu, static_cast<uint32_t>(rp), true, true, 0};
	uint32_t dt = cur.first & DT_MASK;
	if (dt == DT_INVALID) {
		Log_Throttled(mmu030_lines, LOG_INFO, "Fatal error: Root pointer is invalid descriptor!\n");
		s.status |= ST_I;
		return;
	}
	if (dt == DT_PAGE) {
		Log_Throttled(mmu030_lines, LOG_INFO, "Root pointer is early termination page descriptor.\n");
		EarlyTermination(s, cur, !(mmu030_regs.tc & TC_FCL));
		// No descriptor in memory keeps an M bit for this mapping: a write
		// search marks the ATC entry modified, or every write would search
		// again and fault.
		if (s.write && !s.test())
			s.status |= ST_M;
		return;
	}
	uint32_t entry_size = dt == DT_SHORT ? 4 : 8;
	if (mmu030_regs.tc & TC_FCL) {
		// (A line of every table search, under a throttle of its own: the
		// searches would soon use up the one of the MMU's other lines.)
		const uint32_t table = TableAddress(cur);
		Log_Throttled(mmu030_search_lines, LOG_DEBUG, "Function code lookup: FC = %i, table at %08X\n",
		              static_cast<int>(s.fc), table);
		const uint32_t a = table + s.fc * entry_size;
		s.count = 1;
		s.descriptor_address[1] = a;
		cur = Read(a, entry_size == 8);
		dt = cur.first & DT_MASK;
		if (dt == DT_INVALID) {
			Log_Throttled(mmu030_lines, LOG_INFO, "Invalid descriptor!\n");
			s.status |= ST_I;
			return;
		}
		if (dt == DT_PAGE) {
			EarlyTermination(s, cur, true);
			return;
		}
		entry_size = dt == DT_SHORT ? 4 : 8;
	}
	for (;;) {
		if (s.count != 0) {
			AccountTable(s, cur);
			if (s.test() && s.count == s.level)
				return;
		}
		if (s.j > 3)
			return; // no level left (a TC that failed its checks)
		const uint32_t index = IndexAt(s, s.j);
		s.j++;
		if (cur.is_long && LimitViolated(cur, index)) {
			s.status |= ST_L | ST_I;
			return;
		}
		const uint32_t a = TableAddress(cur) + index * entry_size;
		s.count++;
		s.descriptor_address[s.count & 7] = a;
		Descriptor next = Read(a, entry_size == 8);
		dt = next.first & DT_MASK;
		if (dt == DT_INVALID) {
			s.status |= ST_I;
			return;
		}
		if (dt == DT_PAGE) {
			if (s.j <= mmu030_state.last_level)
				EarlyTermination(s, next, true);
			else
				AccountPage(s, next);
			return;
		}
		if (s.j <= mmu030_state.last_level) {
			cur = next;
			entry_size = dt == DT_SHORT ? 4 : 8;
			continue;
		}
		// An indirect descriptor: it points at the page descriptor.
		if (s.test() && s.count == s.level)
			return;
		s.count++;
		const uint32_t pa = next.first & 0xFFFFFFFCu;
		s.descriptor_address[s.count & 7] = pa;
		Descriptor page = Read(pa, dt != DT_SHORT);
		if ((page.first & DT_MASK) != DT_PAGE) {
			s.status |= ST_I;
			return;
		}
		AccountPage(s, page);
		return;
	}
}

void FillEntry(const Search &s)
{
	int chosen = -1;
	for (int i = 0; i < MMU030_ATC_ENTRIES && chosen < 0; i++)
		if (!mmu030_atc[i].valid)
			chosen = i;
	const uint32_t not_used = ~mmu030_atc_recently_used & ALL_RECENTLY_USED;
	if (chosen < 0 && not_used != 0)
		chosen = std::countr_zero(not_used);
	if (chosen < 0) {
		Log_Throttled(mmu030_lines, LOG_INFO, "ATC entry not found!!!\n");
		chosen = 0;
	}
	MarkUsed(chosen);
	Mmu030AtcEntry &e = mmu030_atc[chosen];
	e.logical_page = s.address & mmu030_state.page_mask;
	e.function_code = s.fc;
	e.valid = 1;
	e.cache_inhibit = s.ci ? 1 : 0;
	e.bus_error = (s.status & (ST_S | ST_I)) ? 1 : 0;
	e.modified = (s.status & ST_M) ? 1 : 0;
	e.write_protected = (s.status & ST_W) ? 1 : 0;
	e.physical_page = s.physical & mmu030_state.page_mask;
}

void DecodeTtRegisters()
{
	mmu030_decode_tt(0, mmu030_regs.tt0);
	mmu030_decode_tt(1, mmu030_regs.tt1);
}

void UpdateTtEnabled()
{
	mmu030_state.tt_enabled = ((mmu030_regs.tt0 | mmu030_regs.tt1) & TT_E) ? 1 : 0;
}

// The level table and masks from TC's fields; false when they do not add
// up (logged by the caller).
bool DecodeLevels(uint32_t tc)
{
	int remaining = 32 - static_cast<int>(mmu030_state.is);
	const int widths[4] = {static_cast<int>((tc >> 12) & 15), static_cast<int>((tc >> 8) & 15),
	                       static_cast<int>((tc >> 4) & 15), static_cast<int>(tc & 15)};
	for (int i = 0; i < 4; i++) {
		const int w = widths[i];
		if (w == 0)
			break;
		remaining -= w;
		if (remaining < 0)
			return false;
		mmu030_state.levels[i].shift = static_cast<uint8_t>(remaining);
		mmu030_state.levels[i].mask = static_cast<uint32_t>(((1ull << w) - 1) << remaining);
		mmu030_state.last_level = i;
	}
	return remaining == mmu030_state.ps;
}

void Rebase(uint32_t pc) { m68k_setpc(pc); }

} // namespace

// Registers and their decoding

void mmu030_decode_tt(int index, uint32_t tt)
{
	Mmu030TtMatch &m = mmu030_state.tt[index & 1];
	m.address_base = tt & 0xFF000000u;
	m.address_mask = ~((tt << 8) | 0x00FFFFFFu);
	m.fc_base = (tt >> 4) & 7;
	m.fc_mask = ~tt & 7;
}

int mmu030_match_ttr(uint32_t address, uint32_t function_code, bool write)
{
	const uint32_t tt[2] = {mmu030_regs.tt0, mmu030_regs.tt1};
	for (int i = 0; i < 2; i++) {
		const Mmu030TtMatch &m = mmu030_state.tt[i];
		if (!(tt[i] & TT_E) || ((function_code ^ m.fc_base) & m.fc_mask) != 0 ||
		    ((address ^ m.address_base) & m.address_mask) != 0)
			continue;
		if ((tt[i] & TT_RWM) || ((tt[i] & TT_RW) ? !write : write))
			return 2;
	}
	return 0;
}

int mmu030_decode_tc(uint32_t tc)
{
	if (!(tc & TC_E)) {
		if (mmu030_state.enabled) {
			mmu030_refresh_prefetch();
			Log_Throttled(mmu030_lines, LOG_INFO, "MMU disabled PC=%08x\n", m68k_getpc());
		}
		mmu030_state.enabled = 0;
		return 0;
	}
	if (!mmu030_state.enabled)
		mmu030_refresh_prefetch();
	mmu030_state.is = static_cast<uint8_t>((tc >> 16) & 15);
	mmu030_state.ps = static_cast<uint8_t>((tc >> 20) & 15);
	regs.mmu_page_size = 1u << mmu030_state.ps;
	Log_Throttled(mmu030_lines, LOG_INFO, "68030 MMU enabled. Page size = %d PC=%08x\n",
	              static_cast<int>(regs.mmu_page_size), m68k_getpc());
	mmu030_state.enabled = 1;
	mmu030_state.config_valid = 0;
	for (Mmu030Level &l : mmu030_state.levels)
		l = {0, 0};
	mmu030_state.last_level = 0;
	if (mmu030_state.ps < 8) {
		Log_Throttled(mmu030_lines, LOG_INFO,
		              "MMU Configuration Exception: Bad value in TC register! (bad page size: %i byte)\n",
		              static_cast<int>(regs.mmu_page_size));
		m68k_exception(MMU_CONFIGURATION_ERROR);
		return 1;
	}
	mmu030_state.page_offset_mask = regs.mmu_page_size - 1;
	mmu030_state.page_mask = ~mmu030_state.page_offset_mask;
	if (!DecodeLevels(tc)) {
		Log_Throttled(mmu030_lines, LOG_INFO, "MMU Configuration Exception: Bad value in TC register! (bad sum)\n");
		m68k_exception(MMU_CONFIGURATION_ERROR);
		return 1;
	}
	mmu030_state.config_valid = 1;
	return 0;
}

void mmu030_rederive()
{
	DecodeTtRegisters();
	UpdateTtEnabled();
	const uint32_t tc = mmu030_regs.tc;
	mmu030_state.enabled = (tc & TC_E) ? 1 : 0;
	mmu030_state.is = static_cast<uint8_t>((tc >> 16) & 15);
	mmu030_state.ps = static_cast<uint8_t>((tc >> 20) & 15);
	mmu030_state.fake_prefetch = -1;
	mmu030_restart_stream();
	for (Mmu030Level &l : mmu030_state.levels)
		l = {0, 0};
	mmu030_state.last_level = 0;
	mmu030_state.config_valid = 0;
	if (!mmu030_state.enabled)
		return;
	regs.mmu_page_size = 1u << mmu030_state.ps;
	if (mmu030_state.ps < 8)
		return;
	mmu030_state.page_offset_mask = regs.mmu_page_size - 1;
	mmu030_state.page_mask = ~mmu030_state.page_offset_mask;
	mmu030_state.config_valid = DecodeLevels(tc) ? 1 : 0;
}

// The MMU instructions

int mmu030_pmove(uint32_t pc, uint32_t opcode, uint32_t ext, uint32_t address)
{
	const uint32_t select = (ext >> 10) & 31;
	const bool to_memory = (ext & 0x200) != 0;
	const bool fd = (ext & 0x100) != 0;
	// A register operand has no memory to move through.
	const uint32_t mode = (opcode >> 3) & 7;
	const bool known = select == 2 || select == 3 || select == 16 || select == 18 || select == 19 || select == 24;
	if (!known || mode <= 1) {
		Log_Throttled(mmu030_lines, LOG_INFO, "Bad PMOVE at %08x\n", pc);
		Rebase(pc);
		m68k_illegal_instruction(opcode);
		return 1;
	}
	switch (select) {
	case 2:
	case 3: {
		uint32_t &tt = select == 2 ? mmu030_regs.tt0 : mmu030_regs.tt1;
		if (to_memory) {
			x_put_long(address, tt);
		} else {
			tt = x_get_long(address);
			mmu030_decode_tt(select == 2 ? 0 : 1, tt);
		}
		break;
	}
	case 16:
		if (to_memory) {
			x_put_long(address, mmu030_regs.tc);
		} else {
			mmu030_regs.tc = x_get_long(address);
			if (mmu030_decode_tc(mmu030_regs.tc))
				return 1;
		}
		break;
	case 18:
	case 19: {
		uint64_t &rp = select == 18 ? mmu030_regs.srp : mmu030_regs.crp;
		if (to_memory) {
			x_put_long(address, static_cast<uint32_t>(rp >> 32));
			x_put_long(address + 4, static_cast<uint32_t>(rp));
		} else {
			const uint64_t upper = x_get_long(address);
			rp = (upper << 32) | x_get_long(address + 4);
			if ((upper & DT_MASK) == DT_INVALID) {
				Log_Throttled(mmu030_lines, LOG_INFO, "MMU Configuration Exception: Root Pointer is invalid!\n");
				m68k_exception(MMU_CONFIGURATION_ERROR);
				return 1;
			}
		}
		break;
	}
	case 24:
		if (to_memory)
			x_put_word(address, mmu030_regs.mmusr);
		else
			mmu030_regs.mmusr = static_cast<uint16_t>(x_get_word(address));
		break;
	}
	if (select != 24 && !to_memory && !fd)
		InvalidateAtc();
	UpdateTtEnabled();
	return 0;
}

int mmu030_pflush(uint32_t /*pc*/, uint32_t /*opcode*/, uint32_t ext, uint32_t address)
{
	const uint32_t mode = (ext >> 10) & 7;
	const uint32_t mask = (ext >> 5) & 7;
	const uint32_t fc = FunctionCodeOperand(ext);
	switch (mode) {
	case 1:
		InvalidateAtc();
		break;
	case 4:
	case 6:
		for (Mmu030AtcEntry &e : mmu030_atc) {
			if (!e.valid || ((e.function_code ^ fc) & mask) != 0)
				continue;
			if (mode == 6 && e.logical_page != (address & mmu030_state.page_mask))
				continue;
			e.valid = 0;
		}
		break;
	default:
		Log_Throttled(mmu030_lines, LOG_INFO, "PFLUSH ERROR: bad mode! (%i)\n", static_cast<int>(mode));
		break;
	}
	return 0;
}

int mmu030_pload(uint32_t /*pc*/, uint32_t /*opcode*/, uint32_t ext, uint32_t address)
{
	const uint32_t fc = FunctionCodeOperand(ext);
	const uint32_t page = address & mmu030_state.page_mask;
	for (Mmu030AtcEntry &e : mmu030_atc)
		if (e.valid && e.logical_page == page)
			e.valid = 0;
	mmu030_search_tables(address, fc, (ext & 0x200) == 0, 0);
	return 0;
}

int mmu030_ptest(uint32_t pc, uint32_t opcode, uint32_t ext, uint32_t address)
{
	mmu030_regs.mmusr = 0;
	const int level = static_cast<int>((ext >> 10) & 7);
	const bool a = (ext & 0x100) != 0;
	const bool write = (ext & 0x200) == 0;
	const uint32_t fc = FunctionCodeOperand(ext);
	uint32_t &an = regs.regs[8 + ((ext >> 5) & 7)];
	if (level == 0 && a) {
		Log_Throttled(mmu030_lines, LOG_INFO,
		              "PTEST: Bad instruction causing F-line unimplemented instruction exception!\n");
		// As every refused MMU instruction: the frame holds the
		// instruction's own address and an (An)+ or -(An) step is not kept.
		(void)opcode;
		Rebase(pc);
		m68k_exception(LINE_F);
		return 1;
	}
	const bool transparent = mmu030_match_ttr(address, fc, write) != 0;
	if (level == 0) {
		if (transparent) {
			mmu030_regs.mmusr = ST_T;
			return 0;
		}
		const uint32_t page = address & mmu030_state.page_mask;
		for (const Mmu030AtcEntry &e : mmu030_atc) {
			if (e.valid && e.function_code == fc && e.logical_page == page) {
				mmu030_regs.mmusr = static_cast<uint16_t>((e.bus_error ? ST_B | ST_I : 0) |
				                                          (e.write_protected ? ST_W : 0) | (e.modified ? ST_M : 0));
				return 0;
			}
		}
		mmu030_regs.mmusr = ST_I;
		return 0;
	}
	if (transparent) {
		if (a)
			an = 0;
		return 0;
	}
	const uint32_t last = mmu030_search_tables(address, fc, write, level);
	mmu030_regs.mmusr = mmu030_search_status;
	if (a)
		an = last;
	return 0;
}

void mmu030_reset()
{
	mmu030_regs.tc &= ~TC_E;
	mmu030_regs.tt0 &= ~TT_E;
	mmu030_regs.tt1 &= ~TT_E;
	mmu030_state.enabled = 0;
	mmu030_restart_stream();
	regs.mmu_page_size = 0;
	mmu030_bind_physical_access();
}

void mmu030_bind_physical_access()
{
	if (current_cpu_config.mmu_model != 68030)
		return;
	const bool pipeline = current_cpu_config.cycle_exact || current_cpu_config.prefetch;
	if (pipeline != fetch_ahead)
		mmu030_restart_stream();
	fetch_ahead = pipeline;
}

// The prefetch across a change of TC's enable bit

void mmu030_refresh_prefetch()
{
	mmu030_state.fake_prefetch = -1;
	mmu_try_push();
	try {
		const uint32_t pc = m68k_getpc();
		const uint32_t fc = ProgramFc();
		uint32_t physical = pc;
		if (mmu030_state.enabled && mmu030_state.config_valid && mmu030_match_ttr(pc, fc, false) == 0) {
			bool missed = false;
			const int i = EntryFor(pc, fc, false, missed);
			if (i < 0 || mmu030_atc[i].bus_error)
				RaiseFault(pc, true, SSW_PROGRAM | SSW_READ | SIZE_BYTE | fc);
			physical = Physical(pc, mmu030_atc[i]);
		}
		uint32_t word = x_prefetch_word(0);
		if (word == 0x4E71)
			word = x_prefetch_word(2);
		mmu030_state.fake_prefetch_physical = physical;
		mmu030_state.fake_prefetch = static_cast<int32_t>(word & 0xFFFF);
		mmu_try_pop();
	} catch (const CpuFault &) {
		mmu030_state.fake_prefetch = -1;
		mmu_try_pop();
	}
}

uint32_t mmu030_translate(uint32_t address, bool supervisor, bool data, bool write)
{
	const uint32_t fc = (supervisor ? 4u : 0u) | (data ? 1u : 2u);
	if (TranslationOff() || mmu030_match_ttr(address, fc, write) != 0)
		return address;
	bool missed = false;
	const int i = EntryFor(address, fc, write, missed);
	if (i < 0 || mmu030_atc[i].bus_error || (write && mmu030_atc[i].write_protected)) {
		RaiseFault(address, !write, (data ? SSW_DATA : SSW_PROGRAM) | (write ? 0 : SSW_READ) | SIZE_BYTE | fc);
		return address;
	}
	return Physical(address, mmu030_atc[i]);
}

bool mmu030_take_fake_prefetch(uint32_t instr_pc, uint32_t &opcode)
{
	if (mmu030_state.fake_prefetch < 0)
		return false;
	const uint32_t word = static_cast<uint32_t>(mmu030_state.fake_prefetch);
	const uint32_t saved = mmu030_state.fake_prefetch_physical;
	mmu030_state.fake_prefetch = -1;
	const uint32_t now = mmu030_translate(instr_pc, regs.s != 0, false, false);
	if (now == saved)
		return false;
	Log_Throttled(mmu030_lines, LOG_INFO, "MMU030 fake prefetch remap: %04x, %08x -> %08x\n", word, saved, now);
	opcode = word;
	return true;
}

// ATC and table search

int mmu030_find_atc(uint32_t address, uint32_t function_code, bool write)
{
	const uint32_t page = address & mmu030_state.page_mask;
	uint8_t &last_hit = atc_last_hit[function_code & 7][AtcHash(address)];
	int i = last_hit;
	for (int probe = 0; probe < MMU030_ATC_ENTRIES; probe++, i = i == MMU030_ATC_ENTRIES - 1 ? 0 : i + 1) {
		Mmu030AtcEntry &e = mmu030_atc[i];
		if (!e.valid || e.function_code != function_code || (e.logical_page & mmu030_state.page_mask) != page)
			continue;
		if (write && !e.modified && !e.write_protected && !e.bus_error) {
			// The search that follows sets M in the page descriptor.
			e.valid = 0;
			continue;
		}
		MarkUsed(i);
		last_hit = static_cast<uint8_t>(i);
		return i;
	}
	return -1;
}

uint32_t mmu030_search_tables(uint32_t address, uint32_t function_code, bool write, int level)
{
	Search s{};
	s.address = address;
	s.fc = function_code;
	s.write = write;
	s.level = level;
	// The search reads its descriptors as the supervisor, whatever space
	// the access it translates is made in.
	const uint8_t saved_s = regs.s;
	regs.s = 1;
	const CpuAlternateFcScope own_space(-1);
	mmu_try_push();
	try {
		Walk(s);
		mmu_try_pop();
	} catch (const CpuFault &) {
		mmu_try_pop();
		s.status |= ST_B | ST_I;
		Log_Throttled(mmu030_lines, LOG_INFO, "MMU: Bus error while %s descriptor!\n",
		              mmu030_fault_read ? "reading" : "writing");
	}
	regs.s = saved_s;
	mmu030_search_status = s.status;
	if (s.test()) {
		// After a bus error N counts the descriptor whose fetch failed and
		// the address returned is that descriptor's.
		mmu030_search_status = static_cast<uint16_t>((s.status & ~7u) | (s.count & 7));
		return s.count == 0 ? 0 : s.descriptor_address[s.count & 7];
	}
	FillEntry(s);
	return 0;
}

void mmu030_flush_atc_all() { InvalidateAtc(); }

// Access functions

uint32_t mmu030_get_byte(uint32_t a, uint32_t fc)
{
	const Access x = Plain(a, fc, false, SSW_DATA | SSW_READ | SIZE_BYTE);
	return x.ok ? get_byte(x.physical) : 0;
}
uint32_t mmu030_get_word(uint32_t a, uint32_t fc)
{
	const Access x = Plain(a, fc, false, SSW_DATA | SSW_READ | SIZE_WORD);
	return x.ok ? get_word(x.physical) : 0;
}
uint32_t mmu030_get_long(uint32_t a, uint32_t fc)
{
	const Access x = Plain(a, fc, false, SSW_DATA | SSW_READ | SIZE_LONG);
	return x.ok ? get_long(x.physical) : 0;
}
uint32_t mmu030_get_iword(uint32_t a, uint32_t fc) { return InstructionWord(a, fc); }
uint32_t mmu030_get_ilong(uint32_t a, uint32_t fc)
{
	const Access x = Plain(a, fc, false, SSW_PROGRAM | SSW_READ | SIZE_LONG);
	if (!x.ok)
		return 0;
	if (!fetch_ahead)
		return get_long(x.physical);
	// Both words through the stream, in the page of the first.
	const uint32_t high = StreamWord(a, x.physical, fc);
	return (high << 16) | StreamWord(a + 2, x.physical + 2, fc);
}
void mmu030_put_byte(uint32_t a, uint32_t v, uint32_t fc)
{
	const Access x = Plain(a, fc, true, SSW_DATA | SIZE_BYTE);
	if (x.ok)
		put_byte(x.physical, v);
}
void mmu030_put_word(uint32_t a, uint32_t v, uint32_t fc)
{
	const Access x = Plain(a, fc, true, SSW_DATA | SIZE_WORD);
	if (x.ok)
		put_word(x.physical, v);
}
void mmu030_put_long(uint32_t a, uint32_t v, uint32_t fc)
{
	const Access x = Plain(a, fc, true, SSW_DATA | SIZE_LONG);
	if (x.ok)
		put_long(x.physical, v);
}

uint32_t mmu030_get_word_unaligned(uint32_t a, uint32_t fc, uint32_t flags)
{
	uint32_t v = SizedGetByte(a, fc, flags, SIZE_WORD) << 8;
	LaterParts([&] { v |= SizedGetByte(a + 1, fc, flags, SIZE_WORD); }, false, 0);
	return v;
}

uint32_t mmu030_get_long_unaligned(uint32_t a, uint32_t fc, uint32_t flags)
{
	uint32_t v;
	if (a & 1) {
		v = SizedGetByte(a, fc, flags, SIZE_LONG) << 24;
		LaterParts(
			[&] {
				v |= SizedGetByte(a + 1, fc, flags, SIZE_LONG) << 16;
				v |= SizedGetByte(a + 2, fc, flags, SIZE_LONG) << 8;
				v |= SizedGetByte(a + 3, fc, flags, SIZE_LONG);
			},
			false, 0);
	} else {
		v = SizedGetWord(a, fc, flags, SIZE_LONG) << 16;
		LaterParts([&] { v |= SizedGetWord(a + 2, fc, flags, SIZE_LONG); }, false, 0);
	}
	return v;
}

uint32_t mmu030_get_ilong_unaligned(uint32_t a, uint32_t fc)
{
	uint32_t v = InstructionWord(a, fc) << 16;
	LaterParts([&] { v |= InstructionWord(a + 2, fc); }, false, 0);
	return v;
}

void mmu030_put_word_unaligned(uint32_t a, uint32_t v, uint32_t fc, uint32_t flags)
{
	LaterParts(
		[&] {
			SizedPutByte(a, v >> 8, fc, flags, SIZE_WORD);
			SizedPutByte(a + 1, v, fc, flags, SIZE_WORD);
		},
		true, v);
}

void mmu030_put_long_unaligned(uint32_t a, uint32_t v, uint32_t fc, uint32_t flags)
{
	LaterParts(
		[&] {
			if (a & 1) {
				SizedPutByte(a, v >> 24, fc, flags, SIZE_LONG);
				SizedPutByte(a + 1, v >> 16, fc, flags, SIZE_LONG);
				SizedPutByte(a + 2, v >> 8, fc, flags, SIZE_LONG);
				SizedPutByte(a + 3, v, fc, flags, SIZE_LONG);
			} else {
				SizedPutWord(a, v >> 16, fc, flags, SIZE_LONG);
				SizedPutWord(a + 2, v, fc, flags, SIZE_LONG);
			}
		},
		true, v);
}

uint32_t mmu030_get_locked(uint32_t a, int size)
{
	const uint32_t fc = DataFc();
	switch (size) {
	case 0: return SizedGetByte(a, fc, SSW_LOCKED, SIZE_BYTE);
	case 1:
		return ((a & 1) && CrossesPage(a, 2)) ? mmu030_get_word_unaligned(a, fc, SSW_LOCKED)
		                                      : SizedGetWord(a, fc, SSW_LOCKED, SIZE_WORD);
	default:
		return ((a & 3) && CrossesPage(a, 4)) ? mmu030_get_long_unaligned(a, fc, SSW_LOCKED)
		                                      : SizedGetLong(a, fc, SSW_LOCKED);
	}
}

void mmu030_put_locked(uint32_t a, uint32_t v, int size)
{
	const uint32_t fc = DataFc();
	switch (size) {
	case 0: SizedPutByte(a, v, fc, SSW_LOCKED, SIZE_BYTE); break;
	case 1:
		if ((a & 1) && CrossesPage(a, 2))
			mmu030_put_word_unaligned(a, v, fc, SSW_LOCKED);
		else
			SizedPutWord(a, v, fc, SSW_LOCKED, SIZE_WORD);
		break;
	default:
		if ((a & 3) && CrossesPage(a, 4))
			mmu030_put_long_unaligned(a, v, fc, SSW_LOCKED);
		else
			SizedPutLong(a, v, fc, SSW_LOCKED);
		break;
	}
}

namespace {

// A bus error on a data access: one in a data space, or a MOVES's access in
// the space it names, a program space too (DF, not a stage B fetch).
bool DataAccess(uint32_t fc) { return IsDataSpace(fc) || (cpu_alternate_fc >= 0 && cpu_fetching == 0); }

} // namespace

uint32_t mmu030_bus_error_ssw(int read, uint32_t size_bits, uint32_t fc, bool locked)
{
	return (DataAccess(fc) ? SSW_DATA : SSW_PROGRAM) | (read ? SSW_READ : 0) | size_bits | (fc & 7) |
	       (locked ? SSW_LOCKED : 0);
}

void mmu030_bus_error(uint32_t address, int read, uint32_t size_bits, uint32_t fc, bool locked)
{
	uint32_t logical = address, flags = 0;
	if (mmu_bank_fault_logical(address, mmu030_state.page_offset_mask, logical)) {
		fc = bank_access_code & 7;
		flags = bank_access_code & SSW_LOCKED;
	}
	// An instruction fetch (the MMU's word of the stream) reads a long.
	if (!DataAccess(fc))
		size_bits = SIZE_LONG;
	RaiseFault(logical, read != 0, mmu030_bus_error_ssw(read, size_bits, fc, locked) | flags);
}

// The MemoryAccessSet slots

uint32_t mmu030_slot_get_byte(uint32_t a) { return mmu030_get_byte(a, DataFc()); }
uint32_t mmu030_slot_get_word(uint32_t a)
{
	return ((a & 1) && CrossesPage(a, 2)) ? mmu030_get_word_unaligned(a, DataFc(), 0) : mmu030_get_word(a, DataFc());
}
uint32_t mmu030_slot_get_long(uint32_t a)
{
	return ((a & 3) && CrossesPage(a, 4)) ? mmu030_get_long_unaligned(a, DataFc(), 0) : mmu030_get_long(a, DataFc());
}
void mmu030_slot_put_byte(uint32_t a, uint32_t v) { mmu030_put_byte(a, v, DataFc()); }
void mmu030_slot_put_word(uint32_t a, uint32_t v)
{
	if ((a & 1) && CrossesPage(a, 2))
		mmu030_put_word_unaligned(a, v, DataFc(), 0);
	else
		mmu030_put_word(a, v, DataFc());
}
void mmu030_slot_put_long(uint32_t a, uint32_t v)
{
	if ((a & 3) && CrossesPage(a, 4))
		mmu030_put_long_unaligned(a, v, DataFc(), 0);
	else
		mmu030_put_long(a, v, DataFc());
}
uint32_t mmu030_slot_fetch_word(int offset) { return mmu030_get_iword(regs.pc + static_cast<uint32_t>(offset), ProgramFc()); }
uint32_t mmu030_slot_fetch_long(int offset)
{
	const uint32_t a = regs.pc + static_cast<uint32_t>(offset);
	return ((a & 3) && CrossesPage(a, 4)) ? mmu030_get_ilong_unaligned(a, ProgramFc()) : mmu030_get_ilong(a, ProgramFc());
}
