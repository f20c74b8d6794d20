#!/usr/bin/env bash
# The kit built alone (-DPHONEFRAME_KIT_ONLY=ON), as packaging builds it: no test and no benchmark is configured
# or built, and its install holds phonesim, the package, the documentation and the manual pages.
# Usage: kit_only.sh SOURCE_DIR WORK_DIR -- [more cmake arguments]
set -eu
source=$1 work=$2
shift 2
[ "${1:-}" = -- ] && shift
fail() {
  echo "kit_only: $*" >&2
  exit 1
}
rm -rf "$work"
# Debian packaging names the build type None: the compiler takes its flags from the packaging, and none here.
cmake -S "$source" -B "$work/build" -G Ninja -DPHONEFRAME_KIT_ONLY=ON -DCMAKE_BUILD_TYPE=None "$@" >/dev/null
targets=$(cmake --build "$work/build" --target help)
if grep -Eq '(_tests|_fuzz|bench_[a-z_]*|Kestrin|probe)[.:]' <<<"$targets"; then
  fail "the kit alone has targets of tests, benchmarks or deliverables:" \
       "$(grep -E '_tests|bench|Kestrin|probe' <<<"$targets")"
fi
[ ! -f "$work/build/CTestTestfile.cmake" ] || fail "the kit alone registers tests"
cmake --build "$work/build" >/dev/null
cmake --install "$work/build" --prefix "$work/prefix" >/dev/null
for file in bin/phonesim lib/cmake/PhoneFrame/PhoneFrameConfig.cmake share/man/man1/phonesim.1.gz \
            share/doc/phoneframe/README.md share/doc/phoneframe/copyright share/doc/phoneframe/changelog.gz \
            share/doc/phoneframe/docs/resident-applications.md; do
  [ -f "$work/prefix/$file" ] || fail "the install holds no $file"
done
"$work/prefix/bin/phonesim" --version | grep -q '^phonesim ' || fail "the installed phonesim gives no version"
man -l "$work/prefix/share/man/man1/phonesim.1.gz" 2>&1 >/dev/null | grep . && fail "man warns of phonesim.1"
echo "kit_only: $(find "$work/prefix" -type f | wc -l) files installed"
