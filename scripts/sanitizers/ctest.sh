#!/usr/bin/env bash
# The suite of the instrumented build, as scripts/test-sanitizers.sh runs it (with the test server
# and the sanitizer settings in the environment):
#   sanitizers/ctest.sh BUILD_DIR
set -euo pipefail
build_dir=$1
log="$build_dir/ctest-sanitizers.log"
# As many tests at a time as scripts/test.sh runs, for the same reason ($QUELVANO_TEST_JOBS).
paralelos=${QUELVANO_TEST_JOBS:-$((2 * $(nproc)))}
if ctest --test-dir "$build_dir" --output-on-failure -j "$paralelos" 2>&1 | tee "$log"; then
  exit 0
fi

# LeakSanitizer's check at exit stops every thread of the process; now and then, under load, one of
# the threads the Firebird engine or Qt is still ending goes away under it and the checker itself
# crashes ("Tracer caught signal 11", "LeakSanitizer has encountered a fatal error") after the test
# has passed. Such tests, and only when they are the only failures, run again (up to three times).
declare -A trazador=()
while IFS= read -r nome; do trazador[$nome]=1; done < <(awk '
  match($0, /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /) { atual = substr($0, RSTART + RLENGTH); sub(/ .*/, "", atual) }
  /LeakSanitizer has encountered a fatal error/ { print atual }' "$log" | sort -u)
falhas=()
while IFS= read -r nome; do falhas+=("$nome"); done < <(awk '
  /The following tests FAILED:/ { f = 1; next }
  f && match($0, /^[ \t]*[0-9]+ - /) { n = substr($0, RSTART + RLENGTH); sub(/ \([^)]*\)$/, "", n); sub(/ +# .*$/, "", n); print n }' "$log")
if [ "${#falhas[@]}" -eq 0 ]; then
  exit 1
fi
padrao=""
for nome in "${falhas[@]}"; do
  if [ -z "${trazador[$nome]:-}" ]; then
    exit 1
  fi
  padrao+="${padrao:+|}$(printf '%s' "$nome" | sed 's/[.[\*^$()+?{}|]/\\&/g')"
done
echo "test-sanitizers: ${#falhas[@]} test(s) passed but LeakSanitizer's checker crashed at exit; running them again"
# A parameterised test's name goes on with "  # GetParam() = ...".
ctest --test-dir "$build_dir" --output-on-failure --repeat until-pass:3 -R "^($padrao)( |\$)"
