# Shared by the main window's end-to-end scripts (sourced): a display of their own with a
# window manager (so the close box and Alt+F4 exist), a database of their own on the test
# server, the program copied into a folder with its velmor.INI, and waits for windows.
# Expects: exe, artifacts, password, db (the database name) set by the caller.

[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 77; }
command -v openbox >/dev/null || { echo "no window manager (openbox) installed"; exit 77; }

work=$(mktemp -d)
pid=""
xvfb_pid=""
wm_pid=""
sql() {
  mariadb --no-defaults -h127.0.0.1 -P3306 --protocol=tcp -uroot -p"$password" -N -B "$@"
}
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  sql -e "DROP DATABASE IF EXISTS $db" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of this script's own, so that screenshots show only this program.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -auth /dev/null >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 5>&-
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox >"$work/wm.log" 2>&1 &
wm_pid=$!
sleep 0.5

cp "$exe" "$work/velmor"
sql -e "DROP DATABASE IF EXISTS $db; CREATE DATABASE IF NOT EXISTS $db CHARACTER SET 'latin1'  COLLATE 'latin1_swedish_ci';"
sql "$db" -e "CREATE TABLE \`contatos\` (\`CODIGO\` INT(10) NOT NULL AUTO_INCREMENT, \`NOME\` CHAR(50) NULL, PRIMARY KEY (\`CODIGO\`), INDEX \`NOME\` (\`NOME\`)) COLLATE='latin1_swedish_ci' ENGINE=InnoDB AUTO_INCREMENT=1;"

# velmor.INI beside the program; $1 is the password written into it.
write_ini() {
  printf '[BANCO]\r\ncSistema=velmor\r\ncServidor=localhost\r\ncBanco=%s\r\ncUsuario=root\r\ncSenha=%s\r\nnPorta=3306.00000\r\n' \
    "$db" "$1" >"$work/velmor.INI"
  chmod 600 "$work/velmor.INI"
}

# Waits for a visible window named $1 of process $pid; prints its id.
wait_window() {
  local i id
  for i in $(seq 1 200); do
    id=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || { echo "velmor ended before showing '$1'" >&2; return 1; }
    sleep 0.1
  done
  echo "no window '$1' within 20 s" >&2
  return 1
}

# Fails when a window named $1 is visible now.
no_window() {
  ! xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" >/dev/null 2>&1
}

# Waits up to 20 s for $pid to end and puts its exit code in $code.
wait_gone() {
  local i
  for i in $(seq 1 200); do
    if ! kill -0 "$pid" 2>/dev/null; then
      code=0
      wait "$pid" || code=$?
      pid=""
      return 0
    fi
    sleep 0.1
  done
  echo "velmor did not end within 20 s" >&2
  return 1
}

# Starts the program (extra environment in "$@"), takes the notice with Enter and waits for
# the main window; its id is left in $main.
start_velmor() {
  (cd "$work" && exec env QT_QPA_PLATFORM=xcb "$@" ./velmor 2>>"$work/velmor.err") &
  pid=$!
  local notice
  notice=$(wait_window Alerta) || { cat "$work/velmor.err" >&2; exit 1; }
  xdotool windowactivate --sync "$notice" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  main=$(wait_window "Sistema de Velmor de Contatos") || { cat "$work/velmor.err" >&2; exit 1; }
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  sleep 1
}

# Answers the box named $1 with the key $2 after a screenshot named $3 (optional).
answer_box() {
  local id
  id=$(wait_window "$1") || exit 1
  sleep 0.4
  [ -n "${3:-}" ] && import -window root "$artifacts/$3"
  xdotool windowactivate --sync "$id" 2>/dev/null || true
  xdotool key --clearmodifiers $2
  sleep 0.4
}

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/velmor.err" ] && tail -20 "$work/velmor.err" >&2
  exit 1
}
