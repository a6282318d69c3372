// DSP56001 interpreter benchmark: a loop of a typical signal-processing
// instruction mix (MAC with two parallel memory moves under modulo
// addressing, register moves, logic, a REP, branches and bit tests) run
// for a number of instructions. Prints the DSP MIPS and the ratio to the
// Falcon's DSP (16 MIPS at 32 MHz).
//   bench_dsp [million instructions, default 200]
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "dsp/dspcore.h"
#include "dsp/dspcpu.h"
#include "host/hostclock.h"

int main(int argc, char **argv)
{
	const double millions = argc > 1 ? std::atof(argv[1]) : 200.0;
	DspCore_Init(nullptr);
	DspCore_Reset();
	dsp_core.running = 1;
	uint16_t at = 0;
	for (const uint32_t word : {
	         0x0503A0u,          // movec #3,m0
	         0x0503A4u,          // movec #3,m4
	         0x060080u, 0x000010u, // do #0,end (65536 passes)
	         0xF098D2u,          // mac y0,x0,a x:(r0)+,x0 y:(r4)+,y0
	         0xF098D2u,
	         0xE098D3u,          // macr y0,x0,a x:(r0)+,x0 y:(r4)+,y0
	         0x21C400u,          // move a,x0
	         0x200046u,          // and x0,a
	         0x0603A0u,          // rep #3
	         0x200032u,          // asl a
	         0x0ACE64u,          // bset #4,a
	         0x0AF0AAu, 0x000010u, // jeq end
	         0x56F400u, 0x123456u, // move #$123456,a
	         0x000000u,          // nop (loop end)
	         0x0C0002u,          // jmp to the DO again
	     })
		DspCpu_WriteMemory(DSP_SPACE_P, at++, word);

	const uint64_t count = static_cast<uint64_t>(millions * 1e6);
	uint64_t cycles = 0;
	const int64_t start = HostClock_Micros();
	for (uint64_t i = 0; i < count; i++) {
		DspCpu_ExecuteInstruction();
		cycles += dsp_core.instrCycles;
	}
	const double seconds = static_cast<double>(HostClock_Micros() - start) / 1e6;
	const double mips = static_cast<double>(count) / seconds / 1e6;
	printf("DSP: %.0f million instructions, %.0f million clock cycles in %.2f s\n", millions,
	       static_cast<double>(cycles) / 1e6, seconds);
	printf("DSP MIPS: %.1f (ratio to a real Falcon DSP: %.2f)\n", mips, mips / 16.0);
	return 0;
}
