// What the generated handlers of the cycle-exact 68020 table call besides
// the 68020 family's stream and the CPU core's shared interfaces: the time
// steps of their step lines (cpu/cycles020.h) and the long extension
// fetched with the bus latch kept (cpu/caches.h).
#pragma once

#include "cpu/gen/handler_runtime_020.h"
#include "cpu/caches.h"
#include "cpu/cycles020.h"
#include "cpu/eaindexed.h"
