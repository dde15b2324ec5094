#!/usr/bin/env bash
# The Debian package end to end:
#   check_package.sh BUILD_DIR CPACK GUI_HELPER
# makes the package from the build, validates it (lintian, desktop-file-validate, appstreamcli),
# unpacks it into an empty folder and runs it there for a user whose home folder is empty:
# korvane-cli (a dump of the demo cartridge on the virtual console, Make .NES, verify), then the
# desktop client once under a private X server, closed by its close box. Every file the runs make
# must be in the user's folders, none in the unpacked package. The folder of a failed check is
# kept for a look.
set -euo pipefail
build=$1
cpack=$2
gui=$3

work=$(mktemp -d /tmp/korvane-package-XXXXXX)
ok=0
finish() {
    if [ "$ok" = 1 ]; then rm -rf "$work"; else echo "check_package: kept $work" >&2; fi
}
trap finish EXIT
fail() {
    echo "check_package: $*" >&2
    exit 1
}
step() { echo "== $*"; }

step "package"
(cd "$build" && "$cpack" -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/cpack/korvane_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libftdi1-2 libpugixml1v5; do
    [[ $depends == *"$lib "* ]] || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = mame-data ] || fail "mame-data is not recommended"

step "lintian"
# Warnings count as failures: each one is fixed, not waved through. Lintian also reads the manual
# pages through man for troff errors.
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
    cat "$work/lintian.log"
    fail "lintian found errors or warnings"
fi

root="$work/root"
home="$work/home"
cwd="$work/cwd"
mkdir -p "$root" "$home" "$cwd"
dpkg-deb -x "$deb" "$root"

step "desktop entry and metadata"
desktop-file-validate "$root/usr/share/applications/org.korvane.Korvane.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.korvane.Korvane.metainfo.xml"

step "where the package puts its files"
for f in usr/bin/korvane usr/bin/korvane-cli usr/share/korvane/mappers.dat \
    usr/share/korvane/demo.nes usr/share/korvane/Plugdone/dump_nrom.bin \
    usr/share/icons/hicolor/scalable/apps/org.korvane.Korvane.svg \
    usr/share/man/man1/korvane.1.gz usr/share/man/man1/korvane-cli.1.gz \
    usr/share/bash-completion/completions/korvane-cli usr/lib/udev/rules.d/60-usb-korvane.rules \
    usr/share/doc/korvane/copyright; do
    [ -f "$root/$f" ] || fail "the package has no $f"
done
for size in 16 32 48 128 256; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/org.korvane.Korvane.png"
    file "$png" | grep -q "PNG image data, $size x $size" || fail "no ${size}x${size} icon: $png"
done
grep -q 'TAG+="uaccess"' "$root/usr/lib/udev/rules.d/60-usb-korvane.rules" ||
    fail "the udev rule does not give the seat's user the bridge"
# The completion offers the commands and a command's options as the unpacked program lists them.
complete_words() {
    bash -c 'source /usr/share/bash-completion/bash_completion
        source "$1/usr/share/bash-completion/completions/korvane-cli"
        shift
        COMP_WORDS=(korvane-cli "$@"); COMP_CWORD=$#
        COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}
        _korvane_cli "$0" "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
        echo "${COMPREPLY[*]}"' "$root/usr/bin/korvane-cli" "$root" "$@"
}
[ "$(complete_words ma)" = "make-nes make-unif" ] || fail "completion of ma: $(complete_words ma)"
[ "$(complete_words dump --pl)" = "--plugin --plugin-file" ] ||
    fail "completion of dump --pl: $(complete_words dump --pl)"
# What lies in a folder, with each file's size and time of change: whatever writes there shows.
listing() { (cd "$1" && find . -printf '%y %p %s %T@\n' | sort); }
listing "$root" >"$work/root.before"

# The user: an empty home folder, none of the XDG folders set; the commands run in an empty folder.
as_user() { (cd "$cwd" && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME \
    HOME="$home" "$@" </dev/null); }
cli="$root/usr/bin/korvane-cli"
own="$home/USB Korvane"

step "korvane-cli dump on a first start"
out=$(as_user "$cli" dump --plugin NES-NROM --name demo 2>&1) || { echo "$out"; fail "dump failed"; }
echo "$out" | grep -q "virtual console with the demo cartridge" ||
    { echo "$out"; fail "the first start did not say that it uses the virtual console"; }
echo "$out" | grep -qx "Wrote $own/Finished/demo.nes" || { echo "$out"; fail "no dump in $own"; }
cmp <(tail -c +17 "$own/Finished/demo.nes") <(tail -c +17 "$root/usr/share/korvane/demo.nes") ||
    fail "the dump differs from the demo cartridge"

step "korvane-cli info: the first start is told once"
out=$(as_user "$cli" info 2>&1) || { echo "$out"; fail "info failed"; }
if echo "$out" | grep -q "first start"; then echo "$out"; fail "the first start was told again"; fi

step "korvane-cli make-nes and verify"
prg=$(($(od -An -tu1 -j4 -N1 "$own/Finished/demo.nes") * 16384))
tail -c +17 "$own/Finished/demo.nes" | head -c "$prg" >"$cwd/game.prg"
tail -c +$((17 + prg)) "$own/Finished/demo.nes" >"$cwd/game.chr"
out=$(as_user "$cli" make-nes game.prg --mapper 0 --vertical 2>&1) ||
    { echo "$out"; fail "make-nes failed"; }
echo "$out" | grep -qx "Wrote $cwd/game.nes" || { echo "$out"; fail "make-nes wrote no game.nes"; }
cmp "$cwd/game.nes" "$own/Finished/demo.nes" || fail "make-nes made another image than the dump"
database=/usr/share/games/mame/hash/nes.xml
set +e
out=$(as_user "$cli" verify "$own/Finished/demo.nes" 2>&1)
code=$?
set -e
if [ -f "$database" ]; then
    echo "$out" | grep -q "Not in the dump database" || { echo "$out"; fail "verify: $code"; }
fi

step "where korvane-cli's files went"
expected=(".config/korvane/USB Korvane.ini" "USB Korvane/Finished/demo.nes")
[ -f "$database" ] && expected+=(".cache/korvane/dumpdb.cache")
got=$(cd "$home" && find . -type f | sed 's|^\./||' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
[ "$got" = "$want" ] || fail "files in the home folder: $got; expected: $want"
for sub in Parts Finished CRC NSF; do [ -d "$own/$sub" ] || fail "no output folder $own/$sub"; done
[ "$(cd "$cwd" && ls | sort | tr '\n' ' ')" = "game.chr game.nes game.prg " ] ||
    fail "files in the working folder: $(ls "$cwd")"
listing "$root" | diff "$work/root.before" - || fail "korvane-cli wrote into the package's folders"

step "the desktop client's first start under X"
desktop_home="$work/desktop-home"
mkdir -p "$desktop_home" "$work/x"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME \
    "$gui" "$root/usr/bin/korvane" "$desktop_home" "$work/x" ||
    { cat "$work/x/korvane.log" >&2 || true; fail "the desktop client's first start failed"; }
ini="$desktop_home/.config/korvane/USB Korvane.ini"
[ -f "$ini" ] || fail "the desktop client wrote no settings to $ini"
grep -q '^\[USB Korvane\]' "$ini" || fail "the settings were not written at the end: $(cat "$ini")"
grep -q '^Enabled=1' "$ini" || fail "the first start did not choose the virtual console"
# Only the settings: no output folder is made until a command needs one, and no settings file
# lies in the package, the working folder or the X session's folder.
made=$(cd "$desktop_home" && find . -mindepth 1 ! -type d | sed 's|^\./||')
[ "$made" = ".config/korvane/USB Korvane.ini" ] || fail "the desktop client made: $made"
[ ! -e "$desktop_home/USB Korvane" ] || fail "the desktop client made $desktop_home/USB Korvane"
others=$(find "$root" "$cwd" "$work/x" -name '*.ini')
[ -z "$others" ] || fail "settings written elsewhere too: $others"
listing "$root" | diff "$work/root.before" - || fail "the desktop client wrote into the package"

ok=1
echo "check_package: the package installs, validates and runs from an empty home folder"
