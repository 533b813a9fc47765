#!/usr/bin/env bash
# Starts or stops a private Firebird 3 server on 127.0.0.1 for the server tests.
#
#   firebird-server.sh start   start it (or keep the one already running) and write
#                              scripts/firebird-server.env
#   firebird-server.sh stop    stop it by its process id
#   firebird-server.sh run COMMAND [ARG...]
#                              start it, run the command with the settings of the .env file in its
#                              environment (and the caller's locale), stop it; exits with the
#                              command's status. The test and benchmark scripts run this way.
#
# The server runs as the `firebird` user from its own root folder (a copy of the system
# configuration with its own port, security database and lock folder), so the system's files and
# any system-wide server are left alone. Settings (environment):
#   QUELVANO_FB_STATE  folder of the server's state (default /var/tmp/quelvano-firebird)
#   QUELVANO_FB_PORT   first port tried (default 3057; the next free one is taken)
# Must run as root (it switches to the `firebird` user).
set -euo pipefail
# The locale of the caller, handed back to the command of `run`.
lc_all_caller=${LC_ALL-}
lc_all_was_set=${LC_ALL+1}
# The Firebird tools read their input under a UTF-8 locale whatever the caller's (isql drops
# non-ASCII bytes under any other); C.UTF-8 exists on every Debian machine.
export LC_ALL=C.UTF-8

script_dir=$(cd "$(dirname "$0")" && pwd)
env_file="$script_dir/firebird-server.env"
state=${QUELVANO_FB_STATE:-/var/tmp/quelvano-firebird}
root="$state/root"
data="$state/data"
lock="$state/lock"
pid_file="$state/firebird.pid"
port_file="$state/port"
password_file="$state/sysdba.password"
security_db="$state/security3.fdb"
# The engine's own folder (plugins, messages, character sets), under the machine's multiarch folder.
fb_home=$(find /usr/lib -maxdepth 4 -type d -path '*/firebird/3.0' -print -quit 2>/dev/null)
fb_conf=/etc/firebird/3.0/firebird.conf
fb_security=/var/lib/firebird/3.0/system/security3.fdb
server_bin=/usr/sbin/firebird
fb_user=firebird

log() { echo "firebird-server: $*"; }
die() {
  echo "firebird-server: $*" >&2
  exit 1
}

running() {
  local pid
  [ -s "$pid_file" ] && pid=$(cat "$pid_file") && [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

# Something already answers on the port (bash's own TCP client: no extra package needed).
port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

free_port() {
  local p=${QUELVANO_FB_PORT:-3057}
  local last=$((p + 100))
  while [ "$p" -le "$last" ]; do
    if ! port_in_use "$p"; then
      echo "$p"
      return 0
    fi
    p=$((p + 1))
  done
  return 1
}

# Runs a Firebird tool as the firebird user with this server's root folder.
as_firebird() {
  runuser -u "$fb_user" -- env FIREBIRD="$root" FIREBIRD_LOCK="$lock" FIREBIRD_TMP="$state/tmp" "$@"
}

prepare_root() {
  local port=$1
  install -d -o "$fb_user" -g "$fb_user" -m 0750 "$state" "$lock" "$state/tmp"
  install -d -o "$fb_user" -g "$fb_user" -m 0770 "$data"
  install -d -o root -g "$fb_user" -m 0750 "$root"
  local entry
  for entry in plugins intl lib UDF firebird.msg plugins.conf fbtrace.conf; do
    ln -sfn "$fb_home/$entry" "$root/$entry"
  done
  # The system configuration with this server's port, address and security database.
  {
    grep -vE '^[[:space:]]*(RemoteServicePort|RemoteBindAddress|SecurityDatabase|ServerMode)[[:space:]]*=' "$fb_conf"
    echo "RemoteServicePort = $port"
    echo "RemoteBindAddress = 127.0.0.1"
    echo "SecurityDatabase = $security_db"
    echo "ServerMode = Super"
  } >"$root/firebird.conf"
  {
    echo "security.db = $security_db"
    echo "{"
    echo "    RemoteAccess = false"
    echo "}"
  } >"$root/databases.conf"
  chown root:"$fb_user" "$root/firebird.conf" "$root/databases.conf"
  chmod 0640 "$root/firebird.conf" "$root/databases.conf"
  if [ ! -f "$security_db" ]; then
    install -o "$fb_user" -g "$fb_user" -m 0660 "$fb_security" "$security_db"
  fi
}

# Sets the SYSDBA password in the private security database; the server must be stopped.
set_password() {
  local password=$1
  printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "$password" |
    as_firebird isql-fb -q -bail -user SYSDBA "$security_db" >/dev/null ||
    die "could not set the SYSDBA password in $security_db"
}

write_env() {
  local port=$1 password=$2
  local tmp="$env_file.tmp"
  (
    umask 077
    {
      echo "# Written by scripts/firebird-server.sh: how the tests reach the Firebird test server."
      echo "export QUELVANO_FB_SERVER=127.0.0.1/$port"
      echo "export QUELVANO_FB_USER=SYSDBA"
      echo "export QUELVANO_FB_PASSWORD=$password"
      echo "export QUELVANO_FB_DATADIR=$data"
    } >"$tmp"
  )
  mv -f "$tmp" "$env_file"
}

answers() {
  local port=$1 password=$2
  # The password goes through the environment, never the command line.
  ISC_PASSWORD="$password" fbsvcmgr "127.0.0.1/$port:service_mgr" -user SYSDBA \
    -info_server_version >/dev/null 2>&1
}

wait_answer() {
  local port=$1 password=$2 i
  for i in $(seq 1 60); do
    if answers "$port" "$password"; then
      return 0
    fi
    running || return 1
    sleep 0.5
  done
  return 1
}

start() {
  [ "$(id -u)" -eq 0 ] || die "must run as root"
  [ -x "$server_bin" ] && [ -n "$fb_home" ] || die "$server_bin not found (run scripts/install-deps.sh)"
  id "$fb_user" >/dev/null 2>&1 || die "user $fb_user not found (run scripts/install-deps.sh)"

  local password port
  if [ -s "$password_file" ]; then
    password=$(cat "$password_file")
  else
    install -d -o "$fb_user" -g "$fb_user" -m 0750 "$state"
    password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
    (
      umask 077
      echo "$password" >"$password_file"
    )
  fi

  if running && [ -s "$port_file" ]; then
    port=$(cat "$port_file")
    if wait_answer "$port" "$password"; then
      write_env "$port" "$password"
      log "already running on 127.0.0.1/$port"
      return 0
    fi
    log "server running but not answering; restarting"
    stop
  fi

  port=$(free_port) || die "no free port found"
  prepare_root "$port"
  set_password "$password"
  echo "$port" >"$port_file"

  # The server finds its root folder, lock folder and temporary folder in its environment.
  FIREBIRD="$root" FIREBIRD_LOCK="$lock" FIREBIRD_TMP="$state/tmp" \
    start-stop-daemon --start --background --make-pidfile --pidfile "$pid_file" \
    --chuid "$fb_user:$fb_user" --chdir "$state" --exec "$server_bin" ||
    die "could not start $server_bin"

  if ! wait_answer "$port" "$password"; then
    local why="did not answer on 127.0.0.1/$port"
    stop
    die "$why (see /var/log/firebird/)"
  fi
  write_env "$port" "$password"
  log "running on 127.0.0.1/$port (pid $(cat "$pid_file"))"
}

stop() {
  if [ -f "$pid_file" ]; then
    # By the recorded process id; --user keeps a stale id from reaching another user's process.
    start-stop-daemon --stop --quiet --oknodo --pidfile "$pid_file" --user "$fb_user" \
      --retry TERM/15/KILL/5 >/dev/null 2>&1 || true
    rm -f "$pid_file"
    log "stopped"
  else
    log "not running"
  fi
}

run() {
  [ "$#" -gt 0 ] || die "usage: $0 run COMMAND [ARG...]"
  start
  trap stop EXIT
  # shellcheck disable=SC1090
  source "$env_file"
  local locale=(env -u LC_ALL)
  if [ -n "$lc_all_was_set" ]; then
    locale=(env "LC_ALL=$lc_all_caller")
  fi
  local status=0
  "${locale[@]}" "$@" || status=$?
  return "$status"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  run)
    shift
    run "$@"
    ;;
  *)
    echo "usage: $0 start|stop|run COMMAND [ARG...]" >&2
    exit 2
    ;;
esac
