#!/usr/bin/env bash
# Cross-builds Samefold for 64-bit Windows with mingw-w64:
#   1. installs the cross compiler and Wine, and builds the static Windows
#      libraries once into a cache outside the tree (scripts/windows-deps.sh);
#   2. builds samefold.exe, the test programs and samefold-bench.exe into
#      build-windows/;
#   3. lays out the portable folder build-windows/Samefold/ (the program with
#      its data files beside it) and zips it as Samefold-windows-x64.zip;
#   4. makes the setup program Samefold-setup-<version>-x64.exe from the same
#      folder with NSIS (data/windows/samefold.nsi), which shows LICENSE and
#      installs it and THIRD-PARTY beside the program.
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
cp -r data/toolbarico data/htfile data/samefoldlogo.png data/samefoldlogo@2x.png "$portable/"
# The licences beside the program, with the line ends Notepad shows.
sed 's/$/\r/' LICENSE >"$portable/LICENSE.txt"
sed 's/$/\r/' THIRD-PARTY >"$portable/THIRD-PARTY.txt"
(cd "$build" && zip -qr Samefold-windows-x64.zip Samefold)
echo "build-windows: $portable and $build/Samefold-windows-x64.zip"

# The setup program installs the portable folder's files one by one, and its
# uninstaller removes exactly those: the two lists are made here from the
# folder, so that neither misses a file the zip has.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || { echo "build-windows: no project version in $build/CMakeCache.txt" >&2; exit 1; }
setup=$build/Samefold-setup-$version-x64.exe
nsis=$build/nsis
rm -rf "$nsis" "$build"/Samefold-setup-*-x64.exe
mkdir -p "$nsis"
# In NSIS's lines a path inside the folder takes backslashes.
(
  cd "$portable"
  find . -type f -printf '%h\t%P\n' | LC_ALL=C sort | while IFS=$'\t' read -r dir file; do
    dir=${dir#.} dir=${dir#/}
    echo "SetOutPath \"\$INSTDIR${dir:+\\${dir//\//\\}}\""
    echo "File \"$portable/$file\""
  done
) >"$nsis/files.nsh"
(
  cd "$portable"
  find . -type f -printf '%P\n' | LC_ALL=C sort | while IFS= read -r file; do
    echo "Delete \"\$INSTDIR\\${file//\//\\}\""
  done
  # Deepest first, so that each folder is empty when its turn comes.
  find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r | while IFS= read -r dir; do
    echo "RMDir \"\$INSTDIR\\${dir//\//\\}\""
  done
) >"$nsis/remove.nsh"
# Windows' version resource holds four numbers: 1.0 is 1.0.0.0, 1.2.3 is 1.2.3.0.
version4=$(echo "$version.0.0.0" | cut -d. -f1-4)
makensis -V2 -DVERSION="$version" -DVERSION4="$version4" -DLICENSE="$portable/LICENSE.txt" \
  -DFILES="$nsis/files.nsh" -DREMOVE="$nsis/remove.nsh" -DOUTFILE="$setup" data/windows/samefold.nsi >&2
echo "build-windows: $setup"
