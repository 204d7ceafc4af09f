#!/bin/sh
# Installs the Debian packages the project builds, tests and demonstrates with; does nothing
# when they are all present.
set -e
PACKAGES="build-essential cmake pkg-config googletest libgtest-dev libbenchmark-dev
  libfreetype-dev libzvbi-dev libdvbpsi-dev libcpp-httplib-dev libsigc++-2.0-dev libpng-dev
  zlib1g-dev fonts-dejavu-core wget python3 chromium clang-14 libclang-rt-14-dev"

missing=""
for p in $PACKAGES; do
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
