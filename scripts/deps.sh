#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and any further packages named as
# arguments (scripts/fuzz.sh adds clang), when any is missing.
set -euo pipefail

packages=(g++ make cmake pkg-config qt6-base-dev libftdi1-dev libgtest-dev libgmock-dev
          zlib1g-dev nettle-dev libbenchmark-dev fonts-dejavu-core
          # the window-system input tests: an X server, a window manager, XTest
          xvfb openbox libxtst-dev
          # dump verification: the XML reader and the software list of NES cartridges
          libpugixml-dev mame-data
          # the USB bridge emulated below libusb for the backend's tests
          umockdev libumockdev-dev
          # the package: its dependencies from the linked libraries, the icon's bitmaps, and the
          # checks of the package, its menu entry and its metadata
          dpkg-dev file librsvg2-bin lintian desktop-file-utils appstream bash-completion
          "$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
