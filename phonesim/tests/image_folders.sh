#!/usr/bin/env bash
# Without --elf phonesim finds images where they are built: in a build folder (its elf/) as in a project's root (its
# build/elf/); where no folder holds an image, the fault says where it looked.
# Usage: image_folders.sh PHONESIM BUILD_DIR
set -eu
phonesim=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'start Tamsel\nexpect ^0 main Tamsel 0$\nquit\n' > "$work/found.phs"
printf 'start Tamsel\nexpect ^0 fault Tamsel "no image Tamsel.elf in build/elf, elf or \\."$\n' > "$work/missing.phs"
mkdir -p "$work/project" "$work/empty/build/elf"
ln -s "$build" "$work/project/build"
for folder in "$build" "$work/project"; do
  (cd "$folder" && "$phonesim" "$work/found.phs") || { echo "image_folders: no Tamsel found from $folder" >&2; exit 1; }
done
status=0
(cd "$work/empty" && "$phonesim" "$work/missing.phs") || status=$?
[ "$status" = 3 ] || { echo "image_folders: the missing image ends with status $status, not the fault's 3" >&2; exit 1; }
