#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing to build and run Zelmora (nothing that only the tests need), builds
# it (the build folder of `scripts/test.sh normal`, without the tests) and starts it.
#   scripts/run.sh               build and start
#   scripts/run.sh --build-only  build only (the test command checks the README's install step
#                                after it)
# The build makes everything `cmake --install build/normal` puts in place (the man page, the
# icons), so that the README's install step works right after this one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" run
ZELMORA_TESTS=OFF bash "$root/scripts/build.sh" normal
if [[ ${1:-} == --build-only ]]; then
    exit 0
fi
exec "$root/build/normal/app/zelmora"
