#!/usr/bin/env bash
# A project made by the installed kit's `phoneframe new`, built as a person would: out of the tree against the
# prefix, for both processors with --phone, and its scenario run on each.
# Usage: new_from_prefix.sh PREFIX WORK_DIR [--phone] -- [more cmake arguments]
set -eu
prefix=$1 work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"
"$prefix/bin/phoneframe" new Ticker "$work/ticker"
exec "$(dirname "$0")/../../cmake/tests/example_from_prefix.sh" "$prefix" "$work/ticker" "$work/ticker/build" "$@"
