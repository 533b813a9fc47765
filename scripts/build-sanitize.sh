#!/usr/bin/env bash
# Configures and builds the instrumented build that the sanitizer run and the fuzz runs share:
# clang, AddressSanitizer and UndefinedBehaviorSanitizer (QUELVANO_SANITIZE), the fuzzer's coverage
# instrumentation and the libFuzzer targets (QUELVANO_FUZZ), with the tests. One build serves both
# scripts, so CI compiles the project twice in all (this one and scripts/build.sh), not three times.
#   build-sanitize.sh [TARGET...]     default: everything
# Build folder: $QUELVANO_SANITIZE_BUILD_DIR (default ./build-sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUELVANO_SANITIZE_BUILD_DIR:-build-sanitize}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUELVANO_SANITIZE=ON -DQUELVANO_FUZZ=ON "${launcher[@]}" >/dev/null
alvos=()
if [ "$#" -gt 0 ]; then
  alvos=(--target "$@")
fi
cmake --build "$build_dir" "${alvos[@]}"
