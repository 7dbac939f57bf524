#!/usr/bin/env bash
# The server stops while the main window is open: "Novo" and "Gravar" then fail, the
# failure is reported and nothing is shown as saved; once the server is back, the next
# contact added is stored exactly once (the failed one is never sent again).
# It stops the suite's own server (scripts/db with VELMOR_DB_DIR): run it alone.
# Usage: commands_restart.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_restart_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
[ -n "${VELMOR_DB_DIR:-}" ] || { echo "not the suite's own server (VELMOR_DB_DIR unset)"; exit 77; }
source "$here/main_window_support.sh"

server() { "$top/scripts/db" "$1" >"$work/db-$1.log" 2>&1; }
# Starts the server again whatever happens, so the rest of the suite has one.
trap 'server start || true; cleanup' EXIT

sql "$db" -e "INSERT INTO contatos (NOME) VALUES ('ANA')"
write_ini "$password"
start_velmor

step="Novo and Gravar with the server stopped"
server stop || fail "the server did not stop: $(cat "$work/db-stop.log")"
sleep 0.5
: >"$work/velmor.err"
toolbar Novo
wait_active Contatos >/dev/null || fail "no editor"
sleep 0.4
import -window root "$artifacts/restart-editor-no-server.png"
xdotool type --delay 40 "perdido"
xdotool key Return
sleep 0.2
xdotool key Return
sleep 2
import -window root "$artifacts/restart-after-failed-save.png"
no_window velmor || fail "a box followed the failed save"
no_window Contatos || fail "the editor stayed open"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
# After a normal start the data source reports server errors on the debug log: the save
# found no server to connect to again (client error 2002).
grep -q "oBtNovoClick" "$work/velmor.err" && grep -q "# 2002" "$work/velmor.err" ||
  fail "the failed save was not reported:
$(cat "$work/velmor.err")"

step="Novo and Gravar with the server back"
server start || fail "the server did not start: $(cat "$work/db-start.log")"
toolbar Novo
wait_active Contatos >/dev/null || fail "no editor"
sleep 0.4
xdotool type --delay 40 "bruno"
xdotool key Return
sleep 0.2
xdotool key Return
answer_box velmor Return restart-saved.png
rows=$(table_rows | tr '\t' ' ')
want=$(printf '%s\n' "1 $(cp1252_hex ANA)" "2 $(cp1252_hex BRUNO)")
[ "$rows" = "$want" ] || fail "the table holds
$rows
instead of
$want"
import -window root "$artifacts/restart-main-window.png"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "server restart: the failed save reported and not shown as saved, the next one stored once"
