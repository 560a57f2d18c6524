#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages Zelmora needs; only what is missing, so a second run takes
# seconds.
#   install-deps.sh run    to build and run Zelmora (scripts/run.sh)
#   install-deps.sh test   that, and what the tests and benchmarks need (scripts/test.sh)
# The test packages stay off a user's desktop unless asked for: among them is the PulseAudio
# daemon, which beside PipeWire's own PulseAudio service would compete for its socket.
set -euo pipefail
purpose=${1:-run}

run_packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  # a faster linker, which the build uses where it is installed
  mold
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  libpulse-dev libmp3lame-dev libsamplerate0-dev
  libgumbo-dev
  # the translations' tools (lupdate, lrelease) and their CMake functions
  qt6-l10n-tools qt6-tools-dev
  # run: the encoder, the converter, the player's media stack and Qt's display plugins
  libmp3lame0 libsamplerate0 ffmpeg
  libqt6multimedia6 gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-libav qt6-qpa-plugins
  # Qt's Wayland display plugin: Debian 12's GNOME session is Wayland
  qt6-wayland
  # Qt's own texts (standard buttons, the file dialog) in the user's language
  qt6-translations-l10n
  # run: Qt D-Bus, to ask the desktop not to sleep while recording (built with qt6-base-dev)
  libqt6dbus6
)
test_packages=(
  # test and benchmark frameworks, a decoder, the source format check; LAME's command line,
  # the anchor of the sound server's share benchmark (bench/run-server-share.sh)
  libgtest-dev libbenchmark-dev libmpg123-dev clang-format lame
  # the other converter the resampler benchmark compares (bench/ResamplerBench.cpp)
  libspeexdsp-dev
  # a private sound server and its tools, a fault injector
  pulseaudio pulseaudio-utils fiu-utils xauth
  # the desktop's validators of the menu entry and the metainfo
  desktop-file-utils appstream
  # test only (scripts/test.sh), never needed to run: the Debian package's checker
  lintian
  # private message buses for the stand-ins of the desktop portal and logind
  dbus-daemon
  # display servers of the tests' own, headless, for the window on Wayland and on X11
  weston xvfb x11-utils
  # the accessibility bus and a screen reader's side of it, for what screen readers are told
  at-spi2-core python3-pyatspi
)

case $purpose in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
