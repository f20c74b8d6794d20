#!/usr/bin/env bash
# phoneframe settings as a person types it: the deliverables' compiled blocks read alike from desk and phone images,
# values set in a file, every refusal exit 2 with its reason and the file untouched, and the listings that
# docs/settings.md shows are what the editor prints.
# Usage: editor_command_test.sh EDITOR ELF_DIR DOCS_PAGE
set -u
editor=$1 elf=$2 docs=$3
arm_elf="$(dirname "$elf")/arm-elf"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

# refused WORDS ARGS...: exit 2, WORDS in the message, and the file given first unchanged.
refused() {
  local words=$1 file=$2
  shift
  local before=""
  [ -f "$file" ] && before=$(md5sum <"$file")
  "$editor" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  [ "$status" = 2 ] || fail "$* ended with $status, not 2"
  grep -qF -- "$words" "$work/err" || fail "$*: no \"$words\" in: $(cat "$work/err")"
  [ -z "$before" ] || [ "$(md5sum <"$file")" = "$before" ] || fail "$* changed $file"
}

"$editor" --help >"$work/out" || fail "--help ended with $?"
grep -q '^usage: phoneframe settings' "$work/out" || fail "--help prints no usage"

for name in Tolvane Kestrin Drennow Pellmark; do
  "$editor" "$elf/$name.elf" --defaults -o "$work/$name.bcfg" >/dev/null || fail "$name: no defaults from the desk image"
  if [ -d "$arm_elf" ]; then
    "$editor" "$arm_elf/$name.elf" --defaults -o "$work/$name-arm.bcfg" >/dev/null || fail "$name: no phone defaults"
    cmp -s "$work/$name.bcfg" "$work/$name-arm.bcfg" || fail "$name: the phone image's block differs from the desk's"
  fi
  page=()
  [ "$name" = Pellmark ] && page=(--codepage 1250)
  # The page shows each listing indented by four blanks under the command that prints it.
  "$editor" "$elf/$name.elf" --defaults "${page[@]}" | sed 's/^/    /' >"$work/listing"
  command="    \$ phoneframe settings build/elf/$name.elf --defaults${page[*]:+ ${page[*]}}"
  { echo "$command"; cat "$work/listing"; } >"$work/expected"
  grep -A "$(wc -l <"$work/listing")" -xF -- "$command" "$docs" >"$work/documented"
  cmp -s "$work/expected" "$work/documented" || fail "$docs shows another listing for $name: $(diff "$work/expected" "$work/documented")"
done
[ "$(stat -c %s "$work/Kestrin.bcfg")" = 2528 ] || fail "Kestrin's block is not 2528 bytes"
# A scenario's disk: the folders where the phone reads the file are made, but not for a value refused.
"$editor" "$elf/Drennow.elf" --defaults -o "$work/disk/ZBin/etc/Drennow.bcfg" 'Drennel entry=A0ABCDEF' >/dev/null ||
  fail "no defaults written into folders yet to be made"
refused 'at most 8 bytes' "$elf/Drennow.elf" --defaults -o "$work/refused/Drennow.bcfg" 'Drennel entry=A0ABCDEF0'
[ ! -e "$work/refused" ] || fail "a refused value made the output's folder"

kestrin=$work/Kestrin.bcfg
"$editor" "$kestrin" 'Profile3/Mode=104' 'Low akku (0 if off)=0x14' 'Show Welcome Message=off' >"$work/out" ||
  fail "setting Kestrin's values ended with $?"
"$editor" "$kestrin" >"$work/out"
grep -qxF '  choice "Mode" = "104"  (0 "Auto", 1 "26", 2 "104", 3 "Smart")' "$work/out" || fail "Profile3/Mode not set"
grep -qxF '  number "Low akku (0 if off)" = 20  (0 to 100)' "$work/out" || fail "Low akku not set"
[ "$(grep -c '"104"  (0' "$work/out")" = 1 ] || fail "a mode other than the third changed"
cmp -l "$work/Kestrin-arm.bcfg" "$kestrin" 2>/dev/null | wc -l | grep -qx 3 || [ ! -d "$arm_elf" ] ||
  fail "more bytes changed than the three values' own"

refused 'the labels are "Show Welcome Message", "Low akku (0 if off)"' "$kestrin" 'Low akku=5'
refused '8 records are labelled "Mode": name one as "Profile1/Mode"' "$kestrin" 'Mode=26'
refused '"Low akku (0 if off)" takes 0 to 100, not "101"' "$kestrin" 'Low akku (0 if off)=101'
refused 'takes on or off' "$kestrin" 'Show Welcome Message=1' 'Profile1/Mode=26'
refused 'is no LABEL=VALUE' "$kestrin" 'Profile1/Mode'
refused 'unknown option --code' "$kestrin" --code 1250
refused '--codepage is 1251 or 1250' "$kestrin" --codepage 866
"$editor" 2>"$work/err"; [ $? = 2 ] && grep -q 'no file given' "$work/err" || fail "no arguments: $(cat "$work/err")"
refused '-o goes with --defaults' "$kestrin" -o "$work/other.bcfg"
refused 'is an image: --defaults -o FILE.bcfg' "$elf/Kestrin.elf" 'Profile1/Mode=26'
refused 'holds no settings block' "$elf/Tamsel.elf" --defaults
refused 'cannot read' "$work/none.bcfg"
head -c 2527 "$kestrin" >"$work/short.bcfg"
refused 'the records do not add up to the file' "$work/short.bcfg" 'Profile1/Mode=26'
strip -o "$work/stripped.elf" "$elf/Kestrin.elf"
refused 'has no symbol table' "$work/stripped.elf" --defaults
# A Czech label read in the Russian code page is no label of the file.
refused '(in code page 1251)' "$work/Pellmark.bcfg" 'Povolit uvítací zpr.=Ne'
"$editor" --codepage 1250 "$work/Pellmark.bcfg" 'Povolit uvítací zpr.=Ne' 'Obnov. interval=216' >/dev/null ||
  fail "Pellmark's Czech labels in code page 1250"
[ -z "$(find "$work" -name '.*')" ] || fail "a file was left beside the ones written"

[ "$failed" = 0 ] && echo "phoneframe settings: every case held"
exit "$failed"
