#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/main-window.png, the README's picture of the main window: the window grabbed on
# Qt's offscreen platform, its input list filled from a private sound server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" test
bash "$root/scripts/build.sh" normal zelmora_screenshot

server=$(mktemp -d)
trap 'bash "$root/tests/pulse/private-server.sh" stop "$server"; rm -rf "$server"' EXIT
bash "$root/tests/pulse/private-server.sh" start "$server"
# A home without a music folder, so the default path reads the same on every machine.
env -u XDG_CONFIG_HOME HOME=/home/you QT_QPA_PLATFORM=offscreen \
    PULSE_SERVER="unix:$server/native" \
    "$root/build/normal/app/zelmora_screenshot" "$root/docs/main-window.png"
echo "wrote docs/main-window.png"
