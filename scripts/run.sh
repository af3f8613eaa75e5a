#!/usr/bin/env bash
# Builds Strativo in release mode, installs the portable tree inside the build folder and starts it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"

build="$top/build/release"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSTRATIVO_BUILD_TESTS=OFF -DSTRATIVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"
# Puts the shipped databases back into Install/ only when they changed since the last install, so
# the start-up's merge does not ask again about sections changed since (see InstallShippedData).
cmake --install "$build" --prefix "$build/portable" >/dev/null

exec "$build/portable/Quorvane/Strativo/strativo" "$@"
