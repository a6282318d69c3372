// The fast mode's instruction stream. The handlers read the words of an
// instruction in place through a host pointer (regs.pc_host), based on the
// PC at every change of flow (m68k_setpc), reset and snapshot restore. It
// reads in place only inside one block of memory: the 64 KB page of a RAM
// or ROM bank it was based in, and the pages after it that continue it in
// host memory. The I/O banks and the banks without memory have no block:
// their words, and every word past a block's end, come through the bank's
// instruction fetch, as in the other modes, so that the stream never runs
// past the storage it points into, a register answers as it does to any
// fetch, and a fetch where nothing answers takes its bus error. In user
// state the supervisor's first 2 KB of the system page are no part of a
// block either, so that a user fetch there is refused by the bank.
//
// The run loop compares the pointer with pc_host_limit once per
// instruction: from there on an instruction might reach past the block's
// end, and m68k_stream_block_end looks closer. Without a block the limit
// is null.
#include "cpu/stream.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "cpu/cpuconfig.h"
#include "cpu/faults.h"
#include "cpu/instrdef.h"
#include "cpu/m68k.h"
#include "memory.h"

namespace {

constexpr uint32_t PAGE_SIZE = 0x10000;

// Where the stream points without a block: never read, only moved, and
// inside the array wherever a relative branch within the page moves it.
uint8_t stream_outside_memory[PAGE_SIZE + MAX_INSTRUCTION_BYTES];

// RAM and ROM: plain storage, whose words the stream reads in place.
bool ReadsInPlace(const MemoryBank *bank)
{
	return bank->host_base != nullptr && (bank->flags & (BANK_RAM | BANK_ROM)) != 0;
}

inline uintptr_t Host(const uint8_t *p) { return reinterpret_cast<uintptr_t>(p); }

// The guest address of the word the pointer is on.
inline uint32_t StreamPc() { return regs.pc + static_cast<uint32_t>(regs.pc_host - regs.pc_host_base); }

void SetBlockEnd(uint8_t *end)
{
	regs.pc_host_end = end;
	regs.pc_host_limit = end - (MAX_INSTRUCTION_BYTES - 2);
}

inline bool WordInBlock(int offset) { return Host(regs.pc_host + offset) + 2 <= Host(regs.pc_host_end); }

// The page after the block continues it when its bank reads in place and
// its storage lies right after the block's in host memory (the next page of
// the same RAM or ROM, not a mirror or another buffer).
void ExtendBlock()
{
	const uint32_t end = regs.pc + static_cast<uint32_t>(regs.pc_host_end - regs.pc_host_base);
	const MemoryBank *bank = Memory_GetBank(end);
	// (A block that ends at the top of the address space has no next page.)
	if (end != 0 && ReadsInPlace(bank) && bank->xlate(end) == regs.pc_host_end)
		SetBlockEnd(regs.pc_host_end + PAGE_SIZE);
}

// A bus error while the stream fetches reports the PC past the word it was
// fetching, as the 68000's prefetch does.
struct FetchPcOffset {
	int32_t saved;
	explicit FetchPcOffset(int32_t offset) : saved(bus_error_pc_offset) { bus_error_pc_offset = offset; }
	~FetchPcOffset() { bus_error_pc_offset = saved; }
	FetchPcOffset(const FetchPcOffset &) = delete;
	FetchPcOffset &operator=(const FetchPcOffset &) = delete;
};

// The fast handlers' twins in the alternate indirect-access table, which
// read every word of the instruction through the bank map: row by row, for
// the installed level (and the 68020's FPU rows on a 68000 or 68010, as the
// selection installs them).
struct Twin {
	cpuop_func fast, banked;
};
std::vector<Twin> twins;
int twins_level = -1;

void AddTwins(int level, uint32_t opcode_mask, uint32_t match)
{
	const OpcodeTableEntry *fast = handler_table_matrix[level * HANDLER_MODES + HANDLER_MODE_FAST];
	const OpcodeTableEntry *banked = handler_table_matrix[level * HANDLER_MODES + HANDLER_MODE_JIT_ALT];
	if (fast == nullptr || banked == nullptr)
		return;
	for (; fast->handler != nullptr && banked->handler != nullptr; fast++, banked++)
		if (fast->opcode == banked->opcode && (fast->opcode & opcode_mask) == match)
			twins.push_back({fast->handler, banked->handler});
}

bool FastFirst(const Twin &a, const Twin &b) { return std::less<cpuop_func>()(a.fast, b.fast); }

} // namespace

cpuop_func m68k_stream_twin(cpuop_func handler)
{
	if (twins_level != handler_table_level) {
		twins.clear();
		if (handler_table_level >= 0) {
			AddTwins(handler_table_level, 0, 0);
			if (handler_table_level < CPU_LEVEL_68020)
				AddTwins(CPU_LEVEL_68020, 0xFE00, 0xF200);
		}
		std::sort(twins.begin(), twins.end(), FastFirst);
		twins_level = handler_table_level;
	}
	const auto it = std::lower_bound(twins.begin(), twins.end(), Twin{handler, nullptr}, FastFirst);
	return it != twins.end() && it->fast == handler ? it->banked : handler;
}

void m68k_base_stream(uint32_t pc)
{
	const MemoryBank *bank = Memory_GetBank(pc);
	const uint32_t in_page = pc & (PAGE_SIZE - 1);
	// In user state the supervisor's bytes at the page's start are not read
	// in place: a fetch there goes to the bank, which refuses it, and a
	// relative branch from above them bases the stream afresh. (Every way
	// into user state bases the stream: an RTE's jump, an SR write's
	// m68k_apply_sr.)
	const uint32_t refused = regs.s ? 0 : Memory_SupervisorBytes(bank);
	regs.pc = pc;
	regs.pc_branch_floor = pc - in_page + refused;
	if (ReadsInPlace(bank) && in_page >= refused) {
		regs.pc_host = regs.pc_host_base = bank->xlate(pc);
		SetBlockEnd(regs.pc_host + (PAGE_SIZE - in_page));
	} else {
		regs.pc_host = regs.pc_host_base = stream_outside_memory + in_page;
		regs.pc_host_end = regs.pc_host_limit = nullptr;
	}
}

void m68k_clear_stream(uint32_t pc)
{
	regs.pc = pc;
	regs.pc_branch_floor = pc & ~(PAGE_SIZE - 1);
	regs.pc_host = regs.pc_host_base = regs.pc_host_end = regs.pc_host_limit = nullptr;
}

uint32_t m68k_stream_fetch(uint32_t address)
{
	const CpuFetchScope fetching;
	const MemoryBank *bank = Memory_GetBank(address);
	if (current_cpu_config.cpu_model < 68020) {
		const FetchPcOffset pc_offset(static_cast<int32_t>(address + 2 - m68k_getpc()));
		return bank->wgeti(address);
	}
	const uint32_t held = bank->lgeti(address & ~3u);
	return (address & 2) ? (held & 0xFFFF) : (held >> 16);
}

uint32_t m68k_stream_word_outside(int offset) { return m68k_stream_fetch(StreamPc() + static_cast<uint32_t>(offset)); }

cpuop_func m68k_stream_block_end(uint32_t &opcode)
{
	// Straight-line code that ran on past its block, or a stream without a
	// block, is based afresh where it stands; near the end the block takes
	// the next page where that continues it.
	if (!WordInBlock(0))
		m68k_base_stream(StreamPc());
	else
		ExtendBlock();
	if (!m68k_stream_at_limit()) {
		opcode = m68k_host_word(0);
		return opcode_handler_table[opcode];
	}
	opcode = m68k_stream_word(0);
	const cpuop_func handler = opcode_handler_table[opcode];
	// An instruction of a fixed length without indexed operands that lies
	// whole in the block still runs in place.
	const OpcodeInfo &info = opcode_info_table[opcode];
	if (info.length > 0 && info.disp1 == 0 && info.disp2 == 0 && WordInBlock(info.length - 2))
		return handler;
	// The handlers of no row (illegal opcodes, the cartridge's hooks) read
	// no word after the opcode.
	return m68k_stream_twin(handler);
}
