#!/usr/bin/env bash
# Builds the Debian package from the normal build (build/) and, with --install, installs it with
# apt-get (with sudo when not root), which also brings in the libraries it depends on.
#
#   scripts/package.sh [--install]
set -euo pipefail
cd "$(dirname "$0")/.."

install=0
case "${1:-}" in
    "") ;;
    --install) install=1 ;;
    *)
        echo "usage: $0 [--install]" >&2
        exit 2
        ;;
esac

./scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)"
rm -rf build/package
(cd build && cpack -G DEB -B "$PWD/package" >/dev/null)
deb=$(ls "$PWD"/build/package/korvane_*.deb)
echo "Package: $deb"
if [ "$install" = 1 ]; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "$deb"
fi
