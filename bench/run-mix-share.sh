#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the computer's sound costs in CPU when mixed in, the sound server's share included: one
# take of a single source against one take with the default output's monitor mixed in, pair by
# pair (alternated) on the same private server and the same real-time tone feeds.
#   bench/run-mix-share.sh BUILD_DIR [PAIRS [SECONDS]]     (defaults: 6 pairs of 10 s takes)
# BUILD_DIR is a build with the benchmarks (ZELMORA_BENCH=ON). ZELMORA_FEED_LATENCY_MS is the
# feeds' buffer as their players ask for it: 20 (the default, as the tests' feed) or "default".
# Run it pinned (taskset -c CORES ...): the server, the feeds and the recorder inherit it.
#
# The server's share of a take is its CPU time from the Record press to the file complete minus
# its rate with the feeds alone (measured before each pair), so the feeds' own cost is no one's.
# Figures are per recorded second; each take's threads (CPU and wake-ups) go to DIR/take-N-KIND.err
# when ZELMORA_BENCH_KEEP names a folder DIR.
set -euo pipefail
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
pairs=${2:-6}
seconds=${3:-10}
latency=${ZELMORA_FEED_LATENCY_MS:-20}
keep=${ZELMORA_BENCH_KEEP:-}
source "$root/bench/private-run.sh"
# The computer's sound: the default output, made the default before a feed starts (the server
# would move a playing feed along with the default).
pactl load-module module-null-sink sink_name=zelmora_computer rate=44100 channels=2 >/dev/null
pactl set-default-sink zelmora_computer

latency_arg=()
[[ $latency != default ]] && latency_arg=(--latency-msec="$latency")
play() {
    setsid bash -c 'sink=$1; frequency=$2; shift 2
        ffmpeg -hide_banner -loglevel error -f lavfi \
        -i "sine=frequency=$frequency:sample_rate=44100" -ac 2 -f s16le - |
        pacat "$@" --format=s16le --rate=44100 --channels=2 -d "$sink"' feed "$1" "$2" \
        "${latency_arg[@]}" &
}
play zelmora_null 440
feed=$!
"$build/tests/wait_for_tone" zelmora_null.monitor >/dev/null
play zelmora_computer 1000
feed2=$!
"$build/tests/wait_for_tone" zelmora_computer.monitor >/dev/null

idle_rate() {
    local s0 t0
    s0=$(server_ns) t0=$(now_ns)
    sleep 5
    awk -v s="$(($(server_ns) - s0))" -v t="$(($(now_ns) - t0))" 'BEGIN { printf "%.9f", s / t }'
}

# Prints, per recorded s: program ms, server ms beyond the idle rate, server ms in all, the
# program's wake-ups (all its threads, Record press to Stop press); then the stop's ms.
take() {
    local rate=$1 mix=$2 name=$3
    ZELMORA_BENCH_MIX=$mix ZELMORA_SERVER_PID=$server "$build/bench/recorder_take_probe" \
        zelmora_null.monitor "$seconds" "$dir/take.mp3" >"$dir/take.out" 2>"$dir/take.err"
    [[ -z $keep ]] || cp "$dir/take.err" "$keep/$name.err"
    awk -v r="$rate" -v line="$(cat "$dir/take.out")" \
        -v wakes="$(awk '/ wakes\/s until Stop/ { n += $(NF - 3) } END { print n + 0 }' "$dir/take.err")" \
        'BEGIN {
            n = split(line, f, " "); for (i = 1; i < n; i += 2) v[f[i]] = f[i + 1]
            printf "%.3f %.3f %.3f %.0f %.1f\n", v["cpu_s"] * 1e3 / v["recorded_s"],
                (v["server_ns"] - r * v["wall_ns"]) / 1e6 / v["recorded_s"],
                v["server_ns"] / 1e6 / v["recorded_s"], wakes, v["stop_ms"] }'
    rm -f "$dir/take.mp3"
}

echo "feeds: pacat ${latency_arg[*]:-(server default buffer)}; $pairs pairs of $seconds s takes"
printf '%-4s %8s %8s %8s %8s %8s %8s %7s %8s %8s %6s %6s %8s %8s\n' pair one_prog one_srv one \
    mix_prog mix_srv mix ratio one_raw mix_raw one_wk mix_wk one_stop mix_stop
results=$dir/results
for ((pair = 1; pair <= pairs; ++pair)); do
    rate=$(idle_rate)
    # Alternated, so that a drift in the machine's speed weighs on both alike.
    if ((pair % 2)); then
        one=$(take "$rate" 0 "take-$pair-one")
        mix=$(take "$rate" 1 "take-$pair-mix")
    else
        mix=$(take "$rate" 1 "take-$pair-mix")
        one=$(take "$rate" 0 "take-$pair-one")
    fi
    read -r op os oraw owk ostop <<<"$one"
    read -r mp ms mraw mwk mstop <<<"$mix"
    awk -v n="$pair" -v op="$op" -v os="$os" -v mp="$mp" -v ms="$ms" -v oraw="$oraw" \
        -v mraw="$mraw" -v owk="$owk" -v mwk="$mwk" -v a="$ostop" -v b="$mstop" 'BEGIN {
            printf "%-4d %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %7.2f %8.2f %8.2f %6d %6d %8.1f %8.1f\n",
                n, op, os, op + os, mp, ms, mp + ms, (mp + ms) / (op + os), oraw, mraw, owk, mwk,
                a, b }' | tee -a "$results"
done
echo "ms of CPU per recorded s: the recorder's process (Record press to file complete), the"
echo "server's beyond its rate with the feeds alone (srv) and in all (raw), their total;"
echo "ratio = mix total / one total; wk: the recorder's wake-ups per s; stop: Stop to file complete"
printf "%-4s" med
for column in $(seq 2 14); do
    sort -g -k"$column,$column" "$results" | awk '{ v[NR] = $c } END {
        printf " %8s", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }' c="$column"
done
echo
