#!/usr/bin/env bash
# The real program remembers its main window between runs. With no state file it opens as
# it always did, centred; a confirmed end writes the file. Moved, resized, its name column
# dragged before the code column and widened, and sorted by name (two clicks on the title:
# descending), it ends; started again it stands at the same place with the same size, and
# its grid looks exactly as it did, the contacts really in that order. A damaged state file
# is passed over (a line in the debug log) and the window opens centred again.
# Usage: remembered_window.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_state_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/main_window_support.sh"
state=$XDG_STATE_HOME/velmor/window.json

# Read in code order they are not in name order either way.
sql "$db" -e "INSERT INTO contatos (NOME) VALUES ('ZULEICA'), ('MARIA DA SILVA'), ('BEATRIZ'), ('JOAO PEREIRA'), ('ANTONIO')"
write_ini "$password"

# The main window's client area on the screen: "left top width height".
geometry() {
  xwininfo -id "$main" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                              /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
# Waits until the geometry satisfies the awk condition $1 (on $1..$4: left top width height).
wait_geometry() {
  local i
  for i in $(seq 1 100); do
    geometry | awk "{ exit !($1) }" && return 0
    sleep 0.1
  done
  fail "the window never got to $1 (it is at $(geometry))"
}
# A column's width as the state file holds it (its keys come in alphabetical order).
file_width() {
  tr -d ' \n' <"$state" | grep -o "\"field\":\"$1\",\"width\":[0-9]*" | sed 's/.*://'
}
quit_velmor() {
  toolbar Fechar
  answer_box Sair alt+s
  wait_gone || fail "still running after Fechar, Sim"
  [ "$code" = 0 ] || fail "exit code $code"
}
# The header's row, and the first line of the contacts grid, in client pixels.
header_y=124
line1_y=$(contact_line_y 1)
grid_shot() { import -window "$main" -crop 410x326+0+116 +repage "$1"; }
# The first cell made current and the mouse taken off the grid, as both runs compare them.
# Home makes the first contact current: a sort keeps the contact that was current, which is
# whichever the server read first, while a start stands on the first one.
grid_ready() {
  click_main 40 "$line1_y"
  xdotool key --clearmodifiers Home
  xdotool mousemove --window "$main" 470 30
}
# Waits until the contacts grid has stopped changing and keeps its picture in $1.
grid_settled() {
  local i
  grid_shot "$1"
  for i in $(seq 1 50); do
    sleep 0.2
    grid_shot "$work/grid-again.png"
    same_picture "$1" "$work/grid-again.png" && return 0
    mv "$work/grid-again.png" "$1"
  done
  fail "the contacts grid never stopped changing"
}
# Waits until the contacts grid looks as the picture $1.
grid_as() {
  local i
  for i in $(seq 1 50); do
    grid_shot "$work/grid-now.png"
    same_picture "$1" "$work/grid-now.png" && return 0
    sleep 0.2
  done
  return 1
}

# The window as a start without anything remembered shows it: 539 x 470, centred.
as_laid_out() {
  local left width height screen_w centre
  read -r left _ width height < <(geometry)
  [ "$width $height" = "539 470" ] || fail "the window opened at $width x $height, not 539 x 470"
  screen_w=$(xwininfo -root | awk '/Width:/ {print $2}')
  centre=$((left + width / 2))
  [ $((centre - screen_w / 2)) -le 16 ] && [ $((screen_w / 2 - centre)) -le 16 ] ||
    fail "the window is not centred (its middle at x = $centre)"
}

step="first start without a state file"
[ ! -e "$state" ] || fail "a state file before the first start"
start_velmor
as_laid_out
[ ! -e "$state" ] || fail "a state file written before the end"
quit_velmor
[ -s "$state" ] || fail "the confirmed end wrote no state file"
code_w=$(file_width CODIGO)
name_w=$(file_width NOME)
[ -n "$code_w" ] && [ -n "$name_w" ] || fail "no column widths in $(cat "$state")"

step="moved, resized, the name column moved first and widened, sorted by name"
start_velmor
xdotool windowsize "$main" 700 560
wait_geometry '$3 == 700 && $4 == 560'
xdotool windowmove "$main" 60 40
wait_geometry '$1 < 200 && $2 < 200'
read -r moved_left moved_top _ _ < <(geometry)
# Drags the header with the left button from $1 through the x positions that follow, on the
# header's row; each step is where the pointer is before the next is sent. The grids are
# drawn anew before it ends.
drag_header() {
  local x
  xdotool mousemove --sync --window "$main" "$1" "$header_y"
  wait_steady "$main" || fail "the main window never finished drawing"
  grids_shot "$work/grids-before.png"
  xdotool mousedown 1
  shift
  for x in "$@"; do xdotool mousemove --sync --window "$main" "$x" "$header_y"; done
  xdotool mouseup 1
  wait_grids_changed "$work/grids-before.png"
}
# The name's title dragged onto the left of the code's.
name_x=$((24 + code_w + name_w / 2))
drag_header "$name_x" $((name_x - 20)) $((name_x - 60)) 40 30
# Now first: its right border dragged 90 pixels to the right. The window is 161 pixels
# wider than at first, and the name column is shown that much wider.
border_x=$((24 + name_w + 161 - 1))
drag_header "$border_x" $((border_x + 30)) $((border_x + 60)) $((border_x + 90))
# Two clicks on its title: descending. Each is drawn before the next, which comes at another
# point of the title, so that they are two clicks and never a double click.
click_main_redrawn $((24 + 30)) "$header_y"
click_main_redrawn $((24 + 60)) "$header_y"
# A sort keeps the contact the user stands on; the next start stands on the first one.
xdotool key Home
grid_ready
grid_settled "$work/grid-before.png"
cp "$work/grid-before.png" "$artifacts/remembered-grid-before.png"
import -window root "$artifacts/remembered-before.png"
quit_velmor
[ "$(file_width NOME)" -gt "$name_w" ] || fail "the name column was not widened: $(cat "$state")"

step="started again"
start_velmor
wait_geometry "\$1 == $moved_left && \$2 == $moved_top && \$3 == 700 && \$4 == 560"
grid_ready
grid_as "$work/grid-before.png" || {
  import -window root "$artifacts/remembered-after.png"
  fail "the grid does not look as it did (see remembered-grid-before.png, remembered-after.png)"
}
import -window root "$artifacts/remembered-after.png"
# The rows really are in that order: the names below the current line, read off the screen.
names=$(ocr "$main" "$((name_w + 80))x$((17 * 4))+24+$((line1_y + 9))")
grep -q "MARIA.*JOAO.*BEATRIZ.*ANTONIO" <<<"$names" || fail "the rows are not by name, descending: $names"
quit_velmor

step="a damaged state file"
printf '{"format": "velmor window state", "version": 1, "window": {"left": 6' >"$state"
start_velmor
as_laid_out
grep -q "window state .*damaged" "$work/velmor.err" || fail "no line in the debug log about the damaged file"
quit_velmor
echo "remembered: place, size, column order and widths, sort; a damaged file passed over"
