#!/usr/bin/env bash
# gdb on phonesim finds a desk image's source lines: a breakpoint set by name before the image is placed takes, and
# the backtrace names the image's source file and line, in the first placing and in a second one of the same image.
# Usage: desk_image_lines.sh PHONESIM ELF_DIR
set -eu
phonesim=$1 elf=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'start Tamsel\nstart Tamsel\nquit\n' > "$work/twice.phs"
gdb -nx -batch -iex 'set debuginfod enabled off' -ex 'set breakpoint pending on' -ex 'break refresh_name' \
  -ex run -ex bt -ex continue -ex bt -ex continue --args "$phonesim" --elf "$elf" "$work/twice.phs" \
  > "$work/gdb.log" 2>&1 || true
placings=$(grep -cE '^#0 .*refresh_name.* at .*task_plugins/tamsel\.cpp:[0-9]+' "$work/gdb.log" || true)
if [ "$placings" != 2 ]; then
  cat "$work/gdb.log"
  echo "desk_image_lines: gdb found the source line of $placings of the two placings of Tamsel" >&2
  exit 1
fi
