#!/usr/bin/env bash
# Runs two windows of the velmor program (two_windows.sh), then the cluster tests
# (cluster.sh TESTS VELMOR ARTIFACTS PASSWORD) against a three-node cluster that
# scripts/cluster starts in a network namespace of this test's own, so the suite's server
# on 127.0.0.1:3306 is neither seen nor disturbed. Skipped (77) only where a cluster cannot
# run here, saying why; a cluster that could run and does not start is a failure.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

if [ "${1:-}" != --inside ]; then
  [ -f /usr/lib/galera/libgalera_smm.so ] || { echo "no Galera provider (galera-4 not installed)"; exit 77; }
  command -v rsync >/dev/null || { echo "no rsync for the nodes' state transfer"; exit 77; }
  if [ "$(id -u)" -eq 0 ]; then ns=(unshare -n); else ns=(unshare -rn); fi
  if ! "${ns[@]}" true 2>/dev/null; then
    echo "no network namespace can be made here (${ns[*]} fails), so no cluster beside the suite's server"
    exit 77
  fi
  exec "${ns[@]}" bash "$0" --inside "$@"
fi

shift
program=$1
ip link set lo up
dir=$(mktemp -d /tmp/velmor-cluster.XXXXXX)
# The nodes may run as another user, who must reach their folders inside.
chmod 755 "$dir"
export VELMOR_CLUSTER_DIR="$dir"
cleanup() {
  "$top/scripts/cluster" stop >/dev/null 2>&1
  rm -rf "$dir"
}
trap cleanup EXIT

if ! "$top/scripts/cluster" start; then
  echo "the cluster did not start" >&2
  exit 1
fi
status=$("$top/scripts/cluster" status)
grep -q "cluster size: 3" <<<"$status" || { echo "the nodes did not form one cluster: $status" >&2; exit 1; }
# The windows first: the program's tests end with node 1 killed.
bash "$top/tests/cluster/two_windows.sh" "${@:2}"
windows=$?
[ $windows -eq 77 ] && echo "the two windows were not tried (see above): no display or tools for them"
"$program" || exit 1
[ $windows -eq 0 ] || [ $windows -eq 77 ] || exit 1
