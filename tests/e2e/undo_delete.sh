#!/usr/bin/env bash
# Deleting and bringing back in the real program, driven by clicks and keys under a window
# manager, with the server's table read back after each step: the delete question names the
# contact and its code (read by OCR), Ctrl+Z puts a deleted contact back with its code,
# twelve contacts selected with Shift+click are deleted after one question and come back
# together with Ctrl+Z. Screenshots of the questions and the grid land in the artifacts.
# Usage: undo_delete.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_undo_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/main_window_support.sh"

write_ini "$password"

# Twenty contacts, NOME 01 to NOME 20: their names sort as their codes do.
values=""
for i in $(seq -w 1 20); do values+="${values:+,}('NOME $i')"; done
sql -e "INSERT INTO $db.contatos (NOME) VALUES $values"
all=$(sql -e "SELECT CODIGO, NOME FROM $db.contatos ORDER BY CODIGO")

# Fails unless the table holds exactly the codes given (each with its own name NOME nn).
expect_codes() {
  local want="" got c
  for c in "$@"; do want+="$c NOME $(printf '%02d' "$c")"$'\n'; done
  got=$(sql -e "SELECT CODIGO, NOME FROM $db.contatos ORDER BY CODIGO" | tr '\t' ' ')
  [ "$got" = "${want%$'\n'}" ] || fail "the table holds
$got
instead of codes $*"
}
# Waits up to 10 s for the table to hold $1 rows.
wait_count() {
  local i
  for i in $(seq 1 100); do
    [ "$(sql -e "SELECT COUNT(*) FROM $db.contatos")" = "$1" ] && return 0
    sleep 0.1
  done
  fail "the table holds $(sql -e "SELECT COUNT(*) FROM $db.contatos") rows, not $1"
}
# What Ctrl+Z brings about (the rows back, a box) is waited for by the caller.
undo() {
  focus_window "$main" || fail "the main window never took the keyboard"
  xdotool key --clearmodifiers ctrl+z
}

start_velmor

# --- One contact: the question names it; Ctrl+Z brings it back with its code -------------
step="the delete question names the contact"
click_contact 3
toolbar Apagar
box=$(wait_window velmor) || fail "no question"
wait_steady "$box" || fail "the question never finished drawing"
text=$(ocr "$box")
import -window root "$artifacts/undo-delete-question.png"
grep -Eq "Deseja apagar o registro ativo" <<<"$text" || fail "the question says '$text'"
grep -Eq "NOME 03 \((c.{1,2}digo|code) 3\)" <<<"$text" || fail "the question does not name NOME 03, code 3: '$text'"
key_until_gone "$box" alt+s || fail "the question stayed"
wait_count 19
expect_codes 1 2 $(seq 4 20)
import -window root "$artifacts/undo-deleted-one.png"
step="the status bar tells what went and how it comes back"
expect_status "NOME 03.*Ct.{1,2}\+Z"

step="Ctrl+Z"
undo
wait_count 20
[ "$(sql -e "SELECT CODIGO, NOME FROM $db.contatos ORDER BY CODIGO")" = "$all" ] ||
  fail "the contact did not come back with its code"
import -window root "$artifacts/undo-restored-one.png"

# --- Twelve selected with Shift+click: one question, one delete, one Ctrl+Z ----------------
step="twelve selected with Shift+click"
click_contact 2
xdotool mousemove --window "$main" 150 "$(contact_line_y 13)"
wait_steady "$main" || fail "the main window never finished drawing"
grids_shot "$work/one-selected.png"
xdotool keydown shift
click_main 150 "$(contact_line_y 13)"
xdotool keyup shift
wait_grids_changed "$work/one-selected.png"
import -window "$main" "$artifacts/undo-twelve-selected.png"

step="Apagar twelve"
toolbar Apagar
box=$(wait_window velmor) || fail "no question"
wait_steady "$box" || fail "the question never finished drawing"
text=$(ocr "$box")
import -window root "$artifacts/undo-delete-twelve-question.png"
grep -Eq "Deseja apagar os 12 contatos selecionados" <<<"$text" || fail "the question says '$text'"
grep -Eq "NOME 02" <<<"$text" || fail "the question does not list the first name: '$text'"
key_until_gone "$box" alt+s || fail "the question stayed"
wait_count 8
expect_codes 1 $(seq 14 20)
import -window root "$artifacts/undo-deleted-twelve.png"

step="Ctrl+Z brings the twelve back"
undo
wait_count 20
[ "$(sql -e "SELECT CODIGO, NOME FROM $db.contatos ORDER BY CODIGO")" = "$all" ] ||
  fail "the twelve did not come back with their codes"
import -window root "$artifacts/undo-restored-twelve.png"

# --- A code used again meanwhile: Ctrl+Z says so and changes nothing ------------------------
step="a code used again"
click_contact 5
toolbar Apagar
answer_box velmor alt+s
wait_count 19
sql -e "INSERT INTO $db.contatos (CODIGO, NOME) VALUES (5, 'OUTRA')"
undo
expect_box "5" "" undo-code-taken.png
[ "$(sql -e "SELECT NOME FROM $db.contatos WHERE CODIGO = 5")" = "OUTRA" ] ||
  fail "the contact of code 5 was changed"
wait_count 20

step="Fechar"
toolbar Fechar
answer_box Sair alt+s
wait_gone || fail "still running"
[ "$code" = 0 ] || fail "exit code $code"
echo "undo_delete: all steps passed"
