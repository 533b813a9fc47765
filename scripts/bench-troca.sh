#!/usr/bin/env bash
# Builds the service program and the exchange benchmark, then runs the benchmark:
#   bench-troca.sh [bench_troca options]      e.g. --quick, --files 1000 --rows 10000, --tcp
# With --tcp the test server of firebird-server.sh is started first (and left running, as that
# script does for the tests) and its settings (scripts/firebird-server.env) are read.
# Build folder: $QUELVANO_BUILD_DIR (default ./build).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUELVANO_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target quelvanod bench_troca
for arg in "$@"; do
  if [ "$arg" = "--tcp" ]; then
    scripts/firebird-server.sh start
    # The server's address and credentials, as the tests take them.
    # shellcheck disable=SC1091
    source scripts/firebird-server.env
  fi
done
exec "$build_dir/bench/bench_troca" --quelvano "$build_dir/src/app/quelvanod" "$@"
