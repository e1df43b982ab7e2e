#!/usr/bin/env bash
# Runs one integration test command (the rest of the command line) with a
# Wine prefix, Wine server and Xvfb display of its own, so that ctest can run
# the integration tests side by side: a copy of the build tree's prefix
# (KORVAN_BUILD_DIR/wineprefix, prepared by korvan_wine_start), removed again
# afterwards with every process started in it.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build_dir=${KORVAN_BUILD_DIR:?KORVAN_BUILD_DIR is not set}
source "$here/../../scripts/wine_env.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/korvan_wine_XXXXXX")
cleanup() {
  korvan_wine_stop
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' INT TERM
korvan_wine_start_copy "$build_dir" "$work"
status=0
"$@" || status=$?
exit $status
