#!/usr/bin/env bash
# Runs one scenario script on fresh copies of its disk folders, so that no run sees another's writes.
# Usage: run_scenario.sh PHONESIM ELF_DIR SCRIPT [--disk0 DIR] [--disk4 DIR|-] [--exit STATUS] [--parity]
#                        [--coverage-dir DIR] -- [more arguments]
# With --parity, and the phone images built beside the desk's (ELF_DIR/../arm-elf), the scenario runs on both
# processors, and their logs, exit statuses and disks must be the same; with --coverage-dir the phone's run leaves its
# coverage map in DIR (tools/phone_coverage.sh merges the project's own).
set -eu
phonesim=$1 elf=$2 script=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
disk0="" disk4="" want=0 parity=0 coverage=""
while [ $# -gt 0 ]; do
  case $1 in
    --disk0) disk0=$2; shift 2 ;;
    --disk4) disk4=$2; shift 2 ;;
    --exit) want=$2; shift 2 ;;
    --parity) parity=1; shift ;;
    --coverage-dir) coverage=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "run_scenario: unknown argument $1" >&2; exit 2 ;;
  esac
done
arm_elf="$(dirname "$elf")/arm-elf"
# Probes built for both processors: the phone's build puts its images of them in sub/arm/probes.
desk_probes="$(dirname "$elf")/probes"
arm_probes="$(dirname "$elf")/sub/arm/probes"

# run CPU IMAGES: the scenario in $work/CPU; its log in $work/CPU.log, its exit status in $work/CPU.status.
run() {
  local dir="$work/$1"
  mkdir -p "$dir/disk0"
  local args=(--cpu "$1" --elf "$2" --disk0 "$dir/disk0" --shots "$dir")
  shift 2
  [ -n "$disk0" ] && cp -r "$disk0/." "$dir/disk0/"
  if [ -n "$disk4" ]; then
    mkdir -p "$dir/disk4"
    [ "$disk4" != "-" ] && cp -r "$disk4/." "$dir/disk4/"
    args+=(--disk4 "$dir/disk4")
  fi
  local status=0
  (cd "$dir" && "$phonesim" "${args[@]}" "$@" "$script") >"$dir.log" 2>&1 || status=$?
  echo "$status" >"$dir.status"
}

extra=("$@")
run desk "$elf" "${extra[@]}"
cat "$work/desk.log"
status=$(cat "$work/desk.status")
if [ "$status" != "$want" ]; then
  echo "run_scenario: phonesim ended with status $status, expected $want" >&2
  exit 1
fi
[ "$parity" = 1 ] && [ -d "$arm_elf" ] || exit 0
arm_extra=()
if [ -n "$coverage" ]; then
  mkdir -p "$coverage"
  arm_extra=(--coverage "$(mktemp "$coverage/XXXXXXXX.info")")
fi
for argument in "${extra[@]}"; do
  [ "$argument" = "$desk_probes" ] && argument=$arm_probes
  arm_extra+=("$argument")
done
run arm "$arm_elf" "${arm_extra[@]}"
if ! diff -u --label desk --label arm "$work/desk.log" "$work/arm.log"; then
  echo "run_scenario: the phone's processor logs otherwise" >&2
  exit 1
fi
if [ "$(cat "$work/arm.status")" != "$status" ]; then
  echo "run_scenario: the phone's processor ends with status $(cat "$work/arm.status")" >&2
  exit 1
fi
for disk in disk0 disk4; do
  if [ -d "$work/desk/$disk" ] && ! diff -r "$work/desk/$disk" "$work/arm/$disk" >&2; then
    echo "run_scenario: the phone's processor leaves $disk otherwise" >&2
    exit 1
  fi
done
