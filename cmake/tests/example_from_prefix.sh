#!/usr/bin/env bash
# Builds a project (docs/example, or one `phoneframe new` made) as a person would with the installed kit alone: out
# of the tree, against the prefix, then runs its scenario. With --phone the phone's images must be built and the
# scenario run on both processors, and on the phone's processor alone; and the phone's images alone must build from
# the kit's toolchain file, with no other word of where the kit lies.
# Usage: example_from_prefix.sh PREFIX EXAMPLE_DIR WORK_DIR [--phone] -- [more cmake arguments]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/kit_arguments.sh"
rm -rf "$work" "$work-phone"
phone_alone=()
if [ "$phone" = 1 ]; then
  scripts=("$source"/*.phs)
  phone_alone=(-DCMAKE_PROJECT_INCLUDE="$here/phone_alone_scenario.cmake" -DPHONE_ALONE_SCRIPT="${scripts[0]}")
fi
cmake -S "$source" -B "$work" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" "${phone_alone[@]}" "$@"
cmake --build "$work"
if [ "$phone" = 1 ] && ! compgen -G "$work/arm-elf/*.elf" >/dev/null; then
  echo "example_from_prefix: no phone image in $work/arm-elf" >&2
  exit 1
fi
ctest --test-dir "$work" --output-on-failure
[ "$phone" = 1 ] || exit 0
cmake -S "$source" -B "$work-phone" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/PhoneFrame/phone/toolchain.cmake" "$@"
cmake --build "$work-phone"
compgen -G "$work-phone/arm-elf/*.elf" >/dev/null || { echo "example_from_prefix: no phone image in $work-phone/arm-elf" >&2; exit 1; }
