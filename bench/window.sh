#!/usr/bin/env bash
# The window keeping up in real time: a call rings with the demo card's melody for SECONDS (default 60) while the
# window draws, beside the same window idle, and the call ringing again with the phone images on the phone's
# processor (where they are built). Prints, per run, the phone's work between two frames (timers, ring refills,
# handlers) and the drawing of a frame, as milliseconds and as a ratio to one tick's budget (1/216 s), the frames
# where both together took longer than a tick, the sound card's dropouts and the player's underruns.
# Runs on a virtual X server when there is no display; the sound goes to SDL's dummy driver there.
# Usage: bench/window.sh [BUILD_DIR] [SECONDS] [ROUNDS]     (default build, 60, 1)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-60}
rounds=${3:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ticks=$((seconds * 216))

printf '10 down F3\n11 up F3\n%d close\n' $((ticks + 10)) > "$work/ringing"
printf '%d close\n' $((ticks + 10)) > "$work/idle"

x=()
if [ -z "${DISPLAY:-}" ]; then
  x=(xvfb-run -a -s "-screen 0 1280x1024x24")
  export SDL_AUDIODRIVER=dummy
fi

# run_once NAME [phonesim arguments]: the window with the input of that name ("arm_" before it: on the phone's
# processor, with the phone images).
run_once() {
  local name=$1 input=${1#arm_}
  shift
  PHONESIM_WINDOW_INPUT="$work/$input" SHOTS="$work" BUILD="$build" "${x[@]}" "$here/../demo/window.sh" "$@" \
    > "$work/log" 2> "$work/err" || { echo "window failed" >&2; cat "$work/err" >&2; exit 1; }
  local figures sound underruns
  # A window that did not open, or closed without its figures, measured nothing.
  figures=$(grep 'phonesim: window:' "$work/err") && sound=$(grep -Eo 'window sound .*' "$work/log") ||
    { echo "window.sh: the window of $name gave no figures" >&2; cat "$work/err" >&2; exit 1; }
  underruns=$(grep -c ' underrun ' "$work/log" || true)
  # "phone work A ms mean, B ms worst; drawing C ms mean, D ms worst; ...; N frames took more"
  echo "$figures" | awk -v name="$name" -v sound="$sound" -v underruns="$underruns" '
    {
      match($0, /phone work [0-9.]+ ms mean, [0-9.]+ ms worst/); split(substr($0, RSTART, RLENGTH), p, " ")
      match($0, /drawing [0-9.]+ ms mean, [0-9.]+ ms worst/); split(substr($0, RSTART, RLENGTH), d, " ")
      match($0, /; [0-9]+ frames took/); split(substr($0, RSTART + 2, RLENGTH), o, " ")
      match($0, /window: [0-9]+ frames/); split(substr($0, RSTART, RLENGTH), f, " ")
      budget = 1000 / 216
      printf "%-8s frames %6d  phone mean %.3f ms (%.2f of a tick) worst %.2f ms (%.2f)  drawing mean %.3f ms (%.2f) worst %.2f ms (%.2f)\n",
        name, f[2], p[3], p[3] / budget, p[6], p[6] / budget, d[2], d[2] / budget, d[5], d[5] / budget
      printf "%-8s frames over a tick %d (%.2f%%)  %s  player underruns %d\n", name, o[1], 100 * o[1] / f[2], sound, underruns
    }'
}

for ((round = 1; round <= rounds; round++)); do
  for name in ringing idle; do run_once "$name"; done
  [ -d "$build/arm-elf" ] && run_once arm_ringing --cpu arm
done
