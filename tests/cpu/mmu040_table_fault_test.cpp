// The 68040 MMU table's instructions with an access fault at each of their
// accesses in turn. The fault strikes at the physical access (translation
// off, so every access of the instruction is one physical access: the
// opcode, its extension words, the operands, their page-crossing parts),
// is recorded as the MMU records a fault there, and unwinds to what the
// run loop does (m68k_mmu_undo_instruction); then what a guest's
// access-error handler does: it performs a pending write-back, and its RTE
// of the frame gives back a MOVEM continuation and returns to the frame's
// PC, which runs the instruction again or goes on after it. Whatever
// access faulted, the end state (registers, PC, condition codes, memory)
// must be the one the instruction leaves without a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cpu/faults.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/memaccess.h"
#include "cpu/mmu040.h"
#include "cpu/readcpu.h"
#include "cpu/runloop.h"
#include "memory.h"
#include "mmu040_handlers.h"
#include "support/cpucore.h"

namespace {

constexpr uint32_t CODE = 0x2000, TARGET = 0x3000, DATA = 0x4000, DATA2 = 0x5000, STACK = 0x8000;
constexpr uint32_t COMPARED_LOW = 0x1000, COMPARED_HIGH = 0x9000;

// The fault injection: the physical accessors of the MMU, counting, the
// access numbered `fault_at` faulting instead of being made.
MmuPhysicalAccess plain;
int access_count = 0;
int fault_at = -1;
std::vector<uint32_t> accessed; // the addresses of the accesses made

void Raise(uint32_t address, bool program, bool write, int size, uint32_t value)
{
	accessed.push_back(address);
	if (access_count++ != fault_at)
		return;
	if (write)
		regs.wb3_data = value;
	const uint32_t fc = program ? (regs.s ? 6 : 2) : (regs.s ? 5 : 1);
	mmu_raise_fault(address, fc, write, size, false, MMU_FSLW_PF, false);
}

const MmuPhysicalAccess counting = {
	[](uint32_t a) { Raise(a, true, false, MMU_SIZE_LONG, 0); return plain.phys_get_ilong(a); },
	[](uint32_t a) { Raise(a, true, false, MMU_SIZE_WORD, 0); return plain.phys_get_iword(a); },
	[](uint32_t a) { Raise(a, false, false, MMU_SIZE_LONG, 0); return plain.phys_get_long(a); },
	[](uint32_t a) { Raise(a, false, false, MMU_SIZE_WORD, 0); return plain.phys_get_word(a); },
	[](uint32_t a) { Raise(a, false, false, MMU_SIZE_BYTE, 0); return plain.phys_get_byte(a); },
	[](uint32_t a, uint32_t v) { Raise(a, false, true, MMU_SIZE_LONG, v); plain.phys_put_long(a, v); },
	[](uint32_t a, uint32_t v) { Raise(a, false, true, MMU_SIZE_WORD, v); plain.phys_put_word(a, v); },
	[](uint32_t a, uint32_t v) { Raise(a, false, true, MMU_SIZE_BYTE, v); plain.phys_put_byte(a, v); },
};

struct EndState {
	uint32_t regs[16];
	uint32_t pc, flags;
	std::vector<uint8_t> memory;
	bool operator==(const EndState &) const = default;
};

EndState Capture()
{
	EndState s;
	std::copy(std::begin(regs.regs), std::end(regs.regs), s.regs);
	s.pc = regs.pc;
	s.flags = (regflags.nzvc & 0xC101) | ((regflags.x & 0x100) << 8);
	s.memory.assign(AtariMemory + COMPARED_LOW, AtariMemory + COMPARED_HIGH);
	return s;
}

std::string Describe(const EndState &s)
{
	std::string text;
	char line[160];
	for (int i = 0; i < 16; i++) {
		snprintf(line, sizeof line, "%c%d=%08X%s", i < 8 ? 'D' : 'A', i & 7, s.regs[i], i == 7 ? "\n" : " ");
		text += line;
	}
	snprintf(line, sizeof line, "\nPC=%08X flags=%05X", s.pc, s.flags);
	return text + line;
}

struct Case {
	const char *name;
	std::vector<uint16_t> words;
	std::function<void()> setup; // registers and memory beyond the common start
};

void Poke32(uint32_t a, uint32_t v) { Memory_StoreBE32(AtariMemory + a, v); }

class Mmu040TableFaults : public CpuCoreTest {
protected:
	void SetUp() override
	{
		CpuCoreTest::SetUp();
		saved_mmu_ = mmu040;
		if (decoded_instruction_table == nullptr) {
			readcpu_build_table();
			readcpu_merge_table();
		}
		current_cpu_config.cpu_model = 68040;
		current_cpu_config.cpu_level = 4;
		current_cpu_config.mmu_model = 68040;
		current_cpu_config.address_24bit = 0;
		m68k_select_access_funcs();
		m68k_select_handlers();
		ASSERT_EQ(handler_table_mode, HANDLER_MODE_MMU);
		mmu_reset();
		mmu_write_tc(0);
		plain = mmu_physical;
	}
	void TearDown() override
	{
		mmu_physical = plain;
		mmu040 = saved_mmu_;
		CpuCoreTest::TearDown();
		mmu_bind_physical_access();
	}

	// The common start, then the case's own.
	static void Start(const Case &c)
	{
		for (uint32_t a = COMPARED_LOW; a < COMPARED_HIGH; a += 4)
			Poke32(a, 0x5A000000u ^ (a * 0x9E3779B1u));
		for (size_t i = 0; i < c.words.size(); i++)
			Memory_StoreBE16(AtariMemory + CODE + 2 * i, c.words[i]);
		for (int i = 0; i < 8; i++)
			regs.regs[i] = 0x11111111u * static_cast<uint32_t>(i + 1);
		const uint32_t areg[8] = {DATA, DATA2, TARGET, DATA + 0x200, DATA + 0x300, DATA + 0x400, DATA + 0x500,
		                          STACK};
		std::copy(areg, areg + 8, regs.regs + 8);
		regs.s = 1;
		regs.isp = STACK;
		mmu_set_super(true);
		regflags.nzvc = 0x8001;
		regflags.x = 0;
		regs.pc = regs.instr_pc = CODE;
		mmu040.movem_continue = mmu040.movem_resume = 0;
		MmuRegisterFixup[0].reg = MmuRegisterFixup[1].reg = -1;
		c.setup();
	}

	// One instruction as the run loop runs it, with the fault at access
	// `at` (-1 none) and the guest's handling of it; the accesses counted
	// on the way.
	static int Run(int at)
	{
		access_count = 0;
		accessed.clear();
		fault_at = at;
		mmu_physical = counting;
		for (int pass = 0; pass < 3; pass++) {
			const uint32_t start_nzvc = regflags.nzvc, start_x = regflags.x;
			const uint32_t start_pc = regs.pc;
			regs.instr_pc = regs.pc;
			mmu040_restartable = 1;
			const int depth = mmu_try_depth();
			mmu_try_push();
			try {
				const uint32_t opcode = x_prefetch_word(0);
				opcode_handler_table[opcode](opcode);
				mmu_try_pop();
				break;
			} catch (const CpuFault &) {
				while (mmu_try_depth() > depth)
					mmu_try_pop();
			}
			m68k_mmu_undo_instruction(start_nzvc, start_x, mmu040_restartable != 0, 1);
			fault_at = -1;
			mmu_physical = plain;
			// A page the fault found not resident is paged in (a misaligned
			// access reports its start: its later part is in the page of the
			// next 8-byte boundary).
			uint32_t fault_address = regs.mmu_fault_addr;
			if (regs.mmu_ssw & MMU_SSW_MA)
				fault_address = (fault_address + 7) & ~7u;
			if (paged_out_ != 0 && (fault_address & ~0xFFFu) == paged_out_) {
				Memory_StoreBE32(AtariMemory + PageDescriptor(paged_out_), paged_out_ | RESIDENT);
				paged_out_ = 0;
				mmu_write_tc(regs.tc);
			}
			// The guest's handler: the pending write-back, then its RTE.
			if (regs.wb3_status & 0x80) {
				const uint32_t size = (regs.wb3_status >> 5) & 3;
				if (size == 1)
					plain.phys_put_byte(regs.mmu_fault_addr, regs.wb3_data & 0xFF);
				else if (size == 2)
					plain.phys_put_word(regs.mmu_fault_addr, regs.wb3_data & 0xFFFF);
				else
					plain.phys_put_long(regs.mmu_fault_addr, regs.wb3_data);
			}
			regs.wb3_status = regs.wb2_status = 0;
			if (regs.mmu_ssw & MMU_SSW_CM) {
				mmu040.movem_resume = 1;
				mmu040.movem_resume_address = regs.mmu_effective_addr;
				mmu040.movem_resume_pc = regs.pc;
			}
			regs.mmu_ssw = 0;
			if (regs.pc != start_pc)
				break; // the instruction is complete
		}
		mmu_physical = plain;
		EXPECT_EQ(MmuRegisterFixup[0].reg, -1) << "a fix-up left recorded";
		EXPECT_EQ(mmu040.movem_continue, 0u) << "a MOVEM continuation left set";
		EXPECT_EQ(mmu040.movem_resume, 0u) << "a MOVEM continuation not taken";
		return access_count;
	}

	// Translation by identity page tables (4 KB pages) below the
	// compared memory.
	static constexpr uint32_t ROOT = 0x10000, POINTERS = 0x10200, PAGES = 0x10400, RESIDENT = 3;
	static uint32_t PageDescriptor(uint32_t logical) { return PAGES + ((logical >> 10) & 0xFC); }
	static void MapIdentity()
	{
		for (uint32_t a = ROOT; a < PAGES + 0x100; a += 4)
			Poke32(a, 0);
		Poke32(ROOT, POINTERS | RESIDENT);
		Poke32(POINTERS, PAGES | RESIDENT);
		for (uint32_t page = 0; page < 0x40000; page += 0x1000)
			Poke32(PageDescriptor(page), page | RESIDENT);
		regs.srp = regs.urp = ROOT;
		regs.tc = 0x8000;
		mmu_write_tc(regs.tc);
	}
	static inline uint32_t paged_out_ = 0;

	// The fault at every access in turn, as a bus error of that access
	// (translation off).
	void CheckEveryAccess(const Case &c)
	{
		Start(c);
		const int accesses = Run(-1);
		const EndState expected = Capture();
		ASSERT_GT(accesses, 0);
		for (int at = 0; at < accesses; at++) {
			Start(c);
			Run(at);
			const EndState got = Capture();
			EXPECT_TRUE(got == expected) << c.name << ": a fault at access " << at << " of " << accesses
			                             << "\nexpected:\n"
			                             << Describe(expected) << "\ngot:\n"
			                             << Describe(got);
		}
	}

	// Each page the instruction reaches not resident in turn, paged in by
	// the fault's handler, and write-protected in turn, made writable by
	// it (translation on): the first access of each
	// operand, of each part of a page-crossing one and of each page of a
	// MOVEM list faults in turn, and the accesses of the instruction that
	// check a later write first (CAS2, the bit fields, UNPK) fault there.
	void CheckEveryPage(const Case &c)
	{
		Start(c);
		MapIdentity();
		Run(-1);
		const EndState expected = Capture();
		std::vector<uint32_t> pages;
		for (uint32_t a : accessed)
			if (a < ROOT && std::find(pages.begin(), pages.end(), a & ~0xFFFu) == pages.end())
				pages.push_back(a & ~0xFFFu);
		ASSERT_FALSE(pages.empty());
		for (uint32_t page : pages) {
			// Not resident, then write-protected (as a copy-on-write page
			// is: the reads pass, the first write faults).
			for (const uint32_t descriptor : {0u, page | 4 | RESIDENT}) {
				Start(c);
				MapIdentity();
				Poke32(PageDescriptor(page), descriptor);
				paged_out_ = page;
				Run(-1);
				if (descriptor == 0) {
					EXPECT_EQ(paged_out_, 0u) << c.name << ": page " << std::hex << page << " was not reached";
				}
				paged_out_ = 0;
				const EndState got = Capture();
				EXPECT_TRUE(got == expected) << c.name << ": page " << std::hex << page
				                             << (descriptor == 0 ? " not resident" : " write-protected")
				                             << "\nexpected:\n"
				                             << Describe(expected) << "\ngot:\n"
				                             << Describe(got);
			}
		}
	}

private:
	Mmu040State saved_mmu_{};
};

void None() {}

// CAS and CAS2 compare equal, so they write.
void CasEqual()
{
	regs.regs[0] = Memory_LoadBE32(AtariMemory + DATA);
}
void Cas2Equal()
{
	regs.regs[9] = DATA2 + 0xFFE; // the second operand crosses a page
	regs.regs[0] = Memory_LoadBE32(AtariMemory + DATA);
	regs.regs[1] = Memory_LoadBE32(AtariMemory + DATA2 + 0xFFE);
}

// The representative instructions.
const std::vector<Case> &Cases()
{
	static const std::vector<Case> cases = {
		{"MOVEM.L D0-D7/A0-A7,-(A7)", {0x48E7, 0xFFFF}, None},
		{"MOVEM.L (A0)+,D0-D3/A0/A2", {0x4CD8, 0x050F}, None},
		{"MOVEM.W D1/A1,(16,A2)", {0x48AA, 0x0202, 0x0010}, None},
		{"MOVEM.L (A1),D0-D7/A0-A7 across a page", {0x4CD1, 0xFFFF}, [] { regs.regs[9] = DATA2 + 0xFF2; }},
		{"MOVE.L (A0)+,(16,A1)", {0x2358, 0x0010}, None},
		{"MOVE.W -(A0),-(A1)", {0x3320}, None},
		{"MOVE.L (A0),(A1) across a page", {0x2290}, [] { regs.regs[9] = DATA2 + 0xFFE; }},
		{"ADD.W D0,(A0)+", {0xD158}, None},
		{"CMPM.L (A0)+,(A1)+", {0xB388}, None},
		{"ADDX.L -(A0),-(A1)", {0xD388}, None},
		{"TAS (A0)", {0x4AD0}, None},
		{"CAS.L D0,D1,(A0)", {0x0ED0, 0x0040}, CasEqual},
		{"CAS2.L D0:D1,D2:D3,(A0):(A1)", {0x0EFC, 0x8080, 0x90C1}, Cas2Equal},
		{"BFCHG (A0){4:32}", {0xEAD0, 0x0100}, None},
		{"BFINS D1,(A0){6:12}", {0xEFD0, 0x118C}, None},
		{"MOVEP.L D0,(0,A0)", {0x01C8, 0x0000}, None},
		{"UNPK -(A0),-(A1),#0", {0x8388, 0x0000}, None},
		{"PACK -(A0),-(A1),#0", {0x8348, 0x0000}, None},
		{"MOVE16 (A0)+,(A1)+", {0xF620, 0x9000}, None},
		{"JSR (A2)", {0x4E92}, None},
		{"BSR.W", {0x6100, 0x0100}, None},
		{"PEA (16,A0)", {0x4868, 0x0010}, None},
		{"LINK A6,#-8", {0x4E56, 0xFFF8}, None},
		{"UNLK A6", {0x4E5E}, [] { regs.regs[14] = STACK - 0x20; }},
		{"RTS", {0x4E75}, [] { Poke32(STACK, TARGET); }},
		{"MOVE.L (xxx).L,(d8,A1,D0.W*4)", {0x23B9, 0x0000, DATA, 0x0400}, [] { regs.regs[0] = 3; }},
		{"UNPK -(A0),-(A1),#0 across a page", {0x8388, 0x0000}, [] { regs.regs[9] = DATA2 + 0x1001; }},
		{"BFCHG (A0){4:32} across a page", {0xEAD0, 0x0100}, [] { regs.regs[8] = DATA + 0xFFE; }},
		{"BFCHG (A0){4:16} across a page", {0xEAD0, 0x0110}, [] { regs.regs[8] = DATA + 0xFFE; }},
		{"BFCHG (A0){4:8} across a page", {0xEAD0, 0x0108}, [] { regs.regs[8] = DATA + 0xFFF; }},
	};
	return cases;
}

// The instructions whose later write a bus error of an earlier one would
// leave undone or done twice: their writes are checked against the
// translation first, which a bus error of the memory itself escapes.
bool ChecksItsWrites(const Case &c)
{
	const std::string name = c.name;
	return name.starts_with("CAS2") || name.starts_with("BFCHG") || name.starts_with("UNPK");
}

TEST_F(Mmu040TableFaults, ABusErrorAtAnyAccess)
{
	for (const Case &c : Cases())
		if (!ChecksItsWrites(c))
			CheckEveryAccess(c);
}

TEST_F(Mmu040TableFaults, APageNotResidentOrWriteProtected)
{
	for (const Case &c : Cases())
		CheckEveryPage(c);
}

// The continuation an RTE gave back belongs to the MOVEM at the frame's
// PC: another MOVEM (an interrupt handler's, taken right after the RTE)
// stores at its own address and leaves it; the MOVEM at that PC takes it.
TEST_F(Mmu040TableFaults, TheMovemContinuationIsTheFaultedMovemsAlone)
{
	const Case movem = {"MOVEM.L D0-D1,(A0)", {0x48D0, 0x0003}, None};
	for (const bool own : {false, true}) {
		SCOPED_TRACE(own ? "the MOVEM at the frame's PC" : "another MOVEM");
		Start(movem);
		mmu040.movem_resume = 1;
		mmu040.movem_resume_address = DATA2;
		mmu040.movem_resume_pc = own ? CODE : CODE + 0x100;
		const uint32_t opcode = x_prefetch_word(0);
		opcode_handler_table[opcode](opcode);
		const uint32_t at = own ? DATA2 : DATA;
		EXPECT_EQ(Memory_LoadBE32(AtariMemory + at), regs.regs[0]);
		EXPECT_EQ(Memory_LoadBE32(AtariMemory + at + 4), regs.regs[1]);
		EXPECT_EQ(mmu040.movem_resume, own ? 0u : 1u);
		EXPECT_EQ(mmu040.movem_continue, 0u);
	}
}

} // namespace
