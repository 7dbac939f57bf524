#!/usr/bin/env bash
# Two windows on two nodes of the cluster (cluster.sh runs this inside its namespace):
# window A on node 1, window B on node 2, both open contact XAVIER. A saves ALFA; A's own
# save makes it read no contact again. B's later save of BRAVO must be refused (the
# change of the other desktop, or the cluster's certification failure as a server error),
# never stored over ALFA; B's second save stores BRAVO once on every node, and A's window
# shows it after its next check, as B's shows a contact added through node 1.
# Usage: two_windows.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_cluster_two_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v tesseract >/dev/null || { echo "no OCR (tesseract) to read the boxes"; exit 77; }
[ -n "${VELMOR_CLUSTER_DIR:-}" ] || { echo "VELMOR_CLUSTER_DIR names the cluster's folder" >&2; exit 1; }
source "$here/../e2e/main_window_support.sh"

other=""
trap '[ -n "$other" ] && kill "$other" 2>/dev/null; cleanup' EXIT

node_sql() { local port=$1; shift; sql -P"$port" "$@"; }
# The table as node n (1 to 3) holds it; a read there waits until the node has applied
# what the others committed before it.
rows_on() { node_sql $((3305 + $1)) -e "SELECT CODIGO, NOME FROM $db.contatos ORDER BY CODIGO" | tr '\t\n' ': '; }
# Waits until every node holds $1 (rows as rows_on prints them).
wait_rows() {
  local n i
  for n in 1 2 3; do
    for i in $(seq 1 200); do
      [ "$(rows_on "$n")" = "$1" ] && break
      sleep 0.1
    done
    [ "$(rows_on "$n")" = "$1" ] || fail "node $n holds '$(rows_on "$n")', not '$1'"
  done
}
# A program folder of its own for each window, its velmor.INI naming one node.
program_for() {
  local d=$work/$1
  mkdir -p "$d"
  cp "$work/velmor" "$d/velmor"
  printf '[BANCO]\r\ncSistema=velmor\r\ncServidor=127.0.0.1:%s\r\ncBanco=%s\r\ncUsuario=root\r\ncSenha=%s\r\nnPorta=3306.00000\r\n' \
    "$2" "$db" "$password" >"$d/velmor.INI"
  chmod 600 "$d/velmor.INI"
}
gravar() { xdotool mousemove --window "$1" 247 32 click 1; }

# Node 1 logs the statements it receives into a file (a log table would count as writes
# of other connections and make window A read its contacts again).
log=$VELMOR_CLUSTER_DIR/node1/general.log
node_sql 3306 -e "SET GLOBAL general_log_file = '$log', log_output = 'FILE', general_log = 1"
# The log's lines without the time that starts some of them: thread, command, argument.
log_lines() { sed -E 's/^[0-9]{6} +[0-9]+:[0-9]+:[0-9]+//' "$log"; }
# The statements of A's connection (the last to open this database on node 1) after the
# line numbered $1 of the log.
a_statements() {
  local thread
  thread=$(log_lines | awk -v db="$db" '($2 == "Connect" && $5 == db) || ($2 == "Init" && $4 == db) {print $1}' | tail -n1)
  log_lines | tail -n +"$(($1 + 1))" | awk -v t="$thread" '$1 == t && ($2 == "Query" || $2 == "Execute")'
}

# The code is given: the first one a node hands out is its offset in the cluster, which
# depends on the order in which the nodes joined.
node_sql 3306 "$db" -e "INSERT INTO contatos (CODIGO, NOME) VALUES (1, 'XAVIER')"
wait_rows "1:XAVIER "
program_for a 3306
program_for b 3307

step="window B starts on node 2"
work=$work/b start_velmor
second=$main
other=$pid
step="window A starts on node 1"
work=$work/a start_velmor
first=$main

step="window B opens XAVIER"
xdotool windowactivate --sync "$second" 2>/dev/null || true
pid=$other main=$second click_contact 1
pid=$other main=$second toolbar Editar
editor2=$(pid=$other wait_window Contatos) || fail "no editor in window B"

step="window A saves ALFA"
xdotool windowactivate --sync "$first" 2>/dev/null || true
main=$first click_contact 1
main=$first toolbar Editar
editor1=$(wait_active Contatos) || fail "no editor in window A"
xdotool type --delay 40 "alfa"
logged=$(wc -l <"$log")
gravar "$editor1"
wait_rows "1:ALFA "
answer_box velmor Return cluster-a-saved.png
wait_active "Sistema de Velmor de Contatos" >/dev/null || fail "window A is not active after its box"

step="window A reads nothing again after its own save"
# The save marks the table after its write; each activation checks the mark.
# Once the check of a second activation has asked the server, the first one is over,
# with whatever it read.
xdotool windowactivate --sync "$second" 2>/dev/null || true
xdotool windowactivate --sync "$first" 2>/dev/null || true
marks() { a_statements "$logged" | grep -c "GLOBAL_STATUS"; }
for _ in $(seq 1 200); do
  [ "$(marks)" -ge 3 ] && break
  sleep 0.1
done
# One a line, shortened, for a failure to show.
statements=$(a_statements "$logged" | cut -c1-120)
[ "$(marks)" -ge 3 ] || fail "window A did not check the table twice: $statements"
grep -q "UPDATE contatos SET NOME='ALFA'" <<<"$statements" || fail "no save of ALFA from window A: $statements"
if grep -Eq "SELECT \* FROM contatos *$" <<<"$statements"; then
  fail "window A read all contacts again after its own save: $statements"
fi

step="window B saves BRAVO over ALFA"
xdotool windowactivate --sync "$editor2" 2>/dev/null || true
pid=$other wait_active Contatos >/dev/null || fail "window B's editor is not active"
xdotool type --delay 40 "bravo"
gravar "$editor2"
box=$(pid=$other wait_window velmor) || fail "no box in window B"
text=$(ocr "$box")
import -window root "$artifacts/cluster-b-refused.png"
if grep -q "1213" <<<"$text"; then
  echo "window B: the cluster refused the commit (certification failure)"
else
  grep -Eiq "outro|another" <<<"$text" || fail "the box says '$text'"
  grep -q "ALFA" <<<"$text" || fail "the box does not name ALFA: '$text'"
fi
wait_rows "1:ALFA "
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key --clearmodifiers Return
editor2=$(pid=$other wait_active Contatos) || fail "window B's editor closed after the refusal"
grep -q "BRAVO" <<<"$(ocr "$editor2")" || fail "window B's editor lost the name typed"

step="window B saves BRAVO on purpose"
gravar "$editor2"
wait_rows "1:BRAVO "
pid=$other answer_box velmor Return cluster-b-saved.png

step="window A shows BRAVO"
xdotool windowactivate --sync "$first" 2>/dev/null || true
# The current contact's name cell, in the highlight: read negated.
shown() { ocr "$first" 78x16+118+134 -negate; }
for _ in $(seq 1 100); do
  grep -q "BRAVO" <<<"$(shown)" && break
  sleep 0.2
done
import -window root "$artifacts/cluster-a-reread.png"
grep -q "BRAVO" <<<"$(shown)" || fail "window A still shows '$(shown)'"

step="window B shows a contact added through node 1"
node_sql 3306 "$db" -e "INSERT INTO contatos (NOME) VALUES ('CARLA')"
xdotool windowactivate --sync "$second" 2>/dev/null || true
# The second line's name cell.
listed() { ocr "$second" 78x16+118+151; }
for _ in $(seq 1 100); do
  grep -q "CARLA" <<<"$(listed)" && break
  sleep 0.2
done
import -window root "$artifacts/cluster-b-reread.png"
grep -q "CARLA" <<<"$(listed)" || fail "window B shows '$(listed)' on its second line"

kill "$pid" "$other"
wait "$pid" "$other" 2>/dev/null || true
pid="" other=""
echo "two windows on two nodes: the later save was refused, never stored over the earlier; the saving window read nothing again; each window followed the other node's changes"
