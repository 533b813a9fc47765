#!/usr/bin/env bash
# Builds Quelvano and runs every test: the embedded Firebird tests and, against a Firebird
# server that this script starts on 127.0.0.1 and stops again, the server tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build_dir=${QUELVANO_BUILD_DIR:-build}
bash scripts/firebird-server.sh run ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
