#!/bin/sh
# Fetches and unpacks one Debian source package with a private apt state, so the machine's
# apt configuration is never touched: tools/cross/apt-source.sh STATE_DIR PACKAGE DEST_DIR
# Prints the unpacked source folder. Reuses an earlier unpack in DEST_DIR.
set -eu
state=$1 package=$2 dest=$3
mkdir -p "$state/parts" "$state/lists/partial" "$state/archives/partial" "$dest"
state=$(cd "$state" && pwd) dest=$(cd "$dest" && pwd)

existing=$(find "$dest" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | head -n 1)
if [ -n "$existing" ]; then
    echo "$existing"
    exit 0
fi

# The machine's binary sources, turned into source sources.
: > "$state/sources.list"
if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >> "$state/sources.list"
fi
for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >> "$state/sources.list"
done
rm -f "$state/parts/"*.sources
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -qi '^Types:.*\bdeb\b' "$f" || continue
    sed 's/^Types:.*/Types: deb-src/I' "$f" > "$state/parts/$(basename "$f")"
done

apt_private() {
    apt-get -q -o Dir::Etc::SourceList="$state/sources.list" \
        -o Dir::Etc::SourceParts="$state/parts" \
        -o Dir::State::Lists="$state/lists" \
        -o Dir::Cache="$state" -o Dir::Cache::archives="$state/archives" \
        -o Debug::NoLocking=true -o APT::Sandbox::User=root "$@"
}

# The lists are fetched once per state folder; delete the folder to refresh them.
[ -f "$state/lists/.fetched" ] || { apt_private update >&2 && touch "$state/lists/.fetched"; }
cd "$dest"
# A security update's sources are not always on the mirror; the release's then serve.
if ! apt_private source --download-only "$package" >&2; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "apt-source: $package: taking the sources of $codename itself" >&2
    apt_private source --download-only "$package/$codename" >&2
fi
dsc=$(ls -t "$dest"/"$package"_*.dsc | head -n 1)
dpkg-source --no-check -x "$dsc" >&2
find "$dest" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | head -n 1
