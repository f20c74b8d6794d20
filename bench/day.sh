#!/usr/bin/env bash
# A day of phone time with Kestrin, Drennow, Pellmark (interval 100) and Tamsel running, headless, on the desk and
# on the phone's processor (where the phone images are built) on each of its engines (unicorn's, dynarmic's), on
# unicorn also under the memory check, and the phone process's start (`run 1`) on each engine; and the cost of
# `run N` on a phone with nothing due, for growing N. Prints wall time and peak memory per command (median of the
# rounds, the commands alternating within each round), the ratios between them, and the phone's own processor time
# the day's images would take.
# Usage: bench/day.sh [BUILD_DIR] [ROUNDS]     (default build, 5)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rounds=${2:-5}
phonesim=$build/phonesim
elf=$build/elf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The card: Drennow's two entry addresses, and Pellmark's interval at 100 ticks (its block's last word).
mkdir -p "$work/card/ZBin/etc"
{
  # A text record: kind 2, a 32-byte label, min 0, max 8, then the eight characters and four zero bytes.
  drennow_text() {
    printf '\2\0\0\0%s' "$1"; head -c $((32 - ${#1})) /dev/zero
    printf '\0\0\0\0\10\0\0\0%s\0\0\0\0' "$2"
  }
  drennow_text "Drennow entry" A0123457
  drennow_text "Drennel entry" A0ABCDEF
} > "$work/card/ZBin/etc/Drennow.bcfg"
"$phonesim" --elf "$elf" --disk4 "$work/card" - <<< $'start Pellmark\nquit' > /dev/null
printf '\144\0\0\0' | dd of="$work/card/ZBin/etc/Pellmark.bcfg" bs=1 seek=156 conv=notrunc status=none
for n in 1 18662400 1000000000000; do sed "s/RUN/$n/" "$here/day/idle.phs.in" > "$work/idle_$n.phs"; done

names=(day one_tick idle_1 idle_day idle_1e12)
scripts=("$here/day/day.phs" "$here/day/one_tick.phs" "$work/idle_1.phs" "$work/idle_18662400.phs"
         "$work/idle_1000000000000.phs")
cpus=(desk desk desk desk desk)
arm_elf=$build/arm-elf
if [ -d "$arm_elf" ]; then
  names+=(arm_day)
  sed 's/^quit$/dump cpu\nquit/' "$here/day/day.phs" > "$work/arm_day.phs"
  scripts+=("$work/arm_day.phs")
  cpus+=(arm)
  names+=(arm_dynarmic_day)
  scripts+=("$work/arm_day.phs")
  cpus+=(arm-dynarmic)
  # The phone process's start: the four daemons placed and one tick run.
  names+=(arm_start arm_dynarmic_start)
  scripts+=("$work/idle_1.phs" "$work/idle_1.phs")
  cpus+=(arm arm-dynarmic)
  # The same day under the memory check (phonesim --memcheck).
  names+=(arm_memcheck_day)
  scripts+=("$work/arm_day.phs")
  cpus+=(arm-memcheck)
  # The same day with the debugger attached, a breakpoint waiting in an image that never runs and one in Kestrin's
  # pass where it is never reached (the high clock, which the day never asks for). Timed as the day without the
  # debugger is, but for the time phonesim listened until the debugger let the phone run: that is gdb_attach, the
  # debugger's own start and its first requests, which the phone waits for.
  if command -v gdb-multiarch > /dev/null; then
    names+=(arm_gdb_day)
    scripts+=("$work/arm_day.phs")
    cpus+=(arm-gdb)
  fi
fi

# One run of SCRIPT on CPU, into $work/run: milliseconds of wall time and peak memory in KiB; the card is fresh for
# every run. A run that failed measured nothing: the benchmark stops.
run_once() {
  rm -rf "$work/disk4" "$work/disk0" && cp -r "$work/card" "$work/disk4" && mkdir "$work/disk0"
  local start end listening resumed images=$elf cpu=$2 debugger=() gdb_pid=
  [ "$cpu" != desk ] && images=$arm_elf
  if [ "$cpu" = arm-gdb ]; then
    cpu=arm
    debugger=(--gdb $((20000 + $$ % 20000)))
  fi
  # The plain ARM day is unicorn's, the reference; a run that names no engine takes dynarmic.
  local checked=()
  [ "$cpu" = arm ] && checked=(--engine unicorn)
  if [ "$cpu" = arm-memcheck ]; then
    cpu=arm
    checked=(--memcheck)
  fi
  if [ "$cpu" = arm-dynarmic ]; then
    cpu=arm
    checked=(--engine dynarmic)
  fi
  rm -f "$work/resumed"
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$work/rss" "$phonesim" --cpu "$cpu" --elf "$images" --disk0 "$work/disk0" \
    --disk4 "$work/disk4" "${debugger[@]}" "${checked[@]}" "$1" > "$work/log" &
  local sim_pid=$!
  if [ ${#debugger[@]} -gt 0 ]; then
    for _ in $(seq 200); do ss -ltn | grep -q "127.0.0.1:${debugger[1]} " && break; sleep 0.005; done
    listening=$(date +%s%N)
    gdb-multiarch -nx -batch -iex 'set debuginfod enabled off' -ex "set solib-search-path $arm_elf" \
      -ex 'set breakpoint pending on' -ex "target remote 127.0.0.1:${debugger[1]}" -ex 'break Free_FLIST' \
      -ex 'break set208' -ex "shell date +%s%N > $work/resumed" -ex continue < /dev/null > "$work/gdb.log" 2>&1 &
    gdb_pid=$!
  fi
  wait "$sim_pid" || { echo "phonesim failed on $1" >&2; tail "$work/log" >&2; exit 1; }
  end=$(date +%s%N)
  # Every image the script starts must have been placed and have run its main, and none may fault.
  if grep -qE '^[0-9]+ fault ' "$work/log" ||
     [ "$(grep -cE '^[0-9]+ start ' "$work/log")" != "$(grep -cE '^[0-9]+ main ' "$work/log")" ]; then
    echo "the images of $1 did not all start" >&2; grep -E '^[0-9]+ (start|main|fault) ' "$work/log" >&2; exit 1
  fi
  if [ -n "$gdb_pid" ]; then
    wait "$gdb_pid"
    grep -q 'exited normally' "$work/gdb.log" || { echo "the debugger stopped the day" >&2; cat "$work/gdb.log" >&2; exit 1; }
    resumed=$(cat "$work/resumed")
    echo "$(((resumed - listening) / 1000000))" > "$work/attach_ms"
    start=$((start + resumed - listening))
  fi
  # Both engines count the same instructions.
  if [ "$1" = "$work/arm_day.phs" ] && [ "$2" = arm ]; then grep '^| ' "$work/log" > "$work/instructions"; fi
  if [ "$1" = "$work/arm_day.phs" ] && [ "$2" = arm-dynarmic ] && ! grep '^| ' "$work/log" | diff "$work/instructions" -; then
    echo "the engines count the day's instructions otherwise" >&2; exit 1
  fi
  echo "$(((end - start) / 1000000)) $(cat "$work/rss")" > "$work/run"
}

declare -A ms kib
for ((r = 0; r < rounds; r++)); do
  for i in "${!names[@]}"; do
    run_once "${scripts[$i]}" "${cpus[$i]}"
    read -r t m < "$work/run"
    ms[${names[$i]}]+="$t "
    kib[${names[$i]}]+="$m "
    [ "${cpus[$i]}" = arm-gdb ] && ms[gdb_attach]+="$(cat "$work/attach_ms") "
  done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

printf '%-16s %10s %10s\n' command ms "peak KiB"
declare -A med
for name in "${names[@]}"; do
  med[$name]=$(echo "${ms[$name]}" | median)
  printf '%-16s %10s %10s\n' "$name" "${med[$name]}" "$(echo "${kib[$name]}" | median)"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }'; }
echo
echo "day / one_tick:        $(ratio "${med[day]}" "${med[one_tick]}")   (a day of the four daemons against starting them)"
echo "idle_day / idle_1:     $(ratio "${med[idle_day]}" "${med[idle_1]}")   (nothing due: should stay near 1)"
echo "idle_1e12 / idle_1:    $(ratio "${med[idle_1e12]}" "${med[idle_1]}")"
echo "day under 2 s:         $([ "${med[day]}" -lt 2000 ] && echo yes || echo NO)"
[ -n "${med[arm_day]:-}" ] || exit 0
echo "arm_day / day:         $(ratio "${med[arm_day]}" "${med[day]}")   (the day on the phone's processor, on unicorn, against the desk)"
echo "arm_day under 5 s:     $([ "${med[arm_day]}" -lt 5000 ] && echo yes || echo NO)"
echo "arm_dynarmic_day / day: $(ratio "${med[arm_dynarmic_day]}" "${med[day]}")   (on dynarmic, which a plain run takes: 1.5 at most)"
echo "arm_dynarmic_day / arm_day: $(ratio "${med[arm_dynarmic_day]}" "${med[arm_day]}")"
echo "arm_dynarmic_start - arm_start: $((med[arm_dynarmic_start] - med[arm_start])) ms   (the start on dynarmic: 30 at most)"
echo "arm_memcheck_day / arm_day: $(ratio "${med[arm_memcheck_day]}" "${med[arm_day]}")   (the memory check: 5 at most)"
if [ -n "${med[arm_gdb_day]:-}" ]; then
  echo "arm_gdb_day / arm_day: $(ratio "${med[arm_gdb_day]}" "${med[arm_day]}")   (a debugger attached, breakpoints never reached: 1.10 at most)"
  echo "gdb_attach:            $(echo "${ms[gdb_attach]}" | median) ms   (the debugger's start and first requests, before the day)"
fi
# The phone's own time: instructions at 104 MHz, 1.5 cycles each (Thumb code on the ARM926: most instructions take
# one cycle, loads, stores and taken branches more).
echo
echo "the phone's processor over the day (instructions, seconds at 104 MHz and 1.5 cycles each, share of the day):"
awk '{ s = $3 * 1.5 / 104e6; printf "  %-10s %12d %8.2f s %8.4f %%\n", $2, $3, s, 100 * s / 86400 }' "$work/instructions"
