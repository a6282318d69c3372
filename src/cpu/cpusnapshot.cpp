// The CPU's part of a memory snapshot: four chunks with no length or tag
// (the CPU, its accuracy mode, the FPU, the MMU model), written and read
// field by field in one fixed order, and the steps that make a restored CPU
// runnable again.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "glue.h"
#include "log.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "cpu/caches.h"
#include "cpu/cpuconfig.h"
#include "cpu/cpustart.h"
#include "cpu/exceptions.h"
#include "cpu/fpu/fpu.h"
#include "cpu/fpu/fpuformat.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mmu040.h"
#include "cpu/mmuop.h"
#include "cpu/mmu/mmu030.h"

namespace {

// Flag bits of the CPU chunk
constexpr uint32_t FLAG_CLOCK_WORD = 1u << 31;    // the clock word and a zero follow the registers
constexpr uint32_t FLAG_CACHES = 1u << 30;        // cache contents present (68020 and later)
constexpr uint32_t FLAG_PREFETCH_LONGS = 1u << 29; // the 68020 prefetch buffer is stored as longs
constexpr uint32_t FLAG_TRAILER = 1u << 28;       // the chip latch and two reserved words follow
constexpr uint32_t FLAG_CACHE_040 = 1u << 27;     // 68040/68060 cache sets present
constexpr uint32_t FLAG_24BIT = 1u << 0;          // 24-bit addressing
constexpr uint32_t FLAGS_WRITTEN = FLAG_CLOCK_WORD | FLAG_CACHES | FLAG_PREFETCH_LONGS | FLAG_TRAILER |
	FLAG_CACHE_040;

// The clock word: the E-clock-derived figure of the real-speed machines
constexpr uint32_t CLOCK_WORD_68000 = 709379;
constexpr uint32_t CLOCK_WORD_68020 = 1418758;

// One field of the chunk at its stored width: written when saving, read
// into place when restoring.
void Field32(bool save, uint32_t &value)
{
	if (save)
		MemorySnapShot_PutU32(value);
	else
		value = MemorySnapShot_GetU32();
}

// A valid flag stored as `bytes` (1 or 2); only bit 0 is taken back.
void ValidFlag(bool save, uint8_t &valid, int bytes)
{
	if (save) {
		if (bytes == 1)
			MemorySnapShot_PutU8(valid);
		else
			MemorySnapShot_PutU16(valid);
	} else {
		valid = static_cast<uint8_t>((bytes == 1 ? MemorySnapShot_GetU8() : MemorySnapShot_GetU16()) & 1);
	}
}

// The cache contents of the model: the 68020's 64 entries, the 68030's
// instruction then data lines, the 68040/68060's 64 x 4 ways (read back only
// when the chunk says it holds them).
void CaptureCaches(bool save, uint32_t model, uint32_t flags)
{
	if (model == 68020) {
		for (ICache020Entry &entry : icache020) {
			Field32(save, entry.data);
			Field32(save, entry.tag);
			ValidFlag(save, entry.valid, 1);
		}
	} else if (model == 68030) {
		for (Cache030Line *lines : {icache030, dcache030}) {
			for (int line = 0; line < CACHE030_LINES; line++) {
				for (int i = 0; i < 4; i++) {
					Field32(save, lines[line].data[i]);
					ValidFlag(save, lines[line].valid[i], 1);
				}
				Field32(save, lines[line].tag);
			}
		}
	} else if (save || (flags & FLAG_CACHE_040)) {
		icache040_hole_line = 0xFFFFFFFFu; // the restored sets may have no free way
		for (auto &set : icache040) {
			for (ICache040Way &way : set) {
				for (uint32_t &data : way.data)
					Field32(save, data);
				Field32(save, way.tag);
				ValidFlag(save, way.valid, 2);
			}
		}
	}
}

// The instruction fetch's holding registers, then the prefetch buffer as
// four longs: its two buffer longs and the two longs that follow them in
// the register file (the second holding address and the holding data).
void PutPrefetchBlock()
{
	MemorySnapShot_PutU32(regs.prefetch020_addr2);
	MemorySnapShot_PutU32(regs.cache_holding_addr);
	MemorySnapShot_PutU32(regs.cache_holding_data);
	MemorySnapShot_PutU32(regs.prefetch020[0]);
	MemorySnapShot_PutU32(regs.prefetch020[1]);
	MemorySnapShot_PutU32(regs.prefetch020_addr2);
	MemorySnapShot_PutU32(regs.cache_holding_data);
}

void GetPrefetchBlock(bool longs)
{
	regs.prefetch020_addr2 = MemorySnapShot_GetU32();
	regs.cache_holding_addr = MemorySnapShot_GetU32();
	regs.cache_holding_data = MemorySnapShot_GetU32();
	if (longs) {
		regs.prefetch020[0] = MemorySnapShot_GetU32();
		regs.prefetch020[1] = MemorySnapShot_GetU32();
		MemorySnapShot_GetU32();
		MemorySnapShot_GetU32();
	} else {
		// An older layout: four words make up the two longs.
		const uint32_t w0 = MemorySnapShot_GetU16(), w1 = MemorySnapShot_GetU16();
		const uint32_t w2 = MemorySnapShot_GetU16(), w3 = MemorySnapShot_GetU16();
		regs.prefetch020[0] = (w0 << 16) | w1;
		regs.prefetch020[1] = (w2 << 16) | w3;
	}
}

// The 68030 MMU registers in the chunk's order CRP, SRP, TT0, TT1, TC,
// MMUSR: saved from the 68030 MMU when it is configured, else from the
// copies PMOVE reaches without it; restored into both.
void Capture030MmuRegisters(bool save)
{
	Mmu030RegisterCopies &c = save && current_cpu_config.mmu_model == 68030 ? mmu030_regs : mmu030_copies;
	if (save) {
		MemorySnapShot_PutU64(c.crp);
		MemorySnapShot_PutU64(c.srp);
		MemorySnapShot_PutU32(c.tt0);
		MemorySnapShot_PutU32(c.tt1);
		MemorySnapShot_PutU32(c.tc);
		MemorySnapShot_PutU16(c.mmusr);
	} else {
		c.crp = MemorySnapShot_GetU64();
		c.srp = MemorySnapShot_GetU64();
		c.tt0 = MemorySnapShot_GetU32();
		c.tt1 = MemorySnapShot_GetU32();
		c.tc = MemorySnapShot_GetU32();
		c.mmusr = static_cast<uint16_t>(MemorySnapShot_GetU16());
		mmu030_regs = c;
		mmu030_rederive();
	}
}

// An FPU register in the 80-bit extended form: sign and exponent word,
// mantissa high and low, with the explicit integer bit.
// An FPU value as an extended number: sign and exponent word, mantissa
// high and low. The conversion is exact both ways for every double, so NaNs
// (their payloads too), infinities, zeros and denormals come back as they were.
void PutExtended(double value)
{
	uint32_t x[3];
	fpu_to_extended(value, x);
	MemorySnapShot_PutU16(static_cast<uint16_t>(x[0] >> 16));
	MemorySnapShot_PutU32(x[1]);
	MemorySnapShot_PutU32(x[2]);
}

double GetExtended()
{
	const uint32_t w1 = static_cast<uint32_t>(MemorySnapShot_GetU16()) << 16;
	const uint32_t hi = MemorySnapShot_GetU32();
	return fpu_from_extended(w1, hi, MemorySnapShot_GetU32());
}

bool KnownModel(uint32_t model)
{
	for (uint32_t known : {68000u, 68010u, 68020u, 68030u, 68040u, 68060u})
		if (model == known)
			return true;
	return false;
}

void LogModel(uint32_t model, uint32_t flags)
{
	core_log_printf("CPU: %d%s%03d, PC=%08X\n", static_cast<int>(model / 1000), (flags & FLAG_24BIT) ? "EC" : "",
	                static_cast<int>(model % 1000), regs.pc);
}

} // namespace

/*-----------------------------------------------------------------------*/
/* The CPU chunk */

void m68k_save_state()
{
	const CpuConfig &config = current_cpu_config;
	const uint32_t model = config.cpu_model;
	MemorySnapShot_PutU32(model);
	MemorySnapShot_PutU32(FLAGS_WRITTEN | (config.address_24bit ? FLAG_24BIT : 0));
	for (int i = 0; i < 15; i++)
		MemorySnapShot_PutU32(regs.regs[i]);
	// The current PC: where the stream runs through a host pointer, pc is
	// only where the pointer was last based.
	MemorySnapShot_PutU32(m68k_getpc());
	MemorySnapShot_PutU16(regs.irc);
	MemorySnapShot_PutU16(regs.ir);
	m68k_compose_sr();
	// A7 is the active stack pointer; the other two are in their fields
	// (a 68020+ in master state runs on the MSP).
	const bool master = regs.s && regs.m;
	MemorySnapShot_PutU32(regs.s ? regs.usp : regs.regs[15]);
	MemorySnapShot_PutU32(regs.s && !master ? regs.regs[15] : regs.isp);
	MemorySnapShot_PutU16(regs.sr);
	MemorySnapShot_PutU32(regs.stopped ? 1 : 0);
	if (model >= 68010) {
		MemorySnapShot_PutU32(regs.dfc);
		MemorySnapShot_PutU32(regs.sfc);
		MemorySnapShot_PutU32(regs.vbr);
	}
	if (model >= 68020) {
		MemorySnapShot_PutU32(regs.caar);
		MemorySnapShot_PutU32(regs.cacr);
		MemorySnapShot_PutU32(master ? regs.regs[15] : regs.msp);
	}
	if (model >= 68030)
		Capture030MmuRegisters(true);
	if (model >= 68040) {
		for (uint32_t value : {regs.itt0, regs.itt1, regs.dtt0, regs.dtt1, regs.tc, regs.urp, regs.srp})
			MemorySnapShot_PutU32(value);
	}
	if (model >= 68060) {
		MemorySnapShot_PutU32(regs.buscr);
		MemorySnapShot_PutU32(regs.pcr);
	}
	const uint32_t clock_word = config.speed != 0 ? 0xFFFFFFFFu
	                            : model <= 68010  ? CLOCK_WORD_68000
	                                              : CLOCK_WORD_68020;
	MemorySnapShot_PutU32(clock_word);
	MemorySnapShot_PutU32(0);
	if (model >= 68020) {
		CaptureCaches(true, model, FLAGS_WRITTEN);
		PutPrefetchBlock();
		MemorySnapShot_PutU32(static_cast<uint32_t>(regs.memory_cycle_balance));
		MemorySnapShot_PutU32(0);
	}
	MemorySnapShot_PutU32(regs.chip_latch);
	MemorySnapShot_PutU32(regs.chip_latch_spare[0]);
	MemorySnapShot_PutU32(regs.chip_latch_spare[1]);
}

void m68k_restore_state()
{
	const uint32_t model = MemorySnapShot_GetU32();
	const uint32_t flags = MemorySnapShot_GetU32();
	// The model selects the layout of everything after it and the handler
	// table the restored CPU runs with: only a model the core knows is taken.
	if (!KnownModel(model)) {
		MemorySnapShot_MarkFailed();
		return;
	}
	for (CpuConfig *config : {&current_cpu_config, &pending_cpu_config}) {
		config->cpu_model = model;
		config->address_24bit = (flags & FLAG_24BIT) ? 1 : 0;
		config->cpu_frequency = 0;
		config->clock_multiplier = 0;
	}
	current_cpu_config.cycle_exact = pending_cpu_config.cycle_exact;
	current_cpu_config.prefetch = pending_cpu_config.prefetch;
	current_cpu_config.memory_cycle_exact = pending_cpu_config.memory_cycle_exact;

	for (int i = 0; i < 15; i++)
		regs.regs[i] = MemorySnapShot_GetU32();
	regs.pc = MemorySnapShot_GetU32();
	// The PC is always even (an odd jump target faults before the PC takes
	// it): an odd one comes from no machine, and its first fetch would read
	// a word across the end of a bank.
	if (regs.pc & 1) {
		MemorySnapShot_MarkFailed();
		return;
	}
	regs.irc = MemorySnapShot_GetU16();
	regs.ir = MemorySnapShot_GetU16();
	regs.usp = MemorySnapShot_GetU32();
	regs.isp = MemorySnapShot_GetU32();
	regs.sr = MemorySnapShot_GetU16();
	regs.stopped = MemorySnapShot_GetU32() & 1;

	if (model >= 68010) {
		regs.dfc = MemorySnapShot_GetU32();
		regs.sfc = MemorySnapShot_GetU32();
		regs.vbr = MemorySnapShot_GetU32();
	}
	if (model >= 68020) {
		regs.caar = MemorySnapShot_GetU32();
		regs.cacr = MemorySnapShot_GetU32();
		regs.msp = MemorySnapShot_GetU32();
	}
	if (model >= 68030)
		Capture030MmuRegisters(false);
	if (model >= 68040) {
		for (uint32_t *reg : {&regs.itt0, &regs.itt1, &regs.dtt0, &regs.dtt1, &regs.tc, &regs.urp, &regs.srp})
			*reg = MemorySnapShot_GetU32();
	}
	if (model >= 68060) {
		regs.buscr = MemorySnapShot_GetU32();
		regs.pcr = MemorySnapShot_GetU32();
	}
	if (flags & FLAG_CLOCK_WORD) {
		const uint32_t clock_word = MemorySnapShot_GetU32();
		MemorySnapShot_GetU32();
		if (clock_word >= 1 && clock_word <= 799999)
			current_cpu_config.speed = pending_cpu_config.speed = 0;
	}
	regs.cache_holding_addr = 0xFFFFFFFFu;
	regs.prefetch020_addr2 = 0xFFFFFFFFu;
	m68k_flush_caches(0);
	if ((flags & FLAG_CACHES) && model >= 68020) {
		CaptureCaches(false, model, flags);
		GetPrefetchBlock(model != 68020 || (flags & FLAG_PREFETCH_LONGS));
		regs.memory_cycle_balance = static_cast<int32_t>(MemorySnapShot_GetU32());
		MemorySnapShot_GetU32();
	}
	if (flags & FLAG_TRAILER) {
		regs.chip_latch = MemorySnapShot_GetU32();
		regs.chip_latch_spare[0] = MemorySnapShot_GetU32();
		regs.chip_latch_spare[1] = MemorySnapShot_GetU32();
	}
	m68k_unpack_sr();
	// A CPU saved in master state runs on the MSP again (a model without
	// master state has no M).
	if (model < 68020 || model == 68060)
		regs.m = 0;
	else if (regs.s && regs.m)
		m68k_areg(7) = regs.msp;
	// The 68040/68060 MMU translates by what TC, the TT registers and SR
	// give (the 68030's is rebuilt with its registers above).
	if (model >= 68040)
		mmu_rederive();
	LogModel(model, flags);
}

/*-----------------------------------------------------------------------*/
/* The accuracy-mode chunk */

namespace {
constexpr uint32_t MODE_CYCLE_EXACT = 1u << 0;
constexpr uint32_t MODE_PREFETCH = 1u << 1;
constexpr uint32_t MODE_SPEED_NEGATIVE = 1u << 2;
constexpr uint32_t MODE_TRANSLATION_CACHE = 1u << 3;
constexpr uint32_t MODE_SPEED_POSITIVE = 1u << 4;
constexpr uint32_t MODE_MEMORY_CYCLE_EXACT = 1u << 5;
constexpr int SPEED_UNIT = 512;
} // namespace

void m68k_save_state_extra()
{
	const CpuConfig &config = current_cpu_config;
	uint32_t mode = (config.cycle_exact ? MODE_CYCLE_EXACT : 0) | (config.prefetch ? MODE_PREFETCH : 0) |
		(config.speed < 0 ? MODE_SPEED_NEGATIVE : 0) | (config.jit_cache_size > 0 ? MODE_TRANSLATION_CACHE : 0) |
		(config.memory_cycle_exact ? MODE_MEMORY_CYCLE_EXACT : 0);
	if (config.speed > 0)
		mode |= MODE_SPEED_POSITIVE | ((static_cast<uint32_t>(config.speed / SPEED_UNIT) & 0xFF) << 24);
	MemorySnapShot_PutU32(0);
	MemorySnapShot_PutU32(mode);
	MemorySnapShot_PutU32(config.cpu_frequency);
	MemorySnapShot_PutU32(config.clock_multiplier);
	MemorySnapShot_PutU8(static_cast<uint8_t>(config.cpu_revision));
	MemorySnapShot_PutU8(static_cast<uint8_t>(config.fpu_revision));
}

void m68k_restore_state_extra()
{
	MemorySnapShot_GetU32();
	const uint32_t mode = MemorySnapShot_GetU32();
	const uint32_t frequency = MemorySnapShot_GetU32();
	const uint32_t multiplier = MemorySnapShot_GetU32();
	const uint8_t cpu_revision = MemorySnapShot_GetU8();
	const uint8_t fpu_revision = MemorySnapShot_GetU8();
	// The multiplier divides the cycle unit: beyond 16 bits no
	// configuration gives one, and its product would overflow.
	if (multiplier > 0xFFFF) {
		MemorySnapShot_MarkFailed();
		return;
	}
	for (CpuConfig *config : {&current_cpu_config, &pending_cpu_config}) {
		config->cycle_exact = (mode & MODE_CYCLE_EXACT) ? 1 : 0;
		// An older writer left bit 5 set and bit 0 clear for memory-cycle-exact alone.
		config->memory_cycle_exact =
			((mode & MODE_CYCLE_EXACT) || (mode & (MODE_MEMORY_CYCLE_EXACT | MODE_CYCLE_EXACT)) == MODE_MEMORY_CYCLE_EXACT)
				? 1
				: 0;
		config->prefetch = (mode & MODE_PREFETCH) ? 1 : 0;
		config->cpu_frequency = frequency;
		config->clock_multiplier = multiplier;
		config->speed = 0;
		if (mode & MODE_SPEED_NEGATIVE)
			config->speed = -1;
		if (mode & MODE_SPEED_POSITIVE)
			config->speed = static_cast<int32_t>((mode >> 24) & 0xFF) * SPEED_UNIT;
		config->cpu_revision = cpu_revision;
		config->fpu_revision = fpu_revision;
	}
}

/*-----------------------------------------------------------------------*/
/* The FPU chunk */

namespace {
constexpr uint32_t FPU_FLAG_RESERVED = 1u << 31;  // two reserved longs follow the registers
constexpr uint32_t FPU_FLAG_PENDING = 1u << 30;   // the pending exception's operands follow
constexpr uint32_t FPU_FLAG_PENDING2 = 1u << 2;   // pending state 2 (unimplemented data type)
constexpr uint32_t FPU_FLAG_PENDING1 = 1u << 1;   // pending state 1 or more
constexpr uint32_t FPU_FLAG_IDLE = 1u << 0;       // not busy
} // namespace

void fpu_save_state()
{
	const FpuState &fpu = regs.fpu;
	MemorySnapShot_PutU32(current_cpu_config.fpu_model);
	MemorySnapShot_PutU32(FPU_FLAG_RESERVED | FPU_FLAG_PENDING | (fpu.pending_state >= 2 ? FPU_FLAG_PENDING2 : 0) |
	                      (fpu.pending_state >= 1 ? FPU_FLAG_PENDING1 : 0) | (fpu.busy ? 0 : FPU_FLAG_IDLE));
	for (double value : fpu.fp_regs)
		PutExtended(value);
	MemorySnapShot_PutU32(fpu.fpcr);
	MemorySnapShot_PutU32(fpu_compose_fpsr()); // every byte, the condition codes included
	MemorySnapShot_PutU32(fpu.fpiar);
	MemorySnapShot_PutU32(0xFFFFFFFFu);
	MemorySnapShot_PutU32(0);
	PutExtended(fpu.pending_operand1);
	PutExtended(fpu.pending_operand2);
	for (uint32_t value : fpu.pending_packed)
		MemorySnapShot_PutU32(value);
	MemorySnapShot_PutU16(fpu.pending_opcode);
	MemorySnapShot_PutU16(fpu.pending_extension);
	MemorySnapShot_PutU16(fpu.pending_kind);
}

void fpu_restore_state()
{
	FpuState &fpu = regs.fpu;
	// An FPU reset first: busy and FP0-FP7 stay; FPSR comes back whole below.
	fpu_reset();

	const uint32_t model = MemorySnapShot_GetU32();
	current_cpu_config.fpu_model = pending_cpu_config.fpu_model = model;
	const uint32_t flags = MemorySnapShot_GetU32();
	for (double &value : fpu.fp_regs)
		value = GetExtended();
	fpu.fpcr = MemorySnapShot_GetU32();
	fpu_write_fpsr(MemorySnapShot_GetU32());
	fpu.fpiar = MemorySnapShot_GetU32();
	if (flags & FPU_FLAG_RESERVED) {
		MemorySnapShot_GetU32();
		MemorySnapShot_GetU32();
	}
	if (flags & FPU_FLAG_PENDING) {
		fpu.pending_operand1 = GetExtended();
		fpu.pending_operand2 = GetExtended();
		for (uint32_t &value : fpu.pending_packed)
			value = MemorySnapShot_GetU32();
		fpu.pending_opcode = MemorySnapShot_GetU16();
		fpu.pending_extension = MemorySnapShot_GetU16();
		fpu.pending_kind = MemorySnapShot_GetU16();
	}
	fpu.busy = (flags & FPU_FLAG_IDLE) ? 0 : 1;
	fpu.pending_state = (flags & FPU_FLAG_PENDING2) ? 2 : (flags & FPU_FLAG_PENDING1) ? 1 : 0;
	core_log_printf("FPU: %d\n", static_cast<int>(model));
}

/*-----------------------------------------------------------------------*/
/* The MMU-model chunk */

void m68k_save_mmu_model()
{
	MemorySnapShot_PutU32(current_cpu_config.mmu_model);
	MemorySnapShot_PutU32(0);
}

void m68k_restore_mmu_model()
{
	pending_cpu_config.mmu_model = MemorySnapShot_GetU32();
	MemorySnapShot_GetU32();
	core_log_printf("MMU: %d\n", static_cast<int>(pending_cpu_config.mmu_model));
}

/*-----------------------------------------------------------------------*/
/* Back to a runnable CPU */

void m68k_restore_finish()
{
	m68k_startup();
	const uint32_t pc = regs.pc;
	m68k_setpc(pc);
	if (ce_table_active) {
		regs.ipl_sampled = Glue_InterruptLevel();
		M68000_UnsetSpecial(SPCFLAG_INT);
	} else if (current_cpu_config.cpu_model <= 68010 && current_cpu_config.prefetch) {
		M68000_SetSpecial(SPCFLAG_INT);
	} else {
		M68000_SetSpecial(SPCFLAG_DOINT);
	}
	if (current_cpu_config.cpu_model <= 68010) {
		regs.ir = static_cast<uint16_t>(get_word(pc));
		regs.irc = static_cast<uint16_t>(get_word(pc + 2));
	} else {
		m68k_resync_prefetch();
	}
	if (regs.stopped)
		M68000_SetSpecial(SPCFLAG_STOP);
}
