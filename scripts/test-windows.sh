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
# The install test's session, desktop included, ends before the tests'
# session begins on a display of its own.
timeout 60 wineserver -w || { wineserver -k || true; }

# The first Wine program of a session that needs a window starts the
# session's desktop (explorer.exe /desktop), which inherits that program's
# output and lives as long as any Wine program does; CTest counts a test as
# running while its output is open, so the test that started the desktop
# would run, against its time limit, until the last one ended. So a program
# that only waits starts the desktop before the tests, with no output of
# theirs, and holds it between them: ping, whose tries are paced a second
# apart. Once it ends after the tests, the desktop and the prefix's services
# end by themselves; should any outlive that, the prefix is ended.
run_tests() {
  wine ping.exe -n 7200 127.0.0.1 </dev/null >/dev/null 2>&1 &
  local holder=$! result=0 waited
  # The desktop is up once an explorer of this prefix runs: with the
  # holder the only program, that explorer is the holder's.
  for ((waited = 0; waited < 60; waited++)); do
    desktop_of_prefix && break
    sleep 1
  done
  desktop_of_prefix || echo "test-windows: no desktop after ${waited} s; the first window test will start it" >&2
  ctest --test-dir build-windows --output-on-failure -j2 || result=$?
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  if ! timeout 60 wineserver -w; then
    echo "test-windows: Wine programs still running 60 s after the tests; ending the prefix" >&2
    wineserver -k
  fi
  return $result
}
desktop_of_prefix() {
  local pid
  for pid in $(pgrep -f 'explorer\.exe /desktop'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
start=$SECONDS
# xvfb-run is a sh script, which drops exported bash functions: they go as
# text.
run_under_display bash -c "$(declare -f run_tests desktop_of_prefix); run_tests" || status=$?
echo "test-windows: tests under Wine in $((SECONDS - start)) s"
exit $status
