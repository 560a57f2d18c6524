#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch folder and checks that the desktop finds Zelmora there:
# the menu entry (valid, naming an installed icon and program), the metainfo and the icons.
#   check-install.sh BUILD_DIR APP_ID [PROGRAM]
set -euo pipefail
build=$1 app_id=$2 program=${3:-}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

cmake --install "$build" --prefix "$root/usr" >/dev/null
share=$root/usr/share
status=0
expect() {
    if [[ ! -s $1 ]]; then
        echo "missing: ${1#"$root"}"
        status=1
    fi
}

desktop=$share/applications/$app_id.desktop
expect "$desktop"
expect "$share/metainfo/$app_id.metainfo.xml"
for size in 16 24 32 48 256; do
    expect "$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done
expect "$share/icons/hicolor/scalable/apps/$app_id.svg"
if [[ -s $desktop ]]; then
    desktop-file-validate "$desktop" || status=1
    grep -qx "Icon=$app_id" "$desktop" || { echo "the entry names another icon"; status=1; }
    if [[ -n $program ]]; then
        grep -qx "Exec=$program" "$desktop" || { echo "the entry starts another program"; status=1; }
        expect "$root/usr/bin/$program"
    fi
fi
exit $status
