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
# shellcheck source=scripts/lib.sh
source "$here/lib.sh"
cache_root=${SAMEFOLD_WINDOWS_DEPS:-/var/cache/samefold-windows-deps}
jobs=${JOBS:-2}
stamp=wx3.2.2-png1.6.39-jpegturbo-sqlite3.40.1-wxsqlite3-gtest-posix-1
base=$cache_root/$stamp
prefix=$base/prefix
host=x86_64-w64-mingw32
export CC=$host-gcc-posix CXX=$host-g++-posix
# The toolchain file the program's own cross build uses, pointed at the prefix.
cmake_cross=(-DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64-x86_64.cmake" -DSAMEFOLD_WINDOWS_DEPS_PREFIX="$prefix"
             -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib")

if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi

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
  apt_get "${sudo[@]}" update >&2
}

# Each build_libX runs in a fresh work folder of its own (scripts/lib.sh).

build_libpng() {
  local srcdir
  srcdir=$(unpack_source libpng1.6)
  cd "$srcdir"
  ./configure --host=$host --build=x86_64-linux-gnu --disable-shared --prefix="$prefix" \
    CPPFLAGS=-I/usr/$host/include LDFLAGS=-L/usr/$host/lib >&2
  make -j"$jobs" install >&2
}

build_libjpeg() {
  local srcdir
  srcdir=$(unpack_source libjpeg-turbo)
  # SIMD needs nasm for the target; the JPEG handler only loads the
  # occasional picture, so the portable C code is enough.
  cmake -S "$srcdir" -B build -G Ninja "${cmake_cross[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >&2
  cmake --build build -j"$jobs" >&2
  cmake --install build >&2
}

build_wx() {
  # Debian's source with its patches applied (bundled png, jpeg, zlib and
  # expat removed).
  apt_get source wxwidgets3.2 >&2 || true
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
}

build_sqlite() {
  local srcdir
  srcdir=$(unpack_source sqlite3)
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
}

build_wxsqlite3() {
  local srcdir
  srcdir=$(unpack_source wxsqlite3)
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
}

build_gtest() {
  cmake -S /usr/src/googletest -B build -G Ninja "${cmake_cross[@]}" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON >&2
  cmake --build build -j"$jobs" >&2
  cmake --install build >&2
}

install_missing \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev \
  wine wine64 xvfb xauth xdotool imagemagick fonts-dejavu-core \
  cmake ninja-build make dpkg-dev xz-utils zip nsis libgtest-dev python3 tcl
enable_sources
mkdir -p "$base/src"
build_step "$base" libpng libpng build_libpng
build_step "$base" libjpeg libjpeg-turbo build_libjpeg
build_step "$base" gtest GoogleTest build_gtest
build_step "$base" wx "wxWidgets (about 10 minutes on 2 cores)" build_wx
build_step "$base" sqlite SQLite build_sqlite
build_step "$base" wxsqlite3 wxSQLite3 build_wxsqlite3
echo "$prefix"
