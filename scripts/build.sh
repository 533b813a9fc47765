#!/usr/bin/env bash
# Configures and builds Quelvano into ./build (or $QUELVANO_BUILD_DIR). Uses ccache when the
# machine has it, so that rebuilds in fresh clones and worktrees reuse earlier compilations.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUELVANO_BUILD_DIR:-build}
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build_dir"
