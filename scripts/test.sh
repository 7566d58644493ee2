#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, runs every test headlessly.
# The build is optimised (-O2): some warnings (array bounds, overlapping copies) and some
# behaviour (cloned functions in call stacks) show only then. Line tables (-g1) are enough
# for the sanitizers' reports and compile about as fast as -O1 with full debug information.
# The benchmarks are not built here: timing code under the sanitizers measures
# nothing, and building them here cost a tenth of the run. Clang's build below
# compiles them, unoptimised and without the sanitizers.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build/ci}"
start=$SECONDS
bash "$root/scripts/install-deps.sh"
echo "test: installed what was missing in $((SECONDS - start)) s"
jobs="$(nproc)"
echo "test: configuring in $build"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="" -DCMAKE_C_FLAGS="" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O2 -g1" -DCMAKE_C_FLAGS_DEBUG="-O2 -g1" \
  -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON -DVELMORA_BENCH=OFF -DVELMORA_TESTS=ON
echo "test: building with $jobs jobs"
start=$SECONDS
cmake --build "$build" -j "$jobs"
echo "test: built in $((SECONDS - start)) s"
echo "test: running the tests"
start=$SECONDS
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900) || status=$?
echo "test: ran the tests in $((SECONDS - start)) s"
# Every library and program, the libFuzzer targets, the test programs and
# the benchmarks among them, is built with clang too (a construct it does not
# accept, or a warning only it gives, shows at once); nothing of it runs
# here, and running the fuzz targets is a developer's task. Without the
# game's data, which the first build made: the tests are compiled, none is
# registered to run.
# Unoptimised: clang's warnings come from its front end, and -O0 takes a third less time.
# The libraries' files sixteen to a unit: parsing the same headers again was
# two thirds of this step (see project_library_units); a file that does not
# include what it uses shows in the optimised build, which compiles each alone.
fuzz_build="${FUZZ_BUILD_DIR:-$root/build/ci-fuzz}"
echo "test: configuring clang's build in $fuzz_build"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="" -DCMAKE_C_FLAGS="" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0" -DCMAKE_C_FLAGS_DEBUG="-O0" \
  -DVELMORA_FUZZ=ON -DVELMORA_WERROR=ON -DVELMORA_BENCH=ON -DVELMORA_TESTS=ON -DVELMORA_DATA=OFF \
  -DVELMORA_UNITY=ON -DVELMORA_UNITY_BATCH=16
echo "test: building every library, program, test and benchmark with clang, $jobs jobs"
start=$SECONDS
cmake --build "$fuzz_build" -j "$jobs"
echo "test: built with clang in $((SECONDS - start)) s"
exit "$status"
