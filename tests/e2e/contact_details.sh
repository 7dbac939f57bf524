#!/usr/bin/env bash
# A contact's details through the real program: a contact with a phone, an e-mail and a
# note added in the editor's list from the keyboard, a wrong e-mail refused there with its
# reason, the details read back from the server and from a second program's window (its
# grid's phone column and its editor), and a contact whose name Windows-1252 cannot hold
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
# The windows of the program shown now, one id a line.
windows_shown() { xdotool search --all --onlyvisible --pid "$pid" --name '' 2>/dev/null | sort; }
# Waits up to 20 s until the program shows a window that is not among $1 (windows_shown's
# list, taken before): a popup menu has no name to wait for.
wait_new_window() {
  local i
  for i in $(seq 1 200); do
    [ -n "$(comm -13 <(printf '%s\n' "$1") <(windows_shown))" ] && return 0
    sleep 0.1
  done
  echo "no new window within 20 s" >&2
  return 1
}
# Waits up to 20 s until OCR of window $1, cropped to $2 ("" for all of it), finds $3 (an
# extended regular expression, any letter case); else prints what it read and fails.
wait_text() {
  local i text=""
  for i in $(seq 1 40); do
    text=$(ocr "$1" "$2")
    grep -Eiq -- "$3" <<<"$text" && return 0
    sleep 0.5
  done
  echo "$text"
  return 1
}
# The editor's details list lies at (8, 92) below the name, its header above the lines:
# the crop of line $1's value cell (from 1) for OCR.
value_box() { echo "236x20+220+$((111 + 21 * ($1 - 1)))"; }
# The editor's "Adicionar": a new line, the current cell its value; $1 is how many steps
# down the list of kinds its kind is (0: Telefone), $2 the value typed. The keys are what
# a user of the keyboard presses: Left to the kind, F2 opens its list, Down chooses, Enter
# takes it, Right back to the value, typing opens the value's box, Enter keeps it.
add_line() {
  xdotool mousemove --window "$editor" 58 280 click 1
  if [ "$1" -gt 0 ]; then
    xdotool key --clearmodifiers Left Left F2
    local i
    for i in $(seq 1 "$1"); do xdotool key --clearmodifiers Down; done
    xdotool key --clearmodifiers Return Right Right
  fi
  xdotool type --delay 40 "$2"
  xdotool key --clearmodifiers Return
}

start_velmor
[ "$(sql -e "SHOW TABLES FROM $db LIKE 'contatos_detalhes'")" = contatos_detalhes ] ||
  fail "the start made no details table"

step="a contact with a phone, an e-mail and a note"
open_editor Novo "ana souza"
add_line 0 "(11) 3333-4444"
add_line 1 "ana@example.com"
add_line 7 "cliente desde 2010"
wait_text "$editor" "$(value_box 3)" "cliente desde 2010" >/dev/null ||
  fail "the third line shows '$(ocr "$editor" "$(value_box 3)")'"
wait_steady "$editor" || fail "the editor never finished drawing"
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
wait_steady "$editor" || fail "the editor never finished drawing"
# From the name, Tab goes past Gravar and Cancelar into the list, at the first line's
# value; Down to the e-mail's, and what is typed replaces it.
xdotool key --clearmodifiers Tab Tab Tab Down
xdotool type --delay 40 "ana.example.com"
xdotool key --clearmodifiers Return
gravar
text=$(wait_text "$editor" "" "e-mail (inv|address)") || fail "the editor shows no reason: $text"
import -window "$editor" "$artifacts/editor-details-refused.png"
# The line refused keeps what was typed; the others are as they were.
text=$(ocr "$editor" "$(value_box 2)")
grep -q "ana.example.com" <<<"$text" || fail "the refused value shows '$text'"
text=$(ocr "$editor" "$(value_box 1)")
grep -q "3333" <<<"$text" || fail "the phone shows '$text'"
# Esc closes the value's box, a second one is Cancelar.
focus_window "$editor" || fail "the editor does not take the keys"
xdotool key --clearmodifiers Escape
wait_steady "$editor" || fail "the editor never finished drawing"
xdotool key --clearmodifiers Escape
wait_unmapped "$editor" || fail "Esc left the editor"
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
before=$(windows_shown)
xdotool mousemove --window "$main" 150 124 click 3
wait_new_window "$before" || fail "no menu on the header"
xdotool key --clearmodifiers Down Down Down Return
text=$(wait_text "$main" 410x60+0+130 "3333.?4444") || fail "the phone column shows $text"
import -window "$main" "$artifacts/main-window-phone-column.png"
# Contacts in name order: ANA SOUZA first, then LUKASZ ZOLC.
click_contact 2
toolbar Editar
editor=$(wait_active Contatos) || fail "no editor"
text=$(wait_text "$editor" "$(value_box 1)" "123 45 67") || fail "the second editor's phone shows '$text'"
import -window "$editor" "$artifacts/editor-written-name.png"
cancelar
click_contact 1
toolbar Editar
editor=$(wait_active Contatos) || fail "no editor"
text=$(wait_text "$editor" "$(value_box 2)" "ana@example.com") || fail "the second editor's e-mail shows '$text'"
text=$(wait_text "$editor" "$(value_box 3)" "cliente desde 2010") || fail "the second editor's note shows '$text'"
import -window "$editor" "$artifacts/editor-details-second-window.png"
cancelar
echo "PASS"
