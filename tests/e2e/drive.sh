#!/usr/bin/env bash
# drive.sh --artifacts DIR --report FILE [--timeout SECONDS] DRIVER GLIMWAX [DRIVER ARGS...]
#
# Runs the end-to-end driver against glimwax.exe and keeps what a failed run showed. It
# runs inside a Wine session (tools/wine/session, which the e2e tests start it in):
# on a virtual X display of its own, in a prefix whose programs all share one Wine
# desktop, so that Wine draws captions, menus and dialogs itself and screen coordinates
# are those of the X root window. The session ends every process afterwards.
#
# The driver is a GoogleTest program, run by tools/gtest-run: the run passes only if its
# report (FILE) shows that every test it lists ran to its end and passed.
#
# The driver's time limit (--timeout, else GLIMWAX_E2E_TIMEOUT, else 780 s) stays below
# the CTest timeout, so that the screen of a hung run is still read here, before the
# session ends the display.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
artifacts="" report="" limit=${GLIMWAX_E2E_TIMEOUT:-780}
while [ $# -gt 0 ]; do
    case "$1" in
        --artifacts) artifacts=$2; shift 2 ;;
        --report) report=$2; shift 2 ;;
        --timeout) limit=$2; shift 2 ;;
        *) break ;;
    esac
done
if [ -z "$artifacts" ] || [ -z "$report" ] || [ $# -lt 2 ] || [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
    echo "usage: $0 --artifacts DIR --report FILE [--timeout SECONDS] DRIVER GLIMWAX [DRIVER ARGS...]," \
        "inside tools/wine/session" >&2
    exit 2
fi
artifacts=$(realpath -m "$artifacts")
driver=$1 glimwax=$2
shift 2

mkdir -p "$artifacts"
rm -f "$artifacts"/*.bmp "$artifacts"/*.png "$artifacts/driver.log"

echo "virtual display $DISPLAY"
# Whatever the driver starts inherits its output, so that goes to a file, which is
# shown afterwards; the screen at the end of a failed run is read while the display is
# still there.
log=$artifacts/driver.log
timeout --kill-after=10 "$limit" "$here/../../tools/gtest-run" --name "$(basename "$report" .json)" \
    --windows-paths "$report" -- "$here/../../tools/wine/run" "$WINEPREFIX" "$WINEARCH" \
    "$driver" --glimwax="$glimwax" --artifacts="$artifacts" --gtest_color=no "$@" \
    </dev/null >"$log" 2>&1
status=$?
cat "$log"
if [ "$status" -eq 124 ]; then echo "the driver did not finish within ${limit}s" >&2; fi
if [ "$status" -ne 0 ]; then
    import -window root "$artifacts/screen-at-end.png" 2>/dev/null || true
fi
# Screenshots of failed tests, written by the driver as bitmaps.
for shot in "$artifacts"/*.bmp; do
    [ -e "$shot" ] || continue
    convert "$shot" "${shot%.bmp}.png" 2>/dev/null && rm -f "$shot"
done
if [ "$status" -ne 0 ] && ls "$artifacts"/*.png >/dev/null 2>&1; then
    echo "screenshots in $artifacts"
fi
exit "$status"
