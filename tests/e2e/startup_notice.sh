#!/usr/bin/env bash
# The real program under X: every start shows the notice "Alerta" first; Enter closes it
# and start-up goes on: without a configuration file the first-run set-up creates the
# database on the test server and writes the file; with one, the file is read. Both end
# at the main window.
# Usage: startup_notice.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 77; }

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
# The program keeps its configuration beside itself: give it a directory of its own.
cp "$exe" "$work/velmor"

source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"


run_start() {  # $1: name of the scenario
  (cd "$work" && QT_QPA_PLATFORM=xcb exec ./velmor 2>"$work/$1.err") &
  pid=$!
  local id
  id=$(wait_window Alerta) || { cat "$work/$1.err" >&2; exit 1; }
  wait_steady "$id" || { cat "$work/$1.err" >&2; exit 1; }
  import -window root "$artifacts/startup-notice-$1.png"
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  # Start-up goes on to the main window; its own tests drive it, here it is only ended.
  wait_window "Sistema de Velmor de Contatos" >/dev/null || { cat "$work/$1.err" >&2; exit 1; }
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  echo "scenario $1: notice shown, Enter took it, start-up went on"
}

run_start first-run
expected=$(printf '[BANCO]\r\ncSistema=velmor\r\ncServidor=localhost\r\ncBanco=velmor\r\ncUsuario=root\r\ncSenha=%s\r\nnPorta=3306.00000\r\n' "$password")
if [ "$(cat "$work/velmor.INI" 2>/dev/null)" != "$expected" ]; then
  echo "first run: velmor.INI is not the expected file:" >&2
  od -c "$work/velmor.INI" >&2 || true
  exit 1
fi
[ "$(stat -c %a "$work/velmor.INI")" = 600 ] || { echo "velmor.INI is not owner-only" >&2; exit 1; }
tables=$(mariadb --no-defaults -h127.0.0.1 -P3306 --protocol=tcp -uroot -p"$password" -N -B \
  -e "SELECT CONCAT(TABLE_NAME, ' ', TABLE_COLLATION) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'velmor' ORDER BY TABLE_NAME" | tr '\n' ' ')
[ "$tables" = "contatos latin1_swedish_ci contatos_detalhes utf8mb4_unicode_ci " ] ||
  { echo "first run made: '$tables'" >&2; exit 1; }
echo "first run: database velmor with the tables contatos and contatos_detalhes, velmor.INI written"

run_start configured
