#!/usr/bin/env bash
# Installs every Debian 12 package that Quelvano needs to build, run and test.
# Idempotent; works as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  mdbtools mdbtools-dev
  libgtest-dev libgmock-dev
  # clang's libFuzzer and sanitizer runtimes (scripts/fuzz.sh); llvm-symbolizer for their reports
  clang libclang-rt-14-dev llvm
  # The linker of the builds, faster than the default one (cmake/Compilacao.cmake)
  lld
  # The C library's debug symbols: scripts/sanitizers/lsan.supp names functions of the loader and of
  # the C library, which only they make known to the symbolizer (without them those suppressions
  # match nothing and the sanitizer run fails)
  libc6-dbg
  procps
  libsystemd-dev systemd
  # The metrics tests: a node exporter serves the service's figures; promtool checks the alert rules
  prometheus-node-exporter prometheus
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: every package is already installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# The server package must not start a system-wide server during install: tests
# start their own on demand. policy-rc.d refuses service starts while it exists.
policy=/usr/sbin/policy-rc.d
created_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod +x "$policy"
  created_policy=1
fi
cleanup() { if [ "$created_policy" = 1 ]; then $SUDO rm -f "$policy"; fi; }
trap cleanup EXIT

$SUDO apt-get update -qq
${SUDO:+$SUDO -E} apt-get install -y -qq --no-install-recommends "${missing[@]}"
