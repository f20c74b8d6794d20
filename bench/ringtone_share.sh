#!/usr/bin/env bash
# Tolvane's share of the phone's processor while a call rings a 44.1 kHz melody, from the instructions its ARM image
# runs (`dump cpu`; the MP3 decoder is the platform's and runs outside the image, so it is not in the count). Two
# melodies: a 70-second one made with sox and lame (44.1 kHz stereo at 128 kbit/s, played through without a repeat),
# and the demo card's tune, about five seconds, whose every repeat starts the ring again. Each rings with the demo
# card's settings; the count is taken over 60 s of phone time after the first second.
# Prints the instructions, the phone's time they take at 104 MHz and 1.5 cycles each (Thumb code and the ARM-state
# encoder on the ARM926: most instructions take one cycle, loads, stores and taken branches more), the share of the
# processor against the goal, and the instructions per refill (64 blocks of 505 samples, half of the ring).
# Usage: bench/ringtone_share.sh [BUILD_DIR]     (default build)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
phonesim=$build/phonesim
if [ ! -x "$phonesim" ] || [ ! -f "$build/arm-elf/Tolvane.elf" ]; then
  echo "ringtone_share.sh: skipped, no phonesim or no build/arm-elf/Tolvane.elf in $build"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/card/ZBin/etc" "$work/card/Music"
cp "$here/../demo/disk4/ZBin/etc/Tolvane.bcfg" "$work/card/ZBin/etc/"
cp "$here/../demo/disk4/Music/ring.mp3" "$work/card/Music/demo.mp3"
sox -q -n -r 44100 -b 16 "$work/l.wav" synth 70 pluck G2 pluck B2 pluck D3 pluck G3 pluck D4 \
  delay 0 .04 .08 .12 .16 remix - tremolo 3 40 norm -3
sox -q -n -r 44100 -b 16 "$work/r.wav" synth 70 pluck E2 pluck A2 pluck C3 remix - tremolo 5 60 norm -6
sox -q -M "$work/l.wav" "$work/r.wav" "$work/stereo.wav"
lame --quiet -b 128 "$work/stereo.wav" "$work/card/Music/long.mp3"

ticks_per_second=216
seconds=60
clock_hz=104000000
cycles_per_instruction=1.5
refill_samples=$((64 * 505))
rate=44100

# Tolvane's instructions over `seconds` of ringing MELODY, after its first second.
instructions() {
  rm -rf "$work/disk4" "$work/disk0" && cp -r "$work/card" "$work/disk4" && mkdir "$work/disk0"
  "$phonesim" --cpu arm --elf "$build/arm-elf" --disk0 "$work/disk0" --disk4 "$work/disk4" - > "$work/log" <<EOF || return 1
never ^[0-9]+ (underrun|fault|leak)
set call ringing
start Tolvane "4:\\Music\\$1.mp3"
expect player start $rate 1
run $ticks_per_second
dump cpu
run $((seconds * ticks_per_second))
dump cpu
set call none
run 100
quit
EOF
  awk '$2 == "Tolvane" { n[++k] = $3 } END { print n[2] - n[1] }' "$work/log"
}
# The count of a ring that did not play, or that faulted, measures nothing: the benchmark stops.
count() {
  instructions "$1" > "$work/count" ||
    { echo "ringtone_share.sh: the ring of $1.mp3 did not play" >&2; tail "$work/log" >&2; exit 1; }
  [ "$(grep -c '^| Tolvane ' "$work/log")" = 2 ] ||
    { echo "ringtone_share.sh: no instruction count of Tolvane" >&2; tail "$work/log" >&2; exit 1; }
  cat "$work/count"
}

echo "Tolvane ringing a 44.1 kHz melody on the phone's processor, over $seconds s of phone time"
echo "(104 MHz, $cycles_per_instruction cycles an instruction; goal: under 5 % of the processor)"
printf '  %-6s %13s %12s %10s %8s %6s\n' melody instructions "per refill" "phone s" share "< 5 %"
for melody in long demo; do
  n=$(count "$melody")
  awk -v name="$melody" -v n="$n" -v s="$seconds" -v hz="$clock_hz" \
    -v cpi="$cycles_per_instruction" -v refill="$refill_samples" -v rate="$rate" 'BEGIN {
      busy = n * cpi / hz
      share = 100 * busy / s
      printf "  %-6s %13d %12d %10.3f %7.2f%% %6s\n", name, n, n / s * refill / rate, busy, share,
             share < 5 ? "yes" : "NO"
    }'
done
