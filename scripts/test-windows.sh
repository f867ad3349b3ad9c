#!/usr/bin/env bash
# Builds the Windows programs (scripts/build-windows.sh) and runs every test
# program under Wine in a fresh Wine prefix; the window tests under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh

seconds() { date +%s; }
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/samefold-wine.XXXXXX)
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

start=$(seconds)
# Made once here rather than by the first test, whose time limit it would eat.
wineboot --init >/dev/null 2>&1 || true
wineserver -w
echo "test-windows: Wine prefix made in $(( $(seconds) - start )) s"

start=$(seconds)
status=0
ctest --test-dir build-windows --output-on-failure -j2 || status=$?
echo "test-windows: tests under Wine in $(( $(seconds) - start )) s"
exit $status
