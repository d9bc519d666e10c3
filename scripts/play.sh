#!/usr/bin/env bash
# Builds Plumwick and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh play
# Only the game: a player needs neither the tests' nor the benchmarks' libraries, and a warning
# from a newer compiler must not stop the build. Each option is given, since test.sh configures
# the same tree the other way.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMWICK_BUILD_TESTS=OFF \
  -DPLUMWICK_BUILD_BENCH=OFF -DPLUMWICK_WERROR=OFF >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target plumwick
exec build/src/app/plumwick
