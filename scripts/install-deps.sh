#!/bin/sh
# Installs the Debian packages Rutvale needs, when any is missing: with no
# argument what building and running the game take; with "--test" also the
# test tools (GoogleTest, clang and its sanitizer runtime, a virtual X
# server, xdotool, clang-format, the package validators, pgrep). Safe to run again:
# packages already present are left alone.
set -eu

packages="build-essential cmake pkg-config
libode-dev libpng-dev zlib1g-dev nettle-dev libgmp-dev libsdl2-dev
libgl-dev libgl1-mesa-dri libdw-dev
libfreetype-dev fonts-dejavu-core gettext
libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libcurl4-openssl-dev"

case "${1:-}" in
--test)
    packages="$packages
libgtest-dev libgmock-dev
xvfb xauth xdotool x11-apps clang-format
clang libclang-rt-14-dev
python3 dpkg-dev file procps curl
appstream desktop-file-utils lintian"
    ;;
"") ;;
*)
    echo "usage: $0 [--test]" >&2
    exit 2
    ;;
esac

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing
