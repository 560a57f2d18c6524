#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a widget test where screen readers can reach it: on a display server of its own (Xvfb,
# headless; Qt's offscreen platform has no accessibility bridge) and a session bus of its own,
# on which the accessibility bus and its registry start when first asked for, with Qt's bridge
# on although no screen reader runs. All of them end with the test.
#   on-accessibility-bus.sh PROGRAM [ARGUMENTS...]
set -uo pipefail
scratch=$(mktemp -d)
xvfb=
trap '[[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; wait; rm -rf "$scratch"' EXIT

# The first free display; Xvfb writes its number once it accepts clients.
Xvfb -displayfd 3 -nolisten tcp 3>"$scratch/display" >"$scratch/server.log" 2>&1 &
xvfb=$!
deadline=$((SECONDS + 60))
until [[ -s $scratch/display ]]; do
    if ((SECONDS > deadline)) || ! kill -0 "$xvfb" 2>/dev/null; then
        echo "the display server did not start:"
        cat "$scratch/server.log"
        exit 1
    fi
    sleep 0.05
done
export DISPLAY=:$(head -n1 "$scratch/display")
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
dbus-run-session -- "$@"
