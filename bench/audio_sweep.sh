#!/usr/bin/env bash
# Audio decoding against Dire Wolf: 200 generated beacons (make-sample-capture) modulated by
# okris-modulate into 9600 baud G3RUH audio over Eb/N0 8 to 14 dB, 1200 baud AFSK over 10 to
# 16 dB (flat and with the 2200 Hz tone 6 dB down), clean audio through Ogg Vorbis quality 3, and
# audio inverted, at 44,100 Hz, with the sample clock 200 ppm fast or with 5 % DC (at 11 dB for
# 9600 and 12 dB for 1200, beside the plain case of the same noise), each decoded by Dire Wolf's
# atest (Debian direwolf) and by okris-cli --audio. A beacon counts when a receiver
# gives back its bytes exactly; a decoded frame equal to no sent one is counted apart and makes
# the script fail. Eb/N0 is as tests/modulation/noise.h defines it (Eb: the clean audio's
# energy per information bit, 8 per frame byte; N0 one-sided over the whole audio band).
#
#   bench/audio_sweep.sh [BUILD_DIR]       (BUILD_DIR defaults to build; Release build)
#
# Needs okris-modulate and make-sample-capture built (ninja -C BUILD_DIR okris-modulate
# make-sample-capture okris-cli), atest and oggdec (Debian direwolf, vorbis-tools) and python3.
# Where okris-cli has no --audio yet its columns show "-". Environment: BEACONS (default 200),
# ONLY (an extended regular expression: run only the cases whose name matches), KEEP=1 (keep the
# work folder and print its path).
set -euo pipefail
build=${1:-build}
beacons=${BEACONS:-200}
only=${ONLY:-.}
bin="$build/bin"
here=$(cd "$(dirname "$0")" && pwd)
for tool in okris-modulate make-sample-capture; do
    [ -x "$bin/$tool" ] || { echo "missing $bin/$tool: build it first" >&2; exit 2; }
done
for tool in atest oggdec python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done
okris=0
if [ -x "$bin/okris-cli" ] && "$bin/okris-cli" --help 2>&1 | grep -- '--audio' >/dev/null; then okris=1; fi

work=$(mktemp -d)
if [ "${KEEP:-0}" = 1 ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi
"$bin/make-sample-capture" --seed 23 --beacons "$beacons" --out "$work/capture.kss"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

echo "$beacons beacons a case; counts: beacons decoded byte-exact; bad: frames equal to none sent"
printf '%-16s %5s %6s %6s %6s %8s %8s %6s %6s\n' case modem Eb/N0 atest okris "atest s" \
    "okris s" "a bad" "o bad"
bad_total=0
# run_case NAME MODEM EBN0_TEXT FORMAT OKRIS_MODULATE_OPTIONS...
run_case() {
    local name=$1 modem=$2 ebn0=$3 format=$4
    shift 4
    [[ $name =~ $only ]] || return 0
    local dir="$work/$name"
    mkdir -p "$dir"
    local audio="$dir/audio.$format"
    "$bin/okris-modulate" --modem "$modem" --gap 0.1 --beacons-only --format "$format" \
        --frames-hex "$dir/sent.hex" "$@" "$work/capture.kss" "$audio" 2>"$dir/modulate.log"
    local sent
    sent=$(wc -l <"$dir/sent.hex")
    [ "$sent" = "$beacons" ] || echo "$name: $sent frames sent, not $beacons" >&2
    # atest reads WAV only: a compressed file is decoded for it first, outside its timing.
    local wav="$audio"
    if [ "$format" = ogg ]; then
        wav="$dir/audio.wav"
        oggdec -Q -o "$wav" "$audio"
    fi
    local start end atest_s okris_s="-" atest_counts okris_counts="- - -"
    start=$(now)
    atest -B "$modem" -h "$wav" >"$dir/atest.out" 2>&1 || true
    end=$(now)
    atest_s=$(elapsed "$start" "$end")
    atest_counts=$(python3 "$here/audio_frames.py" "$dir/sent.hex" atest "$dir/atest.out")
    if [ "$okris" = 1 ]; then
        start=$(now)
        # The table goes to standard output, thrown away: the decode is what is timed.
        LC_ALL=C "$bin/okris-cli" --audio "$audio" --modem "$modem" --audio-start 2020-01-01 \
            --record "$dir/record" --csv - >/dev/null 2>"$dir/okris.err" ||
            echo "okris-cli failed on $name: see $dir/okris.err" >&2
        end=$(now)
        okris_s=$(elapsed "$start" "$end")
        okris_counts=$(python3 "$here/audio_frames.py" "$dir/sent.hex" kiss "$dir/record")
    fi
    read -r a_match a_bad _ <<<"$atest_counts"
    read -r o_match o_bad _ <<<"$okris_counts"
    [ "$a_bad" = - ] || bad_total=$((bad_total + a_bad))
    [ "$o_bad" = - ] || bad_total=$((bad_total + o_bad))
    printf '%-16s %5s %6s %6s %6s %8s %8s %6s %6s\n' "$name" "$modem" "$ebn0" \
        "$a_match" "$o_match" "$atest_s" "$okris_s" "$a_bad" "$o_bad"
}

for ebn0 in 8 9 10 11 12 13 14; do
    run_case "g3ruh-${ebn0}dB" 9600 "$ebn0" wav --ebn0 "$ebn0" --seed "$ebn0"
done
for ebn0 in 10 11 12 13 14 15 16; do
    run_case "afsk-${ebn0}dB" 1200 "$ebn0" wav --ebn0 "$ebn0" --seed "$ebn0"
done
for ebn0 in 10 11 12 13 14 15 16; do
    run_case "afsk-twist6-${ebn0}dB" 1200 "$ebn0" wav --ebn0 "$ebn0" --seed "$ebn0" --twist-db 6
done
for modem in 9600 1200; do
    run_case "ogg-q3-$modem" "$modem" clean ogg --quality 0.3
done
# Each fault at a noise level where beacons start to be lost, to compare with the plain case of
# the same Eb/N0 and seed above (g3ruh-11dB, afsk-12dB).
for modem in 9600 1200; do
    ebn0=11
    [ "$modem" = 1200 ] && ebn0=12
    noise=(--ebn0 "$ebn0" --seed "$ebn0")
    run_case "inverted-$modem" "$modem" "$ebn0" wav "${noise[@]}" --invert
    run_case "rate44100-$modem" "$modem" "$ebn0" wav "${noise[@]}" --rate 44100
    run_case "ppm200-$modem" "$modem" "$ebn0" wav "${noise[@]}" --ppm 200
    run_case "dc5pct-$modem" "$modem" "$ebn0" wav "${noise[@]}" --dc 0.05
done

if [ "$bad_total" -gt 0 ]; then
    echo "$bad_total decoded frames equal no sent frame" >&2
    exit 1
fi
