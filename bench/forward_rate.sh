#!/usr/bin/env bash
# okris-cli --forward as a whole program against the scripted loopback server
# (tests/support/fake_http_server.py, answering every POST at once):
#   queue: a generated capture of BEACONS beacons read and queued with the server down (the run
#          ends at once with status 3), timed beside the same read without --forward;
#   send:  a second run without files sends what waits to the server, timed: beacons per second.
# Done for SatNOGS (one frame per request) and for InfluxDB (batches of points).
#
#   bench/forward_rate.sh [BIN_DIR] [BEACONS]     (BIN_DIR defaults to build/bin; Release build;
#                                                  BEACONS to 20000)
set -euo pipefail
cd "$(dirname "$0")/.."

bin=$(realpath "${1:-build/bin}")
beacons=${2:-20000}
target=500  # beacons a second sent to SatNOGS at least
server=$PWD/tests/support/fake_http_server.py
for tool in okris-cli make-sample-capture; do
    [ -x "$bin/$tool" ] || { echo "forward rate: $bin/$tool not built" >&2; exit 2; }
done

work=$(mktemp -d /tmp/okris-forward-rate.XXXXXX)
server_pid=
stop_server() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
    server_pid=
}
trap 'stop_server; rm -rf "$work"' EXIT

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# A port nobody listens on, for the runs that only queue.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

start_server() {
    echo '{"POST_default": {"status": 201}}' >"$work/script.json"
    rm -f "$work/port" "$work/log.jsonl"
    python3 "$server" --port-file "$work/port" --log "$work/log.jsonl" --script "$work/script.json" \
        --port "$1" &
    server_pid=$!
    for _ in $(seq 300); do [ -e "$work/port" ] && return 0; sleep 0.05; done
    echo "forward rate: the server did not start" >&2
    exit 1
}

"$bin/make-sample-capture" --seed 5 --beacons "$beacons" --out "$work/capture.kss"
start=$(seconds)
LC_ALL=C "$bin/okris-cli" --csv - "$work/capture.kss" >/dev/null 2>"$work/plain.err"
plain=$(elapsed "$start" "$(seconds)")
echo "capture: $beacons beacons; read and table without --forward: ${plain} s"

status=0
for destination in satnogs influx; do
    port=$(free_port)
    conf="$work/$destination.ini"
    outbox="$work/$destination-outbox.sqlite"
    {
        echo "STATION_CALLSIGN = DL1ABC"
        echo "STATION_LOCATOR = JO62qm"
        echo "NORAD_QT7KVA = 99901"
        echo "NORAD_QT7KVB = 99902"
        echo "OUTBOX_PATH = $outbox"
        if [ "$destination" = satnogs ]; then
            echo "SATNOGS_FORWARD = YES"
            echo "SATNOGS_URL = http://127.0.0.1:$port/api/telemetry/"
        else
            echo "INFLUX_URL = http://127.0.0.1:$port/write?db=okris"
        fi
    } >"$conf"

    start=$(seconds)
    rc=0
    LC_ALL=C "$bin/okris-cli" --forward --forward-wait 0 --config "$conf" --csv - \
        "$work/capture.kss" >/dev/null 2>"$work/queue.err" || rc=$?
    queued=$(elapsed "$start" "$(seconds)")
    [ "$rc" = 3 ] || { echo "forward rate: queueing ended with $rc" >&2; cat "$work/queue.err" >&2; exit 1; }
    waiting=$(sed -n 's/.* \([0-9]*\) still waiting;.*/\1/p' "$work/queue.err")

    start_server "$port"
    start=$(seconds)
    rc=0
    "$bin/okris-cli" --forward --forward-wait 600 --config "$conf" 2>"$work/send.err" || rc=$?
    sent=$(elapsed "$start" "$(seconds)")
    requests=$(wc -l <"$work/log.jsonl")
    stop_server
    [ "$rc" = 0 ] || { echo "forward rate: sending ended with $rc" >&2; cat "$work/send.err" >&2; exit 1; }

    rate=$(awk -v n="$waiting" -v t="$sent" 'BEGIN { printf "%.0f", n / t }')
    echo "$destination: $waiting beacons queued in ${queued} s (with the read); sent in ${sent} s" \
        "over $requests requests: $rate beacons/s"
    if [ "$destination" = satnogs ] && [ "$rate" -lt "$target" ]; then
        echo "under the target of $target beacons/s" >&2
        status=1
    fi
done
exit $status
