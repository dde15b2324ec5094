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
cp build/plugin_set/mappers.dat run/mappers.dat
cp build/plugin_set/Plugdone/*.bin run/Plugdone/
cp build/plugin_set/demo.nes run/demo.nes
if [ ! -f "run/USB Korvane.ini" ]; then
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
