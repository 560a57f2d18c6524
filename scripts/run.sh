#!/usr/bin/env bash
# Installs what is missing, builds Zelmora (the same build as `scripts/test.sh normal`) and
# starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
dir="$root/build/normal"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" --target zelmora -j"$(nproc)"
exec "$dir/app/zelmora"
