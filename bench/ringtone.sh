#!/usr/bin/env bash
# Tolvane's streaming path (MP3 decode of the left channel, IMA ADPCM blocks, one half of the ring at a time)
# against ffmpeg converting the same file to IMA ADPCM, and against mpg123 decoding the left channel to nowhere:
# the bound, since the decoder does most of the work. Tolvane's path is an image phonesim places on the desk
# (RingtoneConvert, in the probes' folder), whose decoder is the phone's, through the door, as Tolvane's is. Two
# 3-minute files made with sox and lame: 44.1 kHz stereo at 128 kbit/s, and 22.05 kHz mono. Prints the median wall
# time, processor time and peak memory of each command (the commands alternating within each round), and the
# ratios of processor time, which a machine shared with others leaves fair where it stretches the wall time.
# Tolvane's path is the conversion less phonesim's own start and close (`phonesim` below: a script of `quit`).
# Usage: bench/ringtone.sh [BUILD_DIR] [ROUNDS]     (default build, 5)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rounds=${2:-5}
phonesim=$build/phonesim
[ -x "$phonesim" ] || { echo "phonesim not built in $build" >&2; exit 2; }
[ -f "$build/probes/RingtoneConvert.elf" ] || { echo "RingtoneConvert.elf not built in $build/probes" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Three minutes of music-like sound: plucked chords with a tremolo and a little noise, a different mix per channel.
sox -q -n -r 44100 -b 16 "$work/l.wav" synth 180 pluck G2 pluck B2 pluck D3 pluck G3 pluck D4 \
  delay 0 .04 .08 .12 .16 remix - tremolo 3 40 norm -3
sox -q -n -r 44100 -b 16 "$work/r.wav" synth 180 pluck E2 pluck A2 pluck C3 whitenoise remix - tremolo 5 60 norm -6
sox -q -M "$work/l.wav" "$work/r.wav" "$work/stereo.wav"
lame --quiet -b 128 "$work/stereo.wav" "$work/stereo44.mp3"
sox -q "$work/l.wav" -r 22050 -c 1 "$work/mono.wav"
lame --quiet -m m -b 64 "$work/mono.wav" "$work/mono22.mp3"

# The converter's script: a conversion that does not read its file, or does not run to its end, fails the expect.
mkdir "$work/disk0"
for file in stereo44 mono22; do
  printf 'start RingtoneConvert "4:\\%s.mp3"\nexpect ^0 main RingtoneConvert 1$\nquit\n' "$file" > "$work/$file.phs"
done
echo quit > "$work/quit.phs"

names=(tolvane phonesim ffmpeg mpg123)
command_for() {
  case $1 in
    tolvane) echo "$phonesim --elf $build/elf --elf $build/probes --disk0 $work/disk0 --disk4 $work ${2%.mp3}.phs" ;;
    phonesim) echo "$phonesim --disk0 $work/disk0 $work/quit.phs" ;;
    ffmpeg) echo "ffmpeg -loglevel error -nostdin -y -i $2 -af pan=mono|c0=c0 -c:a adpcm_ima_wav -block_size 256 -f wav -" ;;
    mpg123) echo "mpg123 -q -0 -s $2" ;;
  esac
}
# One run, into $work/run: milliseconds of wall time and of processor time (bash's own timing, to the millisecond,
# where time(1) gives hundredths), and peak memory in KiB. A command that fails measured nothing: the benchmark
# stops.
run_once() {
  local TIMEFORMAT='%3R %3U %3S'
  # shellcheck disable=SC2046
  { time /usr/bin/time -f %M -o "$work/rss" $(command_for "$1" "$2") > /dev/null 2> "$work/errors"; } 2> "$work/time" ||
    { echo "ringtone.sh: $1 failed on $2" >&2; cat "$work/errors" >&2; exit 1; }
  awk -v kib="$(tail -n 1 "$work/rss")" '{ printf "%d %d %d\n", $1 * 1000, ($2 + $3) * 1000, kib }' "$work/time" \
    > "$work/run"
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }'; }

for file in stereo44 mono22; do
  declare -A ms=() cpu=() kib=()
  for ((r = 0; r < rounds; r++)); do
    for name in "${names[@]}"; do
      run_once "$name" "$work/$file.mp3"
      read -r t c m < "$work/run"
      ms[$name]+="$t "
      cpu[$name]+="$c "
      kib[$name]+="$m "
    done
  done
  declare -A med=()
  echo "$file.mp3 ($(cat "$work/disk0/ringtone.txt"))"
  printf '  %-8s %8s %8s %10s\n' command "wall ms" "cpu ms" "peak KiB"
  for name in "${names[@]}"; do
    med[$name]=$(echo "${cpu[$name]}" | median)
    printf '  %-8s %8s %8s %10s\n' "$name" "$(echo "${ms[$name]}" | median)" "${med[$name]}" \
      "$(echo "${kib[$name]}" | median)"
  done
  path=$((med[tolvane] - med[phonesim]))
  echo "  Tolvane's path: $path cpu ms (tolvane less phonesim)"
  echo "  path / mpg123:   $(ratio "$path" "${med[mpg123]}")   (goal: 1.2 or less)"
  echo "  ffmpeg / mpg123: $(ratio "${med[ffmpeg]}" "${med[mpg123]}")"
  echo "  ffmpeg / path:   $(ratio "${med[ffmpeg]}" "$path")   (goal: 1.7 or more)"
  unset ms cpu kib med
done
