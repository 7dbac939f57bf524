#!/usr/bin/env bash
# Contacts in and out of the real program against the test server. On the command line:
# help, version, bad use (exit 2), a file with a line that cannot be taken (nothing
# imported, exit 1), --skip-bad, --skip-existing, both exports, a header nothing explains
# (nothing imported) and --map, no configuration, and never
# a window. In the window: the contacts grid's context menu by right click imports a file
# through the file dialog and the choice dialog, the grid then stands on the first contact
# imported; by the Menu key it exports the grid in its current order (sorted by name).
# Usage: contact_exchange.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_io_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/main_window_support.sh"

write_ini "$password"
source "$here/command_line.sh"

step="command line: bad use"
cli --version; expect 0 out "velmor "
cli --help; expect 0 out "--import"
cli --bogus; expect 2 err "--bogus"
cli --import; expect 2
cli --import a.csv --export b.csv; expect 2
cli --export b.csv --skip-bad; expect 2
cli --import contacts.xml; expect 2 err "contacts.xml"

step="command line: a line that cannot be taken imports nothing"
printf 'C\xf3digo;Nome\r\n1;Jos\xe9 da Silva\r\n2;\r\n3;"Souza; Filho"\r\n4;%s\r\n' \
  "$(printf 'X%.0s' $(seq 51))" >"$work/planilha.csv"
sum_before=$(md5sum <"$work/planilha.csv")
cli --import planilha.csv; expect 1 err "line 3"
grep -qF "line 5" "$work/err" || fail "line 5 not reported: $(cat "$work/err")"
grep -qF "Windows-1252" "$work/out" || fail "the encoding taken is not said: $(cat "$work/out")"
[ "$(count)" = 0 ] || fail "rows were written"

step="command line: --skip-bad, then --skip-existing"
cli --import planilha.csv --skip-bad; expect 0 out "2 contacts imported"
[ "$(names)" = "1 $(cp1252_hex "JOSÉ DA SILVA")
2 $(cp1252_hex "SOUZA; FILHO")" ] || fail "the table holds $(names)"
cli --import planilha.csv --skip-bad --skip-existing; expect 0 out "2 existing left out"
[ "$(count)" = 2 ] || fail "existing names were added again"
[ "$(md5sum <"$work/planilha.csv")" = "$sum_before" ] || fail "the imported file changed"

step="command line: exports"
cli --export todos.csv; expect 0 out "2 contacts exported"
printf '\xef\xbb\xbfCODIGO,NOME\r\n1,JOS\xc3\x89 DA SILVA\r\n2,SOUZA; FILHO\r\n' | cmp - "$work/todos.csv" ||
  fail "the CSV differs: $(od -c "$work/todos.csv" | head)"
cli --export todos.vcf; expect 0 out "todos.vcf"
grep -qF "UID:urn:velmor:$db:2" "$work/todos.vcf" || fail "no UID in $(cat "$work/todos.vcf")"
cli --export todos --format vcard; expect 0
cmp "$work/todos" "$work/todos.vcf" || fail "--format vcard wrote something else"
# No display at all: the command line needs none.
code=0; (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY ./velmor --export semtela.csv >/dev/null 2>&1) || code=$?
[ "$code" = 0 ] && cmp -s "$work/semtela.csv" "$work/todos.csv" || fail "export without a display: exit $code"

step="command line: no configuration"
mkdir "$work/other" && cp "$exe" "$work/other/velmor"
code=0; (cd "$work/other" && env LC_ALL=C.UTF-8 LANGUAGE= ./velmor --export x.csv >"$work/out" 2>"$work/err") || code=$?
expect 1 err "velmor.INI"
[ ! -e "$work/other/velmor.INI" ] || fail "the command line wrote a configuration"

# --- The window ------------------------------------------------------------------------------
cat >"$work/agenda.vcf" <<'CARDS'
BEGIN:VCARD
VERSION:3.0
FN:Zélia Duarte
END:VCARD
BEGIN:VCARD
VERSION:2.1
FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Andr=C3=A9 Lima
END:VCARD
BEGIN:VCARD
VERSION:4.0
FN:Nguyễn Văn
END:VCARD
BEGIN:VCARD
VERSION:4.0
FN:josé da silva
END:VCARD
CARDS
# The window in Portuguese, whatever the user's locale.
start_velmor LC_ALL=pt_BR.UTF-8 LANG=pt_BR.UTF-8 LANGUAGE=pt_BR

step="right click: Importar contatos"
before=$(shown_windows)
xdotool mousemove --window "$main" 150 "$(contact_line_y 1)" click 3
wait_menu "$before" >/dev/null || fail "no menu on the right click"
import -window root "$artifacts/io-context-menu.png"
xdotool key Down Return
dialog=$(wait_window "Importar contatos") || fail "no file dialog"
wait_steady "$dialog" || fail "the file dialog never finished drawing"
import -window root "$artifacts/io-file-dialog.png"
focus_window "$dialog" || fail "the file dialog never took the keyboard"
xdotool key ctrl+a
xdotool type --delay 20 "$work/agenda.vcf"
xdotool key Return
for i in $(seq 100); do
  choice=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Importar contatos$' 2>/dev/null | grep -v "^$dialog\$" | head -n1 || true)
  [ -n "$choice" ] && break
  sleep 0.1
done
[ -n "$choice" ] || fail "no choice dialog after the file dialog"
wait_steady "$choice" || fail "the choice dialog never finished drawing"
import -window root "$artifacts/io-import-choice.png"
[ "$(count)" = 2 ] || fail "rows were written before the choice"
xdotool windowactivate --sync "$choice" 2>/dev/null || true
# The name that exists is listed; the default imports every card and keeps both contacts
# of the existing name. The name Windows-1252 cannot hold goes in as its Latin letters.
xdotool key Return
answer_box velmor Return io-imported.png
[ "$(count)" = 6 ] || fail "the table holds $(names)"

step="the grid stands on the first contact imported"
toolbar Apagar
answer_box velmor alt+s io-delete-question.png
[ "$(names)" = "1 $(cp1252_hex "JOSÉ DA SILVA")
2 $(cp1252_hex "SOUZA; FILHO")
4 $(cp1252_hex "ANDRÉ LIMA")
5 $(cp1252_hex "NGUYEN VAN")
6 $(cp1252_hex "JOSÉ DA SILVA")" ] || fail "not the first imported contact deleted: $(names)"

step="Menu key: Exportar contatos in the grid's order"
# Two clicks on the name column's header sort by name, the second time downwards. Each is
# drawn before the next, which comes at another point of the header so that the two are
# never taken for a double click.
click_main_redrawn 150 124
click_main_redrawn 180 124
click_contact 1
before=$(shown_windows)
xdotool key Menu
wait_menu "$before" >/dev/null || fail "no menu on the Menu key"
xdotool key Down Down Return
dialog=$(wait_window "Exportar contatos") || fail "no file dialog"
wait_steady "$dialog" || fail "the file dialog never finished drawing"
focus_window "$dialog" || fail "the file dialog never took the keyboard"
xdotool key ctrl+a
xdotool type --delay 20 "$work/grade"
xdotool key Return
answer_box velmor Return io-exported.png
# The two of one name may come in either order; the name as written is a column of its own.
head -c3 "$work/grade.csv" | cmp - <(printf '\xef\xbb\xbf') || fail "no byte-order mark"
[ "$(tr -d '\r' <"$work/grade.csv" | head -n 1 | tail -c +4)" = "CODIGO,NOME,FN 1" ] ||
  fail "the export's header: $(head -n 1 "$work/grade.csv")"
[ "$(tr -d '\r' <"$work/grade.csv" | tail -n +2 | sed 's/^[0-9]*,//')" = "SOUZA; FILHO,
NGUYEN VAN,Nguyễn Văn
JOSÉ DA SILVA,
JOSÉ DA SILVA,
ANDRÉ LIMA," ] || fail "the export is not the grid in its order: $(cat "$work/grade.csv")"
import -window root "$artifacts/io-after.png"

step="command line: a header nothing explains, then --map"
printf 'Contato,Fone\r\nAna Lima,+55 11 1234-5678\r\n,,\r\n' >"$work/outro.csv"
before=$(count)
cli --import outro.csv --skip-bad; expect 1 err "--map"
[ "$(count)" = "$before" ] || fail "a header was taken for names: $(names)"
cli --import outro.csv --map "Apelido=Contato"; expect 2 err "Apelido"
cli --import outro.csv --map "Nome=Contato,Telefone=Fone" --skip-bad; expect 0 out "1 contacts imported"
phone=$(sql -e "SELECT d.TIPO, d.VALOR FROM $db.contatos c JOIN $db.contatos_detalhes d USING (CODIGO) WHERE c.NOME = 'ANA LIMA'" | tr '\t' ' ')
[ "$phone" = "TEL +55 11 1234-5678" ] || fail "the phone is not kept: '$phone'"
cli --export comfone.csv; expect 0
grep -qF 'CODIGO,NOME,Telefone 1' "$work/comfone.csv" || fail "no phone column in $(cat "$work/comfone.csv")"
grep -qF ",ANA LIMA,'+55 11 1234-5678" "$work/comfone.csv" ||
  fail "the phone is not written as text: $(cat "$work/comfone.csv")"
sql -e "DELETE FROM $db.contatos WHERE NOME = 'ANA LIMA'"
echo "contact exchange: all steps passed"
