#!/usr/bin/env bash
# Builds the Debian package build-package/samefold_<version>_<arch>.deb from
# the install rules, then checks it with lintian, desktop-file-validate and
# appstreamcli. Installs what it needs with apt-get (through sudo when not
# root). Install the result with: sudo apt install ./build-package/samefold_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

# The build's packages, and dpkg-dev (dpkg-shlibdeps, dpkg-buildflags) and
# the checkers.
SAMEFOLD_EXTRA_PACKAGES="dpkg-dev file lintian desktop-file-utils appstream" bash scripts/install-deps.sh

# The distribution's hardening flags (fortified functions, stack protector,
# read-only relocations). CMake reads no CPPFLAGS, so they go with CXXFLAGS.
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now"

rm -f build-package/samefold_*.deb
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DSAMEFOLD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build build-package -j2
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/samefold_*.deb)

# Checks of the files as installed: they fail the build on an error.
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
dpkg-deb -x "$deb" "$check"
desktop-file-validate "$check"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$check"/usr/share/metainfo/*.metainfo.xml
# lintian exits non-zero on errors; its warnings are printed and left to the reader.
lintian --fail-on error --display-info "$deb"

echo "Built $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
