#!/usr/bin/env bash
# Configures (preset "sanitize" of CMakePresets.json) and builds the instrumented build that the
# sanitizer run and the fuzz runs share: clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (QUELVANO_SANITIZE), the fuzzer's coverage instrumentation and the libFuzzer targets
# (QUELVANO_FUZZ), with the tests. One build serves both scripts, so CI compiles the project twice
# in all (this one and scripts/build.sh), not three times.
#   build-sanitize.sh [TARGET...]     default: everything
# Build folder: $QUELVANO_SANITIZE_BUILD_DIR (default ./build-sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUELVANO_SANITIZE_BUILD_DIR:-build-sanitize}
cmake --preset sanitize -B "$build_dir" >/dev/null
# The build lists each test program's cases by running it; the listing needs no leak check at exit,
# which costs a fifth of a second a program (the runs of scripts/test-sanitizers.sh keep it).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
alvos=()
if [ "$#" -gt 0 ]; then
  alvos=(--target "$@")
fi
cmake --build "$build_dir" "${alvos[@]}"
