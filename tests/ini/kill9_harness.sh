#!/usr/bin/env bash
# Kills writers of INI files with SIGKILL at random moments, alternating a TMemIniFile that
# rewrites a whole file with Flush and a TIniFile that changes one key per write, until the
# writers have finished the given number of writes between them. After every kill it checks that
# the file is a complete version, never older than the last one seen, and that nothing a killed
# write left in the folder outlives the next finished write; at the end, after one more write,
# the folder holds the data files alone.
#
# Usage: kill9_harness.sh <ini_helper> [writes] [sections]
#   writes     finished writes to reach (default 1000)
#   sections   size of the whole-file writer's file, 10 keys per section (default 10000: 5 MB)
set -euo pipefail

helper=$1
target=${2:-1000}
sections=${3:-10000}
dir=$(mktemp -d "${TMPDIR:-/tmp}/strativo-kill9-XXXXXX")
log=$(mktemp "${TMPDIR:-/tmp}/strativo-kill9-log-XXXXXX")
trap 'rm -rf "$dir" "$log"' EXIT
mem="$dir/whole.ini"
ini="$dir/keys.ini"

fail() {
    echo "kill9_harness: $*" >&2
    echo "folder:" >&2
    ls -la "$dir" >&2
    exit 1
}

"$helper" churn-mem "$mem" "$sections" 1 >/dev/null
"$helper" init-ini "$ini" >/dev/null

# Everything in the folder but the two data files.
leftovers() {
    (cd "$dir" && ls -A | grep -v -x -e whole.ini -e keys.ini || true)
}

declare -A version=([mem]=1 [ini]=0)
previous=""
kills=0
while (( version[mem] + version[ini] < target )); do
    if (( kills % 2 == 0 )); then
        mode=mem file=$mem args=("$sections") pause=$((RANDOM % 800))
    else
        mode=ini file=$ini args=() pause=$((RANDOM % 200))
    fi
    # Killed at a random moment after its first finished write, so that every round makes
    # progress however busy the machine is.
    "$helper" "churn-$mode" "$file" "${args[@]}" >"$log" &
    writer=$!
    while [ ! -s "$log" ] && kill -0 "$writer" 2>/dev/null; do sleep 0.01; done
    sleep "$((pause / 1000)).$(printf '%03d' $((pause % 1000)))"
    kill -9 "$writer"
    wait "$writer" 2>/dev/null || true
    kills=$((kills + 1))

    now=$("$helper" "check-$mode" "$file" "${args[@]}") || fail "after kill $kills: $now"
    (( now >= version[$mode] )) || fail "after kill $kills: version $now is older than ${version[$mode]}"
    current=$(leftovers)
    if (( now > version[$mode] )) && [ -n "$previous" ]; then
        # A write finished since the last kill: what that kill left must be gone.
        for name in $previous; do
            [ -e "$dir/$name" ] && fail "after kill $kills: $name outlived a finished write"
        done
    fi
    (( $(printf '%s' "$current" | grep -c .) <= 2 )) || fail "after kill $kills: leftovers pile up"
    version[$mode]=$now
    [ -n "${KILL9_VERBOSE:-}" ] && echo "kill $kills: $mode at $now, leftovers: $current" >&2
    previous=$current
done

"$helper" write-text "$ini" Meta done 1 >/dev/null
[ -z "$(leftovers)" ] || fail "leftovers after the last write: $(leftovers)"
echo "kill9_harness: $kills kills during $((version[mem] + version[ini])) writes" \
     "($((version[mem] - 1)) whole-file flushes of $(du -k "$mem" | cut -f1) KB," \
     "${version[ini]} single-key writes); every file complete, nothing left over"
