#!/usr/bin/env bash
# Plays an endless tone into the private server's null sink, in real time, until killed.
#   feed-tone.sh DIR [FREQUENCY]
# The null sink's monitor carries the tone about 2 s after the feed starts.
set -euo pipefail
dir=$1
frequency=${2:-440}
export PULSE_SERVER="unix:$dir/native"
trap 'kill 0' EXIT
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=$frequency:sample_rate=44100" \
    -ac 2 -f s16le - | pacat --latency-msec=20 --format=s16le --rate=44100 --channels=2 \
    -d zelmora_null
