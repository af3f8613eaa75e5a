#!/usr/bin/env bash
# What CI runs. Builds with warnings as errors: the core alone without the GUI, whose logic tests
# it runs (proof that the core needs no widget library); everything as Release (the optimiser
# warns of other things); everything with AddressSanitizer and UndefinedBehaviorSanitizer for the
# tests. Builds the INI parser's fuzz target with clang and runs it briefly on its corpus; then
# runs every test with leak checking on. Arguments go to the last ctest.
# FUZZ_SECONDS (default 25) sets the fuzzing time.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh"

core="$top/build/core"
cmake -S "$top" -B "$core" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRATIVO_WERROR=ON \
    -DSTRATIVO_GUI=OFF -DSTRATIVO_BUILD_TESTS=ON >/dev/null
cmake --build "$core"
(cd "$core" && ctest --output-on-failure -j "$(nproc)")

# The tests' own code is checked for warnings by the sanitizer build below.
release="$top/build/release"
cmake -S "$top" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRATIVO_WERROR=ON \
    -DSTRATIVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$release"

build="$top/build/test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRATIVO_WERROR=ON \
    -DSTRATIVO_SANITIZE=ON -DSTRATIVO_BUILD_TESTS=ON >/dev/null
cmake --build "$build"

# libFuzzer comes with clang. New inputs it finds go to a scratch copy of the corpus.
fuzz="$top/build/fuzz"
cmake -S "$top" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DSTRATIVO_WERROR=ON -DSTRATIVO_SANITIZE=ON -DSTRATIVO_FUZZ=ON \
    -DSTRATIVO_BUILD_TESTS=ON -DSTRATIVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$fuzz" --target fuzz_IniParser
# An input that fails is kept in build/fuzz.
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus" "$corpus.log"' EXIT
cp "$top"/tests/ini/fuzz_corpus/* "$corpus/"
if ! "$fuzz/tests/ini/fuzz_IniParser" -max_total_time="${FUZZ_SECONDS:-25}" \
        -print_final_stats=1 -artifact_prefix="$fuzz/" "$corpus" >"$corpus.log" 2>&1; then
    cat "$corpus.log"
    exit 1
fi
grep -E '^(Done|stat::number_of_executed_units)' "$corpus.log"

cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" "$@"
