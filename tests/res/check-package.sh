#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package into a scratch folder and checks what it carries: the desktop files,
# the program once the build makes it, its documents, the packages it loads or runs by name,
# each named once, and what lintian says of it: no error and no warning, and, where
# ZELMORA_EXPECT_HARDENED is set, none of its notes on missing hardening.
#   check-package.sh BUILD_DIR APP_ID [PROGRAM]
set -euo pipefail
build=$1 app_id=$2 program=${3:-}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
package=$(find "$out" -maxdepth 1 -name '*.deb')
[[ -n $package ]] || { echo "no package written"; exit 1; }

status=0
contents=$(dpkg-deb -c "$package")
wanted=(./usr/share/applications/$app_id.desktop ./usr/share/metainfo/$app_id.metainfo.xml
        ./usr/share/icons/hicolor/256x256/apps/$app_id.png ./usr/share/doc/zelmora/copyright
        ./usr/share/doc/zelmora/changelog.gz ./usr/share/man/man1/zelmora.1.gz)
if [[ -n $program ]]; then wanted+=(./usr/bin/$program); fi
for path in "${wanted[@]}"; do
    grep -q " $path\$" <<<"$contents" || { echo "package lacks $path"; status=1; }
done
depends=$(dpkg-deb -f "$package" Depends)
recommends=$(dpkg-deb -f "$package" Recommends)
names() { tr ',' '\n' <<<"$1" | sed -E 's/^ *//; s/[ (].*//' | grep -v '^$'; }
for dependency in libmp3lame0 libpulse0 libsamplerate0 qt6-qpa-plugins qt6-wayland \
    gstreamer1.0-plugins-good; do
    names "$depends" | grep -qx "$dependency" || { echo "no dependency on $dependency"; status=1; }
done
# Recording needs nothing of the converter.
names "$recommends" | grep -qx ffmpeg || { echo "ffmpeg is not recommended"; status=1; }
if names "$depends" | grep -qx ffmpeg; then echo "ffmpeg is a dependency"; status=1; fi
duplicates=$(names "$depends" | sort | uniq -d)
[[ -z $duplicates ]] || { echo "named more than once: $duplicates"; status=1; }
grep -Eq '^.+ <[^@ ]+@[^@ ]+>$' <<<"$(dpkg-deb -f "$package" Maintainer)" ||
    { echo "the maintainer has no address"; status=1; }

# Lintian's errors and warnings; what it only notes (I:, P:) is shown, not held against it.
report=$(lintian --pedantic --display-info "$package" 2>&1 | grep -E '^[EWIP]: ' || true)
[[ -z $report ]] || echo "$report"
if grep -Eq '^[EW]: ' <<<"$report"; then status=1; fi
# The hardening Debian gives its own programs, which lintian only notes the want of.
if [[ -n ${ZELMORA_EXPECT_HARDENED:-} ]] && grep -Eq '^.: [^ ]+: hardening-' <<<"$report"; then
    echo "the program is not hardened as Debian's are"
    status=1
fi
exit $status
