#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, runs every test headlessly.
# The build is optimised (-O2): some warnings (array bounds, overlapping copies) and some
# behaviour (cloned functions in call stacks) show only then. Line tables (-g1) are enough
# for the sanitizers' reports and compile about as fast as -O1 with full debug information.
# The benchmarks are not built here: timing code under the sanitizers measures
# nothing, and building them here cost a tenth of the run. Clang's build below
# compiles them, unoptimised and without the sanitizers.
# Every step prints its wall time and its processor time (user and system
# seconds of every process it started), and the whole run's at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build/ci}"

times_file="$(mktemp)"
trap 'rm -f "$times_file"' EXIT
# Sets the variables named $1 and $2 to the user and system seconds of the
# children this shell has waited for, and of theirs (`times`' second line).
# `times` runs in this shell: a subshell would count only its own children.
children_cpu() {
  times >"$times_file"
  local cpu
  cpu="$(awk 'NR == 2 {
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); c[i] = p[1] * 60 + p[2] }
    printf "%.2f %.2f", c[1], c[2] }' "$times_file")"
  read -r "$1" "$2" <<<"$cpu"
}
# report <label> <start second> <start user> <start system>
report() {
  local user system
  children_cpu user system
  awk -v what="$1" -v w=$((SECONDS - $2)) -v du="$user" -v ds="$system" \
      -v u0="$3" -v s0="$4" 'BEGIN {
    u = du - u0; s = ds - s0
    printf "test: %s in %d s wall, %.0f CPU-s (user %.0f, system %.0f)\n", what, w, u + s, u, s }'
}
step_begin() {
  step_start=$SECONDS
  children_cpu step_user step_system
}
step_end() { report "$1" "$step_start" "$step_user" "$step_system"; }
run_start=$SECONDS
children_cpu run_user run_system

step_begin
bash "$root/scripts/install-deps.sh"
step_end "installed what was missing"
jobs="$(nproc)"

step_begin
echo "test: configuring in $build"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="" -DCMAKE_C_FLAGS="" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O2 -g1" -DCMAKE_C_FLAGS_DEBUG="-O2 -g1" \
  -DVELMORA_SANITIZE=ON -DVELMORA_WERROR=ON -DVELMORA_BENCH=OFF -DVELMORA_TESTS=ON
step_end "configured"

step_begin
echo "test: building with $jobs jobs"
cmake --build "$build" -j "$jobs"
step_end "built"

step_begin
echo "test: running the tests"
status=0
# One test more than processors: the real-window and real-time tests (the
# live replay, the window tests, the screenshots) wait on the clock and the
# display most of their time, and their processor would stand idle.
(cd "$build" && ctest --output-on-failure -j "$((jobs + 1))" --timeout 900) || status=$?
step_end "ran the tests"

# Every library and program, the libFuzzer targets, the test programs and
# the benchmarks among them, is compiled with clang too (a construct it does
# not accept, or a warning only it gives, shows at once); nothing of it runs
# here, and running the fuzz targets is a developer's task. Without the
# game's data, which the first build made: no test is registered to run.
# Unoptimised: clang's warnings come from its front end, and -O0 takes a third less time.
# The libraries' files sixteen to a unit: parsing the same headers again was
# two thirds of this step (see project_library_units); a file that does not
# include what it uses shows in the optimised build, which compiles each alone.
# The test programs' files are only checked (VELMORA_TEST_SYNTAX_ONLY): the
# build above compiles, links and runs them. The libraries are not instrumented
# for fuzzing (VELMORA_FUZZ_INSTRUMENT): the fuzz targets are built, not run.
fuzz_build="${FUZZ_BUILD_DIR:-$root/build/ci-fuzz}"
step_begin
echo "test: configuring clang's build in $fuzz_build"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="" -DCMAKE_C_FLAGS="" \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0" -DCMAKE_C_FLAGS_DEBUG="-O0" \
  -DVELMORA_FUZZ=ON -DVELMORA_WERROR=ON -DVELMORA_BENCH=ON -DVELMORA_TESTS=ON -DVELMORA_DATA=OFF \
  -DVELMORA_UNITY=ON -DVELMORA_UNITY_BATCH=16 -DVELMORA_TEST_SYNTAX_ONLY=ON \
  -DVELMORA_FUZZ_INSTRUMENT=OFF
step_end "configured clang's build"

step_begin
echo "test: building every library, program and benchmark with clang and checking the tests, $jobs jobs"
cmake --build "$fuzz_build" -j "$jobs"
step_end "built with clang"

report "the whole run" "$run_start" "$run_user" "$run_system"
exit "$status"
