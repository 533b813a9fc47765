#!/usr/bin/env bash
# Every test CI runs: the suite (scripts/test.sh), the suite once more with AddressSanitizer and
# UndefinedBehaviorSanitizer (scripts/test-sanitizers.sh), then each fuzz target for a minute
# (scripts/fuzz.sh) from the sanitizer build. About half an hour on a 2-core machine, most of it the
# two builds; scripts/test.sh alone is the quick check.
set -euo pipefail
cd "$(dirname "$0")/.."
inicio=$SECONDS
etapa() {
  echo "test-all: $1 ($((SECONDS - inicio)) s so far)"
}
etapa "the suite"
bash scripts/test.sh
etapa "the suite under the sanitizers"
bash scripts/test-sanitizers.sh
etapa "the fuzz targets"
bash scripts/fuzz.sh "${QUELVANO_FUZZ_SECONDS:-60}"
etapa "done"
