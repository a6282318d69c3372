// The halt dialog: what to do after a double bus or address error halted
// the CPU.
#pragma once

// Shows the dialog and carries out the choice. True when a reset took the
// CPU out of the halt; false when nobody can be asked (a headless run, the
// shut-down) or the choice (quit, debugger) leaves it halted.
bool DlgHalt_Show();
