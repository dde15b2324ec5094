#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang's libFuzzer in build-fuzz/ and runs each for the
# given seconds (default 5) on a scratch copy of its seed corpus, so the seeds are never changed.
# Fails when any target finds a crash, a sanitizer error, a broken property, a leak or an input
# that runs longer than the time-out; the input is kept in build-fuzz/fuzz/artifacts/.
#
#   scripts/fuzz.sh [seconds] [target...]      (default: every target of fuzz/CMakeLists.txt)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-5}
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "usage: $0 [seconds] [target...]" >&2
    exit 2
fi

# With clang, the compiler-rt libraries with the libFuzzer runtime (only recommended by clang-14,
# so not installed with --no-install-recommends) and llvm-symbolizer for readable stacks.
./scripts/deps.sh clang libclang-rt-14-dev llvm

symbolizer=$(command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DKORVANE_FUZZ=ON -DKORVANE_SANITIZE=ON \
    -DKORVANE_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target fuzz_all

# The targets and their longest inputs, as the fuzz build lists them.
declare -A max_len=()
all=()
while read -r name length; do
    all+=("$name")
    max_len[$name]=$length
done <"$build/fuzz/targets.txt"
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

out="$build/fuzz"
mkdir -p "$out/artifacts" "$out/logs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=()
for t in "${targets[@]}"; do
    if [ -z "${max_len[$t]:-}" ] || [ ! -x "$out/fuzz_$t" ]; then
        echo "no fuzz target '$t'" >&2
        exit 2
    fi
    mkdir -p "$scratch/$t"
    cp -R "$out/corpus/$t/." "$scratch/$t/"
    log="$out/logs/$t.log"
    echo "== fuzz_$t (${seconds}s)"
    # A single input that runs for a minute counts as a hang.
    if "$out/fuzz_$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=60 \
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
