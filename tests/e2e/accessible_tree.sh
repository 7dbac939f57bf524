#!/usr/bin/env bash
# What a screen reader reads of the real program, through AT-SPI on a session bus of its
# own: the main window's two grids are tables with their row and column counts, headers and
# the first row's cells, and a move in the contacts grid is heard as its new current cell;
# Tab reaches the named toolbar buttons, the chevron and the grids, and the chevron's menu
# opens from the keyboard; the contact editor's boxes bear their labels' names, and the
# reason a detail's value is refused is read with the details list; in the print preview
# the tool buttons are named and Tab reaches those that can be used, the labelled zoom list
# and the page. The trees read and the Tab stops are written to accessible-tree.txt among
# the artifacts.
# Usage: accessible_tree.sh <velmor executable> <artifact directory> <first-run password>
set -euo pipefail

# Everything runs on a session bus of its own, where the accessibility bus starts on
# demand; its daemons' chatter goes to a log of their own.
if [ -z "${VELMOR_A11Y_SESSION:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session missing (package dbus)" >&2; exit 1; }
  [ -x /usr/libexec/at-spi-bus-launcher ] || { echo "FAIL: at-spi-bus-launcher missing (package at-spi2-core)" >&2; exit 1; }
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "FAIL: no pyatspi for /usr/bin/python3 (package python3-pyatspi)" >&2; exit 1; }
  log=$(mktemp)
  trap 'rm -f "$log"' EXIT
  exec 3>&2
  code=0
  VELMOR_A11Y_SESSION=1 dbus-run-session -- bash "$0" "$@" 2>"$log" || code=$?
  [ "$code" = 0 ] || { echo "== session bus log" >&3; tail -20 "$log" >&3; }
  exit "$code"
fi
exec 2>&3 3>&-

exe=$1
artifacts=$2
password=$3
db=velmor_e2e_a11y_$$
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/main_window_support.sh"

# The accessibility bus's socket goes into this run's own folder.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
tree="$artifacts/accessible-tree.txt"
: >"$tree"
check() { /usr/bin/python3 -B "$here/accessible_tree.py" "$@" || fail "the accessible tree (see $tree)"; }

# Enough contacts for a listing of two pages, so that the preview's next-page buttons work.
others=$(for i in $(seq 1 55); do printf "('CONTATO %02d')," "$i"; done)
sql "$db" -e "INSERT INTO contatos (NOME) VALUES ('MARIA DA SILVA'), ('JOAO PEREIRA'), ('ZULEICA'), ('ANTONIO'), ('BEATRIZ'), ${others%,}"
write_ini "$password"

# Qt publishes its tree whether or not a screen reader has announced itself.
step="main window"
start_velmor QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=pt_BR.UTF-8 LANGUAGE=pt_BR
# The grid opens ordered by name; codes show as the grid shows them.
check main "$tree" 60 "4.00000,ANTONIO" "5.00000,BEATRIZ"

step="editor"
toolbar Novo
editor=$(wait_active Contatos) || fail "no editor"
# A line of the details list whose phone is refused by "Gravar".
xdotool type --delay 40 "ana"
xdotool mousemove --window "$editor" 58 280 click 1
xdotool type --delay 40 "ramal"
xdotool key --clearmodifiers Return
xdotool mousemove --window "$editor" 247 32 click 1
check editor "$tree" "Telefone inválido"
import -window root "$artifacts/accessible-editor.png"
# Cancelar: Esc does nothing in the editor.
xdotool mousemove --window "$editor" 247 64 click 1
for _ in $(seq 1 100); do no_window Contatos && break; sleep 0.1; done
no_window Contatos || fail "the editor did not close"

step="preview"
toolbar Imprimir
preview=$(wait_active "Lista de Contatos") || fail "no preview"
check preview "$tree" "Lista de Contatos" "Página 1 de 2"
import -window root "$artifacts/accessible-preview.png"
echo "accessible tree: $tree"
