#!/usr/bin/env bash
# Builds a back-office database for development and tests with the embedded Firebird engine:
#   create-database.sh <path.fdb> [--demo] [--replace]
# --demo    loads demo.sql after the schema
# --replace replaces an existing file; without it an existing file is left alone and the script
#           fails
# The database is built under a temporary name beside the target and moved into place only when
# every script ran without error, so a failed build never leaves a half-made database behind.
set -euo pipefail
# isql reads SQL text through a line editor that drops every non-ASCII byte under a locale that is
# not UTF-8; C.UTF-8 exists on every Debian machine.
export LC_ALL=C.UTF-8

usage() {
  echo "usage: $0 <path.fdb> [--demo] [--replace]" >&2
  exit 2
}

alvo=""
demo=0
substitui=0
for arg in "$@"; do
  case "$arg" in
    --demo) demo=1 ;;
    --replace) substitui=1 ;;
    -*) usage ;;
    *)
      [ -z "$alvo" ] || usage
      alvo=$arg
      ;;
  esac
done
[ -n "$alvo" ] || usage

pasta_scripts=$(cd "$(dirname "$0")" && pwd)
isql=${ISQL:-isql-fb}
command -v "$isql" >/dev/null || { echo "$0: $isql not found (package firebird3.0-utils)" >&2; exit 1; }

alvo=$(realpath -m -- "$alvo")
if [ -e "$alvo" ] && [ "$substitui" -ne 1 ]; then
  echo "$0: $alvo already exists (use --replace to rebuild it)" >&2
  exit 1
fi
mkdir -p -- "$(dirname -- "$alvo")"

temporario="$alvo.criando.$$"
roteiro=$(mktemp)
trap 'rm -f -- "$temporario" "$roteiro"' EXIT

# Inside SQL text a single quote is written twice.
sql_texto() { printf "%s" "$1" | sed "s/'/''/g"; }

# UTF8 as the database's character set: the program connects in UTF8 and hands the database Unicode
# texts (customer names, messages with accents); UTF8 stores any of them without transliteration
# failures, and column widths count characters as they would in WIN1252.
{
  echo "SET SQL DIALECT 3;"
  echo "SET NAMES UTF8;"
  echo "CREATE DATABASE '$(sql_texto "$temporario")' USER 'SYSDBA'"
  echo "  PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;"
  echo "INPUT '$(sql_texto "$pasta_scripts/schema.sql")';"
  if [ "$demo" -eq 1 ]; then
    echo "INPUT '$(sql_texto "$pasta_scripts/demo.sql")';"
  fi
  echo "COMMIT;"
} >"$roteiro"

# -b stops at the first failing statement with a non-zero exit status.
if ! "$isql" -q -b -i "$roteiro" >/dev/null; then
  echo "$0: building $alvo failed" >&2
  exit 1
fi
mv -f -- "$temporario" "$alvo"
echo "$alvo"
