#!/usr/bin/env bash
# Live soak: a simulated week of reception by okris-cli from a loopback KISS server
# (bench/kiss_feed.py), then a peer sending junk.
#
#   week: SOAK_BEACONS (default 1,000,000) beacons of a generated capture at the fastest pace the
#         client takes, the connection closed by the server every SOAK_DISCONNECT_EVERY (20,000)
#         frames, and a write outage (a file-size limit set on okris-cli and lifted later) over
#         the 20,000 frames in the middle. Checks that the recorded capture holds every frame of
#         the source once and in order, and compares okris-cli's peak memory with reading the
#         same capture from a file.
#   junk: 400 frames of 1,000,000 bytes against an idle connection: peak memory of each.
#
#   bench/live_soak.sh [BIN_DIR]     BIN_DIR: okris-cli and make-sample-capture (default build/bin)
# SOAK_PARTS="week junk" picks the parts; SOAK_DIR the scratch folder (default a new one in /tmp).
set -euo pipefail
cd "$(dirname "$0")/.."

bin=$(realpath "${1:-build/bin}")
beacons=${SOAK_BEACONS:-1000000}
every=${SOAK_DISCONNECT_EVERY:-20000}
parts=${SOAK_PARTS:-week junk}
feed=$PWD/bench/kiss_feed.py
work=${SOAK_DIR:-$(mktemp -d /tmp/okris-live-soak.XXXXXX)}
mkdir -p "$work"
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT

for tool in okris-cli make-sample-capture; do
    [ -x "$bin/$tool" ] || { echo "live soak: $bin/$tool not built" >&2; exit 2; }
done
command -v prlimit >/dev/null || { echo "live soak: prlimit (util-linux) is missing" >&2; exit 2; }

peak_mb() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1" | awk '{ printf "%.1f", $1 / 1024 }'; }
wall() { sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1"; }

# Waits (bounded) for a file to appear.
await() {
    for _ in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done
    echo "live soak: $1 did not appear" >&2
    exit 1
}

# Starts the feed with the given options; sets $port.
start_feed() {
    rm -f "$work/port" "$work/done"
    python3 "$feed" --port-file "$work/port" --done-file "$work/done" "$@" &
    feed_pid=$!
    await "$work/port"
    port=$(cat "$work/port")
}

# Runs okris-cli under /usr/bin/time with its pid in $work/pid; $1: the time report.
cli_in_background() {
    local report=$1
    shift
    rm -f "$work/pid"
    /usr/bin/time -v -o "$report" bash -c 'echo $$ > "$0"; exec "$@"' "$work/pid" \
        "$bin/okris-cli" "$@" 2>"$report.stderr" &
    cli_job=$!
    await "$work/pid"
}

if [[ " $parts " == *" week "* ]]; then
    echo "== week: generating $beacons beacons"
    "$bin/make-sample-capture" --seed 7 --beacons "$beacons" --out "$work/source.kss"
    /usr/bin/time -v -o "$work/file.time" "$bin/okris-cli" --csv "$work/file.csv" "$work/source.kss" \
        2>"$work/file.stderr"
    grep '^okris-cli:' "$work/file.stderr"
    received=$(sed -n 's/.*frames (.*), \([0-9]*\) beacons.*/\1/p' "$work/file.stderr" | tail -1)
    frames=$(python3 -c "import sys; print(sum(1 for p in open(sys.argv[1], 'rb').read().split(b'\xc0') if p))" "$work/source.kss")
    half=$((frames / 2))
    echo "source: $frames frames, $received beacons; outage over frames $((half - every / 2)) to $((half + every / 2))"

    mkdir -p "$work/rec"
    start_feed --capture "$work/source.kss" --disconnect-every "$every" \
        --outage "$work/pid" $((half - every / 2)) $((half + every / 2)) --record-folder "$work/rec"
    cli_in_background "$work/live.time" --kiss "127.0.0.1:$port" --record "$work/rec" \
        --stop-after "$received" --csv "$work/live.csv"
    status=0
    wait "$cli_job" || status=$?
    grep -v '^okris-cli: record ' "$work/live.time.stderr" | grep -v 'connect' | tail -8 || true
    echo "okris-cli exit status: $status"
    echo "file: peak $(peak_mb "$work/file.time") MB, $(wall "$work/file.time") wall"
    echo "live: peak $(peak_mb "$work/live.time") MB, $(wall "$work/live.time") wall"

    echo "== week: checking the capture"
    python3 - "$work/source.kss" "$work"/rec/okris-live-*.kss <<'EOF'
import sys

def frames(path):
    with open(path, "rb") as f:
        data = f.read()
    for piece in data.split(b"\xc0"):
        if piece and piece[0] != 9:  # reception-time frames: the recorder adds its own
            yield piece

source, recorded = sys.argv[1], sys.argv[2:]
if len(recorded) != 1:
    sys.exit(f"expected one capture, found {recorded}")
n = 0
mine = frames(recorded[0])
for want in frames(source):
    got = next(mine, None)
    if got != want:
        sys.exit(f"frame {n + 1} of the source: the capture has {'nothing' if got is None else 'another frame'} there")
    n += 1
extra = sum(1 for _ in mine)
if extra:
    sys.exit(f"the capture has {extra} frames more than the source")
print(f"capture: all {n} data frames of the source, in order, none twice")
EOF
    kill "$feed_pid" 2>/dev/null || true
fi

if [[ " $parts " == *" junk "* ]]; then
    for kind in idle junk; do
        echo "== $kind peer"
        mkdir -p "$work/$kind"
        if [ "$kind" = junk ]; then start_feed --junk 400 1000000; else start_feed --idle; fi
        cli_in_background "$work/$kind.time" --kiss "127.0.0.1:$port" --record "$work/$kind" \
            --csv "$work/$kind.csv"
        await "$work/done"
        sleep 2  # the last megabytes still in the socket buffers
        kill -TERM "$(cat "$work/pid")"
        wait "$cli_job" || true
        kill "$feed_pid" 2>/dev/null || true
        grep 'live:' "$work/$kind.time.stderr" || true
        echo "$kind: peak $(peak_mb "$work/$kind.time") MB"
    done
fi
