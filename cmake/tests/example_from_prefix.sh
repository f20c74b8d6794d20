#!/usr/bin/env bash
# Builds a project (docs/example, or one `phoneframe new` made) as a person would with the installed kit alone: out
# of the tree, against the prefix, then runs its scenario. With --phone the phone's images must be built and the
# scenario run on both processors.
# Usage: example_from_prefix.sh PREFIX EXAMPLE_DIR WORK_DIR [--phone] -- [more cmake arguments]
set -eu
. "$(dirname "$0")/kit_arguments.sh"
rm -rf "$work"
cmake -S "$source" -B "$work" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" "$@"
cmake --build "$work"
if [ "$phone" = 1 ] && ! compgen -G "$work/arm-elf/*.elf" >/dev/null; then
  echo "example_from_prefix: no phone image in $work/arm-elf" >&2
  exit 1
fi
ctest --test-dir "$work" --output-on-failure
