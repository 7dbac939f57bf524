#!/usr/bin/env bash
# A contact's details through the real program: a contact with a phone, an e-mail and a
# note added in the editor, read back from the server and from a second program's window
# (its grid's phone column and its editor), and one whose name Windows-1252 cannot hold
# ("Łukasz Żółć"): the table keeps its Latin capitals, the name as written is kept beside
# them and shown again by the editor. Screenshots of both editors land in the artifacts.
# Usage: contact_details.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_det_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/main_window_support.sh"

# The Polish letters get keys of their own, as the accented letter of the support does.
if xkbcomp -xkb "$DISPLAY" "$work/keymap.xkb" 2>/dev/null; then
  sed -i -e 's/key <FK14> {[^}]*};/key <FK14> { [ lstroke, Lstroke ] };/' \
    -e 's/key <FK15> {[^}]*};/key <FK15> { [ zabovedot, Zabovedot ] };/' \
    -e 's/key <FK16> {[^}]*};/key <FK16> { [ oacute, Oacute ] };/' \
    -e 's/key <FK17> {[^}]*};/key <FK17> { [ cacute, Cacute ] };/' "$work/keymap.xkb"
  xkbcomp -w 0 "$work/keymap.xkb" "$DISPLAY" 2>/dev/null || true
fi

write_ini "$password"
first_pid=""
trap '[ -n "$first_pid" ] && kill "$first_pid" 2>/dev/null; cleanup' EXIT

# The details of contact $1 as "kind|label|value" lines, in their order.
details_of() {
  # NOTE: in UTF-8 whatever the locale: the client would else print "?" for the letters
  # its own character set lacks.
  sql --default-character-set=utf8mb4 -e "SELECT CONCAT(TIPO, '|', ROTULO, '|', VALOR) FROM $db.contatos_detalhes
           WHERE CODIGO = $1 ORDER BY POSICAO"
}
# The editor's "Adicionar": a new line, the focus in its value; $1 is how many steps down
# the kind's list its kind is (0: Telefone), $2 the value typed.
add_line() {
  xdotool mousemove --window "$editor" 58 280 click 1
  sleep 0.3
  if [ "$1" -gt 0 ]; then
    xdotool key --clearmodifiers shift+Tab shift+Tab
    local i
    for i in $(seq 1 "$1"); do xdotool key --clearmodifiers Down; done
    xdotool key --clearmodifiers Tab Tab
  fi
  xdotool type --delay 40 "$2"
  sleep 0.2
}

start_velmor
[ "$(sql -e "SHOW TABLES FROM $db LIKE 'contatos_detalhes'")" = contatos_detalhes ] ||
  fail "the start made no details table"

step="a contact with a phone, an e-mail and a note"
open_editor Novo "ana souza"
add_line 0 "(11) 3333-4444"
add_line 1 "ana@example.com"
add_line 7 "cliente desde 2010"
sleep 0.3
import -window "$editor" "$artifacts/editor-details.png"
gravar
answer_box velmor Return box-details-added.png
[ "$(table_rows | tr '\t' ' ')" = "1 $(cp1252_hex "ANA SOUZA")" ] || fail "the table holds $(table_rows)"
want=$'TEL||(11) 3333-4444\nEMAIL||ana@example.com\nNOTE||cliente desde 2010'
got=$(details_of 1)
[ "$got" = "$want" ] || fail "the details are
$got"

step="a wrong e-mail is refused in the editor"
toolbar Editar
editor=$(wait_active Contatos) || fail "no editor"
sleep 0.4
# The e-mail line's value: the second line, below the first.
xdotool mousemove --window "$editor" 300 "$((108 + 2 + 27 + 12))" click --repeat 3 1
xdotool type --delay 40 "ana.example.com"
gravar
import -window "$editor" "$artifacts/editor-details-refused.png"
ocr "$editor" | grep -Eiq "e-mail (inv|address)" || fail "the editor shows no reason: $(ocr "$editor")"
cancelar
[ "$(details_of 1)" = "$want" ] || fail "Cancelar changed the details: $(details_of 1)"

step="a name Windows-1252 cannot hold"
open_editor Novo "łukasz żółć"
add_line 0 "+48 22 123 45 67"
gravar
answer_box velmor Return
[ "$(sql -e "SELECT NOME FROM $db.contatos WHERE CODIGO = 2")" = "LUKASZ ZOLC" ] ||
  fail "the table holds $(table_rows)"
want_fn=$'FN||ŁUKASZ ŻÓŁĆ\nTEL||+48 22 123 45 67'
[ "$(details_of 2)" = "$want_fn" ] || fail "the details are $(details_of 2)"

step="the second window reads them"
first_pid=$pid
first_main=$main
pid=""
start_velmor
second_main=$main
# The header's menu shows the phone column (the third item, after Código and Nome).
xdotool mousemove --window "$main" 150 124 click 3
sleep 0.5
xdotool key --clearmodifiers Down Down Down Return
sleep 1
import -window "$main" "$artifacts/main-window-phone-column.png"
ocr "$main" 410x60+0+130 | grep -Eq "3333.?4444" || fail "the phone column shows $(ocr "$main" 410x60+0+130)"
# Contacts in name order: ANA SOUZA first, then LUKASZ ZOLC.
click_contact 2
toolbar Editar
editor=$(wait_active Contatos) || fail "no editor"
sleep 0.5
import -window "$editor" "$artifacts/editor-written-name.png"
# The value box of line $1 (from 1), read by OCR.
value_box() { ocr "$editor" "152x24+222+$((110 + 24 * ($1 - 1)))"; }
text=$(value_box 1)
grep -q "123 45 67" <<<"$text" || fail "the second editor's phone shows '$text'"
cancelar
click_contact 1
toolbar Editar
editor=$(wait_active Contatos) || fail "no editor"
sleep 0.5
import -window "$editor" "$artifacts/editor-details-second-window.png"
text=$(value_box 2)
grep -q "ana@example.com" <<<"$text" || fail "the second editor's e-mail shows '$text'"
text=$(value_box 3)
grep -q "cliente desde 2010" <<<"$text" || fail "the second editor's note shows '$text'"
cancelar
echo "PASS"
