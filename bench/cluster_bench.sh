#!/usr/bin/env bash
# Runs the cluster benchmark (the program given) inside a network namespace of its own,
# which holds a three-node cluster (scripts/cluster, 127.0.0.1:3306-3308) and one plain
# server (scripts/db, 127.0.0.1:3310) with the same buffer pool, so the server bench/run
# uses on 3306 is left alone.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$1
if [ "${2:-}" != --inside ]; then
  if [ "$(id -u)" -eq 0 ]; then ns=(unshare -n); else ns=(unshare -rn); fi
  exec "${ns[@]}" bash "$0" "$program" --inside
fi

ip link set lo up
dir=$(mktemp -d /tmp/velmor-bench-cluster.XXXXXX)
# The nodes may run as another user, who must reach their folders inside.
chmod 755 "$dir"
export VELMOR_CLUSTER_DIR="$dir/cluster" VELMOR_DB_DIR="$dir/single" VELMOR_DB_PORT=3310
export VELMOR_CLUSTER_BUFFER_POOL=128M VELMOR_DB_BUFFER_POOL=128M
cleanup() {
  "$top/scripts/cluster" stop >/dev/null 2>&1
  "$top/scripts/db" stop >/dev/null 2>&1
  rm -rf "$dir"
}
trap cleanup EXIT
"$top/scripts/cluster" start >/dev/null || { echo "no ratio: cluster_insert_vs_single: the cluster did not start"; exit 1; }
"$top/scripts/db" start || { echo "no ratio: cluster_insert_vs_single: the single server did not start"; exit 1; }
VELMOR_BENCH_SINGLE=127.0.0.1:3310 VELMOR_BENCH_CLUSTER=127.0.0.1:3306,127.0.0.1:3307,127.0.0.1:3308 "$program"
