#!/bin/sh
# Packs the box's build into an archive laid out like the receiver's file system, with the
# start hook, example files, the plug-in's descriptor and sources, and the INSTALL text.
#   tools/package/make-package.sh TARGET_BUILD HOST_BUILD
# TARGET_BUILD is the release build of tools/cross/build.sh; HOST_BUILD a host build folder,
# which writes the example settings file. Prints the archive's listing and sizes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd)
host_build=$2
files=$here/files

binary=$build/Tezo.stripped
[ -f "$binary" ] || { echo "package: $binary missing: make target first" >&2; exit 1; }
# Only the box's own build goes into the package: static, PowerPC, no FPU instructions needed.
readelf=$(sed -n 's/^CMAKE_READELF:FILEPATH=//p' "$build/CMakeCache.txt")
"$readelf" -h "$binary" | grep -q 'Machine:.*PowerPC$' || { echo "package: $binary is not for PowerPC" >&2; exit 1; }
if "$readelf" -l "$binary" | grep -q INTERP; then
    echo "package: $binary is not linked statically" >&2
    exit 1
fi

version=$(sed -n 's/^#define TEZO_VERSION "\(.*\)"$/\1/p' "$source_dir/daemon/version.h")
archive_name=tezo-$version-powerpc-405.tar.gz
out=$build/package
stage=$out/root
rm -rf "$out"
mkdir -p "$stage/var/bin" "$stage/var/etc" "$stage/var/tuxbox/config/Tezo" \
    "$stage/var/tuxbox/plugins" "$stage/var/share/Tezo"

install -m 755 "$binary" "$stage/var/bin/Tezo"
install -m 755 "$files/Tezo.init" "$stage/var/etc/Tezo.init"

cmake -S "$source_dir" -B "$host_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$host_build" --target tezo-default-conf > /dev/null
default_conf=$(find "$host_build" -type f -name tezo-default-conf -perm -u+x | head -n 1)
"$default_conf" > "$stage/var/tuxbox/config/Tezo/Tezo.conf"
install -m 644 "$files/Tezo.channels" "$files/Tezo.audio" "$stage/var/tuxbox/config/Tezo/"
install -m 644 "$files/TezoConf.cfg" "$stage/var/tuxbox/plugins/"

# The plug-in's sources: the plug-in and the parts of the worker's sources it shares.
plugin_source=$stage/var/share/Tezo/plugin-source
mkdir -p "$plugin_source/daemon" "$plugin_source/platform"
cp -R "$source_dir/plugin" "$plugin_source/"
rm -rf "$plugin_source/plugin/tests" "$plugin_source/plugin/CMakeLists.txt"
cp "$source_dir"/daemon/settings.* "$source_dir"/daemon/settings_layout.* \
    "$source_dir"/daemon/version.h "$plugin_source/daemon/"
cp "$source_dir"/platform/paths.* "$source_dir"/platform/log.* "$plugin_source/platform/"
install -m 644 "$files/Makefile.sdk" "$plugin_source/"
{
    cat "$files/README.plugin"
    for header in "$source_dir"/platform/enigma/*.h; do
        classes=$(sed -n 's/^\(class\|struct\) \([A-Za-z_][A-Za-z0-9_]*\)[^;]*$/\2/p' "$header" | sort -u | tr '\n' ' ')
        [ -n "$classes" ] && printf '    %-16s %s\n' "$(basename "$header")" "$classes"
    done
} > "$plugin_source/README.plugin"

sed -e "s/@VERSION@/$version/" -e "s/@ARCHIVE@/$archive_name/" "$files/INSTALL" > "$out/INSTALL"
install -m 644 "$out/INSTALL" "$stage/var/share/Tezo/INSTALL"

# Same content, same archive: fixed owners, order and times.
mtime=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 0)
tar -C "$stage" --owner=0 --group=0 --numeric-owner --sort=name --mtime="@$mtime" \
    -czf "$out/$archive_name" var
tar -tvzf "$out/$archive_name"
echo "package: $out/$archive_name ($(wc -c < "$out/$archive_name") bytes), $out/INSTALL"
echo "package: var/bin/Tezo stripped, static: $(wc -c < "$binary") bytes"
