#!/usr/bin/env bash
# Configures cmake/tests/rules against the installed kit: WORK/desk, and with --phone WORK/phone with the phone's
# toolchain file from the kit; and builds the frame in each, which every breach links.
# Usage: configure_rules.sh PREFIX RULES_DIR WORK_DIR [--phone] -- [more cmake arguments]
set -eu
. "$(dirname "$0")/kit_arguments.sh"
rm -rf "$work"
cmake -S "$source" -B "$work/desk" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" "$@"
cmake --build "$work/desk" --target phoneframe_frame
if [ "$phone" = 1 ]; then
  cmake -S "$source" -B "$work/phone" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/PhoneFrame/phone/toolchain.cmake" "$@"
  cmake --build "$work/phone" --target phoneframe_frame
fi
