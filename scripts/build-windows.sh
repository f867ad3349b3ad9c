#!/usr/bin/env bash
# Cross-builds Samefold for 64-bit Windows with mingw-w64:
#   1. installs the cross compiler and Wine, and builds the static Windows
#      libraries once into a cache outside the tree (scripts/windows-deps.sh);
#   2. builds samefold.exe, the test programs and samefold-bench.exe into
#      build-windows/;
#   3. lays out the portable folder build-windows/Samefold/ (the program with
#      its data files beside it) and zips it as Samefold-windows-x64.zip.
# Environment: JOBS (default 2), SAMEFOLD_WINDOWS_DEPS (cache root).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build=$source_dir/build-windows
jobs=${JOBS:-2}

start=$SECONDS
prefix=$(bash scripts/windows-deps.sh | tail -n1)
echo "build-windows: dependencies ready in $((SECONDS - start)) s ($prefix)"

start=$SECONDS
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
  -DSAMEFOLD_WINDOWS_DEPS_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$source_dir/scripts/wine-run.sh" \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs"
echo "build-windows: cross build in $((SECONDS - start)) s"

# The program finds its pictures and help page beside itself.
portable=$build/Samefold
rm -rf "$portable" "$build/Samefold-windows-x64.zip"
mkdir -p "$portable"
x86_64-w64-mingw32-strip -o "$portable/samefold.exe" "$build/samefold.exe"
cp -r data/toolbarico data/htfile data/samefoldlogo.png "$portable/"
(cd "$build" && zip -qr Samefold-windows-x64.zip Samefold)
echo "build-windows: $portable and $build/Samefold-windows-x64.zip"
