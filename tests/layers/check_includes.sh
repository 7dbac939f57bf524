#!/usr/bin/env bash
# Every #include of the program's own sources stays inside what its folder may use, so the
# layers hold in the code as well as in the link lines: nothing reaches "up", the data
# layer and the widget-free error handler include no Qt Widgets header, and only the
# MariaDB room sees the client library. Fails with one line per offending include.
# Usage: check_includes.sh <source root> <Qt include root>
set -uo pipefail
root=${1:?source root}
qt=${2:-/usr/include/x86_64-linux-gnu/qt6}

# What each folder may include, besides itself (the link lines of its CMake library).
declare -A may=(
  [core]="core"
  [platform]="core platform platform/files"
  [platform/files]="core platform/files"
  [errors]="core errors"
  [errors/dialog]="core platform errors errors/dialog"
  [data/dataset]="core errors data/dataset"
  [data/expr]="core data/expr"
  [data/mem]="core errors data/dataset data/expr data/mem"
  [data/mariadb]="core errors data/dataset data/mariadb"
  [exchange]="core platform/files errors data/dataset exchange"
  [report]="core platform errors data/dataset report"
  [ui/grid]="core errors data/dataset ui/grid"
  [ui]="core platform platform/files errors data/dataset data/expr data/mem exchange report ui/grid ui"
  [app]="core platform platform/files errors errors/dialog data/dataset data/expr data/mem data/mariadb exchange report ui/grid ui app"
)
# Folders that must build without Qt Widgets.
no_widgets="core platform/files errors data/dataset data/expr data/mem data/mariadb exchange"

# Both spellings count: <QWidget> and <QtWidgets/QWidget>.
is_widget_header() {
  case $1 in QtWidgets/* | QtPrintSupport/*) return 0 ;; esac
  [ -e "$qt/QtWidgets/$1" ] || [ -e "$qt/QtPrintSupport/$1" ]
}

# The folder of a path below the root: the deepest key of `may` that contains it.
folder_of() {
  local dir=$1
  while [ -n "$dir" ] && [ "$dir" != "." ]; do
    [ -n "${may[$dir]+x}" ] && { echo "$dir"; return; }
    dir=$(dirname "$dir")
  done
}

status=0
cd "$root" || exit 2
while IFS= read -r file; do
  folder=$(folder_of "$(dirname "$file")")
  [ -n "$folder" ] || continue
  allowed=" ${may[$folder]} "
  while IFS= read -r line; do
    number=${line%%:*}
    text=${line#*:}
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      included=${BASH_REMATCH[1]}
      [[ $included == */* ]] || continue  # a header beside the file
      target=$(folder_of "$(dirname "$included")")
      if [ -z "$target" ]; then
        continue
      fi
      if [[ $allowed != *" $target "* ]]; then
        echo "$file:$number: $folder may not include $included ($target)"
        status=1
      fi
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      included=${BASH_REMATCH[1]}
      if [[ " $no_widgets " == *" $folder "* ]] && is_widget_header "$included"; then
        echo "$file:$number: $folder builds without Qt Widgets but includes <$included>"
        status=1
      fi
      if [[ $included == mysql.h || $included == mariadb/* ]] && [ "$folder" != data/mariadb ]; then
        echo "$file:$number: only data/mariadb sees the client library, not $folder"
        status=1
      fi
    fi
  done < <(grep -n '#[[:space:]]*include' "$file")
done < <(find core platform errors data exchange report ui app -name '*.h' -o -name '*.cpp' 2>/dev/null | sort)
exit $status
