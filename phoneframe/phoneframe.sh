#!/usr/bin/env bash
# phoneframe: the kit's workflow in one command: a new project, the phone in a window on its images, gdb on a
# phone image, the images' sizes, and the settings editor. Exit status: what the work ended with (a build, phonesim,
# gdb), 1 for a failure of its own, 2 for a wrong use, with the reason on standard error.
set -eu

# The script lies in a build folder (a link to the source's, beside phonesim), or installed in bin/ (with the kit's
# share/, lib/ and libexec/ beside). Tools are looked for beside the link first, the kit's files where the file lies.
self_dir=$(cd "$(dirname "$0")" && pwd)
real_dir=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
command_name=phoneframe

wrong() {
  echo "$command_name: $*" >&2
  echo "$command_name --help tells how to use it" >&2
  exit 2
}
fail() {
  echo "$command_name: $*" >&2
  exit 1
}

# The first of the paths given that exists, or nothing.
first_of() {
  local path
  for path in "$@"; do
    if [ -e "$path" ]; then
      echo "$path"
      return
    fi
  done
}

find_phonesim() {
  if [ -x "$self_dir/phonesim" ]; then
    echo "$self_dir/phonesim"
  elif command -v phonesim >/dev/null; then
    command -v phonesim
  else
    echo "$command_name: no phonesim beside $self_dir/ or on the PATH: install the kit" >&2
    exit 2
  fi
}

# The prefix the kit is installed in, when this is an installed copy: a project made here finds the kit there.
kit_prefix() {
  local prefix
  prefix=$(cd "$real_dir/.." && pwd)
  [ -f "$prefix/lib/cmake/PhoneFrame/PhoneFrameConfig.cmake" ] && echo "$prefix"
  return 0
}

usage() {
  cat <<'END'
usage: phoneframe COMMAND [ARGUMENTS...]

  new NAME [DIR]        a project of a resident application NAME, which builds and passes its scenario on both
                        processors as it is made
  run [--cpu arm]       builds the project and opens the phone in a window on its images
  debug NAME [ARG]      builds, starts the phone on the ARM processor with gdb-multiarch attached, stopped at
                        NAME's main
  size [IMAGE...]       each phone image's loadable size, settings block and largest functions
  settings ARGUMENTS... shows or edits a settings file (.bcfg): the settings editor

run, debug and size work in the project's folder, on its build folder (-B DIR, default build).
`phoneframe COMMAND --help` tells more of each. Exit status: that of the build, phonesim or gdb it ran; 1 a failure
of phoneframe's own; 2 a wrong use.
END
}

# ---- new

usage_new() {
  cat <<'END'
usage: phoneframe new NAME [DIR]

Makes DIR (default: NAME in small letters), a project of the resident application NAME:
  CMakeLists.txt      finds the kit, builds NAME for the desk and the phone, adds the scenario
  name.cpp            the application: task descriptor and handlers, a settings block with its reload on message
                      1009, a timer, a key hook, a clean close
  name.phs            its scenario: run on the desk and on the phone's processor by ctest
  disk/               the internal disk the scenario starts on: a settings file made in disk/ZBin/etc/ (with
                      phoneframe settings) is what NAME reads there
  .vscode/            launch.json and tasks.json: build, test, and gdb-multiarch on the phone image
NAME is a letter, then letters, digits or _: it names the image (NAME.elf), its task and its settings file
(\ZBin\etc\NAME.bcfg). DIR must not exist, or be empty. Then:
  cmake -S DIR -B DIR/build -G Ninja && cmake --build DIR/build && ctest --test-dir DIR/build
END
}

# Names CMake or the kit keep for targets of their own.
reserved_name() {
  case $1 in
    all | ALL_BUILD | help | install | INSTALL | preinstall | clean | edit_cache | rebuild_cache | test | RUN_TESTS | \
      package | PACKAGE | package_source | ZERO_CHECK | phone_images | phoneframe_frame) return 0 ;;
  esac
  return 1
}

cmd_new() {
  case ${1:-} in -h | --help) usage_new; exit 0 ;; esac
  [ $# -ge 1 ] || wrong "new needs the application's NAME"
  [ $# -le 2 ] || wrong "new takes NAME and DIR, no more: $*"
  local name=$1 lower dir template hint="" prefix
  [[ $name =~ ^[A-Za-z][A-Za-z0-9_]*$ ]] ||
    wrong "the name $name is not a letter followed by letters, digits or _ (it names NAME.elf and NAME.bcfg)"
  reserved_name "$name" && wrong "the name $name is one CMake or the kit keep for a target of their own: choose another"
  lower=$(echo "$name" | tr '[:upper:]' '[:lower:]')
  dir=${2:-$lower}
  [[ $dir == -* ]] && wrong "unknown option $dir"
  if [ -e "$dir" ] && { [ ! -d "$dir" ] || [ -n "$(ls -A "$dir")" ]; }; then
    wrong "$dir exists and is not an empty folder: give a new one"
  fi
  template=$(first_of "$real_dir/template" "$real_dir/../share/phoneframe/template")
  [ -n "$template" ] || fail "no project template beside $real_dir: the kit is not installed whole"
  prefix=$(kit_prefix)
  case $prefix in
    "" | /usr | /usr/local) ;;
    *) hint=" HINTS \"$prefix/lib/cmake/PhoneFrame\"" ;;
  esac
  # As sed's replacement text, where & and the delimiter mean something.
  hint=$(printf '%s' "$hint" | sed 's/[&|\\]/\\&/g')
  mkdir -p "$dir/.vscode" "$dir/disk"
  # Each file of the template, its place in the project.
  local from to
  while read -r from to; do
    sed -e "s|@NAME@|$name|g" -e "s|@name@|$lower|g" -e "s|@FIND_HINT@|$hint|g" "$template/$from" >"$dir/$to"
  done <<END
CMakeLists.txt CMakeLists.txt
app.cpp $lower.cpp
app.phs $lower.phs
gitignore .gitignore
.vscode/launch.json .vscode/launch.json
.vscode/tasks.json .vscode/tasks.json
END
  cat <<END
$command_name: made $dir/ with $name: CMakeLists.txt, $lower.cpp, $lower.phs, disk/, .vscode/
Build it for both processors and run its scenario on each:
  cmake -S $dir -B $dir/build -G Ninja
  cmake --build $dir/build
  ctest --test-dir $dir/build --output-on-failure
A setting of your own on the scenario's disk (its labels: phoneframe settings $dir/build/elf/$name.elf --defaults):
  phoneframe settings $dir/build/elf/$name.elf --defaults -o $dir/disk/ZBin/etc/$name.bcfg 'Text=Good day'
and in $dir/, \`phoneframe run\` opens it in a window, \`phoneframe debug $name\` in gdb.
END
}

# ---- options the commands on a build share

build=build

# Configures the project in the current folder unless its build folder is, and builds it.
build_project() {
  [ -f CMakeLists.txt ] || wrong "no CMakeLists.txt in $(pwd): run it in a project's folder (phoneframe new makes one)"
  echo "$command_name: building in $build"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    local prefix
    prefix=$(kit_prefix)
    cmake -S . -B "$build" -G Ninja ${prefix:+"-DCMAKE_PREFIX_PATH=$prefix"}
  fi
  cmake --build "$build"
}

has_display() { [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}${SDL_VIDEODRIVER:-}" ]; }

# The folder of the images for a processor, which must hold some.
images_of() {
  local folder=$build/elf
  [ "$1" = arm ] && folder=$build/arm-elf
  if ! compgen -G "$folder/*.elf" >/dev/null; then
    if [ "$1" = arm ]; then
      wrong "no phone images in $folder: install Debian's gcc-arm-none-eabi, binutils-arm-none-eabi," \
        "libnewlib-arm-none-eabi and libstdc++-arm-none-eabi-dev, and configure again"
    fi
    wrong "no images in $folder: add_resident_application makes them"
  fi
  echo "$folder"
}

# ---- run

usage_run() {
  cat <<'END'
usage: phoneframe run [--cpu desk|arm] [-B DIR] [--auto-reload] [-- PHONESIM_ARGUMENTS...]

Builds the project in the current folder (configuring DIR first if needed; default build) and opens the phone in a
window on its images (DIR/elf, or DIR/arm-elf with --cpu arm), the internal disk being DIR/disk0. Pictures go to
DIR. The launcher starts the images; an image rebuilt while it runs is offered anew (Ctrl+L), or with
--auto-reload started anew at once. Arguments after -- go to phonesim (--disk4 DIR, a SCRIPT run first, ...).
Ends with phonesim's exit status.
END
}

cmd_run() {
  local cpu=desk more=()
  while [ $# -gt 0 ]; do
    case $1 in
      -h | --help) usage_run; exit 0 ;;
      --cpu)
        [ $# -ge 2 ] && [[ $2 =~ ^(desk|arm)$ ]] || wrong "--cpu is desk or arm"
        cpu=$2; shift 2 ;;
      -B | --build)
        [ $# -ge 2 ] || wrong "$1 needs the build folder"
        build=$2; shift 2 ;;
      --auto-reload) more+=(--auto-reload); shift ;;
      --) shift; more+=("$@"); break ;;
      *) wrong "unknown argument $1" ;;
    esac
  done
  has_display || wrong "no display to open the window on (DISPLAY is not set)"
  build_project
  local images phonesim
  images=$(images_of "$cpu")
  phonesim=$(find_phonesim)
  mkdir -p "$build/disk0"
  exec "$phonesim" --cpu "$cpu" --elf "$images" --disk0 "$build/disk0" --shots "$build" --window "${more[@]}"
}

# ---- debug

usage_debug() {
  cat <<'END'
usage: phoneframe debug NAME [ARG] [-B DIR] [--port PORT] [--script FILE] [--serve] [-- GDB_ARGUMENTS...]

Builds the project, then starts the phone on the ARM processor waiting for gdb on 127.0.0.1:PORT (default 1234),
and gdb-multiarch attached with the phone images' symbols (DIR/arm-elf), a breakpoint on main, and continues: gdb
stops when NAME's main is called. The phone starts NAME (with ARG, a phone path, when given) and opens its window;
with --script FILE it runs that script instead, where there is no display as well. The phone's log goes to
DIR/phonesim.log; it stops when gdb ends.
--serve starts the phone alone and, once it listens, says `phoneframe debug: the phone waits for gdb on
127.0.0.1:PORT`, for an editor's debugger to attach (the project's .vscode/ does so); it ends with phonesim.
Arguments after -- go to gdb (-batch -ex bt, for one).
END
}

# Whether something listens on 127.0.0.1:PORT, as the kernel lists it (state 0A: listening).
listening() {
  local hex
  hex=$(printf '0100007F:%04X' "$1")
  grep -qs " $hex 00000000:0000 0A " /proc/net/tcp
}

cmd_debug() {
  local name="" argument="" port=1234 script="" serve=0 gdb_more=()
  while [ $# -gt 0 ]; do
    case $1 in
      -h | --help) usage_debug; exit 0 ;;
      -B | --build)
        [ $# -ge 2 ] || wrong "$1 needs the build folder"
        build=$2; shift 2 ;;
      --port)
        [ $# -ge 2 ] && [[ $2 =~ ^[0-9]+$ ]] && [ "$2" -ge 1 ] && [ "$2" -le 65535 ] || wrong "--port is 1 to 65535"
        port=$2; shift 2 ;;
      --script)
        [ $# -ge 2 ] || wrong "--script needs a file"
        [ -f "$2" ] || wrong "no script file $2"
        script=$(readlink -f "$2"); shift 2 ;;
      --serve) serve=1; shift ;;
      --) shift; gdb_more=("$@"); break ;;
      -*) wrong "unknown option $1" ;;
      *)
        if [ -z "$name" ]; then name=$1
        elif [ -z "$argument" ]; then argument=$1
        else wrong "debug takes NAME and ARG, no more: $1"
        fi
        shift ;;
    esac
  done
  [ -n "$name" ] || wrong "debug needs the NAME of the image to stop in"
  local gdb=""
  if [ $serve = 0 ]; then
    gdb=$(command -v gdb-multiarch) || wrong "no gdb-multiarch: install Debian's gdb-multiarch"
  fi
  [ -n "$script" ] || has_display || wrong "no display for the window: give a script to run with --script FILE"
  build_project
  local images phonesim window=()
  images=$(images_of arm)
  [ -f "$images/$name.elf" ] || wrong "no phone image $images/$name.elf: the project's images are" \
    "$(cd "$images" && ls -- *.elf | sed 's/\.elf$//' | tr '\n' ' ')"
  phonesim=$(find_phonesim)
  listening "$port" && wrong "something listens on 127.0.0.1:$port already: give another --port"
  if [ -z "$script" ]; then
    script=$build/debug-$name.phs
    if [ -n "$argument" ]; then
      printf 'start %s "%s"\n' "$name" "$argument" >"$script"
    else
      printf 'start %s\n' "$name" >"$script"
    fi
    window=(--window)
  fi
  mkdir -p "$build/disk0"
  "$phonesim" --cpu arm --gdb "$port" --elf "$images" --disk0 "$build/disk0" --shots "$build" "${window[@]}" \
    "$script" >"$build/phonesim.log" 2>&1 &
  local sim=$! status=0
  for _ in $(seq 200); do
    listening "$port" && break
    kill -0 "$sim" 2>/dev/null || break
    sleep 0.05
  done
  if ! listening "$port"; then
    wait "$sim" || status=$?
    cat "$build/phonesim.log" >&2
    fail "the phone did not wait for gdb on 127.0.0.1:$port (phonesim ended with status $status)"
  fi
  if [ $serve = 1 ]; then
    echo "$command_name: the phone waits for gdb on 127.0.0.1:$port; its log: $build/phonesim.log"
    wait "$sim" || status=$?
    exit $status
  fi
  "$gdb" -q -iex 'set debuginfod enabled off' -ex "set solib-search-path $images" -ex 'set breakpoint pending on' \
    -ex "target remote 127.0.0.1:$port" -ex 'break main' -ex continue "${gdb_more[@]}" || status=$?
  # A detached phone runs its script to its end (a slow one, under the sanitizers, takes a while); a gdb that ended
  # without detaching or killing leaves the phone waiting.
  for _ in $(seq 200); do
    kill -0 "$sim" 2>/dev/null || break
    sleep 0.05
  done
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  echo "$command_name: the phone's log: $build/phonesim.log" >&2
  exit $status
}

# ---- size

usage_size() {
  cat <<'END'
usage: phoneframe size [-B DIR] [--top N] [IMAGE...]

For each phone image (default: every one of DIR/arm-elf, DIR default build): its loadable size (the block the
loader places: headers and relocations, code, data, zero-initialised data), its settings block (size, where it lies
and which file it mirrors), and its N largest functions (default 10).
END
}

cmd_size() {
  local top=10 images=()
  while [ $# -gt 0 ]; do
    case $1 in
      -h | --help) usage_size; exit 0 ;;
      -B | --build)
        [ $# -ge 2 ] || wrong "$1 needs the build folder"
        build=$2; shift 2 ;;
      --top)
        [ $# -ge 2 ] && [[ $2 =~ ^[0-9]+$ ]] || wrong "--top needs a count"
        top=$2; shift 2 ;;
      -*) wrong "unknown option $1" ;;
      *)
        [ -f "$1" ] || wrong "no image file $1"
        images+=("$1"); shift ;;
    esac
  done
  if [ ${#images[@]} = 0 ]; then
    local folder
    folder=$(images_of arm)
    images=("$folder"/*.elf)
  fi
  local reader
  reader=$(first_of "$real_dir/image_size.py" "$real_dir/../lib/cmake/PhoneFrame/tools/image_size.py")
  [ -n "$reader" ] || fail "no image_size.py beside $real_dir: the kit is not installed whole"
  exec python3 "$reader" --top "$top" "${images[@]}"
}

# ---- settings

cmd_settings() {
  local editor
  editor=$(first_of "$self_dir/phoneframe-settings" "$self_dir/../libexec/phoneframe/phoneframe-settings")
  [ -n "$editor" ] || {
    echo "$command_name: no settings editor: phoneframe-settings is neither beside $self_dir/ nor in" \
      "$self_dir/../libexec/phoneframe/" >&2
    exit 2
  }
  exec "$editor" "$@"
}

[ $# -ge 1 ] || { usage >&2; exit 2; }
subcommand=$1
shift
case $subcommand in
  -h | --help | help) usage ;;
  new | run | debug | size)
    command_name="phoneframe $subcommand"
    "cmd_$subcommand" "$@" ;;
  settings) cmd_settings "$@" ;;
  *) wrong "unknown command $subcommand" ;;
esac
