#!/usr/bin/env bash
# Runs one libFuzzer target for SECONDS on a copy of its seeds (fuzz-corpora/NAME: they change only when
# fuzz-corpora/make.sh is run), and prints what it found in one piece, so that targets run side by side do not mix
# their lines. Exits as the target does: a crash leaves its input as crash-* in the current folder.
# Usage: tools/fuzz_briefly.sh TARGET SECONDS
set -u
target=$1 seconds=$2
name=$(basename "$target")
corpus=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$corpus" "$log"' EXIT
seeds=$(dirname "$0")/../fuzz-corpora/$name
if [ -d "$seeds" ]; then cp -r "$seeds"/. "$corpus"; fi
"$target" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus" > "$log" 2>&1
status=$?
# A clean run's last lines are its totals; a failing one's, the report that leads to its input.
echo "fuzzing $name for ${seconds}s"
if [ "$status" = 0 ]; then tail -n 2 "$log"; else tail -n 40 "$log"; fi
exit "$status"
