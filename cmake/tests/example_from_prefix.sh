#!/usr/bin/env bash
# Builds docs/example as a person would with the installed kit alone: out of the tree, against the prefix, then
# runs its scenario. With --phone the phone's image must be built and the scenario run on both processors, and on
# the phone's processor alone; and the phone's image alone must build from the kit's toolchain file, with no other
# word of where the kit lies.
# Usage: example_from_prefix.sh PREFIX EXAMPLE_DIR WORK_DIR [--phone] -- [more cmake arguments]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/kit_arguments.sh"
rm -rf "$work" "$work-phone"
phone_alone=()
[ "$phone" = 1 ] && phone_alone=(-DCMAKE_PROJECT_INCLUDE="$here/phone_alone_scenario.cmake")
cmake -S "$source" -B "$work" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" "${phone_alone[@]}" "$@"
cmake --build "$work"
if [ "$phone" = 1 ] && [ ! -f "$work/arm-elf/Hello.elf" ]; then
  echo "example_from_prefix: no phone image $work/arm-elf/Hello.elf" >&2
  exit 1
fi
ctest --test-dir "$work" --output-on-failure
[ "$phone" = 1 ] || exit 0
cmake -S "$source" -B "$work-phone" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/PhoneFrame/phone/toolchain.cmake" "$@"
cmake --build "$work-phone"
[ -f "$work-phone/arm-elf/Hello.elf" ] || { echo "example_from_prefix: no $work-phone/arm-elf/Hello.elf" >&2; exit 1; }
