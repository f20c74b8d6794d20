#!/usr/bin/env bash
# Runs one scenario script on fresh copies of its disk folders, so that no run sees another's writes.
# Usage: run_scenario.sh PHONESIM ELF_DIR SCRIPT [--disk0 DIR] [--disk4 DIR|-] [--exit STATUS] [--parity]
#                        [--allow-leaks] [--coverage-dir DIR] [--memcheck] -- [more arguments]
# With --parity, and the phone images built beside the desk's (ELF_DIR/../arm-elf), the scenario runs on both
# processors, and their logs, exit statuses and disks must be the same; with --coverage-dir the phone's run leaves its
# coverage map in DIR (tools/phone_coverage.sh merges the project's own). With --memcheck the phone's run is repeated
# under phonesim --memcheck: a parity run's must log, end and leave its disks as the plain run did; where the
# arguments ask for --cpu arm (the only run is the phone's), it must end as that run did. Every phone run is repeated
# on the processor's second engine: the phone's run is unicorn's (phonesim --engine unicorn, the reference, which the
# coverage map needs), the second dynarmic's (--engine dynarmic, what a plain run takes), which must log, end and
# leave its disks alike (where the only run is the phone's, end alike). Engines the arguments name come last and
# win. A `leak` or `fault` line in any run fails the scenario unless it expects one: --exit 3 (a scenario of faults)
# allows both, --allow-leaks leaks. A scenario that passes says last which runs took place and that they matched.
set -eu
phonesim=$1 elf=$2 script=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
disk0="" disk4="" want=0 parity=0 coverage="" memcheck=0 allow_leaks=0
while [ $# -gt 0 ]; do
  case $1 in
    --disk0) disk0=$2; shift 2 ;;
    --disk4) disk4=$2; shift 2 ;;
    --exit) want=$2; shift 2 ;;
    --parity) parity=1; shift ;;
    --allow-leaks) allow_leaks=1; shift ;;
    --coverage-dir) coverage=$2; shift 2 ;;
    --memcheck) memcheck=1; shift ;;
    --) shift; break ;;
    *) echo "run_scenario: unknown argument $1" >&2; exit 2 ;;
  esac
done
arm_elf="$(dirname "$elf")/arm-elf"
# Probes built for both processors: the phone's build puts its images of them in sub/arm/probes.
desk_probes="$(dirname "$elf")/probes"
arm_probes="$(dirname "$elf")/sub/arm/probes"

# run NAME IMAGES: the scenario in $work/NAME; its log in $work/NAME.log, its exit status in $work/NAME.status.
# NAME is the processor (desk, or arm on unicorn), memcheck for the phone's processor under the memory check, or
# dynarmic for it on its second engine.
run() {
  local name=$1 dir="$work/$1" cpu=$1 engine=()
  case $cpu in
    arm) engine=(--engine unicorn) ;;
    memcheck) cpu=arm ;;
    dynarmic) cpu=arm; set -- "$@" --engine dynarmic ;;
  esac
  mkdir -p "$dir/disk0"
  local args=(--cpu "$cpu" "${engine[@]}" --elf "$2" --disk0 "$dir/disk0" --shots "$dir")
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
  unexpected "$name"
}

# unexpected NAME: fails the scenario on a leak or fault of run NAME that it does not expect, whatever its script's
# own expect and never lines say.
unexpected() {
  [ "$want" = 3 ] && return 0
  local pattern='^[0-9]+ (leak|fault) ' allowed="EXIT 3 expects faults, ALLOW_LEAKS leaks"
  [ "$allow_leaks" = 1 ] && pattern='^[0-9]+ fault '
  grep -Eq "$pattern" "$work/$1.log" || return 0
  cat "$work/$1.log"
  echo "run_scenario: the $1 run logs a $(grep -Eo "$pattern" "$work/$1.log" | head -1 | cut -d' ' -f2) that the" \
       "scenario does not expect ($allowed)" >&2
  exit 1
}

# passed RUNS: the runs that took place, and how each matched the one before it.
passed() {
  echo "scenario passed $1"
  exit 0
}

# same A B: runs A and B logged, ended and left their disks alike (else the scenario fails, saying how B differs).
# Where a leaked block was allocated (`allocated` lines) is told as each processor's build compiled the code, and
# is left out.
same() {
  if ! diff -u --label "$1" --label "$2" <(grep -Ev '^[0-9]+ allocated ' "$work/$1.log") \
       <(grep -Ev '^[0-9]+ allocated ' "$work/$2.log"); then
    echo "run_scenario: the $2 run logs otherwise" >&2
    exit 1
  fi
  if [ "$(cat "$work/$2.status")" != "$(cat "$work/$1.status")" ]; then
    echo "run_scenario: the $2 run ends with status $(cat "$work/$2.status")" >&2
    exit 1
  fi
  for disk in disk0 disk4; do
    if [ -d "$work/$1/$disk" ] && ! diff -r "$work/$1/$disk" "$work/$2/$disk" >&2; then
      echo "run_scenario: the $2 run leaves $disk otherwise" >&2
      exit 1
    fi
  done
}

extra=("$@")
# The arguments may put the only run on the phone's processor (the last --cpu counts): it runs the phone's images,
# and the folders the arguments add, which were named for it.
cpu=desk
for ((i = 0; i + 1 < ${#extra[@]}; i++)); do [ "${extra[i]}" = --cpu ] && cpu=${extra[i + 1]}; done
if [ "$cpu" = arm ]; then
  if [ ! -d "$arm_elf" ]; then
    echo "run_scenario: the scenario runs with --cpu arm, but no phone images were built in $arm_elf" \
         "(arm-none-eabi-g++ missing: tools/install-packages.sh installs it)" >&2
    exit 1
  fi
  parity=0 elf=$arm_elf
fi
run "$cpu" "$elf" "${extra[@]}"
cat "$work/$cpu.log"
status=$(cat "$work/$cpu.status")
if [ "$status" != "$want" ]; then
  echo "run_scenario: phonesim ended with status $status, expected $want" >&2
  exit 1
fi
if [ "$parity" != 1 ] || [ ! -d "$arm_elf" ]; then
  if [ "$cpu" != arm ]; then
    [ "$parity" = 1 ] && passed "on the desk; no phone images beside $elf (no ../arm-elf), so no run on the phone's processor"
    passed "on the desk"
  fi
  # The debugger, the profile and the memory check run on unicorn alone.
  watched=0
  for argument in "${extra[@]}"; do
    case $argument in --gdb|--profile|--coverage|--memcheck) watched=1 ;; esac
  done
  # As under the memory check, such a run may log work cut by the time limit (which the faster engine does more of)
  # and the instructions of a faulting block (each engine's blocks end elsewhere): it must meet the script's own
  # expect and never lines, and end alike.
  matched="on the phone's processor (--cpu arm --engine unicorn)"
  if [ "$watched" = 0 ]; then
    run dynarmic "$elf" "${extra[@]}"
    if [ "$(cat "$work/dynarmic.status")" != "$status" ]; then
      cat "$work/dynarmic.log"
      echo "run_scenario: the dynarmic run ends with status $(cat "$work/dynarmic.status")" >&2
      exit 1
    fi
    matched+="; on its second engine (--engine dynarmic), ending alike"
  fi
  [ "$memcheck" = 1 ] || passed "$matched"
  # Such a scenario may log addresses, which the memory check's red zones move, and work cut by the time limit: its
  # memcheck run must meet the script's own expect and never lines, and end alike.
  run memcheck "$elf" "${extra[@]}" --memcheck
  if [ "$(cat "$work/memcheck.status")" != "$status" ]; then
    cat "$work/memcheck.log"
    echo "run_scenario: the memcheck run ends with status $(cat "$work/memcheck.status")" >&2
    exit 1
  fi
  passed "$matched; under the memory check (--memcheck), ending alike"
fi
arm_extra=()
if [ -n "$coverage" ]; then
  mkdir -p "$coverage"
  arm_extra=(--coverage "$(mktemp "$coverage/XXXXXXXX.info")")
fi
phone_extra=()
for argument in "${extra[@]}"; do
  [ "$argument" = "$desk_probes" ] && argument=$arm_probes
  phone_extra+=("$argument")
done
run arm "$arm_elf" "${arm_extra[@]}" "${phone_extra[@]}"
same desk arm
matched="on the desk; on the phone's processor (--cpu arm --engine unicorn), logging, ending and leaving its disks"
matched+=" alike"
run dynarmic "$arm_elf" "${phone_extra[@]}"
same arm dynarmic
matched+="; on its second engine (--engine dynarmic), alike again"
[ "$memcheck" = 1 ] || passed "$matched"
run memcheck "$arm_elf" "${phone_extra[@]}" --memcheck
same arm memcheck
passed "$matched; under the memory check (--cpu arm --memcheck), alike again"
