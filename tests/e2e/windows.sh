# Sourced by the end-to-end scripts: waiting for the program's windows.

# Waits up to ${wait_seconds:-20} s for a visible top-level window named $1 of process $pid;
# prints its id. Fails at once when the program ends first.
wait_window() {
  local i id
  for i in $(seq 1 $((${wait_seconds:-20} * 10))); do
    id=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || { echo "velmor ended before showing '$1'" >&2; return 1; }
    sleep 0.1
  done
  echo "no window '$1' within ${wait_seconds:-20} s" >&2
  return 1
}
