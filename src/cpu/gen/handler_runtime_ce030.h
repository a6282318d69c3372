// What the generated handlers of the cycle-exact 68030 table call besides
// the 68020 family's services: the 68030 stream with decode time and its
// indexed step (cpu/caches.h, cpu/eaindexed.h) and the 68030's time steps
// (cpu/cycles020.h).
#pragma once

#include "cpu/gen/handler_runtime_ce020.h"
