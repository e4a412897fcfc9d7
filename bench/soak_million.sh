#!/usr/bin/env bash
# Soak run: 1,000,000 beacons in several KISS captures (about 300 MB), decoded by okris-cli into
# one record store. Reports peak memory and time, and checks that the channel table holds one row
# per beacon in capture order. The generated files are deleted at the end. Peak memory targets:
# 450 MB up to a million beacons, 2 GB up to five million (SOAK_BEACONS=5000000).
#
#   bench/soak_million.sh [BIN_DIR]     BIN_DIR: where okris-cli and make-sample-capture are
#                                       (default build/bin, a Release build)
# Environment: SOAK_FILES (default 4) captures of SOAK_BEACONS / SOAK_FILES beacons each
# (SOAK_BEACONS default 1000000); SOAK_DIR, the scratch folder (default a new one under /tmp).
set -euo pipefail
cd "$(dirname "$0")/.."

bin=${1:-build/bin}
files=${SOAK_FILES:-4}
beacons=${SOAK_BEACONS:-1000000}
per_file=$((beacons / files))
beacons=$((per_file * files))
work=${SOAK_DIR:-$(mktemp -d /tmp/okris-soak.XXXXXX)}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

for tool in okris-cli make-sample-capture; do
    [ -x "$bin/$tool" ] || { echo "soak: $bin/$tool not built" >&2; exit 2; }
done

echo "== generating $beacons beacons in $files captures under $work"
for ((k = 1; k <= files; k++)); do
    "$bin/make-sample-capture" --seed "$k" --beacons "$per_file" --out "$work/soak-$k.kss"
done
du -cb "$work"/soak-*.kss | awk 'END { printf "captures: %.1f MB\n", $1 / 1e6 }'

echo "== decoding with okris-cli"
/usr/bin/time -v "$bin/okris-cli" --csv "$work/table.csv" "$work"/soak-*.kss \
    2>"$work/cli-stderr.txt" || { cat "$work/cli-stderr.txt" >&2; exit 1; }
grep '^okris-cli:' "$work/cli-stderr.txt"
peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/cli-stderr.txt")
wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/cli-stderr.txt")
user=$(sed -n 's/.*User time (seconds): //p' "$work/cli-stderr.txt")
sys=$(sed -n 's/.*System time (seconds): //p' "$work/cli-stderr.txt")
target_mb=$((beacons <= 1000000 ? 450 : 2048))
awk -v kb="$peak_kb" -v t="$target_mb" 'BEGIN { printf "peak memory: %.0f MB (target under %d MB)\n", kb / 1024, t }'
echo "time: $wall wall, ${user}s user, ${sys}s system"
ls -l "$work/table.csv" | awk '{ printf "table: %.1f MB\n", $5 / 1e6 }'

echo "== checking the table"
# The reception time of every beacon, taken from the captures by a reader written apart from the
# program's, in the order okris-cli reads the files (sorted), against the table's first column.
python3 - "$work/table.csv" "$beacons" "$work"/soak-*.kss <<'EOF'
import datetime, sys

table, expected_rows, captures = sys.argv[1], int(sys.argv[2]), sorted(sys.argv[3:], key=lambda p: (p.lower(), p))

def reception_times():
    current = b""
    for path in captures:
        with open(path, "rb") as f:
            pieces = f.read().split(b"\xc0")[:-1]
        for piece in pieces:
            if not piece:
                continue
            # DB DC first: the second byte of an escape is never DB, so this is the one-pass rule.
            frame = piece.replace(b"\xdb\xdc", b"\xc0").replace(b"\xdb\xdd", b"\xdb")
            if frame[0] == 9:
                payload = frame[1:]
                if len(payload) == 8 and min(payload) < 0x20:
                    seconds = int.from_bytes(payload, "big") // 1000
                    when = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=seconds)
                    current = when.strftime("%Y-%m-%d %H:%M:%S").encode()
                else:
                    current = payload[:19]
            elif len(frame) >= 270:
                yield current

expected = reception_times()
rows = 0
with open(table, "rb") as f:
    header = f.readline()
    assert header.startswith(b"time;"), header[:40]
    for line in f:
        assert line.endswith(b"\r\n"), f"row {rows + 1} has no CR LF"
        time = line.split(b";", 1)[0]
        want = next(expected, None)
        if time != want:
            sys.exit(f"row {rows + 1}: reception time {time!r}, capture order gives {want!r}")
        rows += 1
if next(expected, None) is not None:
    sys.exit(f"the table ends after {rows} rows; the captures hold more beacons")
if rows != expected_rows:
    sys.exit(f"{rows} rows, expected {expected_rows}")
print(f"table: {rows} rows, reception times in capture order")
EOF
