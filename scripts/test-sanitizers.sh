#!/usr/bin/env bash
# Builds Quelvano and its tests once more with AddressSanitizer and UndefinedBehaviorSanitizer
# (gcc) and runs the whole suite the way scripts/test.sh does, with the Firebird test server. The
# programs the tests start are instrumented too and inherit the settings below. Build folder:
# $QUELVANO_ASAN_BUILD_DIR (default ./build-asan).
#
# Qt and the Firebird client are not instrumented, and what they keep for the life of the process
# is reported as leaked at exit: scripts/sanitizers/lsan.supp names exactly those, nothing of
# Quelvano's.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build_dir=${QUELVANO_ASAN_BUILD_DIR:-build-asan}

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELVANO_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build "$build_dir"

if [ -x scripts/firebird-server.sh ]; then
  bash scripts/firebird-server.sh start
  trap 'bash scripts/firebird-server.sh stop' EXIT
  # shellcheck disable=SC1091
  source scripts/firebird-server.env
fi

# Any report fails the program that made it, and so its test; a leak makes it exit with 23.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$repo/scripts/sanitizers/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
