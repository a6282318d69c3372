// The halt dialog, run from the CPU core's double-fault path while the CPU
// is halted.
#include "gui/dlghalt.h"

#include "cpu/m68k.h"
#include "debug/debugui.h"
#include "gui/sdlgui.h"
#include "m68000.h"
#include "main.h"
#include "reset.h"
#include "video/screen.h"

#include <cstdio>

namespace {

char HaltText[] = "Detected double bus/address error => CPU halted!";
char WarmText[] = "_Warm reset";
char ColdText[] = "_Cold reset";
char DebuggerText[] = "Console _debugger";
char QuitText[] = "_Quit Dovrin";

DialogObject HaltDialog[] = {
	{SGBOX, 0, 0, 0, 0, 52, 7, nullptr, 0},
	{SGTEXT, 0, 0, 2, 1, 48, 1, HaltText, 0},
	{SGBUTTON, SG_DEFAULT, 0, 6, 3, 12, 1, WarmText, 0},
	{SGBUTTON, 0, 0, 6, 5, 12, 1, ColdText, 0},
	{SGBUTTON, 0, 0, 28, 3, 18, 1, DebuggerText, 0},
	{SGBUTTON, SG_CANCEL, 0, 28, 5, 18, 1, QuitText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
enum { WARM = 2, COLD = 3, DEBUGGER = 4, QUIT = 5 };

// The program ends with the CPU halted: the run loop stops at the next
// check instead of waiting out the halt (a halt's wait would take the stop
// request as the end of the halt and go on waiting).
bool QuitHalted()
{
	regs.halted = 1;
	M68000_SetSpecial(SPCFLAG_BRK);
	return true;
}

} // namespace

bool DlgHalt_Show()
{
	// During the shut-down there is nothing to choose: the CPU stays halted
	// and the run loop stops for the quit. (A reset here would clear the
	// stop request, and a machine whose reset faults again would never stop.)
	if (QuitRequested)
		return QuitHalted();
	if (!SDLGUI_CanAsk() || SDLGUI_SetScreen(HostScreen.Surface) != 0)
		return false;
	const bool pointer = SDLGUI_ShowPointer(true);
	SDLGUI_CenterDialog(HaltDialog);
	// Quitting (its button, Escape) is the program's quit request, whose
	// question, declined, goes back to the dialog.
	int result;
	do {
		result = SDLGUI_DoDialog(HaltDialog, nullptr, false);
		if (result == QUIT)
			Main_AskQuit(0);
	} while (result == QUIT && !QuitRequested);
	bool resumed = true; // false: the CPU stays halted
	switch (result) {
	case WARM:
		Reset_WarmBoot();
		break;
	case COLD:
		Reset_ColdBoot();
		break;
	case DEBUGGER:
		// The console looks at the halted CPU; a reset from there ends the
		// halt, leaving the console otherwise keeps it.
		Screen_UpdateArea(nullptr, true);
		regs.halted = 1;
		DebugUI(REASON_CPU_EXCEPTION);
		resumed = regs.halted == 0;
		break;
	default:
		// Quitting (also by the window's close or a signal), or no event can
		// come any more
		QuitRequested = true;
		resumed = QuitHalted();
		break;
	}
	SDLGUI_ShowPointer(pointer);
	return resumed;
}
