#!/usr/bin/env bash
# phonesim's command line as a person meets it: --help and --version answer on standard output with success, a
# failed `expect` or `never` is told once, on standard error, after the FILE:LINE of its line, and the phone's
# processor runs on the engine the run needs.
# Usage: command_line.sh PHONESIM
set -u
phonesim=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "command_line: $*" >&2
  exit 1
}

for option in --help --version; do
  "$phonesim" "$option" >"$work/out" 2>"$work/err" || fail "$option ends with status $?"
  [ -s "$work/out" ] && [ ! -s "$work/err" ] || fail "$option: not on standard output alone"
done
"$phonesim" --help | grep -q '^usage: phonesim \[--disk0 DIR\]' || fail "--help gives no usage"
"$phonesim" --version | grep -Eq '^phonesim [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version gives no version"

# failing NAME TOLD LINE...: a script file of these lines must fail with TOLD, alone, on standard error.
failing() {
  local name=$1 pattern=$2
  shift 2
  printf '%s\n' "$@" >"$work/$name.phs"
  (cd "$work" && "$phonesim" "$name.phs" >"$work/out" 2>"$work/err")
  local status=$?
  [ "$status" = 1 ] || fail "$name: status $status, not 1"
  [ "$(cat "$work/err")" = "$pattern" ] || fail "$name: standard error is '$(cat "$work/err")', not '$pattern'"
  ! grep -q 'failed:' "$work/out" || fail "$name: the failure is on standard output too"
}
failing expect "expect.phs:3: expect failed: ^[0-9]+ popup" \
  "# nothing shows a pop-up" "set profile 2" "expect ^[0-9]+ popup" "quit"
failing never "never.phs:2: never failed: ^0 start Nothing" \
  "" "never ^0 start Nothing" "start Nothing" "quit"

# engine NAME ARGUMENTS...: a run with these arguments takes the engine NAME. dynarmic's module is loaded for the runs
# that take it alone, which the dynamic loader tells; and where the build stands in for LLVM's library, no run loads
# LLVM's own.
engine() {
  local name=$1
  shift
  LD_DEBUG=files "$phonesim" "$@" - <<<quit >/dev/null 2>"$work/loaded" || fail "$*: status $?"
  local took=unicorn
  grep -q 'file=.*phonesim_dynarmic\.so' "$work/loaded" && took=dynarmic
  [ "$took" = "$name" ] || fail "$*: the run took $took, not $name"
  if [ -e "$(dirname "$phonesim")/phonesim_llvm_stand_in.so" ] && grep -q 'file=libLLVM' "$work/loaded"; then
    fail "$*: the run loaded LLVM's library: $(grep -m1 'file=libLLVM' "$work/loaded")"
  fi
}
engine dynarmic --cpu arm
engine unicorn --cpu arm --engine unicorn
engine unicorn --cpu arm --memcheck
engine dynarmic --cpu arm --engine dynarmic
