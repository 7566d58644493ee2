#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, runs every test headlessly.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build/ci}"
bash "$root/scripts/install-deps.sh"
jobs="$(nproc)"
echo "test: configuring in $build"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g" -DCMAKE_C_FLAGS="-O1 -g" \
  -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON -DVELMORA_BENCH=ON -DVELMORA_TESTS=ON
echo "test: building with $jobs jobs"
cmake --build "$build" -j "$jobs"
echo "test: running the tests"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 900
