#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, runs every test headlessly.
# The build is optimised (-O2): some warnings (array bounds, overlapping copies) and some
# behaviour (cloned functions in call stacks) show only then. Line tables (-g1) are enough
# for the sanitizers' reports and compile about as fast as -O1 with full debug information.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build/ci}"
bash "$root/scripts/install-deps.sh"
jobs="$(nproc)"
echo "test: configuring in $build"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="" -DCMAKE_C_FLAGS="" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O2 -g1" -DCMAKE_C_FLAGS_DEBUG="-O2 -g1" \
  -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON -DVELMORA_BENCH=ON -DVELMORA_TESTS=ON
echo "test: building with $jobs jobs"
cmake --build "$build" -j "$jobs"
echo "test: running the tests"
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900) || status=$?
# The libFuzzer targets need clang; they are only built here (a compile error
# or a GCC-only construct shows at once), running them is a developer's task.
fuzz_build="${FUZZ_BUILD_DIR:-$root/build/ci-fuzz}"
echo "test: configuring the fuzz targets with clang in $fuzz_build"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="" -DCMAKE_C_FLAGS="" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
  -DVELMORA_FUZZ=ON -DVELMORA_WERROR=ON -DVELMORA_BENCH=OFF -DVELMORA_TESTS=OFF
echo "test: building the fuzz targets with $jobs jobs"
cmake --build "$fuzz_build" --target fuzzers -j "$jobs"
exit "$status"
