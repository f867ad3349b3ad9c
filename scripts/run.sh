#!/usr/bin/env bash
# Installs what is missing, builds Samefold (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSAMEFOLD_TESTS=OFF >/dev/null
cmake --build build -j2 --target samefold
exec ./build/samefold
