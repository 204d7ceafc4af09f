#!/bin/sh
# Installs the Debian packages named in list files (one a line, # comments; tools/packages.txt
# when none is given); does nothing when they are all present.
#   tools/install-deps.sh [LIST_FILE ...]
set -e
[ $# -gt 0 ] || set -- "$(dirname "$0")/packages.txt"
packages=$(sed 's/#.*//' "$@")

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "install-deps: installing$missing"
if [ "$(id -u)" != 0 ]; then
    echo "install-deps: run as root (or install these packages):$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends $missing
