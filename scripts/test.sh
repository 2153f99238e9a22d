#!/usr/bin/env bash
# Builds everything and runs every test: the normal build (unit and
# end-to-end tests), then an AddressSanitizer + UndefinedBehaviorSanitizer
# build of the unit tests with brief fuzz runs. Non-zero exit on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKY_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L 'unit|fuzz' --output-on-failure -j "$jobs" --timeout 600
echo "All tests passed."
