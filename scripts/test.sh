#!/usr/bin/env bash
# Builds Plumwick and runs every test once, in four build trees, each of which must compile
# without a single warning:
#   build        the normal build at full optimisation with line tables (-O3 -g1, the
#                hardening of a plain configure), for the warnings and faults only the optimiser
#                brings out: the whole suite, the benchmarks built, and each window, compositor
#                and package test (labels "window" and "package");
#   build-debug  plumwick-sim unoptimised, which must play the long game to the same bytes;
#   build-fuzz   the libFuzzer programs (clang), each run ten seconds from the committed seeds, and
#                the long game again from this compiler;
#   build-asan   the suite under AddressSanitizer and UndefinedBehaviorSanitizer at -O1 (the
#                sanitizers' advised level, half the compile time of -O2), but for the
#                window and package tests, of which it runs the ones chosen below.
# The normal tree compiles each file alone, as everyday builds do; the other trees build the
# libraries as unity builds (PLUMWICK_UNITY_BUILD), a few files at a time, which takes far less
# time for a tree built once.
# Quiet on success apart from the test summaries and one line per tree; a failing build shows
# its log. Compilers are not wrapped: a launcher such as ccache is used only when the caller
# gives it (CMAKE_CXX_COMPILER_LAUNCHER in the environment).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test

# The sources keep .clang-format's layout: a file that differs fails the run before anything is
# built, and is named (scripts/check_format.sh --fix formats it).
scripts/check_format.sh

jobs=$(nproc 2>/dev/null || echo 2)

# The window tests that the sanitizer build runs too: those whose code no other test reaches
# under the sanitizers. One line each, with the reason.
asan_window_tests=(
  app_survive   # every way the program ends: display or compositor lost, signals, error box
  app_wayland   # the Wayland connection and the frames in the program's shared-memory buffers
)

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
# Debug information in the test trees is line tables only (-g1): enough for every backtrace a
# failing test, a sanitizer or gdb prints, at half the compile time of full -g beside the
# sanitizers.
lines=-g1
run_tests() {
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 "$@"
}
# Says how long a tree took, configure, build and tests together.
tree_started=$SECONDS
tree_done() {
  echo "test.sh: $1 done in $((SECONDS - tree_started)) s"
  tree_started=$SECONDS
}

# Tests and benchmarks are asked for by name: play.sh configures the same tree without them.
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMWICK_BUILD_TESTS=ON \
  -DPLUMWICK_BUILD_BENCH=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O3 $lines -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O3 $lines -DNDEBUG"
build build
run_tests build
tree_done build

configure build-debug -DCMAKE_BUILD_TYPE=Debug -DPLUMWICK_BUILD_APP=OFF -DPLUMWICK_BUILD_BENCH=OFF \
  -DPLUMWICK_UNITY_BUILD=ON
build build-debug plumwick-sim
run_tests build-debug -L determinism
tree_done build-debug

CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMWICK_FUZZ=ON \
  -DPLUMWICK_BUILD_APP=OFF -DPLUMWICK_BUILD_BENCH=OFF -DPLUMWICK_FUZZ_SECONDS=10 \
  -DPLUMWICK_UNITY_BUILD=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $lines -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 $lines -DNDEBUG"
build build-fuzz fuzz_programs plumwick-sim
run_tests build-fuzz -L 'fuzz|determinism'
tree_done build-fuzz

configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMWICK_SANITIZE=ON \
  -DPLUMWICK_BUILD_BENCH=OFF -DPLUMWICK_UNITY_BUILD=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 $lines -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 $lines -DNDEBUG"
build build-asan
# The suite first, then the chosen window tests on their own: beside the suite's sanitized
# programs a program under the sanitizers has been seen to take longer than the window test
# allows it to end after a signal.
run_tests build-asan -LE 'window|package'
chosen=$(IFS='|'; echo "${asan_window_tests[*]}")
run_tests build-asan -R "^($chosen)\$"
tree_done build-asan
