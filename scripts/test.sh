#!/usr/bin/env bash
# Installs what is missing, builds Zelmora and runs every test: a normal build, one with
# AddressSanitizer and UBSan, and one with ThreadSanitizer for the tests that involve threads.
#   scripts/test.sh                 all three
#   scripts/test.sh normal -R NAME  one build, with ctest's own arguments after it
# ZELMORA_JOBS: how many builds and tests run at once; all cores when unset.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# die_after_fork=0: Qt starts child processes with a vfork-like clone, which ThreadSanitizer
# takes for a fork of the whole process; without it the first thread started after any child
# process (a converter, a tone feed) kills the test.
export TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0"

build_and_test() {
    local name=$1
    shift
    bash "$root/scripts/build.sh" "$name"
    ctest --test-dir "$root/build/$name" --output-on-failure --timeout 600 -j"${ZELMORA_JOBS:-$(nproc)}" "$@"
}

if (($# > 0)); then
    build_and_test "$@"
else
    build_and_test normal
    build_and_test asan
    build_and_test tsan -L threads
fi
