#!/usr/bin/env bash
# Another server after the first run, in the real program: the contacts grid's menu opens
# the connection dialog filled with the settings in use; OK with another database writes
# velmor.INI with it and the grid shows that database's contacts. A start whose connection
# fails shows "Nao conectou com o BD", then the same dialog: Cancelar ends with exit code 1,
# a working port opens the window. A contact file given on the command line opens the
# window with the import dialog for it.
# Usage: connection_change.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_conn_$$
other=velmor_e2e_conn_b_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/main_window_support.sh"
trap 'sql -e "DROP DATABASE IF EXISTS $other" 2>/dev/null || true; cleanup' EXIT

sql "$db" -e "INSERT INTO contatos (NOME) VALUES ('ALFREDO ANTUNES'), ('AMELIA ARRUDA')"
sql -e "CREATE DATABASE $other CHARACTER SET 'latin1'; CREATE TABLE $other.contatos LIKE $db.contatos;
        INSERT INTO $other.contatos (NOME) VALUES ('BRUNO BARRETO'), ('BEATRIZ BORGES')"
ini_for() {  # the file as the program writes it: $1 server, $2 database
  printf '[BANCO]\r\ncSistema=velmor\r\ncServidor=%s\r\ncBanco=%s\r\ncUsuario=root\r\ncSenha=%s\r\nnPorta=3306.00000\r\n' \
    "$1" "$2" "$password"
}
grid_text() { ocr "$main" 380x60+12+133; }
dialog_title='Conex.*o com o banco de dados'

write_ini "$password"
start_velmor LC_ALL=pt_BR.UTF-8 LANG=pt_BR.UTF-8 LANGUAGE=pt_BR

step="the menu opens the dialog with the settings in use"
grep -qi "ALFREDO" <<<"$(grid_text)" || fail "the grid does not show the first database: $(grid_text)"
before=$(shown_windows)
xdotool mousemove --window "$main" 150 "$(contact_line_y 1)" click 3
wait_menu "$before" >/dev/null || fail "no menu on the right click"
import -window root "$artifacts/conn-context-menu.png"
# Importar, Exportar, then (past the separator) the connection.
xdotool key Down Down Down Return
dialog=$(wait_active "$dialog_title") || fail "no connection dialog from the menu"
wait_steady "$dialog" || fail "the connection dialog never finished drawing"
import -window root "$artifacts/conn-dialog-from-menu.png"
text=$(ocr "$dialog")
# Blanks dropped: the reader of the picture may split a run of digits.
grep -q "conn.$$" <<<"${text// /}" || fail "the dialog does not show the database in use: $text"
grep -q "localhost" <<<"$text" || fail "the dialog does not show the server in use: $text"

step="Testar with the other database, then OK"
# The user's field has the focus; the password, then the database, follow it.
xdotool key --clearmodifiers Tab Tab ctrl+a
xdotool type --delay 20 "$other"
xdotool key --clearmodifiers alt+t
for _ in $(seq 100); do
  grep -q "Conectou" <<<"$(ocr "$dialog")" && break
  sleep 0.2
done
import -window root "$artifacts/conn-dialog-tested.png"
grep -q "Conectou" <<<"$(ocr "$dialog")" || fail "Testar gave no answer: $(ocr "$dialog")"
[ "$(cat "$work/velmor.INI")" = "$(ini_for localhost "$db")" ] || fail "Testar wrote velmor.INI"
xdotool key --clearmodifiers Return
for _ in $(seq 100); do
  xdotool search --all --onlyvisible --pid "$pid" --name "^$dialog_title\$" >/dev/null 2>&1 || break
  sleep 0.1
done
no_window "$dialog_title" || fail "the dialog stayed open: $(ocr "$dialog")"
[ "$(cat "$work/velmor.INI")" = "$(ini_for localhost "$other")" ] ||
  fail "velmor.INI does not name the other database: $(cat -A "$work/velmor.INI")"
for _ in $(seq 50); do
  grep -qi "BEATRIZ" <<<"$(grid_text)" && break
  sleep 0.2
done
import -window root "$artifacts/conn-after-change.png"
shown=$(grid_text)
grep -qi "BEATRIZ" <<<"$shown" && grep -qi "BRUNO" <<<"$shown" ||
  fail "the grid does not show the other database's contacts: $shown"
! grep -qi "ALFREDO" <<<"$shown" || fail "the grid still shows the first database: $shown"

step="a save goes to the other database"
toolbar Apagar
answer_box velmor alt+s conn-delete-question.png
rows_in() { [ "$(sql -e "SELECT COUNT(*) FROM $1.contatos")" = "$2" ]; }
wait_for rows_in "$other" 1 || fail "the delete did not reach $other"
[ "$(sql -e "SELECT COUNT(*) FROM $db.contatos")" = 2 ] || fail "the first database changed"
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""

step="a failed start offers the dialog; Cancelar ends with exit code 1"
ini_for 127.0.0.1:1 "$db" >"$work/velmor.INI"
(cd "$work" && exec env QT_QPA_PLATFORM=xcb LC_ALL=pt_BR.UTF-8 LANG=pt_BR.UTF-8 ./velmor 2>>"$work/velmor.err") &
pid=$!
answer_box Alerta Return
expect_box "Nao conectou com o BD" "" conn-failed-start.png
dialog=$(wait_active "$dialog_title") || fail "no connection dialog after the failed connection"
wait_steady "$dialog" || fail "the connection dialog never finished drawing"
import -window root "$artifacts/conn-dialog-failed-start.png"
xdotool key --clearmodifiers Escape
wait_gone || fail "velmor did not end after Cancelar"
[ "$code" = 1 ] || fail "exit code $code after Cancelar"
[ "$(cat "$work/velmor.INI")" = "$(ini_for 127.0.0.1:1 "$db")" ] || fail "Cancelar changed velmor.INI"

step="a failed start given a working port opens the window"
(cd "$work" && exec env QT_QPA_PLATFORM=xcb LC_ALL=pt_BR.UTF-8 LANG=pt_BR.UTF-8 ./velmor 2>>"$work/velmor.err") &
pid=$!
answer_box Alerta Return
answer_box velmor Return
dialog=$(wait_active "$dialog_title") || fail "no connection dialog after the failed connection"
# From the user's field back to the port's.
xdotool key --clearmodifiers shift+Tab ctrl+a
xdotool type --delay 20 3306
xdotool key --clearmodifiers Return
main=$(wait_window "Sistema de Velmor de Contatos") || fail "no main window after the dialog"
wait_steady "$main" || fail "the main window never finished drawing"
[ "$(cat "$work/velmor.INI")" = "$(ini_for 127.0.0.1 "$db")" ] ||
  fail "velmor.INI was not corrected: $(cat -A "$work/velmor.INI")"
grid_shows() { grep -qi "$1" <<<"$(grid_text)"; }
wait_for grid_shows ALFREDO || fail "the window does not show the contacts: $(grid_text)"
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""

step="a contact file on the command line opens the import dialog for it"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Carla Costa\r\nEND:VCARD\r\n' >"$work/carla.vcf"
(cd "$work" && exec env QT_QPA_PLATFORM=xcb LC_ALL=pt_BR.UTF-8 LANG=pt_BR.UTF-8 ./velmor "$work/carla.vcf" 2>>"$work/velmor.err") &
pid=$!
answer_box Alerta Return
choice=$(wait_active "Importar contatos") || fail "no import dialog for the file given"
wait_steady "$choice" || fail "the import dialog never finished drawing"
import -window root "$artifacts/conn-open-file.png"
grep -q "carla.vcf" <<<"$(ocr "$choice")" || fail "the import dialog does not name the file: $(ocr "$choice")"
[ "$(sql -e "SELECT COUNT(*) FROM $db.contatos")" = 2 ] || fail "rows were written before the choice"
xdotool key --clearmodifiers Return
answer_box velmor Return conn-open-file-imported.png
[ "$(sql -e "SELECT COUNT(*) FROM $db.contatos WHERE NOME = 'CARLA COSTA'")" = 1 ] ||
  fail "the file's contact was not imported"
echo "connection change: all steps passed"
