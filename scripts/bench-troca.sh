#!/usr/bin/env bash
# Builds the service program and the exchange benchmark, then runs the benchmark:
#   bench-troca.sh [bench_troca options]      e.g. --quick, --files 1000 --rows 10000, --tcp
# With --tcp it runs with the test server of firebird-server.sh (started, and stopped after).
# Build folder: $QUELVANO_BUILD_DIR (default ./build).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUELVANO_BUILD_DIR:-build}
QUELVANO_BUILD_DIR=$build_dir bash scripts/build.sh quelvanod bench_troca
bench=("$build_dir/bench/bench_troca" --quelvano "$build_dir/src/app/quelvanod" "$@")
for arg in "$@"; do
  if [ "$arg" = "--tcp" ]; then
    exec bash scripts/firebird-server.sh run "${bench[@]}"
  fi
done
exec "${bench[@]}"
