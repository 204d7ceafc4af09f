#!/bin/sh
# Builds the receiver's C/C++ toolchain once: PowerPC 405 without FPU (soft float), musl,
# static only, from Debian's gcc-12 and musl source packages and Debian's powerpc binutils.
#   tools/cross/build-toolchain.sh [CACHE_DIR]      (default /var/cache/tezo-toolchain)
# Prints the toolchain's folder. A finished toolchain with the same recipe is reused.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
cache=${1:-${TEZO_TOOLCHAIN_CACHE:-/var/cache/tezo-toolchain}}
target=powerpc-linux-musl
prefix=$cache/$target-405
sysroot=$prefix/$target
# Bump when anything below changes what the toolchain produces.
recipe="gcc-12 musl-1.2.3 cpu=405 float=soft long-double-64 target-libs-no-mulhw-no-dlmzb r2"
jobs=${JOBS:-2}

log() { echo "build-toolchain: $*" >&2; }

# One build at a time: a second caller waits and then finds the finished toolchain.
mkdir -p "$cache"
exec 9> "$cache/.lock"
flock 9

# musl ships no kernel interface headers (linux/fb.h, linux/dvb/dmx.h, ...); they do not
# depend on the C library, so Debian's powerpc copies serve. Cheap, so always refreshed.
install_kernel_headers() {
    [ -d /usr/powerpc-linux-gnu/include/linux ] || {
        log "/usr/powerpc-linux-gnu/include/linux missing: install linux-libc-dev-powerpc-cross"
        exit 1
    }
    mkdir -p "$sysroot/usr/include"
    for dir in linux asm asm-generic mtd; do
        rm -rf "${sysroot:?}/usr/include/$dir"
        cp -R "/usr/powerpc-linux-gnu/include/$dir" "$sysroot/usr/include/$dir"
    done
}

if [ -f "$prefix/.recipe" ] && [ "$(cat "$prefix/.recipe")" = "$recipe" ]; then
    install_kernel_headers
    echo "$prefix"
    exit 0
fi
# Everything heavy runs at the lowest priority: the machine is shared.
run() { nice -n 19 "$@" >&2; }

for tool in as ld ar nm ranlib strip objcopy objdump readelf; do
    command -v powerpc-linux-gnu-$tool > /dev/null || {
        log "powerpc-linux-gnu-$tool missing: tools/install-deps.sh tools/cross/packages-release.txt"
        exit 1
    }
done

log "sources"
musl_src=$("$here/apt-source.sh" "$cache/apt" musl "$cache/src")
gcc_package=$("$here/apt-source.sh" "$cache/apt" gcc-12 "$cache/src")

work=$cache/work
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/bin" "$sysroot/bin"
tar -C "$work" -xf "$gcc_package"/gcc-*-dfsg.tar.xz
gcc_src=$(find "$work" -maxdepth 1 -type d -name 'gcc-*' | head -n 1)
cp -R "$musl_src" "$work/musl"

# Debian's binutils for powerpc serve the musl target as they are.
for tool in as ld ar nm ranlib strip objcopy objdump readelf; do
    ln -s "$(command -v powerpc-linux-gnu-$tool)" "$prefix/bin/$target-$tool"
    ln -s "$(command -v powerpc-linux-gnu-$tool)" "$sysroot/bin/$tool"
done
PATH=$prefix/bin:$PATH
export PATH

log "musl headers"
run make -C "$work/musl" ARCH=powerpc prefix=/usr DESTDIR="$sysroot" install-headers

# The target libraries leave out the 405 instructions that qemu gets wrong or lacks, like the
# project's own code does (see cmake/toolchain-powerpc-405-musl.cmake).
target_flags="-O2 -mno-mulhw -mno-dlmzb"

log "gcc (compilers)"
mkdir -p "$work/gcc-build"
cd "$work/gcc-build"
run "$gcc_src/configure" --target=$target --prefix="$prefix" --with-sysroot="$sysroot" \
    --enable-languages=c,c++ --with-cpu=405 --with-float=soft --with-long-double-64 \
    --enable-secureplt --disable-shared --enable-static --disable-multilib --disable-nls \
    --disable-bootstrap --disable-werror --without-isl --disable-libsanitizer \
    --disable-libquadmath --disable-libgomp --disable-libssp --disable-libitm --disable-libvtv \
    --disable-libatomic --disable-libstdcxx-pch --enable-threads=posix --enable-tls \
    --enable-__cxa_atexit --enable-libstdcxx-time \
    CFLAGS_FOR_TARGET="$target_flags" CXXFLAGS_FOR_TARGET="$target_flags"
run make -j"$jobs" all-gcc MAKEINFO=true
# Debian's tarball has no manuals; the stamp keeps install-gcc from rebuilding them.
touch gcc/s-tm-texi
run make install-gcc MAKEINFO=true

# The compilers in the build tree would look for the headers beside themselves; the target
# libraries are built against the sysroot (what --with-build-sysroot would set).
target_sysroot="SYSROOT_CFLAGS_FOR_TARGET=--sysroot=$sysroot"

log "libgcc"
run make -j"$jobs" all-target-libgcc MAKEINFO=true "$target_sysroot"
run make install-target-libgcc MAKEINFO=true "$target_sysroot"

log "musl"
cd "$work/musl"
run ./configure --target=$target --prefix=/usr --disable-shared \
    CC="$prefix/bin/$target-gcc" CROSS_COMPILE="$target-" CFLAGS="$target_flags"
run make -j"$jobs"
run make install DESTDIR="$sysroot"

log "libstdc++"
cd "$work/gcc-build"
run make -j"$jobs" all-target-libstdc++-v3 MAKEINFO=true "$target_sysroot"
run make install-target-libstdc++-v3 MAKEINFO=true "$target_sysroot"

rm -rf "$work"
install_kernel_headers
echo "$recipe" > "$prefix/.recipe"
log "done: $prefix"
echo "$prefix"
