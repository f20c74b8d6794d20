#!/usr/bin/env bash
# A debugger that connects while the phone waits for the next line of its script (typed or piped in), after another
# detached, is served at once: it finds Kestrin placed and the processor stopped, and the phone runs on when it
# detaches. Usage: attach_while_waiting.sh PHONESIM ELF_DIR
set -eu
phonesim=$1 elf=$2
[ -e "$elf/Kestrin.elf" ] || { echo "attach_while_waiting: no phone images in $elf" >&2; exit 77; }
command -v gdb-multiarch > /dev/null || { echo "attach_while_waiting: no gdb-multiarch" >&2; exit 77; }
work=$(mktemp -d)
sim_pid=
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
port=$((20000 + ($$ + 11) % 20000))
debug() {
  timeout 60 gdb-multiarch -nx -batch -iex 'set debuginfod enabled off' -ex "set solib-search-path $elf" \
    -ex "target remote 127.0.0.1:$port" "$@" -ex detach < /dev/null > "$work/gdb" 2>&1 || true
}
mkdir "$work/disk4"
# The script's second line comes only after both debuggers are done.
{ echo 'start Kestrin'; while [ ! -e "$work/done" ]; do sleep 0.1; done; echo 'run 640'; } |
  timeout 120 "$phonesim" --cpu arm --elf "$elf" --disk4 "$work/disk4" --gdb "$port" - > "$work/log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do ss -ltn 2>/dev/null | grep -q "127.0.0.1:$port " && break; sleep 0.05; done
debug
for _ in $(seq 100); do grep -q 'main Kestrin' "$work/log" && break; sleep 0.05; done
debug -ex 'info sharedlibrary'
touch "$work/done"
sim_status=0
wait "$sim_pid" || sim_status=$?
sim_pid=
cat "$work/gdb" "$work/log"
status=0
grep -q 'Kestrin\.elf' "$work/gdb" || { echo "attach_while_waiting: the second debugger found no Kestrin" >&2; status=1; }
grep -q 'detached' "$work/gdb" || { echo "attach_while_waiting: the second debugger was not served" >&2; status=1; }
grep -Eq '^640 free Kestrin$' "$work/log" || { echo "attach_while_waiting: the phone did not run on" >&2; status=1; }
[ "$sim_status" = 0 ] || { echo "attach_while_waiting: phonesim exited $sim_status" >&2; status=1; }
exit $status
