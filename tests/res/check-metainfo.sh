#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The metainfo as software centres read it: valid to appstreamcli's pedantic checks, with no
# error, warning or info (--strict); pedantic notes are shown only. The release carries the
# build's version and a date.
#   check-metainfo.sh METAINFO
set -uo pipefail
metainfo=$1
status=0
appstreamcli validate --no-net --pedantic --strict --no-color "$metainfo" || status=1
grep -Eq '<release version="[0-9.]+" date="[0-9]{4}-[0-9]{2}-[0-9]{2}"' "$metainfo" ||
    { echo "no release with the build's version and a date"; status=1; }
exit $status
