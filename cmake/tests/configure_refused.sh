#!/usr/bin/env bash
# A project against the installed kit whose CMakeLists.txt makes one mistake: its configure must fail with the
# message that names the function and the fix, not with one from inside the kit or later in ctest.
# Usage: configure_refused.sh PREFIX WORK_DIR PATTERN CMAKE_LINE... -- [more cmake arguments]
set -u
prefix=$1 work=$2 pattern=$3
shift 3
rm -rf "$work"
mkdir -p "$work/source/disk"
{
  echo "cmake_minimum_required(VERSION 3.25)"
  echo "project(refused CXX)"
  echo "find_package(PhoneFrame REQUIRED)"
  echo "enable_testing()"
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    echo "$1"
    shift
  done
} >"$work/source/CMakeLists.txt"
[ "${1:-}" = -- ] && shift
printf 'start App\nquit\n' >"$work/source/app.phs"
printf '#include "frame/resident.h"\n' >"$work/source/app.cpp"
if output=$(cmake -S "$work/source" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" "$@" 2>&1); then
  echo "$output"
  echo "configure_refused: the mistake configured" >&2
  exit 1
fi
if ! grep -Eq -- "$pattern" <<<"$(tr -s ' \n' ' ' <<<"$output")"; then
  echo "$output"
  echo "configure_refused: refused without the message /$pattern/" >&2
  exit 1
fi
