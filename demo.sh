#!/usr/bin/env bash
# Builds the phone and plays the demo on the bundled demo disks. With a display (and PHONE_HEADLESS unset) the
# phone opens in a window with the daemons and the patch editor running (demo/window.phs); otherwise every demo
# script plays headless and prints the phone's log. Pictures and sound land in demo-output/.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" >/dev/null

# The demo plays on copies: the bundled disks stay as they are.
out=demo-output
rm -rf "$out"
mkdir -p "$out/disk0" "$out/disk4"
cp -r demo/disk0/. "$out/disk0/"
cp -r demo/disk4/. "$out/disk4/"
phone=(./build/phonesim --disk0 "$out/disk0" --disk4 "$out/disk4" --shots "$out")

if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -z "${PHONE_HEADLESS:-}" ]; then
  exec "${phone[@]}" --wav "$out/played.wav" --window demo/window.phs
fi
for script in demo/scripts/*.phs; do
  echo "== $(basename "$script")"
  "${phone[@]}" --wav "$out/$(basename "$script" .phs).wav" "$script"
done
echo "== pictures and sound of the demo are in $out/"
