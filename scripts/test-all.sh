#!/usr/bin/env bash
# Every test CI runs: the suite (scripts/test.sh), the suite once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/test-sanitizers.sh), and each fuzz target for a minute of one
# processor (scripts/fuzz.sh) from the sanitizer build. scripts/test.sh alone is the quick check.
#
# The suites spend most of their time waiting on the programs, the database server and the timers
# they test, so the rest goes on meanwhile:
#   1. the build;
#   2. the suite, while the instrumented build compiles in the processor time the suite leaves idle
#      (scheduling class SCHED_IDLE: it never takes a processor from a test);
#   3. the end of the instrumented build;
#   4. the suite under the sanitizers, while the fuzz targets run one at a time beside it.
# About 20 minutes on a 2-core machine without a compiler cache (it was half an hour with the steps
# one after the other).
set -euo pipefail
cd "$(dirname "$0")/.."
inicio=$SECONDS
etapa() {
  echo "test-all: $1 ($((SECONDS - inicio)) s so far)"
}
sanitize_dir=${QUELVANO_SANITIZE_BUILD_DIR:-build-sanitize}
mkdir -p "$sanitize_dir"
registro_construcao="$sanitize_dir/build-sanitize.log"
registro_fuzz="$sanitize_dir/fuzz.log"

# Background steps run in a process group of their own (job control), so that a failure elsewhere
# stops them whole, and in this session, so that their scheduling class weighs against the tests'
# (the kernel's automatic grouping gives each session an equal share, whatever its processes ask).
fundo=()
para_fundo() {
  local grupo
  for grupo in "${fundo[@]}"; do
    kill -- "-$grupo" 2>/dev/null || true
  done
}
trap para_fundo EXIT
# espera_fundo PID LOG WHAT: waits for a background step; on failure shows the end of its log.
espera_fundo() {
  if ! wait "$1"; then
    tail -n 60 "$2" >&2
    echo "test-all: $3 failed (whole output: $2)" >&2
    exit 1
  fi
}

etapa "the build"
bash scripts/build.sh

etapa "the suite, and the instrumented build in the time it leaves idle"
set -m
chrt --idle 0 bash scripts/build-sanitize.sh >"$registro_construcao" 2>&1 &
construcao=$!
set +m
fundo+=("$construcao")
bash scripts/test.sh

etapa "the suite passed; the rest of the instrumented build"
espera_fundo "$construcao" "$registro_construcao" "the instrumented build"

etapa "the suite under the sanitizers, and the fuzz targets one at a time beside it"
set -m
QUELVANO_FUZZ_BUILT=1 QUELVANO_FUZZ_JOBS=1 bash scripts/fuzz.sh "${QUELVANO_FUZZ_SECONDS:-60}" >"$registro_fuzz" 2>&1 &
fuzz=$!
set +m
fundo+=("$fuzz")
bash scripts/test-sanitizers.sh
etapa "the suite under the sanitizers passed; the fuzz targets"
espera_fundo "$fuzz" "$registro_fuzz" "a fuzz target"
cat "$registro_fuzz"
trap - EXIT
etapa "done"
