#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and demonstrates with (sudo only when not root).
set -eu
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config  # compilers; clang for the libFuzzer targets
  libgtest-dev libgmock-dev libbenchmark-dev                  # unit tests and benchmarks
  libmpg123-dev mpg123 ffmpeg sox lame                         # the ringtone decoder, and tools that make and check audio
  libsdl2-dev libpng-dev unifont                               # the window, pictures, the display's glyphs
  xvfb xauth python3                                           # the window's test under a virtual X server
  gcc-arm-none-eabi binutils-arm-none-eabi                     # the phone images: the ARM compiler and linker,
  libnewlib-arm-none-eabi libstdc++-arm-none-eabi-dev          # newlib's memory routines, the freestanding headers
  libunicorn-dev libdynarmic-dev                               # the ARM processor's two engines (phonesim --cpu arm)
  gdb-multiarch                                                # the debugger the ARM images are debugged with
  dpkg-dev                                                     # cpack -G DEB: dpkg-shlibdeps names the libraries phonesim needs
  libdw-dev libelf-dev                                         # the phone images' debug information, for profiles
  lcov graphviz valgrind                                       # coverage pages, the call graph's picture, its reader
  man-db                                                       # the kit's test reads its manual pages as man shows them
)
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
