// The console window. The program's standard streams are the terminal's
// (or the user's redirections) on this host: they are visible without a
// console window of the program's own, and are left as start-up set them.
#include "gui/wincon.h"

void WinCon_Open() {}
