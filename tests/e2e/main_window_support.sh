# Shared by the main window's end-to-end scripts (sourced): a display of their own with a
# window manager (so the close box and Alt+F4 exist), a database of their own on the test
# server, the program copied into a folder with its velmor.INI, and waits for windows.
# Expects: exe, artifacts, password, db (the database name) set by the caller; screen_size
# (WxHxD) may give the display's size.

[ -n "${DISPLAY:-}" ] || { echo "no X display"; exit 77; }
command -v openbox >/dev/null || { echo "no window manager (openbox) installed"; exit 77; }

# xdotool reads the text it types in the locale's encoding: without a UTF-8 locale (an
# ordinary user's login shell may have none) "josé" would not be typed at all.
xdotool() { LC_ALL=C.UTF-8 command xdotool "$@"; }

work=$(mktemp -d)
# Each script remembers the window's place, columns and sort on its own, so a script that
# ends through "Fechar" leaves nothing behind that changes what another one clicks.
export XDG_STATE_HOME="$work/state"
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
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/display.sh"
start_display "$work" "${screen_size:-}" || exit 1
openbox >"$work/wm.log" 2>&1 &
wm_pid=$!
# The window manager is up once it has announced itself on the display.
for _ in $(seq 1 200); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
wmctrl -m >/dev/null 2>&1 || { echo "the window manager did not start"; exit 1; }
# The accented letter the tests type gets a key of its own (F13's): without one, xdotool
# remaps a spare key for each stroke and puts it back at once, and the program may read
# the key after it was put back and see nothing.
if xkbcomp -xkb "$DISPLAY" "$work/keymap.xkb" 2>/dev/null; then
  sed -i 's/key <FK13> {[^}]*};/key <FK13> { [ eacute, Eacute ] };/' "$work/keymap.xkb"
  xkbcomp -w 0 "$work/keymap.xkb" "$DISPLAY" 2>/dev/null || true
fi

cp "$exe" "$work/velmor"
sql -e "DROP DATABASE IF EXISTS $db; CREATE DATABASE IF NOT EXISTS $db CHARACTER SET 'latin1'  COLLATE 'latin1_swedish_ci';"
# The table exactly as the program's first run makes it.
sql "$db" -e "$("${VELMOR_CONTACT_SCHEMA:?the program that prints the contact table}")"

# velmor.INI beside the program; $1 is the password written into it.
write_ini() {
  printf '[BANCO]\r\ncSistema=velmor\r\ncServidor=localhost\r\ncBanco=%s\r\ncUsuario=root\r\ncSenha=%s\r\nnPorta=3306.00000\r\n' \
    "$db" "$1" >"$work/velmor.INI"
  chmod 600 "$work/velmor.INI"
}

source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"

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
  wait_steady "$main" || fail "the main window never finished drawing"
}

# Waits for the window with the id $1 to stand still when it is still shown (a box may have
# ended the program, or come before any main window).
wait_steady_if_shown() {
  [ -n "${1:-}" ] && xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
  wait_steady "$1" || true
}

# Answers the box named $1 with the key $2 after a screenshot named $3 (optional).
answer_box() {
  local id
  id=$(wait_window "$1") || fail "no box '$1'"
  wait_steady "$id" || fail "the box '$1' never finished drawing"
  [ -n "${3:-}" ] && import -window root "$artifacts/$3"
  key_until_gone "$id" "$2" || fail "the box '$1' stayed"
  # What lay under it is drawn again (the main window is gone when the box ended it).
  wait_steady_if_shown "${main:-}"
}

fail() {
  echo "FAIL: ${step:+$step: }$*" >&2
  # The screen as it was, for the scripts that name their steps.
  [ -n "${step:-}" ] && import -window root "$artifacts/failed-${0##*/}.png" 2>/dev/null
  # A sanitizer's report is shown from its start (its end is only the legend).
  if [ -f "$work/velmor.err" ]; then
    if grep -q "ERROR: AddressSanitizer" "$work/velmor.err"; then
      grep -A60 "ERROR: AddressSanitizer" "$work/velmor.err" | head -80 >&2
    else
      tail -20 "$work/velmor.err" >&2
    fi
  fi
  exit 1
}

# --- Driving the window's commands and watching the server --------------------------------

# Clicks the point ($1, $2) of the main window's client area ($3 clicks, default 1).
click_main() {
  xdotool mousemove --window "$main" "$1" "$2" click --repeat "${3:-1}" --delay 120 1
}

# The toolbar's buttons by caption (without accents: Calendario, Informacoes), left to right
# from x = 11, each 60 pixels wide, in a toolbar 548 wide. A button that would reach the
# window's edge, or under the chevron there, is hidden and clicked through the chevron's
# menu (Fechar at the laid-out size).
toolbar() {
  local names=(Novo Editar Apagar Pesquisar Imprimir Calculadora Calendario Informacoes Fechar)
  local i w visible room first k before
  w=$(xwininfo -id "$main" | awk '/Width:/ {print $2}')
  visible=$((w - 11 < 548 ? w - 11 : 548))
  room=$((60 * 9 - 1 >= visible ? visible - 14 : visible))
  for i in "${!names[@]}"; do
    if [ "${names[$i]}" = "$1" ]; then
      # What the click starts is waited for by the caller: its box, dialog or outcome.
      if [ $((60 * i + 59)) -lt "$room" ]; then
        click_main $((11 + 60 * i + 30)) 30
      else
        for first in $(seq 0 8); do [ $((60 * first + 59)) -ge "$room" ] && break; done
        before=$(shown_windows)
        click_main $((11 + visible - 7)) 30
        wait_menu "$before" >/dev/null || fail "no menu under the toolbar's chevron"
        for k in $(seq 0 $((i - first))); do xdotool key --clearmodifiers Down; done
        xdotool key --clearmodifiers Return
      fi
      return 0
    fi
  done
  fail "no toolbar button '$1'"
}

# The main window's grids, its client area between the toolbars and the status bar, into the
# picture $1: the status bar changes by itself (its clock).
grids_shot() {
  local w h
  read -r w h < <(xwininfo -id "$main" | awk '/Width:/ {w = $2} /Height:/ {print w, $2}')
  import -window "$main" -crop "${w}x$((h - 116 - 23))+0+116" +repage "$1"
}
grids_differ() {
  grids_shot "$work/grids-now.png"
  ! same_picture "$1" "$work/grids-now.png"
}
# Waits until the grids look otherwise than the picture $1 (from grids_shot), then until
# the window stands still: what changed them has been drawn.
wait_grids_changed() {
  wait_for grids_differ "$1" || fail "the grids never changed"
  wait_steady "$main" || fail "the main window never finished drawing"
}
# Clicks the point ($1, $2) of the main window's client area, as click_main does, and waits
# until what the click changes in the grids is drawn. Only for a click that changes them.
# The pointer is over the point before the picture to compare with is taken, so that no
# hovering is taken for the click's work.
click_main_redrawn() {
  xdotool mousemove --window "$main" "$1" "$2"
  wait_steady "$main" || fail "the main window never finished drawing"
  grids_shot "$work/grids-before.png"
  click_main "$@"
  wait_grids_changed "$work/grids-before.png"
}

# Waits until the program has done with what it was sent before, so that a box it brings
# is up by now: while a command runs the window takes no input, and a box holds the main
# window, so the menu of the contacts grid's header, asked for with a right click, opens
# only once the command has ended without one. The menu is closed again. Fails when no
# menu opens.
wait_command_done() {
  local before menu
  before=$(shown_windows)
  xdotool mousemove --window "$main" 150 124 click 3
  menu=$(wait_menu "$before") || return 1
  xdotool key Escape
  wait_unmapped "$menu"
}

# The contacts grid: the centre of line $1 (from 1) of its name column, in client pixels.
contact_line_y() { echo $((142 + 17 * ($1 - 1))); }
click_contact() {
  click_main 150 "$(contact_line_y "$1")" "${2:-1}"
  wait_steady "$main" || fail "the grid never finished drawing the click"
}

# The letters grid draws its current cell in the highlight colour: $letters_high, sampled
# from the cell of "A" where the grid stands at start (see sample_letters_highlight).
letters_high=""
sample_letters_highlight() {
  import -window "$main" "$work/shot.png"
  letters_high="#$(convert "$work/shot.png" -crop 1x1+480+142 -format '%[hex:p{0,0}]' info:)"
}

# Crops the current cell of the letters grid, wherever it is scrolled to, into $1.
letters_cell() {
  local top
  import -window "$main" "$work/shot.png"
  top=$(convert "$work/shot.png" -crop 1x309+480+133 +repage -fuzz 8% -fill black \
          -opaque "$letters_high" -fill white +opaque black txt:- |
        awk -F'[,:]' '/#000000/ && !seen {print $2; seen = 1}')
  [ -n "$top" ] || fail "no current cell in the letters grid"
  convert "$work/shot.png" -crop 40x14+443+$((133 + top + 1)) +repage "$1"
}

# What a window shows, read by OCR (enlarged, for the small font), on one line; $2 crops
# it first (a geometry such as 319x23+220+447), $3 gives more options to convert (-negate
# for light text on a dark highlight).
ocr() {
  import -window "$1" "$work/ocr.png"
  [ -n "${2:-}" ] && convert "$work/ocr.png" -crop "$2" +repage "$work/ocr.png"
  convert "$work/ocr.png" ${3:-} -resize 400% -colorspace Gray "$work/ocr-big.png"
  tesseract "$work/ocr-big.png" - 2>/dev/null | tr '\n' ' '
}

# True when the two pictures have the same pixels.
same_picture() {
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  [ "${diff%% *}" = 0 ]
}

# Asks the window to close through its close box in the window manager's title bar.
# The button is the rightmost of the title bar that the frame puts above the client area.
click_close_box() {
  local x y w left right top
  x=$(xwininfo -id "$main" | awk '/Absolute upper-left X/ {print $4}')
  y=$(xwininfo -id "$main" | awk '/Absolute upper-left Y/ {print $4}')
  w=$(xwininfo -id "$main" | awk '/Width:/ {print $2}')
  IFS=', ' read -r left right top _ < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //')
  # The question it brings is waited for by the caller.
  xdotool mousemove $((x + w + right - 12)) $((y - top / 2)) click 1
}

# The table as the server holds it: one line per row, code and the name's bytes in hex.
table_rows() {
  sql -e "SELECT CODIGO, HEX(NOME) FROM $db.contatos ORDER BY CODIGO"
}

# The name's bytes in hex, as Windows-1252, of the UTF-8 text $1.
cp1252_hex() {
  printf '%s' "$1" | iconv -f UTF-8 -t WINDOWS-1252 | od -An -tx1 | tr -d ' \n' | tr a-f A-F
}

# Turns the server's general log on (into mysql.general_log). Other tests may run at the
# same time, so every reading is filtered to the program's own connections.
# Only connections made after it count: another test may have switched the log on before
# this script's own set-up statements ran. Only lines logged since count too: a server
# restarted by another test numbers its connections from 1 again, while the log keeps the
# lines of the connections that had those numbers before.
general_log_on() {
  IFS=$'\t' read -r log_after log_since < <(sql -e "SET GLOBAL log_output = 'TABLE', general_log = 1; SELECT CONNECTION_ID(), NOW(6)")
}

# The statements the program's connections sent, one a line, in the order received. The
# program's connections are those that connected to or selected this script's database;
# the checks of this script never do (they name the table with its database instead).
program_statements() {
  sql -e "SELECT CONCAT(command_type, ': ', REPLACE(CONVERT(argument USING latin1), '\n', ' '))
            FROM mysql.general_log
           WHERE thread_id > ${log_after:-0} AND event_time >= '${log_since:-1970-01-01}'
             AND thread_id IN (SELECT thread_id FROM mysql.general_log
                                WHERE event_time >= '${log_since:-1970-01-01}'
                                  AND ((command_type = 'Connect' AND CONVERT(argument USING latin1) LIKE '% on $db %')
                                    OR (command_type = 'Init DB' AND CONVERT(argument USING latin1) = '$db')))
             AND command_type IN ('Query', 'Execute', 'Prepare')
           ORDER BY event_time, thread_id"
}

# The box named velmor must say $1 (an extended regular expression) and not $2; it is
# answered with Return after a screenshot named $3.
expect_box() {
  local id text
  id=$(wait_window velmor) || fail "no box"
  wait_steady "$id" || fail "the box never finished drawing"
  text=$(ocr "$id")
  import -window root "$artifacts/$3"
  grep -Eq -- "$1" <<<"$text" || fail "the box says '$text', not '$1'"
  [ -z "${2:-}" ] || ! grep -Eiq -- "$2" <<<"$text" || fail "the box says '$text'"
  key_until_gone "$id" Return || fail "the box stayed"
  wait_steady_if_shown "${main:-}"
}
# The third panel of the status bar must say $1 (a regular expression).
expect_status() {
  local text
  text=$(ocr "$main" 319x23+220+447)
  grep -Eiq -- "$1" <<<"$text" || fail "the status bar says '$text', not '$1'"
}
# Waits until the third panel of the status bar says $1 (a regular expression).
status_says() { grep -Eiq -- "$1" <<<"$(ocr "$main" 319x23+220+447)"; }
wait_status() {
  wait_for status_says "$1" || expect_status "$1"
}
# The editor: opened by the toolbar button $1, the text $2 typed into the name.
open_editor() {
  toolbar "$1"
  editor=$(wait_active Contatos) || fail "no editor"
  wait_steady "$editor" || fail "the editor never finished drawing"
  xdotool windowactivate --sync "$editor" 2>/dev/null || true
  xdotool type --delay 40 "$2"
}
# "Gravar": the box that tells how the save went is waited for by the caller (a busy server
# may take long to answer).
gravar() { xdotool mousemove --window "$editor" 247 32 click 1; }
cancelar() {
  xdotool mousemove --window "$editor" 247 64 click 1
  wait_unmapped "$editor" || fail "Cancelar left the editor"
}
