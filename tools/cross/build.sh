#!/bin/sh
# Builds Tezo for the receiver and runs its tests under qemu-user.
#   tools/cross/build.sh check   BUILD_DIR HOST_BUILD [--no-tests]
#       Debian's PowerPC cross compiler (needs an FPU; qemu's default CPU has one).
#   tools/cross/build.sh release BUILD_DIR HOST_BUILD [--no-tests]
#       The box's build: PowerPC 405 without FPU, soft float, musl, static; tests run as on
#       a 405 with the box's kernel release.
# HOST_BUILD is a host build folder; its virtual receiver (tezo-box) serves the end-to-end
# tests. CMAKE_ARGS (the Makefile's) go to both configures, e.g. -DTEZO_WERROR=ON. Prints how
# long each step took.
set -eu
flavour=$1
build=$2
host_build=$3
run_tests=yes
[ "${4:-}" = "--no-tests" ] && run_tests=no
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${JOBS:-2}
timings=""

step() {
    name=$1
    shift
    started=$(date +%s)
    echo "== $name" >&2
    "$@"
    timings="$timings$(printf '%-28s %5ss' "$name" $(($(date +%s) - started)))
"
}
report() { printf '%s' "$timings" | sed 's/^/cross: /' >&2; }
trap report EXIT

case $flavour in
check)
    toolchain=$source_dir/cmake/toolchain-powerpc-linux-gnu.cmake
    build_type=RelWithDebInfo
    ;;
release)
    toolchain=$source_dir/cmake/toolchain-powerpc-405-musl.cmake
    build_type=MinSizeRel
    step "toolchain (cached)" "$source_dir/tools/cross/build-toolchain.sh" > /dev/null
    TEZO_TOOLCHAIN_DIR=${TEZO_TOOLCHAIN_CACHE:-/var/cache/tezo-toolchain}/powerpc-linux-musl-405
    export TEZO_TOOLCHAIN_DIR
    ;;
*)
    echo "usage: $0 check|release BUILD_DIR HOST_BUILD [--no-tests]" >&2
    exit 2
    ;;
esac
mkdir -p "$build"
build=$(cd "$build" && pwd)

# The virtual receiver runs natively; build just that of the host tree.
host_box() {
    cmake -S "$source_dir" -B "$host_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-} > /dev/null
    if cmake --build "$host_build" --target help | grep '[ :]tezo-box$' > /dev/null; then
        nice -n 19 cmake --build "$host_build" --target tezo-box -j"$jobs"
    fi
}
box_binary=""
if [ "$run_tests" = yes ]; then
    step "host virtual receiver" host_box
    box_binary=$(find "$(cd "$host_build" && pwd)" -type f -name tezo-box -perm -u+x | head -n 1)
    [ -n "$box_binary" ] || echo "cross: no host tezo-box yet; end-to-end tests that need it cannot run" >&2
fi

step "FreeType, GoogleTest" "$source_dir/tools/cross/build-target-libs.sh" "$toolchain" "$build/deps"

configure() {
    cmake -S "$source_dir" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=$build_type -DTEZO_TARGET_PREFIX="$build/deps/prefix" \
        -DTEZO_BOX_BINARY="$box_binary" ${TEZO_TOOLCHAIN_DIR:+-DTEZO_TOOLCHAIN_DIR="$TEZO_TOOLCHAIN_DIR"} \
        ${CMAKE_ARGS:-}
}
step "configure" configure
step "build" nice -n 19 cmake --build "$build" -j"$jobs"

strip_tezo() {
    strip=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")
    "$strip" -o "$build/Tezo.stripped" "$build/daemon/Tezo"
    echo "cross: stripped Tezo: $(wc -c < "$build/Tezo.stripped") bytes ($(file -b "$build/Tezo.stripped" 2>/dev/null || echo "?"))" >&2
}
step "strip" strip_tezo

if [ "$run_tests" = yes ]; then
    # Tests sleep and poll far more under emulation; one at a time per core.
    skipped=$(cat "$build/target/skipped-programs" 2>/dev/null || true)
    [ -z "$skipped" ] || echo "cross: not run under emulation (the toolchain file says why): $skipped" >&2
    step "tests under qemu" sh -c "cd '$build' && ctest --output-on-failure -j$jobs ${skipped:+-E '$skipped'}"
fi
