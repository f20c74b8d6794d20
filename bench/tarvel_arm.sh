#!/usr/bin/env bash
# Tarvel on the phone's processor, in the phone's own time: the instructions its code runs (`dump cpu`) at 104 MHz
# and 1.5 cycles each (Thumb code on the ARM926: most instructions take one cycle, loads, stores and taken branches
# more). Its start up to the patch list drawn, on the demo's description and on one of 300 patches (goal: under
# 0.5 s each), and a key on the patch list, the list drawn again after it (the mean of 100 keys down; goal: under
# 10 ms).
# Usage: bench/tarvel_arm.sh [BUILD_DIR]     (default build; it holds the phone images in arm-elf/)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
# Without the phone's toolchain there are no phone images, and nothing to measure (bench/run.sh goes on).
[ -f "$build/arm-elf/Tarvel.elf" ] || { echo "no Tarvel.elf in $build/arm-elf: no phone images built"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -r "$here/../demo/disk0" "$work/demo"
python3 "$here/tarvel_load/make_description.py" "$work/patches300" 300

keys=100
{
  echo "start Tarvel"
  echo "dump screen"
  echo "dump cpu"
  for ((k = 0; k < keys; k++)); do
    echo "tap down"
    echo "dump screen"
  done
  echo "dump cpu"
} > "$work/tarvel.phs"

# Tarvel's instructions at the two `dump cpu` of the script, on the disk DISK, into $work/figures. A run whose
# Tarvel did not open its patch list measured nothing: the benchmark stops.
instructions() {
  "$build/phonesim" --cpu arm --elf "$build/arm-elf" --disk0 "$1" "$work/tarvel.phs" > "$work/log" ||
    { echo "tarvel_arm.sh: phonesim failed on $1" >&2; tail "$work/log" >&2; exit 1; }
  grep -qE '^[0-9]+ screen\+ ' "$work/log" || { echo "tarvel_arm.sh: Tarvel opened no screen on $1" >&2; exit 1; }
  awk '$1 == "|" && $2 == "Tarvel" { print $3 }' "$work/log" | paste -sd ' ' > "$work/figures"
}
ms() { awk -v n="$1" 'BEGIN { printf "%.3f", n * 1.5 / 104e3 }'; }

printf '%-34s %14s %12s   %s\n' "" instructions "phone ms" goal
for disk in demo patches300; do
  instructions "$work/$disk"
  read -r start after < "$work/figures"
  [ -n "${after:-}" ] || { echo "tarvel_arm.sh: no instruction count of Tarvel on $disk" >&2; exit 1; }
  size=$(stat -c %s "$work/$disk/Misc/Patches/ptc/configs.txt")
  printf '%-34s %14d %12s   %s\n' "start, $disk ($size bytes)" "$start" "$(ms "$start")" "under 500 ms"
  key=$(((after - start) / keys))
  printf '%-34s %14d %12s   %s\n' "a key on the patch list ($disk)" "$key" "$(ms "$key")" "under 10 ms"
done
