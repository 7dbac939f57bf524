#!/usr/bin/env bash
# The Debian package as scripts/package makes it from a release build: its control data
# and contents, lintian without errors, and, unpacked into a throw-away root, a binary
# whose every shared library resolves.
# Usage: debian_package.sh <source dir> <release build folder>
set -euo pipefail
source_dir=$1
release=$2

for tool in dpkg-deb dpkg-shlibdeps lintian ldd; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "$*" >&2
  exit 1
}

VELMOR_BUILD_DIR=$release VELMOR_PACKAGE_DIR=$work/out "$source_dir/scripts/package" \
  >"$work/package.out" 2>"$work/package.err" || {
  cat "$work/package.err" >&2
  fail "scripts/package failed"
}
deb=$(tail -n1 "$work/package.out")
[ -f "$deb" ] || fail "scripts/package named no package: $(cat "$work/package.out")"
case "$(basename "$deb")" in velmor_*_"$(dpkg --print-architecture)".deb) ;;
  *) fail "unexpected package name $(basename "$deb")" ;; esac

# Control data.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = velmor ] || fail "Package is '$(field Package)'"
[ "$(field Recommends)" = mariadb-server ] || fail "Recommends is '$(field Recommends)'"
depends=$(field Depends)
# Computed from the binary: the C and C++ run-times, Qt and the MariaDB client library.
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libmariadb3; do
  [[ ", $depends," == *", $lib "* ]] || fail "Depends lacks $lib: $depends"
done
# Read whole first: grep -q ending the pipe early would fail it under pipefail.
info=$(dpkg-deb --info "$deb")
grep -q '^ Description: ' <<<"$info" || fail "no description"
echo "control: velmor, Depends $depends, Recommends mariadb-server"

# Contents: the files of the installed program, under /usr, owned by root.
dpkg-deb --contents "$deb" >"$work/contents"
for path in ./usr/bin/velmor ./usr/share/applications/velmor.desktop \
  ./usr/share/icons/hicolor/scalable/apps/velmor.svg ./usr/share/icons/hicolor/48x48/apps/velmor.png \
  ./usr/share/metainfo/org.velmor.Velmor.metainfo.xml ./usr/share/doc/velmor/copyright \
  ./usr/share/man/man1/velmor.1.gz ./usr/share/icons/hicolor/16x16/apps/velmor.png \
  ./usr/share/icons/hicolor/256x256/apps/velmor.png; do
  grep -q " ${path}\$" "$work/contents" || fail "package lacks $path"
done
grep -v ' root/root ' "$work/contents" && fail "files not owned by root"
grep -q '^-rwxr-xr-x .* \./usr/bin/velmor$' "$work/contents" || fail "bin/velmor is not 0755"
echo "contents: program, desktop entry, icons, metadata, copyright"

# lintian: neither errors nor warnings.
lintian --tag-display-limit 0 "$deb" >"$work/lintian" 2>/dev/null || true
grep -E '^(E|W):' "$work/lintian" && fail "lintian reports errors or warnings"
echo "lintian: no errors, no warnings"

# One licence: the package's copyright file holds the source's LICENSE text.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/velmor/copyright >"$work/copyright"
grep -q '^License: MIT$' "$work/copyright" || fail "the copyright file names no MIT licence"
diff <(sed -n '/^Permission/,$p' "$source_dir/LICENSE") \
  <(sed -n '/^ Permission/,$p' "$work/copyright" | sed 's/^ //; s/^\.$//') >/dev/null ||
  fail "the copyright file's licence text is not the LICENSE file's"
echo "licence: MIT, the copyright file's text is the LICENSE file's"

# Unpacked, every library of the binary resolves.
dpkg -x "$deb" "$work/unpacked"
ldd "$work/unpacked/usr/bin/velmor" >"$work/ldd"
grep 'not found' "$work/ldd" && fail "unresolved libraries"
grep -q 'libQt6Widgets' "$work/ldd" || fail "ldd lists no Qt: $(cat "$work/ldd")"
echo "unpacked: every library of usr/bin/velmor resolves"
