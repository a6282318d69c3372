// Seedable random source: xorshift64* gives the same sequence for the same
// seed on every host and C library, unlike rand().
#include "host/hostrandom.h"

namespace {
uint64_t random_state = 0x9E3779B97F4A7C15ULL;
}

void HostRandom_Seed(uint32_t seed)
{
	// Spread the 32-bit seed over the whole state; the state must not be 0.
	random_state = (static_cast<uint64_t>(seed) << 32 | seed) ^ 0x9E3779B97F4A7C15ULL;
	if (random_state == 0)
		random_state = 1;
}

uint32_t HostRandom_Next()
{
	random_state ^= random_state >> 12;
	random_state ^= random_state << 25;
	random_state ^= random_state >> 27;
	return static_cast<uint32_t>((random_state * 0x2545F4914F6CDD1DULL) >> 32);
}

uint32_t HostRandom_Below(uint32_t bound)
{
	return static_cast<uint32_t>((static_cast<uint64_t>(HostRandom_Next()) * bound) >> 32);
}
