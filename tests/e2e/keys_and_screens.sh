#!/usr/bin/env bash
# The real program at the keyboard and on screens of several sizes, under a window manager.
# Esc and Alt+F4 on the delete question answer "Não": the contact stays on the server. Each
# command's key opens its command, and Esc leaves the editor and the search. A header sort
# keeps the columns' widths. Maximised, ended and started again, the window is maximised,
# and restored it has its size from before. On a screen of 800 x 600, and there at twice
# the scale, the window's title bar is on the screen, also when it is started again.
# Screenshots: 1920 x 1080 maximised, twice the scale, 800 x 600.
# Usage: keys_and_screens.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_keys_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
screen_size=1920x1080x24
source "$here/main_window_support.sh"
state=$XDG_STATE_HOME/velmor/window.json

sql "$db" -e "INSERT INTO contatos (NOME) VALUES ('ANA'), ('BRUNO'), ('CARLOS')"
write_ini "$password"

count() { sql -N -e "SELECT COUNT(*) FROM $db.contatos"; }
# The main window's client area on the screen, "left top width height", and the frame's
# top extent (its title bar).
geometry() {
  xwininfo -id "$main" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                              /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
frame_top() {
  xprop -id "$main" _NET_FRAME_EXTENTS | sed 's/.*= //' | awk -F', ' '{print $3}'
}
maximised() { xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
# Waits until the condition $1 (a command) holds.
wait_until() {
  local i
  for i in $(seq 1 100); do
    eval "$1" && return 0
    sleep 0.1
  done
  fail "never: $1 (the window is at $(geometry))"
}
quit_velmor() {
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+q
  answer_box Sair alt+s
  wait_gone || fail "still running after Ctrl+Q, Sim"
  [ "$code" = 0 ] || fail "exit code $code"
}
file_width() {
  tr -d ' \n' <"$state" | grep -o "\"field\":\"$1\",\"width\":[0-9]*" | sed 's/.*://'
}
# The title bar lies on the screen: the frame's top edge at or below the screen's.
title_on_screen() {
  local top
  read -r _ top _ _ < <(geometry)
  [ $((top - $(frame_top))) -ge 0 ] || fail "the title bar is above the screen (client top $top)"
}

step="Esc and Alt+F4 on the delete question"
start_velmor
click_contact 1
for key in Escape alt+F4; do
  xdotool key --clearmodifiers Delete
  answer_box velmor "$key" "keys-delete-question.png"
  no_window velmor || fail "$key left the delete question open"
  [ "$(count)" = 3 ] || fail "$key on the delete question deleted a contact: $(table_rows)"
done

step="each key opens its command"
# Waits for the window named $1 and leaves it with Esc.
opens_and_esc() {
  local id
  id=$(wait_active "$1") || fail "$key opened no '$1'"
  wait_steady "$id" || fail "'$1' never finished drawing"
  key_until_gone "$id" Escape || fail "Esc did not close '$1' opened by $key"
  no_window "$1" || fail "Esc did not close '$1' opened by $key"
}
for key in Insert ctrl+n Return F2; do
  click_contact 2
  xdotool key --clearmodifiers "$key"
  opens_and_esc Contatos
done
[ "$(count)" = 3 ] || fail "an editor left with Esc stored something: $(table_rows)"
key=ctrl+f
xdotool key --clearmodifiers ctrl+f
opens_and_esc Pesquisar
key=ctrl+p
xdotool key --clearmodifiers ctrl+p
id=$(wait_window "Lista de Contatos") || fail "Ctrl+P opened no preview"
wait_steady "$id" || fail "the preview never finished drawing"
wmctrl -i -c "$id"
for _ in $(seq 1 50); do no_window "Lista de Contatos" && break; sleep 0.1; done
key=Delete
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key --clearmodifiers Delete
answer_box velmor Escape
key=ctrl+q
xdotool key --clearmodifiers ctrl+q
answer_box Sair Escape
kill -0 "$pid" || fail "Esc on the exit question ended the program"
[ "$(count)" = 3 ] || fail "the keys deleted a contact: $(table_rows)"
import -window root "$artifacts/keys-1920x1080.png"
quit_velmor
code_w=$(file_width CODIGO)
name_w=$(file_width NOME)

step="a header sort keeps the widths; maximised and started again"
start_velmor
read -r _ _ normal_w normal_h < <(geometry)
# A click on the name's title: sorted by name.
click_main_redrawn $((24 + code_w + name_w / 2)) 124
# A double click on the title bar maximises the window.
read -r left top _ _ < <(geometry)
xdotool mousemove $((left + 200)) $((top - $(frame_top) / 2)) click --repeat 2 --delay 80 1
wait_until maximised
wait_until '[ "$(geometry | cut -d" " -f3)" -gt 1800 ]'
wait_steady "$main" || fail "the maximised window never finished drawing"
import -window root "$artifacts/keys-1920x1080-maximised.png"
quit_velmor
grep -q '"maximized": true' "$state" || fail "the maximised window was not remembered so: $(cat "$state")"
[ "$(file_width CODIGO) $(file_width NOME)" = "$code_w $name_w" ] ||
  fail "the sort changed the widths from $code_w $name_w: $(cat "$state")"
grep -q '"field": "NOME"' "$state" && grep -q '"direction": "ascending"' "$state" ||
  fail "the sort by name was not remembered: $(cat "$state")"
start_velmor
wait_until maximised
read -r _ _ w _ < <(geometry)
[ "$w" -gt 1800 ] || fail "started again maximised, the window is $w wide"
wmctrl -i -r "$main" -b remove,maximized_vert,maximized_horz
wait_until '! maximised'
wait_until "[ \"\$(geometry | cut -d' ' -f3,4)\" = '$normal_w $normal_h' ]"
quit_velmor
grep -q '"maximized"' "$state" && fail "a restored window was remembered maximised: $(cat "$state")"

step="twice the scale"
rm -f "$state"
start_velmor QT_SCALE_FACTOR=2
# The window stands where the window manager and the program put it.
wait_steady || fail "the screen never stood still"
import -window root "$artifacts/keys-scale-2.png"
title_on_screen
quit_velmor

step="a screen of 800 x 600"
kill "$wm_pid" 2>/dev/null || true
wait "$wm_pid" 2>/dev/null || true
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true
start_display "$work" 800x600x24 || exit 1
openbox >"$work/wm.log" 2>&1 &
wm_pid=$!
wm_up() { wmctrl -m >/dev/null 2>&1; }
wait_for wm_up || fail "the window manager did not start"
rm -f "$state"
for scale in 1 2; do
  for run in first again; do
    step="800 x 600 at scale $scale, $run start"
    start_velmor QT_SCALE_FACTOR=$scale
    wait_steady || fail "the screen never stood still"
    title_on_screen
    [ "$run" = first ] && import -window root "$artifacts/keys-800x600-scale-$scale.png"
    quit_velmor
  done
  rm -f "$state"
done
echo "keys: Esc and Alt+F4 answer No, each key opens its command, a sort keeps the widths," \
  "maximised remembered, the title bar on small and scaled screens"
