#!/usr/bin/env bash
# Every test CI runs: the suite (scripts/test.sh), the suite once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/test-sanitizers.sh), then each fuzz target for a minute
# (scripts/fuzz.sh) from the sanitizer build. scripts/test.sh alone is the quick check.
#
# The suite spends most of its time waiting on the programs, the database server and the timers it
# tests, so the instrumented build compiles meanwhile, in the processor time the suite leaves idle
# (scheduling class SCHED_IDLE: it never takes a processor from a test). The fuzz targets run alone,
# on every processor: each has its whole minute. 17 to 18 minutes on a 2-core machine without a
# compiler cache (it was half an hour with the steps one after the other).
set -euo pipefail
cd "$(dirname "$0")/.."
inicio=$SECONDS
etapa() {
  echo "test-all: $1 ($((SECONDS - inicio)) s so far)"
}
sanitize_dir=${QUELVANO_SANITIZE_BUILD_DIR:-build-sanitize}
mkdir -p "$sanitize_dir"
registro_construcao="$sanitize_dir/build-sanitize.log"

# The instrumented build runs in a process group of its own (job control), so that a failed suite
# stops it whole, and in this session, so that its scheduling class weighs against the tests' (the
# kernel's automatic grouping gives each session an equal share, whatever its processes ask).
construcao=""
para_construcao() {
  if [ -n "$construcao" ]; then
    kill -- "-$construcao" 2>/dev/null || true
  fi
}
trap para_construcao EXIT

etapa "the build"
bash scripts/build.sh

etapa "the suite, and the instrumented build in the time it leaves idle"
set -m
chrt --idle 0 bash scripts/build-sanitize.sh >"$registro_construcao" 2>&1 &
construcao=$!
set +m
bash scripts/test.sh

etapa "the suite passed; the rest of the instrumented build"
if ! wait "$construcao"; then
  tail -n 60 "$registro_construcao" >&2
  echo "test-all: the instrumented build failed (whole output: $registro_construcao)" >&2
  exit 1
fi
construcao=""

etapa "the suite under the sanitizers"
bash scripts/test-sanitizers.sh
etapa "the fuzz targets"
bash scripts/fuzz.sh "${QUELVANO_FUZZ_SECONDS:-60}"
etapa "done"
