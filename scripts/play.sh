#!/usr/bin/env bash
# Builds Plumwick when its sources changed and starts the game, with the arguments given
# (scripts/play.sh --demo, --version, --help).
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/src/app/plumwick
stamp=build/.play-built

# Nothing changed since the last build from here: start at once.
sources=(CMakeLists.txt cmake src man data)
if [ -x "$program" ] && [ -e "$stamp" ] &&
   [ -z "$(find "${sources[@]}" -newer "$stamp" -print -quit)" ]; then
  exec "$program" "$@"
fi

scripts/setup.sh play
echo "play.sh: building the game, plumwick-sim, the icons and the manual pages (what" \
  "'cmake --install build' installs); the first build may take minutes" >&2
# A tree the test command configured is built as it is. Otherwise only what is installed: a
# player needs neither the tests' nor the benchmarks' libraries, and a warning from a newer
# compiler must not stop the build.
if [ ! -e build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMWICK_BUILD_TESTS=OFF \
    -DPLUMWICK_BUILD_BENCH=OFF -DPLUMWICK_WERROR=OFF >/dev/null
fi
# The stamp is taken before the build, so that a source changed during it builds again.
touch "$stamp.new"
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target plumwick_installable
mv "$stamp.new" "$stamp"
exec "$program" "$@"
