#!/usr/bin/env bash
# gdb-multiarch in batch mode against phonesim itself on the phone's processor. CASE.phs is the script, CASE.gdb
# the debugger's commands, CASE.want what must come of them: lines "gdb REGEX" (the debugger's output), "log REGEX"
# (phonesim's log), "absent REGEX" (nothing the debugger said matches), "alone" (the log is the one the script gives
# without the debugger) and "exit STATUS" (phonesim's). The gdb script finds the port in $port.
# Usage: gdb_phonesim.sh PHONESIM ELF_DIR CASE
set -eu
phonesim=$1 elf=$2 case=$3
[ -n "$(ls "$elf"/*.elf 2>/dev/null)" ] || { echo "gdb_phonesim: no phone images in $elf" >&2; exit 77; }
work=$(mktemp -d)
sim_pid=
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/disk4"
port=$((20000 + $$ % 20000))
timeout 60 "$phonesim" --cpu arm --elf "$elf" --disk4 "$work/disk4" --gdb "$port" "$case.phs" > "$work/log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do ss -ltn 2>/dev/null | grep -q "127.0.0.1:$port " && break; sleep 0.05; done
timeout 60 gdb-multiarch -nx -batch -iex 'set debuginfod enabled off' -ex "set solib-search-path $elf" \
  -ex 'set breakpoint pending on' -ex "set \$port = $port" -ex "target remote 127.0.0.1:$port" -x "$case.gdb" \
  < /dev/null > "$work/out" 2>&1 || true
sim_status=0
wait "$sim_pid" || sim_status=$?
sim_pid=
cat "$work/out" "$work/log"
status=0
while read -r kind want; do
  case $kind in
    gdb) grep -Eq -- "$want" "$work/out" || { echo "gdb_phonesim: gdb said nothing like: $want" >&2; status=1; } ;;
    absent) ! grep -Eq -- "$want" "$work/out" || { echo "gdb_phonesim: gdb said: $want" >&2; status=1; } ;;
    log) grep -Eq -- "$want" "$work/log" || { echo "gdb_phonesim: no log line like: $want" >&2; status=1; } ;;
    alone)
      mkdir "$work/alone4"
      "$phonesim" --cpu arm --elf "$elf" --disk4 "$work/alone4" "$case.phs" > "$work/alone" 2>&1 || true
      diff "$work/alone" "$work/log" >&2 || { echo "gdb_phonesim: the log differs from the one without the debugger" >&2; status=1; } ;;
    exit) [ "$sim_status" = "$want" ] || { echo "gdb_phonesim: phonesim exited $sim_status, not $want" >&2; status=1; } ;;
  esac
done < "$case.want"
exit $status
