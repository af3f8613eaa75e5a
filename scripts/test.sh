#!/usr/bin/env bash
# What CI runs. Builds everything twice with warnings as errors: with AddressSanitizer and
# UndefinedBehaviorSanitizer for the tests, and as Release (the optimiser warns of other things);
# then runs every test with leak checking on. Arguments go to ctest.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"

release="$top/build/release"
cmake -S "$top" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRATIVO_WERROR=ON \
    -DSTRATIVO_BUILD_TESTS=ON >/dev/null
cmake --build "$release"

build="$top/build/test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRATIVO_WERROR=ON \
    -DSTRATIVO_SANITIZE=ON -DSTRATIVO_BUILD_TESTS=ON >/dev/null
cmake --build "$build"

cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"
