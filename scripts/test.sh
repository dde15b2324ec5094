#!/usr/bin/env bash
# Builds everything and runs the whole test suite twice: in a normal build and under
# AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
for variant in build build-asan; do
    sanitize=OFF
    [ "$variant" = build-asan ] && sanitize=ON
    cmake -S . -B "$variant" -DKORVANE_SANITIZE=$sanitize -DKORVANE_TESTS=ON >/dev/null
    cmake --build "$variant" -j"$jobs"
    echo "== tests ($variant)"
    (cd "$variant" && ctest -j"$jobs" --output-on-failure --no-tests=error)
done
