// Keyboard processor. Its clock does not run until the keyboard processor
// is built.
#include "io/ikbd.h"

void IKBD_ClockTick() {}
