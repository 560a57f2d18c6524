#!/usr/bin/env bash
# Builds the Debian package into a scratch folder and checks what it carries: the desktop files,
# the program once the build makes it, and the packages it loads or runs by name.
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
        ./usr/share/icons/hicolor/256x256/apps/$app_id.png)
if [[ -n $program ]]; then wanted+=(./usr/bin/$program); fi
for path in "${wanted[@]}"; do
    grep -q " $path\$" <<<"$contents" || { echo "package lacks $path"; status=1; }
done
depends=$(dpkg-deb -f "$package" Depends)
for dependency in libmp3lame0 ffmpeg libpulse0 qt6-qpa-plugins gstreamer1.0-plugins-good; do
    grep -Eq "(^|, )$dependency( |,|$)" <<<"$depends" || { echo "no dependency on $dependency"; status=1; }
done
exit $status
