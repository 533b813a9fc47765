#!/usr/bin/env bash
# Runs the whole suite once more, built by scripts/build-sanitize.sh (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), the way scripts/test.sh does, with the Firebird test server and the
# settings of scripts/sanitizers/opcoes.sh. Build folder: $QUELVANO_SANITIZE_BUILD_DIR (default
# ./build-sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUELVANO_SANITIZE_BUILD_DIR:-build-sanitize}
# lsan.supp names functions of the loader and of the C library, known to the symbolizer only through
# their debug symbols: without them those entries match nothing and most tests fail with a leak.
if ! dpkg-query -W -f='${Status}' libc6-dbg 2>/dev/null | grep -q "install ok installed"; then
  echo "test-sanitizers: the C library's debug symbols (libc6-dbg) are missing; run scripts/install-deps.sh" >&2
  exit 1
fi
QUELVANO_SANITIZE_BUILD_DIR=$build_dir bash scripts/build-sanitize.sh
# shellcheck source=scripts/sanitizers/opcoes.sh
source scripts/sanitizers/opcoes.sh
exec bash scripts/firebird-server.sh run bash scripts/sanitizers/ctest.sh "$build_dir"
