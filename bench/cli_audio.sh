#!/usr/bin/env bash
# okris-cli --audio end to end: a generated capture modulated by okris-modulate into a recording
# with moderate noise (WAV, 48 kHz), decoded back into a capture and the table; the speed as a
# multiple of real time and the peak memory, per modem.
#   bench/cli_audio.sh [BUILD_DIR] [BEACONS]     (BUILD_DIR defaults to build; Release build)
set -euo pipefail
build=${1:-build}
beacons=${2:-400}
bin="$build/bin"
for tool in okris-cli okris-modulate make-sample-capture; do
    [ -x "$bin/$tool" ] || { echo "missing $bin/$tool: build it first" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/make-sample-capture" --seed 7 --beacons "$beacons" --out "$work/sent.kss" 2>/dev/null
sent=$(LC_ALL=C "$bin/okris-cli" --csv - "$work/sent.kss" 2>&1 >/dev/null | sed -n 's/.* \([0-9]*\) beacons.*/\1/p')
for modem in 9600 1200 auto; do
    line_modem=$modem
    [ "$modem" = auto ] && line_modem=9600
    "$bin/okris-modulate" --modem "$line_modem" --ebn0 16 --beacons-only "$work/sent.kss" \
        "$work/pass-$modem.wav" 2>/dev/null
    /usr/bin/time -f "%M" -o "$work/rss" env LC_ALL=C "$bin/okris-cli" --audio "$work/pass-$modem.wav" \
        --modem "$modem" --audio-start 2020-01-01 --record "$work" --csv - >/dev/null 2>"$work/stderr"
    summary=$(grep "pass-$modem.wav: .* frames (" "$work/stderr" | sed 's/^okris-cli: [^:]*: //')
    echo "--modem $modem (audio modulated at $line_modem, $sent beacons sent): $summary; peak RSS $(cat "$work/rss") KB"
done
