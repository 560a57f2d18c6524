#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays an endless tone into one of the private server's sinks, in real time, until killed.
#   feed-tone.sh DIR [FREQUENCY [SINK]]
# Prints "playing" once the tone comes out of the sink's monitor (ZELMORA_WAIT_FOR_TONE names
# the program that listens for it), so a caller waits for that line, not for a fixed time.
# DIR/feed-SINK.log tells when the player ran dry and the sink played silence meanwhile: lines
# "underrun T" and "started T" (T in seconds since the epoch), from what pacat reports.
set -euo pipefail
dir=$1
frequency=${2:-440}
sink=${3:-zelmora_null}
export PULSE_SERVER="unix:$dir/native"
log="$dir/feed-$sink.log"
trap 'kill 0' EXIT

# pacat -v says when its stream starts, and when it runs dry until it starts again.
stamp_events() {
    stdbuf -oL tr '\r' '\n' | while IFS= read -r line; do
        case $line in
        'Stream underrun.'*) echo "underrun $EPOCHREALTIME" ;;
        'Stream started.'*) echo "started $EPOCHREALTIME" ;;
        esac
    done
}

: >"$log"
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=$frequency:sample_rate=44100" \
    -ac 2 -f s16le - | pacat -v --latency-msec=20 --format=s16le --rate=44100 --channels=2 \
    -d "$sink" 2> >(stamp_events >>"$log") &
if [[ -n ${ZELMORA_WAIT_FOR_TONE:-} ]]; then
    "$ZELMORA_WAIT_FOR_TONE" "$sink.monitor"
fi
echo playing
wait
