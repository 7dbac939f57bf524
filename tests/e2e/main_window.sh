#!/usr/bin/env bash
# The real program's main window under X, against the test server holding a few contacts:
# the window shows them beside the letters A-Z standing on "A", the three status panels
# with a ticking clock; resized and back, the grids look as they did; the split button opens
# the Control Panel menu. Screenshots with the light palette, a dark palette and a scale
# factor of 2. A server that refuses the login gives "Nao conectou com o BD" and no window.
# Usage: main_window.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_main_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/main_window_support.sh"

sql "$db" -e "INSERT INTO contatos (NOME) VALUES ('MARIA DA SILVA'), ('JOAO PEREIRA'), ('ZULEICA'), ('ANTONIO'), ('BEATRIZ')"
write_ini "$password"

# Light palette.
start_velmor
import -window root "$artifacts/main-window.png"
# The clock ticks: the time panel (left 120, width 100 of the bottom bar) changes.
import -window "$main" -crop 100x20+120+449 "$work/clock1.png"
clock_moved() {
  import -window "$main" -crop 100x20+120+449 "$work/clock2.png"
  ! same_picture "$work/clock1.png" "$work/clock2.png"
}
wait_for clock_moved || fail "the clock did not change in ${wait_seconds:-20} s"

# Made larger the grids grow (main-window-resized.png); back at its first size they look
# exactly as they did (left 0, top 116, 538 x 326).
import -window "$main" -crop 538x326+0+116 "$work/grids1.png"
# Waits until the main window is $1 x $2 and drawn so.
sized() { [ "$(xwininfo -id "$main" | awk '/Width:/ {w = $2} /Height:/ {print w "x" $2}')" = "$1x$2" ]; }
resize_main() {
  xdotool windowsize --sync "$main" "$1" "$2" 2>/dev/null || xdotool windowsize "$main" "$1" "$2"
  wait_for sized "$1" "$2" || fail "the window never got to $1 x $2"
  wait_steady "$main" || fail "the window never finished drawing at $1 x $2"
}
resize_main 760 600
import -window root "$artifacts/main-window-resized.png"
resize_main 539 470
import -window "$main" -crop 538x326+0+116 "$work/grids2.png"
diff=$(compare -metric AE "$work/grids1.png" "$work/grids2.png" null: 2>&1 || true)
[ "${diff%% *}" = 0 ] || fail "back at its first size the grids look otherwise ($diff pixels)"

# The split button (band 2: left 11, top 72, 95 x 44) opens the menu of sixteen items.
before=$(shown_windows)
xdotool mousemove --window "$main" 40 94 click 1
menu=$(wait_menu "$before") || fail "no menu opened under the split button"
import -window root "$artifacts/control-panel-menu.png"
xdotool key Escape
wait_unmapped "$menu" || fail "Escape left the menu open"
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""

# A dark palette (the desktop's colour scheme through the Qt settings tool's theme).
mkdir -p "$work/config/qt6ct"
printf '[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\nstyle=Fusion\n' \
  >"$work/config/qt6ct/qt6ct.conf"
if [ -f /usr/share/qt6ct/colors/darker.conf ]; then
  start_velmor QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$work/config"
  import -window root "$artifacts/main-window-dark.png"
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
else
  echo "no dark colour scheme installed (qt6ct); main-window-dark.png not taken"
fi

# Twice the scale.
start_velmor QT_SCALE_FACTOR=2
import -window root "$artifacts/main-window-hidpi.png"
# Twice its size it would be taller than the screen: it is fitted, frame and title bar
# included.
read -r left top < <(xwininfo -id "$main" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {print x, $4}')
read -r width height < <(xwininfo -id "$main" | awk '/Width:/ {w = $2} /Height:/ {print w, $2}')
IFS=', ' read -r _ _ frame_top _ < <(xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //')
root_height=$(xwininfo -root | awk '/Height:/ {print $2}')
[ $((top - frame_top)) -ge 0 ] && [ $((top + height)) -le "$root_height" ] ||
  fail "at twice the scale the main window ($width x $height at $left,$top) leaves the screen"
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""

# A refused login: the message, the connection dialog to mend it, and on "Cancelar" the
# end, never the main window.
write_ini "not-the-password"
(cd "$work" && exec env QT_QPA_PLATFORM=xcb ./velmor 2>>"$work/velmor.err") &
pid=$!
answer_box Alerta Return
id=$(wait_window velmor) || fail "no box after the refused login"
no_window "Sistema de Velmor de Contatos" || fail "the main window showed without a connection"
answer_box velmor Return main-window-no-connection.png
# (Its title matched without its accented letter: some locales give xdotool no UTF-8.)
answer_box "Conex.*o com o banco de dados" Escape main-window-no-connection-dialog.png
wait_gone || fail "velmor did not end after the refused login"
[ "$code" = 1 ] || fail "exit code $code after the refused login, expected 1"
echo "main window: contacts, letters, status panels, clock, resize, menu, palettes, refused login"
