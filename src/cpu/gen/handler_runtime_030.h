// What the generated handlers of the prefetch 68030 table call besides the
// 68020 family's services: the instruction word at an offset from the
// 68030 prefetch buffer and the refills through the 68030 instruction cache
// (cpu/caches.h).
#pragma once

#include "cpu/gen/handler_runtime_020.h"
#include "cpu/caches.h"
