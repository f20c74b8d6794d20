#!/usr/bin/env bash
# Makes the seed corpus of every fuzz target, one folder each, from the project's own inputs: the demo's and the
# tests' disks, scripts and settings files, the phone images, the first frames of the demo's MP3, the debugger's
# sessions. Run it from anywhere after a build with the phone images (build/arm-elf) when those inputs change; the
# folders are kept in the repository, and test.sh's fuzz loop starts from a copy of them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/fuzz-corpora
cd "$root"

fresh() { rm -rf "${out:?}/$1" && mkdir -p "$out/$1"; }
# A file by the name of its source path, so that a seed says where it came from.
seed() { cp "$2" "$out/$1/$(echo "${3:-$2}" | tr '/\\ ' '___')"; }

fresh script_fuzz
for f in demo/scripts/*.phs demo/window.phs phonesim/tests/*.phs phonesim/tests/hostile/*.phs \
         phonesim/gdb/tests/*.phs network_switch/tests/*.phs; do
  seed script_fuzz "$f"
done

# Sessions run on both engines of the phone's processor: the same scripts, and the scenarios of Tarvel's screens and
# of Tolvane.
fresh engines_session_fuzz
cp "$out"/script_fuzz/* "$out/engines_session_fuzz/"
for f in patch_editor/screens/tests/sweeps/*.phs ringtone_player/tests/scenarios/*.phs; do
  seed engines_session_fuzz "$f"
done

fresh settings_file_fuzz
for f in demo/disk4/ZBin/etc/*.bcfg network_switch/tests/disks/*/ZBin/etc/*.bcfg \
         cpu_governor/tests/disks/*/ZBin/etc/*.bcfg ringtone_player/tests/settings/*/ZBin/etc/*.bcfg \
         task_plugins/tests/fixtures/*/ZBin/etc/*.bcfg; do
  seed settings_file_fuzz "$f"
done

# The settings editor reads the same files.
fresh settings_editor_fuzz
cp "$out"/settings_file_fuzz/* "$out/settings_editor_fuzz/"

# Drennow's entry field: the twelve bytes at each entry of its settings files.
fresh drennow_entry_text_fuzz
for f in network_switch/tests/disks/*/ZBin/etc/Drennow.bcfg demo/disk4/ZBin/etc/Drennow.bcfg; do
  { grep -aob 'A0[0-9A-Fa-f]\{6\}' "$f" || true; } | while IFS=: read -r offset _; do
    disk=$(basename "$(dirname "$(dirname "$(dirname "$f")")")")
    dd if="$f" bs=1 skip="$offset" count=12 status=none > "$out/drennow_entry_text_fuzz/${disk}_$offset"
  done
done

fresh fuzz_description_reader
for f in demo/disk0/Misc/Patches/ptc/configs.txt patch_editor/screens/tests/disk0*/Misc/Patches/ptc/configs.txt; do
  seed fuzz_description_reader "$f"
done
fresh fuzz_settings_reader
for f in demo/disk0/Misc/Patches/ptc/*.ptc; do seed fuzz_settings_reader "$f"; done

# The phone images without their debug information: what the loader reads is all there.
fresh arm_image_fuzz
for f in build/arm-elf/*.elf; do
  arm-none-eabi-strip --strip-debug -o "$out/arm_image_fuzz/$(basename "$f")" "$f"
done

# Code the engines run alike: the six largest functions of each phone image, with the constants after them, each
# behind the byte that gives its state (odd: Thumb).
fresh arm_engines_fuzz
for f in build/arm-elf/*.elf; do
  arm-none-eabi-readelf -sW "$f" | awk '$4 == "FUNC" && $3 >= 16 { print $3, $2, $8 }' | sort -n -r | head -n 6 |
    while read -r size value name; do
      address=$((16#$value))
      seed_file=$out/arm_engines_fuzz/$(basename "$f" .elf)_$name
      printf "\\x$(printf %02x $((address & 1)))" > "$seed_file"
      dd if="$f" bs=1 skip=$((address & ~1)) count=$((size + 64)) status=none >> "$seed_file"
    done
done

# The images the settings editor takes a compiled block from: the phone's, and a desk one, symbols kept.
fresh settings_image_fuzz
cp "$out"/arm_image_fuzz/* "$out/settings_image_fuzz/"
strip --strip-debug -o "$out/settings_image_fuzz/desk_Pellmark.elf" build/elf/Pellmark.elf

# The first frames of the demo's ring and of the tests' MP3 files.
fresh tolvane_stream_fuzz
for f in demo/disk4/Music/ring.mp3 patch_editor/screens/tests/disk4/Music/a.mp3; do
  head -c 4096 "$f" > "$out/tolvane_stream_fuzz/$(basename "$f")"
done

# Glyphs of the display font: Latin, Cyrillic and CJK lines of the installed GNU Unifont.
fresh fuzz_font
grep -E '^00(4[1-9A-F]|5[0-9A])' /usr/share/unifont/unifont.hex > "$out/fuzz_font/latin.hex"
grep -E '^04[1-4]' /usr/share/unifont/unifont.hex > "$out/fuzz_font/cyrillic.hex"
grep -E '^4E0[0-9]' /usr/share/unifont/unifont.hex > "$out/fuzz_font/cjk.hex"

fresh window_input_script_fuzz
printf '10 down F3\n11 up F3\n200 close\n' > "$out/window_input_script_fuzz/ringing"
printf '%s\n' '# keys and clicks' '' '10 down Shift+3' '12 up Keypad_Enter' '20 down Ctrl+Shift+Down' \
  '30 rclick 100 7' '40 close' > "$out/window_input_script_fuzz/keys_and_clicks"
printf '5 down Down\n6 up Down\n7 click 66 170\n9 down Return\n10 up Return\n300 close\n' \
  > "$out/window_input_script_fuzz/tarvel_list"

# The debugger's sessions as the fuzz target reads them: a first byte with its low bit set, then one packet a line.
fresh gdb_packet_fuzz
session() { { printf '\001'; printf '%s\n' "${@:2}"; } > "$out/gdb_packet_fuzz/$1"; }
session attach \
  'qSupported:multiprocess+;swbreak+;hwbreak+;qRelocInsn+;fork-events+;vfork-events+;vContSupported+;xmlRegisters=arm' \
  'vMustReplyEmpty' 'QStartNoAckMode' 'Hgp0.0' 'qXfer:features:read:target.xml:0,ffb' 'qTStatus' '?' \
  'qXfer:libraries:read::0,ffb' 'qfThreadInfo' 'qsThreadInfo' 'qAttached' 'Hc-1' 'qC' 'qOffsets' 'g'
session breakpoints 'Z0,a80001b8,2' 'vCont?' 'vCont;c:p1.-1' 'g' 'm a80001b8,4' 'z0,a80001b8,2' 'vCont;s:p1.-1' \
  'p10' 'P0f=b8010a8' 'Z0,ac000000,4' 'c' 'D'
session memory 'm a8000000,40' 'M a8000100,4:deadbeef' 'X a8000104,2:ab' 'm ffffffff,10' 'G0000' \
  'qXfer:libraries:read::40,20'
printf '$qSupported#37+$?#3f$g#67-$vCont;c#a8\003$D#44' > "$out/gdb_packet_fuzz/raw_bytes"
printf '\001%s\n' 'vKill;1' 'k' 's' 'S05;a8000000' 'C0b' 'vCont;t' > "$out/gdb_packet_fuzz/run_requests"

# The services' calls are drawn from the end of the input backwards: byte patterns and fixed pseudo-random runs
# reach every service with words of every kind.
fresh service_fuzz
awk 'BEGIN { for (i = 0; i < 1024; ++i) printf "%c", i % 256 }' > "$out/service_fuzz/counting"
awk 'BEGIN { for (i = 0; i < 512; ++i) printf "%c", 1 }' > "$out/service_fuzz/ones"
awk 'BEGIN { for (i = 0; i < 512; ++i) printf "%c", 255 }' > "$out/service_fuzz/edges"
for n in 1 2 3 4 5 6 7 8; do
  LC_ALL=C awk -v n="$n" 'BEGIN { srand(n); for (i = 0; i < 256 * n; ++i) printf "%c", int(rand() * 256) }' \
    > "$out/service_fuzz/random_$n"
done

for d in "$out"/*/; do echo "$(basename "$d"): $(ls "$d" | wc -l) seeds, $(du -sk "$d" | cut -f1) KB"; done
