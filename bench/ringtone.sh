#!/usr/bin/env bash
# Tolvane's streaming path (MP3 decode of the left channel, IMA ADPCM blocks, one half of the ring at a time)
# against ffmpeg converting the same file to IMA ADPCM, and against mpg123 decoding the left channel to nowhere:
# the bound, since the decoder does most of the work. Tolvane's path runs on the phone in-process, its decoder
# through the firmware door as both builds reach it. Two 3-minute files made with sox and lame: 44.1 kHz stereo
# at 128 kbit/s, and 22.05 kHz mono. Prints the median wall time and peak memory of each command (the commands
# alternating within each round) and the ratios.
# Usage: bench/ringtone.sh [BUILD_DIR] [ROUNDS]     (default build, 5)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rounds=${2:-5}
convert=$(find "$build" -name ringtone_convert -type f -perm -u+x | head -n 1)
[ -n "$convert" ] || { echo "ringtone_convert not built in $build" >&2; exit 2; }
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

names=(tolvane ffmpeg mpg123)
command_for() {
  case $1 in
    tolvane) echo "$convert $2" ;;
    ffmpeg) echo "ffmpeg -loglevel error -nostdin -y -i $2 -af pan=mono|c0=c0 -c:a adpcm_ima_wav -block_size 256 -f wav -" ;;
    mpg123) echo "mpg123 -q -0 -s $2" ;;
  esac
}
# One run, into $work/run: milliseconds of wall time and peak memory in KiB. A command that fails measured
# nothing: the benchmark stops.
run_once() {
  local start end
  start=$(date +%s%N)
  # shellcheck disable=SC2046
  /usr/bin/time -f %M -o "$work/rss" $(command_for "$1" "$2") > /dev/null 2> "$work/errors" ||
    { echo "ringtone.sh: $1 failed on $2" >&2; cat "$work/errors" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $(tail -n 1 "$work/rss")" > "$work/run"
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }'; }

for file in stereo44 mono22; do
  declare -A ms=() kib=()
  for ((r = 0; r < rounds; r++)); do
    for name in "${names[@]}"; do
      run_once "$name" "$work/$file.mp3"
      read -r t m < "$work/run"
      ms[$name]+="$t "
      kib[$name]+="$m "
    done
  done
  declare -A med=()
  summary=$("$convert" "$work/$file.mp3")
  echo "$file.mp3 ($summary)"
  printf '  %-8s %8s %10s\n' command ms "peak KiB"
  for name in "${names[@]}"; do
    med[$name]=$(echo "${ms[$name]}" | median)
    printf '  %-8s %8s %10s\n' "$name" "${med[$name]}" "$(echo "${kib[$name]}" | median)"
  done
  echo "  tolvane / mpg123: $(ratio "${med[tolvane]}" "${med[mpg123]}")   (goal: 1.2 or less)"
  echo "  ffmpeg / mpg123:  $(ratio "${med[ffmpeg]}" "${med[mpg123]}")"
  echo "  ffmpeg / tolvane: $(ratio "${med[ffmpeg]}" "${med[tolvane]}")   (goal: 1.7 or more)"
  unset ms kib med
done
