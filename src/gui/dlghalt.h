// The halt dialog: what to do after a double bus or address error halted
// the CPU.
#pragma once

// Shows the dialog and carries out the choice. True when the choice was
// carried out (a reset, or quitting with the CPU halted); false when nobody
// can be asked (a headless run) or the choice (the debugger) leaves the CPU
// halted until a reset.
bool DlgHalt_Show();
