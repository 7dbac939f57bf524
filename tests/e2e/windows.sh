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

# Waits up to ${wait_seconds:-20} s until the command "$@" succeeds, trying it every tenth
# of a second. Fails when it never does.
wait_for() {
  local i
  for i in $(seq 1 $((${wait_seconds:-20} * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The ids of the program's visible windows, named or not, one a line in sorted order.
shown_windows() {
  xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort || true
}

# Waits up to ${wait_seconds:-20} s for a menu of the program that is not among the ids $1
# (as shown_windows gave them before it was asked for), then until it stands still; prints
# its id. A menu is a window the window manager does not frame (its name is the program's,
# as a box's is); a tooltip is not taken for one. Fails at once when the program ends first.
wait_menu() {
  local i id
  for i in $(seq 1 $((${wait_seconds:-20} * 10))); do
    for id in $(comm -13 <(printf '%s\n' "$1") <(shown_windows)); do
      xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
      xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP && continue
      wait_steady "$id" || return 1
      echo "$id"
      return 0
    done
    kill -0 "$pid" 2>/dev/null || { echo "velmor ended before showing a menu" >&2; return 1; }
    sleep 0.1
  done
  echo "no menu within ${wait_seconds:-20} s" >&2
  return 1
}

# Waits up to ${wait_seconds:-20} s until the picture of window $1 differs from the picture
# $2 (taken with import before what was to change it), then until it stands still.
wait_changed() {
  local i diff
  for i in $(seq 1 $((${wait_seconds:-20} * 10))); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || {
      echo "window $1 is not shown" >&2
      return 1
    }
    if timeout 10 import -window "$1" "$2.now.png" 2>/dev/null; then
      diff=$(compare -metric AE "$2" "$2.now.png" null: 2>&1 || true)
      [ "${diff%% *}" != 0 ] && { rm -f "$2.now.png"; wait_steady "$1"; return; }
    fi
    sleep 0.1
  done
  echo "window $1 did not change within ${wait_seconds:-20} s" >&2
  return 1
}
