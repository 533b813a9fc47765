#!/usr/bin/env bash
# Builds Quelvano and runs every test: the embedded Firebird tests and, against a Firebird
# server that this script starts on 127.0.0.1 and stops again, the server tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build_dir=${QUELVANO_BUILD_DIR:-build}
# Most tests spend their time waiting on the programs, the database server and the timers they
# test: twice as many at a time as the machine has processors keep it busy ($QUELVANO_TEST_JOBS).
paralelos=${QUELVANO_TEST_JOBS:-$((2 * $(nproc)))}
bash scripts/firebird-server.sh run ctest --test-dir "$build_dir" --output-on-failure -j "$paralelos"
