#!/usr/bin/env bash
# Tests the Windows setup program the way a user meets it, in the Wine prefix
# WINEPREFIX (fresh, made by the caller) on the caller's display (DISPLAY);
# scripts/test-windows.sh runs it after scripts/build-windows.sh.
#
# Checked: samefold.exe carries one manifest, with its entries; /S installs
# into Program Files with a Start menu entry and an uninstall entry; the
# installed program opens its window, makes its store in the user's local
# application data (not beside itself) with the program's exact table, and
# ends with 0 when closed, while a second copy ends at once with -1 (255);
# the uninstaller, run with /S, leaves nothing of the program behind.
#
#   SAMEFOLD_SHOTS   a folder to keep the window's screenshot in (optional)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

[[ -n "${WINEPREFIX:-}" && -n "${DISPLAY:-}" ]] || { echo "test-windows-install.sh needs WINEPREFIX and DISPLAY" >&2; exit 1; }
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=;mshtml=}
install_missing icoutils sqlite3 xdotool imagemagick

build="build-windows"
setups=("$build"/Samefold-setup-*-x64.exe)
[[ ${#setups[@]} -eq 1 && -f "${setups[0]}" ]] || { echo "no single setup program in $build" >&2; exit 1; }
setup=${setups[0]}
version=${setup##*/Samefold-setup-}
version=${version%-x64.exe}

work=$(mktemp -d /tmp/samefold-install-test.XXXXXX)
runs=()  # the ids of the programs started in the background
cleanup() {
  local status=$? run
  for run in "${runs[@]}"; do end_tree "$run"; done
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  local file
  for file in "$work"/*.log; do
    [[ -s "$file" ]] && { echo "--- $file" >&2; tail -n 20 "$file" >&2; }
  done
  exit 1
}
pass() { echo "ok: $*"; }

drive_c=$WINEPREFIX/drive_c
installed=$drive_c/Program\ Files/Samefold
program='C:\Program Files\Samefold\samefold.exe'
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Samefold'
link=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Samefold.lnk

# --- The executable's manifest: one, its own, with what it asks of Windows.
manifests=$(wrestool -l "$build/Samefold/samefold.exe" | grep -c -- '--type=24 ' || true)
[[ "$manifests" == 1 ]] || fail "samefold.exe carries $manifests manifests"
manifest=$(wrestool -x --raw --type=24 "$build/Samefold/samefold.exe")
for entry in 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' '>PerMonitorV2, PerMonitor<' \
  '<longPathAware' 'level="asInvoker"' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}'; do
  [[ "$manifest" == *"$entry"* ]] || fail "the manifest lacks $entry"
done
wrestool -x --raw --type=16 "$build/Samefold/samefold.exe" | tr -d '\0' | grep -q "ProductVersion$version" ||
  fail "the version information does not give $version"
pass "samefold.exe carries one manifest of its own and version $version"

# --- Installed silently.
wine "$setup" /S >"$work/setup.log" 2>&1 || fail "the setup program ended with $?"
for file in samefold.exe samefoldlogo.png htfile/help.html toolbarico/start.png uninstall.exe; do
  [[ -f "$installed/$file" ]] || fail "not installed: $file"
done
[[ -f "$link" ]] || fail "no Start menu entry at $link"
strings -el "$link" | grep -qi 'Program Files\\Samefold\\samefold.exe' || fail "the Start menu entry does not start samefold.exe"
pass "installed into Program Files, with a Start menu entry"

# What the list of installed programs shows.
wine reg query "$key" >"$work/uninstall-key.log" 2>&1 || fail "no uninstall entry $key"
value() {  # name
  tr -d '\r' <"$work/uninstall-key.log" | sed -n "s/^ *$1 *REG_[A-Z]* *//p"
}
[[ $(value DisplayName) == Samefold ]] || fail "DisplayName is '$(value DisplayName)'"
[[ $(value DisplayVersion) == "$version" ]] || fail "DisplayVersion is '$(value DisplayVersion)'"
[[ $(value DisplayIcon) == '"C:\Program Files\Samefold\samefold.exe",0' ]] || fail "DisplayIcon is '$(value DisplayIcon)'"
[[ $(value UninstallString) == '"C:\Program Files\Samefold\uninstall.exe"' ]] ||
  fail "UninstallString is '$(value UninstallString)'"
[[ $(value QuietUninstallString) == '"C:\Program Files\Samefold\uninstall.exe" /S' ]] ||
  fail "QuietUninstallString is '$(value QuietUninstallString)'"
pass "the uninstall entry names the program, its icon, version $version and both uninstall commands"

# --- The installed program.
# Starts it in the background; its exit status lands in $work/<name>.status.
start() {  # name
  (
    set +e
    wine "$program" >"$work/$1.log" 2>&1
    echo $? >"$work/$1.status"
  ) &
  runs+=($!)
}
status_of() { status_in "$work/$1.status" "$2"; }  # name seconds
window() {  # name-pattern
  local _ id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1)
    [[ -n "$id" ]] && { echo "$id"; return; }
    sleep 0.1
  done
}

start first
win=$(window '^Samefold$')
if [[ -z "$win" ]]; then
  [[ -n $(xdotool search --onlyvisible --name '^Message$' 2>/dev/null) ]] && fail "the program said it cannot open its store"
  fail "the installed program opened no window"
fi
sleep 2
stores=("$drive_c"/users/*/AppData/Local/Samefold/cfconfig.db)
[[ -f "${stores[0]}" ]] || fail "no store under the user's AppData\\Local\\Samefold"
store=${stores[0]}
[[ -z $(find "$installed" -iname cfconfig.db -o -iname .samefold.lock) ]] || fail "the program wrote into Program Files"
pass "the store is made in ${store#"$drive_c"/}, nothing beside the program"
if [[ -n "${SAMEFOLD_SHOTS:-}" ]]; then
  mkdir -p "$SAMEFOLD_SHOTS"
  import -window "$win" "$SAMEFOLD_SHOTS/installed-under-wine.png"
fi

start second
[[ $(status_of second 30) == 255 ]] || fail "a second copy ended with '$(status_of second 0)', not 255 (-1)"
[[ $(status_of first 0) == running ]] || fail "the first copy ended when a second one started"
pass "a second copy ends at once with -1"

# Closed as a user closes it: Alt+F4, the Quit command's key, over the window.
xdotool mousemove --window "$win" 300 300 key --clearmodifiers alt+F4
[[ $(status_of first 30) == 0 ]] || fail "closing the window ended with '$(status_of first 0)', not 0"
pass "closing the window ends with 0"

check_fstat_table "$store" || fail "table fstat is not the program's"
pass "table fstat is made by the exact creation statement"

# --- Uninstalled silently. The uninstaller runs from a copy of itself in the
# temporary folder, so that it can remove itself, and returns at once: its
# work is over when the folder has gone.
wine "$installed/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the uninstaller ended with $?"
for _ in $(seq 600); do
  [[ -e "$installed" ]] || break
  sleep 0.1
done
[[ ! -e "$installed" ]] || fail "left in Program Files: $(find "$installed" | tr '\n' ' ')"
left=$(find "$drive_c/Program Files" "$drive_c/Program Files (x86)" "$drive_c/ProgramData" -iname '*samefold*' 2>/dev/null || true)
[[ -z "$left" ]] || fail "left behind: $left"
[[ ! -e "$link" ]] || fail "the Start menu entry is still there"
! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall entry is still there"
[[ ! -e "$(dirname "$store")" ]] || fail "the store's folder is still there: $(ls -A "$(dirname "$store")")"
pass "uninstalled: nothing of the program is left in Program Files, the Start menu or the registry"
