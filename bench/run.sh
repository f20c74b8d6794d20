#!/usr/bin/env bash
# Runs every benchmark of the project in turn; each prints its own figures and ratios against its peers.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
for bench in bench/*.sh; do
  [ "$bench" = bench/run.sh ] && continue
  echo "== $(basename "$bench" .sh)"
  "$bench"
done
