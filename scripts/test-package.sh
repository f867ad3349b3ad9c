#!/usr/bin/env bash
# Tests the Debian package the way a user meets it, without installing it:
# the package is unpacked into a temporary root, made read-only, and started
# from there by two unprivileged users, each with a fresh home, on a private
# Xvfb display. Run as root (it makes the two users); CI runs it from .ci/run.
#
# Checked: the window opens with every tool picture (compared with the same
# tree without its pictures), the store is made in ~/.cache/samefold (mode
# 0700) with the program's table, closing ends with status 0, a second copy
# for the same user ends with 255 (-1), and another user's copy runs beside
# the first.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/lib.sh
source scripts/lib.sh

if [[ $(id -u) -ne 0 ]]; then
  echo "test-package.sh makes test users and switches to them: run it as root" >&2
  exit 1
fi

bash scripts/package.sh
SAMEFOLD_EXTRA_PACKAGES="sqlite3 passwd util-linux procps" bash scripts/install-deps.sh
deb=$(ls build-package/samefold_*.deb)

work=$(mktemp -d /tmp/samefold-package-test.XXXXXX)
shots=${SAMEFOLD_SHOTS:-$work/shots}
mkdir -p "$shots"
xvfb_pid=
runs=()  # the ids of the background runs that `start` made
cleanup() {
  local status=$?
  # A copy left running after a failure: each run is a subshell, whose child
  # is runuser, whose child is the program.
  local run
  for run in "${runs[@]}"; do end_tree "$run"; done
  end_tree "$xvfb_pid"
  chmod -R u+w "$work" 2>/dev/null || true
  [[ -z "${SAMEFOLD_SHOTS:-}" ]] && rm -rf "$work"
  exit $status
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do
    [[ -s "$log" ]] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}
pass() { echo "ok: $*"; }

# The unpacked package, read-only; and a copy without its pictures, the
# reference for what the toolbar looks like when no picture loads.
chmod 0755 "$work"
dpkg -x "$deb" "$work/root"
cp -a "$work/root" "$work/bare"
rm -r "$work/bare/usr/share/samefold/toolbarico"
chmod -R a-w,a+rX "$work/root" "$work/bare"

users=(samefold-test1 samefold-test2)
declare -A home
for user in "${users[@]}"; do
  id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
  home[$user]=$work/home-$user
  mkdir -m 0755 "${home[$user]}"
  chown "$user:" "${home[$user]}"
done

# A display of the test's own; any local user may draw on it.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp -ac >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 -u "$fd" display || fail "Xvfb did not start"
export DISPLAY=:$display

# Starts a tree's samefold as a user, in the background; its exit status
# lands in $work/<name>.status.
start() {  # user tree name
  (
    set +e
    runuser -u "$1" -- env -i HOME="${home[$1]}" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin LANG=C.UTF-8 \
      NO_AT_BRIDGE=1 "$work/$2/usr/bin/samefold" >"$work/$3.log" 2>&1
    echo $? >"$work/$3.status"
  ) &
  runs+=($!)
}
# Waits up to `seconds` for a run's exit status; prints it, or "running".
status_of() { status_in "$work/$1.status" "$2"; }  # name seconds
# The id of the newest visible top-level window named Samefold.
window_after() {  # ids-to-ignore...
  for _ in $(seq 200); do
    for id in $(xdotool search --onlyvisible --name '^Samefold$' 2>/dev/null); do
      [[ " $* " == *" $id "* ]] || { echo "$id"; return; }
    done
    sleep 0.1
  done
}
# Closes a window the way a user does: Alt+F4, the Quit command's key.
close_window() {  # id
  xdotool windowraise "$1" windowfocus --sync "$1" key --clearmodifiers alt+F4
}

# --- First user: the window, its pictures and its store.
start samefold-test1 root first
win1=$(window_after)
[[ -n "$win1" ]] || fail "the window of the installed program did not open"
sleep 2
import -window "$win1" "$shots/installed.png"
pass "window opened ($(xdotool getwindowgeometry "$win1" | sed -n 's/ *Geometry: //p'))"

cache=${home[samefold-test1]}/.cache/samefold
[[ -f "$cache/cfconfig.db" ]] || fail "no store at $cache/cfconfig.db"
[[ $(stat -c %a "$cache") == 700 ]] || fail "$cache has mode $(stat -c %a "$cache"), not 700"
[[ $(stat -c %U "$cache/cfconfig.db") == samefold-test1 ]] || fail "the store does not belong to its user"
[[ -z $(find "$work/root" -name cfconfig.db -o -name .samefold.lock) ]] || fail "files written into the package tree"
pass "store made in ~/.cache/samefold (mode 700)"

# --- A second copy for the same user ends at once with -1.
start samefold-test1 root second
second=$(status_of second 20)
[[ "$second" == 255 ]] || fail "a second copy for the same user ended with '$second', not 255"
pass "a second copy for the same user ends with 255"

# --- Another user runs a copy of their own at the same time.
start samefold-test2 root other
win2=$(window_after "$win1")
[[ -n "$win2" ]] || fail "another user's copy did not open its window"
sleep 1
[[ -f ${home[samefold-test2]}/.cache/samefold/cfconfig.db ]] || fail "no store for the other user"
[[ $(status_of first 0) == running ]] || fail "the first copy ended when another user started one"
close_window "$win2"
[[ $(status_of other 20) == 0 ]] || fail "the other user's copy did not end with 0 on close"
pass "another user's copy starts beside the first and ends with 0"

close_window "$win1"
first=$(status_of first 20)
[[ "$first" == 0 ]] || fail "closing the window ended with '$first', not 0"
pass "closing with Alt+F4 ends with status 0"

# --- The table, as the program made it. The store is held exclusively while
# the program runs, so it is read once the program has ended.
check_fstat_table "$cache/cfconfig.db" || fail "table fstat is not the program's"
pass "table fstat is made by the exact creation statement"

# --- Pictures: the same program without its pictures draws its toolbar with
# empty places. Every tool whose picture loaded makes its own run of columns
# that differ between the two; a missing picture makes none.
start samefold-test1 bare bare
winb=$(window_after)
[[ -n "$winb" ]] || fail "the window without pictures did not open"
sleep 2
import -window "$winb" "$shots/without-pictures.png"
close_window "$winb"
[[ $(status_of bare 20) == 0 ]] || fail "the copy without pictures did not end with 0"
width=$(identify -format %w "$shots/installed.png")
[[ $width == $(identify -format %w "$shots/without-pictures.png") ]] || fail "the two windows differ in size"
# The top 100 rows hold the menu bar and the toolbar only; the panes below
# start further down.
drawn=$(convert "$shots/installed.png" "$shots/without-pictures.png" -crop "${width}x100+0+0" +repage \
  -compose difference -composite -colorspace gray -threshold 8% -scale "${width}x1!" -threshold 0 \
  -depth 8 txt:- |
  awk -F'[,:]' 'NR > 1 { on = ($0 ~ /#FFFFFF|gray\(255\)/); if (on && (!last || $1 > last + 3)) drawn++; if (on) last = $1 }
                END { print drawn + 0 }')
[[ "$drawn" == 7 ]] || fail "$drawn of the 7 tool pictures show (screenshots in $shots)"
pass "all 7 tool pictures are drawn"

echo "package test passed"
