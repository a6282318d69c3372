/*
 * Checks the cycle scheduler behind the CycInt_ calls: unit conversion, choice of the next event,
 * firing times, trace text and the saved block. The fixture swaps the scheduler's handlers for
 * ones that log slot id and time in `fired`, then run whatever the test placed in `behaviour`. A
 * test arms slots, moves `now_cycles` and the scheduler's own count forward by equal amounts, and
 * compares the log with moments worked out by hand. The snapshot tests also save the state to a
 * file, edit its bytes and load it back.
 */
#include "cycint.h"

#include <gtest/gtest.h>

#include "support/gzfile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <zlib.h>

#include "configuration.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "cpu/cpuconfig.h"
#include "memorysnapshot.h"
#include "support/testdata.h"

namespace {

// One handler call. The defaulted equality lets a test compare a whole log with a literal list, so
// order, id and time are checked at once.
struct Fired {
	int id;
	int64_t time; // CPU cycles since the test started
	bool operator==(const Fired &) const = default;
};

// These three are globals because a scheduler handler is a plain function without arguments, so it
// has no other way to reach the test's state. SetUp resets them.
std::vector<Fired> fired;
int64_t now_cycles;
std::array<std::function<void()>, CYCINT_ID_COUNT> behaviour;

// Every slot gets a handler that records when it ran and then does what the
// test asked (by default it only retires its event).
template <int ID>
void RecordingHandler()
{
	// The call is logged before the behaviour runs, so the log keeps firing order whatever the
	// behaviour schedules next.
	fired.push_back({ ID, now_cycles });
	// A behaviour replaces the default completely, so it has to call CycInt_Acknowledge itself, as
	// MakePeriodic does.
	if (behaviour[ID])
		behaviour[ID]();
	else
		CycInt_Acknowledge();
}

template <int... IDS>
constexpr std::array<CycIntHandler, sizeof...(IDS)> MakeHandlers(std::integer_sequence<int, IDS...>)
{
	// Expands to one distinct function per id, with the array index equal to the slot id. Distinct
	// addresses let the tests tell from `pending_handler` which slot is selected.
	return { &RecordingHandler<IDS>... };
}
constexpr auto Handlers = MakeHandlers(std::make_integer_sequence<int, CYCINT_ID_COUNT>{});

// A device that re-arms itself every `period` cycles of `type`, keeping the
// exact spacing by passing its overshoot back as offset.
void MakePeriodic(int id, int period, int type = CYCINT_CYCLES_CPU)
{
	// The parameters are captured by value because the lambda runs long after MakePeriodic has
	// returned.
	behaviour[id] = [id, period, type] {
		// Read before the acknowledge, which retires this event and selects another, changing
		// `pending_count`. The value is in internal units: an event due at 100 but run at 105 has
		// `pending_count` at -48000, so the new count is 960000 - 48000 = 912000, or 95 cycles,
		// which lands on 200.
		const int overshoot = -pending_count;
		CycInt_Acknowledge();
		CycInt_AddRelativeWithOffset(period, type, id, -overshoot);
	};
}

// The run loop: charge `step` cycles per instruction and run due events.
void RunUntil(int64_t end, int step = 4)
{
	// Time moves in whole steps, so it can end past `end`: with a step of 7, a run to 500 stops at
	// 504.
	while (now_cycles < end) {
		// The test's clock advances before the events run, so a handler logs the time at the end
		// of the step. An event due at 10 with a step of 4 is logged at 12.
		now_cycles += step;
		CycInt_ChargeCpuCycles(step);
		CycInt_RunDueEvents();
	}
}

// Puts the recording handlers into the scheduler for the length of one test and takes them out
// afterwards. Some tests call SetUp again for each row to get a fresh log, clock and scheduler.
class CycIntTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		TraceFlags = 0;
		CpuClockShift = 0;
		fired.clear();
		now_cycles = 0;
		// A test may call SetUp again between its cases: the handlers of
		// before the test are saved once.
		for (int id = 0; id < CYCINT_ID_COUNT; id++) {
			// Slot 0 is the fallback that stands in when nothing is active. It gets a null
			// handler, so its selection shows as a null `pending_handler`.
			behaviour[id] = nullptr;
			const CycIntHandler previous = CycInt_SetHandlerForTest(id, id == 0 ? nullptr : Handlers[id]);
			// Without this guard a second SetUp would save the recording handlers as the
			// originals, and TearDown would leave them installed.
			if (!handlers_saved)
				saved_handlers[id] = previous;
		}
		handlers_saved = true;
		// Clearing comes after the handlers are installed, so the slots start out with the
		// recording ones.
		CycInt_Clear();
	}
	void TearDown() override
	{
		// The handlers go back before the clear, so that no recording handler stays behind in a
		// slot.
		for (int id = 0; id < CYCINT_ID_COUNT; id++)
			CycInt_SetHandlerForTest(id, saved_handlers[id]);
		CycInt_Clear();
		pending_handler = nullptr; // a clear keeps the previous one
		CpuClockShift = 0;
		TraceFlags = 0;
	}

	// The handlers found by the first SetUp, indexed by slot id. They mean something only once
	// `handlers_saved` is true.
	CycIntHandler saved_handlers[CYCINT_ID_COUNT] = {};
	bool handlers_saved = false;
};

TEST_F(CycIntTest, CountsConvertToInternalUnits)
{
	struct Row {
		int type, shift, n, offset;
		int32_t units;
	};
	// A CPU cycle is 9600 units and an MFP cycle 31333, so 10 MFP cycles give 313330 and twice
	// that at shift 1. The offset is already in units and is added unscaled: 960000 - 500 =
	// 959500.
	constexpr Row rows[] = {
		{ CYCINT_CYCLES_CPU, 0, 100, 0, 960000 },
		{ CYCINT_CYCLES_CPU, 2, 100, 0, 960000 },   // already at the current clock
		{ CYCINT_CYCLES_MFP, 0, 10, 0, 313330 },
		{ CYCINT_CYCLES_MFP, 1, 10, 0, 626660 },    // 16 MHz: twice the 8 MHz count
		{ CYCINT_CYCLES_MFP, 2, 10, 0, 1253320 },
		{ CYCINT_CYCLES_CPU8, 0, 100, 0, 960000 },
		{ CYCINT_CYCLES_CPU8, 1, 100, 0, 1920000 },
		{ 7, 1, 100, 0, 1920000 },                  // unknown types count 8 MHz cycles
		{ CYCINT_CYCLES_CPU, 0, 100, -500, 959500 },
		{ CYCINT_CYCLES_MFP, 0, 0, 123, 123 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << "type " << row.type << " shift " << row.shift << " n " << row.n);
		CycInt_Clear();
		CpuClockShift = row.shift;
		CycInt_AddRelativeWithOffset(row.n, row.type, CYCINT_ID_MFP_TIMERA, row.offset);
		EXPECT_EQ(CycInt_GetActiveId(), CYCINT_ID_MFP_TIMERA);
		// The slot is the sole active one, so it is selected at once and its whole count shows in
		// `pending_count`.
		EXPECT_EQ(pending_count, row.units);
		EXPECT_EQ(pending_handler, Handlers[CYCINT_ID_MFP_TIMERA]);
	}
}

TEST_F(CycIntTest, EventsDueTogetherFireLowestIdFirst)
{
	struct Row {
		std::vector<int> add_order;
		std::vector<int> fire_order;
	};
	const Row rows[] = {
		{ { 2, 1 }, { 1, 2 } }, // the VBL before the scanline
		{ { 16, 3, 9 }, { 3, 9, 16 } },
	};
	for (const Row &row : rows) {
		CycInt_Clear();
		fired.clear();
		now_cycles = 0;
		for (int id : row.add_order)
			CycInt_AddRelative(100, CYCINT_CYCLES_CPU, id);
		// 100 is a multiple of the default step of 4, so all the events come due in the same pass
		// at exactly 100 and only the id can order them.
		RunUntil(100);
		std::vector<int> order;
		for (const Fired &f : fired) {
			order.push_back(f.id);
			EXPECT_EQ(f.time, 100);
		}
		EXPECT_EQ(order, row.fire_order);
	}
}

TEST_F(CycIntTest, WithNothingActiveTheFallbackSlotIsSelected)
{
	EXPECT_EQ(CycInt_GetActiveId(), CYCINT_ID_NONE);
	CycInt_AddRelative(10, CYCINT_CYCLES_CPU, CYCINT_ID_FDC);
	RunUntil(12);
	// The 10-cycle event runs at 12, the first multiple of 4 that reaches it. The default
	// behaviour then retires it, which leaves no active slot.
	ASSERT_EQ(fired, (std::vector<Fired>{ { CYCINT_ID_FDC, 12 } }));
	EXPECT_EQ(CycInt_GetActiveId(), CYCINT_ID_NONE);
	EXPECT_EQ(pending_handler, nullptr);
	EXPECT_EQ(pending_count, 0x7FFFFFFF); // the fallback slot's count after a clear
	EXPECT_FALSE(CycInt_IsActive(CYCINT_ID_FDC));
}

TEST_F(CycIntTest, EventAddedWithZeroFiresInTheSamePass)
{
	behaviour[CYCINT_ID_VIDEO_HBL] = [] {
		// The acknowledge retires the HBL event first. The timer added after it has a count of 0,
		// which already counts as due, so it runs before the pass ends.
		CycInt_Acknowledge();
		CycInt_AddRelative(0, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERB);
	};
	CycInt_AddRelative(50, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_HBL);
	// The clock and the charge are moved by hand here instead of through RunUntil, so that exactly
	// one call runs the due events.
	now_cycles = 60;
	CycInt_ChargeCpuCycles(60);
	CycInt_RunDueEvents(); // one pass of the run loop
	EXPECT_EQ(fired, (std::vector<Fired>{ { CYCINT_ID_VIDEO_HBL, 60 }, { CYCINT_ID_MFP_TIMERB, 60 } }));
}

TEST_F(CycIntTest, OverdueEventsRunBackToBackInTimeOrder)
{
	// Each handler passes its lateness on. The first HBL event runs 900 cycles late, so its next
	// count is 100 - 900 = -800, still overdue, and it keeps firing until it has caught up with
	// 1000.
	MakePeriodic(CYCINT_ID_VIDEO_HBL, 100);
	MakePeriodic(CYCINT_ID_MFP_TIMERB, 250);
	CycInt_AddRelative(100, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_HBL);
	CycInt_AddRelative(250, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERB);
	now_cycles = 1000;
	CycInt_ChargeCpuCycles(1000); // one long instruction (a blitter run, say)
	CycInt_RunDueEvents();
	// Only the ids are compared, because all fourteen events are logged at time 1000. At the
	// shared moments 500 and 1000 the lower id, 2, goes before 5.
	std::vector<int> order;
	for (const Fired &f : fired)
		order.push_back(f.id);
	// 100 200 250 300 400 500 500 600 700 750 800 900 1000 1000
	EXPECT_EQ(order, (std::vector<int>{ 2, 2, 5, 2, 2, 2, 5, 2, 2, 5, 2, 2, 2, 5 }));
	// Both last fired for moment 1000 exactly, so each has one full period left.
	EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_VIDEO_HBL, CYCINT_CYCLES_CPU), 100);
	EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_MFP_TIMERB, CYCINT_CYCLES_CPU), 250);
}

// Every delay a device asks for fits the scheduler at 8, 16 and 32 MHz and
// fires on time: a frame of a 16 MHz machine is already above 2^31 units,
// and the widest count (2^31 - 1 MFP cycles at 32 MHz) is near 2^48.
TEST_F(CycIntTest, EveryDelayFiresOnTimeAtEveryClock)
{
	struct Row {
		const char *event;
		int id, n, type;
	};
	constexpr Row rows[] = {
		{ "frame, 313 lines of 512 cycles", CYCINT_ID_VIDEO_VBL, 313 * 512, CYCINT_CYCLES_CPU8 },
		{ "scanline", CYCINT_ID_VIDEO_HBL, 512, CYCINT_CYCLES_CPU8 },
		{ "end of line", CYCINT_ID_VIDEO_ENDLINE, 376, CYCINT_CYCLES_CPU8 },
		{ "timer A, prescaler 200 x 256", CYCINT_ID_MFP_TIMERA, 200 * 256, CYCINT_CYCLES_MFP },
		{ "timer B, prescaler 200 x 256", CYCINT_ID_MFP_TIMERB, 200 * 256, CYCINT_CYCLES_MFP },
		{ "timer C, 200 Hz", CYCINT_ID_MFP_TIMERC, 64 * 192, CYCINT_CYCLES_MFP },
		{ "timer D, widest count", CYCINT_ID_MFP_TIMERD, 0x7FFFFFFF, CYCINT_CYCLES_MFP },
		{ "keyboard ACIA bit", CYCINT_ID_ACIA_IKBD, 1024, CYCINT_CYCLES_CPU8 },
		{ "keyboard-processor reset", CYCINT_ID_IKBD_RESET, 400000, CYCINT_CYCLES_CPU8 },
		{ "keyboard-processor send", CYCINT_ID_IKBD_AUTOSEND, 313 * 512, CYCINT_CYCLES_CPU8 },
		{ "Microwire shift", CYCINT_ID_DMASND_MICROWIRE, 16, CYCINT_CYCLES_CPU8 },
		{ "crossbar 25 MHz", CYCINT_ID_CROSSBAR_25MHZ, 0x7FFFFFFF, CYCINT_CYCLES_CPU },
		{ "crossbar 32 MHz", CYCINT_ID_CROSSBAR_32MHZ, 1000, CYCINT_CYCLES_CPU },
		{ "floppy, a second of motor spin", CYCINT_ID_FDC, 8021247, CYCINT_CYCLES_CPU8 },
		{ "blitter", CYCINT_ID_BLITTER, 64, CYCINT_CYCLES_CPU },
		{ "MIDI poll, widest count", CYCINT_ID_MIDI, 0x7FFFFFFF, CYCINT_CYCLES_CPU8 },
	};
	// Indexed by cycle type, so the entries have to stay in the order of the type constants. No
	// row uses entry 0.
	constexpr int64_t Unit[] = { 0, CYCINT_UNITS_PER_CPU_CYCLE, CYCINT_UNITS_PER_MFP_CYCLE, CYCINT_UNITS_PER_CPU_CYCLE };
	for (int shift = 0; shift <= 2; shift++) {
		for (const Row &row : rows) {
			SCOPED_TRACE(testing::Message() << row.event << " at " << (8 << shift) << " MHz");
			// Has to come before the clock is set, because SetUp puts CpuClockShift back to 0. It
			// also empties the log and restarts time for this row.
			SetUp();
			CpuClockShift = shift;
			CycInt_AddRelative(row.n, row.type, row.id);
			// The multiplication binds tighter than the shift, so the 64-bit product is scaled as
			// a whole. Plain CPU cycles are already counted at the current clock and are not
			// shifted.
			const int64_t units = int64_t{row.n} * Unit[row.type] << (row.type == CYCINT_CYCLES_CPU ? 0 : shift);
			// Rounds up to the first whole CPU cycle at which the event is due. Timer C at 8 MHz
			// takes 12288 * 31333 = 385019904 units, or 40106.24 cycles, so it fires at 40107.
			const int64_t due = (units + CYCINT_UNITS_PER_CPU_CYCLE - 1) / CYCINT_UNITS_PER_CPU_CYCLE;
			// Long stretches in big instructions, the last cycles one by one.
			for (int64_t left = due - 100; left > 0;) {
				// The cap of 2^20 cycles brings the widest MFP count at 32 MHz, some 28 billion
				// cycles, down to about 27000 passes. The minimum makes the last stretch end
				// exactly 100 cycles early. Delays of 100 cycles or less skip this loop.
				const int step = static_cast<int>(std::min<int64_t>(left, 1 << 20));
				now_cycles += step;
				CycInt_ChargeCpuCycles(step);
				CycInt_RunDueEvents();
				left -= step;
			}
			// Stopping one cycle short proves that the event is not early, and the single cycle
			// after it that it is not late.
			RunUntil(due - 1, 1);
			EXPECT_TRUE(fired.empty());
			RunUntil(due, 1);
			EXPECT_EQ(fired, (std::vector<Fired>{ { row.id, due } }));
		}
	}
}

TEST_F(CycIntTest, CyclesPassedConvertsTheTimeLeft)
{
	struct Row {
		int type, shift, units_left, expected;
	};
	// For CPU8 the units are taken back to 8 MHz cycles: 96000 units are 10 cycles of the current
	// clock, which at shift 2 is 2.5 and truncates to 2. The plain CPU type gives 10 for the same
	// units.
	constexpr Row rows[] = {
		{ CYCINT_CYCLES_MFP, 0, 1, 1 },       // MFP cycles round up
		{ CYCINT_CYCLES_MFP, 0, 0, 0 },
		{ CYCINT_CYCLES_MFP, 0, 31333, 1 },
		{ CYCINT_CYCLES_MFP, 0, 31334, 2 },
		{ CYCINT_CYCLES_MFP, 1, 62666, 1 },
		{ CYCINT_CYCLES_MFP, 0, -62666, -1 },
		{ CYCINT_CYCLES_CPU, 0, 9599, 0 },    // CPU cycles truncate toward zero
		{ CYCINT_CYCLES_CPU, 0, 9600, 1 },
		{ CYCINT_CYCLES_CPU, 0, -9599, 0 },
		{ CYCINT_CYCLES_CPU, 0, -19200, -2 },
		{ CYCINT_CYCLES_CPU, 2, 96000, 10 },
		{ CYCINT_CYCLES_CPU8, 1, 96000, 5 },
		{ CYCINT_CYCLES_CPU8, 2, 96000, 2 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << "type " << row.type << " shift " << row.shift << " left " << row.units_left);
		CycInt_Clear();
		CpuClockShift = row.shift;
		// With a count of 0 the offset alone becomes the time left, which allows values that are
		// no whole number of cycles, or negative.
		CycInt_AddRelativeWithOffset(0, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERC, row.units_left);
		EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_MFP_TIMERC, row.type), row.expected);
	}

	// The time run since the last update step counts for every slot.
	CycInt_Clear();
	CpuClockShift = 0;
	CycInt_AddRelative(100, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERA);
	CycInt_AddRelative(200, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERB);
	// 32 cycles are less than either delay, so no handler runs: 100 - 32 = 68 and 200 - 32 = 168.
	RunUntil(32);
	EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_MFP_TIMERA, CYCINT_CYCLES_CPU), 68);
	EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_MFP_TIMERB, CYCINT_CYCLES_CPU), 168);
}

// The periodic HBL event makes the scheduler update its slots every 100 cycles while timer C is
// stopped. This shows which part of the elapsed time a resumed slot is charged for.
TEST_F(CycIntTest, RemovedSlotResumesWithItsCountLessTimeSinceTheLastUpdate)
{
	MakePeriodic(CYCINT_ID_VIDEO_HBL, 100);
	CycInt_AddRelative(100, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_HBL);
	CycInt_AddRelative(1000, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERC);

	RunUntil(350, 10);
	CycInt_RemovePending(CYCINT_ID_MFP_TIMERC); // 650 left
	EXPECT_FALSE(CycInt_IsActive(CYCINT_ID_MFP_TIMERC));
	RunUntil(820, 10);                          // last update step at 800
	CycInt_ResumeStopped(CYCINT_ID_MFP_TIMERC);
	EXPECT_TRUE(CycInt_IsActive(CYCINT_ID_MFP_TIMERC));
	// The stopped time up to the update at 800 is not charged, but the 20 cycles from 800 to 820
	// are: 650 - 20 = 630.
	EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_MFP_TIMERC, CYCINT_CYCLES_CPU), 630);
	fired.clear();
	RunUntil(1500, 10);
	std::vector<int64_t> timer_c;
	for (const Fired &f : fired)
		if (f.id == CYCINT_ID_MFP_TIMERC)
			timer_c.push_back(f.time);
	// Resumed at 820 with 630 cycles left, which makes 1450. A step of 10 hits it exactly.
	EXPECT_EQ(timer_c, (std::vector<int64_t>{ 1450 }));
}

TEST_F(CycIntTest, SchedulingCallsFireAtTheirMoment)
{
	struct Row {
		const char *name;
		std::function<void()> act; // runs with time at 0
		int64_t end;
		std::vector<Fired> expected;
	};
	const Row rows[] = {
		{ "periodic re-arm keeps its exact spacing",
		  [] {
			  MakePeriodic(CYCINT_ID_VIDEO_HBL, 100);
			  CycInt_AddRelative(100, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_HBL);
		  },
		  500, // charged 7 cycles at a time: each fires at the first multiple of 7 from 100k
		  { { 2, 105 }, { 2, 203 }, { 2, 301 }, { 2, 406 }, { 2, 504 } } },
		{ "absolute counts from the selected event's moment",
		  [] {
			  // The HBL event stays selected and due at 100, so an absolute 50 means 150 and fires
			  // at 154, the first step of 7 from 28 that reaches it. Counted from the current time
			  // it would be due at 78.
			  CycInt_AddRelative(100, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_HBL);
			  RunUntil(28);
			  CycInt_AddAbsolute(50, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_ENDLINE);
		  },
		  200, { { 2, 105 }, { 3, 154 } } },
		{ "modify adds to the time left",
		  [] {
			  CycInt_AddRelative(100, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_ENDLINE);
			  RunUntil(40);
			  // 60 cycles are left at time 40, and 50 more make 110, so the event is due at 150.
			  // Steps of 7 from 40 reach it at 152.
			  CycInt_Modify(50, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_ENDLINE);
		  },
		  200, { { 3, 152 } } },
		{ "modify leaves a stopped slot stopped",
		  [] {
			  CycInt_AddRelative(100, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_ENDLINE);
			  CycInt_RemovePending(CYCINT_ID_VIDEO_ENDLINE);
			  CycInt_Modify(50, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_ENDLINE);
		  },
		  400, {} },
		{ "remove cancels",
		  [] {
			  CycInt_AddRelative(100, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_ENDLINE);
			  CycInt_AddRelative(60, CYCINT_CYCLES_CPU, CYCINT_ID_MIDI);
			  RunUntil(16);
			  CycInt_RemovePending(CYCINT_ID_VIDEO_ENDLINE);
		  },
		  400, { { 16, 65 } } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		SetUp();
		row.act();
		// Continues from wherever the row's action left the clock, so the logged times are
		// multiples of 7 counted from there.
		RunUntil(row.end, 7);
		EXPECT_EQ(fired, row.expected);
	}
}

// The selection after any mix of scheduling calls is the earliest active
// slot, ties to the lowest id, however the calls reached it (a slot other
// than the selected one scheduled earlier, later or at the same moment, the
// selected one pushed back, slots taken away, events fired).
TEST_F(CycIntTest, SelectionIsAlwaysTheEarliestActiveSlot)
{
	MakePeriodic(CYCINT_ID_VIDEO_HBL, 64);
	CycInt_AddRelative(64, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_HBL);
	// A fixed seed gives the same sequence of calls on each run, so the step number in a failure
	// message leads back to the same state.
	uint32_t seed = 12345;
	const auto next = [&seed](uint32_t range) {
		seed = seed * 1103515245u + 12345u;
		// Uses the upper bits because the low bits of this kind of generator repeat after short
		// periods. The unsigned arithmetic wraps by definition.
		return static_cast<int>((seed >> 16) % range);
	};
	for (int step = 0; step < 5000; step++) {
		// Gives ids from 1 up. The fallback slot 0 is never scheduled by hand.
		const int id = 1 + next(CYCINT_ID_COUNT - 1);
		switch (next(4)) {
		case 0:
			// few distinct delays, so that moments often coincide
			CycInt_AddRelative(4 * next(12), CYCINT_CYCLES_CPU, id);
			break;
		case 1:
			CycInt_RemovePending(id);
			break;
		case 2:
			// The change lies between -16 and 16 cycles, so it can also push an event into the
			// past, where it still has to be ranked correctly.
			if (CycInt_IsActive(id))
				CycInt_Modify(4 * next(9) - 16, CYCINT_CYCLES_CPU, id);
			break;
		default:
			RunUntil(now_cycles + 4 * next(8));
			break;
		}
		// Works out the answer independently by scanning the slots upward. The strict comparison
		// keeps the earlier find, so ties go to the lowest id. Comparing whole cycles loses
		// nothing, as each delay in this test is a whole number of CPU cycles.
		int expected = CYCINT_ID_NONE;
		for (int slot = 1; slot < CYCINT_ID_COUNT; slot++) {
			if (CycInt_IsActive(slot) &&
			    (expected == CYCINT_ID_NONE ||
			     CycInt_CyclesPassed(slot, CYCINT_CYCLES_CPU) < CycInt_CyclesPassed(expected, CYCINT_CYCLES_CPU)))
				expected = slot;
		}
		ASSERT_EQ(CycInt_GetActiveId(), expected) << "step " << step;
		if (expected != CYCINT_ID_NONE) {
			const int64_t left = CycInt_CyclesPassed(expected, CYCINT_CYCLES_CPU);
			ASSERT_EQ(pending_count, left * CYCINT_UNITS_PER_CPU_CYCLE) << "step " << step;
		}
	}
}

TEST_F(CycIntTest, TraceLinesAreWrittenOnlyWithTheIntFlag)
{
	FILE *saved_trace = TraceFile;
	for (bool enabled : { false, true }) {
		CycInt_Clear();
		TraceFile = tmpfile();
		ASSERT_NE(TraceFile, nullptr);
		// The second value sets all flags except the scheduler's, so an empty file shows that no
		// other flag lets these lines through.
		TraceFlags = enabled ? TRACE_INT : ~TRACE_INT;
		Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, 123);
		CycInt_AddRelative(10, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERD);
		// Tracing stops before the file is read back, so nothing further is written to it.
		TraceFlags = 0;

		std::string text(4096, '\0');
		rewind(TraceFile);
		// The buffer shrinks to the number of bytes read, so the comparison covers the entire text
		// without trailing zeros.
		text.resize(fread(text.data(), 1, text.size(), TraceFile));
		fclose(TraceFile);
		// After a clear the selected id and `pending_count` are both 0. Adding 10 CPU cycles gives
		// 10 * 9600 = 96000 units.
		const std::string expected = enabled
			? "int set new in video_cyc=123 active_int=0 pending_count=0\n"
			  "int set new out video_cyc=123 active_int=7 pending_count=96000\n"
			  "int add rel offset video_cyc=123 handler=7 handler_cyc=96000 offset_cyc=0 pending_count=96000\n"
			: "";
		EXPECT_EQ(text, expected);
	}
	TraceFile = saved_trace;
}

/*-----------------------------------------------------------------------*/
/* Snapshot block */



constexpr size_t HEADER_SIZE = 7;
// 17 slots of 13 bytes each: the active byte, an 8-byte count and a 4-byte handler id. The 20
// bytes after them are the 8-byte time of the last update, the 8-byte pending count and the 4-byte
// pending handler id.
constexpr size_t BLOCK_SIZE = 17 * 13 + 20;

// Header plus the scheduler block alone, as the snapshot stream holds it.
std::vector<uint8_t> SaveSchedulerBlock(const std::string &path)
{
	EXPECT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	CycInt_MemorySnapShot_Capture(true);
	EXPECT_TRUE(MemorySnapShot_CloseFile());
	return TestGz_Read(path);
}

// Restores the block from `bytes`; true when the restore took no failure.
bool RestoreSchedulerBlock(const std::string &path, const std::vector<uint8_t> &bytes)
{
	EXPECT_TRUE(TestGz_Write(path, bytes));
	EXPECT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	CycInt_MemorySnapShot_Capture(false);
	return MemorySnapShot_CloseFile();
}

void PutLE(std::vector<uint8_t> &bytes, size_t at, uint64_t value, int size)
{
	// Writes the low `size` bytes of the value, lowest first, so 17 in 4 bytes becomes 17, 0, 0,
	// 0. The caller has to keep the range inside the vector.
	for (int i = 0; i < size; i++)
		bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A machine with its frame and a few devices ticking, stopped between two
// events.
void StartDevices()
{
	MakePeriodic(CYCINT_ID_VIDEO_VBL, 160256);
	CycInt_AddRelative(160256, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_VBL);
	MakePeriodic(CYCINT_ID_VIDEO_HBL, 512);
	MakePeriodic(CYCINT_ID_MFP_TIMERC, 192, CYCINT_CYCLES_MFP);
	MakePeriodic(CYCINT_ID_ACIA_IKBD, 1280, CYCINT_CYCLES_CPU8);
	CycInt_AddRelative(512, CYCINT_CYCLES_CPU, CYCINT_ID_VIDEO_HBL);
	CycInt_AddRelative(192, CYCINT_CYCLES_MFP, CYCINT_ID_MFP_TIMERC);
	CycInt_AddRelative(1280, CYCINT_CYCLES_CPU8, CYCINT_ID_ACIA_IKBD);
	CycInt_AddRelative(5000, CYCINT_CYCLES_CPU, CYCINT_ID_FDC);
	// Leaves a slot that is inactive but was armed before, so the snapshot also carries a stopped
	// event.
	CycInt_RemovePending(CYCINT_ID_FDC);
	RunUntil(3001, 1); // 1 cycle past the last event
}

TEST_F(CycIntTest, SnapshotRoundTripKeepsEveryEventsMoment)
{
	const std::string path = TestData_ScratchDir("cycint_roundtrip") + "/state.sav";
	FILE *saved_log = LogFile;
	LogFile = nullptr;
	// These globals lie outside what TearDown restores, so the test keeps copies and puts them
	// back at its end.
	const CpuConfig saved_cpu = current_cpu_config;
	const ConfigParams saved_config = Config;
	Configuration_SetDefaults(); // the snapshot carries the machine's configuration
	current_cpu_config = pending_cpu_config = cpu_config_cycle_exact_68000(); // the snapshot carries the CPU
	Memory_Init(); // and the restored CPU reads its pipeline from memory
	Memory_InitMap(0x100000, 0, 0xE00000);
	const uint32_t saved_st_ram = STRamSize;
	STRamSize = 0x100000; // the default machine's 1 MB, as its boot gives it
	StartDevices();
	MemorySnapShot_SaveFile(path.c_str(), false);

	fired.clear();
	const int64_t saved_at = now_cycles;
	// Single-cycle steps make each logged time exact, so a count that comes back even one cycle
	// off changes the log.
	RunUntil(saved_at + 20000, 1);
	const std::vector<Fired> expected = fired;

	// Disturb everything, then restore and run the same time again.
	CycInt_Clear();
	// An event due 3 cycles from now would appear in the second log if the restore left it active.
	CycInt_AddRelative(3, CYCINT_CYCLES_CPU, CYCINT_ID_MIDI);
	MemorySnapShot_RestoreFile(path.c_str(), false);
	EXPECT_FALSE(MemorySnapShot_HasFailed());
	EXPECT_FALSE(CycInt_IsActive(CYCINT_ID_FDC));
	fired.clear();
	// The clock belongs to the test and is not part of the snapshot, so it is set back by hand.
	// The periodic behaviours also live in the test and are still in place for the second run.
	now_cycles = saved_at;
	RunUntil(saved_at + 20000, 1);
	EXPECT_EQ(fired, expected);
	LogFile = saved_log;
	current_cpu_config = pending_cpu_config = saved_cpu;
	Config = saved_config;
	STRamSize = saved_st_ram;
}

TEST_F(CycIntTest, SnapshotBlockIsLittleEndianFieldByField)
{
	const std::string path = TestData_ScratchDir("cycint_layout") + "/block.sav";
	CycInt_AddRelative(10, CYCINT_CYCLES_CPU, CYCINT_ID_MFP_TIMERA); // 96000 = 0x17700
	const std::vector<uint8_t> bytes = SaveSchedulerBlock(path);
	ASSERT_EQ(bytes.size(), HEADER_SIZE + BLOCK_SIZE);
	// The active byte 1, then 96000 as 00 77 01 and five zero bytes, then handler id 4. Handlers
	// are stored as ids, since an address would mean nothing to another run.
	const uint8_t *slot = &bytes[HEADER_SIZE + CYCINT_ID_MFP_TIMERA * 13];
	EXPECT_EQ(std::vector<uint8_t>(slot, slot + 13),
	          (std::vector<uint8_t>{ 1, 0x00, 0x77, 0x01, 0, 0, 0, 0, 0, 4, 0, 0, 0 }));
	const uint8_t *cleared = &bytes[HEADER_SIZE + CYCINT_ID_MIDI * 13];
	// A slot that was never armed is inactive with a count of 0x7FFFFFFF, yet it still carries its
	// own handler id, 16.
	EXPECT_EQ(std::vector<uint8_t>(cleared, cleared + 13),
	          (std::vector<uint8_t>{ 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 16, 0, 0, 0 }));
	// No time has passed since the clear, so the last update is 0. The pending count and handler
	// id repeat those of the selected timer A.
	const uint8_t *tail = &bytes[HEADER_SIZE + 17 * 13];
	EXPECT_EQ(std::vector<uint8_t>(tail, tail + 20),
	          (std::vector<uint8_t>{ 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x77, 0x01, 0, 0, 0, 0, 0, 4, 0, 0, 0 }));
}

TEST_F(CycIntTest, SnapshotBlockWithImpossibleValuesIsRefused)
{
	const std::string path = TestData_ScratchDir("cycint_refused") + "/block.sav";
	StartDevices();
	const std::vector<uint8_t> good = SaveSchedulerBlock(path);
	ASSERT_EQ(good.size(), HEADER_SIZE + BLOCK_SIZE);
	// Start of a slot's record in the file. Within it the count is at +1 and the handler id at +9.
	// In the tail the pending count is at +8 and its handler id at +16.
	auto slot_at = [](int id) { return HEADER_SIZE + id * 13; };
	const size_t tail = HEADER_SIZE + 17 * 13;

	struct Row {
		const char *name;
		std::function<void(std::vector<uint8_t> &)> damage;
		bool restores;
	};
	// Each row damages a fresh copy of the good block. The limits depend on the saved state: the
	// selected HBL slot holds 512 * 9600 = 4915200 units, so a pending count of 0x7FFFFFFF lies
	// above it and is refused.
	const Row rows[] = {
		{ "unchanged", [](std::vector<uint8_t> &) {}, true },
		{ "slot handler id 17", [&](std::vector<uint8_t> &b) { PutLE(b, slot_at(5) + 9, 17, 4); }, false },
		{ "slot handler id -1", [&](std::vector<uint8_t> &b) { PutLE(b, slot_at(0) + 9, 0xFFFFFFFF, 4); }, false },
		{ "pending handler id 1000", [&](std::vector<uint8_t> &b) { PutLE(b, tail + 16, 1000, 4); }, false },
		// The video keeps its frame going through either event.
		{ "no frame event, the scanline event left", [&](std::vector<uint8_t> &b) { b[slot_at(CYCINT_ID_VIDEO_VBL)] = 0; }, true },
		{ "no frame or scanline event", [&](std::vector<uint8_t> &b) {
			  for (int id : {CYCINT_ID_VIDEO_VBL, CYCINT_ID_VIDEO_HBL})
				  b[slot_at(id)] = 0;
		  }, false },
		{ "frame and scanline events without their handlers", [&](std::vector<uint8_t> &b) {
			  for (int id : {CYCINT_ID_VIDEO_VBL, CYCINT_ID_VIDEO_HBL})
				  PutLE(b, slot_at(id) + 9, 0, 4);
		  }, false },
		{ "frame and scanline events beyond a frame", [&](std::vector<uint8_t> &b) {
			  // 2^40 units are about 114 million CPU cycles, against 160256 in a frame.
			  for (int id : {CYCINT_ID_VIDEO_VBL, CYCINT_ID_VIDEO_HBL})
				  PutLE(b, slot_at(id) + 1, int64_t{1} << 40, 8);
		  }, false },
		{ "last update beyond reach", [&](std::vector<uint8_t> &b) { PutLE(b, tail, 0x4000000000000000, 8); }, false },
		{ "an active event without a handler", [&](std::vector<uint8_t> &b) { PutLE(b, slot_at(CYCINT_ID_MFP_TIMERC) + 9, 0, 4); }, false },
		{ "active byte 2", [&](std::vector<uint8_t> &b) { b[slot_at(2)] = 2; }, false },
		{ "count beyond reach", [&](std::vector<uint8_t> &b) { PutLE(b, slot_at(6) + 1, 0x7FFFFFFFFFFFFFFF, 8); }, false },
		{ "count far below zero", [&](std::vector<uint8_t> &b) { PutLE(b, slot_at(9) + 1, 0x8000000000000000, 8); }, false },
		{ "pending count above the selected slot's",
		  [&](std::vector<uint8_t> &b) { PutLE(b, tail + 8, 0x7FFFFFFF, 8); }, false },
		{ "pending count far overdue", [&](std::vector<uint8_t> &b) { PutLE(b, tail + 8, 0xFFFFFFFFBFFFFFFF, 8); }, false },
		{ "block cut short", [](std::vector<uint8_t> &b) { b.resize(b.size() - 1); }, false },
	};
	// Saving does not disturb the scheduler, so these values describe both the live state and the
	// good block. They therefore hold after the accepted rows too: the stopped frame event was not
	// the selected one.
	const int active_before = CycInt_GetActiveId();
	const int64_t pending_before = pending_count;
	const int left_before = CycInt_CyclesPassed(CYCINT_ID_ACIA_IKBD, CYCINT_CYCLES_CPU);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		std::vector<uint8_t> bytes = good;
		row.damage(bytes);
		EXPECT_EQ(RestoreSchedulerBlock(path, bytes), row.restores);
		// A refused block leaves the scheduler as it was.
		EXPECT_EQ(CycInt_GetActiveId(), active_before);
		EXPECT_EQ(pending_count, pending_before);
		EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_ACIA_IKBD, CYCINT_CYCLES_CPU), left_before);
	}
}

TEST_F(CycIntTest, SavingAHandlerMissingFromTheTableStoresIdZero)
{
	const std::string path = TestData_ScratchDir("cycint_missing") + "/block.sav";
	CycInt_AddRelative(10, CYCINT_CYCLES_CPU, CYCINT_ID_BLITTER);
	// Changes the table entry but not the armed slot, which still points at its old handler. That
	// address is now in no table entry, so the search made while saving fails for the slot and for
	// the pending handler alike.
	CycInt_SetHandlerForTest(CYCINT_ID_BLITTER, Handlers[CYCINT_ID_MIDI]); // the slot's handler is gone
	// Capturing covers just the save, so the text checked below comes from the failed search.
	testing::internal::CaptureStderr();
	const std::vector<uint8_t> bytes = SaveSchedulerBlock(path);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("\nError: didn't find interrupt function matching 0x"), std::string::npos) << err;
	ASSERT_EQ(bytes.size(), HEADER_SIZE + BLOCK_SIZE);
	EXPECT_EQ(bytes[HEADER_SIZE + CYCINT_ID_BLITTER * 13 + 9], 0);    // the slot's handler id
	EXPECT_EQ(bytes[HEADER_SIZE + 17 * 13 + 16], 0);                 // the pending handler's id
}

} // namespace
