#!/usr/bin/env bash
# The installed phoneframe's commands on the project `phoneframe new` made and built (new_from_prefix.sh):
#   size      the phone image's loadable size, settings block and largest functions
#   debug     gdb-multiarch attached to the phone on the ARM processor, stopped at the image's main
#   run       the window on the project's images, desk or phone (under a virtual X server)
#   settings  one setting changed from its default on the scenario's disk, and the scenario run on it
# Usage: project_commands.sh PREFIX PROJECT_DIR size|debug|run-desk|run-arm|settings
set -eu
prefix=$1 project=$2 case=$3
phoneframe=$prefix/bin/phoneframe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "project_commands: $case: $*" >&2; cat "$work/out" >&2; exit 1; }
cd "$project"

case $case in
  size)
    "$phoneframe" size --top 3 >"$work/out" || fail "exit status $?"
    for line in '^build/arm-elf/Ticker.elf$' '^  loadable +[0-9]+ bytes' \
                '^  settings +[0-9]+ bytes at 0x[0-9a-f]+ \(\.data\), the file \\ZBin\\etc\\Ticker\.bcfg$' \
                '^  largest functions:$' '^ +[0-9]+  main$|\(anonymous namespace\)'; do
      grep -Eq -- "$line" "$work/out" || fail "no line like $line"
    done
    [ "$(grep -Ec '^ +[0-9]+  ' "$work/out")" = 3 ] || fail "not the 3 largest functions"
    ;;
  debug)
    port=$((20000 + $$ % 20000))
    # Stopped at main, gdb shows where and lets the phone run the scenario to its end.
    "$phoneframe" debug Ticker --port "$port" --script ticker.phs -- -batch -ex bt -ex detach \
      >"$work/out" 2>&1 </dev/null || fail "exit status $?"
    grep -Eq '^#0 +main \(' "$work/out" || fail "gdb did not stop in main"
    grep -Eq 'ticker\.cpp:[0-9]+' "$work/out" || fail "no source line of ticker.cpp"
    grep -Eq '^[0-9]+ free Ticker$' build/phonesim.log ||
      { cat build/phonesim.log >&2; fail "the phone did not run on"; }
    ;;
  run-desk | run-arm)
    # The launcher starts the only image, and the window's close closes it.
    printf '10 down Ctrl+Return\n12 up Ctrl+Return\n60 close\n' >"$work/input"
    PHONESIM_WINDOW_INPUT="$work/input" SDL_AUDIODRIVER=dummy \
      "$phoneframe" run --cpu "${case#run-}" >"$work/out" 2>&1 </dev/null || fail "exit status $?"
    for line in '^phoneframe run: building in build$' '^[0-9]+ start Ticker$' '^[0-9]+ free Ticker$'; do
      grep -Eq -- "$line" "$work/out" || fail "no line like $line"
    done
    ;;
  settings)
    # The file is the project's own, so it goes when the case ends, as the scenario's disk was before.
    trap 'rm -rf "$work" disk/ZBin' EXIT
    "$phoneframe" settings build/elf/Ticker.elf --defaults -o disk/ZBin/etc/Ticker.bcfg 'Text=Good day' \
      >"$work/out" 2>&1 || fail "exit status $?"
    ctest --test-dir build -R '^ticker$' -V >"$work/out" 2>&1 || fail "the scenario failed on the changed file"
    # Its first second ran on the file, on every processor alike.
    grep -Eq '^[0-9]+: 216 popup 1 "Good day"$' "$work/out" || fail "the run did not read the changed file"
    grep -Eq '^[0-9]+: scenario passed on the desk' "$work/out" || fail "no word of the runs that passed"
    ;;
  *) echo "project_commands: no case $case" >&2; exit 2 ;;
esac
echo "project_commands: $case: ok"
