#!/usr/bin/env bash
# Runs one libFuzzer program for a while, starting from the committed seeds, and fails with
# the fuzzer's report and the saved input when it finds a crash, a leak, a timeout or a
# broken rule.
#   run_fuzzer.sh FUZZER SEEDS WORKDIR SECONDS
# New inputs go to WORKDIR, never into the repository's seed directory.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
if "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds" >"$work/log" 2>&1; then
  grep -E "stat::number_of_executed_units|cov:" "$work/log" | tail -n 2
  exit 0
fi

tail -n 60 "$work/log"
name=$(basename "$seeds")
for input in "$work"/artifacts/*; do
  [ -e "$input" ] || continue
  echo "saved input: $input"
  echo "once fixed, keep it as a regression: tests/fuzz/regressions/$name/$(basename "$input")"
done
exit 1
