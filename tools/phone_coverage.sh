#!/usr/bin/env bash
# Merges the coverage maps the scenarios wrote on the phone's processor (BUILD_DIR/coverage/scenarios/*.info) into
# BUILD_DIR/coverage/phone.info with lcov, and prints the lines and functions of each deliverable's phone image that
# the scenarios ran. `genhtml -o BUILD_DIR/coverage/html BUILD_DIR/coverage/phone.info` makes its pages.
# With README, and when every scenario of BUILD_DIR/coverage/scenarios.txt left its map, the README's table of these
# figures must be the one they make (else exit 1); with --update the README takes them.
# Usage: tools/phone_coverage.sh BUILD_DIR [README [--update]]
set -eu
coverage=$1/coverage readme=${2:-} update=${3:-}
shopt -s nullglob
maps=("$coverage"/scenarios/*.info)
[ ${#maps[@]} -gt 0 ] || { echo "no coverage maps in $coverage/scenarios (no phone images built?)"; exit 0; }
arguments=()
for map in "${maps[@]}"; do arguments+=(-a "$map"); done
lcov -q "${arguments[@]}" -o "$coverage/phone.info" > /dev/null
# Per image (lcov's test name): lines and functions found and hit, over every source file of the image.
awk -F'[:,]' '
  /^TN:/ { image = $2 }
  /^LF:/ { lf[image] += $2 } /^LH:/ { lh[image] += $2 }
  /^FNF:/ { ff[image] += $2 } /^FNH:/ { fh[image] += $2 }
  END {
    split("Tarvel Tolvane Kestrin Drennow Pellmark Tamsel", deliverables, " ")
    printf "%-9s %18s %18s\n", "image", "lines run", "functions run"
    for (i = 1; i <= 6; ++i) {
      d = deliverables[i]
      if (!(d in lf)) continue
      printf "%-9s %6d/%-6d %3.0f %% %6d/%-5d %3.0f %%\n", d, lh[d], lf[d], 100 * lh[d] / lf[d], fh[d], ff[d],
             100 * fh[d] / (ff[d] ? ff[d] : 1)
    }
  }' "$coverage/phone.info" | tee "$coverage/summary.txt"

[ -n "$readme" ] || exit 0
expected=$(grep -c . "$coverage/scenarios.txt" || true)
if [ "${#maps[@]}" != "$expected" ]; then
  echo "README's figures not compared: ${#maps[@]} of the $expected scenarios on both processors left a map"
  exit 0
fi
# The README's rows: | Tarvel | 1 931 of 2 038 (95 %) | 212 of 218 (97 %) |
rows=$(awk 'NR > 1 {
  split($2, l, "/"); split($5, f, "/")
  printf "| %s | %s of %s (%s %%) | %s of %s (%s %%) |\n", $1, n(l[1]), n(l[2]), $3, n(f[1]), n(f[2]), $6
}
function n(x,  s) { s = ""; while (x >= 1000) { s = sprintf(" %03d", x % 1000) s; x = int(x / 1000) } return x s }' \
  "$coverage/summary.txt")
current=$(grep -E '^\| (Tarvel|Tolvane|Kestrin|Drennow|Pellmark|Tamsel) \| [0-9 ]+ of ' "$readme" || true)
[ "$rows" = "$current" ] && exit 0
if [ "$update" = --update ]; then
  python3 - "$readme" "$current" "$rows" <<'PY'
import pathlib, sys
path = pathlib.Path(sys.argv[1])
path.write_text(path.read_text().replace(sys.argv[2], sys.argv[3]))
PY
  echo "phone_coverage: $readme takes the figures of this run"
  exit 0
fi
diff <(echo "$current") <(echo "$rows") || true
echo "phone_coverage: $readme's coverage figures are not those of this run ($0 $1 $readme --update)" >&2
exit 1
