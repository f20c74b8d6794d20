#!/usr/bin/env bash
# What the firmware's screens cost, against the budgets: a key on a 1000-item menu and a drawn frame, each under
# 1 ms on this machine. Usage: bench/screens.sh [BUILD_DIR] (default build); the build holds screens_bench.
set -euo pipefail
build=${1:-build}
bench=$(find "$build" -name screens_bench -type f -perm -u+x | head -n 1)
[ -n "$bench" ] || { echo "screens_bench not built in $build" >&2; exit 2; }
[ -f "$build/probes/ScreenProbe.elf" ] || { echo "ScreenProbe.elf not built in $build/probes" >&2; exit 2; }
budget_ns=1000000
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
# The benchmark's own context goes to standard error: shown only when it failed.
BENCH_PROBE_DIR="$build/probes" "$bench" --benchmark_format=csv --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>"$errors" |
  awk -F, -v budget="$budget_ns" -f "$(dirname "$0")"/budget.awk || { cat "$errors" >&2; exit 1; }
