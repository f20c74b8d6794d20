#!/usr/bin/env bash
# phoneframe as a person first meets it: help for the command and each subcommand, a refusal with its reason and
# status 2 for each wrong use, and `new` making the project's files, named after the application.
# Usage: usage.sh PHONEFRAME
set -u
phoneframe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "usage: $*" >&2; failed=1; }

# expect STATUS REGEX ARGUMENTS...: phoneframe ARGUMENTS ends with STATUS, and its output matches REGEX.
expect() {
  local want=$1 pattern=$2 status=0
  shift 2
  (cd "$work" && "$phoneframe" "$@") >"$work/out" 2>&1 </dev/null || status=$?
  [ "$status" = "$want" ] || fail "phoneframe $*: status $status, not $want: $(cat "$work/out")"
  grep -Eq -- "$pattern" "$work/out" || fail "phoneframe $*: nothing like '$pattern' in: $(cat "$work/out")"
}

expect 0 '^usage: phoneframe COMMAND' --help
for command in new run debug size; do expect 0 "^usage: phoneframe $command" "$command" --help; done
expect 2 'usage: phoneframe COMMAND'
expect 2 'unknown command frobnicate' frobnicate
expect 2 'new needs the application' new
expect 2 'not a letter followed by letters' new 9lives
expect 2 'not a letter followed by letters' new 'Tick er'
expect 2 'keep for a target of their own' new test
expect 2 'new takes NAME and DIR, no more' new A b c
expect 2 '--cpu is desk or arm' run --cpu z80
expect 2 'unknown argument --frob' run --frob
expect 2 'debug needs the NAME' debug
expect 2 '--port is 1 to 65535' debug Ticker --port 70000
expect 2 'no script file nothing.phs' debug Ticker --script nothing.phs
expect 2 'no image file missing.elf' size missing.elf
expect 2 'unknown option --frob' size --frob
# Where no project is, the commands on a build say so before anything runs.
DISPLAY=:99 expect 2 'no CMakeLists.txt in' run
expect 2 'no phone images in build/arm-elf' size

# A desk image is no phone image.
printf '\x7fELF\x02\x01\x01' | head -c 64 >"$work/desk.elf"
head -c 64 /dev/zero >>"$work/desk.elf"
expect 2 'not a phone image' size desk.elf

# The settings editor is looked for beside the command: a copy alone has none.
cp "$(readlink -f "$phoneframe")" "$work/alone"
status=0
"$work/alone" settings x.bcfg >"$work/out" 2>&1 || status=$?
[ $status = 2 ] && grep -q 'no settings editor: phoneframe-settings is neither beside' "$work/out" ||
  fail "settings without the editor: status $status: $(cat "$work/out")"

expect 0 'made ticker/ with Ticker' new Ticker
for file in CMakeLists.txt ticker.cpp ticker.phs .gitignore .vscode/launch.json .vscode/tasks.json; do
  [ -s "$work/ticker/$file" ] || fail "new made no ticker/$file"
done
[ -d "$work/ticker/disk" ] || fail "new made no ticker/disk/, the scenario's disk"
grep -q '@' "$work/ticker/ticker.cpp" "$work/ticker/CMakeLists.txt" "$work/ticker/ticker.phs" &&
  fail "a placeholder left: $(grep -n '@' "$work/ticker/"*)"
grep -q 'add_resident_application(Ticker SOURCES ticker.cpp)' "$work/ticker/CMakeLists.txt" ||
  fail "CMakeLists.txt: $(cat "$work/ticker/CMakeLists.txt")"
python3 -c 'import json, sys; [json.load(open(f)) for f in sys.argv[1:]]' "$work/ticker/.vscode/"*.json ||
  fail "the editor's configuration is no JSON"
expect 2 'ticker exists and is not an empty folder' new Ticker
expect 0 'made elsewhere/ with Other' new Other elsewhere
[ $failed = 0 ] && echo "usage: ok"
exit $failed
