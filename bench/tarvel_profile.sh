#!/usr/bin/env bash
# Tarvel's start on a description of 300 patches on the phone's processor, plain, with --profile and with
# --coverage: wall time of each (median of ROUNDS) and the ratios to the plain run (goal: 1.5 at most each). With
# OUT_DIR, also the call graph of the start drawn by graphviz from the profile, as OUT_DIR/tarvel-start.svg and
# .png (docs/debugging holds the ones the docs show).
# Usage: bench/tarvel_profile.sh [BUILD_DIR] [OUT_DIR] [ROUNDS]     (default build, no picture, 5)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rounds=${3:-5}
[ -f "$build/arm-elf/Tarvel.elf" ] || { echo "no Tarvel.elf in $build/arm-elf: no phone images built"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/tarvel_load/make_description.py" "$work/patches300" 300
printf 'start Tarvel\ndump screen\ndump cpu\n' > "$work/start.phs"
# The profile and the coverage watch through unicorn's hooks: the plain run is unicorn's too.
declare -A extra=([plain]="--engine unicorn" [profile]="--profile $work/tarvel.callgrind" [coverage]="--coverage $work/tarvel.info")
declare -A ms
for ((r = 0; r < rounds; r++)); do
  for kind in plain profile coverage; do
    start=$(date +%s%N)
    # shellcheck disable=SC2086
    "$build/phonesim" --cpu arm --elf "$build/arm-elf" --disk0 "$work/patches300" ${extra[$kind]} "$work/start.phs" \
      > "$work/$kind.log"
    ms[$kind]+="$((($(date +%s%N) - start) / 1000000)) "
  done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
plain=$(echo "${ms[plain]}" | median)
echo "Tarvel's start, 300 patches: $(grep '^| Tarvel ' "$work/plain.log" | cut -d' ' -f3) instructions"
echo "  in the profile, with the close at the end: $(grep '^# image Tarvel ' "$work/tarvel.callgrind" | cut -d' ' -f4) instructions"
for kind in plain profile coverage; do
  m=$(echo "${ms[$kind]}" | median)
  printf '  %-9s %6d ms   %s\n' "$kind" "$m" "$(awk -v a="$m" -v b="$plain" 'BEGIN { printf "%.2f", a / b }')"
done
[ -n "${2:-}" ] || exit 0
out=$(mkdir -p "$2" && cd "$2" && pwd)
python3 "$here/../phonesim/profile/callgrind_to_dot.py" --object Tarvel --threshold 2 "$work/tarvel.callgrind" \
  > "$work/tarvel-start.dot"
dot -Tsvg "$work/tarvel-start.dot" > "$out/tarvel-start.svg"
dot -Tpng "$work/tarvel-start.dot" > "$out/tarvel-start.png"
echo "wrote $out/tarvel-start.svg and $out/tarvel-start.png"
