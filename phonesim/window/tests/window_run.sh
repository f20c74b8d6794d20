#!/usr/bin/env bash
# `phonesim --window` as a person starts it, on a virtual X server, with keys typed from an input file: a script
# first, then the window; the log, the picture and the exit status are checked. Without a display it refuses.
# Usage: window_run.sh PHONESIM TAMSEL_ELF   (run under xvfb-run)
set -eu
phonesim=$1 tamsel=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/elf" "$work/disk0" "$work/shots"
cp "$tamsel" "$work/elf/"
fail() { echo "window_run: $*" >&2; cat "$work/out" "$work/err" >&2; exit 1; }

cat > "$work/before.phs" <<'END'
set battery 40
set call active
END
cat > "$work/input" <<'END'
10 down Ctrl+Return
12 up Ctrl+Return
20 down 7
140 up 7
150 down F3
151 up F3
160 down F12
161 up F12
170 close
END
PHONESIM_WINDOW_INPUT="$work/input" SDL_AUDIODRIVER=dummy \
  "$phonesim" --elf "$work/elf" --disk0 "$work/disk0" --shots "$work/shots" --window "$work/before.phs" \
  >"$work/out" 2>"$work/err" || fail "exit status $?"

for line in '^[0-9]+ start Tamsel$' '^[0-9]+ task\+ 1 "' '^[0-9]+ window key press 7$' \
            '^[0-9]+ window key release 7$' '^[0-9]+ window set call none$' '^[0-9]+ window shot ".*\.png"$' \
            '^[0-9]+ window sound [0-9]+ s, dropouts 0$' '^[0-9]+ free Tamsel$'; do
  grep -Eq "$line" "$work/out" || fail "no line like $line"
done
shots=("$work"/shots/window-*.png)
[ -s "${shots[0]}" ] || fail "no picture"
[ "$(head -c 8 "${shots[0]}" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "not a PNG"

# No display: a clear refusal, exit status 2, and the script's work is not lost.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$phonesim" --elf "$work/elf" --window "$work/before.phs" \
  >"$work/out" 2>"$work/err"
status=$?
set -e
[ $status -eq 2 ] || fail "without a display: exit status $status"
grep -q "no display" "$work/err" || fail "without a display: no message"

# Starting anew what was rebuilt is the window's: without it, a wrong use.
set +e
"$phonesim" --elf "$work/elf" --auto-reload "$work/before.phs" >"$work/out" 2>"$work/err"
status=$?
set -e
[ $status -eq 2 ] || fail "--auto-reload without --window: exit status $status"
grep -q -- "--auto-reload needs --window" "$work/err" || fail "--auto-reload without --window: no message"
echo "window_run: ok"
