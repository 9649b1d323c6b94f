#!/usr/bin/env bash
# Builds and runs every test: the release build (warnings are errors), then the
# AddressSanitizer + UndefinedBehaviorSanitizer build, then the frame-decoder fuzzer for a
# bounded time. Exits non-zero on the first failure.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs=$(nproc)

cmake --preset release
cmake --build --preset release -j "$jobs"
ctest --preset release

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan

bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
