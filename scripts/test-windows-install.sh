#!/usr/bin/env bash
# Tests the Windows setup program the way a user meets it, in the Wine prefix
# WINEPREFIX (fresh, made by the caller) on the caller's display (DISPLAY);
# scripts/test-windows.sh runs it after scripts/build-windows.sh.
#
# Checked: samefold.exe carries one manifest, with its entries, and the
# setup program one that makes it DPI-aware; for each way of installing
# (/AllUsers: Program Files, HKLM; /CurrentUser: the user's
# AppData\Local\Programs, HKCU) /S installs with a Start menu entry, an
# uninstall entry and the licences; the installed program opens its window,
# makes its store where that way puts it (the user's AppData\Local\Samefold,
# or beside a program in the user's own folder) with the program's exact
# table, and ends with 0 when closed, while a second copy ends at once with
# -1 (255) and the setup refuses to replace the running program; the
# uninstaller, run with /S, leaves nothing of the program behind. Then an
# update over an older version (three-part version number) removes a file
# only the older one shipped and keeps the user's own. With SAMEFOLD_SHOTS,
# the setup is also driven by its pages (licence, who will use it) and its
# last page's "Start Samefold" is checked to start the program.
#
#   SAMEFOLD_SHOTS   a folder to keep the screenshots in (optional)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

[[ -n "${WINEPREFIX:-}" && -n "${DISPLAY:-}" ]] || { echo "test-windows-install.sh needs WINEPREFIX and DISPLAY" >&2; exit 1; }
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=;mshtml=}
install_missing icoutils sqlite3 xdotool imagemagick nsis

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
profile=$drive_c/users/$(id -un)
[[ -d "$profile" ]] || fail "no Wine profile at $profile"
windows_profile="C:\\users\\$(id -un)"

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

# The setup's own manifest: DPI-aware, and asking for no administrator rights.
setup_manifest=$(wrestool -x --raw --type=24 "$setup")
dpi_aware='<dpiAware[^>]*>true</dpiAware>'
[[ "$setup_manifest" =~ $dpi_aware ]] || fail "the setup program is not DPI-aware"
[[ "$setup_manifest" == *'level="asInvoker"'* ]] || fail "the setup program asks for more than the user's rights"
pass "the setup program is DPI-aware and starts with the user's own rights"

# --- The installed program.
# Starts PROGRAM in the background; its exit status lands in $work/<name>.status.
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
# What the list of installed programs shows, from the log of `reg query`.
value() {  # name
  tr -d '\r' <"$work/uninstall-key.log" | sed -n "s/^ *$1 *REG_[A-Z]* *//p"
}
# Waits for the uninstaller, which runs from a copy of itself in the
# temporary folder so that it can remove itself, and returns at once: its
# work is over when the program has gone from the folder.
wait_gone() {  # path
  for _ in $(seq 600); do
    [[ -e "$1" ]] || return 0
    sleep 0.1
  done
}

# check_mode WAY: installs with /S and the option of WAY, uses the program,
# and uninstalls it.
check_mode() {
  local way=$1 option installed folder key link store_dir
  if [[ $way == everyone ]]; then
    option=/AllUsers
    installed=$drive_c/Program\ Files/Samefold
    folder='C:\Program Files\Samefold'
    key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Samefold'
    link=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Samefold.lnk
    store_dir=$profile/AppData/Local/Samefold
  else
    option=/CurrentUser
    installed=$profile/AppData/Local/Programs/Samefold
    folder="$windows_profile\\AppData\\Local\\Programs\\Samefold"
    key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Samefold'
    link=$profile/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Samefold.lnk
    # A folder of the user's own: the store goes beside the program.
    store_dir=$installed
  fi
  program="$folder\\samefold.exe"
  rm -f "$work/first.status" "$work/second.status"

  wine "$setup" /S "$option" >"$work/setup.log" 2>&1 || fail "$way: the setup program ended with $?"
  for file in samefold.exe samefoldlogo.png htfile/help.html toolbarico/start.png LICENSE.txt THIRD-PARTY.txt \
    uninstall.exe; do
    [[ -f "$installed/$file" ]] || fail "$way: not installed: $file"
  done
  grep -q "MIT License" "$installed/LICENSE.txt" || fail "$way: LICENSE.txt is not the MIT licence"
  [[ -f "$link" ]] || fail "$way: no Start menu entry at $link"
  strings -el "$link" | grep -qiF "$folder\\samefold.exe" || fail "$way: the Start menu entry does not start samefold.exe"
  pass "$way: installed into $folder, with a Start menu entry and the licences"

  wine reg query "$key" >"$work/uninstall-key.log" 2>&1 || fail "$way: no uninstall entry $key"
  [[ $(value DisplayName) == Samefold ]] || fail "$way: DisplayName is '$(value DisplayName)'"
  [[ $(value DisplayVersion) == "$version" ]] || fail "$way: DisplayVersion is '$(value DisplayVersion)'"
  [[ $(value DisplayIcon) == "\"$folder\\samefold.exe\",0" ]] || fail "$way: DisplayIcon is '$(value DisplayIcon)'"
  [[ $(value UninstallString) == "\"$folder\\uninstall.exe\"" ]] ||
    fail "$way: UninstallString is '$(value UninstallString)'"
  [[ $(value QuietUninstallString) == "\"$folder\\uninstall.exe\" /S" ]] ||
    fail "$way: QuietUninstallString is '$(value QuietUninstallString)'"
  pass "$way: the uninstall entry in ${key%%\\*} names the program, its icon, version $version and both uninstall commands"

  start first
  win=$(window '^Samefold$')
  if [[ -z "$win" ]]; then
    [[ -n $(xdotool search --onlyvisible --name '^Message$' 2>/dev/null) ]] && fail "$way: the program said it cannot open its store"
    fail "$way: the installed program opened no window"
  fi
  sleep 2
  store=$store_dir/cfconfig.db
  [[ -f "$store" ]] || fail "$way: no store at ${store#"$drive_c"/}"
  if [[ $way == everyone ]]; then
    [[ -z $(find "$installed" -iname cfconfig.db -o -iname .samefold.lock) ]] || fail "the program wrote into Program Files"
  fi
  pass "$way: the store is made in ${store#"$drive_c"/}"
  if [[ -n "${SAMEFOLD_SHOTS:-}" && $way == everyone ]]; then
    mkdir -p "$SAMEFOLD_SHOTS"
    import -window "$win" "$SAMEFOLD_SHOTS/installed-under-wine.png"
  fi

  start second
  [[ $(status_of second 30) == 255 ]] || fail "$way: a second copy ended with '$(status_of second 0)', not 255 (-1)"
  [[ $(status_of first 0) == running ]] || fail "$way: the first copy ended when a second one started"
  pass "$way: a second copy ends at once with -1"

  # The setup does not replace the program while it runs, and says so.
  local before status=0
  before=$(md5sum <"$installed/samefold.exe")
  wine "$setup" /S "$option" >"$work/setup-running.log" 2>&1 || status=$?
  [[ $status == 5 ]] || fail "$way: the setup over a running program ended with $status, not 5"
  [[ $(md5sum <"$installed/samefold.exe") == "$before" ]] || fail "$way: the running program was replaced"
  [[ $(status_of first 0) == running ]] || fail "$way: the setup ended the running program"
  pass "$way: the setup refuses to replace the running program"

  # Closed as a user closes it: Alt+F4, the Quit command's key, over the window.
  xdotool mousemove --window "$win" 300 300 key --clearmodifiers alt+F4
  [[ $(status_of first 30) == 0 ]] || fail "$way: closing the window ended with '$(status_of first 0)', not 0"
  pass "$way: closing the window ends with 0"

  check_fstat_table "$store" || fail "$way: table fstat is not the program's"
  pass "$way: table fstat is made by the exact creation statement"

  wine "$installed/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "$way: the uninstaller ended with $?"
  wait_gone "$installed"
  [[ ! -e "$installed" ]] || fail "$way: left in $folder: $(find "$installed" | tr '\n' ' ')"
  left=$(find "$drive_c/Program Files" "$drive_c/Program Files (x86)" "$drive_c/ProgramData" "$profile/AppData" \
    -iname '*samefold*' 2>/dev/null || true)
  [[ -z "$left" ]] || fail "$way: left behind: $left"
  [[ ! -e "$link" ]] || fail "$way: the Start menu entry is still there"
  ! wine reg query "$key" >/dev/null 2>&1 || fail "$way: the uninstall entry is still there"
  [[ ! -e "$store_dir" ]] || fail "$way: the store's folder is still there: $(ls -A "$store_dir")"
  pass "$way: uninstalled: nothing of the program is left, the user's store included"
}

check_mode everyone
check_mode me

# --- An update. An older version, with a three-part version number, shipped
# a file the current one does not: the update removes it, and keeps a file
# the user put in the folder.
nsis=$build/nsis
cp "$nsis/files.nsh" "$work/older-files.nsh"
echo "only in the older version" >"$work/old-only.txt"
# shellcheck disable=SC2016 # NSIS's own variables
printf 'SetOutPath "$INSTDIR"\nFile "%s"\n' "$work/old-only.txt" >>"$work/older-files.nsh"
# shellcheck disable=SC2016
printf 'Delete "$INSTDIR\\old-only.txt"\n' | cat - "$nsis/remove.nsh" >"$work/older-remove.nsh"
makensis -V1 -DVERSION=0.9.1 -DVERSION4=0.9.1.0 -DLICENSE="$PWD/$build/Samefold/LICENSE.txt" \
  -DFILES="$work/older-files.nsh" -DREMOVE="$work/older-remove.nsh" -DOUTFILE="$work/older-setup.exe" \
  data/windows/samefold.nsi >"$work/makensis.log" 2>&1 || fail "the older setup program could not be made"
wrestool -x --raw --type=16 "$work/older-setup.exe" | tr -d '\0' | grep -q "ProductVersion0.9.1" ||
  fail "a three-part version is not in the setup's version information"
installed=$profile/AppData/Local/Programs/Samefold
wine "$work/older-setup.exe" /S /CurrentUser >"$work/older.log" 2>&1 || fail "the older setup ended with $?"
[[ -f "$installed/old-only.txt" ]] || fail "the older version did not install its own file"
echo "the user's" >"$installed/mine.txt"
wine "$setup" /S /CurrentUser >"$work/update.log" 2>&1 || fail "the update ended with $?"
[[ ! -e "$installed/old-only.txt" ]] || fail "the update left the older version's own file"
[[ -f "$installed/samefold.exe" && -f "$installed/uninstall.exe" ]] || fail "the update did not install the program"
[[ -f "$installed/mine.txt" ]] || fail "the update removed the user's own file"
wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Samefold' >"$work/uninstall-key.log" 2>&1
[[ $(value DisplayVersion) == "$version" ]] || fail "after the update DisplayVersion is '$(value DisplayVersion)'"
pass "an update over 0.9.1 removes the files only the older version shipped and keeps the user's"
wine "$installed/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the uninstaller ended with $?"
wait_gone "$installed/uninstall.exe"
[[ $(ls -A "$installed") == mine.txt ]] || fail "after the update's uninstall: $(ls -A "$installed")"
rm -rf "$installed"
pass "its uninstaller leaves only the user's own file"

[[ -n "${SAMEFOLD_SHOTS:-}" ]] || exit 0

# --- The setup's pages, as a user goes through them: the licence, who will
# use the program, the folder, and the last page, whose "Start Samefold"
# starts the program.
shot() {  # window name
  sleep 1
  import -window "$1" "$SAMEFOLD_SHOTS/$2.png"
}
(
  set +e
  wine "$setup" >"$work/setup-pages.log" 2>&1
  echo $? >"$work/setup-pages.status"
) &
runs+=($!)
page=$(window '^Samefold .* Setup')
[[ -n "$page" ]] || fail "the setup program showed no window"
shot "$page" setup-licence
xdotool windowfocus --sync "$page" key --clearmodifiers Return  # I Agree
shot "$page" setup-for-me
xdotool windowfocus --sync "$page" key --clearmodifiers alt+e
shot "$page" setup-for-everyone
xdotool windowfocus --sync "$page" key --clearmodifiers alt+m
xdotool windowfocus --sync "$page" key --clearmodifiers Return  # Next: the folder
shot "$page" setup-folder
xdotool windowfocus --sync "$page" key --clearmodifiers Return  # Install
sleep 5
shot "$page" setup-finish
xdotool windowfocus --sync "$page" key --clearmodifiers Return  # Finish, with Start Samefold ticked
[[ $(status_in "$work/setup-pages.status" 30) == 0 ]] || fail "the setup driven by its pages ended with $(status_in "$work/setup-pages.status" 0)"
started=$(window '^Samefold$')
[[ -n "$started" ]] || fail "Start Samefold on the last page started no program"
pass "the setup's pages are in $SAMEFOLD_SHOTS; Start Samefold on its last page starts the program"
xdotool mousemove --window "$started" 300 300 key --clearmodifiers alt+F4
sleep 2
wine "$profile/AppData/Local/Programs/Samefold/uninstall.exe" /S >"$work/uninstall.log" 2>&1 || true
