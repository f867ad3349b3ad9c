#!/usr/bin/env bash
# Makes every picture in docs/ from the real programs, in a demo setting of
# their own, so that no folder of the machine that makes them shows:
#   docs/main-window.png          the Linux window at start;
#   docs/search-progress.png      during that search: how far along it is, the time left;
#   docs/search-results.png       after a search of the demo volume, a file selected;
#   docs/windows-wine-volumes.png  samefold.exe under Wine: the volume dialog, drive D: checked;
#   docs/windows-wine-progress.png samefold.exe under Wine during a search of drive D:;
#   docs/windows-wine-result.png   samefold.exe under Wine: the "Result" box over the finished search;
#   docs/windows-wine-search.png  samefold.exe under Wine after a search of drive D:, a file's details.
#
#   scripts/screenshots.sh [--linux-only] [--scaled] [--no-build] [--to DIR]    (as root)
#
# --linux-only keeps the Wine pictures as they are. --scaled shows the
# window on a scaled screen: the Linux one with GDK_SCALE=2, the Windows one
# at 150% (the prefix's LogPixels 144). --no-build takes build/ and
# build-windows/Samefold/ as they are. --to DIR writes the pictures into DIR
# instead of docs/ (the scaled ones are for looking at, not for the README).
#
# The setting: in a private mount namespace, a throw-away root on a tmpfs
# holds the system's /usr and /etc (read-only), /dev, /proc and /sys, the
# usual empty top-level folders, and /home, a tmpfs of its own: the demo
# volume, with the home folder /home/demo (Documents, Music, Photos and
# Videos, some files copied among them; the two videos are large, sparse
# files of zeros, so that the search lasts long enough to be seen). Xvfb, the program, xdotool and import all run
# chrooted there. Under Wine, a fresh prefix in that home maps it as drive
# D: and has no Z: (the root). It builds what it shows first: build/ and,
# for Wine, build-windows/ (scripts/build-windows.sh, whose libraries are
# cached). The script ends only the processes it started, by the ids it
# recorded.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

if [[ ${1:-} != --in-namespace ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "screenshots.sh mounts and changes root: run it as root" >&2
    exit 1
  fi
  windows=1 scaled=0 build=1 out=docs
  while (($#)); do
    case $1 in
      --linux-only) windows=0 ;;
      --scaled) scaled=1 ;;
      --no-build) build=0 ;;
      --to) out=${2:?--to needs a folder}; shift ;;
      *) echo "screenshots.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
  done
  mkdir -p "$out"
  if ((build)); then
    bash scripts/install-deps.sh
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSAMEFOLD_TESTS=OFF >/dev/null
    cmake --build build -j2 --target samefold
    ((windows)) && bash scripts/build-windows.sh
  fi
  root=$(mktemp -d /tmp/samefold-screenshots.XXXXXX)
  status=0
  # The mounts live in the namespace only and go with it; outside, the
  # folder stays empty.
  unshare --mount --propagation private "$BASH" "$0" --in-namespace "$root" "$windows" "$scaled" "$(cd "$out" && pwd)" ||
    status=$?
  rmdir "$root"
  exit $status
fi

root=$2 windows=$3 scaled=$4 out=$5
# The screen's scale, in percent, for the system being shown: positions
# clicked in a window are given at 100% and scaled with it.
percent=100
px() {  # pixels-at-100%
  echo $(($1 * percent / 100))
}
demo=/home/demo
pids=()  # every process started in the background, by id
wineserver=
cleanup() {
  local status=$? pid
  # Wine's processes are not children of this shell: the prefix's own
  # server, which the script started, ends them.
  if [[ -n "$wineserver" ]] && kill -0 "$wineserver" 2>/dev/null; then
    inside wineserver --kill 2>/dev/null || true
    wait_end "$wineserver" 10 || true
  fi
  for pid in "${pids[@]}"; do end_tree "$pid"; done
  umount -R -l "$root" 2>/dev/null || true
  exit $status
}
trap cleanup EXIT
fail() {
  echo "screenshots: $*" >&2
  exit 1
}

# --- The throw-away root.
mount -t tmpfs -o mode=0755 samefold-demo "$root"
bind_read_only() {  # name
  mkdir "$root/$1"
  mount --bind "/$1" "$root/$1"
  mount -o remount,bind,ro "$root/$1"
}
bind_read_only usr
bind_read_only etc
for name in dev proc sys; do
  mkdir "$root/$name"
  mount --rbind "/$name" "$root/$name"
done
# /bin, /lib... are links into /usr on a merged system, folders elsewhere.
for name in bin sbin lib lib32 lib64 libx32; do
  if [[ -L /$name ]]; then
    ln -s "$(readlink "/$name")" "$root/$name"
  elif [[ -d /$name ]]; then
    bind_read_only "$name"
  fi
done
mkdir -p "$root"/{boot,home,media,mnt,opt,root,run,srv,tmp,var/tmp,var/lib/xkb}
chmod 1777 "$root/tmp" "$root/var/tmp"
# The demo volume, mounted last: it is the last line of the volume dialog.
mount -t tmpfs -o mode=0755 demo-home "$root/home"

# The program as the build lays it out: pictures and help page beside it.
mkdir "$root/opt/samefold"
cp -r build/samefold build/toolbarico build/htfile build/samefoldlogo.png build/samefoldlogo@2x.png "$root/opt/samefold/"

# --- The demo home: a few folders, some files copied among them.
home=$root$demo
mkdir -p "$home"/{Desktop,Documents/Reports,Music/Albums,Photos/2023,Photos/Backup,Videos/Backup}
picture() {  # file gradient
  convert -size 640x400 "gradient:$2" -quality 85 "$1"
}
bytes() {  # file count text
  head -c "$2" <(yes "$3") >"$1"
}
picture "$home/Photos/2023/beach.jpg" skyblue-khaki
picture "$home/Photos/2023/garden.jpg" seagreen-lightyellow
picture "$home/Photos/2023/harbour.jpg" navy-orange
cp "$home/Photos/2023/beach.jpg" "$home/Photos/Backup/beach.jpg"
cp "$home/Photos/2023/beach.jpg" "$home/Documents/beach-copy.jpg"
bytes "$home/Music/song.mp3" 180000 "a song"
bytes "$home/Music/Albums/song.mp3" 180000 "a song"
bytes "$home/Music/Albums/tune.mp3" 240000 "a tune"
printf 'Shopping: bread, milk, apples\n' >"$home/Documents/notes.txt"
cp "$home/Documents/notes.txt" "$home/Documents/Reports/notes-old.txt"
printf 'Dear landlord,\nthe heating works again.\n' >"$home/Documents/letter.txt"
bytes "$home/Documents/Reports/q3.pdf" 6800 "Third quarter"
cp "$home/Documents/Reports/q3.pdf" "$home/Documents/q3-final.pdf"
truncate -s 3G "$home/Videos/holiday.mkv" "$home/Videos/Backup/holiday.mkv"

# --- Running inside the root.
environment=(HOME="$demo" USER=root LOGNAME=root PATH=/usr/bin:/bin LANG=C.UTF-8 NO_AT_BRIDGE=1
  WINEPREFIX="$demo/.wine" WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree=;mshtml=")
inside() {  # command...
  chroot "$root" /usr/bin/env -i "${environment[@]}" ${DISPLAY:+DISPLAY="$DISPLAY"} "$@"
}
# Starts a command inside the root in the background and records its id
# (chroot and env replace themselves, so it is the command's own).
start_inside() {  # log command...
  local log=$1
  shift
  chroot "$root" /usr/bin/env -i "${environment[@]}" ${DISPLAY:+DISPLAY="$DISPLAY"} "$@" >"$log" 2>&1 &
  pids+=($!)
}
logs=$root/tmp/logs
mkdir "$logs"
show_logs() {
  local log
  for log in "$logs"/*; do
    [[ -s "$log" ]] && { echo "--- ${log##*/}" >&2; tail -n 20 "$log" >&2; }
  done
  return 0
}
# The id of the visible window whose name matches, once it is there.
window() {  # name-pattern
  local _ id
  for _ in $(seq 300); do
    id=$(inside xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1)
    [[ -n "$id" ]] && { echo "$id"; return; }
    sleep 0.1
  done
  show_logs
  fail "no window named '$1' appeared"
}
# Waits until no visible window has the name.
gone() {  # name-pattern
  local _
  for _ in $(seq 300); do
    inside xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the window named '$1' did not close"
}
shot() {  # window picture
  inside import -window "$1" /tmp/shot.png
  cp "$root/tmp/shot.png" "$2"
  echo "screenshots: $2 ($(identify -format %wx%h "$2"))"
}
# Waits up to `seconds` for a recorded process to end; false if it did not.
wait_end() {  # pid seconds
  local tenths
  for ((tenths = $2 * 10; tenths > 0; tenths--)); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# A display of the script's own, its socket in the root's /tmp. Keys go to
# the window under the pointer: there is no window manager to give focus.
exec {fd}<> <(:)
screen=1280x800x24
((scaled)) && screen=2560x1600x24
start_inside "$logs/xvfb" Xvfb -displayfd "$fd" -screen 0 "$screen" -nolisten tcp
read -r -t 20 -u "$fd" display || { show_logs; fail "Xvfb did not start"; }
export DISPLAY=:$display

# Starts a search from the window: the Start tool, then in the volume dialog
# only the demo volume (the last line, which `last_line_key` selects)
# checked, then the dialog's Start. With a picture, the dialog is taken
# before its Start is pressed.
search_demo_volume() {  # window dialog-name [picture]
  inside xdotool mousemove --window "$1" "$(px "$tool_x")" "$(px "$tool_y")" click 1
  local dialog
  dialog=$(window "$2")
  sleep 1
  # Clicking the empty part of the list below the lines gives it the focus
  # and leaves every check mark as it is.
  inside xdotool mousemove --window "$dialog" "$(px 150)" "$(px "$list_empty_y")" click 1
  sleep 0.3
  inside xdotool key "$last_line_key" space
  sleep 0.3
  [[ -z "${3:-}" ]] || shot "$dialog" "$3"
  "$press_start" "$dialog"
  gone "$2"
}
# Answers the "Result" box, then selects the second file of the first group
# (the tree's first line is the group, its files follow). With a picture,
# the whole screen is taken first, the box over the window.
answer_and_select() {  # window [picture]
  local box
  box=$(window '^Result$')
  sleep 0.5
  [[ -z "${2:-}" ]] || shot root "$2"
  inside xdotool mousemove --window "$box" "$(px 20)" "$(px 20)" key Return
  gone '^Result$'
  inside xdotool mousemove --window "$1" "$(px 100)" "$(px "$first_line_y")" click 1
  sleep 0.3
  inside xdotool key Down Down
  sleep 2
}

# --- Linux: the window at start, then after a search.
((scaled)) && percent=200
start_inside "$logs/samefold" GDK_SCALE=$((percent / 100)) /opt/samefold/samefold
samefold=${pids[-1]}
win=$(window '^Samefold$')
sleep 2
shot "$win" "$out/main-window.png"
tool_x=42 tool_y=55 list_empty_y=180 first_line_y=117 last_line_key=End
press_start_gtk() {  # dialog
  # From the list: Select All, Deselect All, Start.
  inside xdotool key Tab Tab Tab space
}
press_start=press_start_gtk
search_demo_volume "$win" '^Select Disks$'
# While the videos are compared: the time left shows after the first second.
sleep 1.5
shot "$win" "$out/search-progress.png"
answer_and_select "$win"
shot "$win" "$out/search-results.png"
inside xdotool mousemove --window "$win" "$(px 300)" "$(px 300)" key --clearmodifiers alt+F4
wait_end "$samefold" 20 || fail "the program did not end on Alt+F4"

((windows)) || exit 0

# --- Windows under Wine: a fresh prefix served by a wineserver of the
# script's own, so that every Wine process belongs to it. Its drives are
# laid out before Wine first looks: C: and the demo home as D:, and no Z:
# (Wine maps the root as Z: only when it makes dosdevices/ itself).
prefix=$root$demo/.wine
mkdir -p "$prefix/dosdevices" "$prefix/drive_c"
ln -s ../drive_c "$prefix/dosdevices/c:"
ln -s "$demo" "$prefix/dosdevices/d:"
start_inside "$logs/wineserver" wineserver --foreground --persistent
wineserver=${pids[-1]}
for _ in $(seq 100); do
  compgen -G "$root/tmp/.wine-0/server-*/socket" >/dev/null && break
  sleep 0.1
done
inside wineboot --init >"$logs/wineboot" 2>&1 || { show_logs; fail "wineboot failed"; }
[[ ! -e "$prefix/dosdevices/z:" ]] || fail "Wine mapped the root as Z:"
percent=100
if ((scaled)); then
  # Windows' 150%: the prefix's screen reports 144 dots per inch.
  percent=150
  inside wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >"$logs/reg" 2>&1 ||
    { show_logs; fail "the prefix's scale could not be set"; }
fi
cp -r build-windows/Samefold "$prefix/drive_c/Samefold"
start_inside "$logs/samefold.exe" wine 'C:\Samefold\samefold.exe'
win=$(window '^Samefold$')
sleep 3
# Wine's list box ignores End here, but selects the line that starts with a
# typed character: "2: (D:), Hard Disk".
tool_x=33 tool_y=45 list_empty_y=150 first_line_y=92 last_line_key=2
press_start_wine() {  # dialog
  eval "$(inside xdotool getwindowgeometry --shell "$1")"
  # The Start button sits left of the middle of the dialog's button row.
  inside xdotool mousemove --window "$1" $((WIDTH / 2 - $(px 50))) $((HEIGHT - $(px 22))) click 1
}
press_start=press_start_wine
search_demo_volume "$win" '^Select Disks$' "$out/windows-wine-volumes.png"
sleep 1.5
shot "$win" "$out/windows-wine-progress.png"
answer_and_select "$win" "$out/windows-wine-result.png"
shot "$win" "$out/windows-wine-search.png"
inside xdotool mousemove --window "$win" "$(px 300)" "$(px 300)" key --clearmodifiers alt+F4
gone '^Samefold$'
# The server ends the prefix's remaining processes (its services) with it.
inside wineserver --kill
wait_end "$wineserver" 20 || fail "the wineserver did not end"
