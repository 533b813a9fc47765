#!/usr/bin/env bash
# Configures (preset "normal" of CMakePresets.json) and builds Quelvano into ./build (or
# $QUELVANO_BUILD_DIR); the CMake files use ccache when the machine has it.
#   build.sh [TARGET...]     default: everything
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUELVANO_BUILD_DIR:-build}
cmake --preset normal -B "$build_dir" >/dev/null
alvos=()
if [ "$#" -gt 0 ]; then
  alvos=(--target "$@")
fi
cmake --build "$build_dir" "${alvos[@]}"
