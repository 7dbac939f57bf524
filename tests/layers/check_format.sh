#!/usr/bin/env bash
# The tree is formatted as .clang-format says: a file clang-format would change fails.
# Usage: check_format.sh <source root> <clang-format>
set -uo pipefail
root=${1:?source root}
format=${2:-clang-format}
cd "$root" || exit 2
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
else
  files=$(find core platform errors data report ui app tests bench \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null)
fi
# shellcheck disable=SC2086
printf '%s\n' $files | grep -v '^build/' | xargs -r "$format" --dry-run --Werror
