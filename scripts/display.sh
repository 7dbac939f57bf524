# Sourced by the test scripts: one way to start an X display of their own.
#   start_display DIR [WxHxD]
#                       starts Xvfb (which picks a free display number and writes it into
#                       DIR/display) with a screen of that size (1280x1024x24 unless given),
#                       sets xvfb_pid and exports DISPLAY; when it does not start, prints
#                       Xvfb's log on stderr and answers 1.
# The caller stops it with `kill "$xvfb_pid"`.
start_display() {
  local dir=$1 size=${2:-1280x1024x24}
  exec 5>"$dir/display"
  # NOTE: -noreset: by default the server starts over each time its last client leaves.
  # If meanwhile an X server of another network namespace had the same number and removed
  # the socket file on its way out, the restarted server cannot be reached, and a program
  # started then fails with "could not connect to display".
  Xvfb -displayfd 5 -noreset -screen 0 "$size" -nolisten tcp -auth /dev/null \
    >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 5>&-
  for _ in $(seq 1 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$dir/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$dir/display")"
}
