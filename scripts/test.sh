#!/usr/bin/env bash
# Builds Plumwick and runs every test, in five build trees, each of which must compile without
# a single warning:
#   build          the normal build and the whole suite (memcheck run included);
#   build-release  the whole suite and the benchmarks again at full optimisation, for the
#                  warnings and faults only the optimiser brings out;
#   build-debug    plumwick-sim unoptimised, which must play the long game to the same bytes;
#   build-fuzz     the libFuzzer programs (clang), each run briefly from the committed seeds,
#                  and the long game again from this compiler;
#   build-asan     the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
# Quiet on success apart from the test summaries; a failing build shows its log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test

jobs=$(nproc 2>/dev/null || echo 2)

# Leaks inside third-party libraries' caches are suppressed, each for a stated reason; any
# other leak, and any undefined behaviour, fails its test.
export LSAN_OPTIONS="suppressions=$PWD/tests/hardening/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# configure DIR [CMAKE ARGS...]: warnings are errors in every tree.
configure() {
  local dir=$1; shift
  mkdir -p "$dir"
  cmake -S . -B "$dir" -DPLUMWICK_WERROR=ON "$@" >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log"; exit 1; }
}
# build DIR [TARGETS...]
build() {
  local dir=$1; shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$dir" -j "$jobs" "${targets[@]}" >"$dir/build.log" 2>&1 ||
    { tail -n 200 "$dir/build.log"; exit 1; }
}
run_tests() {
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 "$@"
}

# Tests and benchmarks are asked for by name: play.sh configures the same tree without them.
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMWICK_BUILD_TESTS=ON \
  -DPLUMWICK_BUILD_BENCH=ON
build build
run_tests build

configure build-release -DCMAKE_BUILD_TYPE=Release
build build-release
run_tests build-release

configure build-debug -DCMAKE_BUILD_TYPE=Debug -DPLUMWICK_BUILD_APP=OFF -DPLUMWICK_BUILD_BENCH=OFF
build build-debug plumwick-sim
run_tests build-debug -L determinism

CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMWICK_FUZZ=ON \
  -DPLUMWICK_BUILD_APP=OFF -DPLUMWICK_BUILD_BENCH=OFF
build build-fuzz fuzz_programs plumwick-sim
run_tests build-fuzz -L 'fuzz|determinism'

configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMWICK_SANITIZE=ON \
  -DPLUMWICK_BUILD_BENCH=OFF
build build-asan
run_tests build-asan
