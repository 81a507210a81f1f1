#!/usr/bin/env bash
# reproducible_build.sh SOURCE BUILD_TREE WORK GENERATOR BUILD_TYPE [TOOLCHAIN_FILE]
#
# Builds glimwax.exe twice, as two people would from two clones of one commit in two
# different folders: once from SOURCE itself, once from a copy of it under WORK at a
# path of another length, each configured afresh with the program alone, and compares
# the two files byte for byte. BUILD_TREE is the build tree that runs this, left out of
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

rm -rf "$work"
copy=$work/second-folder/another-clone
mkdir -p "$copy"
# The source tree without history or build trees, the running one among them.
excludes=(--exclude=./.git --exclude=./build)
case "$tree/" in
    "$source"/*) excludes+=("--exclude=./${tree#"$source"/}") ;;
esac
tar -C "$source" "${excludes[@]}" -cf - . | tar -C "$copy" -xf -

build() {  # SOURCE FOLDER
    local from=$1 folder=$2 chain=()
    if [ -n "$toolchain" ]; then
        # Each clone uses its own toolchain file when it has one.
        case "$toolchain" in
            "$source"/*) chain=("-DCMAKE_TOOLCHAIN_FILE=$from/${toolchain#"$source"/}") ;;
            *) chain=("-DCMAKE_TOOLCHAIN_FILE=$toolchain") ;;
        esac
    fi
    if ! cmake -S "$from" -B "$folder" -G "$generator" "${chain[@]}" \
            -DCMAKE_BUILD_TYPE="$type" -DGLIMWAX_TESTS=OFF -DGLIMWAX_BENCHMARKS=OFF \
            >"$folder.log" 2>&1 ||
        ! cmake --build "$folder" --target glimwax >>"$folder.log" 2>&1; then
        cat "$folder.log"
        echo "FAIL: the build in $folder failed" >&2
        exit 1
    fi
}
build "$source" "$work/first"
build "$copy" "$copy/build"

first=$work/first/app/glimwax.exe second=$copy/build/app/glimwax.exe
if cmp -s "$first" "$second"; then
    echo "identical: $(stat -c %s "$first") bytes from two folders"
    rm -rf "$work"
    exit 0
fi
echo "FAIL: two builds of one source in two folders differ" >&2
echo "sizes: $(stat -c %s "$first") and $(stat -c %s "$second") bytes; first differing bytes:"
cmp -l "$first" "$second" | head -20 || true
echo "headers:"
diff <("${OBJDUMP:-objdump}" -p "$first" 2>&1) <("${OBJDUMP:-objdump}" -p "$second" 2>&1) | head -40 || true
exit 1
