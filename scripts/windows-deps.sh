#!/usr/bin/env bash
# Installs the mingw-w64 cross compiler and Wine, then builds the Windows
# libraries Samefold links statically: zlib (Debian's mingw package), libpng,
# libjpeg-turbo, wxWidgets (msw), SQLite, wxSQLite3 and GoogleTest.
#
# The libraries are built once into a cache outside the work tree and reused
# by later runs; the cache folder is keyed by a stamp that names every
# version and option below, so changing one of them builds a fresh set.
#
#   SAMEFOLD_WINDOWS_DEPS   cache root (default /var/cache/samefold-windows-deps)
#   JOBS                    parallel jobs (default 2)
#
# Prints nothing on stdout but the prefix on its last line, so a caller can
# write prefix=$(bash scripts/windows-deps.sh | tail -n1).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cache_root=${SAMEFOLD_WINDOWS_DEPS:-/var/cache/samefold-windows-deps}
jobs=${JOBS:-2}
stamp=wx3.2.2-png1.6.39-jpegturbo-sqlite3.40.1-wxsqlite3-gtest-posix-1
base=$cache_root/$stamp
prefix=$base/prefix
host=x86_64-w64-mingw32
export CC=$host-gcc-posix CXX=$host-g++-posix

log() { echo "windows-deps: $*" >&2; }

if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi

packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  wine wine64 xvfb xauth xdotool imagemagick fonts-dejavu-core
  cmake ninja-build make dpkg-dev xz-utils zip libgtest-dev python3 tcl
)
install_packages() {
  local missing=() package status
  for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  log "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # The lists may be missing on a fresh machine and the dpkg lock may be held
  # for a moment by another installer: refresh and retry once.
  if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >&2; then
    sleep 5
    "${sudo[@]}" apt-get update >&2
    "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >&2
  fi
}

# Source packages need deb-src entries. They are derived from the machine's
# own deb822 entries, so whichever mirror the machine uses is kept.
enable_sources() {
  local list=/etc/apt/sources.list.d/samefold-deb-src.sources
  if grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ || grep -qs '^deb-src' /etc/apt/sources.list; then
    return 0
  fi
  log "adding deb-src entries in $list"
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ "$file" == "$list" ]] && continue
    sed -e 's/^Types: deb$/Types: deb-src/' "$file"
    echo
  done | "${sudo[@]}" tee "$list" >/dev/null
  "${sudo[@]}" apt-get update >&2
}

# Runs `apt-get source` for $1 in the current folder. Debian patches for a
# security update may be missing from a snapshot mirror; the upstream
# tarball is all these builds need, so a failed unpack is tolerated when the
# orig tarball arrived.
fetch_source() {
  apt-get source --download-only "$1" >&2 || true
  ls ./*.orig.tar.* >/dev/null 2>&1 || { log "no upstream tarball for $1"; return 1; }
}

# One marker per library; a library whose marker exists is not rebuilt.
done_mark() { [[ -f "$base/done-$1" ]]; }
mark_done() { touch "$base/done-$1"; }

toolchain_file() {
  local file=$base/mingw-toolchain.cmake
  cat >"$file" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $CC)
set(CMAKE_CXX_COMPILER $CXX)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF
  echo "$file"
}

build_libpng() {
  done_mark libpng && return 0
  log "building libpng"
  local work=$base/src/libpng
  rm -rf "$work"; mkdir -p "$work"; cd "$work"
  fetch_source libpng1.6
  tar xf ./libpng1.6_*.orig.tar.*
  cd libpng-*/
  ./configure --host=$host --build=x86_64-linux-gnu --disable-shared --prefix="$prefix" \
    CPPFLAGS=-I/usr/$host/include LDFLAGS=-L/usr/$host/lib >&2
  make -j"$jobs" install >&2
  mark_done libpng
}

build_libjpeg() {
  done_mark libjpeg && return 0
  log "building libjpeg-turbo"
  local work=$base/src/libjpeg
  rm -rf "$work"; mkdir -p "$work"; cd "$work"
  fetch_source libjpeg-turbo
  tar xf ./libjpeg-turbo_*.orig.tar.*
  local srcdir
  srcdir=$(find . -maxdepth 1 -mindepth 1 -type d | head -n1)
  # SIMD needs nasm for the target; the JPEG handler only loads the
  # occasional picture, so the portable C code is enough.
  cmake -S "$srcdir" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(toolchain_file)" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >&2
  cmake --build build -j"$jobs" >&2
  cmake --install build >&2
  mark_done libjpeg
}

build_wx() {
  done_mark wx && return 0
  log "building wxWidgets (about 10 minutes on 2 cores)"
  local work=$base/src/wx
  rm -rf "$work"; mkdir -p "$work"; cd "$work"
  apt-get source wxwidgets3.2 >&2 || true
  local srcdir
  srcdir=$(find . -maxdepth 1 -mindepth 1 -type d -name 'wxwidgets3.2*' | head -n1)
  [[ -n "$srcdir" ]] || { log "wxwidgets3.2 source did not unpack"; return 1; }
  mkdir build-msw; cd build-msw
  "../$srcdir/configure" --host=$host --build=x86_64-linux-gnu --prefix="$prefix" \
    --disable-shared --with-msw --with-libpng=sys --with-zlib=sys --with-libjpeg=sys \
    --without-libtiff --without-expat --without-regex --disable-svg --disable-xrc \
    --disable-webview --disable-mediactrl --disable-stc --disable-richtext --disable-aui \
    --disable-ribbon --disable-propgrid \
    CPPFLAGS="-I$prefix/include -I/usr/$host/include" LDFLAGS="-L$prefix/lib -L/usr/$host/lib" >&2
  make -j"$jobs" >&2
  make install >&2
  mark_done wx
}

build_sqlite() {
  done_mark sqlite && return 0
  log "building SQLite"
  local work=$base/src/sqlite
  rm -rf "$work"; mkdir -p "$work"; cd "$work"
  fetch_source sqlite3
  tar xf ./sqlite3_*.orig.tar.xz
  local srcdir
  srcdir=$(find . -maxdepth 1 -mindepth 1 -type d -name 'sqlite3-*' | head -n1)
  # Debian ships SQLite's full tree, not the one-file amalgamation; making
  # it runs host tools (lemon, tclsh), so that step is a native build.
  mkdir amalgamation; cd amalgamation
  CC=gcc CXX=g++ "../$srcdir/configure" --disable-tcl >&2
  make sqlite3.c >&2
  # Serialised threading by default, as the program shares one connection
  # between the window and the worker.
  $CC -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA \
    -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_RTREE >&2
  mkdir -p "$prefix/lib" "$prefix/include"
  rm -f "$prefix/lib/libsqlite3.a"
  $host-ar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$prefix/include/"
  mark_done sqlite
}

build_wxsqlite3() {
  done_mark wxsqlite3 && return 0
  log "building wxSQLite3"
  local work=$base/src/wxsqlite3
  rm -rf "$work"; mkdir -p "$work"; cd "$work"
  fetch_source wxsqlite3
  tar xf ./wxsqlite3_*.orig.tar.*
  local srcdir
  srcdir=$(find . -maxdepth 1 -mindepth 1 -type d | head -n1)
  # wxSQLite3 3.4.1 declares sqlite3_win32_set_directory itself with Windows
  # types, from before sqlite3.h declared it; SQLite 3.40's own declaration
  # (unsigned long, void*) and its constant for the type are the ones to
  # keep, and the call is made to fit them.
  sed -i -e '/^SQLITE_API int sqlite3_win32_set_directory(DWORD type, LPCWSTR zValue);/d' \
    -e '/DWORD SQLITE_WIN32_TEMP_DIRECTORY_TYPE = 2;/d' \
    -e 's/sqlite3_win32_set_directory(SQLITE_WIN32_TEMP_DIRECTORY_TYPE, zValue)/sqlite3_win32_set_directory(SQLITE_WIN32_TEMP_DIRECTORY_TYPE, (void*) zValue)/' \
    "$srcdir/src/wxsqlite3.cpp"
  # With the options of wxsqlite3opt.h as they stand (no cipher, no
  # metadata), so the header the program includes agrees with the library.
  $CXX -std=gnu++17 -O2 $("$prefix/bin/wx-config" --cxxflags base) -I"$prefix/include" \
    -I"$srcdir/include" -c "$srcdir/src/wxsqlite3.cpp" -o wxsqlite3.o >&2
  rm -f "$prefix/lib/libwxsqlite3.a"
  $host-ar rcs "$prefix/lib/libwxsqlite3.a" wxsqlite3.o
  mkdir -p "$prefix/include/wx"
  cp "$srcdir"/include/wx/wxsqlite3*.h "$prefix/include/wx/"
  mark_done wxsqlite3
}

build_gtest() {
  done_mark gtest && return 0
  log "building GoogleTest"
  local work=$base/src/gtest
  rm -rf "$work"; mkdir -p "$work"; cd "$work"
  cmake -S /usr/src/googletest -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(toolchain_file)" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
    -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >&2
  cmake --build build -j"$jobs" >&2
  cmake --install build >&2
  mark_done gtest
}

install_packages
enable_sources
mkdir -p "$base/src"
toolchain_file >/dev/null
build_libpng
build_libjpeg
build_gtest
build_wx
build_sqlite
build_wxsqlite3
echo "$prefix"
