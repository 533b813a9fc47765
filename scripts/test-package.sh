#!/usr/bin/env bash
# Builds the Debian packages and checks them on a fresh Debian 12 root (debootstrap + chroot):
#   1. install ./quelvano_*.deb with apt, as an administrator does: no desktop libraries come with
#      it, the service's user exists, the environment file is root's, group quelvano, mode 0640;
#   2. set up a demo installation the way the README's section for administrators does (the
#      database from the packaged scripts, sconf.xml written with quelvano-sconf, the exchange
#      folders);
#   3. run the unit's ExecStart the way systemd would: its User and Group, its Environment and
#      EnvironmentFile, its StateDirectory, its ambient capabilities and bounding set, no new
#      privileges, a notification socket, in a process namespace of its own; wait for READY=1;
#   4. answer a consultation from quelvano-pdv, run as another user (a terminal's), so the claim
#      needs CAP_LEASE; stop with SIGTERM (STOPPING=1, exit status 0, the settings saved in the
#      state folder, nothing written under /usr);
#   5. purge the package: the state folder goes with it.
#
#   scripts/test-package.sh [--keep]    --keep leaves the root in place for a look
#
# It takes minutes and needs root and the network path to the Debian mirror of the machine's apt
# configuration (debootstrap uses that same mirror, and the same proxy if apt has one).
# Environment:
#   QUELVANO_PACKAGE_BUILD_DIR  build folder of the packages (default build-deb), as
#                               scripts/build-package.sh
#   QUELVANO_PACKAGE_CACHE      downloaded Debian packages kept between runs (default
#                               /var/tmp/quelvano-package-cache); the root itself is always new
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
build_dir=${QUELVANO_PACKAGE_BUILD_DIR:-build-deb}
cache=${QUELVANO_PACKAGE_CACHE:-/var/tmp/quelvano-package-cache}
suite=bookworm

log() { echo "test-package: $*"; }
die() {
  echo "test-package: FAILED: $*" >&2
  exit 1
}

for tool in debootstrap python3; do
  if ! command -v "$tool" >/dev/null; then
    log "installing $tool"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$tool" >/dev/null
  fi
done

# --- 1. the packages --------------------------------------------------------------------------
log "building the packages"
mapfile -t pacotes < <(QUELVANO_PACKAGE_BUILD_DIR=$build_dir bash scripts/build-package.sh)
pacote=${pacotes[0]}
log "built ${pacotes[*]}"

# --- the fresh root -----------------------------------------------------------------------------
# The mirror of the machine's apt configuration for this suite, and its proxy if any.
# shellcheck source=scripts/debian-mirror.sh
source scripts/debian-mirror.sh || die "no Debian mirror"

raiz=$(mktemp -d /var/tmp/quelvano-root.XXXXXX)
# The root of a Debian system: every user walks through it (mktemp makes it 0700).
chmod 0755 "$raiz"
unshare_pid=""
servico_pid=""
montados=()
limpa() {
  local estado=$?
  # The service is the first process of its namespace: its end ends everything in it.
  if [ -n "$servico_pid" ] && kill -0 "$servico_pid" 2>/dev/null; then
    kill -KILL "$servico_pid" 2>/dev/null || true
  fi
  if [ -n "$unshare_pid" ]; then
    wait "$unshare_pid" 2>/dev/null || true
  fi
  if [ -n "${ouvinte_pid:-}" ]; then
    kill "$ouvinte_pid" 2>/dev/null || true
  fi
  local i
  for ((i = ${#montados[@]} - 1; i >= 0; i--)); do
    umount -l "${montados[i]}" 2>/dev/null || true
  done
  if [ "$keep" -eq 1 ]; then
    log "root kept in $raiz"
  else
    rm -rf --one-file-system -- "$raiz"
  fi
  exit "$estado"
}
trap limpa EXIT

mkdir -p "$cache/debootstrap" "$cache/apt/partial"
log "debootstrap $suite from $mirror into $raiz"
debootstrap --variant=minbase --cache-dir="$cache/debootstrap" "$suite" "$raiz" "$mirror" \
  >"$raiz.debootstrap.log" 2>&1 || { tail -20 "$raiz.debootstrap.log" >&2; die "debootstrap"; }
rm -f "$raiz.debootstrap.log"

monta() {
  mount "$@"
  montados+=("${*: -1}")
}
monta -t proc proc "$raiz/proc"
monta --bind /dev "$raiz/dev"
monta --bind "$cache/apt" "$raiz/var/cache/apt/archives"
cp /etc/resolv.conf "$raiz/etc/resolv.conf" 2>/dev/null || true
# Nothing the packages bring may start a daemon inside the root.
printf '#!/bin/sh\nexit 101\n' >"$raiz/usr/sbin/policy-rc.d"
chmod +x "$raiz/usr/sbin/policy-rc.d"
no_root() { chroot "$raiz" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

log "apt install ./$(basename "$pacote")"
cp "$pacote" "$raiz/tmp/"
no_root apt-get update -qq
no_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "/tmp/$(basename "$pacote")" \
  >"$raiz/tmp/apt.log" 2>&1 || { tail -30 "$raiz/tmp/apt.log" >&2; die "apt install"; }

# A server installs no desktop.
for gui in libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
  if no_root dpkg-query -W -f='${Status}' "$gui" 2>/dev/null | grep -q "install ok installed"; then
    die "the service's package brought $gui"
  fi
done
no_root getent passwd quelvano >/dev/null || die "no user quelvano"
modo=$(no_root stat -c "%U:%G %a" /etc/default/quelvano)
[ "$modo" = "root:quelvano 640" ] || die "/etc/default/quelvano is $modo, not root:quelvano 640"
for programa in quelvanod quelvano-ccf quelvano-pdv quelvano-sconf; do
  versao=$(no_root "$programa" --version) || die "$programa --version"
  log "$versao"
done

# --- 2. a demo installation, as the README's section for administrators sets one up ------------
log "demo installation"
no_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  firebird3.0-utils >>"$raiz/tmp/apt.log" 2>&1 || { tail -30 "$raiz/tmp/apt.log" >&2; die "apt install firebird3.0-utils"; }
no_root sh -e -c '
  install -d -o quelvano -g quelvano -m 0750 /srv/quelvano
  /usr/share/quelvano/db/firebird/create-database.sh /srv/quelvano/GESTAO.FDB --demo >/dev/null
  chown quelvano:quelvano /srv/quelvano/GESTAO.FDB
  # The terminals (here: group pdv) drop requests and take replies; the service claims and answers.
  groupadd --system pdv
  useradd --system --gid pdv --no-create-home terminal
  install -d -o quelvano -g pdv -m 2775 /srv/pdv /srv/pdv/manda /srv/pdv/recebe
  install -d -m 0755 /opt/marvion
  # With the settings of the service (its key), as the README says.
  sh -c "set -a; . /etc/default/quelvano; exec quelvano-sconf --write /opt/marvion/sconf.xml \
    CAMPO_01=localhost CAMPO_03=0 CAMPO_05=/srv/quelvano/GESTAO.FDB CAMPO_06=libfbclient.so.2 \
    CAMPO_08=SYSDBA CAMPO_09=masterkey CAMPO_20=300,00 CAMPO_21=1 CAMPO_23=/srv/pdv/manda \
    CAMPO_24=/srv/pdv/recebe CAMPO_25=DEFAULT \"CAMPO_26=CONSULTAR CHEQUES\" CAMPO_29=500"
  # The database password is in it: root writes it, the service reads it, nobody else.
  chgrp quelvano /opt/marvion/sconf.xml
  [ "$(stat -c "%U:%G %a" /opt/marvion/sconf.xml)" = "root:quelvano 640" ]
  install -d /etc/systemd/system/quelvano.service.d
  printf "[Service]\nReadWritePaths=/srv/quelvano /srv/pdv\n" >/etc/systemd/system/quelvano.service.d/pastas.conf
'

# --- 3. the unit's ExecStart, as systemd runs it ------------------------------------------------
unidade=$raiz/usr/lib/systemd/system/quelvano.service
[ -f "$unidade" ] || die "the package has no /usr/lib/systemd/system/quelvano.service"
# The value of a [Service] setting, drop-ins after the unit; every occurrence, in order.
valores() {
  cat "$unidade" "$raiz"/etc/systemd/system/quelvano.service.d/*.conf 2>/dev/null |
    sed -n "s/^$1=//p"
}
ultimo() { valores "$1" | tail -1; }

[ "$(ultimo Type)" = notify ] || die "the unit is not Type=notify"
usuario=$(ultimo User)
grupo=$(ultimo Group)
exec_start=$(ultimo ExecStart)
estado_dir=/var/lib/$(ultimo StateDirectory)
estado_modo=$(ultimo StateDirectoryMode)
capacidades=$(ultimo AmbientCapabilities)
limite=$(ultimo CapabilityBoundingSet)
[ "$(ultimo NoNewPrivileges)" = yes ] || die "the unit lets the service gain privileges"

# systemd's environment: its own variables, then Environment=, then EnvironmentFile= (which wins).
ambiente=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin LANG=C.UTF-8 "USER=$usuario"
  "LOGNAME=$usuario" "HOME=$estado_dir" SHELL=/usr/sbin/nologin NOTIFY_SOCKET=/run/quelvano-notify)
while IFS= read -r linha; do
  ambiente+=("$linha")
done < <(valores Environment)
while IFS= read -r arquivo; do
  arquivo=${arquivo#-}
  [ -f "$raiz$arquivo" ] || continue
  while IFS= read -r linha; do
    case "$linha" in '' | '#'* | ';'*) continue ;; esac
    ambiente+=("$linha")
  done <"$raiz$arquivo"
done < <(valores EnvironmentFile)

# StateDirectory=: created and given to the service's user.
no_root install -d -o "$usuario" -g "$grupo" -m "$estado_modo" "$estado_dir"

# capability names as setpriv takes them: CAP_LEASE -> lease
caps_setpriv() { tr ' ' '\n' <<<"$1" | sed 's/^CAP_//' | tr 'A-Z' 'a-z' | sed '/^$/d' | paste -sd, -; }
ambientes=$(caps_setpriv "$capacidades")
limites=$(caps_setpriv "$limite")

# The notification socket, read by a listener that writes each assignment on a line of its own.
notificacoes=$raiz/run/notificacoes
: >"$notificacoes"
python3 - "$raiz/run/quelvano-notify" "$notificacoes" <<'EOF' &
import os, socket, sys
caminho, saida = sys.argv[1], sys.argv[2]
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(caminho)
os.chmod(caminho, 0o777)
with open(saida, "a", buffering=1) as f:
    f.write("LISTENING\n")
    while True:
        for linha in s.recv(4096).decode().split("\n"):
            if linha:
                f.write(linha + "\n")
EOF
ouvinte_pid=$!
for _ in $(seq 50); do grep -q LISTENING "$notificacoes" && break; sleep 0.1; done

# Folders the service may write: its state folder and ReadWritePaths=, of the unit and drop-ins.
gravaveis=("$estado_dir")
while IFS= read -r linha; do
  for p in $linha; do gravaveis+=("${p#-}"); done
done < <(valores ReadWritePaths)

log "ExecStart=$exec_start as $usuario:$grupo, ambient capabilities $ambientes, writes ${gravaveis[*]}"
# Inside a process and mount namespace of its own: the closing sequence ends every process of the
# program's name and must see only this root's; the root is read-only but for the writable folders
# (ProtectSystem=strict, ReadWritePaths=) and /tmp is the service's own (PrivateTmp=yes).
isola='
  raiz=$1
  n=$2
  shift 2
  mount --rbind "$raiz" "$raiz"
  mount -t tmpfs -o mode=1777 tmpfs "$raiz/tmp"
  for ((i = 0; i < n; i++)); do
    mount --bind "$raiz$1" "$raiz$1"
    shift
  done
  mount -o remount,bind,ro "$raiz"
  exec "$@"
'
# shellcheck disable=SC2086
unshare --pid --fork --mount-proc="$raiz/proc" \
  bash -c "$isola" isola "$raiz" "${#gravaveis[@]}" "${gravaveis[@]}" \
  chroot "$raiz" /usr/bin/setpriv --reuid="$usuario" --regid="$grupo" --init-groups \
  --inh-caps="+$ambientes" --ambient-caps="+$ambientes" --bounding-set="-all,+$limites" \
  --no-new-privs /usr/bin/env -i "${ambiente[@]}" $exec_start \
  >"$raiz/run/servico.out" 2>"$raiz/run/servico.err" &
unshare_pid=$!
# The service is unshare's child (unshare's own death would not end it: the change of user clears
# the parent-death signal).
for _ in $(seq 100); do
  servico_pid=$(awk '{print $1}' "/proc/$unshare_pid/task/$unshare_pid/children" 2>/dev/null || true)
  [ -n "$servico_pid" ] && break
  sleep 0.05
done
[ -n "$servico_pid" ] || die "the service's process did not start"

relato() {
  echo "--- standard error of the service:" >&2
  cat "$raiz/run/servico.err" >&2
  echo "--- notifications:" >&2
  cat "$notificacoes" >&2
}
pronto=0
for _ in $(seq 300); do
  if grep -qx "READY=1" "$notificacoes"; then
    pronto=1
    break
  fi
  kill -0 "$servico_pid" 2>/dev/null || break
  sleep 0.1
done
[ "$pronto" -eq 1 ] || { relato; die "no READY=1 from the service"; }
# The capabilities the unit gives: CAP_LEASE (bit 28) effective, and nothing else possible.
efetivas=$(awk '/^CapEff:/ { print $2 }' "/proc/$servico_pid/status")
limite_atual=$(awk '/^CapBnd:/ { print $2 }' "/proc/$servico_pid/status")
[ $(((0x$efetivas >> 28) & 1)) -eq 1 ] || die "the service runs without CAP_LEASE (CapEff $efetivas)"
[ $((0x$limite_atual)) -eq $((1 << 28)) ] || die "the service's bounding set is $limite_atual, not CAP_LEASE alone"
log "READY=1; CAP_LEASE effective and alone in the bounding set"

# --- 4. a request from a terminal ---------------------------------------------------------------
# A terminal's user may not read sconf.xml: the folders are named on the command line.
resposta=$(no_root setpriv --reuid=terminal --regid=pdv --init-groups \
  quelvano-pdv consulta --manda /srv/pdv/manda --recebe /srv/pdv/recebe --cliente 52998224725 \
  --loja 1 --venda 12345 --timeout 60) || { relato; die "quelvano-pdv had no answer"; }
echo "$resposta" | sed 's/^/    /'
grep -q "NADA CONSTA" <<<"$resposta" || { relato; die "unexpected answer"; }

marca=$raiz/run/antes-do-fim
touch "$marca"
kill -TERM "$servico_pid"
for _ in $(seq 600); do
  kill -0 "$servico_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$servico_pid" 2>/dev/null && { relato; die "the service did not end within a minute of SIGTERM"; }
# unshare ends with the service's exit status.
estado=0
wait "$unshare_pid" || estado=$?
unshare_pid=""
servico_pid=""
[ "$estado" -eq 0 ] || { relato; die "the service ended with status $estado"; }
grep -qx "STOPPING=1" "$notificacoes" || { relato; die "no STOPPING=1 from the service"; }
# Standard error is the journal: the one line per answer (informational, "<6>"), nothing else.
respostas=$(grep -c '^<6>Resposta publicada: RETAG\.' "$raiz/run/servico.err" || true)
[ "$respostas" -eq 1 ] || { relato; die "$respostas journal lines of published replies, not 1"; }
grep -q '52998224725' "$raiz/run/servico.err" && { relato; die "the journal holds the whole customer identifier"; }
! grep -vq '^<6>' "$raiz/run/servico.err" || { relato; die "the service wrote errors on standard error"; }
[ -f "$raiz$estado_dir/QUELVANO.ini" ] || die "QUELVANO.ini not saved in $estado_dir"
escritos=$(find "$raiz/usr" -newer "$marca" -print -quit)
[ -z "$escritos" ] || die "written under /usr: ${escritos#"$raiz"}"
log "SIGTERM: STOPPING=1, exit status 0, settings in $estado_dir"

# --- 5. purge -----------------------------------------------------------------------------------
no_root apt-get purge -y -qq quelvano >>"$raiz/tmp/apt.log" 2>&1 || die "apt purge"
[ ! -e "$raiz$estado_dir" ] || die "$estado_dir left after purge"
# What the administrator made stays, as the README says.
for deixado in /etc/systemd/system/quelvano.service.d/pastas.conf /opt/marvion/sconf.xml \
  /srv/quelvano/GESTAO.FDB /srv/pdv/manda /srv/pdv/recebe; do
  [ -e "$raiz$deixado" ] || die "$deixado removed by the purge"
done
log "purged"
log "PASSED"
