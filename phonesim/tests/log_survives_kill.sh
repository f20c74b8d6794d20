#!/usr/bin/env bash
# A run killed in the middle (SIGKILL, which nothing can catch) leaves every line it printed before: the lines up to
# a fault, and those after it, while the phone runs on in an image's endless loop.
# Usage: log_survives_kill.sh PHONESIM ELF_DIR [more phonesim arguments]
set -eu
phonesim=$1 elf=$2
shift 2
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cat > "$work/script.phs" <<'SCRIPT'
start LimitsProbe popup
start LimitsProbe recursion
start StressProbe spin
SCRIPT
# The spin is stopped only by the kill.
PHONESIM_GUEST_LIMIT_MS=600000 "$phonesim" --elf "$elf" --disk0 "$work" "$@" "$work/script.phs" > "$work/log" 2>&1 &
pid=$!
for _ in $(seq 200); do grep -q 'start StressProbe spin' "$work/log" && break; sleep 0.05; done
sleep 0.2
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=
want=('^0 start LimitsProbe popup$' '^0 popup 1 ' '^0 main LimitsProbe 1$' '^0 free LimitsProbe$'
      '^0 start LimitsProbe recursion$'
      '^0 fault LimitsProbe "stack overflow' '^0 free LimitsProbe$' '^0 start StressProbe spin$')
status=0
if [ "$(wc -l < "$work/log")" != ${#want[@]} ]; then
  echo "log_survives_kill: the killed run left $(wc -l < "$work/log") lines, not ${#want[@]}:" >&2
  status=1
fi
line=0
while IFS= read -r got; do
  if [ $line -lt ${#want[@]} ] && ! grep -Eq "${want[$line]}" <<< "$got"; then
    echo "log_survives_kill: line $((line + 1)) is not ${want[$line]}" >&2
    status=1
  fi
  line=$((line + 1))
done < "$work/log"
[ $status = 0 ] || cat "$work/log" >&2
exit $status
