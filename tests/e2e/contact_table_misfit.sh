#!/usr/bin/env bash
# The real program started on a contact table an administrator changed (NOME renamed):
# start-up stops with the run-time error dialog before any main window, Error.log says
# which column is missing, and "Terminar" ends the program with exit code 1. Nothing is
# sent to the table. A screenshot of the error dialog.
# Usage: contact_table_misfit.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_misfit_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/main_window_support.sh"

step="renamed NOME"
sql "$db" -e "ALTER TABLE contatos CHANGE NOME APELIDO CHAR(50) NULL"
write_ini "$password"
(cd "$work" && exec env QT_QPA_PLATFORM=xcb ./velmor 2>>"$work/velmor.err") &
pid=$!
answer_box Alerta Return
# The dialog's title follows the desktop's language.
error=$(wait_window "Err(o|or)") || fail "no error dialog for the renamed column"
wait_steady "$error" || fail "the error dialog never finished drawing"
import -window root "$artifacts/contact-table-misfit.png"
no_window "Sistema de Velmor de Contatos" || fail "a main window opened on the changed table"
[ -f "$work/Error.log" ] || fail "no Error.log"
iconv -f WINDOWS-1252 -t UTF-8 "$work/Error.log" | grep -q "A tabela de contatos não tem a coluna NOME" ||
  fail "Error.log does not name the missing column: $(head -5 "$work/Error.log")"
xdotool windowactivate --sync "$error" 2>/dev/null || true
xdotool key --clearmodifiers Return
wait_gone || fail "velmor did not end after Terminar"
[ "$code" -eq 1 ] || fail "exit code $code, not 1"
[ "$(sql "$db" -e "SELECT COUNT(*) FROM contatos")" = 0 ] || fail "something reached the table"
echo "renamed NOME: the error dialog before any window, Error.log, exit code 1"
