#!/usr/bin/env bash
# Runs one scenario script on fresh copies of its disk folders, so that no run sees another's writes.
# Usage: run_scenario.sh PHONESIM ELF_DIR SCRIPT DISK0_OR_EMPTY DISK4_OR_EMPTY [more phonesim arguments]
set -eu
phonesim=$1 elf=$2 script=$3 disk0=$4 disk4=$5
shift 5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/disk0"
[ -n "$disk0" ] && cp -r "$disk0/." "$work/disk0/"
args=(--elf "$elf" --disk0 "$work/disk0" --shots "$work")
if [ -n "$disk4" ]; then
  mkdir -p "$work/disk4"
  [ "$disk4" != "-" ] && cp -r "$disk4/." "$work/disk4/"
  args+=(--disk4 "$work/disk4")
fi
cd "$work"
exec "$phonesim" "${args[@]}" "$@" "$script"
