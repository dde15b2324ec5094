#!/usr/bin/env bash
# Builds the client, prepares a program folder in ./run and starts the client there. Unless that
# folder's settings say otherwise, the client runs on the built-in virtual console with the demo
# cartridge.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target korvane korvane-cli plugin_set

mkdir -p run/Plugdone run/Parts run/Finished run/CRC run/NSF
cp build/korvane run/korvane
cp build/korvane-cli run/korvane-cli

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
# Without a display the desktop client cannot start: say so, and how to work from the terminal.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cli="$PWD/run/korvane-cli"
    cat >&2 <<TEXT
run.sh: no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the desktop client cannot start.
Every command is also available from the terminal with korvane-cli, for example:
  $cli --help
  $cli plugins
  $cli dump --virtual --cartridge $PWD/run/demo.nes --plugin NES-NROM --name demo
The last one dumps the demo cartridge from the virtual console into $PWD/run/Finished/demo.nes.
TEXT
    exit 2
fi
cd run
exec ./korvane
