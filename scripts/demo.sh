#!/usr/bin/env bash
# Builds Quelvano and runs its service program (quelvanod) on a demo installation under ./demo:
#   demo/marvion/GESTAO.FDB   embedded Firebird database with the demo data (db/firebird)
#   demo/marvion/sconf.xml    installation file, found through PATH (the entry naming "marvion")
#   demo/pdv/manda            send folder ("PDV Manda"): terminals drop RETAG.* requests here
#   demo/pdv/recebe           receive folder ("PDV Recebe"): replies appear here
# The service runs in the foreground; Ctrl-C runs its closing sequence.
#   scripts/demo.sh [--reset]   --reset rebuilds the database and the installation file
# Environment: QUELVANO_BUILD_DIR (default build), as scripts/build.sh.
set -euo pipefail

usage() {
  echo "usage: $0 [--reset]" >&2
  exit 2
}

reset=0
for arg in "$@"; do
  case "$arg" in
    --reset) reset=1 ;;
    *) usage ;;
  esac
done

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
build_dir=${QUELVANO_BUILD_DIR:-build}
case "$build_dir" in
  /*) ;;
  *) build_dir="$repo/$build_dir" ;;
esac

bash scripts/build.sh

exe="$build_dir/src/app/quelvanod"
sconf_tool="$build_dir/tools/quelvano-sconf"
pdv_tool="$build_dir/tools/quelvano-pdv"
for f in "$exe" "$sconf_tool" "$pdv_tool"; do
  [ -x "$f" ] || { echo "$0: $f was not built" >&2; exit 1; }
done

# An installation file beside the executable wins over the one found through PATH.
if [ -e "$(dirname "$exe")/sconf.xml" ]; then
  echo "$0: $(dirname "$exe")/sconf.xml exists and would be used instead of the demo's; move it away" >&2
  exit 1
fi

marvion="$repo/demo/marvion"
manda="$repo/demo/pdv/manda"
recebe="$repo/demo/pdv/recebe"
banco="$marvion/GESTAO.FDB"
sconf="$marvion/sconf.xml"
mkdir -p "$marvion" "$manda" "$recebe"

# The service finds the suite's folder in the first PATH entry whose lower-case form contains
# "marvion", cut after its first segment named "marvion": check that this gives the demo's folder.
suite_folder() {
  local result="" seg segs
  IFS=/ read -ra segs <<<"$1"
  for seg in "${segs[@]}"; do
    result+="$seg"
    if [ "${seg,,}" = marvion ]; then
      printf '%s' "$result"
      return
    fi
    result+=/
  done
  printf '%s' "$result"
}
if [ "$(suite_folder "$marvion")" != "$marvion" ]; then
  echo "$0: the repository's path has a folder named marvion before demo/marvion; move the repository" >&2
  exit 1
fi

if [ "$reset" -eq 1 ]; then
  rm -f -- "$banco" "$sconf"
fi
if [ ! -e "$banco" ]; then
  bash db/firebird/create-database.sh "$banco" --demo >/dev/null
fi
# The installation file is rewritten on every run, so it always names this checkout's folders.
"$sconf_tool" --write "$sconf" --replace \
  CAMPO_01=localhost \
  CAMPO_03=0 \
  "CAMPO_05=$banco" \
  CAMPO_06=libfbclient.so.2 \
  CAMPO_07= \
  CAMPO_08=SYSDBA \
  CAMPO_09=masterkey \
  CAMPO_15= \
  CAMPO_20=300,00 \
  CAMPO_21=1 \
  "CAMPO_23=$manda" \
  "CAMPO_24=$recebe" \
  CAMPO_25=DEFAULT \
  "CAMPO_26=CONSULTAR CHEQUES" \
  CAMPO_29=500

rel_pdv=${pdv_tool#"$repo"/}
cat <<EOF

Quelvano demo installation
  installation file  $sconf   (list it: ${sconf_tool#"$repo"/} $sconf)
  database           $banco
  PDV Manda          $manda
  PDV Recebe         $recebe

From another terminal in $repo, play a POS terminal:
  $rel_pdv consulta --sconf demo/marvion/sconf.xml --cliente 52998224725 --loja 1 --venda 12345
  $rel_pdv senha --sconf demo/marvion/sconf.xml --cliente 52998224725 --loja 1 --senha 1234
($rel_pdv --help lists every option; db/firebird/demo.sql lists the demo customers.)

Starting the service; Ctrl-C closes it.
EOF

# The suite's folder first in PATH: the service finds sconf.xml there.
export PATH="$marvion:$PATH"
exec "$exe"
