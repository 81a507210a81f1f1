#!/usr/bin/env bash
# reproducible_build.sh SOURCE BUILD_TREE WORK GENERATOR BUILD_TYPE [TOOLCHAIN_FILE]
#
# Builds glimwax.exe twice, as two people would from two clones of one commit on two
# machines set up differently, and compares the two files byte for byte. Another
# target and its file in the build tree can be given as GLIMWAX_REPRODUCE_TARGET and
# GLIMWAX_REPRODUCE_FILE (the browser's page: glimwax_page, web/glimwax.html). The builds
# differ in every input that must not reach the program:
#   folder       SOURCE itself, and a copy of it under WORK at a path of another length
#   date, time   no SOURCE_DATE_EPOCH (the clock of now), and one days earlier at another
#                time of day, which the compiler's __DATE__ and __TIME__ and CMake's
#                timestamps take instead of the clock
#   time zone    UTC, and UTC+14
#   locale       C, and Turkish with UTF-8 (its own case rules and decimal comma),
#                made under WORK by localedef
# Each is configured afresh with the program alone. BUILD_TREE is the build tree that runs this, left out of
# the copy. WORK is emptied first and removed when the files agree; when they differ,
# it stays for a look, and the first differing bytes and the headers (through $OBJDUMP)
# are shown.
set -euo pipefail
if [ $# -lt 5 ]; then
    echo "usage: $0 SOURCE BUILD_TREE WORK GENERATOR BUILD_TYPE [TOOLCHAIN_FILE]" >&2
    exit 2
fi
source=$(realpath "$1") tree=$(realpath -m "$2") work=$(realpath -m "$3")
generator=$4 type=$5 toolchain=${6:-}
target=${GLIMWAX_REPRODUCE_TARGET:-glimwax} made=${GLIMWAX_REPRODUCE_FILE:-app/glimwax.exe}

rm -rf "$work"
copy=$work/second-folder/another-clone
mkdir -p "$copy"
# The source tree without history or build trees, the running one among them.
excludes=(--exclude=./.git --exclude=./build)
case "$tree/" in
    "$source"/*) excludes+=("--exclude=./${tree#"$source"/}") ;;
esac
tar -C "$source" "${excludes[@]}" -cf - . | tar -C "$copy" -xf -

# The second build's locale, made here so that no installed locale is needed; without
# localedef or the locale's sources, C.UTF-8, which still differs from C.
locales=$work/locales second_locale=C.UTF-8
mkdir -p "$locales"
if localedef -i tr_TR -f UTF-8 "$locales/tr_TR.UTF-8" >"$locales/localedef.log" 2>&1; then
    second_locale=tr_TR.UTF-8
fi
# Three days, seven hours and 13 minutes before now: another date and time of day.
second_epoch=$(($(date +%s) - 3 * 86400 - 7 * 3600 - 13 * 60))

build() {  # SOURCE FOLDER ENVIRONMENT...
    local from=$1 folder=$2 chain=()
    shift 2
    if [ -n "$toolchain" ]; then
        # Each clone uses its own toolchain file when it has one.
        case "$toolchain" in
            "$source"/*) chain=("-DCMAKE_TOOLCHAIN_FILE=$from/${toolchain#"$source"/}") ;;
            *) chain=("-DCMAKE_TOOLCHAIN_FILE=$toolchain") ;;
        esac
    fi
    mkdir -p "$(dirname "$folder")"
    if ! env "$@" cmake -S "$from" -B "$folder" -G "$generator" "${chain[@]}" \
            -DCMAKE_BUILD_TYPE="$type" -DGLIMWAX_TESTS=OFF -DGLIMWAX_BENCHMARKS=OFF \
            >"$folder.log" 2>&1 ||
        ! env "$@" cmake --build "$folder" --target "$target" >>"$folder.log" 2>&1; then
        cat "$folder.log"
        echo "FAIL: the build in $folder failed" >&2
        exit 1
    fi
}
first_env=(-u SOURCE_DATE_EPOCH TZ=UTC0 LC_ALL=C LANG=C)
second_env=(SOURCE_DATE_EPOCH="$second_epoch" "TZ=<+14>-14" LOCPATH="$locales"
    LC_ALL="$second_locale" LANG="$second_locale")
build "$source" "$work/first" "${first_env[@]}"
build "$copy" "$copy/build" "${second_env[@]}"
inputs="two folders, dates $(date -u +%F) and $(date -u -d "@$second_epoch" +%F),"
inputs+=" zones UTC and UTC+14, locales C and $second_locale"

first=$work/first/$made second=$copy/build/$made
if cmp -s "$first" "$second"; then
    echo "identical: $(stat -c %s "$first") bytes from $inputs"
    rm -rf "$work"
    exit 0
fi
echo "FAIL: two builds of one source differ ($inputs)" >&2
echo "sizes: $(stat -c %s "$first") and $(stat -c %s "$second") bytes; first differing bytes:"
cmp -l "$first" "$second" | head -20 || true
echo "headers:"
diff <("${OBJDUMP:-objdump}" -p "$first" 2>&1) <("${OBJDUMP:-objdump}" -p "$second" 2>&1) | head -40 || true
exit 1
