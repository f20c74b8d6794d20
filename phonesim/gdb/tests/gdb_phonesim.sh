#!/usr/bin/env bash
# gdb-multiarch against phonesim itself on the phone's processor: a breakpoint by name set before the image is
# placed, a backtrace with the deliverable's functions and lines, a variable read, a step, the same breakpoint in
# a second instance of the image, detach; the run then ends as it would have alone.
# Usage: gdb_phonesim.sh PHONESIM ARM_ELF_DIR SCRIPT
set -eu
phonesim=$1 elf=$2 script=$3
[ -f "$elf/Kestrin.elf" ] || { echo "gdb_phonesim: no phone images in $elf" >&2; exit 77; }
work=$(mktemp -d)
sim_pid=
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/disk4"
port=$((20000 + $$ % 20000))
timeout 60 "$phonesim" --cpu arm --elf "$elf" --disk4 "$work/disk4" --gdb "$port" "$script" > "$work/log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do ss -ltn 2>/dev/null | grep -q "127.0.0.1:$port " && break; sleep 0.05; done
timeout 60 gdb-multiarch -nx -batch -iex 'set debuginfod enabled off' -ex "set solib-search-path $elf" \
  -ex 'set breakpoint pending on' -ex "target remote 127.0.0.1:$port" -ex 'break Check' -ex continue -ex bt \
  -ex 'print mytmr' -ex next -ex continue -ex 'info sharedlibrary' \
  -ex detach < /dev/null > "$work/out" 2>&1 || true
cat "$work/out"
status=0
for want in 'Breakpoint 1, .*Check \(\) at .*kestrin\.cpp:[0-9]+' '#1 .* in main \(\) at .*kestrin\.cpp:[0-9]+' \
            '\$1 = \{' 'Breakpoint 1\.2, .*Check \(\) at .*kestrin\.cpp' 'detached'; do
  grep -Eq "$want" "$work/out" || { echo "gdb_phonesim: no line matches: $want" >&2; status=1; }
done
[ "$(grep -Ec 'Kestrin\.elf$' "$work/out")" = 2 ] || { echo "gdb_phonesim: not two instances" >&2; status=1; }
wait "$sim_pid" || { echo "gdb_phonesim: phonesim failed" >&2; status=1; }
sim_pid=
cat "$work/log"
grep -q '^110 free Kestrin' "$work/log" || { echo "gdb_phonesim: the run did not end as it would alone" >&2; status=1; }
exit $status
