#!/usr/bin/env bash
# Builds the Windows programs and the setup program (scripts/build-windows.sh),
# tests the setup program (scripts/test-windows-install.sh), then runs every
# test program under Wine, all in one fresh Wine prefix; the window tests
# under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh

export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/samefold-wine.XXXXXX)
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
# A folder loop made of a Linux link, which Wine shows as a plain folder on
# drive Z: (the test of the walk reads its Windows path from the variable).
LOOP_TREE=$(mktemp -d /tmp/samefold-loop.XXXXXX)
mkdir -p "$LOOP_TREE/top/sub"
printf 'same' > "$LOOP_TREE/top/a.txt"
printf 'same' > "$LOOP_TREE/top/sub/b.txt"
ln -s .. "$LOOP_TREE/top/sub/back"
export SAMEFOLD_LOOP_TREE="Z:${LOOP_TREE//\//\\}\\top"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$LOOP_TREE"
}
trap cleanup EXIT

# Every Wine program of one prefix shares one desktop, made by the first of
# them: if that one had no display, the window tests could not make windows.
# So the prefix is made and all tests run under the same Xvfb.
run_under_display() {
  xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}

start=$SECONDS
# Made once here rather than by the first test, whose time limit it would eat.
run_under_display sh -c 'wineboot --init >/dev/null 2>&1; wineserver -w' || true
echo "test-windows: Wine prefix made in $((SECONDS - start)) s"

status=0

# --- The setup program: installed silently into the fresh prefix, the
# installed program started, its store checked, then uninstalled.
install_test() {
  local start=$SECONDS
  run_under_display bash scripts/test-windows-install.sh || status=$?
  echo "test-windows: install test under Wine in $((SECONDS - start)) s"
}
install_test

start=$SECONDS
run_under_display ctest --test-dir build-windows --output-on-failure -j2 || status=$?
echo "test-windows: tests under Wine in $((SECONDS - start)) s"
exit $status
