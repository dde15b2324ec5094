#!/usr/bin/env bash
# Tries the real program's USB path without hardware: the dual-channel bridge is emulated below
# libusb (umockdev), with the virtual console and the chosen cartridge behind it, and the desktop
# client or korvane-cli runs on it through the libftdi backend. The program folder is build/run-usb/,
# with the generated plugin set (the emulated console runs the virtual console's programs).
#
#   scripts/try-usb.sh [--paced] IMAGE.nes                 the desktop client
#   scripts/try-usb.sh [--paced] IMAGE.nes cli ARGS...     korvane-cli --usb ARGS...
#
# --paced makes the console send at the cost model's rate (100 000 bytes a second).
set -euo pipefail
cd "$(dirname "$0")/.."
paced=()
if [ "${1:-}" = "--paced" ]; then
    paced=(--paced)
    shift
fi
if [ $# -lt 1 ] || [ ! -f "$1" ]; then
    sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
image=$(realpath "$1")
shift
./scripts/deps.sh
cmake -S . -B build -DKORVANE_TESTS=ON >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target korvane korvane-cli plugin_set usbemu_host

dir=$PWD/build/run-usb
mkdir -p "$dir/Plugdone" "$dir/Parts" "$dir/Chars" "$dir/Saves" "$dir/Finished" "$dir/CRC" "$dir/NSF"
cp build/plugin_set/mappers.dat "$dir/mappers.dat"
cp build/plugin_set/Plugdone/*.bin "$dir/Plugdone/"
# The settings choose the USB device.
printf '[Virtual Console]\nEnabled=0\n' > "$dir/USB Korvane.ini"

host=(tests/usbemu/run_under_umockdev.sh build/tests/usbemu/usbemu_host --cartridge "$image" "${paced[@]}" --)
if [ "${1:-}" = "cli" ]; then
    shift
    exec "${host[@]}" "$PWD/build/korvane-cli" --usb --dir "$dir" "$@"
fi
cp build/korvane "$dir/korvane"
cd "$dir"
exec "../${host[0]}" "../${host[1]}" "${host[@]:2}" ./korvane
