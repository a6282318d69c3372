// The debugger's profilers: the CPU profiler's per-address counters and the
// parts both processors' profilers share (the profile command, caller
// tracking with a call graph, the loop file).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "debug/debugcpu.h"

// ---------------------------------------------------------------------------
// Costs and transitions shared by the CPU and the DSP profiler

// Run totals and the costs of calls; the DSP leaves the cache counters at 0
struct ProfileCallCounts {
	uint64_t calls;    // tracked subroutine calls
	uint64_t count;    // executed instructions
	uint64_t cycles;   // used cycles
	uint64_t i_misses; // instruction-cache misses
	uint64_t d_hits;   // data-cache hits
};

// Transition types of the PC are the bit values CALL_UNKNOWN ... CALL_EXCRETURN
// of debugcpu.h, with CALL_NEXT for "PC moved to next instruction".

// One caller of a symbol's address
struct ProfileCallerSlot {
	uint32_t flags;          // transition types seen (OR of CALL_* bits)
	uint32_t address;        // the calling instruction's address
	uint32_t calls;          // times this caller reached the callee
	ProfileCallCounts all;   // inclusive costs of the calls from here
	ProfileCallCounts own;   // the same without the nested calls
};

// One symbol index of the processor: the address reached and its callers
struct ProfileCalleeSite {
	uint32_t address = 0;                   // 0 while the symbol was never reached
	std::vector<ProfileCallerSlot> callers; // in the order of their first call
};

// An open subroutine call
struct ProfileCallStackEntry {
	int callee_index;          // symbol index of the callee
	uint32_t return_address;   // where the call returns
	uint32_t caller_address;   // the calling instruction (-1 undefined)
	uint32_t callee_address;
	ProfileCallCounts at_call; // the processor's totals when the call was made
	ProfileCallCounts nested;  // the costs of the calls made inside this one
};

// Caller tracking of one processor; sites empty means tracking is off
struct ProfileCallInfo {
	std::vector<ProfileCalleeSite> sites;       // one per symbol index
	std::vector<ProfileCallStackEntry> stack;   // open calls, innermost last
	uint32_t prev_pc = 0xFFFFFFFF;              // instruction before the last accounted one
	uint32_t return_pc = 0xFFFFFFFF;            // where the innermost open call returns
};

// A callee's symbol name (or null) and its executed-instruction count
using ProfileCalleeInfo = const char *(*)(uint32_t address, uint32_t *count);

// Caller tracking (called by the profilers' start, update and stop)
void Profile_AllocCallinfo(ProfileCallInfo *callinfo, int count, const char *name);
void Profile_FreeCallinfo(ProfileCallInfo *callinfo);
void Profile_CallerAdd(int index, ProfileCallInfo *callinfo, uint32_t caller, uint32_t type, uint32_t callee,
                       ProfileCallCounts *totals);
uint32_t Profile_CallEnd(ProfileCallInfo *callinfo, const ProfileCallCounts *totals);
void Profile_FinishCalls(ProfileCallInfo *callinfo, const ProfileCallCounts *totals,
                         const char *(*symbol_name)(uint32_t address));
// Caller tracking after one executed instruction at `pc`, the call info's
// previous PC being the instruction before it: the return of the innermost
// open call ends that call, and reaching a symbol's address (`index`, -1
// for none) charges its caller. `call_type(prev, pc)` classifies the
// transition, `return_address(prev)` is where a call made at prev returns.
void Profile_CallUpdate(ProfileCallInfo *callinfo, ProfileCallCounts *totals, uint32_t pc, int index,
                        uint32_t (*call_type)(uint32_t prev, uint32_t pc), uint32_t (*return_address)(uint32_t prev));
// The call graph as text
void Profile_ShowCallers(FILE *out, const std::vector<ProfileCalleeSite> &sites, ProfileCalleeInfo callee_info);

// The loop file: tight loops of both processors
struct ProfileLoopFile {
	struct Closer {
		void operator()(FILE *file) const { fclose(file); }
	};
	std::string name;                    // empty: loop profiling off
	std::unique_ptr<FILE, Closer> file;  // open from the `loops` subcommand on
	uint32_t cpu_limit = 0; // largest CPU loop size in bytes, 0 = no limit
	uint32_t dsp_limit = 0; // largest DSP loop size in words, 0 = no limit
	bool failed = false;    // a write was refused: said once
};
extern ProfileLoopFile ProfileLoop;
// Flushes the loop file: the first write it refused (a full disk) is said,
// and again at the end of the run, which then does not end as a success.
void Profile_FlushLoops();

// What the profile command needs of one processor's profiler
struct ProfileProcessor {
	const char *name;       // "CPU" or "DSP"
	uint32_t address_mask;  // of the remembered disassembly address
	void (*get_pointers)(bool **enabled, uint32_t **disasm_address);
	ProfileCallInfo *(*get_callinfo)(const char *(**symbol_name)(uint32_t address));
	uint32_t (*clock_hz)();
	void (*show_stats)();
	void (*show_cycles)(int count);
	void (*show_counts)(int count, bool symbols_only);
	uint32_t (*show_addresses)(uint32_t lower, uint32_t upper, FILE *out); // -> next address
	void (*show_callers)(FILE *out);
	void (*save)(FILE *out);
};
// The DSP profiler registers itself here; until then `dspprofile` has no data
void Profile_SetDspProcessor(const ProfileProcessor *dsp);

// The DSP profiler's run: start on leaving the console (true while it
// collects), update after each DSP instruction (-> its cycles), stop on
// entering the console
bool Profile_DspStart();
uint16_t Profile_DspUpdate();
void Profile_DspStop();
// The transition from the DSP instruction at prev (-1: none) to pc, from
// the program word at prev (CALL_* bits of debugcpu.h)
uint32_t Profile_DspCallType(uint32_t prev, uint32_t pc);
// An address's counts, cycles and cycle difference (largest - smallest one
// execution) and its share of all executed DSP instructions; false when it
// was not executed or there is no profile data
bool ProfileDsp_AddressData(uint16_t address, float *percentage, uint64_t *count, uint64_t *cycles,
                            uint16_t *cycle_diff);
// Outputs of the dspprofile command
void Profile_DspShowStats();
void Profile_DspShowCycles(int count);
void Profile_DspShowCounts(int count, bool symbols_only);
uint32_t Profile_DspShowAddresses(uint32_t lower, uint32_t upper, FILE *out);
void Profile_DspShowCallers(FILE *out);
void Profile_DspSave(FILE *out);
void Profile_DspGetPointers(bool **enabled, uint32_t **disasm_address);
ProfileCallInfo *Profile_DspGetCallinfo(const char *(**symbol_name)(uint32_t address));
const ProfileProcessor *Profile_DspProcessor();

// The usage text of the profile and dspprofile commands
extern const char Profile_Usage[];
// The profile (CPU) and dspprofile (DSP) commands; result as DebugCmdResult
int Profile_Command(int argc, char *argv[], bool dsp);
// Readline generator over the subcommand names
char *Profile_Match(const char *text, int state);

// ---------------------------------------------------------------------------
// CPU profiler

// Where the counters of an address live: ST RAM, then the two ROM areas
// (TOS and cartridge in address order), then TT-RAM; one record per 2 bytes
// and a last record for addresses outside those areas.
struct ProfileCpuMap {
	uint32_t ram_size; // ST RAM, from 0
	uint32_t tos_address;
	uint32_t tos_size;
	uint32_t tt_size;  // TT-RAM from 0x1000000; 0 without

	static constexpr uint32_t CART_START = 0xFA0000, CART_END = 0xFC0000, CART_SIZE = 0x20000;
	static constexpr uint32_t TTRAM_START = 0x1000000;

	uint32_t Records() const { return (tos_size + ram_size + CART_SIZE) / 2 + tt_size / 2 + 1; }
	uint32_t InvalidIndex() const { return Records() - 1; }
	// The record of an address, or InvalidIndex() when no area holds it
	uint32_t Index(uint32_t address) const;
	// The first record at or above an address (Records() - 1 when none)
	uint32_t IndexAtOrAbove(uint32_t address) const;
	// The address of a record (0 for the invalid record)
	uint32_t Address(uint32_t index) const;
};

// Per-address counters; each sticks at 0xFFFFFFFF
struct ProfileCounters {
	uint32_t count;    // executed instructions
	uint32_t cycles;   // used cycles
	uint32_t i_misses; // instruction-cache misses
	uint32_t d_hits;   // data-cache hits
};

// The run: start on leaving the console, update after each instruction,
// stop (with the statistics) on entering it
bool Profile_CpuStart();
void Profile_CpuUpdate();
void Profile_CpuStop();
// The counters of one address and its share of all executed instructions;
// false when there is no profile data for it
bool Profile_CpuAddressData(uint32_t address, float *percentage, uint32_t *count, uint32_t *cycles,
                            uint32_t *i_misses, uint32_t *d_hits);

// Outputs of the profile command
void Profile_CpuShowStats();
void Profile_CpuShowCaches();
void Profile_CpuShowCounts(int count, bool symbols_only);
void Profile_CpuShowCycles(int count);
void Profile_CpuShowIMisses(int count);
void Profile_CpuShowDHits(int count);
uint32_t Profile_CpuShowAddresses(uint32_t lower, uint32_t upper, FILE *out);
void Profile_CpuShowCallers(FILE *out);
void Profile_CpuSave(FILE *out);
void Profile_CpuGetPointers(bool **enabled, uint32_t **disasm_address);
ProfileCallInfo *Profile_CpuGetCallinfo(const char *(**symbol_name)(uint32_t address));
const ProfileProcessor *Profile_CpuProcessor();
