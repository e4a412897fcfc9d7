#!/usr/bin/env bash
# okris-cli end to end: a 100,000-beacon capture made by make-sample-capture is read, decoded and
# written as the channel table (and the report), timed over several runs.
#   bench/cli_end_to_end.sh [BUILD_DIR] [RUNS]     (BUILD_DIR defaults to build; Release build)
set -euo pipefail
build=${1:-build}
runs=${2:-5}
target=0.4
bin="$build/bin"
for tool in okris-cli make-sample-capture; do
    [ -x "$bin/$tool" ] || { echo "missing $bin/$tool: build it first" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/make-sample-capture" --seed 7 --beacons 100000 --out "$work/capture.kss"
echo "capture: $(stat -c %s "$work/capture.kss") bytes, 100000 beacons"

times=()
for ((k = 1; k <= runs; ++k)); do
    start=$(date +%s.%N)
    LC_ALL=C "$bin/okris-cli" --report "$work/capture.tlm" "$work/capture.kss" 2>"$work/stderr"
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')")
done
cat "$work/stderr"
echo "table: $(stat -c %s "$work/capture_beacon.csv") bytes"
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
best=$(echo "$sorted" | head -n 1)
median=$(echo "$sorted" | sed -n "$(((runs + 1) / 2))p")
echo "runs (s): ${times[*]}"
echo "best ${best} s, median ${median} s (target <= ${target} s)"
if awk -v m="$median" -v t="$target" 'BEGIN { exit !(m > t) }'; then
    echo "over target" >&2
    exit 1
fi
