// The CPU core's own disassembler and register dump, on the plain-RAM
// machine with the fast handler table of each model: lengths against the
// binutils listings of the assembled test programs, the operand formatter's
// texts and effective addresses, whole lines and the register dump.
#include "cpu/disasmcore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpuconfig.h"
#include "cpu/fpu/fpu.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/mmuop.h"
#include "cpu/readcpu.h"
#include "stmemory.h"
#include "support/listing.h"
#include "vectorrun.h"

namespace {

constexpr uint32_t LOAD_ADDRESS = 0x10000;

class DisasmCore : public testing::Test {
protected:
	void TearDown() override { VectorRun_End(); }
	static void Machine(uint32_t cpu, uint32_t fpu = 0, uint32_t mmu = 0)
	{
		VectorRun_Begin(handler_table_matrix, VectorFamily::Fast, cpu);
		std::memset(static_cast<void *>(&regs), 0, offsetof(CpuRegFile, pc_access_mode));
		mmu030_copies = {};
		current_cpu_config.fpu_model = fpu;
		current_cpu_config.mmu_model = mmu;
		// The 68060 leaves MOVEP and the other instructions it lacks to software.
		current_cpu_config.trap_unimplemented_integer = cpu == 68060;
		if ((cpu <= 68010 && fpu != 0) || cpu == 68060)
			m68k_select_handlers_from(handler_table_matrix);
		regs.s = 1;
	}
	static void Load(const std::vector<uint16_t> &words, uint32_t address = LOAD_ADDRESS)
	{
		for (uint16_t word : words) {
			STMemory_WriteWord(address, word);
			address += 2;
		}
	}
	// One disassembled line (without its newline) and the address after it
	static std::string Line(const std::vector<uint16_t> &words, uint32_t *next = nullptr)
	{
		Load(words);
		std::string text = m68k_disassemble_text(LOAD_ADDRESS, next, 1);
		if (!text.empty() && text.back() == '\n')
			text.pop_back();
		return text;
	}
};

// Every instruction of the assembled programs has the length the binutils
// give it, on the CPU (and FPU, MMU) it was assembled for.
TEST_F(DisasmCore, LengthsAgreeWithBinutils)
{
	struct Program { const char *name; uint32_t cpu, fpu, mmu; };
	constexpr Program programs[] = {
		{"68000", 68000, 0, 0}, {"68010", 68010, 0, 0}, {"68020", 68020, 68881, 0},
		{"68030", 68030, 68882, 68030}, {"68040", 68040, 68040, 68040},
	};
	for (const Program &program : programs) {
		SCOPED_TRACE(std::string("CPU ") + program.name);
		const BinutilsListing listing = Binutils_Listing(program.name);
		ASSERT_GT(listing.starts.size(), 10u) << "disasm_" << program.name;
		Machine(program.cpu, program.fpu, program.mmu);
		for (size_t i = 0; i < listing.bytes.size(); i++)
			STMemory_WriteByte(LOAD_ADDRESS + static_cast<uint32_t>(i), listing.bytes[i]);
		for (size_t i = 0; i + 1 < listing.starts.size(); i++) {
			uint32_t next = 0;
			const std::string line = m68k_disassemble_text(LOAD_ADDRESS + listing.starts[i], &next, 1);
			// MOVES is no opcode in brackets on the 68010: the model runs it.
			if (listing.texts[i].rfind("moves", 0) == 0)
				EXPECT_EQ(line.find(" [MOVES."), std::string::npos) << line;
			EXPECT_EQ(next - LOAD_ADDRESS, listing.starts[i + 1])
				<< "at $" << std::hex << listing.starts[i] << ": binutils '" << listing.texts[i] << "', here '"
				<< line << "'";
		}
	}
}

// The operand formatter: text, effective address and the address after the
// extension words, for each mode.
TEST_F(DisasmCore, FormatsOperands)
{
	Machine(68020, 68881);
	regs.regs[1] = 0x10;       // D1
	regs.regs[8] = 0x1000;     // A0
	regs.regs[9] = 0xFFFFFFFE; // A1
	STMemory_WriteWord(0x2010, 0x0001);
	STMemory_WriteWord(0x2012, 0x2340);
	struct Case {
		std::vector<uint16_t> words; // the extension words at LOAD_ADDRESS
		int reg, mode, size_kind, no_indirect;
		const char *text;
		uint32_t ea;
		uint32_t length; // bytes of extension words
	};
	const Case cases[] = {
		{{}, 3, Dreg, 2, 0, "D3", LOAD_ADDRESS, 0},
		{{}, 1, Aipi, 2, 0, "(A1)+", 0xFFFFFFFE, 0},
		{{}, 0, Apdi, 2, 0, "-(A0)", 0x1000, 0},
		{{0xFFF0}, 0, Ad16, 1, 0, "(A0, -$0010) == $00000ff0", 0xFF0, 2},
		{{0x0010}, 0, Ad16, 1, 0, "(A0, $0010) == $00001010", 0x1010, 2},
		// Brief index: D1.W scaled by 4 and an 8-bit displacement
		{{0x1404}, 0, Ad8r, 1, 0, "(A0, D1.W*4, $04) == $00001044", 0x1044, 2},
		{{0x9008}, 0, PC8r, 1, 0, "(PC, A1.W*1, $08) == $00010006", LOAD_ADDRESS + 6, 2},
		// Full format, base suppressed: the address starts at 0
		{{0x1DA0, 0x0100}, 0, Ad8r, 2, 0, "(D1.L*4+256)+0 == $00000140", 0x140, 4},
		// Memory indirect through $2010, index suppressed, or the pointer location
		{{0x0161, 0x1010}, 0, Ad8r, 2, 0, "(A0, D0.W*1+4112)+0 == $00012340", 0x12340, 4},
		{{0x0161, 0x1010}, 0, Ad8r, 2, 1, "(A0, D0.W*1+4112)+0 == $00002010", 0x2010, 4},
		{{0x8240}, 0, absw, 1, 0, "$ffff8240", 0xFFFF8240, 2},
		{{0x00FC, 0x0030}, 0, absl, 1, 0, "$00fc0030", 0xFC0030, 4},
		{{0xFFFE}, 0, PC16, 1, 0, "(PC,$fffe) == $0000fffe", 0xFFFE, 2},
		// A byte immediate shows only the low byte of its word
		{{0x12AB}, 0, Immd, 0, 0, "#$ab", LOAD_ADDRESS, 2},
		{{0x12AB}, 0, Immd, 1, 0, "#$12ab", LOAD_ADDRESS, 2},
		{{0x1234, 0x5678}, 0, Immd, 2, 0, "#$12345678", LOAD_ADDRESS, 4},
		{{0x3FC0, 0x0000}, 0, Immd, 3, 0, "#1.500000e+00", LOAD_ADDRESS, 4},
		{{0xC000, 0x0000, 0x0000, 0x0000}, 0, Immd, 4, 0, "#-2.000000e+00", LOAD_ADDRESS, 8},
		{{0x3FFF, 0x0000, 0x8000, 0x0000, 0x0000, 0x0000}, 0, Immd, 5, 0, "#1.000000e+00", LOAD_ADDRESS, 12},
		{{0x0000, 0x0000, 0x0000, 0x0001, 0x0000, 0x0000}, 0, Immd, 6, 0, "#$000000000000000100000000",
		 LOAD_ADDRESS, 12},
		// Branch displacements: the target from the address after the opcode
		{{0x0010}, 0, imm0, 1, 0, "#$10", LOAD_ADDRESS + 0x12, 2},
		{{0xFFFC}, 0, imm1, 1, 0, "#$fffc", LOAD_ADDRESS - 4, 2},
		{{0x0001, 0x0000}, 0, imm2, 1, 0, "#$00010000", LOAD_ADDRESS + 0x10000, 4},
		{{}, 0xFE, immi, 1, 0, "#$fffffffe", LOAD_ADDRESS - 2, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Load(c.words);
		std::string text = "x";
		uint32_t ea = 0;
		const uint32_t after = m68k_format_operand(LOAD_ADDRESS, c.reg, c.mode, c.size_kind, &text, &ea, c.no_indirect);
		EXPECT_EQ(text, std::string("x") + c.text);
		EXPECT_EQ(ea, c.ea);
		EXPECT_EQ(after - LOAD_ADDRESS, c.length);
	}
}

// Whole lines: address, up to five words in columns, mnemonic and operands,
// the condition of conditional instructions on the current flags.
TEST_F(DisasmCore, FormatsLines)
{
	struct Case {
		uint32_t cpu, fpu;
		uint32_t nzvc;               // condition codes: Z set or not
		std::vector<uint16_t> words;
		const char *line;
		uint32_t length;
	};
	constexpr uint32_t Z = CCR_NZVC_Z;
	const Case cases[] = {
		// One word: four blank word columns
		{68000, 0, 0, {0x4E71}, "00010000 4e71                     NOP", 2},
		{68000, 0, 0, {0x23FC, 0x1234, 0x5678, 0x0001, 0x0000},
		 "00010000 23fc 1234 5678 0001 0000 MOVE.L #$12345678,$00010000", 10},
		// Eight words: only five are shown
		{68020, 68881, 0, {0xF23C, 0x4800, 0x3FFF, 0x0000, 0x8000, 0x0000, 0x0000, 0x0000},
		 "00010000 f23c 4800 3fff 0000 8000 FMOVE.X #1.000000e+00,FP0", 16},
		// A condition that does not hold ends with the target and (F)
		{68000, 0, 0, {0x6702}, "00010000 6702                     BEQ.B #$00000002 == $00010004 (F)", 2},
		{68000, 0, Z, {0x6702}, "00010000 6702                     BEQ.B #$00000002 == $00010004 (T)", 2},
		{68000, 0, 0, {0x6000, 0x0010}, "00010000 6000 0010                BRA.W #$0010 == $00010012", 4},
		{68000, 0, 0, {0x6100, 0xFFFE}, "00010000 6100 fffe                BSR.W #$fffe == $00010000", 4},
		{68000, 0, 0, {0x51C8, 0xFFFE}, "00010000 51c8 fffe                DBF.W D0,#$fffe == $00010000 (F)", 4},
		{68000, 0, Z, {0x56C9, 0xFFFE}, "00010000 56c9 fffe                DBNE.W D1,#$fffe == $00010000 (F)", 4},
		{68000, 0, 0, {0x57C0}, "00010000 57c0                     SEQ.B D0 (F)", 2},
		{68020, 0, Z, {0x57FC}, "00010000 57fc                     TRAPEQ (T)", 2},
		// MOVEM: runs within a bank, the predecrement mask reversed
		{68000, 0, 0, {0x48E7, 0xF003}, "00010000 48e7 f003                MOVEM.L D0-D3/A6/A7,-(A7)", 4},
		{68000, 0, 0, {0x4CD8, 0x01C0}, "00010000 4cd8 01c0                MOVEM.L (A0)+,D6/D7/A0", 4},
		{68010, 0, 0, {0x4E7A, 0x0801}, "00010000 4e7a 0801                MOVEC VBR,D0", 4},
		{68010, 0, 0, {0x4E7B, 0x9999}, "00010000 4e7b 9999                MOVEC A1,?", 4},
		{68020, 0, 0, {0x4C00, 0x2C01}, "00010000 4c00 2c01                MULS.L D0,D1:D2", 4},
		{68020, 0, 0, {0x4C40, 0x2001}, "00010000 4c40 2001                DIVUL.L D0,D1:D2", 4},
		{68020, 0, 0, {0xE9D0, 0x10C5}, "00010000 e9d0 10c5                BFEXTU (A0) {3:5},D1", 4},
		{68020, 0, 0, {0xEFD3, 0x7840}, "00010000 efd3 7840                BFINS D7,(A3) {D1:32}", 4},
		// The 68030's MMU instructions: the extension word, then the address's words
		{68030, 0, 0, {0xF02D, 0x4E00, 0x0010}, "00010000 f02d 4e00 0010           PMOVE #$4e00,(A5, $0010) == $00000010", 6},
		{68040, 68040, 0, {0xF620, 0x1000}, "00010000 f620 1000                MOVE16 (A0)+,(A1)+", 4},
		{68020, 68881, 0, {0xF200, 0x5C80}, "00010000 f200 5c80                FMOVECR.X #3.141593e+00,FP1", 4},
		{68020, 68881, 0, {0xF200, 0x5CD0}, "00010000 f200 5cd0                FMOVECR.X #?,FP1", 4},
		{68020, 68881, 0, {0xF227, 0xE00F}, "00010000 f227 e00f                FMOVEM.X FP0-FP3,-(A7)", 4},
		{68020, 68881, 0, {0xF21F, 0xD0F0}, "00010000 f21f d0f0                FMOVEM.X (A7)+,FP0-FP3", 4},
		{68020, 68881, 0, {0xF210, 0xBC00}, "00010000 f210 bc00                FMOVEM.L FPCR/FPSR/FPIAR,(A0)", 4},
		{68020, 68881, 0, {0xF200, 0x0422}, "00010000 f200 0422                FADD.X FP1,FP0", 4},
		// The FPU's conditions: FBEQ on the last result 1.0 is false
		{68020, 68881, 0, {0xF281, 0x0010}, "00010000 f281 0010                FBEQ #$0010 == $00010012 (F)", 4},
		{68020, 68881, 0, {0xF248, 0x000E, 0xFFFC}, "00010000 f248 000e fffc           FDBNE D0,#$fffc == $00010000 (T)", 6},
		// Opcodes the model does not run: in brackets, one word long
		{68000, 0, 0, {0x4AFB}, "00010000 4afb                     [ILLEGAL]", 2},
		{68000, 0, 0, {0x49C0}, "00010000 49c0                     [EXT.B D0]", 2},
		{68060, 0, 0, {0x0108, 0x0010}, "00010000 0108                     [MVPMR.W (A0, $0010) == $00001010,D0]", 2},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		Machine(c.cpu, c.fpu);
		regs.regs[8] = 0x1000;
		regflags.nzvc = c.nzvc;
		regs.fpu.last_result = 1.0;
		uint32_t next = 0;
		EXPECT_EQ(Line(c.words, &next), c.line);
		EXPECT_EQ(next - LOAD_ADDRESS, c.length);
	}
}

std::string DumpText(uint32_t *next)
{
	FILE *file = tmpfile();
	m68k_dump_registers_to_file(file, next);
	rewind(file);
	std::string text;
	char buffer[256];
	while (fgets(buffer, sizeof(buffer), file) != nullptr)
		text += buffer;
	fclose(file);
	return text;
}

// The register dump: user mode writes A7 into USP first; a 68000 has only
// the two stack pointers, a 68030 its control registers, FPU and MMU lines.
TEST_F(DisasmCore, DumpsRegisters)
{
	Machine(68000);
	regs.s = 0;
	regs.regs[15] = 0x1234;
	regs.isp = 0x8000;
	regs.regs[0] = 0xDEADBEEF;
	Load({0x4E71});
	m68k_setpc(LOAD_ADDRESS);
	uint32_t next = 0;
	EXPECT_EQ(DumpText(&next), "  D0 DEADBEEF   D1 00000000   D2 00000000   D3 00000000 \n"
	                           "  D4 00000000   D5 00000000   D6 00000000   D7 00000000 \n"
	                           "  A0 00000000   A1 00000000   A2 00000000   A3 00000000 \n"
	                           "  A4 00000000   A5 00000000   A6 00000000   A7 00001234 \n"
	                           "USP  00001234 ISP  00008000 \n"
	                           "T=00 S=0 M=0 X=0 N=0 Z=0 V=0 C=0 IMASK=0 STP=0\n"
	                           "00010000 4e71                     NOP\n"
	                           "Next PC: 00010002\n");
	EXPECT_EQ(next, LOAD_ADDRESS + 2);

	Machine(68030, 68882, 68030);
	regs.vbr = 0x800;
	Load({0x4E71});
	m68k_setpc(LOAD_ADDRESS);
	const std::string text = DumpText(nullptr);
	EXPECT_NE(text.find("USP  00000000 ISP  00000000 SFC  00000000 DFC  00000000 \n"
	                    "CACR 00000000 VBR  00000800 CAAR 00000000 MSP  00000000 \n"
	                    "T=00 S=1 "), std::string::npos) << text;
	EXPECT_NE(text.find("\nFP0: 0 FP1: 0 FP2: 0 FP3: 0 \nFP4: 0 "), std::string::npos) << text;
	EXPECT_NE(text.find("\nSRP: 0 CRP: 0\nTT0: 00000000 TT1: 00000000 TC: 00000000\n00010000 4e71 "),
	          std::string::npos) << text;
	EXPECT_EQ(text.find("Next PC"), std::string::npos) << text;
}

// Showing an instruction or the registers changes no state: the FPU's
// condition test would note BSUN and accrue IOP on a NaN.
TEST_F(DisasmCore, ShowingChangesNoFpuState)
{
	Machine(68020, 68881);
	regs.fpu.last_result = std::nan("");
	EXPECT_EQ(Line({0xF292, 0x0010}), "00010000 f292 0010                FBGT #$0010 == $00010012 (F)");
	EXPECT_EQ(regs.fpu.status_bits, 0u);
	EXPECT_EQ(regs.fpu.fpsr, 0u);
	regs.fpu.last_result = 0.0;
	regs.fpu.status_bits = FPSR_OPERR;
	regs.fpu.fpsr = FPSR_AEXC_IOP;
	const std::string text = DumpText(nullptr);
	EXPECT_NE(text.find("\nFPSR: 4002080 FPCR: 00000000 FPIAR: 00000000 N=0 Z=1 I=0 NAN=0\n"), std::string::npos)
		<< text;
	EXPECT_EQ(regs.fpu.fpsr, FPSR_AEXC_IOP);
	EXPECT_EQ(regs.fpu.status_bits, FPSR_OPERR);
}

} // namespace
