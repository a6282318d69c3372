// The cycle-based event scheduler: one fixed slot per timed device, counted
// in internal units so that CPU, MFP and 8 MHz cycles convert exactly. The
// run loop counts each instruction's cycles down from pending_count and calls
// the pending handler when it reaches zero; all bookkeeping happens when
// events are added, changed or fire.
#pragma once

#include <cstdint>

// Internal units per cycle
constexpr int CYCINT_UNITS_PER_CPU_CYCLE = 9600;  // one CPU cycle at the current clock
constexpr int CYCINT_UNITS_PER_MFP_CYCLE = 31333; // 9600 x 8021247 / 2457600 rounded up, at 8 MHz

// Units of a count given to the scheduler; any other value counts as CYCINT_CYCLES_CPU8.
enum CycIntCycleType : int {
	CYCINT_CYCLES_CPU = 1,  // cycles of the CPU at its current clock
	CYCINT_CYCLES_MFP = 2,  // cycles of the MFP's 2.4576 MHz timer clock
	CYCINT_CYCLES_CPU8 = 3, // cycles of an 8 MHz CPU, whatever the real clock
};

// One slot per timed device. The order is stored in snapshots: never change it.
enum CycIntHandlerId : int {
	CYCINT_ID_NONE = 0,             // no handler (fallback slot)
	CYCINT_ID_VIDEO_VBL = 1,        // end of frame
	CYCINT_ID_VIDEO_HBL = 2,        // scanline
	CYCINT_ID_VIDEO_ENDLINE = 3,    // end of display line (MFP timer B input)
	CYCINT_ID_MFP_TIMERA = 4,
	CYCINT_ID_MFP_TIMERB = 5,       // timer B in delay mode
	CYCINT_ID_MFP_TIMERC = 6,
	CYCINT_ID_MFP_TIMERD = 7,
	CYCINT_ID_ACIA_IKBD = 8,        // keyboard ACIA bit clock
	CYCINT_ID_IKBD_RESET = 9,       // end of the keyboard-processor reset
	CYCINT_ID_IKBD_AUTOSEND = 10,   // keyboard-processor periodic send and host event pump
	CYCINT_ID_DMASND_MICROWIRE = 11,
	CYCINT_ID_CROSSBAR_25MHZ = 12,  // crossbar 25.175 MHz clock
	CYCINT_ID_CROSSBAR_32MHZ = 13,  // crossbar 32 MHz clock
	CYCINT_ID_FDC = 14,             // floppy controller state machine
	CYCINT_ID_BLITTER = 15,
	CYCINT_ID_MIDI = 16,            // MIDI input poll
	CYCINT_ID_COUNT = 17,
};

using CycIntHandler = void (*)();

// State the run loop reads on every instruction
// pending_count is 64 bits wide: a frame at 32 MHz is over 6 x 10^9 units.
extern int64_t pending_count;          // units left until the selected event
extern CycIntHandler pending_handler;  // handler of the selected event; null for the fallback slot

// Charging time and running due events, as the run loops do per instruction:
// one subtraction and one comparison while no event is due. Each handler
// acknowledges its event, which selects the next one.
inline void CycInt_ChargeCpuCycles(int cycles) { pending_count -= int64_t{cycles} * CYCINT_UNITS_PER_CPU_CYCLE; }
inline void CycInt_RunDueEvents()
{
	while (pending_count <= 0 && pending_handler)
		pending_handler();
}

// Scheduling; n is a count in `type` units, id a CycIntHandlerId
void CycInt_Clear();
void CycInt_Acknowledge();
void CycInt_AddRelative(int n, int type, int id);
void CycInt_AddRelativeWithOffset(int n, int type, int id, int offset);
void CycInt_AddAbsolute(int n, int type, int id);
void CycInt_Modify(int n, int type, int id);
void CycInt_RemovePending(int id);
void CycInt_ResumeStopped(int id);

// Queries
bool CycInt_IsActive(int id);
int CycInt_GetActiveId();
int CycInt_CyclesPassed(int id, int type); // time left until id fires, in `type` units

// Snapshot
void CycInt_MemorySnapShot_Capture(bool save);

// Tests, benchmarks and fuzz targets put their own function in the handler
// table in place of a device's; slots take it at the next CycInt_Clear or
// snapshot restore. Returns the handler it replaced, for putting it back.
CycIntHandler CycInt_SetHandlerForTest(int id, CycIntHandler handler);
