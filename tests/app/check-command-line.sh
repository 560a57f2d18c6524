#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's command line on a machine with neither a display nor a sound server: --help and
# --version answer on standard output with status 0, an unknown option or an argument is refused
# on standard error with status 2.
#   check-command-line.sh PROGRAM
set -uo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/runtime"
chmod 700 "$scratch/runtime"

status=0
language=""  # the LANGUAGE the program runs with; none by default
# run EXPECTED_STATUS ARGUMENTS...: the program's output in $scratch/out and $scratch/err.
# EXPECTED_STATUS "failed": neither success nor a refused command line.
run() {
    local expected=$1
    shift
    env -i PATH="$PATH" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" \
        XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" \
        XDG_RUNTIME_DIR="$scratch/runtime" PULSE_SERVER="unix:$scratch/no-server" \
        ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} \
        ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} ${language:+LANGUAGE="$language"} \
        "$program" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
    local actual=$?
    if [[ $expected == failed ]] && ((actual != 0 && actual != 2)); then
        return
    fi
    if [[ $actual != "$expected" ]]; then
        echo "$* ended with $actual, not $expected; its error output:"
        cat "$scratch/err"
        status=1
    fi
}
expect_out() {
    grep -q -- "$1" "$scratch/out" || { echo "standard output lacks '$1':"; cat "$scratch/out"; status=1; }
}
expect_err() {
    grep -q -- "$1" "$scratch/err" || { echo "error output lacks '$1':"; cat "$scratch/err"; status=1; }
}

for option in --help -h --help-all; do
    run 0 "$option"
    expect_out "Usage: "
    expect_out "--version"
    expect_out "--offline"
    expect_out "Records sound"
done
# The last was --help-all: Qt's own options too, which --help leaves out.
expect_out "--platform"
run 0 --help
if grep -q -- "--platform" "$scratch/out"; then echo "--help names Qt's own options"; status=1; fi
# Qt's own options reach the application object, which ends the program over a platform it
# does not have.
run failed -platform no-such-platform
expect_err "no-such-platform"
for option in --version -v; do
    run 0 "$option"
    [[ $(cat "$scratch/out") == "Zelmora "[0-9]*.[0-9]* ]] || { echo "$option: $(cat "$scratch/out")"; status=1; }
done
run 2 --no-such-option
expect_err "no-such-option"
expect_err "--help"
[[ ! -s $scratch/out ]] || { echo "an unknown option wrote to standard output"; status=1; }
run 2 recording.mp3
expect_err "recording.mp3"
# The help in the user's language: the program's own texts and Qt's.
language=de
run 0 --help-all
expect_out "Nimmt Ton von einem Mikrofon"
expect_out "Die Fensterplattform"
run 2 --no-such-option
expect_err "Weitere Informationen mit"
language=""
exit $status
