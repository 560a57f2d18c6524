#!/usr/bin/env bash
# Installs what is missing, builds Zelmora (the same build as `scripts/test.sh normal`) and
# starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" normal zelmora
exec "$root/build/normal/app/zelmora"
