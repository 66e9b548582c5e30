#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless.
# STELVANE_SANITIZE=1 runs them on the AddressSanitizer and UndefinedBehaviorSanitizer
# build (build-asan/) instead of the normal one (build/).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
if [ "${STELVANE_SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  scripts/build.sh "$dir" -DSTELVANE_SANITIZE=ON -DSTELVANE_BENCHMARKS=OFF
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
else
  dir=build
  # CI's trees are never stepped through in a debugger: line tables are enough there
  # and compile in about half the time of full debug information.
  debug_info=-g
  [ -n "${CI:-}" ] && debug_info=-g1
  scripts/build.sh "$dir" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 $debug_info -DNDEBUG"
fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 300
