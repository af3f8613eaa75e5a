#!/usr/bin/env bash
# Start-up of Strativo to its main window on screen, against a minimal Qt Widgets program (one
# window with one push button) measured the same way: each is a whole process, run by hyperfine
# under Xvfb, and ends when its first window has been painted (bench/startup/StartupProbe.cpp,
# loaded into both with LD_PRELOAD). Strativo runs from an installed portable tree, so its start
# does what a user's does: the install-data merge with its backups, the settings, the folders.
# Prints the mean times, peak memory and, last, "start-up ratio: R": Strativo's wall time over
# the minimal program's, the median of rounds in which the two alternate.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/setup.sh" >/dev/null
build="$top/build/rel"
runs="${RUNS:-100}"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRATIVO_BUILD_TESTS=OFF \
    -DSTRATIVO_BUILD_BENCH=ON >/dev/null
# Everything: the install puts in every program it lists (strativo-calc beside strativo), and
# "all" is what an install expects to have been built.
cmake --build "$build" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/portable" >/dev/null
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
strativo="$work/portable/Quorvane/Strativo/strativo"
minimal="$build/bench/startup/minimal_widgets"
probe="$build/bench/startup/libstartup_probe.so"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=xcb
run="env LD_PRELOAD=$probe"

# Under Xvfb with a session bus of its own, as on a desktop.
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -s -- "$run" "$strativo" \
    "$minimal" "$runs" "$work" <<'INNER'
set -euo pipefail
run="$1" strativo="$2" minimal="$3" runs="$4" work="$5"
# The first start moves the install copies into place, as it does once for a user.
$run "$strativo"
# Rounds that alternate the two programs, so that a change in the machine's load between them
# (other jobs on the same cores) falls on both alike; the ratio is the median of the rounds'.
rounds=$(( (runs + 4) / 5 ))
for round in $(seq "$rounds"); do
    hyperfine -N --style none --warmup 2 --runs 5 --export-csv "$work/round-$round.csv" \
        -n strativo "$run $strativo" -n minimal "$run $minimal" >/dev/null
done
for name in strativo minimal; do
    program="$strativo"
    [ "$name" = minimal ] && program="$minimal"
    peak=0
    for _ in 1 2 3; do
        kib="$(/usr/bin/time -f %M $run "$program" 2>&1 >/dev/null | tail -n 1)"
        [ "$kib" -gt "$peak" ] && peak="$kib"
    done
    echo "$name peak memory: $peak KiB"
done
cat "$work"/round-*.csv | awk -F, -v rounds="$rounds" '
    $1 == "command" { next }
    { wall[$1] += $2 * 1000 / rounds; cpu[$1] += ($5 + $6) * 1000 / rounds; last[$1] = $2 }
    $1 == "minimal" { ratio[++n] = last["strativo"] / last["minimal"] }
    END {
        for (i = 1; i <= n; ++i)          # insertion sort of the round ratios
            for (j = i; j > 1 && ratio[j - 1] > ratio[j]; --j) {
                t = ratio[j]; ratio[j] = ratio[j - 1]; ratio[j - 1] = t
            }
        median = n % 2 ? ratio[(n + 1) / 2] : (ratio[n / 2] + ratio[n / 2 + 1]) / 2
        printf "rounds: %d of 5 runs each, programs alternating\n", n
        printf "strativo wall %.1f ms, cpu (user + system) %.1f ms (means)\n", wall["strativo"], cpu["strativo"]
        printf "minimal  wall %.1f ms, cpu (user + system) %.1f ms\n", wall["minimal"], cpu["minimal"]
        printf "round ratios from %.2f to %.2f; cpu ratio %.2f\n", ratio[1], ratio[n], cpu["strativo"] / cpu["minimal"]
        printf "start-up ratio: %.2f\n", median
    }'
INNER
