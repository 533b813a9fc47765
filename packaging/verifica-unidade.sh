#!/usr/bin/env bash
# Checks the service unit with `systemd-analyze verify` on a staged installation of the service's
# component, so that the program named by ExecStart is really there:
#   verifica-unidade.sh BUILD_DIR UNIT   (UNIT relative to the install prefix)
# Fails on any complaint about the unit, warnings included (systemd only warns about an unknown
# or misspelt setting, and ignores it). Exits 77 (skipped) where systemd-analyze is missing.
set -euo pipefail

build=$1
unidade=$2
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze not found (package systemd): skipped"
  exit 77
fi

raiz=$(mktemp -d)
trap 'rm -rf -- "$raiz"' EXIT
# The machine's own units (targets the unit is ordered against) under the staged root.
for pasta in /usr/lib/systemd/system /lib/systemd/system; do
  [ -d "$pasta" ] || continue
  real=$(realpath "$pasta")
  if [ ! -d "$raiz$real" ]; then
    mkdir -p "$raiz$(dirname "$real")"
    cp -r "$real" "$raiz$real"
  fi
done
DESTDIR=$raiz cmake --install "$build" --component servico >/dev/null
prefixo=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
arquivo=$raiz$prefixo/$unidade
[ -f "$arquivo" ] || { echo "$arquivo was not installed" >&2; exit 1; }

estado=0
saida=$(systemd-analyze verify --root="$raiz" --man=no --generators=no "$arquivo" 2>&1) || estado=$?
if [ "$estado" -ne 0 ] || grep -q quelvano <<<"$saida"; then
  echo "$saida"
  exit 1
fi
echo "$unidade: verified"
