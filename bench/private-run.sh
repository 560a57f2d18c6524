# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmark scripts, with $root set: a scratch folder with a private sound server
# in it, and a home of the run's own, so that a take leaves its state file and settings there,
# not in the user's. At exit the feeds the script started (the process groups in $feed and
# $feed2) and the server end, and the folder goes. server_ns tells the server's CPU time so far.
dir=$(mktemp -d)
export PULSE_SERVER="unix:$dir/server/native"
export PULSE_RUNTIME_PATH="$dir/server/pulse"
mkdir -p "$dir/home"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_STATE_HOME="$dir/home/.local/state"
export XDG_CACHE_HOME="$dir/home/.cache" XDG_DATA_HOME="$dir/home/.local/share"
cleanup() {
    [[ -n "${feed:-}" ]] && kill -- "-$feed" 2>/dev/null || true
    [[ -n "${feed2:-}" ]] && kill -- "-$feed2" 2>/dev/null || true
    "$root/tests/pulse/private-server.sh" stop "$dir/server"
    rm -rf "$dir"
}
trap cleanup EXIT
"$root/tests/pulse/private-server.sh" start "$dir/server"
server=$(cat "$dir/server/pulse/pid")
# The server's CPU time so far, in nanoseconds, from its threads' scheduler figures; now_ns the
# wall clock's.
server_ns() {
    local total=0 ns rest
    for stat in /proc/"$server"/task/*/schedstat; do
        read -r ns rest <"$stat" && total=$((total + ns))
    done
    echo "$total"
}
now_ns() { date +%s%N; }
