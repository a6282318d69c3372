// Keyboard processor (HD6301 in the keyboard): link, commands, reports and
// its battery-less clock.
#pragma once

void IKBD_ClockTick(); // once per emulated frame: advances the keyboard's clock
