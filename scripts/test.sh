#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Zelmora and runs every test: a normal build, one with
# AddressSanitizer and UBSan, and one with ThreadSanitizer for the tests that involve threads.
#   scripts/test.sh                 all three
#   scripts/test.sh normal -R NAME  one build, with ctest's own arguments after it
# ZELMORA_JOBS: how many builds and tests run at once; all cores when unset.
# The tests run with the real HOME read-only where a mount namespace can be made (as root), so
# that a test that reached for the user's files would find it refused.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" test

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:suppressions=$root/tests/sanitizers/asan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# die_after_fork=0: Qt starts child processes with a vfork-like clone, which ThreadSanitizer
# takes for a fork of the whole process; without it the first thread started after any child
# process (a converter, a tone feed) kills the test.
export TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1:die_after_fork=0"

jobs=${ZELMORA_JOBS:-$(nproc)}
# Tests mostly wait on sound played in real time: more of them run at once than there are
# processors, but never fewer than four.
test_jobs=$(( (jobs + 1) / 2 > 4 ? (jobs + 1) / 2 : 4 ))

# Runs a command with the real HOME mounted read-only, when it can and the checkout is not
# inside HOME; as it is otherwise.
with_readonly_home() {
    case "$root/" in "$HOME"/*) "$@"; return ;; esac
    if [[ $(id -u) -eq 0 && -d $HOME ]] && unshare --mount true 2>/dev/null; then
        unshare --mount --propagation private sh -c \
            'mount --bind "$HOME" "$HOME" && mount -o remount,bind,ro "$HOME" && exec "$@"' \
            sh "$@"
    else
        "$@"
    fi
}

run_tests() {
    local name=$1
    shift
    with_readonly_home ctest --test-dir "$root/build/$name" --output-on-failure --timeout 600 \
        -j"$test_jobs" "$@"
}

if (($# > 0)); then
    bash "$root/scripts/build.sh" "$1"
    run_tests "$@"
    exit
fi

# The README's steps in the order it gives them: the run command's build, then the install step
# (into a scratch prefix here). The normal build's tests then reuse what that build compiled.
check_install_after_run() {
    nice -n 19 bash "$root/scripts/run.sh" --build-only
    local prefix missing=()
    prefix=$(mktemp -d)
    if ! cmake --install "$root/build/normal" --prefix "$prefix" >"$prefix.log" 2>&1; then
        cat "$prefix.log"
        missing+=("(the install step failed)")
    fi
    for path in bin/zelmora share/man/man1/zelmora.1.gz share/applications/com.halvek.Zelmora.desktop; do
        [[ -s $prefix/$path ]] || missing+=("$path")
    done
    rm -rf "$prefix" "$prefix.log"
    if ((${#missing[@]} > 0)); then
        echo "=== the README's install step after its run step: missing ${missing[*]}"
        return 1
    fi
    echo "=== the README's install step after its run step: complete, $SECONDS s into the run"
}
check_install_after_run

# Each build's tests run while the next build compiles: the tests spend most of their time
# waiting on sound played in real time, the compiler on the processors. The compiler runs at
# the lowest priority, so that a test's sound feed and its program get the processors first.
status=0
pids=()
logs=()
# A build that fails, or an interrupt, ends the run: each group of tests runs in a process group
# of its own, which is ended with it rather than left running.
set -m
trap 'for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done' EXIT

# Runs a build's tests in the background, into build/NAME/LOG.log, with ctest's arguments after
# them; WHAT names them in the log's last line.
start_tests() {
    local name=$1 log=$root/build/$1/$2.log what=$3
    shift 3
    { rc=0; run_tests "$name" "$@" || rc=$?
      echo "=== $name build: $what ended, $SECONDS s into the run"; exit $rc; } >"$log" 2>&1 &
    pids+=($!)
    logs+=("$log")
}

for name in normal asan; do
    nice -n 19 bash "$root/scripts/build.sh" "$name"
    echo "=== $name build: compiled, $SECONDS s into the run"
    # A random order, so that no test comes to rely on another's running first.
    start_tests "$name" test tests --schedule-random
done

# The threaded tests under ThreadSanitizer come last, and the run waits on their tail. Once the
# normal build's tests have ended, their times order these, the longest first; and those that
# took 20 s or more there start as soon as their programs are built, while the rest compile.
costs=Testing/Temporary/CTestCostData.txt
longest=
if [[ -s $root/build/normal/$costs ]] && ! kill -0 "${pids[0]}" 2>/dev/null; then
    mkdir -p "$(dirname "$root/build/tsan/$costs")"
    cp "$root/build/normal/$costs" "$root/build/tsan/$costs"
    # Their names, with their servers' fixtures, as one expression.
    names=$(comm -12 <(ctest --test-dir "$root/build/normal" -N -L threads |
                           sed -n 's/^ *Test *#[0-9]*: //p' | sort) \
                     <(awk 'NF == 3 && $3 >= 20 {print $1}' "$root/build/normal/$costs" | sort) |
            paste -sd'|')
    [[ -z $names ]] || longest="^($names)(_server_start|_server_stop)?\$"
fi
if [[ -n $longest ]]; then
    nice -n 19 bash "$root/scripts/build.sh" tsan --tests-labelled threads "$longest"
    echo "=== tsan build: the longest tests compiled, $SECONDS s into the run"
    start_tests tsan test-longest "the longest tests" -L threads -R "$longest"
fi
nice -n 19 bash "$root/scripts/build.sh" tsan --tests-labelled threads
echo "=== tsan build: compiled, $SECONDS s into the run"
if [[ -n $longest ]]; then
    # The homes were made by the first group; the second neither makes them again nor runs
    # the first's tests and servers.
    start_tests tsan test tests -L threads -E "$longest|^test_homes\$" -FS test_homes
else
    jobs_now=
    if ((test_jobs < 6)) && ! kill -0 "${pids[@]}" 2>/dev/null; then
        jobs_now=-j6
    fi
    # shellcheck disable=SC2086
    start_tests tsan test tests -L threads --schedule-random $jobs_now
fi

for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
    echo "=== $(basename "$(dirname "${logs[$i]}")") build: $(basename "${logs[$i]}" .log)"
    cat "${logs[$i]}"
done
trap - EXIT
exit $status
