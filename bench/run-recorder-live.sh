#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the recorder's live benchmarks beside the bare anchor and ffmpeg, in one session, on the
# same real-time tone feed of a private sound server.
#   bench/run-recorder-live.sh BUILD_DIR     (e.g. build/normal, built with cmake --build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
source "$root/bench/private-run.sh"
# The computer's sound of the mixed takes: the default output, a sink of its own with 1 kHz.
# Made the default before the first feed starts: the server moves a stream that plays into the
# default output along with it, which would leave the recorded source without its tone.
pactl load-module module-null-sink sink_name=zelmora_computer rate=44100 channels=2 >/dev/null
pactl set-default-sink zelmora_computer
# The feed says "playing" once its tone comes out of the monitor.
ZELMORA_WAIT_FOR_TONE="$build/tests/wait_for_tone" \
    setsid "$root/tests/pulse/feed-tone.sh" "$dir/server" >"$dir/feed.out" &
feed=$!
until grep -q playing "$dir/feed.out"; do sleep 0.1; done
ZELMORA_WAIT_FOR_TONE="$build/tests/wait_for_tone" \
    setsid "$root/tests/pulse/feed-tone.sh" "$dir/server" 1000 zelmora_computer >"$dir/feed2.out" &
feed2=$!
until grep -q playing "$dir/feed2.out"; do sleep 0.1; done

echo "== bare anchor: 60 s at 64 kbit/s"
"$build/bench/capture_anchor" zelmora_null.monitor 60 64 "$dir/anchor.mp3"

echo "== ffmpeg -f pulse: 60 s at 64 kbit/s (CPU: user and system of the child, then the shell)"
bash -c "ffmpeg -hide_banner -loglevel error -f pulse -i zelmora_null.monitor -t 60 \
    -ac 2 -ar 44100 -b:a 64k -y '$dir/ffmpeg.mp3'; times"

echo "== recorder (the status on the offscreen platform)"
QT_QPA_PLATFORM=offscreen "$build/bench/recorder_live_bench"
