#!/usr/bin/env bash
# Installs the Debian 12 packages Zelmora needs to build, run and test.
# Only what is missing is installed, so a second run takes seconds.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang-format git
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  libpulse-dev libmp3lame-dev
  libgumbo-dev
  libgtest-dev libbenchmark-dev
  # run
  libmp3lame0 ffmpeg
  libqt6multimedia6 gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-libav qt6-qpa-plugins
  # test: a private sound server, its tools, a decoder and a fault injector
  pulseaudio pulseaudio-utils libmpg123-dev fiu-utils xauth
  # test: the desktop's validators of the menu entry and the metainfo
  desktop-file-utils appstream
)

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
