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

# The phone's images do not change with the desk's sanitizers: the sanitized build takes the plain build's. Its
# reports need no more debug information than line tables and functions' names, which compile in two thirds of the
# time of -g.
checked_flags="-O2 -g1 -DNDEBUG"
cmake -S . -B build-asan -G Ninja -DSANITIZE=ON -DWARNINGS_AS_ERRORS=ON -DPHONE_IMAGES_FROM="$PWD/build" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$checked_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$checked_flags" >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The fuzz targets that run the phone images take the plain build's too.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DFUZZ=ON -DSANITIZE=ON -DWITH_WINDOW=OFF \
  -DWARNINGS_AS_ERRORS=ON -DPHONE_IMAGES_FROM="$PWD/build" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$checked_flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$checked_flags" >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_targets
# The targets run side by side, one a processor (beside them, the modules a target loads).
targets=()
for target in build-fuzz/fuzz/*; do
  case $target in *.so) continue ;; esac
  [ -f "$target" ] && [ -x "$target" ] && targets+=("$target")
done
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} tools/fuzz_briefly.sh {} "$fuzz_seconds" ||
  { echo "fuzz: a target failed (above)"; exit 1; }
echo "fuzz: ${#targets[@]} passed, 0 failed"
