#!/usr/bin/env bash
# Builds the soak driver and plays one long headless game: millions of clock steps with an
# autopilot, reporting steps per second and the process's resident memory (VmRSS) at start,
# after a warm-up and at the end. Fails when memory grew after the warm-up.
#   bench/soak.sh [STEPS] [BUILD_DIR]      defaults: 5000000 steps, build-soak
set -euo pipefail
cd "$(dirname "$0")/.."
steps=${1:-5000000}
dir=${2:-build-soak}
scripts/setup.sh
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLUMWICK_BUILD_APP=OFF >/dev/null
cmake --build "$dir" -j 2 --target plumwick_soak >/dev/null
exec "$dir/bench/plumwick_soak" "$steps"
