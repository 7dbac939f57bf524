#!/usr/bin/env bash
# The real program's first run against a server whose root logs in only through the local
# socket (the built-in settings are refused): the connection dialog shows instead of the
# failure boxes; a user the server lets in without CREATE gets the missing right named by
# "Testar" and by OK, which leaves the dialog open; "Testar" with a wrong password shows the
# server's refusal; the right user then leads to the main window and a written velmor.INI with the typed settings, and the
# set-up created the database. Screenshots of the dialog in a light and a dark palette.
# Usage: first_run_dialog.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_first_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/main_window_support.sh"

user=velmor_e2e_user_$$
secret="Certa-$$"
weak=velmor_e2e_weak_$$
weak_secret="Fraca-$$"
admin=velmor_e2e_admin_$$
admin_secret="Admin-$$"
admin_sql() {
  mariadb --no-defaults -h127.0.0.1 -P3306 --protocol=tcp -u"$admin" -p"$admin_secret" -N -B "$@"
}
# root's accounts, restored to their password login whatever happens.
root_hosts=$(sql -e "SELECT Host FROM mysql.user WHERE User = 'root'")
restore_root() {
  local host
  for host in $root_hosts; do
    admin_sql -e "ALTER USER 'root'@'$host' IDENTIFIED BY '$password'" 2>/dev/null || true
  done
  admin_sql -e "FLUSH PRIVILEGES" 2>/dev/null || true
  sql -e "DROP USER IF EXISTS '$admin'@'%', '$user'@'%', '$weak'@'%'" 2>/dev/null || true
}
trap 'restore_root; cleanup' EXIT
sql -e "DROP DATABASE $db; CREATE USER '$admin'@'%' IDENTIFIED BY '$admin_secret';
        GRANT ALL PRIVILEGES ON *.* TO '$admin'@'%' WITH GRANT OPTION;
        CREATE USER '$user'@'%' IDENTIFIED BY '$secret'; GRANT ALL ON $db.* TO '$user'@'%';
        CREATE USER '$weak'@'%' IDENTIFIED BY '$weak_secret';"
for host in $root_hosts; do
  admin_sql -e "ALTER USER 'root'@'$host' IDENTIFIED VIA unix_socket"
done
if sql -e "SELECT 1" >/dev/null 2>&1; then fail "root still logs in with its password"; fi

dialog_title='Conex.*o com o banco de dados'
start_first_run() {
  rm -f "$work/velmor.INI"
  : >"$work/velmor.err"
  (cd "$work" && exec env QT_QPA_PLATFORM=xcb "$@" ./velmor 2>>"$work/velmor.err") &
  pid=$!
  answer_box Alerta Return
  dialog=$(wait_window "$dialog_title") || fail "no connection dialog after the refused login"
  wait_steady "$dialog" || fail "the connection dialog never finished drawing"
  focus_window "$dialog" || fail "the connection dialog never took the keyboard"
}
# Waits for the n-th answer ($1) the dialog logged.
wait_answer() {
  local i
  for i in $(seq 1 200); do
    [ "$(grep -c 'connection answer:' "$work/velmor.err" || true)" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "the dialog showed no answer"
}

# Dark palette first: only a screenshot, then Cancel ends the program without a file.
step="dark dialog"
mkdir -p "$work/config/qt6ct"
printf '[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\nstyle=Fusion\n' \
  >"$work/config/qt6ct/qt6ct.conf"
if [ -f /usr/share/qt6ct/colors/darker.conf ]; then
  start_first_run QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$work/config"
  import -window root "$artifacts/connection-dialog-dark.png"
  step="cancel"
  xdotool key --clearmodifiers Escape
  answer_box velmor Return
  wait_gone || fail "velmor did not end after Cancel"
  [ ! -e "$work/velmor.INI" ] || fail "Cancel wrote velmor.INI"
else
  echo "no dark colour scheme installed (qt6ct); connection-dialog-dark.png not taken"
fi

step="refused defaults"
start_first_run
wait_answer 1
grep -q "connection answer: .*Access denied for user 'root'" "$work/velmor.err" ||
  fail "the dialog does not show the server's refusal of root"
no_window velmor || fail "an error box showed beside the dialog"
import -window root "$artifacts/connection-dialog.png"

step="no CREATE right"
# The focus starts in the user box; the password and database boxes follow it.
xdotool type --delay 30 "$weak"
xdotool key --clearmodifiers Tab ctrl+a
xdotool type --delay 30 "$weak_secret"
xdotool key --clearmodifiers Tab ctrl+a
xdotool type --delay 30 "$db"
xdotool key --clearmodifiers alt+t
wait_answer 2
grep "connection answer:" "$work/velmor.err" | tail -n1 |
  grep -q "tem o direito CREATE no servidor.*CREATE command denied to user '$weak'" ||
  fail "Testar did not name the missing CREATE right"
import -window root "$artifacts/connection-dialog-no-create.png"
# OK tries the set-up: refused, the dialog stays with the server's reason and nothing else.
xdotool key --clearmodifiers Return
wait_answer 3
grep "connection answer:" "$work/velmor.err" | tail -n1 | grep -q "CREATE command denied" ||
  fail "OK did not show the refusal in the dialog"
wait_window "$dialog_title" >/dev/null || fail "the dialog closed after the refused set-up"
no_window velmor || fail "an error box showed beside the dialog"
no_window "Sistema de Velmor de Contatos" || fail "a main window opened without the set-up"
[ ! -e "$work/velmor.INI" ] || fail "a refused set-up wrote velmor.INI"
[ -z "$(admin_sql -e "SHOW DATABASES LIKE '$db'")" ] || fail "the database was created"

step="wrong password"
xdotool key --clearmodifiers shift+Tab shift+Tab ctrl+a
xdotool type --delay 30 "$user"
xdotool key --clearmodifiers Tab ctrl+a
xdotool type --delay 30 "wrong"
xdotool key --clearmodifiers Tab ctrl+a
xdotool type --delay 30 "$db"
xdotool key --clearmodifiers alt+t
wait_answer 4
grep "connection answer:" "$work/velmor.err" | tail -n1 | grep -q "Access denied for user '$user'" ||
  fail "Testar did not show the refusal of the wrong password"
import -window root "$artifacts/connection-dialog-refused.png"

step="right password"
xdotool key --clearmodifiers shift+Tab ctrl+a
xdotool type --delay 30 "$secret"
xdotool key --clearmodifiers alt+t
wait_answer 5
grep "connection answer:" "$work/velmor.err" | tail -n1 | grep -qv "Access denied" ||
  fail "Testar did not connect with the right password"
! grep -q "$secret" "$work/velmor.err" || fail "the password reached the log"
xdotool key --clearmodifiers Return
main=$(wait_window "Sistema de Velmor de Contatos") || fail "no main window after OK"
expected=$(printf '[BANCO]\r\ncSistema=velmor\r\ncServidor=localhost\r\ncBanco=%s\r\ncUsuario=%s\r\ncSenha=%s\r\nnPorta=3306.00000\r\n' "$db" "$user" "$secret")
[ "$(cat "$work/velmor.INI" 2>/dev/null)" = "$expected" ] || { od -c "$work/velmor.INI" >&2 || true; fail "velmor.INI is not the typed settings"; }
[ "$(admin_sql -e "SHOW TABLES IN $db" | tr '\n' ' ')" = "contatos contatos_detalhes " ] || fail "the set-up did not create the tables"
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
echo "first run: dialog on a refused login and a missing right, the server's answers, the main window and velmor.INI"
