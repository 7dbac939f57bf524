#!/usr/bin/env bash
# The window adds contacts one by one while another process imports a large file into the
# same table, in rounds (the later ones leaving out the names stored already). The window
# reads the list again whenever the table changed, while the user goes on clicking: every
# box it shows is true (each contact it says it saved is stored, and was sent, exactly
# once), and the window never dies.
# Usage: concurrent_import.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_busy_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v tesseract >/dev/null || { echo "no OCR (tesseract) to read the boxes"; exit 77; }
source "$here/main_window_support.sh"
write_ini "$password"

rounds=${VELMOR_E2E_ROUNDS:-3}
per_round=${VELMOR_E2E_IMPORT_ROWS:-100000}
saves_per_round=${VELMOR_E2E_SAVES:-4}

# The file of round $1: the names of every round up to it, so that a later round with
# --skip-existing leaves out the names stored already and adds its own.
make_file() {
  awk -v rounds="$1" -v n="$per_round" 'BEGIN {
    print "CODIGO,NOME"
    for (r = 1; r <= rounds; r++) for (i = 1; i <= n; i++) printf ",IMPORTADO %d %06d\r\n", r, i
  }' >"$work/round$1.csv"
}

general_log_on
start_velmor
saved=()
for r in $(seq 1 "$rounds"); do
  step="round $r"
  make_file "$r"
  options=()
  [ "$r" -gt 1 ] && options=(--skip-existing)
  (cd "$work" && exec env LC_ALL=C.UTF-8 ./velmor --import "round$r.csv" "${options[@]}" \
      >"$work/import$r.out" 2>"$work/import$r.err") &
  importer=$!
  for k in $(seq 1 "$saves_per_round"); do
    name="janela $r $k"
    open_editor Novo "$name"
    gravar
    # The only true answer for a save to a server that is up: it was saved.
    wait_seconds=120 expect_box "Sucesso" "n.o foi|not|perdeu|lost|Server|\[[0-9]+\]" "busy-saved-$r-$k.png"
    no_window Contatos || fail "the editor stayed open after '$name' was saved"
    saved+=("$(tr a-z A-Z <<<"$name")")
  done
  wait "$importer" || fail "the import of round $r failed: $(cat "$work/import$r.err")"
  kill -0 "$pid" 2>/dev/null || fail "the window died during round $r"
  # The window finds the import's rows when it becomes active again.
  xdotool windowactivate --sync "$main" 2>/dev/null || true
done
import -window root "$artifacts/busy-after-rounds.png"

step="what the server holds"
expected=$((rounds * per_round + ${#saved[@]}))
total=$(sql -e "SELECT COUNT(*) FROM $db.contatos")
[ "$total" = "$expected" ] || fail "the table holds $total contacts, not $expected"
program_statements >"$work/statements"
for name in "${saved[@]}"; do
  stored=$(sql -e "SELECT COUNT(*) FROM $db.contatos WHERE NOME = '$name'")
  [ "$stored" = 1 ] || fail "'$name' is stored $stored times"
  sent=$(grep -c "INSERT INTO contatos( NOME ) VALUES( '$name' )" "$work/statements" || true)
  [ "$sent" = 1 ] || fail "'$name' was sent $sent times"
done
kill -0 "$pid" 2>/dev/null || fail "the window died"
! grep -Eq "AddressSanitizer|runtime error|SEGV" "$work/velmor.err" || fail "the window reported a fault"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "concurrent import: $rounds rounds of $per_round names beside ${#saved[@]} saves, every box true"
