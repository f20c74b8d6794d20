#!/usr/bin/env bash
# Builds one breach of the phone's rules in each configured build of cmake/tests/rules and fails unless every
# build refuses it with the expected message and names the page of the rules that the kit installs.
# Where NOT_REFUSED is set, no line of the refusal may match it.
# Usage: [NOT_REFUSED=PATTERN] refused.sh TARGET PATTERN BUILD_DIR...
set -u
target=$1 pattern=$2
shift 2
for build in "$@"; do
  if output=$(cmake --build "$build" --target "$target" 2>&1); then
    echo "$output"
    echo "refused: $build built $target, which breaks a rule of the phone" >&2
    exit 1
  fi
  if ! grep -Eq -- "$pattern" <<<"$output"; then
    echo "$output"
    echo "refused: $build refused $target without the message /$pattern/" >&2
    exit 1
  fi
  if [ -n "${NOT_REFUSED:-}" ] && grep -Eq -- "$NOT_REFUSED" <<<"$output"; then
    echo "$output"
    echo "refused: $build refused $target with a line matching /$NOT_REFUSED/" >&2
    exit 1
  fi
  grep -E -- "$pattern" <<<"$output"
  # Every refusal names the page of the rules where the kit installs it.
  page=$(sed -n "s/.*: refused: the phone's rules are in //p" <<<"$output" | head -1)
  if [[ "$page" != */share/doc/phoneframe/docs/resident-applications.md ]] || [ ! -f "$page" ]; then
    echo "$output"
    echo "refused: $build refused $target without naming the installed page of the rules (named: '$page')" >&2
    exit 1
  fi
done
