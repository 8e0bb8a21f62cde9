#!/bin/sh
# Runs the program on the virtual meter under Xvfb with an AT-SPI bus, and walks its windows
# as a screen reader sees them (tools/screenreader-walk.py). Usage:
#   tools/screenreader-check.sh [build-dir] [display-number]
# Needs Xvfb, dbus, at-spi2-core and python3-pyatspi.
set -eu
build=${1:-build}
display=${2:-99}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT INT TERM

Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
sleep 1

# A small power file for the open command and the plot.
printf 'No.s\tDate Time\tKW\tPF\r\n' >"$work/power.pwq"
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
    printf '%d\t2011/01/10 14:30:%02d\t%d.%d\t0.98\r\n' "$i" "$i" $((i % 5)) "$i" >>"$work/power.pwq"
done

export DISPLAY=":$display" XDG_RUNTIME_DIR="$work" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
export ASAN_OPTIONS=detect_leaks=0 NO_AT_BRIDGE=0
dbus-run-session -- sh -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately & bus=$!
    sleep 1
    "$0/radozodi-vmeter" --com 1 & meter=$!
    sleep 0.5
    "$0/radozodi-panel" & panel=$!
    /usr/bin/python3 "$1/screenreader-walk.py" "$2"; rc=$?
    kill $panel $meter $bus 2>/dev/null
    exit $rc
' "$build" "$here" "$work/power.pwq"
