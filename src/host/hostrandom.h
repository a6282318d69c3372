// Seedable random source used wherever the emulated machine needs random
// start-up state. The same seed gives the same sequence on every host.
#pragma once

#include <cstdint>

void HostRandom_Seed(uint32_t seed);
uint32_t HostRandom_Next();                 // 32 random bits
uint32_t HostRandom_Below(uint32_t bound);  // 0 .. bound-1 (bound > 0)
