#!/bin/sh
# Builds Dovrin and runs the whole test suite twice: once in the normal
# build (g++), once under AddressSanitizer/UndefinedBehaviorSanitizer with
# clang, which also runs the libFuzzer targets for a short time.
set -e
cd "$(dirname "$0")/.."
tools/setup-debian.sh
JOBS=$(nproc 2>/dev/null || echo 4)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DASAN=ON -DFUZZ=ON
cmake --build build-asan -j "$JOBS"
ctest --test-dir build-asan --output-on-failure -j "$JOBS"
