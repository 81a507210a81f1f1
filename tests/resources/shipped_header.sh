#!/usr/bin/env bash
# shipped_header.sh OBJDUMP PROGRAM STRIPPED [MAX_BYTES]
#
# Checks the PE header and the sections of a built glimwax.exe as objdump reads them:
# a Windows GUI program for Windows Vista or later (subsystem and OS version 6.0),
# aware of terminal services, with no link time stamp; with STRIPPED=yes also no
# symbols and no debug sections, and with MAX_BYTES at most that many bytes. Every
# finding is listed, the size always.
set -uo pipefail
if [ $# -lt 3 ]; then
    echo "usage: $0 OBJDUMP PROGRAM STRIPPED [MAX_BYTES]" >&2
    exit 2
fi
objdump=$1 program=$2 stripped=$3 max_bytes=${4:-}

if ! header=$(TZ=UTC0 "$objdump" -p "$program") || ! sections=$("$objdump" -h "$program"); then
    echo "FAIL: $objdump cannot read $program" >&2
    exit 1
fi
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# FIELD VALUE: a field of the optional header, as objdump names and prints it.
field_is() {
    local value
    value=$(awk -v name="$1" '$1 == name { print $2; exit }' <<<"$header")
    [ "$value" = "$2" ] || fail "$1 is '${value}', not '$2'"
}
field_is Subsystem 00000002
field_is MajorSubsystemVersion 6
field_is MinorSubsystemVersion 0
field_is MajorOSystemVersion 6
field_is MinorOSystemVersion 0
# The flags are listed by name below their field.
grep -qx $'\t*TERMINAL_SERVICE_AWARE' <<<"$header" || fail "not marked terminal-server aware"
grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970$' <<<"$header" ||
    fail "a link time stamp: $(grep '^Time/Date' <<<"$header")"

if [ "$stripped" = yes ]; then
    debug=$(awk '$1 ~ /^[0-9]+$/ && $2 ~ /^\.debug/ { printf "%s ", $2 }' <<<"$sections")
    [ -z "$debug" ] || fail "debug sections: $debug"
    grep -qx $'\tsymbols stripped' <<<"$header" || fail "symbols not stripped"
fi

bytes=$(stat -c %s "$program")
echo "$(basename "$program"): $bytes bytes ($(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1024 }') KiB)"
if [ -n "$max_bytes" ] && [ "$bytes" -gt "$max_bytes" ]; then
    fail "$bytes bytes, more than $max_bytes"
fi
[ "$failures" -eq 0 ]
