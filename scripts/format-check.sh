#!/usr/bin/env bash
# Checks that the C++ files follow .clang-format: those a change touches (the files that differ
# from REF, e.g. `scripts/format-check.sh origin/main`), or every tracked one without REF.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh clang-format

if [ $# -gt 0 ]; then
    mapfile -t files < <(git diff --name-only --diff-filter=d "$1" -- '*.cpp' '*.h')
else
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
[ ${#files[@]} -eq 0 ] && exit 0
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Not formatted as .clang-format asks; run: clang-format -i <file>" >&2
    exit 1
fi
