#!/usr/bin/env bash
# Writes snapshots of what Strativo makes of its shipped data, for a before/after comparison of a
# change that must not alter any result, file or window image:
#
#   BUILD=build/test scripts/snapshot.sh OUTDIR
#
# BUILD is an already-built tree holding strativo-calc and snapshot_designer (default build/test
# of this checkout; a relative BUILD is taken from the current folder). OUTDIR must be new or
# empty. It receives
#   calc/       strativo-calc's standard output for every mode, one file per run (*.out), the
#               files it writes (--refresh, --output), and status.txt: each run's exit status
#               and standard error;
#   designer/   the composite designer reading each shipped composite: window images (*.png) and
#               their texts (*.txt) in metric and imperial units, and composition.dat as Write and
#               Refresh leave it (*.dat).
# Two runs on the same build and data give identical folders. Compare a later run with
#   diff -r BEFORE AFTER        (and cmp BEFORE/designer/X.png AFTER/designer/X.png for one image)
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ne 1 ]; then
    echo "usage: BUILD=build/test $0 OUTDIR" >&2
    exit 2
fi
out="$1"
build="${BUILD:-$top/build/test}"
[ -d "$build" ] || { echo "snapshot: no build folder $build" >&2; exit 2; }
build="$(cd "$build" && pwd)"

# The programs wherever the tree's layout puts them.
find_program() {
    local found
    found="$(find "$build" -type f -name "$1" -perm -u+x -not -path '*/CMakeFiles/*' | sort | head -n 1)"
    [ -n "$found" ] || { echo "snapshot: $1 is not built in $build" >&2; exit 2; }
    echo "$found"
}
calc_program="$(find_program strativo-calc)"
designer_program="$(find_program snapshot_designer)"

mkdir -p "$out"
if [ -n "$(ls -A "$out")" ]; then
    echo "snapshot: $out is not empty" >&2
    exit 2
fi
out="$(cd "$out" && pwd)"
mkdir "$out/calc" "$out/designer"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/data" "$work/home"
cp "$top/data/materials.dat" "$top/data/composition.dat" "$work/data/"

# Nothing of the caller's environment may reach the figures or the images.
export LC_ALL=C TZ=UTC HOME="$work/home" QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI QT_AUTO_SCREEN_SCALE_FACTOR \
      QT_ENABLE_HIGHDPI_SCALING QT_STYLE_OVERRIDE QT_QPA_PLATFORMTHEME XDG_CONFIG_HOME \
      XDG_DATA_HOME XDG_RUNTIME_DIR 2>/dev/null || true

status="$out/calc/status.txt"
: >"$status"

# calc NAME ARG...: one run of strativo-calc in a folder of its own holding copies of the
# shipped databases, named relatively so that no path of this machine gets into the output.
# Its standard output goes to calc/NAME.out; exit status and standard error to status.txt.
calc() {
    local name="$1"
    shift
    local dir="$work/run"
    rm -rf "$dir"
    mkdir "$dir"
    cp "$work/data/materials.dat" "$work/data/composition.dat" "$dir/"
    local rc=0
    (cd "$dir" && "$calc_program" --materials materials.dat --composites composition.dat "$@") \
        >"$out/calc/$name.out" 2>"$dir/stderr" || rc=$?
    {
        echo "== $name: strativo-calc $*"
        echo "exit status $rc"
        cat "$dir/stderr"
    } >>"$status"
    # A run that is not meant to write must leave the databases as they were.
    if ! cmp -s "$dir/composition.dat" "$work/data/composition.dat"; then
        cp "$dir/composition.dat" "$out/calc/$name.composition.dat"
    fi
    if ! cmp -s "$dir/materials.dat" "$work/data/materials.dat"; then
        cp "$dir/materials.dat" "$out/calc/$name.materials.dat"
    fi
    for written in "$dir"/output.*; do
        [ -e "$written" ] && cp "$written" "$out/calc/$name.${written##*/}"
    done
    return 0
}

# Every composite together, in every output form.
calc help --help
calc version --version
calc table
calc table-imperial --imperial
calc json --json
calc json-imperial --json --imperial
calc csv --csv
calc csv-imperial --csv --imperial
calc check --check
calc check-imperial --check --imperial
calc check-json --check --json
calc check-csv --check --csv
calc dynamic-all --dynamic
calc dynamic-all-json --dynamic --json
calc profile-all --profile --inside 20 --outside -5 --rh 70
calc idf --idf
calc output-json --json --output output.json
calc output-idf --idf --output output.idf

# Each composite by itself, with its profile and dynamic properties.
index=0
while IFS= read -r name; do
    index=$((index + 1))
    stem="$(printf '%02d' "$index")-$(printf '%s' "$name" | tr -c 'A-Za-z0-9' '_')"
    calc "$stem.table" "$name"
    calc "$stem.table-imperial" --imperial "$name"
    calc "$stem.csv" --csv "$name"
    calc "$stem.check" --check "$name"
    calc "$stem.profile" --profile --inside 20 --outside -5 --rh 70 "$name"
    calc "$stem.profile-imperial" --imperial --profile --inside 68 --outside 23 --rh 70 "$name"
    calc "$stem.profile-json" --json --profile --inside 20 --outside -5 --rh 70 "$name"
    calc "$stem.profile-no-films" --profile --inside 21 --outside 0 --no-surface-films "$name"
    calc "$stem.dynamic" --dynamic "$name"
    calc "$stem.dynamic-imperial" --imperial --dynamic "$name"
    calc "$stem.dynamic-json" --json --dynamic "$name"
    calc "$stem.dynamic-period-12" --period 12 "$name"
    calc "$stem.dynamic-no-films" --dynamic --no-surface-films "$name"
    calc "$stem.idf" --idf "$name"
done < <(sed -n 's/^\[\(.*\)\][[:space:]]*$/\1/p' "$work/data/composition.dat" | tr -d '\r')

# The database rewritten: its file is the result (calc/NAME.composition.dat).
calc refresh --refresh
calc refresh-imperial --refresh --imperial

# The designer: its own folder of copies, a private home, the offscreen platform.
designer_rc=0
"$designer_program" "$work/data" "$out/designer" 2>"$work/designer-stderr" || designer_rc=$?
# The offscreen platform says at every activation that it cannot raise a window.
grep -v '^This plugin does not support raise()$' "$work/designer-stderr" >"$out/designer/stderr.txt" || true
echo "exit status $designer_rc" >>"$out/designer/stderr.txt"
if [ "$designer_rc" -ne 0 ]; then
    echo "snapshot: snapshot_designer failed (status $designer_rc):" >&2
    cat "$out/designer/stderr.txt" >&2
    exit 1
fi
echo "snapshot: written to $out"
