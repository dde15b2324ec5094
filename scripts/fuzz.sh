#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang's libFuzzer in build-fuzz/ and runs each for the
# given seconds (default 5) on a scratch copy of its seed corpus, so the seeds are never changed.
# Fails when any target finds a crash, a sanitizer error, a broken property, a leak or an input
# that runs longer than the time-out; the input is kept in build-fuzz/fuzz/artifacts/.
#
#   scripts/fuzz.sh [seconds] [target...]      targets: catalogue ini split_nes ... (default all)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-5}
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "usage: $0 [seconds] [target...]" >&2
    exit 2
fi

./scripts/deps.sh
# clang, the compiler-rt libraries with the libFuzzer runtime (only recommended by clang-14, so not
# installed with --no-install-recommends) and llvm-symbolizer for readable stacks in the reports.
packages=(clang libclang-rt-14-dev llvm)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

symbolizer=$(command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DKORVANE_FUZZ=ON -DKORVANE_SANITIZE=ON \
    -DKORVANE_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(catalogue ini split_nes split_unif plugin cartridge disasm dump_stream dumpdb vorpex
        tallisk loader_result gar_download nsf regdump vrc7_instruments slot_save)
fi

out="$build/fuzz"
mkdir -p "$out/artifacts" "$out/logs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=()
for t in "${targets[@]}"; do
    if [ ! -x "$out/fuzz_$t" ]; then
        echo "no fuzz target '$t'" >&2
        exit 2
    fi
    mkdir -p "$scratch/$t"
    cp -R "$out/corpus/$t/." "$scratch/$t/"
    # The longest input: room beyond the largest seed (libFuzzer grows towards it).
    case "$t" in
        split_nes | cartridge | tallisk | vorpex) max_len=32768 ;;
        dump_stream | gar_download | loader_result) max_len=8192 ;;
        slot_save) max_len=400000 ;;
        *) max_len=4096 ;;
    esac
    log="$out/logs/$t.log"
    echo "== fuzz_$t (${seconds}s)"
    # A single input that runs for a minute counts as a hang.
    if "$out/fuzz_$t" -max_total_time="$seconds" -max_len="$max_len" -timeout=60 \
        -print_final_stats=1 -artifact_prefix="$out/artifacts/$t-" "$scratch/$t" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units' "$log" || true
    else
        failed+=("$t")
        echo "fuzz_$t FAILED; the log is $log:"
        problem='==[0-9]+==ERROR|broken property|deadly signal|ERROR: libFuzzer'
        if grep -qE "$problem" "$log"; then
            grep -E -A40 "$problem" "$log" | head -n 80 || true
        else
            tail -n 40 "$log"
        fi
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found problems in: ${failed[*]} (inputs in $out/artifacts/)"
    exit 1
fi
echo "Fuzzing: no problem found in ${targets[*]}."
