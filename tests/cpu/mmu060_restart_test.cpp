// Instruction restart on the 68060 MMU table: an access fault injected at
// every access of representative instructions, after which the MMU run
// loop's own restore (PC, the condition codes of the instruction's start,
// the fix-up pairs) and a second run of the instruction must end exactly as
// a run without the fault.
//
// The machine is the vector runner's plain-RAM 68060 with its MMU on: the
// first megabyte mapped to itself through page tables in RAM, 4K pages. A
// fault at access k is made real: once the k-th physical access of the
// instruction (opcode and extension words included) has been made, every
// page the instruction touches is marked not resident, so the next access
// that needs a table search (an ATC miss, or the first write to a page the
// ATC holds unmodified) fails it. What the ATC already holds stays, as the
// translations an instruction has made stay while it runs. The restarted
// run has the pages back.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "memory.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/memaccess.h"
#include "cpu/mmu040.h"
#include "cpu/runloop.h"
#include "cpu/handlertable.h"
#include "mmu060_handlers.h"
#include "vectorrun.h"

namespace {

constexpr uint32_t ROOT = 0x80000, POINTERS = 0x80200, PAGES = 0x80400; // the tables
constexpr uint32_t MAPPED_PAGES = 256;                                  // 1 MB
constexpr uint32_t CODE = 0x10000;

uint32_t DescriptorAddress(uint32_t page) { return PAGES + 4 * page; }

// The injection: counts the physical accesses, and after the one it waits
// for takes the touched pages away.
struct Injection {
	int count = 0;
	int at = -1; // -1: never
	std::vector<uint32_t> pages;
	MmuPhysicalAccess plain{};
} injection;

void EmptyAtcs()
{
	for (auto &atc : mmu040.atc)
		for (auto &way : atc)
			for (Mmu040AtcEntry &e : way)
				e.status &= static_cast<uint8_t>(~MMU_ATC_VALID);
}

void AfterAccess()
{
	if (++injection.count != injection.at)
		return;
	for (uint32_t page : injection.pages)
		put_long(DescriptorAddress(page), get_long(DescriptorAddress(page)) & ~1u);
}

uint32_t CountedILong(uint32_t a) { const uint32_t v = injection.plain.phys_get_ilong(a); AfterAccess(); return v; }
uint32_t CountedIWord(uint32_t a) { const uint32_t v = injection.plain.phys_get_iword(a); AfterAccess(); return v; }
uint32_t CountedLong(uint32_t a) { const uint32_t v = injection.plain.phys_get_long(a); AfterAccess(); return v; }
uint32_t CountedWord(uint32_t a) { const uint32_t v = injection.plain.phys_get_word(a); AfterAccess(); return v; }
uint32_t CountedByte(uint32_t a) { const uint32_t v = injection.plain.phys_get_byte(a); AfterAccess(); return v; }
void CountedPutLong(uint32_t a, uint32_t v) { injection.plain.phys_put_long(a, v); AfterAccess(); }
void CountedPutWord(uint32_t a, uint32_t v) { injection.plain.phys_put_word(a, v); AfterAccess(); }
void CountedPutByte(uint32_t a, uint32_t v) { injection.plain.phys_put_byte(a, v); AfterAccess(); }

struct Case {
	const char *name;
	std::vector<uint16_t> code;
	std::vector<std::pair<int, uint32_t>> registers; // 0-7 D0-D7, 8-15 A0-A7
	std::vector<std::pair<uint32_t, uint32_t>> longs; // memory set before the instruction
	std::vector<uint32_t> pages;                      // the data pages it touches (the code's besides)
	uint32_t code_at = CODE;                          // where the instruction stands
};

// What an instruction left: the registers, SR, PC and its pages.
struct End {
	uint32_t regs[16], sr, pc;
	std::vector<uint8_t> memory;
	bool operator==(const End &) const = default;
};

class Mmu060Restart : public testing::Test {
protected:
	void SetUp() override
	{
		VectorRun_Begin(handler_table_matrix, VectorFamily::Mmu, 68060);
		regs.tc = 0x8000;
		mmu_write_tc(regs.tc);
		injection.plain = mmu_physical;
		mmu_physical = {CountedILong, CountedIWord, CountedLong,    CountedWord,
		                CountedByte,  CountedPutLong, CountedPutWord, CountedPutByte};
	}
	void TearDown() override
	{
		mmu_physical = injection.plain;
		injection = {};
		VectorRun_End();
	}

	static std::vector<uint32_t> Touched(const Case &c)
	{
		std::vector<uint32_t> pages = c.pages;
		pages.push_back(c.code_at >> 12);
		pages.push_back((c.code_at + 2 * static_cast<uint32_t>(c.code.size()) - 1) >> 12);
		return pages;
	}

	// The first megabyte mapped to itself; the touched pages hold a pattern
	// of their own, then the case's values and code.
	static void Prepare(const Case &c)
	{
		for (uint32_t i = 0; i < 128; i++)
			put_long(ROOT + 4 * i, i == 0 ? POINTERS | 2 : 0);
		for (uint32_t i = 0; i < 128; i++)
			put_long(POINTERS + 4 * i, i < MAPPED_PAGES / 64 ? (PAGES + 0x100 * i) | 2 : 0);
		for (uint32_t page = 0; page < MAPPED_PAGES; page++)
			put_long(DescriptorAddress(page), (page << 12) | 1);
		for (uint32_t page : Touched(c))
			for (uint32_t a = page << 12; a < (page + 1) << 12; a += 4)
				put_long(a, a * 0x9E3779B1u);
		for (const auto &[address, value] : c.longs)
			put_long(address, value);
		for (size_t i = 0; i < c.code.size(); i++)
			put_word(c.code_at + 2 * static_cast<uint32_t>(i), c.code[i]);
		for (int i = 0; i < 16; i++)
			regs.regs[i] = 0x1000u * static_cast<uint32_t>(i + 1) + 0x11;
		for (const auto &[reg, value] : c.registers)
			regs.regs[reg] = value;
		regs.isp = regs.regs[15];
		regs.sr = 0x2700;
		m68k_unpack_sr();
		regflags.nzvc = 0;
		regflags.x = 0;
		regs.vbr = 0;
		regs.pc = regs.instr_pc = c.code_at;
		regs.srp = regs.urp = ROOT;
		regs.itt0 = regs.itt1 = regs.dtt0 = regs.dtt1 = 0;
		mmu_update_tt_enabled();
		EmptyAtcs();
		mmu_set_super(true);
		MmuRegisterFixup[0].reg = MmuRegisterFixup[1].reg = -1;
	}

	// One pass of the instruction as the MMU run loop makes it; false when
	// it faulted (its start state put back).
	static bool Pass()
	{
		const uint32_t nzvc = regflags.nzvc, x = regflags.x;
		regs.instr_pc = regs.pc;
		mmu_try_push();
		try {
			const uint32_t opcode = x_prefetch_word(0);
			regs.opcode = opcode;
			opcode_handler_table[opcode](opcode);
			mmu_try_pop();
			return true;
		} catch (const CpuFault &) {
			mmu_try_pop();
			m68k_mmu_undo_instruction(nzvc, x, true, 2);
			return false;
		}
	}

	static End Capture(const Case &c)
	{
		End e;
		for (int i = 0; i < 16; i++)
			e.regs[i] = regs.regs[i];
		m68k_compose_sr();
		e.sr = regs.sr;
		e.pc = regs.pc;
		for (uint32_t page : c.pages)
			for (uint32_t a = page << 12; a < (page + 1) << 12; a++)
				e.memory.push_back(static_cast<uint8_t>(get_byte(a)));
		return e;
	}

	// The clean run; `accesses` receives its count of physical accesses.
	static End Clean(const Case &c, int &accesses)
	{
		Prepare(c);
		injection = {0, -1, Touched(c), injection.plain};
		EXPECT_TRUE(Pass()) << c.name << " faulted without an injected fault";
		accesses = injection.count;
		return Capture(c);
	}

	// The run with a fault after access `at`, the pages back and the
	// instruction run again; `faulted` tells whether the fault came.
	static End Faulted(const Case &c, int at, bool &faulted)
	{
		Prepare(c);
		injection = {0, at, Touched(c), injection.plain};
		faulted = !Pass();
		if (faulted) {
			for (uint32_t page : Touched(c))
				put_long(DescriptorAddress(page), get_long(DescriptorAddress(page)) | 1);
			EmptyAtcs();
			injection.at = -1;
			EXPECT_TRUE(Pass()) << c.name << ": the restarted run faulted";
		}
		return Capture(c);
	}

	static void Check(const Case &c)
	{
		int accesses = 0;
		const End clean = Clean(c, accesses);
		ASSERT_GT(accesses, 1) << c.name;
		int faults = 0;
		for (int at = 1; at < accesses; at++) {
			bool faulted = false;
			const End end = Faulted(c, at, faulted);
			faults += faulted ? 1 : 0;
			EXPECT_TRUE(end == clean) << c.name << ": fault after access " << at << " of " << accesses
			                          << (faulted ? "" : " (no fault came)") << " ended otherwise than a clean run";
			EXPECT_EQ(MmuRegisterFixup[0].reg, -1) << c.name;
			EXPECT_EQ(MmuRegisterFixup[1].reg, -1) << c.name;
		}
		EXPECT_GT(faults, 0) << c.name << ": no injection made a fault";
	}
};

constexpr int D0 = 0, D1 = 1, A0 = 8, A1 = 9, A2 = 10, A3 = 11, A4 = 12, A6 = 14, A7 = 15;

TEST_F(Mmu060Restart, MovemBothWays)
{
	for (const Case &c : {
		     // MOVEM.L D0-D3/A0-A2,-(A2): A2 in the list, the stores across a page.
		     Case{"MOVEM.L D0-D3/A0-A2,-(A2)", {0x48E2, 0xF0E0}, {{A2, 0x20010}}, {}, {0x1F, 0x20}},
		     // MOVEM.L (A3)+,D0-D3/A3: A3 in the list, the loads across a page.
		     Case{"MOVEM.L (A3)+,D0-D3/A3", {0x4CDB, 0x080F}, {{A3, 0x20FF8}}, {}, {0x20, 0x21}},
		     // MOVEM.W (d16,A4),D5-D7/A4: the base register loaded.
		     Case{"MOVEM.W (d16,A4),D5-D7/A4", {0x4CAC, 0x10E0, 0x0FFC}, {{A4, 0x22000}}, {}, {0x22, 0x23}},
	     })
		Check(c);
}

TEST_F(Mmu060Restart, MoveMemoryToMemory)
{
	for (const Case &c : {
		     Case{"MOVE.L (A0)+,(A1)+", {0x22D8}, {{A0, 0x20FFE}, {A1, 0x23FFE}}, {}, {0x20, 0x21, 0x23, 0x24}},
		     Case{"MOVE.W -(A0),(A0)+", {0x30E0}, {{A0, 0x21002}}, {}, {0x21}},
		     Case{"MOVE.L (d8,A0,D1.W),(xxx).L", {0x23F0, 0x1004, 0x0002, 0x4FFE}, {{A0, 0x20000}, {D1, 0x0FF8}},
		          {}, {0x20, 0x24, 0x25}},
		     Case{"MOVE.L D0,(A0) across a page", {0x2080}, {{A0, 0x20FFE}}, {}, {0x20, 0x21}},
	     })
		Check(c);
}

TEST_F(Mmu060Restart, CasAndCas2)
{
	for (const Case &c : {
		     Case{"CAS.L D0,D1,(A0)", {0x0ED0, 0x0040}, {{A0, 0x20FFE}, {D0, 0x12345678}},
		          {{0x20FFE, 0x12345678}}, {0x20, 0x21}},
		     // CAS2.L D0:D1,D2:D3,(A0):(A1), both equal: both written.
		     Case{"CAS2.L D0:D1,D2:D3,(A0):(A1)", {0x0EFC, 0x8080, 0x90C1},
		          {{A0, 0x20100}, {A1, 0x21100}, {D0, 0x11111111}, {D1, 0x22222222}},
		          {{0x20100, 0x11111111}, {0x21100, 0x22222222}}, {0x20, 0x21}},
		     Case{"TAS (A0)", {0x4AD0}, {{A0, 0x20123}}, {}, {0x20}},
	     })
		Check(c);
}

TEST_F(Mmu060Restart, BitFieldsAndReadModifyWrite)
{
	for (const Case &c : {
		     // BFCHG (A0){4:32}: five bytes across a page.
		     Case{"BFCHG (A0){4:32}", {0xEAD0, 0x0100}, {{A0, 0x20FFE}}, {}, {0x20, 0x21}},
		     // BFCHG (A0){4:16}: three bytes, a word and a byte on the next page.
		     Case{"BFCHG (A0){4:16}", {0xEAD0, 0x0110}, {{A0, 0x20FFE}}, {}, {0x20, 0x21}},
		     // BFCHG (A0){4:8}: two bytes, a word across the page.
		     Case{"BFCHG (A0){4:8}", {0xEAD0, 0x0108}, {{A0, 0x20FFF}}, {}, {0x20, 0x21}},
		     Case{"BFINS D1,(A0){7:20}", {0xEFD0, 0x11D4}, {{A0, 0x21FFF}}, {}, {0x21, 0x22}},
		     Case{"ADD.L D0,(A0)+ across a page", {0xD198}, {{A0, 0x20FFE}}, {}, {0x20, 0x21}},
		     Case{"NEG.W -(A0) across a page", {0x4460}, {{A0, 0x22001}}, {}, {0x21, 0x22}},
		     Case{"ADDX.L -(A0),-(A1)", {0xD388}, {{A0, 0x21002}, {A1, 0x22002}}, {}, {0x20, 0x21, 0x22}},
	     })
		Check(c);
}

TEST_F(Mmu060Restart, StackInstructions)
{
	for (const Case &c : {
		     Case{"BSR.W", {0x6100, 0x0100}, {{A7, 0x30002}}, {}, {0x2F, 0x30}},
		     Case{"JSR (d16,A0)", {0x4EA8, 0x0010}, {{A0, 0x10400}, {A7, 0x30002}}, {}, {0x2F, 0x30}},
		     Case{"RTS", {0x4E75}, {{A7, 0x2FFFE}}, {{0x2FFFE, 0x00010800}}, {0x2F, 0x30}},
		     Case{"RTD #8", {0x4E74, 0x0008}, {{A7, 0x2FFFE}}, {{0x2FFFE, 0x00010800}}, {0x2F, 0x30}},
		     Case{"LINK A6,#-8", {0x4E56, 0xFFF8}, {{A7, 0x30002}}, {}, {0x2F, 0x30}},
		     Case{"UNLK A6", {0x4E5E}, {{A6, 0x2FFFE}}, {}, {0x2F, 0x30}},
		     Case{"PEA (xxx).L", {0x4879, 0x0002, 0x1234}, {{A7, 0x30002}}, {}, {0x2F, 0x30}},
		     // The displacement on the next page: it faults before D0 counts.
		     Case{"DBF D0", {0x51C8, 0xFFFE}, {{D0, 5}}, {}, {}, 0x10FFE},
		     Case{"MOVE.L #imm,D0 across a page", {0x203C, 0x1234, 0x5678}, {}, {}, {}, 0x10FFC},
		     Case{"MOVE16 (A0)+,(A1)+", {0xF620, 0x9000}, {{A0, 0x20100}, {A1, 0x21100}}, {}, {0x20, 0x21}},
	     })
		Check(c);
}

} // namespace
