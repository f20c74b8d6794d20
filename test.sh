#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short run of every libFuzzer target.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DSANITIZE=ON -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DFUZZ=ON -DSANITIZE=ON -DWITH_WINDOW=OFF \
  -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_targets
passed=0
for target in build-fuzz/fuzz/*; do
  [ -x "$target" ] || continue
  echo "fuzzing $(basename "$target") for ${fuzz_seconds}s"
  # New finds go to a copy: the seeds in fuzz-corpora/ change only when fuzz-corpora/make.sh is run.
  corpus=$(mktemp -d)
  seeds=fuzz-corpora/$(basename "$target")
  if [ -d "$seeds" ]; then cp -r "$seeds"/. "$corpus"; fi
  "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 "$corpus" 2>&1 | tail -n 2
  rm -rf "$corpus"
  passed=$((passed + 1))
done
echo "fuzz: ${passed} passed, 0 failed"
