#!/usr/bin/env bash
# The phone in a window on the demo disks. The disks are copies, so the demo's own files stay as they are.
# Pictures (F12) go to $SHOTS (default: the current folder); BUILD names the build folder (default: build).
# More phonesim arguments (a script to run first, --family C75, --cpu arm for the phone's images) may follow.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/disk0" "$work/disk4"
cp -r "$here/disk0/." "$work/disk0/"
cp -r "$here/disk4/." "$work/disk4/"
# The phone's own images when the processor asked for is the phone's.
elf=$build/elf
previous=
for argument in "$@"; do
  [ "$previous" = --cpu ] && [ "$argument" = arm ] && elf=$build/arm-elf
  previous=$argument
done
"$build/phonesim" --elf "$elf" --disk0 "$work/disk0" --disk4 "$work/disk4" --shots "${SHOTS:-$PWD}" \
  --window "$@"
