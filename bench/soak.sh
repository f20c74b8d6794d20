#!/usr/bin/env bash
# A week of phone time in one run on the demo's disks: Kestrin, Drennow, Pellmark and Tamsel running throughout, a
# call ringing with Tolvane every hour, and Tarvel opened, edited and closed every day. Prints the wall time, the
# deliverables' heap at the end of each day (held then, and the most ever held at once, which must not grow from
# the second day on) and the count of leaks and faults.
# Usage: bench/soak.sh [BUILD_DIR] [DAYS]     (default build, 7; SOAK_LOG=FILE keeps the phone's log)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
days=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/../demo/disk0" "$work/disk0"
cp -r "$here/../demo/disk4" "$work/disk4"

ticks_per_hour=$((216 * 3600))
call_ticks=$((2160 + 216))   # what call.phs runs
edit_ticks=$((216 + 12 * 2))  # what tarvel_edit.phs runs: its run and its taps
{
  echo "set date 2026-12-21 00:00"
  echo "entry A0123457 NetOff"
  echo "entry A0ABCDEF NetOn"
  for name in Kestrin Drennow Pellmark Tamsel; do echo "start $name"; done
  for ((day = 1; day <= days; day++)); do
    for ((hour = 0; hour < 24; hour++)); do
      cat "$here/soak/call.phs"
      rest=$((ticks_per_hour - call_ticks))
      if [ "$hour" = 12 ]; then
        cat "$here/soak/tarvel_edit.phs"
        rest=$((rest - edit_ticks))
      fi
      echo "run $rest"
    done
    echo "dump heap"
  done
  echo "quit"
} > "$work/week.phs"

start=$(date +%s%N)
status=0
"$build/phonesim" --elf "$build/elf" --disk0 "$work/disk0" --disk4 "$work/disk4" "$work/week.phs" > "$work/log" ||
  status=$?
end=$(date +%s%N)
wall_ms=$(((end - start) / 1000000))
[ -z "${SOAK_LOG:-}" ] || cp "$work/log" "$SOAK_LOG"
# A week that did not run measured nothing: the four placed, and the heap dumped at the end of every day.
for name in Kestrin Drennow Pellmark Tamsel; do
  grep -qE "^[0-9]+ main $name " "$work/log" ||
    { echo "soak.sh: $name did not start (phonesim exit $status)" >&2; tail "$work/log" >&2; exit 1; }
done
[ "$(grep -c '^| heap ' "$work/log")" = "$days" ] ||
  { echo "soak.sh: the week did not run to its end (phonesim exit $status)" >&2; tail "$work/log" >&2; exit 1; }

printf 'phone time: %s days, wall time: %d.%03d s, phonesim exit %s\n' "$days" $((wall_ms / 1000)) \
  $((wall_ms % 1000)) "$status"
printf '%-5s %14s %14s %14s\n' day "held bytes" "held blocks" "high-water"
grep '^| heap ' "$work/log" | awk '{ printf "%-5d %14d %14d %14d\n", NR, $3, $4, $5 }'
flat=$(grep '^| heap ' "$work/log" |
  awk 'NR == 2 { first = $5 } NR > 2 && $5 != first { grown = 1 } END { print grown ? "NO" : "yes" }')
leaks=$(grep -cE '^[0-9]+ leak ' "$work/log" || true)
faults=$(grep -cE '^[0-9]+ fault ' "$work/log" || true)
echo "high-water flat from day 2 on: $flat"
echo "leaks: $leaks   faults: $faults"
echo "week under a minute: $([ "$wall_ms" -lt 60000 ] && [ "$days" -ge 7 ] && echo yes || echo "-")"
