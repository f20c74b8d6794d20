#!/usr/bin/env bash
# phonesim's --profile and --coverage on the phone images: the readers of both formats take what it writes, the
# profile's totals are dump cpu's, and wrong command lines and images without debug information get what they
# should. Skipped (77) where no phone images are built.
# Usage: profile_phonesim.sh PHONESIM ARM_ELF_DIR
set -u
phonesim=$1 images=$2
[ -f "$images/Kestrin.elf" ] || { echo "no phone images in $images"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The day's work of two images, then their counts; the `never` ends the run at the counts, so that the close
# (which runs image code) does not come after them.
cat > "$work/two.phs" <<'SCRIPT'
start Kestrin
start Tamsel
run 2000
never ^\| Tamsel
dump cpu
SCRIPT
(cd "$work" && "$phonesim" --cpu arm --elf "$images" --profile p.out --coverage c.info two.phs > log 2> err)
[ -s "$work/p.out" ] && [ -s "$work/c.info" ] || fail "no profile or coverage written"
for image in Kestrin Tamsel; do
  dumped=$(awk -v n="$image" '$1 == "|" && $2 == n { print $3 }' "$work/log")
  profiled=$(awk -v n="$image" '$2 == "image" && $3 == n { print $4 }' "$work/p.out")
  [ -n "$dumped" ] && [ "$dumped" = "$profiled" ] || fail "$image: dump cpu $dumped, profile $profiled"
  grep -q "^ob=$image$" "$work/p.out" || fail "$image has no object of its own"
done
grep -v 'never failed: ' "$work/err" && fail "warnings for images with debug information"
callgrind_annotate --inclusive=yes "$work/p.out" > "$work/annotate" 2>&1 || fail "callgrind_annotate refused it"
grep -q 'PROGRAM TOTALS' "$work/annotate" && grep -q '::Check(.*) \[Kestrin\]' "$work/annotate" ||
  fail "callgrind_annotate: $(head -30 "$work/annotate")"
lcov --summary "$work/c.info" > "$work/summary" 2>&1 || fail "lcov refused it: $(cat "$work/summary")"
grep -q 'functions' "$work/summary" || fail "no functions in lcov's summary"
cp "$work/c.info" "$work/d.info"
lcov -q -a "$work/c.info" -a "$work/d.info" -o "$work/merged.info" > /dev/null 2>&1 || fail "lcov -a refused them"
genhtml -q -o "$work/html" "$work/merged.info" > "$work/genhtml" 2>&1 || fail "genhtml: $(tail -5 "$work/genhtml")"
[ -f "$work/html/index.html" ] || fail "genhtml wrote no page"

# An image without debug information: costs still written, by address, with one warning line.
mkdir "$work/bare"
arm-none-eabi-strip -g -o "$work/bare/Kestrin.elf" "$images/Kestrin.elf"
printf 'start Kestrin\nrun 200\nstart Kestrin\nrun 200\n' > "$work/bare.phs"
"$phonesim" --cpu arm --elf "$work/bare" --profile "$work/bare.out" "$work/bare.phs" > /dev/null 2> "$work/bare.err"
[ "$(wc -l < "$work/bare.err")" = 1 ] && grep -q 'no debug information' "$work/bare.err" ||
  fail "warnings for an image without debug information: $(cat "$work/bare.err")"
grep -q '^0x[0-9A-F]\{8\} 0 [0-9]' "$work/bare.out" || fail "no costs by address"

# Wrong command lines: exit 2 with why, before the phone starts.
for option in --profile --coverage; do
  "$phonesim" "$option" "$work/x" "$work/two.phs" > "$work/out" 2> "$work/err"
  [ $? = 2 ] && grep -q 'need the ARM processor' "$work/err" || fail "$option on the desk: $(cat "$work/err")"
  "$phonesim" --cpu arm --elf "$images" "$option" "$work/no/such/folder/x" "$work/two.phs" > "$work/out" 2> "$work/err"
  [ $? = 2 ] && [ ! -s "$work/out" ] && grep -q 'cannot write' "$work/err" ||
    fail "$option to a file that cannot be written: $(cat "$work/out" "$work/err")"
done
exit $((failures > 0))
