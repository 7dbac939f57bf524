#!/usr/bin/env bash
# The tree is formatted as .clang-format says: a file clang-format would change fails.
# Usage: check_format.sh <source root> <clang-format>
set -uo pipefail
root=${1:?source root}
format=${2:-clang-format}
cd "$root" || exit 2
# NUL-separated all the way, so a file name with blanks or wildcards stays one name.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -co --exclude-standard -- '*.cpp' '*.h' | grep -zv '^build/'
else
  find core platform errors data report ui app tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null
fi | xargs -0 -r "$format" --dry-run --Werror
