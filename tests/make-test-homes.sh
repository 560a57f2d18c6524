#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes each test's own home: its HOME and XDG folders, empty, so that no test reads or
# writes the real user's files, nor what another test or an earlier run left there.
#   make-test-homes.sh DIR TEST...
set -euo pipefail
dir=$1
shift
rm -rf "$dir"
for test in "$@"; do
    mkdir -p "$dir/$test"/{home,config,cache,data,state,runtime}
    chmod 700 "$dir/$test/runtime"
done
