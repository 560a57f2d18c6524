#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program on a display server of its own, as a desktop runs it: natively on Wayland
# (weston, headless), its window's app id the desktop entry's name; on X11 (Xvfb), its window's
# class the one the entry names (StartupWMClass). Either way it ends on SIGTERM with status 0.
# No sound server answers: the window opens all the same.
#   check-display.sh wayland|x11 PROGRAM DESKTOP_ENTRY   (x11: Qt's xcb platform)
set -uo pipefail
kind=$1 program=$2 entry=$3
app_id=$(basename "$entry" .desktop)
scratch=$(mktemp -d)
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; wait; rm -rf "$scratch"' EXIT
export XDG_RUNTIME_DIR=$scratch/runtime
# Under AddressSanitizer: what the display libraries keep until exit is told apart from our
# own leaks by the libraries on its whole stack, which the fast unwinder does not see.
if [[ -n ${ASAN_OPTIONS:-} ]]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
fi
mkdir -m 700 "$XDG_RUNTIME_DIR"

# until_true SECONDS COMMAND...: true once COMMAND succeeds, false if it has not within SECONDS.
until_true() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

case $kind in
wayland)
    export WAYLAND_DISPLAY=zelmora-test
    weston --backend=headless-backend.so --no-config --socket="$WAYLAND_DISPLAY" --idle-time=0 \
        >"$scratch/server.log" 2>&1 &
    pids+=($!)
    started() { test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"; }
    # The protocol's log names the app id each window is given.
    wanted="set_app_id(\"$app_id\")"
    shown() { grep -qF "$wanted" "$scratch/err"; }
    ;;
x11)
    # The first free display; Xvfb writes its number once it accepts clients.
    Xvfb -displayfd 3 -nolisten tcp 3>"$scratch/display" >"$scratch/server.log" 2>&1 &
    pids+=($!)
    started() { [[ -s $scratch/display ]]; }
    class=$(sed -n 's/^StartupWMClass=//p' "$entry")
    [[ -n $class ]] || { echo "the desktop entry names no window class"; exit 1; }
    # The tree lists each window's instance and class names: ("instance" "class").
    wanted="\" \"$class\")"
    shown() { xwininfo -root -tree 2>/dev/null | grep -qF "$wanted"; }
    ;;
*) echo "usage: $0 wayland|x11 PROGRAM DESKTOP_ENTRY" >&2; exit 2 ;;
esac
if ! until_true 60 started; then
    echo "the display server did not start:"
    cat "$scratch/server.log"
    exit 1
fi
if [[ $kind == x11 ]]; then
    export DISPLAY=:$(head -n1 "$scratch/display")
fi

QT_QPA_PLATFORM=${kind/x11/xcb} WAYLAND_DEBUG=1 PULSE_SERVER="unix:$scratch/no-server" \
    "$program" >"$scratch/out" 2>"$scratch/err" </dev/null &
program_pid=$!
pids+=($program_pid)
shown_or_ended() { shown || ! kill -0 "$program_pid" 2>/dev/null; }
status=0
until_true 120 shown_or_ended
if ! shown; then
    echo "no window showing $wanted; the program's error output:"
    grep -v '^\[' "$scratch/err" | head -50
    [[ $kind == x11 ]] && xwininfo -root -tree | head -20
    status=1
fi
kill -TERM "$program_pid" 2>/dev/null
wait "$program_pid"
ended=$?
if ((ended != 0)); then
    echo "the program ended with $ended after SIGTERM; its error output:"
    grep -v '^\[' "$scratch/err" | head -50
    status=1
fi
exit $status
