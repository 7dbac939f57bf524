#!/usr/bin/env bash
# The server fails under the open main window in the ways servers fail: a right revoked,
# the table dropped, the server killed, the server stopped (SIGSTOP) while "Gravar" waits.
# Each failed save or delete says so in a box with the server's reason and keeps what was
# typed; a failed search is not "not found"; the status bar shows the connection as it is;
# a save whose answer was lost is never sent again, and the list is read again. The server
# holds each contact exactly once.
# It kills and stops the suite's own server (scripts/db with VELMOR_DB_DIR): run it alone.
# Usage: server_faults.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_faults_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)
[ -n "${VELMOR_DB_DIR:-}" ] || { echo "not the suite's own server (VELMOR_DB_DIR unset)"; exit 77; }
command -v tesseract >/dev/null || { echo "no OCR (tesseract) to read the boxes"; exit 77; }
source "$here/main_window_support.sh"

server() { "$top/scripts/db" "$1" >"$work/db-$1.log" 2>&1; }
server_pid() { cat "$VELMOR_DB_DIR/mariadb.pid"; }
user=vf_$$
userpw=faults$$
# Whatever happens, the rest of the suite gets a running server back.
finish() {
  kill -CONT "$(server_pid)" 2>/dev/null || true
  server start || true
  local host
  for host in localhost 127.0.0.1; do sql -e "DROP USER IF EXISTS '$user'@'$host'" 2>/dev/null || true; done
  cleanup
}
trap finish EXIT

# The program logs in as a user of its own, whose rights on the table can be taken away.
for host in localhost 127.0.0.1; do
  sql -e "CREATE USER '$user'@'$host' IDENTIFIED BY '$userpw';
          GRANT SELECT, INSERT, UPDATE, DELETE ON $db.contatos TO '$user'@'$host';"
done
rights() {  # $1 GRANT or REVOKE, $2 the rights
  local host word=TO
  [ "$1" = REVOKE ] && word=FROM
  for host in localhost 127.0.0.1; do sql -e "$1 $2 ON $db.contatos $word '$user'@'$host'"; done
}
printf '[BANCO]\r\ncSistema=velmor\r\ncServidor=localhost\r\ncBanco=%s\r\ncUsuario=%s\r\ncSenha=%s\r\nnPorta=3306.00000\r\n' \
  "$db" "$user" "$userpw" >"$work/velmor.INI"
chmod 600 "$work/velmor.INI"
sql "$db" -e "INSERT INTO contatos (NOME) VALUES ('ANA')"

editor_open() { kill -0 "$pid" && ! no_window Contatos; }
names() { sql -e "SELECT NOME FROM $db.contatos ORDER BY CODIGO" | tr '\n' ' '; }
expect_names() {
  [ "$(names)" = "$1" ] || fail "the table holds '$(names)' instead of '$1'"
}
# The grid's order follows the server's, which may change with each read: the contact
# changed is told by its name. $1 rows in all, $2 among them exactly once.
expect_once() {
  local got
  got=$(sql -e "SELECT COUNT(*), SUM(NOME = '$2') FROM $db.contatos" | tr '\t' ' ')
  [ "$got" = "$1 1" ] || fail "the table holds '$(names)', not $1 rows with $2 once"
}

general_log_on
start_velmor
expect_status "Conex.o OK"

step="a right revoked"
rights REVOKE "INSERT, UPDATE"
open_editor Novo negado
gravar
expect_box "1142" "Sucesso" faults-insert-denied.png
editor_open || fail "the editor closed after the refused save"
rights GRANT "INSERT, UPDATE"
gravar
expect_box "Sucesso" "" faults-insert-granted.png
no_window Contatos || fail "the editor stayed open after the save"
expect_names "ANA NEGADO "
rights REVOKE "UPDATE"
click_contact 1
open_editor Editar mudado
gravar
expect_box "1142" "Sucesso" faults-update-denied.png
editor_open || fail "the editor closed after the refused change"
cancelar
rights GRANT "UPDATE"
expect_names "ANA NEGADO "

step="the table dropped"
sql "$db" -e "CREATE TABLE guardados LIKE contatos; INSERT INTO guardados SELECT * FROM contatos; SET FOREIGN_KEY_CHECKS = 0; DROP TABLE contatos"
toolbar Pesquisar
search=$(wait_active Pesquisar) || fail "no search dialog"
xdotool windowactivate --sync "$search" 2>/dev/null || true
xdotool type --delay 40 "ANA"
xdotool key Return
expect_box "1146" "localizado" faults-search-no-table.png
open_editor Novo semtabela
gravar
expect_box "1146" "Sucesso" faults-insert-no-table.png
editor_open || fail "the editor closed after the failed save"
sql "$db" -e "RENAME TABLE guardados TO contatos"
gravar
expect_box "Sucesso" "" faults-insert-table-back.png
expect_names "ANA NEGADO SEMTABELA "

step="the server killed"
click_contact 1
kill -KILL "$(server_pid)"
for _ in $(seq 1 100); do kill -0 "$(server_pid)" 2>/dev/null || break; sleep 0.1; done
open_editor Editar morto
gravar
# The connection the server closed is found before anything is sent (2006), or was found
# so by the window's own check already and the save finds no server (2002).
expect_box "200[26]" "Sucesso" faults-update-server-killed.png
editor_open || fail "the editor closed after the failed change"
gravar
expect_box "2002" "Sucesso" faults-update-no-server.png
editor_open || fail "the editor closed after the failed change"
import -window root "$artifacts/faults-no-connection.png"
expect_status "Sem conex"
server start || fail "the server did not start: $(cat "$work/db-start.log")"
gravar
expect_box "Sucesso" "" faults-update-server-back.png
expect_status "Conex.o OK"
expect_once 3 MORTO

step="Apagar with the server killed"
click_contact 1
kill -KILL "$(server_pid)"
for _ in $(seq 1 100); do kill -0 "$(server_pid)" 2>/dev/null || break; sleep 0.1; done
toolbar Apagar
answer_box velmor alt+s faults-delete-ask.png
expect_box "200[26]" "" faults-delete-server-killed.png
server start || fail "the server did not start: $(cat "$work/db-start.log")"
expect_once 3 MORTO

# A save whose answer is lost: the box comes once the statement's time limit has passed;
# the editor keeps the name until a read of the list tells whether the server stored it.
# $1 the name typed; $2 what becomes of the server meanwhile: "killed" (the statement
# never ran) or "continued" (it ran once the server went on).
lost_save() {
  local name=$1 fate=$2 upper
  upper=$(tr a-z A-Z <<<"$name")
  general_log_on
  open_editor Novo "$name"
  kill -STOP "$(server_pid)"
  gravar
  # Half a second on, the window says that it waits.
  wait_status "Aguardando"
  import -window root "$artifacts/faults-waiting-$fate.png"
  wait_seconds=45 expect_box "2013" "Sucesso" "faults-answer-lost-$fate.png"
  # The list cannot be read while the server is away: the editor stays, with the name.
  wait_seconds=30 expect_box "conex|connection" "Sucesso" "faults-read-owed-$fate.png"
  editor_open || fail "the editor closed although nobody knows whether the contact was stored"
  import -window root "$artifacts/faults-editor-kept-$fate.png"
  if [ "$fate" = killed ]; then
    kill -KILL "$(server_pid)"
    for _ in $(seq 1 100); do kill -0 "$(server_pid)" 2>/dev/null || break; sleep 0.1; done
    server start || fail "the server did not start: $(cat "$work/db-start.log")"
    # A new server logs nothing until told to (and counts its connections from 1 again).
    general_log_on
  else
    kill -CONT "$(server_pid)"
    for _ in $(seq 1 100); do [ "$(sql -e "SELECT COUNT(*) FROM $db.contatos WHERE NOME = '$upper'")" = 1 ] && break; sleep 0.2; done
  fi
  # "Gravar" again: the list is read first; the contact is sent only when it is not there.
  gravar
  expect_box "Sucesso" "" "faults-lost-save-settled-$fate.png"
  no_window Contatos || fail "the editor stayed open after the save"
  expect_once "$3" "$upper"
  # NOTE: counted over every connection: a restarted server numbers its connections from 1
  # again, and this test runs alone.
  local inserts
  inserts=$(sql -e "SELECT COUNT(*) FROM mysql.general_log WHERE command_type = 'Query'
                      AND CONVERT(argument USING latin1) = 'INSERT INTO contatos( NOME ) VALUES( ''$upper'' )'")
  [ "$inserts" = 1 ] || fail "the lost save of $upper reached the server $inserts times"
}

step="the server stopped during Gravar, then killed"
lost_save parado killed 4
step="the server stopped during Gravar, then going on"
lost_save continuado continued 5
toolbar Pesquisar
search=$(wait_active Pesquisar) || fail "no search dialog"
xdotool windowactivate --sync "$search" 2>/dev/null || true
xdotool type --delay 40 "CONTINUADO"
xdotool key Return
wait_unmapped "$search" || fail "the search dialog stayed"
# The box "not found" would be up once the window takes input again.
if ! wait_command_done && no_window velmor; then fail "the window took no input after the search"; fi
no_window velmor || fail "the contact stored while the answer was lost is not in the list"
import -window root "$artifacts/faults-read-again.png"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "server faults: every failure said why, kept what was typed, and nothing was stored twice"
