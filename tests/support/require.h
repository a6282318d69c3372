// What a test needs from the host or the shared test inputs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// Skips the test with the reason `why` (a stream of text) when `present`
// is false, and fails it instead when CI is set: tools/setup-debian.sh
// installs what the tests need, and CI has the shared test inputs.
#define TEST_REQUIRE_OR_SKIP(present, why)        \
	do {                                      \
		if (!(present)) {                 \
			if (std::getenv("CI"))    \
				FAIL() << why;    \
			GTEST_SKIP() << why;      \
		}                                 \
	} while (0)
