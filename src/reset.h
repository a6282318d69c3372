// Machine reset: the one sequence that resets the whole emulated machine,
// cold (power-on: TOS and cartridge reloaded, memory map rebuilt) or warm
// (the reset button: devices reset, loaded images kept). The CPU's own
// RESET instruction resets only the peripherals and does not come here.
#pragma once

// 0 on success; the TOS loader's non-zero result when no image could be
// loaded, in which case nothing after the TOS load runs.
int Reset_ColdBoot();
// Always 0.
int Reset_WarmBoot();
// The common sequence; always 0.
int Reset_Machine(bool cold);
