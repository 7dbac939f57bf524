#!/usr/bin/env bash
# scripts/setup, scripts/run and scripts/test run by an ordinary user on a machine without
# sudo. A package that no system has stands for a missing one: each script must then stop
# at once with a non-zero status and say to run scripts/setup as root once, never reach
# sudo or apt-get, nor go on to build. With nothing missing, setup passes without root.
# Usage: setup_without_root.sh <source dir>
set -uo pipefail
src=$1

fail() { echo "FAIL: $*" >&2; exit 1; }

# Turned into an ordinary user: a user namespace of its own maps user 1000 onto whoever
# runs the test (root, or root of the namespace scripts/test makes for an ordinary user).
if [ "$(id -u)" -eq 0 ]; then
  unshare --user --map-user=1000 --map-group=1000 true 2>/dev/null ||
    { echo "no user namespace can be made here, so no ordinary user to run as"; exit 77; }
  exec unshare --user --map-user=1000 --map-group=1000 bash "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A PATH of only what the scripts need up to the check: no sudo, and no apt-get, cmake or
# ninja either, so a script that went past the check fails fast instead of installing or
# building.
mkdir "$work/bin"
for tool in bash dpkg-query grep id dirname; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool" || fail "$tool not found"
done
bare=$work/bin

missing=velmor-no-such-package-for-a-test
for script in setup run test; do
  out=$(env -i HOME="$work" PATH="$bare" VELMOR_SETUP_EXTRA_PACKAGES="$missing" \
    "$src/scripts/$script" 2>&1)
  status=$?
  echo "--- scripts/$script (status $status):"
  echo "$out"
  [ "$status" -ne 0 ] || fail "scripts/$script succeeded with $missing missing"
  grep -q "$missing" <<<"$out" || fail "scripts/$script does not name the missing package"
  grep -q "run $src/scripts/setup as root once" <<<"$out" ||
    fail "scripts/$script does not say to run scripts/setup as root once"
  ! grep -qi 'sudo: \|command not found\|No such file' <<<"$out" ||
    fail "scripts/$script failed on a missing program instead of saying what to do"
  ! grep -q 'Installing:' <<<"$out" || fail "scripts/$script tried to install"
done

# Nothing missing (scripts/test installed everything before the suite): no root needed.
out=$(env -i HOME="$work" PATH="$bare" "$src/scripts/setup" 2>&1) ||
  fail "scripts/setup failed with nothing missing: $out"
[ -z "$out" ] || fail "scripts/setup said something with nothing missing: $out"
echo "with nothing missing scripts/setup passes silently as an ordinary user"
