#!/usr/bin/env bash
# Makes the MP3 files the tests play, with sox and lame, into DIR/Music: music of a few seconds at the rates and
# channel layouts the stream meets, and the bad files it must survive.
# Usage: make_fixtures.sh DIR
set -eu
out=$1/Music
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Plucked chords with a slow tremolo: music-like in spectrum and dynamics. The right channel differs from the left.
sox -q -n -r 44100 -b 16 "$tmp/left.wav" synth 8 pluck G2 pluck B2 pluck D3 pluck G3 pluck D4 \
  delay 0 .04 .08 .12 .16 remix - tremolo 3 40 norm -3
sox -q -n -r 44100 -b 16 "$tmp/right.wav" synth 8 pluck E2 pluck A2 pluck C3 remix - norm -6
sox -q -M "$tmp/left.wav" "$tmp/right.wav" "$tmp/music.wav"
lame --quiet -b 128 "$tmp/music.wav" "$out/music44.mp3"

# Left silent, right loud: what plays must be the silence.
sox -q -n -r 22050 -b 16 "$tmp/quiet.wav" trim 0 3
sox -q -n -r 22050 -b 16 "$tmp/loud.wav" synth 3 sine 440 norm -3
sox -q -M "$tmp/quiet.wav" "$tmp/loud.wav" "$tmp/right_only.wav"
lame --quiet -b 64 "$tmp/right_only.wav" "$out/right_only.mp3"

# One channel at 16 kHz (MPEG-2) and at 8 kHz (MPEG-2.5).
sox -q -n -r 16000 -b 16 -c 1 "$tmp/tone16.wav" synth 3 sine 440 norm -3
lame --quiet -m m -b 32 "$tmp/tone16.wav" "$out/mono16.mp3"
sox -q -n -r 8000 -b 16 -c 1 "$tmp/tone8.wav" synth 3 sine 300 norm -3
lame --quiet -m m -b 16 "$tmp/tone8.wav" "$out/mono8.mp3"

# A tag before the music whose contents hold sync patterns: one that reads as a valid header, one that does not.
tag_body() {
  printf 'TIT2\0\0\0\x40\0\0\0'
  printf '\xff\xfb\x90\x64'
  head -c 600 /dev/zero
  printf '\xff\xe0\x00\x00\xff\xff\xff\xff\xff\xf3'
  head -c 400 /dev/zero
}
tag_body > "$tmp/body"
size=$(stat -c %s "$tmp/body")
syncsafe() { printf "\\x$(printf %02x $((($1 >> 21) & 127)))\\x$(printf %02x $((($1 >> 14) & 127)))"; \
             printf "\\x$(printf %02x $((($1 >> 7) & 127)))\\x$(printf %02x $(($1 & 127)))"; }
{ printf 'ID3\x03\x00\x00'; syncsafe "$size"; cat "$tmp/body"; } > "$tmp/tag"
cat "$tmp/tag" "$out/mono16.mp3" > "$out/tagged.mp3"
cp "$tmp/tag" "$out/tag_only.mp3"

# Not MP3 at all, empty, and cut off after its first few hundred bytes.
printf 'This is a shopping list, not a song.\n%.0s' $(seq 200) > "$out/not_mp3.mp3"
: > "$out/empty.mp3"
head -c 700 "$out/music44.mp3" > "$out/truncated.mp3"
