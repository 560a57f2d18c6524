#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a recording costs in CPU, the sound server's share included: the recorder (one take as
# the window makes it, bench/RecorderTakeProbe.cpp) against `parec | lame` with the recorder's
# encoder settings, pair by pair on the same private server and the same real-time tone feed.
#   bench/run-server-share.sh BUILD_DIR [PAIRS [SECONDS]]     (defaults: 5 pairs of 20 s takes)
# BUILD_DIR is a build with the benchmarks (ZELMORA_BENCH=ON bash scripts/test.sh normal, or
# cmake -DZELMORA_BUILD_BENCH=ON). ZELMORA_FEED_LATENCY_MS is the feed's buffer as its player
# asks for it: 20 (the default, as the tests' feed) or "default" (the server's, some 2 s).
# Run it pinned (taskset -c CORES ...): the server, the feed and both recorders inherit it.
#
# Each pair also holds the server idle with the feed alone for as long; the server's share of a
# take is its CPU time meanwhile minus that idle rate, so the feed's own cost is no one's. CPU
# figures are per recorded second: the program's and the server's (all its threads, from
# /proc/PID/task/*/schedstat), from the Record press to the file complete for the recorder (a
# running window's cost of a take), over both processes' whole lives for the pipe.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
pairs=${2:-5}
seconds=${3:-20}
latency=${ZELMORA_FEED_LATENCY_MS:-20}
for tool in parec pacat lame ffmpeg; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
source "$root/bench/private-run.sh"

latency_arg=()
[[ $latency != default ]] && latency_arg=(--latency-msec="$latency")
setsid bash -c 'ffmpeg -hide_banner -loglevel error -f lavfi \
    -i "sine=frequency=440:sample_rate=44100" -ac 2 -f s16le - |
    pacat "$@" --format=s16le --rate=44100 --channels=2 -d zelmora_null' feed \
    "${latency_arg[@]}" &
feed=$!
"$build/tests/wait_for_tone" zelmora_null.monitor >/dev/null

# The CPU seconds of a shell's children, from `times`' second line.
children_cpu() {
    sed -n 2p | awk '{
        n = 0
        for (i = 1; i <= 2; ++i) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] }
        printf "%.4f", n }'
}

# Server nanoseconds per wall nanosecond with the feed alone.
idle_rate() {
    local s0 t0
    s0=$(server_ns) t0=$(now_ns)
    sleep "$seconds"
    awk -v s="$(($(server_ns) - s0))" -v t="$(($(now_ns) - t0))" 'BEGIN { printf "%.9f", s / t }'
}

# Prints: program CPU s and server CPU s beyond the idle rate from the Record press to the file
# complete, recorded s, the probe's figures, and the probe's whole process's CPU s.
zelmora_take() {
    local rate=$1 whole
    whole=$(ZELMORA_SERVER_PID=$server bash -c '"$1" zelmora_null.monitor "$2" "$3" >"$4"; times' \
        take "$build/bench/recorder_take_probe" "$seconds" "$dir/take.mp3" "$dir/take.out" |
        children_cpu)
    awk -v r="$rate" -v whole="$whole" -v line="$(cat "$dir/take.out")" 'BEGIN {
            n = split(line, f, " "); for (i = 1; i < n; i += 2) v[f[i]] = f[i + 1]
            printf "%s %.6f %s %s %s %s %s %s\n", v["cpu_s"],
                (v["server_ns"] - r * v["wall_ns"]) / 1e9, v["recorded_s"], v["progress_per_s"],
                v["meter_paints_per_s"], v["stop_ms"], v["messages"], whole }'
    rm -f "$dir/take.mp3"
}

# Prints: program CPU s (parec and lame), server CPU s beyond the idle rate, recorded s.
pipe_take() {
    local rate=$1 s0 t0 cpu bytes
    s0=$(server_ns) t0=$(now_ns)
    cpu=$(bash -c 'timeout -s INT "$1" parec -d zelmora_null.monitor --raw --format=s16le \
        --rate=44100 --channels=2 | lame --quiet -r -s 44.1 --bitwidth 16 --signed \
        --little-endian -m j --cbr -b 64 --nores -t - "$2" 2>/dev/null; times' \
        pipe "$seconds" "$dir/pipe.mp3" | children_cpu)
    bytes=$(stat -c %s "$dir/pipe.mp3")
    awk -v p="$cpu" -v s="$(($(server_ns) - s0))" -v t="$(($(now_ns) - t0))" -v r="$rate" \
        -v b="$bytes" 'BEGIN { printf "%s %.6f %.3f\n", p, (s - r * t) / 1e9, b * 8 / 64000 }'
    rm -f "$dir/pipe.mp3"
}

echo "feed: pacat ${latency_arg[*]:-(server default buffer)}; $pairs pairs of $seconds s takes"
printf '%-4s %9s %9s %9s %9s %9s %7s %9s %9s %8s %4s %9s\n' pair program server total \
    pipe_prog pipe_srv ratio progress meter stop_ms msgs whole
results=$dir/results
for ((pair = 1; pair <= pairs; ++pair)); do
    rate=$(idle_rate)
    # Alternated, so that a drift in the machine's speed weighs on both alike.
    if ((pair % 2)); then
        z=$(zelmora_take "$rate")
        p=$(pipe_take "$rate")
    else
        p=$(pipe_take "$rate")
        z=$(zelmora_take "$rate")
    fi
    read -r zc zs zr zprog zmeter zstop zmsgs zwhole <<<"$z"
    read -r pc ps pr <<<"$p"
    awk -v n="$pair" -v zc="$zc" -v zs="$zs" -v zr="$zr" -v pc="$pc" -v ps="$ps" -v pr="$pr" \
        -v prog="$zprog" -v meter="$zmeter" -v stop="$zstop" -v msgs="$zmsgs" -v whole="$zwhole" \
        'BEGIN {
            z = (zc + zs) / zr; p = (pc + ps) / pr
            printf "%-4d %9.5f %9.5f %9.5f %9.5f %9.5f %7.2f %9.2f %9.2f %8.1f %4d %9.5f\n", n,
                zc / zr, zs / zr, z, pc / pr, ps / pr, z / p, prog, meter, stop, msgs,
                whole / zr }' |
        tee -a "$results"
done
echo "CPU s per recorded s; ratio = (program + server) / (parec | lame + server); progress: the"
echo "window's progress updates per s (the meter's refreshes; it repaints only when the level"
echo "changes: meter); whole: the recorder's whole process, start-up and the second before Record"
echo "included"
printf "%-4s" med
for column in 2 3 4 5 6 7 8 9 10 11 12; do
    sort -g -k"$column,$column" "$results" | awk -v c="$column" '{ v[NR] = $c }
        END { printf " %9s", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
done
echo
