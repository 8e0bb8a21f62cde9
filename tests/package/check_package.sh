#!/bin/sh
# Builds the Debian package from a build folder into a temporary folder and checks it: the
# binaries, the desktop entry, the icons and the AppStream metadata are in it, the desktop
# entry and the metadata pass their validators, and it depends on the Qt 6 runtime.
# Usage: check_package.sh CPACK BUILD_DIR
set -eu
cpack=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/radozodi-panel_*.deb)
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"

status=0
id=org.radozodi.panel
for f in /usr/bin/radozodi-panel /usr/bin/radozodi-vmeter \
         /usr/share/applications/$id.desktop /usr/share/metainfo/$id.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/$id.svg \
         /usr/share/icons/hicolor/16x16/apps/$id.png /usr/share/icons/hicolor/24x24/apps/$id.png \
         /usr/share/icons/hicolor/32x32/apps/$id.png /usr/share/icons/hicolor/48x48/apps/$id.png \
         /usr/share/icons/hicolor/64x64/apps/$id.png /usr/share/icons/hicolor/128x128/apps/$id.png \
         /usr/share/icons/hicolor/256x256/apps/$id.png /usr/lib/systemd/system/radozodi-serve@.service; do
    grep -qx "$f" "$work/contents" || { echo "missing from the package: $f"; status=1; }
done

depends=$(dpkg-deb --field "$deb" Depends)
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6serialport6 qt6-qpa-plugins \
         libqt6httpserver6 libmosquitto1; do
    echo "$depends" | grep -q "$p" || { echo "Depends lacks $p: $depends"; status=1; }
done

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/$id.desktop" || status=1
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml" || status=1
if command -v systemd-analyze >/dev/null; then
    systemd-analyze verify --man=no "$work/root/usr/lib/systemd/system/radozodi-serve@.service" 2>&1 |
        grep -v "Command /usr/bin/radozodi-panel is not executable" && status=1
fi
# Each PNG icon is the size its folder names.
for size in 16 24 32 48 64 128 256; do
    png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
    [ "$dims" = "${size}x${size}" ] || { echo "$png is $dims"; status=1; }
done
exit $status
