#!/usr/bin/env bash
# Loading the patch catalogue: a 2 MB description of 1000 patches and 40 000 items with a settings file per patch,
# against merely reading the same files through the same firmware services. Prints the median processor
# milliseconds of each (the two alternating within each round), their ratio (goal: within 3x), and the catalogue's
# memory (goal: under 8 MB).
# Usage: bench/tarvel_load.sh [BUILD_DIR] [ROUNDS]     (default build, 7)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rounds=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bench=$build/sub/bench/tarvel_load/tarvel_load_bench
[ -x "$bench" ] || { echo "tarvel_load_bench not built in $build" >&2; exit 2; }

python3 "$here/tarvel_load/make_description.py" "$work/disk0"
printf 'description %s bytes, %s settings files\n' "$(stat -c %s "$work/disk0/Misc/Patches/ptc/configs.txt")" \
  "$(find "$work/disk0/Misc/Patches/ptc" -name '*.ptc' | wc -l)"

median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
read_ms="" load_ms=""
for ((r = 0; r < rounds; r++)); do
  read_ms+="$("$bench" "$work/disk0" read 5) "
  load_ms+="$("$bench" "$work/disk0" load 5) "
done
read_median=$(echo "$read_ms" | median)
load_median=$(echo "$load_ms" | median)
printf "%-22s %10s\n" command "cpu ms"
printf '%-22s %10s\n' "read the files" "$read_median" "load the catalogue" "$load_median"
awk -v l="$load_median" -v r="$read_median" 'BEGIN { printf "ratio load / read      %10.2f  (goal: 3 or less)\n", l / r }'
"$bench" "$work/disk0" memory | awk '{ printf "catalogue memory       %10.2f MB in %d blocks for %d patches (goal: under 8 MB)\n", $7 / 1048576, $9, $2 }'
