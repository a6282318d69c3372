#!/bin/sh
# Builds Dovrin (installing what it needs) and starts it with the given
# arguments, e.g. tools/run.sh --tos etos256us.img. The build runs in the
# checkout; the program runs in the caller's folder, so relative names mean
# what the caller's shell sees.
set -e
top="$(CDPATH= cd -- "$(dirname -- "$0")/.." >/dev/null && pwd)"
(
	cd "$top"
	tools/setup-debian.sh
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build --target dovrin
)
exec "$top/build/src/dovrin" "$@"
