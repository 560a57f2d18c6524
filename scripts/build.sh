#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds one of Zelmora's builds in build/NAME.
#   scripts/build.sh NAME [TARGET]    NAME: normal, asan or tsan; TARGET: all when left out
#   scripts/build.sh NAME --tests-labelled LABEL [REGEX]   only the programs of the tests with
#                                   LABEL (and a name that REGEX matches)
# Installing what is missing is the caller's step (scripts/install-deps.sh).
# ZELMORA_JOBS: how many jobs to build with; all cores when unset.
# ZELMORA_TESTS=OFF: without the tests, so that only what running needs is installed;
# ZELMORA_BENCH=ON: with the benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=$1
target=${2:-all}

# Line tables and function names (-g1) are all that backtraces and the sanitizers' reports
# read; full debug information makes the compiler write twice as much. The sanitizer builds are
# optimised less (-O1): their checks stay the same, their compiles take half the time.
case $name in
normal) flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG") ;;
asan) flags=(-DZELMORA_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG") ;;
tsan) flags=(-DZELMORA_SANITIZE=thread -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG") ;;
*) echo "unknown build $name" >&2; exit 2 ;;
esac

dir="$root/build/$name"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" \
    -DZELMORA_BUILD_TESTS="${ZELMORA_TESTS:-ON}" -DZELMORA_BUILD_BENCH="${ZELMORA_BENCH:-OFF}" >/dev/null
jobs=${ZELMORA_JOBS:-$(nproc)}
if [[ $target == --tests-labelled ]]; then
    # The tests' own programs: every word of their commands in ctest's list (or, before they
    # are built, of what it could not find) that names something this build makes, so that a
    # program a script runs is built too; and the tools they use.
    mapfile -t words < <(ctest --test-dir "$dir" -N -V -L "$3" ${4:+-R "$4"} |
        sed -n -e 's|^[0-9]*: Test command: ||p' -e 's|^Could not find executable ||p' |
        tr ' ' '\n' | tr -d '"' | { grep "^$dir/" || true; } | sed "s|^$dir/||" | sort -u)
    mapfile -t programs < <(comm -12 <(printf '%s\n' "${words[@]}") \
        <(ninja -C "$dir" -t targets all | sed 's/: .*//' | sort -u))
    ninja -C "$dir" -j"$jobs" zelmora_test_tools "${programs[@]}"
else
    cmake --build "$dir" --target "$target" -j"$jobs"
fi
