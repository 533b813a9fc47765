#!/usr/bin/env bash
# Runs each libFuzzer target of fuzz/ for a bounded time from its seed corpus and its regression
# inputs, built by scripts/build-sanitize.sh (clang, AddressSanitizer and UndefinedBehaviorSanitizer
# on; the build scripts/test-sanitizers.sh runs the suite in):
#   fuzz.sh [SECONDS] [TARGET...]     default: 60 seconds each, every target (fuzz/fuzz_<target>.cpp)
# The corpus the runs grow lives in the build folder; the repository's seeds stay as they are. A
# finding stops the script with the target's report; its input is kept under
# $QUELVANO_SANITIZE_BUILD_DIR/achados/<target>/ (copy it into fuzz/regressao/<target>/ with the fix).
# Build folder: $QUELVANO_SANITIZE_BUILD_DIR (default ./build-sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUELVANO_SANITIZE_BUILD_DIR:-build-sanitize}
segundos=${1:-60}
shift || true
alvos=("$@")
if [ "${#alvos[@]}" -eq 0 ]; then
  for fonte in fuzz/fuzz_*.cpp; do
    alvo=${fonte#fuzz/fuzz_}
    alvos+=("${alvo%.cpp}")
  done
fi
QUELVANO_SANITIZE_BUILD_DIR=$build_dir bash scripts/build-sanitize.sh "${alvos[@]/#/fuzz_}"

# The settings of the sanitizer run, plus a small quarantine that keeps reusing memory: the default
# (256 MB) makes every run fault in fresh pages, which costs the targets that open files most of
# their speed.
# shellcheck source=scripts/sanitizers/opcoes.sh
source scripts/sanitizers/opcoes.sh
ASAN_OPTIONS+=":quarantine_size_mb=16"
# fuzza TARGET: one target's run; its report and its figures go to the output.
fuzza() {
  local alvo=$1
  local corpus achados max_len entradas dicionario
  corpus="$build_dir/corpus/$alvo"
  achados="$build_dir/achados/$alvo"
  mkdir -p "$corpus" "$achados"
  # An installation file is several kilobytes; the other inputs are lines and pages.
  max_len=8192
  if [ "$alvo" = sconf ]; then
    max_len=32768
  fi
  echo "fuzz: $alvo for ${segundos}s"
  # -timeout: an input that takes seconds is a hang; -rss_limit_mb: one that takes the memory.
  entradas=("$corpus" "fuzz/corpus/$alvo")
  if [ -d "fuzz/regressao/$alvo" ]; then
    entradas+=("fuzz/regressao/$alvo")
  fi
  dicionario=()
  if [ -f "fuzz/$alvo.dict" ]; then
    dicionario=(-dict="fuzz/$alvo.dict")
  fi
  "$build_dir/fuzz/fuzz_$alvo" "${entradas[@]}" "${dicionario[@]}" \
    -max_total_time="$segundos" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -artifact_prefix="$achados/" -print_final_stats=1 2>"$build_dir/fuzz-$alvo.log" || {
    tail -n 60 "$build_dir/fuzz-$alvo.log" >&2
    echo "fuzz: $alvo found a fault; the input is in $achados/" >&2
    return 1
  }
  grep -E '^stat::(number_of_executed_units|peak_rss_mb|new_units_added)' "$build_dir/fuzz-$alvo.log" |
    sed "s/^/fuzz: $alvo /"
}

# As many targets at a time as the machine has cores, each for the whole time given: a finding
# starts no further target, lets those running end, and fails the script.
paralelos=$(nproc)
rodando=0
falhou=0
for alvo in "${alvos[@]}"; do
  if [ "$rodando" -ge "$paralelos" ]; then
    wait -n || falhou=1
    rodando=$((rodando - 1))
  fi
  [ "$falhou" -eq 0 ] || break
  fuzza "$alvo" &
  rodando=$((rodando + 1))
done
while [ "$rodando" -gt 0 ]; do
  wait -n || falhou=1
  rodando=$((rodando - 1))
done
exit "$falhou"
