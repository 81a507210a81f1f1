#!/usr/bin/env bash
# drive.sh --prefix DIR [--arch ARCH] [--from BASE] --artifacts DIR [--timeout SECONDS]
#          [--tick-wrap-in SECONDS --clock-shift LIBRARY] DRIVER GLIMWAX [DRIVER ARGS...]
# drive.sh --prefix DIR [--arch ARCH] [--from BASE] --prepare
#
# Runs the end-to-end driver against glimwax.exe on a virtual X display of its own,
# in a Wine prefix of its own (with --from BASE, a linked copy of BASE, as
# tools/wine/run says) whose programs all share one Wine desktop: Wine then draws
# captions, menus and dialogs itself, and screen coordinates are those of the X root
# window. Every process started here is ended here, whatever the outcome. --prepare
# only makes the prefix and its desktop.
#
# --tick-wrap-in moves the monotonic clocks of every Wine process of the run, its
# server included, by one amount, through the preload library LIBRARY (a path with a
# literal $LIB, so that 32-bit and 64-bit processes each load their own build): Wine's
# tick count then passes 2^32 ms and starts again from 0 about SECONDS after the run
# begins. The display server keeps the true clocks.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
prefix="" arch=win32 artifacts="" from=() prepare=""
wrap_in="" clock_shift="" limit=${GLIMWAX_E2E_TIMEOUT:-780}
while [ $# -gt 0 ]; do
    case "$1" in
        --prefix) prefix=$2; shift 2 ;;
        --arch) arch=$2; shift 2 ;;
        --from) from=(--from "$2"); shift 2 ;;
        --artifacts) artifacts=$2; shift 2 ;;
        --timeout) limit=$2; shift 2 ;;
        --tick-wrap-in) wrap_in=$2; shift 2 ;;
        --clock-shift) clock_shift=$2; shift 2 ;;
        --prepare) prepare=yes; shift ;;
        *) break ;;
    esac
done
width=1280 height=1024
desktop=("$repo/tools/wine/session" "$prefix" "$arch" "${from[@]}" --size "${width}x${height}")
if [ -n "$prefix" ] && [ -n "$prepare" ]; then
    exec "${desktop[@]}" --prepare
fi
if [ -z "$prefix" ] || [ -z "$artifacts" ] || [ $# -lt 2 ] ||
    { [ -n "$wrap_in" ] && [ -z "$clock_shift" ]; }; then
    echo "usage: $0 --prefix DIR [--arch ARCH] [--from BASE] --artifacts DIR [--timeout SECONDS]" \
        "[--tick-wrap-in SECONDS --clock-shift LIBRARY] DRIVER GLIMWAX [ARGS...]" >&2
    echo "       $0 --prefix DIR [--arch ARCH] [--from BASE] --prepare" >&2
    exit 2
fi
# Wine takes only absolute paths.
artifacts=$(realpath -m "$artifacts")
driver=$(realpath "$1") glimwax=$(realpath "$2")
shift 2
# The driver's time limit (--timeout, else GLIMWAX_E2E_TIMEOUT, else 780 s) stays below
# the CTest timeout, so that a hung run still gets cleaned up here.

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

mkdir -p "$artifacts"
rm -f "$artifacts"/*.bmp "$artifacts"/*.png "$artifacts"/*.log

export driver glimwax artifacts limit width height
export -f windows_path
# The run on the display. Whatever the driver starts inherits its output, so that goes
# to a file, which is shown afterwards; the screen at the end of a failed run is read
# while the display is still there.
drive() {
    echo "virtual display $DISPLAY, ${width}x${height}"
    local log="$artifacts/driver.log" status
    timeout --kill-after=10 "$limit" wine "$driver" --glimwax="$(windows_path "$glimwax")" \
        --artifacts="$(windows_path "$artifacts")" --gtest_color=no "$@" \
        </dev/null >"$log" 2>&1
    status=$?
    cat "$log"
    if [ "$status" -eq 124 ]; then echo "the driver did not finish within ${limit}s" >&2; fi
    if [ "$status" -ne 0 ]; then
        import -window root "$artifacts/screen-at-end.png" 2>/dev/null || true
    fi
    # Screenshots of failed tests, written by the driver as bitmaps.
    local shot
    for shot in "$artifacts"/*.bmp; do
        [ -e "$shot" ] || continue
        convert "$shot" "${shot%.bmp}.png" 2>/dev/null && rm -f "$shot"
    done
    if [ "$status" -ne 0 ] && ls "$artifacts"/*.png >/dev/null 2>&1; then
        echo "screenshots in $artifacts"
    fi
    return "$status"
}
export -f drive

# The prefix, put on one Wine desktop, the display and every process started here end
# with the run.
preload=()
if [ -n "$wrap_in" ]; then
    # Made first, so that the lead is not spent on it.
    "${desktop[@]}" --prepare || exit 1
    # Wine's tick count is the raw monotonic clock in milliseconds, modulo 2^32.
    GLIMWAX_CLOCK_SHIFT_MS=$(python3 -c '
import sys, time
now = time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW) // 1000000
print((2**32 - int(float(sys.argv[1]) * 1000) - now) % 2**32)' "$wrap_in") || exit 1
    export GLIMWAX_CLOCK_SHIFT_MS
    echo "monotonic clocks moved by $GLIMWAX_CLOCK_SHIFT_MS ms: the tick count wraps in ${wrap_in}s"
    preload=(--preload "$clock_shift")
fi
exec "${desktop[@]}" --lock-wait 900 --xvfb-log "$artifacts/xvfb.log" "${preload[@]}" \
    -- bash -c 'drive "$@"' drive "$@"
