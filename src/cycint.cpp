// The cycle-based event scheduler: 17 fixed slots, the selection of the
// earliest event, the calls the devices use to schedule, change and retire
// their events, and the scheduler's block of a memory snapshot.
#include "cycint.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "main.h"
#include "memorysnapshot.h"
#include "io/acia.h"
#include "io/blitter.h"
#include "io/ikbd.h"
#include "io/mfp.h"
#include "io/midi.h"
#include "storage/fdc.h"
#include "sound/crossbar.h"
#include "sound/dmasnd.h"
#include "video/video.h"

int64_t pending_count = 0;
CycIntHandler pending_handler = nullptr;

namespace {

struct CycIntSlot {
	bool active;           // scheduled
	int64_t cycles;        // internal units until it fires, relative to the last update step
	CycIntHandler handler; // taken from CycIntHandlerTable
};

// The count a cleared slot holds (and the fallback slot's pending count).
constexpr int64_t CYCINT_COUNT_CLEARED = 0x7FFFFFFF;

// The largest count a device can ask for is 2^31 - 1 MFP cycles at 32 MHz,
// below 2^48 units; a restored count beyond this bound was never saved.
constexpr int64_t CYCINT_COUNT_LIMIT = int64_t{1} << 52;
// Due events run after every instruction, so the selected event is never
// more than an instruction (or a blitter word) late: a pending count below
// this, over 100000 cycles overdue, was never saved.
constexpr int64_t CYCINT_OVERDUE_LIMIT = -(int64_t{1} << 30);
// The longest frame (313 lines of 512 cycles of an 8 MHz CPU) at 32 MHz,
// twice over: a restored frame event further away was never saved.
constexpr int64_t CYCINT_FRAME_LIMIT = 2 * int64_t{313 * 512} * 4 * CYCINT_UNITS_PER_CPU_CYCLE;

// Device handlers by CycIntHandlerId; the order is stored in snapshots.
CycIntHandler CycIntHandlerTable[CYCINT_ID_COUNT] = {
	nullptr, // no handler
	Video_VblHandler,
	Video_HblHandler,
	Video_EndLineHandler,
	MFP_TimerAHandler,
	MFP_TimerBHandler,
	MFP_TimerCHandler,
	MFP_TimerDHandler,
	ACIA_IkbdClockHandler,
	IKBD_ResetTimerHandler,
	IKBD_AutoSendHandler,
	DmaSnd_MicrowireEvent,
	Crossbar_Clock25Event,
	Crossbar_Clock32Event,
	FDC_UpdateEvent,
	Blitter_RunHandler,
	MIDI_PollHandler,
};

// The live slots keep an active slot's count as a moment: its count relative
// to the last update step plus TimeBase, so that an update step moves only
// TimeBase instead of every slot. An inactive slot keeps its count as it was
// (time does not pass for it). Count() gives the relative count of any slot.
CycIntSlot Slots[CYCINT_ID_COUNT];
int64_t TimeBase = 0;
uint32_t ActiveMask = 0; // bit id set while Slots[id].active: the loops visit only active slots
int active_int = 0;      // id of the selected slot; the earliest active one, or 0
int64_t cycle_over = 0;  // pending_count as captured by the last update step

// TimeBase moves by the time run; well before it could overflow, the active
// slots' moments are made relative to 0 again.
constexpr int64_t TIME_BASE_LIMIT = int64_t{1} << 61;

inline int64_t Count(int id)
{
	return Slots[id].active ? Slots[id].cycles - TimeBase : Slots[id].cycles;
}

inline void SetCount(int id, int64_t count)
{
	Slots[id].cycles = Slots[id].active ? count + TimeBase : count;
}

[[gnu::always_inline]] inline void SetActive(int id, bool active)
{
	if (Slots[id].active == active)
		return;
	Slots[id].active = active;
	if (active) {
		Slots[id].cycles += TimeBase;
		ActiveMask |= 1u << id;
	} else {
		Slots[id].cycles -= TimeBase;
		ActiveMask &= ~(1u << id);
	}
}

void RebaseTime()
{
	for (uint32_t m = ActiveMask; m != 0; m &= m - 1)
		Slots[__builtin_ctz(m)].cycles -= TimeBase;
	TimeBase = 0;
}

/*-----------------------------------------------------------------------*/
/* Trace */

inline bool Tracing() { return LOG_TRACE_LEVEL(TRACE_INT) && TraceFile; }
int VideoCycles() { return Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO); }

/*-----------------------------------------------------------------------*/
/* Counting */

int64_t ToInternalUnits(int n, int type)
{
	const int64_t clock_factor = int64_t{1} << CpuClockShift;
	switch (type) {
	case CYCINT_CYCLES_CPU:
		return int64_t{n} * CYCINT_UNITS_PER_CPU_CYCLE;
	case CYCINT_CYCLES_MFP:
		return int64_t{n} * CYCINT_UNITS_PER_MFP_CYCLE * clock_factor;
	default:
		return int64_t{n} * CYCINT_UNITS_PER_CPU_CYCLE * clock_factor;
	}
}

// Steps 2-4 of the update step: takes the time passed since the last one
// (the selected slot's count less cycle_over) off every active slot, by
// moving the time base their moments are counted from.
[[gnu::always_inline]] inline void SubtractElapsed()
{
	const int64_t sub = Count(active_int) - cycle_over;
	TimeBase += sub;
	if (TimeBase > TIME_BASE_LIMIT || TimeBase < -TIME_BASE_LIMIT)
		RebaseTime();
	if (Tracing())
		Log_TracePrint("int upd video_cyc=%d cycle_over=%" PRId64 " cycle_sub=%" PRId64 "\n",
		      VideoCycles(), cycle_over, sub);
}

// Makes every slot's count relative to now.
[[gnu::always_inline]] inline void UpdateStep()
{
	cycle_over = pending_count;
	SubtractElapsed();
}

// The earliest active slot among 1-16; ties go to the lowest id; 0 when
// there is none. Every count a device can ask for at any CPU clock fits
// pending_count, so no count is held back (a frame of a 16 or 32 MHz
// machine is above 2^31 units).
int ChooseNext(const CycIntSlot *slots)
{
	int64_t best = INT64_MAX;
	int chosen = CYCINT_ID_NONE;
	for (int id = 1; id < CYCINT_ID_COUNT; id++) {
		if (slots[id].active && slots[id].cycles < best) {
			best = slots[id].cycles;
			chosen = id;
		}
	}
	return chosen;
}

// ChooseNext over the live slots, visiting only the active ones (in rising
// id order, so ties still go to the lowest id); their moments order them as
// their counts do.
[[gnu::always_inline]] inline int ChooseNextActive()
{
	int64_t best = INT64_MAX;
	int chosen = CYCINT_ID_NONE;
	for (uint32_t m = ActiveMask & ~1u; m != 0; m &= m - 1) {
		const int id = __builtin_ctz(m);
		if (Slots[id].cycles < best) {
			best = Slots[id].cycles;
			chosen = id;
		}
	}
	return chosen;
}

void RebuildActiveMask()
{
	ActiveMask = 0;
	for (int id = 0; id < CYCINT_ID_COUNT; id++)
		if (Slots[id].active)
			ActiveMask |= 1u << id;
}

[[gnu::always_inline]] inline void Select(int chosen)
{
	if (Tracing())
		Log_TracePrint("int set new in video_cyc=%d active_int=%d pending_count=%" PRId64 "\n",
		      VideoCycles(), active_int, pending_count);
	active_int = chosen;
	pending_count = Count(active_int);
	pending_handler = active_int == CYCINT_ID_NONE ? nullptr : Slots[active_int].handler;
	if (Tracing())
		Log_TracePrint("int set new out video_cyc=%d active_int=%d pending_count=%" PRId64 "\n",
		      VideoCycles(), active_int, pending_count);
}

void CycInt_SelectNext() { Select(ChooseNextActive()); }

// The selection after slot id was scheduled: while the selected slot is
// another one, only id can have become the earliest.
void SelectAfterScheduling(int id)
{
	if (id == CYCINT_ID_NONE || id == active_int) {
		CycInt_SelectNext();
		return;
	}
	if (active_int == CYCINT_ID_NONE) {
		Select(id);
		return;
	}
	const int64_t a = Slots[active_int].cycles, b = Slots[id].cycles;
	Select(b < a || (b == a && id < active_int) ? id : active_int);
}

void TraceSlot(const char *what, int id)
{
	Log_TracePrint("int %s video_cyc=%d handler=%d handler_cyc=%" PRId64 " pending_count=%" PRId64 "\n",
	      what, VideoCycles(), id, Count(id), pending_count);
}

void AddWithOffset(int n, int type, int id, int offset)
{
	if (active_int > 0)
		UpdateStep();
	SetActive(id, true);
	SetCount(id, ToInternalUnits(n, type) + offset);
	SelectAfterScheduling(id);
	if (Tracing())
		Log_TracePrint("int add rel offset video_cyc=%d handler=%d handler_cyc=%" PRId64
		      " offset_cyc=%d pending_count=%" PRId64 "\n",
		      VideoCycles(), id, Count(id), offset, pending_count);
}

/*-----------------------------------------------------------------------*/
/* Snapshot block: per slot active (1 byte), count (8), handler id (4);
 * then cycle_over (8), pending_count (8) and the pending handler's id (4). */

constexpr int SLOT_RECORD_SIZE = 1 + 8 + 4;
constexpr int BLOCK_SIZE = CYCINT_ID_COUNT * SLOT_RECORD_SIZE + 8 + 8 + 4;

uint32_t HandlerId(CycIntHandler handler)
{
	for (int id = 0; id < CYCINT_ID_COUNT; id++) {
		if (CycIntHandlerTable[id] == handler)
			return id;
	}
	fprintf(stderr, "\nError: didn't find interrupt function matching 0x%" PRIxPTR "\n",
	        reinterpret_cast<uintptr_t>(handler));
	return CYCINT_ID_NONE;
}

void SaveBlock()
{
	uint8_t block[BLOCK_SIZE];
	uint8_t *p = block;
	for (int id = 0; id < CYCINT_ID_COUNT; id++) {
		const CycIntSlot &slot = Slots[id];
		*p++ = slot.active ? 1 : 0;
		MemorySnapShot_StoreLE(p, static_cast<uint64_t>(Count(id)), 8);
		MemorySnapShot_StoreLE(p + 8, HandlerId(slot.handler), 4);
		p += 12;
	}
	MemorySnapShot_StoreLE(p, static_cast<uint64_t>(cycle_over), 8);
	MemorySnapShot_StoreLE(p + 8, static_cast<uint64_t>(pending_count), 8);
	MemorySnapShot_StoreLE(p + 16, HandlerId(pending_handler), 4);
	MemorySnapShot_Transfer(block, BLOCK_SIZE);
}

// Reads the block whole and takes it over only when every value is one a
// save could have written: a short block, an active byte other than 0 or 1,
// a handler id outside the table, a count beyond any device's reach, no
// frame or scanline event due within a frame (a running machine always has
// one, and without them nothing ever paces the machine or polls the host), or a pending count above the
// selected slot's (time since the last update step is never negative) or far
// overdue leave the scheduler as it was and fail the restore.
void RestoreBlock()
{
	uint8_t block[BLOCK_SIZE] = {};
	if (!MemorySnapShot_Transfer(block, BLOCK_SIZE))
		return;

	CycIntSlot slots[CYCINT_ID_COUNT];
	const uint8_t *p = block;
	bool valid = true;
	for (CycIntSlot &slot : slots) {
		const uint8_t active = p[0];
		const int64_t cycles = static_cast<int64_t>(MemorySnapShot_LoadLE(p + 1, 8));
		const uint64_t id = MemorySnapShot_LoadLE(p + 9, 4);
		p += SLOT_RECORD_SIZE;
		// An active event must have a handler: one without would be
		// selected and then never run, and the scheduler would stop.
		valid = valid && active <= 1 && id < CYCINT_ID_COUNT
			&& cycles >= -CYCINT_COUNT_LIMIT && cycles <= CYCINT_COUNT_LIMIT
			&& (active == 0 || CycIntHandlerTable[id] != nullptr);
		slot.active = active == 1;
		slot.cycles = cycles;
		slot.handler = valid ? CycIntHandlerTable[id] : nullptr;
	}
	const int64_t saved_cycle_over = static_cast<int64_t>(MemorySnapShot_LoadLE(p, 8));
	const int64_t saved_pending_count = static_cast<int64_t>(MemorySnapShot_LoadLE(p + 8, 8));
	const uint64_t pending_id = MemorySnapShot_LoadLE(p + 16, 4);
	// The video keeps its frame going through the end-of-frame event or,
	// outside the VDI modes, the scanline event that schedules it.
	const auto due_within_a_frame = [&](int id) {
		const CycIntSlot &slot = slots[id];
		return slot.active && slot.handler == CycIntHandlerTable[id] && slot.cycles <= CYCINT_FRAME_LIMIT;
	};
	valid = valid && (due_within_a_frame(CYCINT_ID_VIDEO_VBL) || due_within_a_frame(CYCINT_ID_VIDEO_HBL))
		&& pending_id < CYCINT_ID_COUNT
		&& saved_cycle_over >= -CYCINT_COUNT_LIMIT && saved_cycle_over <= CYCINT_COUNT_LIMIT
		&& saved_pending_count >= CYCINT_OVERDUE_LIMIT
		&& saved_pending_count <= slots[ChooseNext(slots)].cycles;
	if (!valid) {
		MemorySnapShot_MarkFailed();
		return;
	}

	// With the time base at 0, moments and counts are the same.
	TimeBase = 0;
	for (int id = 0; id < CYCINT_ID_COUNT; id++)
		Slots[id] = slots[id];
	RebuildActiveMask();
	cycle_over = saved_cycle_over;
	pending_handler = CycIntHandlerTable[pending_id];
	CycInt_SelectNext();
	// The selection measures from the last update step; the saved count also
	// holds the time run since then, so the next event keeps its moment.
	pending_count = saved_pending_count;
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Scheduling */

void CycInt_Clear()
{
	pending_count = 0;
	active_int = CYCINT_ID_NONE;
	cycle_over = 0;
	for (int id = 0; id < CYCINT_ID_COUNT; id++)
		Slots[id] = { false, CYCINT_COUNT_CLEARED, CycIntHandlerTable[id] };
	ActiveMask = 0;
	TimeBase = 0;
}

void CycInt_Acknowledge()
{
	UpdateStep();
	SetActive(active_int, false);
	CycInt_SelectNext();
	if (Tracing())
		Log_TracePrint("int ack video_cyc=%d active_int=%d active_cyc=%d pending_count=%" PRId64 "\n",
		      VideoCycles(), active_int, static_cast<int32_t>(Count(active_int)),
		      pending_count);
}

void CycInt_AddRelative(int n, int type, int id)
{
	AddWithOffset(n, type, id, 0);
}

void CycInt_AddRelativeWithOffset(int n, int type, int id, int offset)
{
	AddWithOffset(n, type, id, offset);
}

void CycInt_AddAbsolute(int n, int type, int id)
{
	if (active_int > 0)
		UpdateStep();
	SetActive(id, true);
	SetCount(id, ToInternalUnits(n, type) + cycle_over);
	SelectAfterScheduling(id);
	if (Tracing())
		TraceSlot("add abs", id);
}

void CycInt_Modify(int n, int type, int id)
{
	if (active_int > 0)
		UpdateStep();
	Slots[id].cycles += ToInternalUnits(n, type);
	CycInt_SelectNext();
	if (Tracing())
		TraceSlot("modify", id);
}

void CycInt_RemovePending(int id)
{
	UpdateStep();
	SetActive(id, false);
	// Taking away a slot other than the selected one leaves the selection.
	if (id != active_int)
		Select(active_int);
	else
		CycInt_SelectNext();
	if (Tracing())
		TraceSlot("remove pending", id);
}

void CycInt_ResumeStopped(int id)
{
	// The slot is active before the elapsed time is taken off, so it loses
	// only the time since the last update step, not the time it was stopped.
	cycle_over = pending_count;
	SetActive(id, true);
	SubtractElapsed();
	CycInt_SelectNext();
	if (Tracing())
		TraceSlot("resume stopped", id);
}

/*-----------------------------------------------------------------------*/
/* Queries */

bool CycInt_IsActive(int id)
{
	return Slots[id].active;
}

int CycInt_GetActiveId()
{
	return active_int;
}

int CycInt_CyclesPassed(int id, int type)
{
	const int64_t elapsed = Count(active_int) - pending_count;
	const int64_t left = Count(id) - elapsed;
	if (Tracing())
		Log_TracePrint("int find passed cyc video_cyc=%d handler=%d last_cyc=%" PRId64 " passed_cyc=%" PRId64 "\n",
		      VideoCycles(), id, elapsed, left);
	int64_t result;
	switch (type) {
	case CYCINT_CYCLES_CPU:
		result = left / CYCINT_UNITS_PER_CPU_CYCLE;
		break;
	case CYCINT_CYCLES_MFP:
		// MFP cycles rounded up
		result = ((left + CYCINT_UNITS_PER_MFP_CYCLE - 1) / CYCINT_UNITS_PER_MFP_CYCLE) >> CpuClockShift;
		break;
	default:
		result = (left / CYCINT_UNITS_PER_CPU_CYCLE) >> CpuClockShift;
		break;
	}
	return static_cast<int>(result); // low 32 bits
}

/*-----------------------------------------------------------------------*/
/* Snapshot and tests */

void CycInt_MemorySnapShot_Capture(bool save)
{
	if (save)
		SaveBlock();
	else
		RestoreBlock();
}

CycIntHandler CycInt_SetHandlerForTest(int id, CycIntHandler handler)
{
	if (id < 0 || id >= CYCINT_ID_COUNT)
		return nullptr;
	const CycIntHandler previous = CycIntHandlerTable[id];
	CycIntHandlerTable[id] = handler;
	return previous;
}
