#!/usr/bin/env bash
# Printing from the real program's main window: "Imprimir" runs the listing with its
# progress window and shows the modal preview titled with the job title; the preview's PDF
# button asks for a file name and writes the pages, whose text is the title, the headings
# and the names in the grid's order (also after sorting the grid by NOME descending); the
# grid's current contact is the same after the preview closes; an empty table gives one page
# with the headings only. The program runs without a print service, so the built-in PDF
# printer (which asks for the file) is the PDF button's printer.
# Usage: printing.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_print_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/main_window_support.sh"
command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null || { echo "no poppler-utils"; exit 77; }

# 130 contacts whose codes do not follow their names: CONTATO 001 .. CONTATO 130.
values=$(for i in $(seq 1 130); do printf "('CONTATO %03d')," $(((i * 37) % 130 + 1)); done)
sql "$db" -e "INSERT INTO contatos (NOME) VALUES ${values%,}"
write_ini "$password"
# The Portuguese texts of the message table; no print service to find.
velmor_env=(LANG=pt_BR.UTF-8 LANGUAGE=pt_BR CUPS_SERVER="$work/no-cups.sock")

# The preview's tool area, in its client pixels: last page, PDF, the print button's arrow.
# They follow the band's "Página 1 de 3".
preview_last=(212 21)
preview_pdf=(250 21)
preview_print_arrow=(313 21)

# Runs "Imprimir", saves the PDF as $1 through the preview's PDF button and closes the
# preview; $2 names the screenshots (empty: none).
print_to_pdf() {
  local file=$1 shots=${2:-} id dialog watcher=""
  # The progress window is up only while the pages are laid out, a moment for 130
  # contacts: a watcher holds the program still the moment it shows, for the screenshot.
  rm -f "$work/progress.png" "$artifacts/${shots:-none}-progress.png"
  if [ -n "$shots" ]; then
    (
      for i in $(seq 3000); do
        progress=$(xdotool search --onlyvisible --pid "$pid" --name '^velmor$' 2>/dev/null | head -n1 || true)
        if [ -n "$progress" ]; then
          kill -STOP "$pid"
          # Only while the preview is not up yet is the window found the progress window.
          xdotool search --onlyvisible --pid "$pid" --name '^Lista de Contatos$' >/dev/null 2>&1 ||
            import -window root "$work/progress.png" || true
          kill -CONT "$pid"
          exit 0
        fi
        xdotool search --onlyvisible --pid "$pid" --name '^Lista de Contatos$' >/dev/null 2>&1 && exit 0
      done
    ) &
    watcher=$!
  fi
  toolbar Imprimir
  id=$(wait_window "Lista de Contatos") || fail "no preview"
  wait_steady "$id" || fail "the preview never finished drawing"
  if [ -n "$shots" ]; then
    wait "$watcher" || true
    if [ -s "$work/progress.png" ]; then
      cp "$work/progress.png" "$artifacts/$shots-progress.png"
    else
      echo "the progress window closed before a screenshot could be taken"
    fi
    import -window root "$artifacts/$shots-preview.png"
    import -window "$id" "$work/preview-page1.png"
    xdotool mousemove --window "$id" "${preview_last[@]}" click 1
    wait_changed "$id" "$work/preview-page1.png" || fail "the preview did not turn to the last page"
    import -window root "$artifacts/$shots-preview-page3.png"
    before=$(shown_windows)
    xdotool mousemove --window "$id" "${preview_print_arrow[@]}" click 1
    menu=$(wait_menu "$before") || fail "no menu under the print button's arrow"
    import -window root "$artifacts/$shots-print-menu.png"
    xdotool key Escape
    wait_unmapped "$menu" || fail "Escape left the print menu open"
  fi
  xdotool mousemove --window "$id" "${preview_pdf[@]}" click 1
  dialog=$(wait_window velmor) || fail "no file dialog after the PDF button"
  wait_steady "$dialog" || fail "the file dialog never finished drawing"
  [ -n "$shots" ] && import -window root "$artifacts/$shots-file-dialog.png"
  focus_window "$dialog" || fail "the file dialog never took the keyboard"
  # The name box has the focus; a whole path replaces what it suggests.
  xdotool key ctrl+a
  xdotool type --delay 20 "$file"
  xdotool key Return
  for i in $(seq 100); do [ -s "$file" ] && break; sleep 0.1; done
  [ -s "$file" ] || fail "no PDF written to $file"
  # The file dialog gone, the preview takes the keys again.
  wait_unmapped "$dialog" || fail "the file dialog stayed"
  focus_window "$id" || fail "the preview never took the keyboard back"
  xdotool key --clearmodifiers alt+F4
  for i in $(seq 100); do no_window "Lista de Contatos" && break; sleep 0.1; done
  no_window "Lista de Contatos" || fail "the preview did not close"
}

# Fails unless $1 has $2 A4 pages whose text is the title, the headings and the names
# given on standard input, in that order.
expect_pdf() {
  local file=$1 pages=$2
  pdfinfo "$file" >"$work/info"
  grep -q "^Pages: *$pages\$" "$work/info" || fail "$file: not $pages pages: $(grep Pages "$work/info")"
  grep -q "^Page size:.*(A4)" "$work/info" || fail "$file: not A4: $(grep 'Page size' "$work/info")"
  pdftotext -layout "$file" "$work/text"
  [ "$(grep -c 'Listagem de Contatos' "$work/text")" = "$pages" ] || fail "$file: the title is not on every page"
  [ "$(grep -c -E 'Código +Nome' "$work/text")" = "$pages" ] || fail "$file: the headings are not on every page"
  grep -o -E 'CONTATO [0-9]{3}' "$work/text" >"$work/names" || true
  diff -u - "$work/names" >"$work/names.diff" || fail "$file: the names differ from the grid's:
$(head -20 "$work/names.diff")"
}

# Deletes the grid's current contact; prints its name as the server had it.
delete_current() {
  sql -e "SELECT NOME FROM $db.contatos ORDER BY CODIGO" >"$work/before"
  toolbar Apagar
  answer_box velmor alt+s # "Sim" in Portuguese
  sql -e "SELECT NOME FROM $db.contatos ORDER BY CODIGO" >"$work/after"
  { diff "$work/before" "$work/after" || true; } | sed -n 's/^< //p'
}

start_velmor "${velmor_env[@]}"

step="the listing in the grid's order"
# The grid shows the rows in the order the server read them (its name index).
sql -e "SELECT NOME FROM $db.contatos" >"$work/grid-order"
xdotool key Home
click_contact 5 # CONTATO 005 is current
print_to_pdf "$work/listing.pdf" printing
expect_pdf "$work/listing.pdf" 3 <"$work/grid-order"
pdftoppm -png -r 60 -f 1 -l 1 "$work/listing.pdf" "$work/page"
cp "$work"/page*.png "$artifacts/printing-pdf-page1.png"
step="the current contact after the preview"
gone=$(delete_current)
[ "$gone" = "CONTATO 005" ] || fail "the current contact after the preview was '$gone'"
grep -v -x "CONTATO 005" "$work/grid-order" >"$work/grid-order.1" || true

step="the listing sorted by NOME descending"
# The second click at another point of the heading, so that the two are never a double
# click; each is drawn before the next.
click_main_redrawn 150 124 # the NOME heading: ascending
click_main_redrawn 180 124 # and descending
import -window root "$artifacts/printing-grid-descending.png"
click_contact 1
xdotool key Home Down
sort -r "$work/grid-order.1" >"$work/grid-order.2"
print_to_pdf "$work/descending.pdf"
expect_pdf "$work/descending.pdf" 3 <"$work/grid-order.2"
step="the current contact after the sorted preview"
second=$(sed -n 2p "$work/grid-order.2")
gone=$(delete_current)
[ "$gone" = "$second" ] || fail "the current contact after the preview was '$gone', not '$second'"

step="a new contact, the listing, then Apagar"
# The new contact is added at the grid's end and is current; the listing reads the rows
# again in the server's order, where it stands elsewhere: it must stay the current one.
toolbar Novo
editor=$(wait_active Contatos) || fail "no editor"
xdotool type --delay 40 "novo antes da lista"
xdotool mousemove --window "$editor" 247 32 click 1
answer_box velmor Return printing-new-saved.png
print_to_pdf "$work/with-new.pdf"
gone=$(delete_current)
[ "$gone" = "NOVO ANTES DA LISTA" ] || fail "Apagar after the preview deleted '$gone', not the new contact"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""

step="the listing of an empty table"
sql -e "DELETE FROM $db.contatos; ALTER TABLE $db.contatos AUTO_INCREMENT = 1"
start_velmor "${velmor_env[@]}"
print_to_pdf "$work/empty.pdf"
expect_pdf "$work/empty.pdf" 1 </dev/null

step="Editar on an empty list"
general_log_on
toolbar Editar
# The dataset refuses the edit and says so; the editor's boxes stay read-only.
answer_box "Quintor: DataControls error" Return printing-empty-edit-refused.png
editor=$(wait_active Contatos) || fail "no editor"
xdotool type --delay 40 "ninguem"
import -window root "$artifacts/printing-empty-editor.png"
xdotool mousemove --window "$editor" 247 32 click 1
for i in $(seq 50); do no_window Contatos && break; sleep 0.1; done
no_window Contatos || fail "the editor stayed open on an empty list"
# A box the save would bring is up once the window takes input again.
if ! wait_command_done && no_window velmor; then fail "the window took no input after the edit"; fi
no_window velmor || fail "a box claimed something for an edit without a row: $(ocr "$(wait_window velmor)")"
[ "$(sql -e "SELECT COUNT(*) FROM $db.contatos")" = 0 ] || fail "the table holds rows after an edit without a row"
! program_statements | grep -Eq "INSERT|UPDATE" || fail "an edit without a row sent: $(program_statements | grep -E 'INSERT|UPDATE')"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "printing: progress, preview, PDF of 3 pages in the grid's order, sorted, current kept (also a new contact), empty, no edit without a row"
