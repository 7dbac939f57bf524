# Sourced by the end-to-end scripts that run the program's command line (after
# main_window_support.sh): the program in its folder, what it answered, what the table holds.

# The table as codes and the names' bytes in hex, one contact a line; and how many there are.
names() { sql -e "SELECT CODIGO, HEX(NOME) FROM $db.contatos ORDER BY CODIGO" | tr '\t' ' '; }
count() { sql -e "SELECT COUNT(*) FROM $db.contatos"; }

# Runs the command line in the program's folder; status in $code, output in out/err. The
# timeout only keeps a hang from stalling the suite: a hang fails the step (status 124).
cli() {
  code=0
  (cd "$work" && env LC_ALL=C.UTF-8 LANGUAGE= timeout 60 ./velmor "$@" >"$work/out" 2>"$work/err") ||
    code=$?
}
# expect <status> [<file> <text>]: the last cli ended with that status, and wrote the text.
expect() {
  [ "$code" = "$1" ] || fail "exit $code instead of $1; stderr: $(cat "$work/err")"
  [ -z "${2:-}" ] || grep -qF -- "$3" "$work/$2" || fail "no '$3' in $2: $(cat "$work/$2")"
}
