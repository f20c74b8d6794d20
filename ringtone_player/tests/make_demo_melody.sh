#!/usr/bin/env bash
# Makes the demo card's ringtone, demo/disk4/Music/ring.mp3: a short plucked tune over a bass line, in stereo at
# 44.1 kHz (the phone plays its left channel). Run it after changing the tune.
set -eu
out=$(cd "$(dirname "$0")/../.." && pwd)/demo/disk4/Music/ring.mp3
mkdir -p "$(dirname "$out")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
notes=(E5 G5 A5 E5 D5 E5 G5 C6 B5 G5 A5 E5 G5 A5 B5 E6)
parts=()
for i in "${!notes[@]}"; do
  sox -q -n -r 44100 -b 16 -c 1 "$tmp/n$i.wav" synth 0.3 pluck "${notes[$i]}" fade 0 0.3 0.05
  parts+=("$tmp/n$i.wav")
done
sox -q "${parts[@]}" "$tmp/tune.wav"
sox -q -n -r 44100 -b 16 -c 1 "$tmp/bass.wav" synth 1.2 pluck A2 : synth 1.2 pluck E2 : synth 1.2 pluck C3 \
  : synth 1.2 pluck E2
sox -q -m -v 0.8 "$tmp/tune.wav" -v 0.5 "$tmp/bass.wav" "$tmp/left.wav" norm -2
sox -q "$tmp/left.wav" "$tmp/right.wav" reverb 40 vol 0.8
sox -q -M "$tmp/left.wav" "$tmp/right.wav" "$tmp/ring.wav" norm -2
lame --quiet -b 128 "$tmp/ring.wav" "$out"
ls -l "$out"
