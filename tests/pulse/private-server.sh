#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts or stops a private PulseAudio server for the tests.
#   private-server.sh start DIR   server with its own runtime folder DIR, one null sink
#   private-server.sh stop DIR    stops that server by its process id
# Clients reach it with PULSE_SERVER=unix:DIR/native. The null sink "zelmora_null" runs
# on the server's clock, so a tone played into it comes out of its monitor in real time.
set -euo pipefail
action=$1
dir=$2

# Whether the process runs: one that has ended counts as gone while it waits to be reaped,
# which a container's first process may leave for a second or two.
running() {
    local state
    state=$(awk '/^State:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
    [[ -n $state && $state != Z ]]
}

# Whether the process is this folder's server: a server killed outright leaves its pid file
# behind, and its number soon belongs to another process (numbers go round at 32768), which a
# stop must not end.
ours() {
    tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -qF "socket=$dir/native "
}

stop_server() {
    if [[ -f "$dir/pulse/pid" ]]; then
        local pid
        pid=$(cat "$dir/pulse/pid")
        if ! ours "$pid"; then
            rm -f "$dir/pulse/pid"
            return
        fi
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 250); do
            running "$pid" || break
            sleep 0.02
        done
        if running "$pid" && ours "$pid"; then
            kill -9 "$pid" 2>/dev/null || true
        fi
        rm -f "$dir/pulse/pid"
    fi
}

case "$action" in
start)
    stop_server
    rm -rf "$dir"
    mkdir -p "$dir"
    chmod 700 "$dir"
    # The server keeps its cookie and state under HOME and XDG_RUNTIME_DIR: both private.
    XDG_RUNTIME_DIR="$dir" HOME="$dir" pulseaudio -n --daemonize=yes --use-pid-file=yes \
        --exit-idle-time=-1 --disallow-exit --disallow-module-loading=no \
        --log-target="file:$dir/server.log" \
        -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
        -L "module-null-sink sink_name=zelmora_null rate=44100 channels=2 sink_properties=device.description=Zelmora-Null"
    for _ in $(seq 100); do
        if PULSE_SERVER="unix:$dir/native" pactl info >/dev/null 2>&1; then
            exit 0
        fi
        sleep 0.1
    done
    echo "private PulseAudio server did not start; its log:" >&2
    cat "$dir/server.log" >&2 || true
    exit 1
    ;;
stop)
    stop_server
    ;;
*)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
