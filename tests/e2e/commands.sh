#!/usr/bin/env bash
# The daily work in the real program, driven only by clicks and key strokes, with the
# server's table read back after each step: adding (an accented name travels as
# Windows-1252), changing (Editar and a double click; "Cancelar" sends nothing), deleting
# (No keeps, Yes removes, an empty table is refused), searching (found and not found), the
# letters grid following the contacts grid, the three close requests, and the calculator
# with one installed and with none on PATH. Screenshots of the editor, the search dialog and
# each message box land in the artifacts folder.
# Usage: commands.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_cmd_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/main_window_support.sh"

write_ini "$password"
general_log_on

# Fails unless the table holds exactly the rows given as "code hex-of-name" lines.
expect_rows() {
  local want got
  want=$(printf '%s\n' "$@")
  got=$(table_rows | tr '\t' ' ')
  [ "$got" = "$want" ] || fail "the table holds
$got
instead of
$want"
}
running() { kill -0 "$pid" 2>/dev/null && xdotool search --onlyvisible --pid "$pid" \
  --name "^Sistema de Velmor de Contatos\$" >/dev/null 2>&1; }
updates() { program_statements | grep -c '^Query: UPDATE' || true; }

# --- An empty table: delete refused, one contact added, No keeps it, Yes deletes it ---------
# An English desktop: the Portuguese boxes keep Portuguese buttons.
start_velmor LANG=en_US.UTF-8 LANGUAGE=en_US
import -window "$main" -crop 410x326+0+116 "$work/grid-empty.png"

step="Apagar on an empty table"
toolbar Apagar
answer_box Aviso Return box-empty-table.png
expect_rows

step="Novo"
toolbar Novo
editor=$(wait_active Contatos) || fail "no editor"
wait_steady "$editor" || fail "the editor never finished drawing"
import -window root "$artifacts/editor-add.png"
xdotool type --delay 60 "josé da silva"
xdotool key Return
wait_steady "$editor" || fail "the editor never finished drawing"
xdotool key Return
answer_box velmor Return box-added.png
expect_rows "1 $(cp1252_hex "JOSÉ DA SILVA")"
import -window "$main" -crop 410x326+0+116 "$work/grid-added.png"
! same_picture "$work/grid-empty.png" "$work/grid-added.png" || fail "the grid shows no row"
import -window root "$artifacts/main-window-added.png"

step="Apagar, No"
toolbar Apagar
answer_box velmor alt+n box-delete-question.png
expect_rows "1 $(cp1252_hex "JOSÉ DA SILVA")"

step="Apagar, Yes"
toolbar Apagar
answer_box velmor alt+s  # "&Sim" on an English desktop too
expect_rows
toolbar Apagar
answer_box Aviso Return

step="the close box, Yes"
click_close_box
answer_box Sair alt+s box-exit-question.png
wait_gone || fail "still running"
[ "$code" = 0 ] || fail "exit code $code"

# --- A few contacts: the letters grid, search, change, cancel, close requests --------------
# (Not TRUNCATE: the contacts' details refer to the table.)
sql -e "DELETE FROM $db.contatos; ALTER TABLE $db.contatos AUTO_INCREMENT = 1;
  INSERT INTO $db.contatos (NOME) VALUES ('ana'), ('BEATRIZ'),
  ('JOAO SILVA'), ('MARIA DA SILVA'), ('SILVANA'), ('SILVIO'), ('ZULEICA')"
seeded=("1 $(cp1252_hex ana)" "2 $(cp1252_hex BEATRIZ)" "3 $(cp1252_hex "JOAO SILVA")"
  "4 $(cp1252_hex "MARIA DA SILVA")" "5 $(cp1252_hex SILVANA)" "6 $(cp1252_hex SILVIO)"
  "7 $(cp1252_hex ZULEICA)")
start_velmor
sample_letters_highlight

# The letters' own pictures, taken by walking the letters grid itself: A, B, M, S.
click_main 462 142
wait_steady "$main" || fail "the letters grid never finished drawing"
letters_cell "$work/letter-A.png"
xdotool key Down
wait_steady "$main" || fail "the letters grid never finished drawing"
letters_cell "$work/letter-B.png"
for _ in $(seq 11); do xdotool key Down; done
wait_steady "$main" || fail "the letters grid never finished drawing"
letters_cell "$work/letter-M.png"
for _ in $(seq 6); do xdotool key Down; done
wait_steady "$main" || fail "the letters grid never finished drawing"
letters_cell "$work/letter-S.png"
! same_picture "$work/letter-M.png" "$work/letter-S.png" || fail "letters M and S look alike"

# Contacts in the grid's order: ana, BEATRIZ, JOAO SILVA, MARIA DA SILVA, SILVANA, ...
# The keys sent before may still be on their way: the grid is looked at until it shows $1.
expect_letter() {
  local i
  for i in $(seq 1 $((${wait_seconds:-20} * 10))); do
    letters_cell "$work/letter-now.png"
    same_picture "$work/letter-now.png" "$work/letter-$1.png" && return 0
    sleep 0.1
  done
  cp "$work/letter-now.png" "$artifacts/commands-letter-not-$1.png"
  fail "the letters grid is not on $1"
}
step="the letters grid follows the contacts grid"
click_contact 3 # JOAO SILVA
xdotool key Down # MARIA DA SILVA
expect_letter M
xdotool key Up Up # BEATRIZ
expect_letter B
xdotool key Up # ana: no capital initial, the letters stay
expect_letter B
xdotool key Down Down Down # MARIA DA SILVA
expect_letter M
import -window root "$artifacts/main-window-letter-m.png"

step="Pesquisar sil"
toolbar Pesquisar
search=$(wait_active Pesquisar) || fail "no search dialog"
xdotool type --delay 60 "sil"
wait_steady "$search" || fail "the search dialog never finished drawing"
import -window root "$artifacts/search-dialog.png"
xdotool key Return
wait_unmapped "$search" || fail "the dialog stayed"
expect_letter S
expect_rows "${seeded[@]}"

# The contact found is the current one: Editar changes SILVANA (code 5) and no other.
step="Editar after the search"
toolbar Editar
editor=$(wait_active Contatos) || fail "no editor"
wait_steady "$editor" || fail "the editor never finished drawing"
import -window root "$artifacts/editor-edit.png"
xdotool type --delay 60 "silvana costa"
xdotool key Return
wait_steady "$editor" || fail "the editor never finished drawing"
xdotool key Return
answer_box velmor Return box-changed.png
seeded[4]="5 $(cp1252_hex "SILVANA COSTA")"
expect_rows "${seeded[@]}"

step="double click, Gravar"
import -window root "$artifacts/main-window-changed.png"
# Home puts the first contact on the first line whatever the grid shows now.
xdotool key Home Down Down Down
wait_steady "$main" || fail "the grid never finished drawing"
click_contact 4 2 # MARIA DA SILVA
editor=$(wait_active Contatos) || fail "no editor"
wait_steady "$editor" || fail "the editor never finished drawing"
xdotool type --delay 60 "maria souza"
xdotool key Return
wait_steady "$editor" || fail "the editor never finished drawing"
xdotool key Return
answer_box velmor Return
seeded[3]="4 $(cp1252_hex "MARIA SOUZA")"
expect_rows "${seeded[@]}"

step="double click, Cancelar"
before=$(updates)
[ "$before" = 2 ] || fail "$before UPDATE statements for two changes"
xdotool key Home Down
wait_steady "$main" || fail "the grid never finished drawing"
click_contact 2 2 # BEATRIZ
id=$(wait_active Contatos) || fail "no editor"
wait_steady "$id" || fail "the editor never finished drawing"
xdotool type --delay 60 "never stored"
xdotool mousemove --window "$id" 247 64 click 1 # "Cancelar"
wait_unmapped "$id" || fail "the editor stayed"
no_window velmor || fail "a message followed"
expect_rows "${seeded[@]}"
[ "$(updates)" = "$before" ] || fail "an UPDATE reached the server"

step="Pesquisar, no match"
toolbar Pesquisar
wait_active Pesquisar >/dev/null || fail "no search dialog"
xdotool type --delay 60 "xyz"
xdotool key Return
answer_box velmor Return box-not-found.png
expect_rows "${seeded[@]}"

# Each close request asks; No keeps the program.
step="the close box, No"
click_close_box
answer_box Sair alt+n
running || fail "the program ended"
step="Alt+F4, No"
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
answer_box Sair alt+n
running || fail "the program ended"
step="Fechar, No"
toolbar Fechar
answer_box Sair alt+n
running || fail "the program ended"
step="Fechar, Yes"
toolbar Fechar
answer_box Sair alt+s
wait_gone || fail "still running"
[ "$code" = 0 ] || fail "exit code $code"
expect_rows "${seeded[@]}"

# --- The calculator: one installed, then none on PATH ----------------------------------
real_xcalc=$(command -v xcalc || true)
if [ -n "$real_xcalc" ]; then
  # The calculator found is this one; it records its process so that it can be ended.
  mkdir -p "$work/bin"
  printf '#!/bin/sh\necho $$ >"%s/xcalc.pid"\nexec "%s" "$@"\n' "$work" "$real_xcalc" >"$work/bin/xcalc"
  chmod +x "$work/bin/xcalc"
  step="Calculadora with xcalc"
  start_velmor PATH="$work/bin:/usr/bin:/bin"
  toolbar Calculadora
  for _ in $(seq 100); do
    calc=$(xdotool search --onlyvisible --class '^XCalc$' 2>/dev/null | head -n1 || true)
    [ -n "$calc" ] && break
    sleep 0.1
  done
  [ -n "$calc" ] || fail "no calculator window"
  wait_steady "$calc" || fail "the calculator never finished drawing"
  import -window root "$artifacts/calculator.png"
  kill "$(cat "$work/xcalc.pid")"
  no_window velmor || fail "a message box followed"
  step="Alt+F4, Yes"
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool key --clearmodifiers alt+F4
  answer_box Sair alt+s
  wait_gone || fail "still running"
  [ "$code" = 0 ] || fail "exit code $code"
else
  echo "xcalc is not installed: the calculator start was not checked"
fi

step="Calculadora with none on PATH"
mkdir -p "$work/empty"
start_velmor PATH="$work/empty"
toolbar Calculadora
answer_box velmor Return box-no-calculator.png
running || fail "the program ended"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "commands: add, change, cancel, delete, search, letters, close requests, calculator"
