#!/usr/bin/env bash
# What the melody player plays of an MP3, against libmpg123's own decode of the file's left channel: its
# signal-to-noise ratio must come within 0.5 dB of what ffmpeg's IMA ADPCM encoder reaches on the same channel.
# Where the phone images are built beside the desk's (ELF_DIR/../arm-elf), the phone's image must play the very
# same sound: its encoder is compiled apart, in ARM state.
# Usage: sound_quality.sh PHONESIM ELF_DIR WAV_SNR MP3
set -eu
phonesim=$1 elf=$2 wav_snr=$3 mp3=$4
for tool in mpg123 ffmpeg soxi; do
  command -v $tool >/dev/null || { echo "sound_quality: $tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/disk4/Music"
cp "$mp3" "$work/disk4/Music/ring.mp3"
mpg123 -q -0 -w "$work/reference.wav" "$mp3"
seconds=$(soxi -D "$work/reference.wav")
# One play-through and a little more, at 216 ticks a second.
ticks=$(awk -v s="$seconds" 'BEGIN { printf "%d", (s + 2) * 216 }')
printf 'set call ringing\nstart Tolvane "4:\\Music\\ring.mp3"\nrun %s\n' "$ticks" > "$work/play.phs"
"$phonesim" --elf "$elf" --disk4 "$work/disk4" --wav "$work/played.wav" "$work/play.phs" > "$work/log"
if [ -d "$elf/../arm-elf" ]; then
  "$phonesim" --cpu arm --elf "$elf/../arm-elf" --disk4 "$work/disk4" --wav "$work/played_arm.wav" "$work/play.phs" \
    > "$work/log_arm"
  cmp -s "$work/played.wav" "$work/played_arm.wav" ||
    { echo "sound_quality: the phone's image plays another sound than the desk's" >&2; exit 1; }
fi
ffmpeg -loglevel error -y -i "$work/reference.wav" -c:a adpcm_ima_wav -block_size 256 "$work/ffmpeg_ima.wav"
ffmpeg -loglevel error -y -i "$work/ffmpeg_ima.wav" -c:a pcm_s16le "$work/ffmpeg.wav"
ours=$("$wav_snr" "$work/reference.wav" "$work/played.wav")
theirs=$("$wav_snr" "$work/reference.wav" "$work/ffmpeg.wav")
echo "SNR against libmpg123's left channel: played ${ours} dB, ffmpeg's encoder ${theirs} dB"
awk -v a="$ours" -v b="$theirs" 'BEGIN { exit !(a >= b - 0.5) }'
