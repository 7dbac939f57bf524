# Sourced by the end-to-end scripts: waiting for the program's windows.

# Waits up to ${wait_seconds:-20} s for a visible top-level window named $1 of process $pid;
# prints its id: the newest of that name (a box just opened over another window of its
# name). Fails at once when the program ends first.
wait_window() {
  local i id
  for i in $(seq 1 $((${wait_seconds:-20} * 10))); do
    id=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | tail -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || { echo "velmor ended before showing '$1'" >&2; return 1; }
    sleep 0.1
  done
  echo "no window '$1' within ${wait_seconds:-20} s" >&2
  return 1
}

# Waits as wait_window does, then until that window is the active one, so that keys typed
# next reach it (on a loaded machine a dialog can be shown well before it has the focus);
# a window still not active after two seconds is activated. Prints its id.
wait_active() {
  local i id
  id=$(wait_window "$1") || return 1
  for i in $(seq 1 $((${wait_seconds:-20} * 10))); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$id" ] && { echo "$id"; return 0; }
    [ "$i" = 20 ] && xdotool windowactivate "$id" 2>/dev/null
    sleep 0.1
  done
  echo "window '$1' did not become the active window within ${wait_seconds:-20} s" >&2
  return 1
}

# Waits up to ${wait_seconds:-20} s until the picture of window $1 (the whole screen when
# none is given) stands still: two looks a tenth of a second apart see the same pixels, so
# what the last click or key changed has been drawn. Fails when it never does.
wait_steady() {
  local i before="" now
  for i in $(seq 1 $((${wait_seconds:-20} * 10))); do
    # import asks for a window to be clicked when the one named is gone: never that here.
    if [ -n "${1:-}" ] && ! xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "window $1 is not shown" >&2
      return 1
    fi
    now=$(timeout 10 import -window "${1:-root}" -depth 8 rgb:- 2>/dev/null | md5sum) || now=""
    [ -n "$now" ] && [ "$now" = "$before" ] && return 0
    before=$now
    sleep 0.1
  done
  echo "window ${1:-root} did not stand still within ${wait_seconds:-20} s" >&2
  return 1
}

# Makes the window with the id $1 the active one and waits up to ${wait_seconds:-20} s until
# it holds the keyboard's focus, so that a key sent next reaches it and not the window it
# came up over.
focus_window() {
  local i
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  for i in $(seq 1 $((${wait_seconds:-20} * 10))); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    [ $((i % 10)) = 0 ] && xdotool windowactivate "$1" 2>/dev/null
    sleep 0.1
  done
  echo "window $1 did not take the keyboard's focus within ${wait_seconds:-20} s" >&2
  return 1
}

# Sends the key $2 to the window with the id $1 and waits up to ${wait_seconds:-20} s until
# that window is gone. A key the window never saw (it came before the window was ready for
# it) is sent again, but only while that very window still holds the focus, so no key ever
# reaches the window underneath.
key_until_gone() {
  local i
  focus_window "$1" || return 1
  xdotool key --clearmodifiers $2
  for i in $(seq 1 $((${wait_seconds:-20} * 10))); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
    if [ $((i % 20)) = 0 ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; then
      xdotool key --clearmodifiers $2
    fi
    sleep 0.1
  done
  echo "window $1 was still shown after ${wait_seconds:-20} s" >&2
  return 1
}

# Waits up to ${wait_seconds:-20} s until the window with the id $1 is no longer shown.
wait_unmapped() {
  local i
  for i in $(seq 1 $((${wait_seconds:-20} * 10))); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 0
    sleep 0.1
  done
  echo "window $1 was still shown after ${wait_seconds:-20} s" >&2
  return 1
}
