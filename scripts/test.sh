#!/usr/bin/env bash
# Installs what is missing, builds Samefold with its tests and runs every
# test; the window tests each run under their own Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DSAMEFOLD_TESTS=ON >/dev/null
cmake --build build-test -j2
cd build-test
ctest -j2 --output-on-failure --timeout 300
