#!/usr/bin/env bash
# Runs one scenario script on fresh copies of its disk folders, so that no run sees another's writes.
# Usage: run_scenario.sh PHONESIM ELF_DIR SCRIPT [--disk0 DIR] [--disk4 DIR|-] [--exit STATUS] -- [more arguments]
set -eu
phonesim=$1 elf=$2 script=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/disk0"
args=(--elf "$elf" --disk0 "$work/disk0" --shots "$work")
want=0
while [ $# -gt 0 ]; do
  case $1 in
    --disk0) cp -r "$2/." "$work/disk0/"; shift 2 ;;
    --disk4) mkdir -p "$work/disk4"; [ "$2" != "-" ] && cp -r "$2/." "$work/disk4/"; args+=(--disk4 "$work/disk4"); shift 2 ;;
    --exit) want=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "run_scenario: unknown argument $1" >&2; exit 2 ;;
  esac
done
cd "$work"
status=0
"$phonesim" "${args[@]}" "$@" "$script" || status=$?
if [ "$status" != "$want" ]; then
  echo "run_scenario: phonesim ended with status $status, expected $want" >&2
  exit 1
fi
