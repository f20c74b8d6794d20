#!/usr/bin/env bash
# gdb-multiarch attaches to the port, reads the ARM registers, memory and the library list, breaks, steps and
# detaches; a read outside the map is refused. Usage: gdb_attaches.sh FAKE_STUB
set -eu
work=$(mktemp -d)
stub_pid=
trap '[ -n "$stub_pid" ] && kill "$stub_pid" 2>/dev/null; rm -rf "$work"' EXIT
"$1" > "$work/port" &
stub_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(cat "$work/port")
timeout 60 gdb-multiarch -nx -batch -iex 'set debuginfod enabled off' \
  -ex "target remote 127.0.0.1:$port" -ex 'info registers cpsr' -ex 'set *(int *)0x1008 = 0x12345678' \
  -ex 'x/2xw 0x1008' -ex 'info sharedlibrary' -ex 'break *0x1010' -ex continue -ex stepi -ex 'print $pc' \
  -ex 'x/xw 0x9000' -ex detach < /dev/null > "$work/out" 2>&1 || true
cat "$work/out"
status=0
for want in 'cpsr +0x13' '0x1008:.0x12345678.0x00000000' 'No +Kestrin\.elf' 'Breakpoint 1, 0x00001010' \
            '\$1 = .* 0x1014' 'Cannot access memory at address 0x9000' 'detached'; do
  grep -Eq "$want" "$work/out" || { echo "gdb_attaches: no line matches: $want" >&2; status=1; }
done
wait "$stub_pid" || { echo "gdb_attaches: the stand-in target failed" >&2; status=1; }
stub_pid=
exit $status
