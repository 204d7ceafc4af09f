#!/bin/sh
# Cross-builds, static, the libraries that Tezo and its tests link on the receiver: FreeType
# from Debian's source package with Debian's patches (glyphs then come out exactly as the
# host's libfreetype draws them), zlib and libpng for the tests' golden pictures, and
# GoogleTest from Debian's googletest sources.
#   tools/cross/build-target-libs.sh TOOLCHAIN_FILE BUILD_DIR
# Installs into BUILD_DIR/prefix; the apt state for the source package stays in BUILD_DIR.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
toolchain=$(realpath "$1")
mkdir -p "$2"
build=$(cd "$2" && pwd)
prefix=$build/prefix
jobs=${JOBS:-2}
toolchain_dir=${TEZO_TOOLCHAIN_DIR:-}

recipe="$(cat "$toolchain" "$(dirname "$toolchain")/toolchain-target-common.cmake" | cksum) $toolchain_dir zlib libpng freetype-truetype-only googletest r4"
if [ -f "$prefix/.recipe" ] && [ "$(cat "$prefix/.recipe")" = "$recipe" ]; then
    exit 0
fi
rm -rf "$prefix" "$build/zlib" "$build/libpng" "$build/freetype" "$build/googletest"

run() { nice -n 19 "$@"; }
configure() {
    src=$1 dir=$2
    shift 2
    run cmake -S "$src" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DTEZO_TARGET_PREFIX="$prefix" ${toolchain_dir:+-DTEZO_TOOLCHAIN_DIR="$toolchain_dir"} "$@"
}

zlib_src=$("$here/apt-source.sh" "$build/apt" zlib "$build/src")
configure "$here/zlib" "$build/zlib" -DZLIB_SOURCE="$zlib_src"
run cmake --build "$build/zlib" -j"$jobs"
run cmake --install "$build/zlib"

png_src=$("$here/apt-source.sh" "$build/apt" libpng1.6 "$build/src")
configure "$png_src" "$build/libpng" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF
run cmake --build "$build/libpng" -j"$jobs"
run cmake --install "$build/libpng"

freetype_src=$("$here/apt-source.sh" "$build/apt" freetype "$build/src")
# The box reads TrueType files only: the TrueType driver with its tables, names, auto-hinter
# and the two rasterisers; the other font formats would only take room (about 300 kB).
modules=$freetype_src/include/freetype/config/ftmodule.h
grep -E 'autofit_module_class|tt_driver_class|psnames_module_class|sfnt_module_class|ft_smooth_renderer_class|ft_raster1_renderer_class' \
    "$modules" > "$modules.box"
mv "$modules.box" "$modules"
configure "$freetype_src" "$build/freetype" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# Without the system zlib FreeType compiles its own copy into the gzip reader, whose global
# symbols clash with libz.a; Tezo reads plain TrueType files, so no gzip reader at all.
sed -i 's|^#define FT_CONFIG_OPTION_USE_ZLIB$|/* #undef FT_CONFIG_OPTION_USE_ZLIB */|' \
    "$build/freetype/include/freetype/config/ftoption.h"
grep -q '#undef FT_CONFIG_OPTION_USE_ZLIB' "$build/freetype/include/freetype/config/ftoption.h"
run cmake --build "$build/freetype" -j"$jobs"
run cmake --install "$build/freetype"

configure /usr/src/googletest "$build/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
run cmake --build "$build/googletest" -j"$jobs"
run cmake --install "$build/googletest"

echo "$recipe" > "$prefix/.recipe"
