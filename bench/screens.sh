#!/usr/bin/env bash
# What the firmware's screens cost, against the budgets: a key on a 1000-item menu and a drawn frame, each under
# 1 ms on this machine. Usage: bench/screens.sh [BUILD_DIR] (default build); the build holds screens_bench.
set -eu
build=${1:-build}
bench=$(find "$build" -name screens_bench -type f -perm -u+x | head -n 1)
[ -n "$bench" ] || { echo "screens_bench not built in $build" >&2; exit 2; }
budget_ns=1000000
BENCH_ELF_DIR="$build/elf" "$bench" --benchmark_format=csv --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null |
  awk -F, -v budget="$budget_ns" -f "$(dirname "$0")"/budget.awk
