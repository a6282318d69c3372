// What the CPU and the DSP profiler share: the profile commands with their
// subcommands, caller tracking that charges inclusive and own costs to each
// caller of a symbol, the call graph text and the loop file.
#include "debug/profile.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <strings.h>

#include "debug/calculate.h"
#include "debug/debugui.h"
#include "host/hostfs.h"
#include "gui/control.h"
#include "log.h"
#include "main.h"

// Shared by both profilers. While loop profiling is off, `name` is empty and `file` is null;
// Loops() keeps the two in step, also when opening fails.
ProfileLoopFile ProfileLoop;

namespace {
// What the profiler finds amiss while the machine runs: the guest's calls
// and returns can make each line again and again.
Log_Throttle ProfileRunMessages = {"Profiler: further reports suppressed until the next reset."};
} // namespace

namespace {

// Null until Profile_SetDspProcessor() is called; Dispatch() tests for that before it uses the
// pointer.
const ProfileProcessor *dsp_processor = nullptr;
// Kept between commands: after `counts 5`, a plain `cycles` also asks for 5 entries.
int list_length = 16; // entries of the top lists; a count argument replaces it

struct CallTypeName {
	uint32_t bit;
	char letter;
	const char *text;
};
// The table gives both the legend and the letters behind each caller in Profile_ShowCallers(), so
// its order is the order of the letters: a caller seen with CALL_NEXT and CALL_BRANCH is printed
// as "nb".
constexpr CallTypeName call_types[] = {
	{CALL_UNKNOWN, 'u', "unknown PC change"},
	{CALL_NEXT, 'n', "PC moved to next instruction"},
	{CALL_BRANCH, 'b', "branch/jump"},
	{CALL_SUBROUTINE, 's', "subroutine call"},
	{CALL_SUBRETURN, 'r', "return from subroutine"},
	{CALL_EXCEPTION, 'e', "exception"},
	{CALL_EXCRETURN, 'x', "return from exception"},
};

void AddCosts(ProfileCallCounts &to, const ProfileCallCounts &costs)
{
	to.calls += costs.calls;
	to.count += costs.count;
	to.cycles += costs.cycles;
	to.i_misses += costs.i_misses;
	to.d_hits += costs.d_hits;
}

// The counters are unsigned, so `then` must be the earlier snapshot, or a part contained in `now`;
// otherwise the differences wrap to huge values.
ProfileCallCounts CostsSince(const ProfileCallCounts &now, const ProfileCallCounts &then)
{
	return {now.calls - then.calls, now.count - then.count, now.cycles - then.cycles,
	        now.i_misses - then.i_misses, now.d_hits - then.d_hits};
}

void PrintCosts(FILE *out, const ProfileCallCounts &costs)
{
	fprintf(out, " %" PRIu64 "/%" PRIu64 "/%" PRIu64, costs.calls, costs.count, costs.cycles);
	// The cache pair is left out when there are no instruction-cache misses, so a DSP line has
	// three numbers and not five. A parser of this text has to accept both lengths.
	if (costs.i_misses)
		fprintf(out, "/%" PRIu64 "/%" PRIu64, costs.i_misses, costs.d_hits);
}

// A linear search over the callers of one symbol. The pointer refers into the vector and is good
// only until another caller is added. Null means that this caller has no slot yet.
ProfileCallerSlot *FindCaller(ProfileCalleeSite &site, uint32_t caller)
{
	for (ProfileCallerSlot &slot : site.callers)
		if (slot.address == caller)
			return &slot;
	return nullptr;
}

// Lists the open calls from the outermost to the innermost, the order in which they were made. An
// address without a symbol gets an empty name.
void ShowStack(const ProfileCallInfo &callinfo, const char *(*symbol_name)(uint32_t))
{
	if (callinfo.stack.empty()) {
		Control_RemoteNote("Empty stack.\n");
		return;
	}
	for (const ProfileCallStackEntry &entry : callinfo.stack) {
		const char *name = symbol_name(entry.callee_address);
		fprintf(stderr, "- 0x%x: %s (return = 0x%x)\n", entry.callee_address, name ? name : "",
		        entry.return_address);
	}
}

// A profile file that could not be written: said again at the end of the
// run, which then does not end as a success.
void NoteNotSaved(const ProfileProcessor &processor, const char *path)
{
	Main_NoteNotSaved(std::string("The ") + processor.name + " profile could not be saved: '" + path +
	                  "' is left as it was.");
}

} // namespace

void Profile_FlushLoops()
{
	FILE *file = ProfileLoop.file.get();
	// The flush comes first in the condition, so a file that has already failed is still flushed,
	// but not reported again. ferror() is needed as well: an earlier write may have been refused
	// inside stdio, after which a flush with nothing left to write can succeed.
	if (file == nullptr || ((fflush(file) == 0 && !ferror(file)) || ProfileLoop.failed))
		return;
	ProfileLoop.failed = true;
	Control_RemoteError("ERROR: writing profile loop output file '%s' failed!\n", ProfileLoop.name.c_str());
	Main_NoteNotSaved("The profile loop output file '" + ProfileLoop.name + "' could not be written whole.");
}

namespace {

// `save`: the file appears whole once everything is written, or not at all
void Save(const ProfileProcessor &processor, const char *path)
{
	HostFsAtomicFile out;
	if (!HostFs_AtomicOpen(&out, path)) {
		// errno is copied at once, because printing the first message may change it before
		// strerror() needs it.
		const int error = errno;
		Control_RemoteError("ERROR: opening '%s' for writing failed!\n", path);
		Control_RemoteError("%s\n", strerror(error));
		NoteNotSaved(processor, path);
		return;
	}
	fprintf(out.fp, "Dovrin %s profile (%s, %s CPU core)\n", processor.name, "Dovrin v2.0.0", "Brovik");
	fprintf(out.fp, "Cycles/second:\t%u\n", processor.clock_hz());
	processor.save(out.fp);
	// The stream's error flag is sticky, so one test after all the output covers the header lines
	// and everything the processor's `save` wrote. It must precede the commit, or a truncated
	// profile would replace the existing file.
	if (ferror(out.fp)) {
		HostFs_AtomicAbort(&out);
		Control_RemoteError("ERROR: writing '%s' failed!\n", path);
		NoteNotSaved(processor, path);
		return;
	}
	if (!HostFs_AtomicCommit(&out)) {
		Control_RemoteError("ERROR: writing '%s' failed!\n", path);
		NoteNotSaved(processor, path);
	}
}

void Loops(int argc, char *argv[])
{
	// Without a file name the subcommand switches loop profiling off; when it is already off,
	// nothing happens and nothing is said.
	if (argc < 3) {
		if (ProfileLoop.file != nullptr) {
			Control_RemoteNote("Disabling loop profiling.\n");
			ProfileLoop.name.clear();
			ProfileLoop.file.reset();
		}
		return;
	}
	// The file is emptied here only: every run after it adds its loops, and
	// what the runs wrote stays when the emulation quits.
	ProfileLoop.file.reset();
	ProfileLoop.name = argv[2];
	ProfileLoop.file.reset(DebugUI_OpenOutputFile(argv[2]));
	// A new file starts with a clean record, so that its own first refused write is reported even
	// if the file before it had failed.
	ProfileLoop.failed = false;
	if (ProfileLoop.file == nullptr) {
		const int error = errno;
		// The name was set before opening; clearing it restores the rule that an empty name means
		// off.
		ProfileLoop.name.clear();
		Control_RemoteError("ERROR: opening profile loop output file failed, disabling!\n%s\n", strerror(error));
		return;
	}
	fputs("# <processor> <VBLs from boot> <address> <size> <loops>\n", ProfileLoop.file.get());
	// A limit that is not given keeps its earlier value: `loops out.txt 100` changes the CPU limit
	// to 100 and leaves the DSP limit as it was.
	if (argc > 3)
		ProfileLoop.cpu_limit = static_cast<uint32_t>(atoi(argv[3]));
	if (argc > 4)
		ProfileLoop.dsp_limit = static_cast<uint32_t>(atoi(argv[4]));
	Control_RemoteNote("Additional max %d (CPU) & %d (DSP) byte loop profiling enabled to:\n\t%s\n",
	        ProfileLoop.cpu_limit, ProfileLoop.dsp_limit, ProfileLoop.name.c_str());
}

// The subcommands; the cache ones need no processor
int Dispatch(int argc, char *argv[], bool dsp)
{
	const char *sub = argc > 1 ? argv[1] : "";
	// Tested before a processor is chosen, so this answer is given even when no DSP profiler is
	// registered.
	if (dsp && (!strcmp(sub, "i-misses") || !strcmp(sub, "d-hits") || !strcmp(sub, "caches"))) {
		Control_RemoteNote("Cache information is recorded only for CPU, not DSP.\n");
		return DebugCmd_Done;
	}
	const ProfileProcessor *processor = dsp ? dsp_processor : Profile_CpuProcessor();
	if (processor == nullptr) {
		Control_RemoteError("ERROR: no DSP profiling available!\n");
		return DebugCmd_Done;
	}
	bool *enabled = nullptr;
	uint32_t *disasm_address = nullptr;
	// The processor hands out pointers to its own enabled flag and remembered address; writing
	// through them below changes the profiler's state directly.
	processor->get_pointers(&enabled, &disasm_address);

	// With no subcommand, or `addresses` without an argument, the listing goes on from the
	// remembered address. show_addresses() returns where it stopped, and the mask keeps that
	// within the processor's address space. DebugCmd_Repeat together with the stored address lets
	// a repeated command show the next part.
	if (argc < 2 || (!strcmp(sub, "addresses") && argc < 3)) {
		*disasm_address = processor->show_addresses(*disasm_address, 0, stdout) & processor->address_mask;
		return DebugCmd_Repeat;
	}
	if (!strcmp(sub, "addresses")) {
		uint32_t lower = 0, upper = 0;
		const int range = Calculate_Range(argv[2], &lower, &upper, dsp);
		// A negative result ends the command with the remembered address unchanged. The result 1
		// means that an upper bound was given; otherwise 0 is passed in its place.
		if (range < 0)
			return DebugCmd_Done;
		*disasm_address = processor->show_addresses(lower, range == 1 ? upper : 0, stdout) & processor->address_mask;
		return DebugCmd_Repeat;
	}
	if (!strcmp(sub, "on") || !strcmp(sub, "off")) {
		*enabled = sub[1] == 'n';
		Control_RemoteNote(*enabled ? "Profiling enabled.\n" : "Profiling disabled.\n");
	} else if (!strcmp(sub, "stats")) {
		processor->show_stats();
	} else if (!strcmp(sub, "i-misses")) {
		Profile_CpuShowIMisses(list_length);
	} else if (!strcmp(sub, "d-hits")) {
		Profile_CpuShowDHits(list_length);
	} else if (!strcmp(sub, "caches")) {
		Profile_CpuShowCaches();
	} else if (!strcmp(sub, "cycles")) {
		processor->show_cycles(list_length);
	} else if (!strcmp(sub, "counts") || !strcmp(sub, "symbols")) {
		// Both subcommands use one function; the first letter tells them apart, so `symbols` sets
		// symbols_only and `counts` does not.
		processor->show_counts(list_length, sub[0] == 's');
	} else if (!strcmp(sub, "callers")) {
		processor->show_callers(stdout);
	} else if (!strcmp(sub, "stack")) {
		const char *(*symbol_name)(uint32_t) = nullptr;
		const ProfileCallInfo *callinfo = processor->get_callinfo(&symbol_name);
		ShowStack(*callinfo, symbol_name);
	} else if (!strcmp(sub, "save") && argc > 2) {
		Save(*processor, argv[2]);
	} else if (!strcmp(sub, "loops")) {
		Loops(argc, argv);
	} else {
		// Reached by unknown subcommands and also by `save` without a file name.
		DebugUI_PrintCmdHelp(argv[0]);
	}
	return DebugCmd_Done;
}

} // namespace

// ---------------------------------------------------------------------------
// Caller tracking

void Profile_AllocCallinfo(ProfileCallInfo *callinfo, int count, const char *name)
{
	*callinfo = ProfileCallInfo{};
	// A processor without symbols keeps `sites` empty, which means that tracking is off.
	if (count <= 0)
		return;
	try {
		// One site for each symbol index, fixed for the whole run: Profile_CallerAdd() never grows
		// this vector, so symbols added later have no site. The stack does grow beyond the 8
		// entries reserved here.
		callinfo->sites.resize(count);
		callinfo->stack.reserve(8);
	} catch (const std::bad_alloc &) {
		Control_RemoteError("ERROR: callesite buffer alloc failed!\n");
		*callinfo = ProfileCallInfo{};
		return;
	}
	printf("Allocated %s profile callsite buffer for %d symbols.\n", name, count);
}

void Profile_FreeCallinfo(ProfileCallInfo *callinfo)
{
	*callinfo = ProfileCallInfo{};
}

// Counts one arrival at a symbol and, for a subroutine call, opens a stack entry. Costs are not
// known yet: a new slot starts with zero costs, and Profile_CallEnd() adds them when the call is
// closed. Arrivals by branch or by falling through therefore have a call count but no costs.
void Profile_CallerAdd(int index, ProfileCallInfo *callinfo, uint32_t caller, uint32_t type, uint32_t callee,
                       ProfileCallCounts *totals)
{
	// An index outside the sites is reported and dropped, since using it would reach past the
	// vector.
	const int count = static_cast<int>(callinfo->sites.size());
	if (index < 0 || index >= count) {
		Log_Throttled(ProfileRunMessages, LOG_ERROR, "ERROR: number of symbols increased during profiling (%d > %d)!\n",
		              index, count);
		return;
	}
	ProfileCalleeSite &site = callinfo->sites[index];
	if (site.callers.empty())
		site.address = callee;
	// A caller that reaches the symbol in several ways still has one slot; its flags collect the
	// types.
	if (ProfileCallerSlot *slot = FindCaller(site, caller)) {
		slot->calls++;
		slot->flags |= type;
	} else {
		try {
			site.callers.push_back(ProfileCallerSlot{type, caller, 1, {}, {}});
		} catch (const std::bad_alloc &) {
			Control_RemoteError("ERROR: caller info alloc failed!\n");
		}
	}
	if (type != CALL_SUBROUTINE)
		return;
	try {
		// The entry takes its return address from `return_pc`, so Profile_CallUpdate() must set
		// that before it calls here.
		callinfo->stack.push_back(
			ProfileCallStackEntry{index, callinfo->return_pc, caller, callee, *totals, ProfileCallCounts{}});
	} catch (const std::bad_alloc &) {
		Control_RemoteError("ERROR: callstack alloc failed!\n");
		return;
	}
	// Counted after the snapshot in the entry, so a call's inclusive costs contain the call
	// itself. If the total was 10, the snapshot holds 10 and the total becomes 11; with two calls
	// made inside, it ends at 13. Inclusive calls are then 3, nested calls 2 and own calls 1.
	totals->calls++;
}

// Closes the innermost open call and returns the address of its calling instruction. The stack
// must not be empty.
uint32_t Profile_CallEnd(ProfileCallInfo *callinfo, const ProfileCallCounts *totals)
{
	// A copy, not a reference: the next line destroys the element, while its fields are needed to
	// the end of the function.
	const ProfileCallStackEntry entry = callinfo->stack.back();
	callinfo->stack.pop_back();
	// A call from an undefined place is charged to no caller, but still to
	// the call around it.
	const ProfileCallCounts costs = CostsSince(*totals, entry.at_call);
	if (entry.caller_address != 0xFFFFFFFF) {
		ProfileCallerSlot *slot = FindCaller(callinfo->sites[entry.callee_index], entry.caller_address);
		// The slot can be missing when memory ran out while it was being added:
		// Profile_CallerAdd() still opens the call in that case.
		if (slot == nullptr) {
			Log_Throttled(ProfileRunMessages, LOG_ERROR, "ERROR: trying to add costs to non-existing 0x%x caller of 0x%x!\n",
			              entry.caller_address, entry.callee_address);
		} else {
			AddCosts(slot->all, costs);
			// Own costs are the inclusive ones less what the nested calls used: a call of 100
			// instructions with 30 in nested calls adds 100 to `all` and 70 to `own`.
			AddCosts(slot->own, CostsSince(costs, entry.nested));
		}
	}
	if (!callinfo->stack.empty()) {
		// The whole inclusive cost goes to the enclosing call, so deeper levels are already
		// contained in it and must not be added there again.
		AddCosts(callinfo->stack.back().nested, costs);
		// The next return to watch for is that of the enclosing call; with no call open, the
		// undefined address takes its place.
		callinfo->return_pc = callinfo->stack.back().return_address;
	} else {
		callinfo->return_pc = 0xFFFFFFFF;
	}
	return entry.caller_address;
}

void Profile_CallUpdate(ProfileCallInfo *callinfo, ProfileCallCounts *totals, uint32_t pc, int index,
                        uint32_t (*call_type)(uint32_t prev, uint32_t pc), uint32_t (*return_address)(uint32_t prev))
{
	const uint32_t prev = callinfo->prev_pc;
	// Stored before any early return, so that the next update sees this instruction as its
	// predecessor whether or not a symbol was reached.
	callinfo->prev_pc = pc;
	// The transition is classified only where it matters: at the expected
	// return address and at symbols
	uint32_t type = 0;
	bool returned = false;
	uint32_t return_caller = 0;
	if (pc == callinfo->return_pc && !callinfo->stack.empty()) {
		type = call_type(prev, pc);
		// Merely arriving at the expected address is not enough: a branch or a fall-through to it
		// leaves the call open.
		if (type & (CALL_SUBRETURN | CALL_EXCRETURN)) {
			return_caller = Profile_CallEnd(callinfo, totals);
			returned = true;
		}
	}
	// The return is handled before this test because most return addresses carry no symbol, and
	// the call has to be closed there as well.
	if (index < 0)
		return;
	if (type == 0)
		type = call_type(prev, pc);
	uint32_t caller = prev;
	if (type == CALL_SUBROUTINE || type == CALL_EXCEPTION) {
		if (prev == 0xFFFFFFFF) {
			Log_Throttled(ProfileRunMessages, LOG_WARN, "WARNING: previous PC for tracked address 0x%x is undefined!\n", pc);
			// With the calling instruction unknown, no return address can be worked out. The entry
			// then has an undefined caller too, and Profile_CallEnd() charges its costs to no
			// slot.
			callinfo->return_pc = 0xFFFFFFFF;
		} else {
			callinfo->return_pc = return_address(prev);
		}
	} else if (returned) {
		// A symbol right behind a call instruction is reached by the callee's return. It is
		// recorded as if the caller had simply moved on: for a call at 0x1000 returning to a
		// symbol at 0x1004, the caller is 0x1000 with type 'n', not the address of the return
		// instruction.
		caller = return_caller;
		type = CALL_NEXT;
	}
	Profile_CallerAdd(index, callinfo, caller, type, pc, totals);
}

void Profile_FinishCalls(ProfileCallInfo *callinfo, const ProfileCallCounts *totals,
                         const char *(*symbol_name)(uint32_t address))
{
	if (callinfo->stack.empty())
		return;
	fprintf(stderr, "Finalizing costs for %d non-returned functions:\n", static_cast<int>(callinfo->stack.size()));
	// Closed from the innermost outwards, so that each call's costs reach the nested sum of the
	// one around it before that one is closed. All are charged up to the same final totals.
	while (!callinfo->stack.empty()) {
		// This reference into the stack dies in Profile_CallEnd(), so the entry has to be printed
		// first.
		const ProfileCallStackEntry &entry = callinfo->stack.back();
		const char *name = symbol_name(entry.callee_address);
		fprintf(stderr, "- 0x%x: %s (return = 0x%x)\n", entry.callee_address, name ? name : "",
		        entry.return_address);
		Profile_CallEnd(callinfo, totals);
	}
}

void Profile_ShowCallers(FILE *out, const std::vector<ProfileCalleeSite> &sites, ProfileCalleeInfo callee_info)
{
	fputs("# <callee>: <caller1> = <calls> <types>[ <inclusive/totals>[ <exclusive/totals>]], <caller2> ..., "
	      "<callee name>", out);
	fputs("\n# types: ", out);
	for (const CallTypeName &type : call_types)
		fprintf(out, "%c = %s, ", type.letter, type.text);
	fputs("\n# totals: calls/instructions/cycles/i-misses/d-hits\n", out);

	int64_t mismatch_sum = 0;
	int mismatch_cases = 0;
	for (const ProfileCalleeSite &site : sites) {
		if (site.address == 0)
			continue;
		uint32_t executed = 0;
		const char *name = callee_info(site.address, &executed);
		// Starts at the number of times the address was executed; each caller's count is taken
		// off. Anything left, positive or negative, is a mismatch. It is signed for that reason.
		int64_t unmatched = executed;
		fprintf(out, "0x%x: ", site.address);
		// The sites are read-only here, so a copy is sorted: largest call count first, equal
		// counts in the order of their first call.
		std::vector<ProfileCallerSlot> slots = site.callers;
		std::stable_sort(slots.begin(), slots.end(),
		                 [](const ProfileCallerSlot &a, const ProfileCallerSlot &b) { return a.calls > b.calls; });
		bool mixed = false;
		uint32_t mixed_caller = 0;
		for (const ProfileCallerSlot &slot : slots) {
			if (slot.calls == 0)
				break;
			unmatched -= slot.calls;
			fprintf(out, "0x%x = %u", slot.address, slot.calls);
			if (slot.flags) {
				fputc(' ', out);
				int letters = 0;
				for (const CallTypeName &type : call_types)
					if (slot.flags & type.bit) {
						fputc(type.letter, out);
						letters++;
					}
				if (letters > 1) {
					mixed = true;
					mixed_caller = slot.address;
				}
			}
			if (slot.all.count)
				PrintCosts(out, slot.all);
			if (slot.own.count) {
				PrintCosts(out, slot.own);
				// Own calls grow by one for each closed subroutine call, while slot.calls counts
				// every arrival. Three subroutine calls and one branch from the same address give
				// 3 against 4 and so this warning.
				if (slot.own.calls != slot.calls)
					Control_RemoteNote("WARNING: mismatch between function 0x%x call count %u and own call cost %" PRIu64 "!\n",
					        slot.address, slot.calls, slot.own.calls);
			}
			fputs(", ", out);
		}
		if (name)
			fputs(name, out);
		fputc('\n', out);
		if (unmatched != 0) {
			mismatch_sum += unmatched;
			mismatch_cases++;
		}
		if (mixed)
			Control_RemoteNote("WARNING: different types of calls (at least) from 0x%x (to 0x%x),\n"
			                "\t has its codechanged during profiling?\n", mixed_caller, site.address);
	}
	if (mismatch_cases == 0)
		return;
	// A run can start or end in the middle of things, leaving an execution without a recorded
	// caller. One symbol executed 5 times with 4 recorded arrivals gives sum 1 in 1 case, which is
	// only a warning. A larger or negative sum, or one that differs from the number of cases, is
	// an error.
	if (mismatch_sum <= 2 && mismatch_sum == mismatch_cases)
		Control_RemoteNote("WARNING: callcount mismatches (%d calls) with address instruction\n"
		                "\t counts in %d cases, most likely profile start & end.\n",
		        static_cast<int>(mismatch_sum), mismatch_cases);
	else
		Control_RemoteError("ERROR: callcount mismatches with address instruction counts\n"
		                "\t(%d in total) detected in %d cases!\n", static_cast<int>(mismatch_sum), mismatch_cases);
}

// ---------------------------------------------------------------------------
// The command

const char Profile_Usage[] =
	"<subcommand> [parameter]\n\n\tSubcommands:\n\t- on\n\t- off\n\t- counts [count]\n\t- cycles [count]\n"
	 "\t- i-misses [count]\n\t- d-hits [count]\n\t- symbols [count]\n\t- addresses [address]\n\t- callers\n"
	 "\t- caches\n\t- stack\n\t- stats\n\t- save <file>\n\t- loops <file> [CPU limit] [DSP limit]\n\n"
	 "\t'on' & 'off' enable and disable profiling.  Data is collected\n"
	 "\tuntil debugger is entered again at which point you get profiling\n"
	 "\tstatistics ('stats') summary.\n\n"
	 "\tThen you can ask for list of the PC addresses, sorted either by\n"
	 "\texecution 'counts', used 'cycles', i-cache misses or d-cache hits.\n"
	 "\tFirst can be limited just to named addresses with 'symbols'.\n"
	 "\tOptional count will limit how many items will be shown.\n\n"
	 "\t'caches' shows histogram of CPU cache usage.\n\n"
	 "\t'addresses' lists the profiled addresses in order, with the\n"
	 "\tinstructions (currently) residing at them.  By default this\n"
	 "\tstarts from the first executed instruction, or you can\n"
	 "\tspecify the starting address.\n\n"
	 "\t'callers' shows (raw) caller information for addresses which\n"
	 "\thad symbol(s) associated with them.  'stack' shows the current\n"
	 "\tprofile stack (this is useful only with :noinit breakpoints).\n\n"
	 "\tProfile address and callers information can be saved with\n"
	 "\t'save' command.\n\n"
	 "\tDetailed (spin) looping information can be collected by\n"
	 "\tspecifying to which file it should be saved, with optional\n"
	 "\tlimit(s) on how many bytes first and last instruction\n"
	 "\taddress of the loop can differ (0 = no limit).";

void Profile_SetDspProcessor(const ProfileProcessor *dsp)
{
	// Only the pointer is kept, so the descriptor must outlive its use by the command.
	dsp_processor = dsp;
}

int Profile_Command(int argc, char *argv[], bool dsp)
{
	if (argc > 2)
		list_length = atoi(argv[2]);
	const int result = Dispatch(argc, argv, dsp);
	// The lists go to standard output and the messages to standard error:
	// both are in order also when they go to files
	fflush(stdout);
	return result;
}

char *Profile_Match(const char *text, int state)
{
	// These names have to match the subcommands that Dispatch() compares against; a new one needs
	// an entry in both places and in the usage text.
	static constexpr const char *names[] = {"addresses", "callers", "caches", "counts", "cycles",
	                                        "d-hits", "i-misses", "loops", "off", "on",
	                                        "save", "stack", "stats", "symbols"};
	return DebugUI_CompleteFromList(names, text, state);
}
