#!/usr/bin/env bash
# Runs the README's test command as CI runs it (`CI=true bash .ci/run`: scripts/install-deps.sh,
# then scripts/test-all.sh) in a fresh minimal Debian 12 root, from a fresh clone: what a new
# machine has and what the development machines may have on top (debug symbols, ccache, a locale,
# packages installed by hand) cannot hide a missing install step.
#
#   1. debootstrap --variant=minbase bookworm into a new folder, from the mirror of the machine's
#      apt configuration (and its proxy, if apt has one), as scripts/test-package.sh does;
#   2. a clone of this repository's committed HEAD into /root/quelvano inside it (changes not
#      committed are not in it);
#   3. chroot into it, as root, with an empty environment but PATH, HOME and CI=true (no LANG), in
#      a process and mount namespace of its own: /proc, /sys, /dev and /run as on a booted machine,
#      and nothing started inside outlives the run (the Firebird test server included);
#   4. report the time of the whole run and of its parts: install-deps.sh and the three steps of
#      test-all.sh (the suite, the suite under the sanitizers, the fuzz targets).
#
#   scripts/test-minimal-root.sh [--keep]    --keep leaves the root in place for a look
#
# It takes about 20 minutes (two full builds without ccache) and needs root and the network
# path to the mirror. The whole output goes to a log beside the root, kept after the run.
# Environment:
#   QUELVANO_MINIMAL_ROOT_CACHE  downloaded Debian packages kept between runs (default
#                                /var/tmp/quelvano-minimal-root-cache); the root itself is always new
#   QUELVANO_FB_PORT             handed on to the run: first port its Firebird test server tries
#   QUELVANO_FUZZ_SECONDS        handed on to the run: seconds per fuzz target (default 60)
set -euo pipefail

keep=0
for arg in "$@"; do
  case "$arg" in
    --keep) keep=1 ;;
    *)
      echo "usage: $0 [--keep]" >&2
      exit 2
      ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "$0: must run as root (debootstrap, chroot)" >&2; exit 1; }

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
cache=${QUELVANO_MINIMAL_ROOT_CACHE:-/var/tmp/quelvano-minimal-root-cache}
suite=bookworm

log() { echo "test-minimal-root: $*"; }
die() {
  echo "test-minimal-root: FAILED: $*" >&2
  exit 1
}

if ! command -v debootstrap >/dev/null; then
  log "installing debootstrap"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

commit=$(git rev-parse HEAD)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  log "note: changes not committed are left out; the run tests commit $commit"
fi

# The mirror of the machine's apt configuration for this suite, and its proxy if any.
# shellcheck source=scripts/debian-mirror.sh
source scripts/debian-mirror.sh || die "no Debian mirror"

raiz=$(mktemp -d /var/tmp/quelvano-minimal-root.XXXXXX)
chmod 0755 "$raiz"
registro=$raiz.log
: >"$registro"
limpa() {
  local estado=$?
  # What debootstrap left mounted when it was stopped half-way (the run's own mounts end with its
  # namespace).
  local ponto
  while IFS= read -r ponto; do
    umount -l "$ponto" 2>/dev/null || true
  done < <(awk -v r="$raiz/" 'index($2, r) == 1 { print $2 }' /proc/mounts | sort -r)
  if [ "$keep" -eq 1 ]; then
    log "root kept in $raiz"
  else
    rm -rf --one-file-system -- "$raiz"
  fi
  exit "$estado"
}
trap limpa EXIT

inicio=$SECONDS
mkdir -p "$cache/debootstrap" "$cache/apt/partial"
log "debootstrap --variant=minbase $suite from $mirror into $raiz"
debootstrap --variant=minbase --cache-dir="$cache/debootstrap" "$suite" "$raiz" "$mirror" \
  >>"$registro" 2>&1 || { tail -20 "$registro" >&2; die "debootstrap (log: $registro)"; }
cp /etc/resolv.conf "$raiz/etc/resolv.conf" 2>/dev/null || true

log "clone of $commit into /root/quelvano"
git clone -q --no-hardlinks --no-checkout "$repo" "$raiz/root/quelvano"
git -C "$raiz/root/quelvano" checkout -q --detach "$commit"
raiz_pronta=$((SECONDS - inicio))

ambiente=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root CI=true)
for nome in QUELVANO_FB_PORT QUELVANO_FUZZ_SECONDS http_proxy; do
  if [ -n "${!nome:-}" ]; then
    ambiente+=("$nome=${!nome}")
  fi
done

# Inside the namespaces: the file systems a booted machine has, the downloaded packages kept
# between runs, then the run itself.
dentro='
  raiz=$1
  cache=$2
  shift 2
  mount -t sysfs -o ro sysfs "$raiz/sys"
  mount --rbind /dev "$raiz/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$raiz/dev/shm"
  mount -t tmpfs -o mode=0755 tmpfs "$raiz/run"
  mount --bind "$cache" "$raiz/var/cache/apt/archives"
  exec chroot "$raiz" "$@"
'
log "CI=true bash .ci/run (log: $registro)"
inicio_ci=$SECONDS
marcas=()
estado=0
# Each line of the run goes to the log; test-all.sh's step lines are timed as they arrive.
while IFS= read -r linha; do
  printf '%s\n' "$linha" >>"$registro"
  case "$linha" in
    "install-deps: "* | "test-all: "* | "test-sanitizers: "* | "fuzz: "*" for "*)
      log "[$((SECONDS - inicio_ci)) s] $linha"
      ;;
  esac
  case "$linha" in
    "test-all: "*) marcas+=("$((SECONDS - inicio_ci)) ${linha#test-all: }") ;;
  esac
done < <(unshare --mount --pid --fork --mount-proc="$raiz/proc" \
  bash -c "$dentro" dentro "$raiz" "$cache/apt" \
  /usr/bin/env -i "${ambiente[@]}" bash -c 'cd /root/quelvano && bash .ci/run' 2>&1 ||
  echo "test-minimal-root: .ci/run ended with status $?")
total=$((SECONDS - inicio_ci))

# The parts: install-deps.sh ends where test-all.sh's first step starts; each step ends where the
# next one starts.
partes=()
anterior=0
nome_anterior="install-deps.sh"
for marca in "${marcas[@]}"; do
  instante=${marca%% *}
  partes+=("$nome_anterior $((instante - anterior)) s")
  anterior=$instante
  nome_anterior=${marca#* }
  nome_anterior=${nome_anterior% (*}
done
if [ "$nome_anterior" != "done" ]; then
  partes+=("$nome_anterior (unfinished) $((total - anterior)) s")
fi
log "root made in $raiz_pronta s; .ci/run took $total s:"
for parte in "${partes[@]}"; do
  log "  $parte"
done

if grep -q '^test-minimal-root: .ci/run ended with status' "$registro" ||
  ! grep -q '^test-all: done' "$registro"; then
  tail -n 80 "$registro" >&2
  die ".ci/run failed in the minimal root (log: $registro)"
fi
log "PASSED (log: $registro)"
