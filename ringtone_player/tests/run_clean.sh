#!/usr/bin/env bash
# Runs a scenario (arguments as for run_scenario.sh) and fails it also when the player ran dry, memory was left
# behind or a deliverable faulted: things a scenario's `expect` lines cannot rule out.
set -u
output=$("$(dirname "$0")/../../phonesim/testing/run_scenario.sh" "$@")
status=$?
printf '%s\n' "$output"
[ $status -eq 0 ] || exit $status
if grep -E '^[0-9]+ (underrun|leak|fault) ' <<<"$output"; then
  echo "run_clean: the lines above must not appear" >&2
  exit 1
fi
