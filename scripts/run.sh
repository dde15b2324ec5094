#!/usr/bin/env bash
# Builds the client, prepares a program folder in ./run and starts the client there. Unless that
# folder's settings say otherwise, the client runs on the built-in virtual console.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target korvane

mkdir -p run/Plugdone run/Parts run/Finished run/CRC run/NSF
cp build/korvane run/korvane
cp resources/mappers.dat run/mappers.dat
if [ ! -f "run/USB Korvane.ini" ]; then
    cat > "run/USB Korvane.ini" <<'INI'
[Virtual Console]
; 1: the built-in virtual console; 0: the USB device
Enabled=1
BiosVersion=4
INI
fi
cd run
exec ./korvane
