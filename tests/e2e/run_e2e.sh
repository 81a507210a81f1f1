#!/usr/bin/env bash
# run_e2e.sh --prefix DIR --arch ARCH --artifacts DIR DRIVER GLIMWAX [DRIVER ARGS...]
#
# Runs the end-to-end driver against glimwax.exe on a virtual X display of its own,
# in a Wine prefix of its own whose programs all share one Wine desktop: Wine then
# draws captions, menus and dialogs itself, and screen coordinates are those of the
# X root window. Every process started here is ended here, whatever the outcome.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
prefix="" arch=win32 artifacts=""
while [ $# -gt 0 ]; do
    case "$1" in
        --prefix) prefix=$2; shift 2 ;;
        --arch) arch=$2; shift 2 ;;
        --artifacts) artifacts=$2; shift 2 ;;
        *) break ;;
    esac
done
if [ -z "$prefix" ] || [ -z "$artifacts" ] || [ $# -lt 2 ]; then
    echo "usage: $0 --prefix DIR [--arch ARCH] --artifacts DIR DRIVER GLIMWAX [ARGS...]" >&2
    exit 2
fi
# Wine takes only absolute paths.
prefix=$(realpath -m "$prefix") artifacts=$(realpath -m "$artifacts")
driver=$(realpath "$1") glimwax=$(realpath "$2")
shift 2
width=1280 height=1024
# Below the CTest timeout, so that a hung run still gets cleaned up here.
limit=${GLIMWAX_E2E_TIMEOUT:-780}

windows_path() { printf 'Z:%s' "${1//\//\\}"; }

mkdir -p "$artifacts"
rm -f "$artifacts"/*.bmp "$artifacts"/*.png "$artifacts"/*.log

# The prefix: made once, like the build tree's, then put on one Wine desktop.
"$repo/cmake/wine-run" "$prefix" "$arch" --prepare || exit 1
export WINEPREFIX=$prefix WINEARCH=$arch
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="

# One run at a time per prefix: two would drive the same desktop.
exec 8>"$prefix.e2e.lock"
flock -w 900 8 || { echo "another end-to-end run holds $prefix" >&2; exit 1; }

desktop_ready="$prefix/.glimwax-desktop-${width}x${height}"
if [ ! -e "$desktop_ready" ]; then
    env -u DISPLAY wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ \
        /d Default /f </dev/null >/dev/null 2>&1 8>&-
    env -u DISPLAY wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ \
        /d "${width}x${height}" /f </dev/null >/dev/null 2>&1 8>&-
    wineserver -w
    touch "$desktop_ready"
fi

xvfb_pid="" driver_pid="" display_file=""
cleanup() {
    if [ -n "$driver_pid" ]; then kill "$driver_pid" 2>/dev/null; wait "$driver_pid" 2>/dev/null; fi
    # Ends glimwax.exe, the desktop and every other process of this prefix.
    wineserver -k 2>/dev/null
    timeout 20 wineserver -w 2>/dev/null
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    [ -n "$display_file" ] && rm -f "$display_file"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# A free display number: Xvfb picks it and writes it to fd 3 once it is ready.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset \
    3>"$display_file" </dev/null >"$artifacts/xvfb.log" 2>&1 8>&- &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$display_file" ]; then
    echo "Xvfb did not start:" >&2
    cat "$artifacts/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n 1 "$display_file")"
echo "virtual display $DISPLAY, ${width}x${height}"

# A server that stays up between programs; Wine's background services start with
# no hold on this script's output.
wineserver -p </dev/null >/dev/null 2>&1 8>&-
wine cmd /c exit </dev/null >/dev/null 2>&1 8>&-

# Whatever the driver starts inherits its output, so that goes to a file, which is
# shown afterwards.
log="$artifacts/driver.log"
timeout --kill-after=10 "$limit" wine "$driver" --glimwax="$(windows_path "$glimwax")" \
    --artifacts="$(windows_path "$artifacts")" --gtest_color=no "$@" \
    </dev/null >"$log" 2>&1 8>&- &
driver_pid=$!
wait "$driver_pid"
status=$?
driver_pid=""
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
