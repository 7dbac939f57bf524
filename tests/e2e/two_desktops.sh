#!/usr/bin/env bash
# Two desktops over one contact table: both open contact XAVIER; the first saves ALFA
# while the second's editor is open; the second's "Gravar" is refused with the name now
# on the server and its editor keeps BRAVO; its second "Gravar" saves on purpose. The
# first desktop's grid then shows BRAVO without a restart.
# Usage: two_desktops.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_two_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v tesseract >/dev/null || { echo "no OCR (tesseract) to read the boxes"; exit 77; }
source "$here/main_window_support.sh"

other=""
trap '[ -n "$other" ] && kill "$other" 2>/dev/null; cleanup' EXIT
sql "$db" -e "INSERT INTO contatos (NOME) VALUES ('XAVIER')"
write_ini "$password"

names() { sql -e "SELECT NOME FROM $db.contatos ORDER BY CODIGO" | tr '\n' ' '; }
# What follows "Gravar" (a box) is waited for by the caller.
gravar() { xdotool mousemove --window "$1" 247 32 click 1; }

# The second desktop first: its window is set aside while the first one starts.
start_velmor
second=$main
other=$pid
start_velmor
first=$main

step="the second desktop opens XAVIER"
focus_window "$second" || fail "the second desktop's window never came to the front"
wait_steady "$second" || fail "the second desktop's window never finished drawing"
pid=$other main=$second click_contact 1
pid=$other main=$second toolbar Editar
editor2=$(pid=$other wait_window Contatos) || fail "no editor on the second desktop"

step="the first desktop saves ALFA"
xdotool windowactivate --sync "$first" 2>/dev/null || true
main=$first click_contact 1
main=$first toolbar Editar
editor1=$(wait_active Contatos) || fail "no editor on the first desktop"
xdotool windowactivate --sync "$editor1" 2>/dev/null || true
xdotool type --delay 40 "alfa"
gravar "$editor1"
answer_box velmor Return two-first-saved.png
[ "$(names)" = "ALFA " ] || fail "the table holds '$(names)'"

step="the second desktop saves BRAVO over it"
xdotool windowactivate --sync "$editor2" 2>/dev/null || true
xdotool type --delay 40 "bravo"
gravar "$editor2"
box=$(pid=$other wait_window velmor) || fail "no box on the second desktop"
wait_steady "$box" || fail "the box never finished drawing"
text=$(ocr "$box")
import -window root "$artifacts/two-conflict.png"
grep -Eiq "outro|another" <<<"$text" || fail "the box says '$text'"
grep -q "ALFA" <<<"$text" || fail "the box does not name ALFA: '$text'"
[ "$(names)" = "ALFA " ] || fail "the change was overwritten: '$(names)'"
key_until_gone "$box" Return || fail "the box stayed"
# The editor is drawn again where the box was, unless it closed with it.
wait_steady "$editor2" || fail "the editor closed after the conflict"
pid=$other no_window Contatos && fail "the editor closed after the conflict"
grep -q "BRAVO" <<<"$(ocr "$editor2")" || fail "the editor lost the name typed"
gravar "$editor2"
pid=$other answer_box velmor Return two-second-saved.png
[ "$(names)" = "BRAVO " ] || fail "the second save did not go through: '$(names)'"

step="the first desktop sees BRAVO"
xdotool windowactivate --sync "$first" 2>/dev/null || true
# The current contact's name cell, in the highlight: read negated.
shown() { ocr "$first" 78x16+118+134 -negate; }
for _ in $(seq 1 50); do
  grep -q "BRAVO" <<<"$(shown)" && break
  sleep 0.2
done
import -window root "$artifacts/two-first-reread.png"
grep -q "BRAVO" <<<"$(shown)" || fail "the first desktop still shows '$(shown)'"

kill "$pid" "$other"
wait "$pid" "$other" 2>/dev/null || true
pid="" other=""
echo "two desktops: the later save was refused with the name on the server, then saved on purpose; the other grid followed"
