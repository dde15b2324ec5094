#!/usr/bin/env bash
# Builds the client, prepares a program folder in ./run and starts the client there. Unless that
# folder's settings say otherwise, the client runs on the built-in virtual console with the demo
# cartridge.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target korvane plugin_set

mkdir -p run/Plugdone run/Parts run/Finished run/CRC run/NSF
cp build/korvane run/korvane

# The generated plugin set serves only the virtual console: once the settings choose the USB
# device, run/ holds the device's own mappers.dat and plugins, which are never overwritten.
ini="run/USB Korvane.ini"
uses_virtual_console() {
    [ ! -f "$ini" ] && return 0
    tr -d '\r' < "$ini" | awk '
        /^[[:space:]]*\[/ { section = tolower($0); gsub(/[[:space:]]/, "", section) }
        section == "[virtualconsole]" && tolower($0) ~ /^[[:space:]]*enabled[[:space:]]*=[[:space:]]*1/ { on = 1 }
        END { exit on ? 0 : 1 }'
}
if uses_virtual_console; then
    cp build/plugin_set/mappers.dat run/mappers.dat
    cp build/plugin_set/Plugdone/*.bin run/Plugdone/
    cp build/plugin_set/demo.nes run/demo.nes
fi
if [ ! -f "$ini" ]; then
    cat > "run/USB Korvane.ini" <<'INI'
[Virtual Console]
; 1: the built-in virtual console; 0: the USB device
Enabled=1
Cartridge=demo.nes
BiosVersion=4
INI
fi
cd run
exec ./korvane
