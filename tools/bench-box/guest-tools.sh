#!/bin/sh
# The PowerPC pieces of the box-cost benchmark that stand for the box's own, built from Debian's
# source packages into OUT_DIR (reused when there):
#   OUT_DIR/busybox       a static BusyBox with wget alone, as the status probe runs it on the box
#                         (glibc: Debian has no musl for PowerPC);
#   OUT_DIR/musl-string.so musl's C string functions (memcpy, memcmp, strlen...), the code the
#                         box's musl runs since it has no PowerPC assembly of them, built for the 405.
# tools/bench-box/guest-tools.sh OUT_DIR
set -eu
out=$1
here=$(cd "$(dirname "$0")" && pwd)
cc=powerpc-linux-gnu-gcc
mkdir -p "$out"
out=$(cd "$out" && pwd)
jobs=${JOBS:-2}

# Unpacks Debian's source of package $1 into $source_dir and gives it an empty $build folder, $2.
unpack_into() {
    source_dir=$("$here/../cross/apt-source.sh" "$out/apt" "$1" "$out/sources")
    build="$out/$2"
    rm -rf "$build"
    mkdir -p "$build"
}

busybox() {
    [ -x "$out/busybox" ] && return
    unpack_into busybox busybox-build
    make -s -C "$source_dir" O="$build" allnoconfig > /dev/null
    # wget with credentials in the URL and a time-out, linked statically.
    for option in STATIC WGET FEATURE_WGET_AUTHENTICATION FEATURE_WGET_TIMEOUT; do
        sed -i "s/^# CONFIG_$option is not set/CONFIG_$option=y/" "$build/.config"
    done
    yes "" | make -s -C "$build" oldconfig > /dev/null
    nice -n 19 make -s -C "$build" -j"$jobs" CROSS_COMPILE=powerpc-linux-gnu- busybox > "$build/make.log" 2>&1 ||
        { tail -n 20 "$build/make.log" >&2; exit 1; }
    cp "$build/busybox" "$out/busybox"
}

# musl builds src/string with -O2; no builtins, and no loop turned into the call being defined.
musl_string() {
    [ -f "$out/musl-string.so" ] && return
    unpack_into musl musl-string-build
    objects=""
    for name in memchr memcmp memcpy memmove memset memrchr memmem strchr strchrnul strrchr strcmp \
        strncmp strcpy stpcpy strncpy stpncpy strcat strncat strlen strnlen strspn strcspn strpbrk strstr; do
        "$cc" -std=c99 -D_GNU_SOURCE -O2 -mcpu=405 -mno-mulhw -fPIC -ffreestanding -fno-builtin \
            -fno-tree-loop-distribute-patterns -w -include "$here/musl_string_glue.h" \
            -c "$source_dir/src/string/$name.c" -o "$build/$name.o"
        objects="$objects $build/$name.o"
    done
    # shellcheck disable=SC2086 # one word per object
    "$cc" -shared -nostdlib -o "$out/musl-string.so" $objects
}

busybox
musl_string
echo "$out"
