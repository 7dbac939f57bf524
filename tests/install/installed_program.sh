#!/usr/bin/env bash
# The program as a user installs it: `cmake --install` into a throw-away root (DESTDIR),
# the desktop entry and the AppStream file validated, the icons checked; then the
# installed binary started twice from a bin/ folder mounted read-only (which stops root
# too) with a configuration home of its own, under a window manager on an X display of
# the test's own:
#   first run   the notice, then the first-run set-up, which writes velmor.INI owner-only
#               in $XDG_CONFIG_HOME/velmor/ (made owner-only too);
#   second run  started through the desktop entry's Exec line: the file is read, the
#               set-up does not run (the server sees no statement of it, the file is not
#               touched), and the main window shows with the program's icon.
# Usage: installed_program.sh <build dir> <artifact dir> <first-run password> <required|optional>
#   the last argument: whether this build has a main window that must show.
set -euo pipefail
build=$1
artifacts=$2
password=$3
window=$4

for tool in desktop-file-validate appstreamcli identify xprop Xvfb openbox xdotool import mariadb \
  unshare mount; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

# The read-only bind mount needs a mount namespace: as root (or root of a user namespace,
# as scripts/test makes for an ordinary user) one of its own, otherwise with a user
# namespace around it.
if [ -z "${VELMOR_INSTALL_TEST_NS:-}" ]; then
  export VELMOR_INSTALL_TEST_NS=1
  if unshare -m true 2>/dev/null; then
    exec unshare -m bash "$0" "$@"
  fi
  exec unshare -rm bash "$0" "$@"
fi

work=$(mktemp -d)
pid=""
xvfb_pid=""
wm_pid=""
log_was=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$log_was" ] && sql "SET GLOBAL general_log = $log_was" 2>/dev/null
  umount "$work/root/usr/bin" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$*" >&2
  exit 1
}
sql() {
  mariadb --no-defaults -h127.0.0.1 -P3306 --protocol=tcp -uroot -p"$password" -N -B -e "$1"
}

# --- the installed files --------------------------------------------------------------
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
bin=$root/usr/bin
share=$root/usr/share
desktop=$share/applications/velmor.desktop
metainfo=$share/metainfo/org.velmor.Velmor.metainfo.xml
svg=$share/icons/hicolor/scalable/apps/velmor.svg
png=$share/icons/hicolor/48x48/apps/velmor.png
manpage=$share/man/man1/velmor.1.gz
[ -x "$bin/velmor" ] || fail "no executable bin/velmor"
for f in "$desktop" "$metainfo" "$svg" "$png" "$manpage"; do
  [ -f "$f" ] || fail "not installed: ${f#$root}"
done

desktop-file-validate "$desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$metainfo" || fail "AppStream metadata does not validate"
for line in 'Exec=velmor %f' 'MimeType=text/vcard;text/x-vcard;' 'Icon=velmor' 'Categories=Office;ContactManagement;' 'Comment=' \
  'Comment[pt_BR]='; do
  grep -qF -- "$line" "$desktop" || fail "desktop entry lacks $line"
done
grep -q '<launchable type="desktop-id">velmor.desktop</launchable>' "$metainfo" ||
  fail "AppStream metadata does not name the desktop entry"
for size in 16 24 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/velmor.png
  [ "$(identify -format '%m %w %h' "$icon" 2>/dev/null)" = "PNG $size $size" ] ||
    fail "no $size x $size PNG icon in hicolor"
done
# The manual page renders without a complaint and names every option the program lists.
warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manpage" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
page=$(MANWIDTH=200 man -l "$manpage" 2>/dev/null | col -b)
options=$("$bin/velmor" --help | grep -oE -- '--[a-z-]+' | sort -u)
[ -n "$options" ] || fail "velmor --help lists no options"
for option in $options; do
  grep -qF -- "$option" <<<"$page" || fail "the manual page does not name $option"
done
for part in "EXIT STATUS" "velmor.INI" "FILES"; do
  grep -qF -- "$part" <<<"$page" || fail "the manual page lacks $part"
done
# The artwork must parse as a picture (identify draws it) and be the scalable kind.
grep -q '<svg ' "$svg" && [ "$(identify -format '%w %h' "$svg")" = "48 48" ] ||
  fail "velmor.svg is not a 48 x 48 SVG picture"
echo "installed: program, desktop entry, AppStream metadata, icons and manual page; all validate"

# --- bin/ read-only for everyone, root included ---------------------------------------
mount --bind "$bin" "$bin"
mount -o remount,bind,ro "$bin"
if touch "$bin/probe" 2>/dev/null; then fail "bin/ is still writable"; fi

# --- an X display with a window manager of the test's own -----------------------------
source "$(dirname "$0")/../../scripts/display.sh"
start_display "$work" || exit 1
HOME=$work/wm openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# --- the server's log of statements, to see whether the first-run set-up ran ----------
log_was=$(sql "SELECT @@GLOBAL.general_log")
sql "SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1"
# Statements only the first-run set-up sends.
setup_statements() {  # $1: since this server time
  sql "SELECT argument FROM mysql.general_log WHERE event_time >= '$1' AND
       (argument LIKE 'show databases%' OR argument LIKE 'CREATE DATABASE%' OR
        argument LIKE 'SHOW TABLES IN%' OR argument LIKE 'CREATE TABLE%')"
}

export XDG_CONFIG_HOME=$work/config
export HOME=$work/home
ini=$XDG_CONFIG_HOME/velmor/velmor.INI
title="Sistema de Velmor de Contatos"

wait_seconds=30
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/windows.sh"

# Takes the notice, then waits for the main window (its id into main_id) or, where this
# build has none, for the program to end as such a build does (main_id empty). Runs in
# this shell, the program's parent, so that it can wait for the program.
main_id=""
after_notice() {  # $1: scenario
  local id
  main_id=""
  id=$(wait_window Alerta) || { cat "$work/$1.err" >&2; return 1; }
  xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  for _ in $(seq 1 300); do
    id=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$title\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { main_id=$id; return 0; }
    if ! kill -0 "$pid" 2>/dev/null; then
      local code=0
      wait "$pid" || code=$?
      pid=""
      if [ "$window" = optional ] && [ "$code" = 0 ] && grep -q "no main window" "$work/$1.err"; then
        return 0
      fi
      echo "$1: velmor ended (exit code $code) without its main window" >&2
      cat "$work/$1.err" >&2
      return 1
    fi
    sleep 0.1
  done
  echo "$1: no main window within 30 s" >&2
  cat "$work/$1.err" >&2
  return 1
}

stop_program() {
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

# --- first run ------------------------------------------------------------------------
t0=$(sql "SELECT NOW(6)")
(cd "$work" && QT_QPA_PLATFORM=xcb exec "$bin/velmor" 2>"$work/first.err") &
pid=$!
after_notice first || exit 1
stop_program

expected=$(printf '[BANCO]\r\ncSistema=velmor\r\ncServidor=localhost\r\ncBanco=velmor\r\ncUsuario=root\r\ncSenha=%s\r\nnPorta=3306.00000\r\n' "$password")
[ "$(cat "$ini" 2>/dev/null)" = "$expected" ] || {
  echo "first run: $ini is not the expected file:" >&2
  ls -la "$XDG_CONFIG_HOME" "$XDG_CONFIG_HOME/velmor" >&2 || true
  cat "$work/first.err" >&2
  exit 1
}
[ "$(stat -c %a "$ini")" = 600 ] || fail "velmor.INI is not owner-only: $(stat -c %a "$ini")"
[ "$(stat -c %a "$XDG_CONFIG_HOME/velmor")" = 700 ] || fail "the configuration folder is not owner-only"
[ "$(ls -A "$bin")" = velmor ] || fail "something was written beside the program: $(ls -A "$bin")"
[ -n "$(setup_statements "$t0")" ] || fail "first run: the server saw no first-run set-up"
echo "first run: velmor.INI written owner-only in \$XDG_CONFIG_HOME/velmor/"

# --- second run, through the desktop entry --------------------------------------------
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n1 | sed 's/ *%[fFuUick]//g')
before=$(stat -c '%i %Y %s' "$ini")
t1=$(sql "SELECT NOW(6)")
(cd "$work" && PATH="$bin:$PATH" QT_QPA_PLATFORM=xcb exec sh -c "exec $exec_line" 2>"$work/second.err") &
pid=$!
after_notice second || exit 1
if [ -n "$main_id" ]; then
  # The icon property is set as the window is mapped; on a loaded machine that can trail
  # the window's appearance, so wait for it rather than for a guessed time.
  for _ in $(seq 1 300); do
    xprop -id "$main_id" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (48 x 48)' && break
    sleep 0.1
  done
  xprop -id "$main_id" _NET_WM_ICON | grep -q 'Icon (48 x 48)' || fail "the main window has no 48 px icon"
  import -window root "$artifacts/installed-main-window.png"
  echo "second run: main window shown (screenshot installed-main-window.png)"
fi
stop_program

[ "$(stat -c '%i %Y %s' "$ini")" = "$before" ] && [ "$(cat "$ini")" = "$expected" ] ||
  fail "second run: velmor.INI was written again"
statements=$(setup_statements "$t1")
[ -z "$statements" ] || fail "second run: the first-run set-up ran: $statements"
echo "second run: configuration read, no first-run set-up"
