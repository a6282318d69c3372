// The control registers that MOVEC reaches on the 68010 and later CPUs:
// which numbers each model has, the bits a write keeps and a read returns,
// and what a write sets in motion. The MOVEC handlers of every family only
// take the extension word and call m68k_movec_read or m68k_movec_write.
#include <array>
#include <cstdint>

#include "cpu/cpuconfig.h"
#include "cpu/cpustart.h"
#include "cpu/exceptions.h"
#include "cpu/m68k.h"
#include "cpu/mmu040.h"
#include "log.h"

// A guest may switch the 68060 FPU on and off in a loop: the line about it is throttled.
static Log_Throttle pcr_lines = {"68060 FPU state lines: further reports suppressed until the next reset."};

namespace {

constexpr uint32_t MOVEC_FROM_CONTROL = 0x4E7A; // MOVEC Rc,Rn
constexpr uint32_t MOVEC_TO_CONTROL = 0x4E7B;   // MOVEC Rn,Rc

// Columns of the register table: the models that have MOVEC.
enum ModelColumn { COL_68010, COL_68020, COL_68030, COL_68040, COL_68060, MODEL_COLUMNS };

// The table's column of the configured model; -1 for a model without MOVEC.
int ConfiguredColumn()
{
	switch (current_cpu_config.cpu_model) {
	case 68010: return COL_68010;
	case 68020: return COL_68020;
	case 68030: return COL_68030;
	case 68040: return COL_68040;
	case 68060: return COL_68060;
	default: return -1;
	}
}

constexpr uint32_t ALL = 0xFFFFFFFFu;
constexpr uint32_t TT_BITS = 0xFFFFE364u;   // the bits a transparent-translation register has
constexpr uint32_t ROOT_BITS = 0xFFFFFE00u; // root pointers are 512-byte aligned
constexpr uint32_t PCR_BITS = 0x00000043u;  // the PCR bits a write sets: 0 (superscalar), 1 (FPU disabled), 6
constexpr uint32_t PCR_FPU_DISABLED = 0x00000002u;

constexpr int NUMBER_CACR = 0x002;
constexpr int NUMBER_TC = 0x003;
constexpr int NUMBER_ITT0 = 0x004; // ITT0, ITT1, DTT0, DTT1 follow in order
constexpr int NUMBER_DTT1 = 0x007;
constexpr int NUMBER_USP = 0x800;
constexpr int NUMBER_MSP = 0x803;
constexpr int NUMBER_ISP = 0x804;
constexpr int NUMBER_PCR = 0x808;

struct ControlRegister {
	int number;                                     // MOVEC number, extension bits 11-0
	uint32_t CpuRegFile::*field;                    // where the register is kept
	std::array<uint32_t, MODEL_COLUMNS> write_mask; // bits a write keeps; 0: the model lacks it
	std::array<uint32_t, MODEL_COLUMNS> read_mask;  // bits a read returns
};

// The CACR bits a write keeps but a read drops are the cache commands
// (68020/68030 clear bits, 68060 CABC): they always read back as 0.
constexpr std::array<ControlRegister, 18> control_registers = {{
	// number, field, bits a write keeps and bits a read returns on the 68010, 68020, 68030, 68040, 68060
	{0x000, &CpuRegFile::sfc,   {7, 7, 7, 7, 7},                                        {7, 7, 7, 7, 7}},
	{0x001, &CpuRegFile::dfc,   {7, 7, 7, 7, 7},                                        {7, 7, 7, 7, 7}},
	{0x002, &CpuRegFile::cacr,  {0, 0x0000000F, 0x00003F1F, 0x80008000, 0xF8E0E000},   {0, 0x00000003, 0x00003313, 0x80008000, 0xF880E000}},
	{0x003, &CpuRegFile::tc,    {0, 0, 0, 0x0000C000, 0x0000FFFE},                      {0, 0, 0, ALL, ALL}},
	{0x004, &CpuRegFile::itt0,  {0, 0, 0, TT_BITS, TT_BITS},                            {0, 0, 0, ALL, ALL}},
	{0x005, &CpuRegFile::itt1,  {0, 0, 0, TT_BITS, TT_BITS},                            {0, 0, 0, ALL, ALL}},
	{0x006, &CpuRegFile::dtt0,  {0, 0, 0, TT_BITS, TT_BITS},                            {0, 0, 0, ALL, ALL}},
	{0x007, &CpuRegFile::dtt1,  {0, 0, 0, TT_BITS, TT_BITS},                            {0, 0, 0, ALL, ALL}},
	{0x008, &CpuRegFile::buscr, {0, 0, 0, 0, 0xF0000000},                               {0, 0, 0, 0, ALL}},
	{0x800, &CpuRegFile::usp,   {ALL, ALL, ALL, ALL, ALL},                              {ALL, ALL, ALL, ALL, ALL}},
	{0x801, &CpuRegFile::vbr,   {ALL, ALL, ALL, ALL, ALL},                              {ALL, ALL, ALL, ALL, ALL}},
	{0x802, &CpuRegFile::caar,  {0, ALL, ALL, 0, 0},                                    {0, ALL, ALL, 0, 0}},
	{0x803, &CpuRegFile::msp,   {0, ALL, ALL, ALL, 0},                                  {0, ALL, ALL, ALL, 0}},
	{0x804, &CpuRegFile::isp,   {0, ALL, ALL, ALL, 0},                                  {0, ALL, ALL, ALL, 0}},
	{0x805, &CpuRegFile::mmusr, {0, 0, 0, ALL, 0},                                      {0, 0, 0, ALL, 0}},
	{0x806, &CpuRegFile::urp,   {0, 0, 0, ROOT_BITS, ROOT_BITS},                        {0, 0, 0, ALL, ALL}},
	{0x807, &CpuRegFile::srp,   {0, 0, 0, ROOT_BITS, ROOT_BITS},                        {0, 0, 0, ALL, ALL}},
	{0x808, &CpuRegFile::pcr,   {0, 0, 0, 0, PCR_BITS},                                 {0, 0, 0, 0, ALL}},
}};

const ControlRegister *Find(int number)
{
	for (const ControlRegister &r : control_registers)
		if (r.number == number)
			return &r;
	return nullptr;
}

// The register when the configured model has it, else null.
const ControlRegister *FindOnModel(int number)
{
	const ControlRegister *r = Find(number);
	const int column = ConfiguredColumn();
	if (r == nullptr || column < 0 || r->write_mask[column] == 0)
		return nullptr;
	return r;
}

// Whether the stack pointer of this number is the one in A7 right now:
// USP in user state, MSP or ISP in supervisor state as M selects.
bool IsActiveStack(int number)
{
	switch (number) {
	case NUMBER_USP: return !regs.s;
	case NUMBER_MSP: return regs.s && regs.m;
	case NUMBER_ISP: return regs.s && !regs.m;
	default: return false;
	}
}

// The value a read returns; column -1 (a model without the register) gives
// the field as stored.
uint32_t ReadValue(const ControlRegister &r, int column)
{
	if (IsActiveStack(r.number))
		return regs.regs[15];
	const uint32_t value = regs.*r.field;
	return column >= 0 && r.write_mask[column] != 0 ? value & r.read_mask[column] : value;
}

// PCR keeps its other bits; without an FPU the FPU stays disabled whatever
// is written, and a change of that bit is logged.
void WritePcr(uint32_t value)
{
	const uint32_t old = regs.pcr;
	uint32_t pcr = (old & ~PCR_BITS) | (value & PCR_BITS);
	if (current_cpu_config.fpu_model == 0)
		pcr |= PCR_FPU_DISABLED;
	regs.pcr = pcr;
	if ((pcr ^ old) & PCR_FPU_DISABLED)
		Log_Throttled(pcr_lines, LOG_INFO, "68060 FPU state: %s\n", (pcr & PCR_FPU_DISABLED) ? "disabled" : "enabled");
}

} // namespace

bool m68k_movec_read(int number, uint32_t *reg)
{
	const ControlRegister *r = FindOnModel(number);
	if (r == nullptr) {
		m68k_illegal_instruction(MOVEC_FROM_CONTROL);
		return false;
	}
	*reg = ReadValue(*r, ConfiguredColumn());
	return true;
}

bool m68k_movec_write(int number, const uint32_t *reg)
{
	const ControlRegister *r = FindOnModel(number);
	if (r == nullptr) {
		m68k_illegal_instruction(MOVEC_TO_CONTROL);
		return false;
	}
	const uint32_t value = *reg;
	if (number == NUMBER_PCR) {
		WritePcr(value);
		return true;
	}
	regs.*r->field = value & r->write_mask[ConfiguredColumn()];
	if (number == NUMBER_CACR) {
		// The cache commands act at once and their bits clear again.
		m68k_cacr_changed(regs.cacr);
	} else if (number == NUMBER_TC) {
		if (current_cpu_config.mmu_model == 68040 || current_cpu_config.mmu_model == 68060)
			mmu_write_tc(regs.tc);
	} else if (number >= NUMBER_ITT0 && number <= NUMBER_DTT1) {
		mmu_update_tt_enabled();
	} else if (IsActiveStack(number)) {
		// The stack in use takes the new value at once.
		regs.regs[15] = regs.*r->field;
	}
	return true;
}

bool m68k_movec_invalid(int number) { return FindOnModel(number) == nullptr; }

uint32_t m68k_get_control_reg(int number)
{
	const ControlRegister *r = Find(number);
	if (r == nullptr)
		return 0;
	return ReadValue(*r, ConfiguredColumn());
}
