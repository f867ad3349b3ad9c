# shellcheck shell=bash
# Helpers shared by the scripts; sourced, never run. They write their own
# messages and the tools' output to stderr, so that a script's stdout stays
# its own (windows-deps.sh prints only its prefix there).

# A message to the user, named after the script that gives it.
log() { echo "$(basename "$0" .sh): $*" >&2; }

# Installs those of the Debian packages named as arguments that are missing;
# quick when everything is there. Uses sudo when not run as root.
install_missing() {
  local missing=() package status
  for package in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0

  log "installing ${missing[*]}"
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null; then
      echo "Please run as root: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  # The package lists may be missing or old on a fresh machine: when the
  # install fails, refresh them and try again. A busy lock is waited for.
  if ! apt_get "${sudo[@]}" install -y --no-install-recommends "${missing[@]}" >&2; then
    apt_get "${sudo[@]}" update >&2
    apt_get "${sudo[@]}" install -y --no-install-recommends "${missing[@]}" >&2
  fi
}

# apt_get [sudo] ARGS...: apt-get ARGS, run through sudo when the first
# argument is "sudo". Another installer (unattended upgrades at boot, a
# second build on the same machine) may hold the package lock for minutes:
# apt waits up to ten minutes for it instead of failing at once.
apt_get() {
  local runner=()
  [[ "${1:-}" == sudo ]] && { runner=(sudo); shift; }
  "${runner[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# build_step CACHE NAME WHAT FUNCTION: runs FUNCTION once for the cache
# folder CACHE, inside a fresh work folder CACHE/src/NAME, and logs
# "building WHAT". The marker CACHE/done-NAME records that it ran to its end,
# so a later call does nothing; a step that failed part-way starts afresh.
build_step() {
  local cache=$1 name=$2 what=$3 body=$4
  [[ -f "$cache/done-$name" ]] && return 0
  log "building $what"
  local work=$cache/src/$name
  rm -rf "$work"
  mkdir -p "$work"
  (
    cd "$work" || exit
    "$body"
  )
  touch "$cache/done-$name"
}

# unpack_source PACKAGE: downloads the Debian source package PACKAGE into the
# current folder, unpacks its upstream tarball there and prints the folder it
# made. Debian's patches are not applied: those of a security update may be
# missing from a snapshot mirror, and the upstream tarball is all the builds
# that use this need.
unpack_source() {
  apt_get source --download-only "$1" >&2 || true
  local file tarball=
  for file in ./"$1"_*.orig.tar.*; do
    [[ -f "$file" && "$file" != *.asc ]] && { tarball=$file; break; }
  done
  [[ -n "$tarball" ]] || { log "no upstream tarball for $1"; return 1; }
  tar xf "$tarball" || return 1
  find . -maxdepth 1 -mindepth 1 -type d | head -n1
}

# Ends a process this script started and everything below it, leaves first.
# An id is used only while it still names a child of this shell: once a run
# has ended, its id may belong to some other process.
end_tree() {  # pid
  [[ -n "$1" && $(ps -o ppid= -p "$1" 2>/dev/null | tr -d ' ') == "$$" ]] || return 0
  local tree=("$1") i child
  for ((i = 0; i < ${#tree[@]}; i++)); do
    for child in $(pgrep -P "${tree[i]}"); do tree+=("$child"); done
  done
  for ((i = ${#tree[@]} - 1; i >= 0; i--)); do kill "${tree[i]}" 2>/dev/null || true; done
}

# The statement that makes the store's table fstat, exactly as the program
# runs it: 417 characters, the columns parted by 28 spaces.
fstat_statement() {
  local q='"' gap piece statement
  local pieces=("CREATE TABLE ${q}fstat${q}" "(" "${q}ID${q} INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,"
    "${q}HASH${q} TEXT NOT NULL," "${q}PATH${q} TEXT NOT NULL," "${q}ID_COPY${q} INTEGER NOT NULL DEFAULT 0,"
    "${q}CREATED${q} TEXT NOT NULL," "${q}SIZE${q} TEXT NOT NULL" ")")
  gap=$(printf '%28s' '')
  statement=${pieces[0]}
  for piece in "${pieces[@]:1}"; do statement+="$gap$piece"; done
  echo "$statement"
}

# check_fstat_table DATABASE: true when the database's table fstat was made
# by exactly that statement; else says what differs. Needs sqlite3, and a
# database the program has closed (it holds it exclusively while it runs).
check_fstat_table() {
  local expected stored shown
  expected=$(fstat_statement)
  if [[ ${#expected} -ne 417 ]]; then
    log "the expected statement is ${#expected} characters long"
    return 1
  fi
  # SQLite keeps the statement's text as it was run; the shell's .schema
  # shows it with IF NOT EXISTS put in, so that its output can be run again.
  stored=$(sqlite3 -readonly "$1" "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'fstat'")
  if [[ "$stored" != "$expected" ]]; then
    log "table fstat was made by another statement:
  got:      $stored
  expected: $expected"
    return 1
  fi
  shown=$(sqlite3 -readonly "$1" '.schema fstat' | grep '^CREATE TABLE')
  if [[ "$shown" != "${expected/CREATE TABLE/CREATE TABLE IF NOT EXISTS};" ]]; then
    log ".schema fstat shows: $shown"
    return 1
  fi
}

# Waits up to SECONDS for a program run in the background to leave its exit
# status in FILE; prints the status, or "running" when it has not ended.
status_in() {  # file seconds
  local tenths
  for ((tenths = $2 * 10; ; tenths--)); do
    [[ -s "$1" ]] && { cat "$1"; return; }
    ((tenths > 0)) || break
    sleep 0.1
  done
  echo running
}
