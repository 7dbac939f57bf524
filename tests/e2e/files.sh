#!/usr/bin/env bash
# Files on the real program's command line: an import of a FIFO comes back at once with the
# reason; an export onto a symlink (to a file, or dangling) is refused and its target left
# as it was; a name a spreadsheet would run as a formula is exported after an apostrophe
# and imported without it; a file mixing UTF-8 and Windows-1252 lines is refused, naming
# the first UTF-8 line, until --encoding says how to read it.
# Usage: files.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_files_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/main_window_support.sh"

write_ini "$password"
source "$here/command_line.sh"

step="--import of a FIFO"
mkfifo "$work/pipe.csv"
started=$(date +%s)
cli --import pipe.csv; expect 1 err "named pipe (FIFO)"
grep -qF "pipe.csv" "$work/err" || fail "the file is not named: $(cat "$work/err")"
[ $(($(date +%s) - started)) -lt 30 ] || fail "the refusal took $(($(date +%s) - started)) s"
cli --import /dev/null --format csv; expect 1 err "device"
[ "$(count)" = 0 ] || fail "rows were written"

step="formula names exported after an apostrophe"
sql "$db" -e "INSERT INTO contatos (NOME) VALUES ('=1+2'), ('+CMD|'' /C CALC''!A0'), ('-2+3'), ('@SUM(1;2)'), ('ANA')"
before=$(names)
cli --export todos.csv; expect 0 out "5 contacts exported"
printf '\xef\xbb\xbfCODIGO,NOME\r\n1,'"'"'=1+2\r\n2,'"'"'+CMD|'"'"' /C CALC'"'"'!A0\r\n3,'"'"'-2+3\r\n4,'"'"'@SUM(1;2)\r\n5,ANA\r\n' |
  cmp - "$work/todos.csv" || fail "the CSV differs: $(cat "$work/todos.csv")"
sql "$db" -e "DELETE FROM contatos; ALTER TABLE contatos AUTO_INCREMENT=1"
cli --import todos.csv; expect 0 out "5 contacts imported"
[ "$(names)" = "$before" ] || fail "the names did not come back as they were: $(names)"

step="--export onto a symlink"
printf 'precious\n' >"$work/target.csv"
ln -s target.csv "$work/link.csv"
cli --export link.csv; expect 1 err "symbolic link"
[ "$(cat "$work/target.csv")" = precious ] || fail "the link's target was written"
[ -L "$work/link.csv" ] || fail "the link was replaced"
ln -s missing.csv "$work/dangling.csv"
cli --export dangling.csv; expect 1 err "symbolic link"
[ ! -e "$work/missing.csv" ] || fail "the dangling link's target was created"
cli --export pipe.csv; expect 1 err "named pipe (FIFO)"
[ -p "$work/pipe.csv" ] || fail "the FIFO was replaced"
[ -z "$(find "$work" -maxdepth 1 -name '.*.csv.*')" ] || fail "a temporary file was left behind"
# A regular file is replaced, as before.
cli --export target.csv; expect 0 out "5 contacts exported"
cmp -s "$work/target.csv" "$work/todos.csv" || fail "the regular file was not replaced"

step="a file mixing UTF-8 and Windows-1252 lines"
cli --help; expect 0 out "--encoding utf8|cp1252"
printf 'CODIGO;NOME\r\n1;Jos\xe9 Ramos\r\n2;JOS\xc3\x89 ALVES\r\n3;Ana\r\n' >"$work/misto.csv"
sql "$db" -e "DELETE FROM contatos; ALTER TABLE contatos AUTO_INCREMENT=1"
cli --import misto.csv; expect 1 err "line 3 is UTF-8"
grep -qF -- "--encoding" "$work/err" || fail "the way out is not said: $(cat "$work/err")"
[ "$(count)" = 0 ] || fail "rows were written"
cli --import misto.csv --encoding utf8; expect 1 err "line 2: the line is not valid UTF-8"
[ "$(count)" = 0 ] || fail "rows were written"
cli --import misto.csv --encoding utf8 --skip-bad; expect 0 out "2 contacts imported"
[ "$(names)" = "1 $(cp1252_hex "JOSÉ ALVES")
2 $(cp1252_hex "ANA")" ] || fail "the table holds $(names)"
sql "$db" -e "DELETE FROM contatos; ALTER TABLE contatos AUTO_INCREMENT=1"
cli --import misto.csv --encoding cp1252; expect 0 out "3 contacts imported"
[ "$(names)" = "1 $(cp1252_hex "JOSÉ RAMOS")
2 $(cp1252_hex "JOSÃ‰ ALVES")
3 $(cp1252_hex "ANA")" ] || fail "the table holds $(names)"
cli --import misto.csv --encoding latin9; expect 2 err "latin9"
cli --export x.csv --encoding utf8; expect 2 err "--encoding"
echo "files: all steps passed"
