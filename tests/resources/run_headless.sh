#!/usr/bin/env bash
# run_headless.sh PREFIX ARCH [--from BASE] --prepare | PROGRAM [ARGS...]
#
# Runs a Windows test program that makes real windows and dialogs, with no X server:
# in a Wine prefix of its own (with --from BASE, a linked copy of BASE, as
# tools/wine/run says) whose desktop uses Wine's display-less graphics driver.
# The build tree's shared prefix cannot serve: its desktop is made without a display
# and then refuses every window. The server of this prefix starts and ends here (a
# server left on it by an earlier run is ended first), and with it every process the
# program leaves behind, whatever the outcome.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../tools/wine/run"
if [ $# -lt 3 ]; then
    echo "usage: $0 PREFIX ARCH [--from BASE] --prepare | PROGRAM [ARGS...]" >&2
    exit 2
fi
prefix=$(realpath -m "$1") arch=$2
shift 2
from=()
if [ "$1" = --from ]; then
    from=(--from "$2")
    shift 2
fi

"$wine_run" "$prefix" "$arch" "${from[@]}" --prepare || exit 1
. "$here/../../tools/wine/env"

# One run at a time: a second would share, and then end, this run's server.
exec 8>"$prefix.headless.lock"
flock -w 600 8 || { echo "another run holds $prefix" >&2; exit 1; }

ready="$prefix/.glimwax-headless"
if [ ! -e "$ready" ]; then
    env -u DISPLAY wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f \
        </dev/null >/dev/null 2>&1 8>&-
    wineserver -w
    touch "$ready"
fi
[ "$1" = --prepare ] && exit 0

cleanup() { "$wine_run" "$prefix" "$arch" --stop 8>&-; }
# Holding the lock, no run of ours uses the prefix: any server on it is left over.
cleanup
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# The server and Wine's background services start with no hold on our output.
env -u DISPLAY "$wine_run" "$prefix" "$arch" --start 8>&-
env -u DISPLAY timeout --kill-after=10 300 wine "$@" </dev/null 8>&-
