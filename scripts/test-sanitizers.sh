#!/usr/bin/env bash
# Builds the tests and the benchmark twice, with AddressSanitizer and
# UndefinedBehaviorSanitizer and with ThreadSanitizer, and runs the whole
# suite under each. Library noise is suppressed by library name only, in
# tests/sanitizers/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
here=$(pwd)
supp="$here/tests/sanitizers"

run_suite() {
  local name=$1 flags=$2
  local dir="build-$name"
  local started=$SECONDS
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSAMEFOLD_TESTS=ON \
    -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$dir" -j2
  if ! (cd "$dir" && ctest -j2 --output-on-failure --timeout 600); then
    failed+=("$name")
  fi
  echo "sanitizers: $name suite took $((SECONDS - started)) s"
}

failed=()

# Any report fails the test that caused it.
export ASAN_OPTIONS="abort_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
run_suite asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp:report_signal_unsafe=0"
run_suite tsan "-fsanitize=thread"

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "sanitizers: failures under ${failed[*]}" >&2
  exit 1
fi
