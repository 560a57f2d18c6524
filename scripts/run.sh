#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing to build and run Zelmora (nothing that only the tests need), builds
# it (the build folder of `scripts/test.sh normal`, without the tests) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" run
ZELMORA_TESTS=OFF bash "$root/scripts/build.sh" normal zelmora
exec "$root/build/normal/app/zelmora"
