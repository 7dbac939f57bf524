#!/usr/bin/env bash
# The desktop session ends under the open program: the session manager's SIGTERM, a
# SIGHUP (also with the contact editor open, inside its modal loop), and last the X
# server itself going away (the script's own display is killed). Each time the program
# ends at once with exit code 1: no crash, no sanitizer report, no Error.log.
# Usage: session_end.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail
exe=$1
artifacts=$2
password=$3
db=velmor_e2e_session_$$
source "$(dirname "${BASH_SOURCE[0]}")/main_window_support.sh"

write_ini "$password"

# Waits for the program to end and checks how it ended.
ended_cleanly() {  # $1: what ended the session
  wait_gone || fail "still running after $1"
  [ "$code" = 1 ] || fail "exit code $code after $1, expected 1"
  if grep -E "AddressSanitizer|LeakSanitizer|runtime error|Segmentation|Aborted" "$work/velmor.err" >&2; then
    fail "a crash report after $1"
  fi
  [ ! -e "$work/Error.log" ] || fail "Error.log written after $1: $(head -5 "$work/Error.log")"
  echo "$1: ended with exit code 1, no crash, no Error.log"
}

step="SIGTERM under the main window"
: >"$work/velmor.err"
start_velmor
kill -TERM "$pid"
ended_cleanly "SIGTERM"

step="SIGHUP under the contact editor"
: >"$work/velmor.err"
start_velmor
toolbar Novo
wait_window Contatos >/dev/null || fail "no editor"
kill -HUP "$pid"
ended_cleanly "SIGHUP"

step="the X server going away"
: >"$work/velmor.err"
start_velmor
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
# The window manager ends with its display.
wait "$wm_pid" 2>/dev/null || true
wm_pid=""
step=""  # no screen left to take a picture of
ended_cleanly "the X server going away"
