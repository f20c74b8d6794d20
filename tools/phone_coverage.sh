#!/usr/bin/env bash
# Merges the coverage maps the scenarios wrote on the phone's processor (BUILD_DIR/coverage/scenarios/*.info) into
# BUILD_DIR/coverage/phone.info with lcov, and prints the lines and functions of each deliverable's phone image that
# the scenarios ran. `genhtml -o BUILD_DIR/coverage/html BUILD_DIR/coverage/phone.info` makes its pages.
# Usage: tools/phone_coverage.sh BUILD_DIR
set -eu
coverage=$1/coverage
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
