#!/bin/sh
# Installs the Debian packages named in a list file (one a line, # comments); does nothing
# when they are all present.   tools/cross/install-deps.sh LIST_FILE
set -e
packages=$(sed 's/#.*//' "$1")
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "cross install-deps: installing$missing"
if [ "$(id -u)" != 0 ]; then
    echo "cross install-deps: run as root (or install these packages):$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends $missing
