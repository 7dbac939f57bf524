#!/usr/bin/env bash
# Hostile text through the user's own paths in the real program: classic SQL-injection
# texts typed into the search dialog and into the contact editor's name box. The table
# changes only by the contacts the user added, each name reads back byte for byte (the
# box takes 50 characters and refuses the 51st), every search finds exactly what the text
# means with "%" and "_" as its only wildcards, and no statement but the program's own
# kinds reaches the server.
# Usage: commands_hostile.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_hostile_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/main_window_support.sh"

# Each case: whether a search for it finds one of the two first contacts (ANA, BRUNO), then
# the text as typed. Only "%" and "_" may widen a search; everything else is literal.
cases=(
  "no|' OR '1'='1"
  "no|' OR 1=1 --"
  "no|' OR 1=1 #"
  "no|'; DROP TABLE contatos; --"
  "no|'); DROP TABLE canario; --"
  "no|\" OR \"\"=\""
  "no|' UNION SELECT user() --"
  "no|' UNION ALL SELECT NULL, NULL --"
  "no|admin'--"
  "no|\\' OR 1=1 --"
  "no|\\\\'; DELETE FROM contatos; --"
  "no|\\"
  "yes|%"
  "yes|_"
  "no|%' OR '%'='"
  "no|_' OR 'x'='x"
  "no|a%b_c\\d"
  "no|1; UPDATE contatos SET NOME='X' --"
  "no|' AND SLEEP(5) --"
  "no|/* comment */ 'x"
  "no|'/**/OR/**/1=1"
  "no|''''"
  "no|\\'\\'"
  "no|' OR 'a' LIKE '%"
  "no|; SHOW TABLES;"
  "no|'; INSERT INTO contatos (NOME) VALUES ('HACK'); --"
  "no|0x27 OR 1=1"
  "no|\` OR 1=1 --"
  "no|') OR ('1'='1"
  "no|' UNION SELECT NOME FROM contatos WHERE '1'='1' --X"
)

sql "$db" -e "INSERT INTO contatos (NOME) VALUES ('ANA'), ('BRUNO');
  CREATE TABLE canario (n INT); INSERT INTO canario VALUES (7);"
write_ini "$password"
general_log_on
start_velmor

# What the name box holds of a typed text: capitals, at most 50 characters.
stored_text() { printf '%s' "$1" | tr a-z A-Z | cut -c1-50; }

# Searches for $1; $2 yes: a contact must be found (no box), no: "Não localizado!".
search() {
  local dialog
  toolbar Pesquisar
  dialog=$(wait_active Pesquisar) || fail "no search dialog"
  xdotool type --delay 25 -- "$1"
  xdotool key Return
  wait_unmapped "$dialog" || fail "the search dialog stayed"
  if [ "$2" = no ]; then
    answer_box velmor Return
  else
    # The box "not found" would be up once the window takes input again.
    if ! wait_command_done && no_window velmor; then fail "the window took no input after the search"; fi
    no_window velmor || fail "a contact was to be found"
  fi
}

long=""
for entry in "${cases[@]}"; do
  text=${entry#*|}
  [ ${#text} -gt 50 ] && long=$text
done
[ ${#long} = 51 ] || fail "the cases need one text of 51 characters (it has ${#long})"

# Before any is stored: each search means its text, not a statement.
for entry in "${cases[@]}"; do
  step="search before adding: ${entry#*|}"
  search "${entry#*|}" "${entry%%|*}"
done

# Each text as a new contact's name.
expected=("1 $(cp1252_hex ANA)" "2 $(cp1252_hex BRUNO)")
code=3
for entry in "${cases[@]}"; do
  text=${entry#*|}
  step="adding: $text"
  toolbar Novo
  editor=$(wait_active Contatos) || fail "no editor"
  wait_steady "$editor" || fail "the editor never finished drawing"
  focus_window "$editor" || fail "the editor never took the keyboard"
  xdotool type --delay 25 -- "$text"
  if [ "$text" = "$long" ]; then
    wait_steady "$editor" || fail "the editor never finished drawing the text"
    import -window root "$artifacts/hostile-editor-long.png"
  fi
  # Return moves on from the name to "Gravar", the next Return presses it: the window
  # takes the keys in the order sent.
  xdotool key Return Return
  answer_box velmor Return
  expected+=("$code $(cp1252_hex "$(stored_text "$text")")")
  code=$((code + 1))
done

step="the table after adding"
got=$(table_rows | tr '\t' ' ')
want=$(printf '%s\n' "${expected[@]}")
[ "$got" = "$want" ] || fail "the table holds
$got
instead of
$want"
[ "$(sql -e "SELECT n FROM $db.canario")" = 7 ] || fail "the other table changed"

# Now every text finds the contact named after it; the long one is stored without its 51st
# character, so the whole text finds nothing.
for entry in "${cases[@]}"; do
  text=${entry#*|}
  step="search after adding: $text"
  if [ "$text" = "$long" ]; then search "$text" no; else search "$text" yes; fi
done
import -window root "$artifacts/hostile-main-window.png"

# Only the program's own kinds of statement reached the server: checking the tables at
# start, reading the table (and its columns' collation), the next code, searching, adding
# and reading the added row back, asking whether the table changed.
step="the statements sent"
program_statements >"$work/statements"
# A literal is quotes around anything but a lone quote, so no text ended one early.
literal="'([^']|'')*'"
grep -v -E "^(Query|Execute|Prepare): (SHOW INDEX FROM contatos|SHOW FULL COLUMNS FROM contatos|SELECT COUNT\(\*\) FROM information_schema\.COLLATIONS WHERE COLLATION_NAME='latin1_swedish_ci' AND CHARACTER_SET_NAME='latin1'|WITH RECURSIVE b\(n\) AS [^;]* COLLATE latin1_swedish_ci\) FROM b|SHOW COLUMNS FROM \`contatos\`|SHOW SESSION VARIABLES WHERE Variable_name IN \('wsrep_on', 'wsrep_sync_wait'\)|SHOW FULL TABLES LIKE 'contatos.{1,2}detalhes'|SELECT \* FROM contatos|SELECT [^;]*FROM contatos WHERE [^']*NOME LIKE $literal[^']*|INSERT INTO contatos\( NOME \) VALUES\( $literal \)|SELECT \* FROM contatos WHERE contatos\.CODIGO=[0-9]+| ?SELECT AUTO_INCREMENT +FROM information_schema\.tables +WHERE TABLE_NAME='contatos' and TABLE_SCHEMA=DATABASE\(\);?|SELECT IFNULL\(CAST\(UPDATE_TIME AS CHAR\), [^;]* FROM information_schema\.tables WHERE TABLE_NAME='contatos' and TABLE_SCHEMA=DATABASE\(\))$" \
  "$work/statements" >"$work/others" || true
[ ! -s "$work/others" ] || fail "statements of another kind reached the server:
$(cat "$work/others")"
inserts=$(grep -c "^Query: INSERT INTO contatos( NOME )" "$work/statements" || true)
[ "$inserts" = "${#cases[@]}" ] || fail "$inserts INSERT statements for ${#cases[@]} contacts:
$(cat "$work/statements")"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "hostile input: ${#cases[@]} texts searched and stored as typed, nothing else reached the server"
