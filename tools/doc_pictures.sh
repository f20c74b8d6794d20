#!/usr/bin/env bash
# The docs' pictures of Tarvel are the demo's own shots: runs demo/scripts/50-tarvel.phs on copies of the demo disks
# and compares every picture it takes with the one in docs/tarvel/. With --update, the docs take the new pictures.
# Usage: tools/doc_pictures.sh PHONESIM ELF_DIR [--update]
set -eu
phonesim=$1 elf=$2 update=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/disk0" "$work/disk4" "$work/shots"
cp -r "$root/demo/disk0/." "$work/disk0/"
cp -r "$root/demo/disk4/." "$work/disk4/"
"$phonesim" --elf "$elf" --disk0 "$work/disk0" --disk4 "$work/disk4" --shots "$work/shots" \
  "$root/demo/scripts/50-tarvel.phs" >"$work/log" || {
  cat "$work/log"
  echo "doc_pictures: the demo's script failed" >&2
  exit 1
}
stale=0
for shot in "$work/shots"/*.png; do
  doc="$root/docs/tarvel/$(basename "$shot")"
  cmp -s "$shot" "$doc" && continue
  if [ "$update" = --update ]; then
    cp "$shot" "$doc"
    echo "doc_pictures: updated $doc"
  else
    echo "doc_pictures: $doc is not what the screen shows now (tools/doc_pictures.sh PHONESIM ELF_DIR --update)" >&2
    stale=1
  fi
done
exit $stale
