# Sourced by bench/footprint and bench/endurance, which run glimwax.exe beside a probe
# of their own in a Wine session: the build of both, and the wait for the program to
# end once the probe has closed its window.

# build_with_probe BUILD_DIR PROBE: glimwax.exe and the probe PROBE, Release, MinGW-w64
# i686, no tests, in BUILD_DIR.
build_with_probe() {
    cmake -S . -B "$1" -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DGLIMWAX_TESTS=OFF >/dev/null
    cmake --build "$1" --target glimwax "$2" >/dev/null
}

# wait_for_exit PID: the exit status of glimwax.exe's Wine process PID, a child of this
# shell, which has up to 20 s to end after its window was closed; if it does not, says
# so and ends the calling shell with 1.
wait_for_exit() {
    local pid=$1
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "glimwax.exe did not end after its window was closed"
        exit 1
    fi
    wait "$pid"
}
