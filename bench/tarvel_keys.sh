#!/usr/bin/env bash
# What a key and a frame cost in Tarvel on a description of 1000 patches (40 items each), against the budgets: a key
# of the patch list (scrolling it from top to bottom and round) and a frame, each under 1 ms on this machine.
# Usage: bench/tarvel_keys.sh [BUILD_DIR] (default build; it holds phonesim's images in elf/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bench=$(find "$build" -name tarvel_keys_bench -type f -perm -u+x | head -n 1)
[ -n "$bench" ] || { echo "tarvel_keys_bench not built in $build" >&2; exit 2; }
[ -f "$build/elf/Tarvel.elf" ] || { echo "Tarvel.elf not built in $build/elf" >&2; exit 2; }

python3 "$here/tarvel_load/make_description.py" "$work/disk0"
budget_ns=1000000
# The benchmark's own context goes to standard error: shown only when it failed.
BENCH_ELF_DIR="$build/elf" BENCH_DISK0="$work/disk0" "$bench" --benchmark_format=csv --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>"$work/errors" |
  awk -F, -v budget="$budget_ns" -f "$here"/budget.awk || { cat "$work/errors" >&2; exit 1; }
