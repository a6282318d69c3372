/*
 * The same seed must replay the same sequence, a neighbouring seed must begin differently, and
 * Below(7) must stay under 7.
 */
#include "host/hostrandom.h"

#include <gtest/gtest.h>

TEST(HostRandom, SameSeedSameSequenceAndBoundsHold)
{
	HostRandom_Seed(1234);
	uint32_t first[8];
	for (auto &v : first)
		v = HostRandom_Next();
	HostRandom_Seed(1234);
	for (auto v : first)
		EXPECT_EQ(v, HostRandom_Next());
	HostRandom_Seed(1235);
	EXPECT_NE(first[0], HostRandom_Next());
	for (int i = 0; i < 1000; i++)
		EXPECT_LT(HostRandom_Below(7), 7u);
}
