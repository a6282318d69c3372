#!/bin/sh
# Builds Dovrin (installing what it needs) and starts it with the given
# arguments, e.g. tools/run.sh --tos etos256us.img
set -e
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target dovrin
exec build/src/dovrin "$@"
