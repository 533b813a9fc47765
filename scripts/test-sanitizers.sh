#!/usr/bin/env bash
# Runs the whole suite once more, built by scripts/build-sanitize.sh (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), the way scripts/test.sh does, with the Firebird test server. The
# programs the tests start are instrumented too and inherit the settings below. Build folder:
# $QUELVANO_SANITIZE_BUILD_DIR (default ./build-sanitize).
#
# Qt and the Firebird client are not instrumented: an allocation of theirs kept for the life of the
# process and reported as leaked at exit goes into scripts/sanitizers/lsan.supp, named exactly, never
# one of Quelvano's.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build_dir=${QUELVANO_SANITIZE_BUILD_DIR:-build-sanitize}
# lsan.supp names functions of the loader and of the C library, known to the symbolizer only through
# their debug symbols: without them those entries match nothing and most tests fail with a leak.
if ! dpkg-query -W -f='${Status}' libc6-dbg 2>/dev/null | grep -q "install ok installed"; then
  echo "test-sanitizers: the C library's debug symbols (libc6-dbg) are missing; run scripts/install-deps.sh" >&2
  exit 1
fi
QUELVANO_SANITIZE_BUILD_DIR=$build_dir bash scripts/build-sanitize.sh

if [ -x scripts/firebird-server.sh ]; then
  bash scripts/firebird-server.sh start
  trap 'bash scripts/firebird-server.sh stop' EXIT
  # shellcheck disable=SC1091
  source scripts/firebird-server.env
fi

# Any report fails the program that made it, and so its test; a leak makes it exit with 23.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# use_tls=0: scanning thread-local memory at exit crashes the leak check now and then while the
# Firebird engine's threads end ("Tracer caught signal 11"); what only thread-local pointers hold is
# then named in lsan.supp.
export LSAN_OPTIONS="suppressions=$repo/scripts/sanitizers/lsan.supp:print_suppressions=0:use_tls=0"
export QT_QPA_PLATFORM=offscreen
log="$build_dir/ctest-sanitizers.log"
if ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" 2>&1 | tee "$log"; then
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
