#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every translation is complete and up to date: lupdate, run over the sources as the target
# update_translations runs it, finds no text without its translation and changes nothing.
#   check-translations.sh LUPDATE SOURCE_ROOT "LUPDATE_OPTIONS" TS_FILE... -- FOLDER...
set -uo pipefail
lupdate=$1
root=$2
read -r -a options <<<"$3"
shift 3
ts_files=()
while (($# > 0)) && [[ $1 != -- ]]; do ts_files+=("$1"); shift; done
shift
folders=()
for folder in "$@"; do folders+=("$root/$folder"); done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for ts in "${ts_files[@]}"; do
    copy=$scratch/$(basename "$ts")
    cp "$ts" "$copy"
    if ! "$lupdate" -silent "${options[@]}" "${folders[@]}" -ts "$copy" >"$scratch/log" 2>&1; then
        echo "lupdate failed on $ts:"; cat "$scratch/log"; status=1; continue
    fi
    # The source texts of unfinished messages (a <source> line precedes its <translation>).
    if grep -q 'type="unfinished"' "$copy"; then
        echo "$(basename "$ts") leaves these texts untranslated:"
        grep -B1 'type="unfinished"' "$copy" | grep '<source>'
        status=1
    fi
    if ! diff -u "$ts" "$copy"; then
        echo "$(basename "$ts") is out of date with the sources: build the target update_translations"
        status=1
    fi
done
exit $status
