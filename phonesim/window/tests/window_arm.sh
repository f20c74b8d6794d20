#!/usr/bin/env bash
# The window on the phone's images: Tarvel on the phone's processor, driven by keys typed from an input file, on a
# virtual X server. Its screens open, take keys and close as on the desk, without a fault or a leak.
# Usage: window_arm.sh PHONESIM ARM_ELF_DIR DISK0   (run under xvfb-run)
set -eu
phonesim=$1 elf=$2 disk0=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/disk0" "$work/shots"
cp -r "$disk0/." "$work/disk0/"
fail() { echo "window_arm: $*" >&2; cat "$work/out" "$work/err" >&2; exit 1; }

echo "start Tarvel" > "$work/before.phs"
cat > "$work/input" <<'END'
10 down Down
12 up Down
20 down F1
22 up F1
40 down F2
42 up F2
60 down F12
61 up F12
70 close
END
PHONESIM_WINDOW_INPUT="$work/input" SDL_AUDIODRIVER=dummy \
  "$phonesim" --cpu arm --elf "$elf" --disk0 "$work/disk0" --shots "$work/shots" --window "$work/before.phs" \
  >"$work/out" 2>"$work/err" || fail "exit status $?"

for line in '^0 screen\+ 1 menu "Tarvel.elf"$' '^[0-9]+ window key press down$' '^[0-9]+ screen\+ 2 menu "Options"$' \
            '^[0-9]+ screen- 2 0$' '^[0-9]+ window shot ".*\.png"$' '^[0-9]+ free Tarvel$'; do
  grep -Eq "$line" "$work/out" || fail "no line like $line"
done
! grep -Eq '^[0-9]+ (fault|leak) ' "$work/out" || fail "a fault or a leak"
shots=("$work"/shots/window-*.png)
[ -s "${shots[0]}" ] || fail "no picture"
echo "window_arm: ok"
