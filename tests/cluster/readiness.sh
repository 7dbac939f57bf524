#!/usr/bin/env bash
# How scripts/cluster decides a node may be sent statements, and how root's password is
# set, against a stand-in client that answers as a node would: joining first, a donor
# that stays desynced, one without root's password yet, one that does not answer, one
# that refuses statements until it is prepared. No server runs.
# Usage: readiness.sh <source dir>
set -uo pipefail
src=$1
work=$(mktemp -d)
sleeper=""
trap '[ -z "$sleeper" ] || kill "$sleeper" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

mkdir "$work/bin"
cat >"$work/bin/mariadb" <<'FAKE'
#!/usr/bin/env bash
# Answers the n-th call as the node of FAKE_MODE would.
n=$(($(cat "$FAKE_DIR/calls" 2>/dev/null || echo 0) + 1))
echo "$n" >"$FAKE_DIR/calls"
status() { printf 'wsrep_ready\t%s\nwsrep_local_state_comment\t%s\n' "$1" "$2"; }
case $FAKE_MODE in
  joining) if [ "$n" -le 3 ]; then status OFF Joining; else status ON Synced; fi ;;
  desynced) status ON Donor/Desynced ;;
  no-password-yet)
    if [ -n "${MYSQL_PWD+set}" ]; then echo "ERROR 1045 (28000): Access denied" >&2; exit 1; fi
    status ON Synced ;;
  silent) echo "ERROR 2002 (HY000): Can't connect" >&2; exit 1 ;;
  prepared-late)
    if [ "$n" -eq 1 ]; then
      echo "ERROR 1047 (08S01): WSREP has not yet prepared node for application use" >&2
      exit 1
    fi ;;
  no-root) ;;
esac
FAKE
chmod +x "$work/bin/mariadb"
export FAKE_DIR=$work PATH="$work/bin:$PATH" VELMOR_CLUSTER_DIR=$work/cluster

# shellcheck source=scripts/cluster
. "$src/scripts/cluster"
set +e

mkdir -p "$work/cluster/node2"
echo "the node's last log line" >"$work/cluster/node2/mariadb.log"
sleep 300 &
sleeper=$!
ended=$(bash -c 'echo $$')

# mode | the node's process runs | bound (s) | expected status | what standard error says
cases=(
  "joining|yes|30|0|"
  "no-password-yet|yes|30|0|"
  "desynced|yes|1|1|Node 2 is not ready after 1 s (VELMOR_CLUSTER_READY_SECONDS): wsrep_ready ON, state Donor/Desynced."
  "silent|yes|1|1|Node 2 is not ready after 1 s (VELMOR_CLUSTER_READY_SECONDS): it does not answer on its socket."
  "joining|no|30|1|Node 2 ended while starting; its log says:"
)
for c in "${cases[@]}"; do
  IFS='|' read -r mode runs bound expected message <<<"$c"
  rm -f "$work/calls"
  if [ "$runs" = yes ]; then echo "$sleeper" >"$work/cluster/node2/mariadb.pid"
  else echo "$ended" >"$work/cluster/node2/mariadb.pid"; fi
  export FAKE_MODE=$mode
  ready_seconds=$bound
  err=$(wait_until_ready 2 2>&1)
  status=$?
  [ "$status" -eq "$expected" ] || fail "$mode (process runs: $runs): status $status, not $expected: $err"
  if [ -n "$message" ]; then
    grep -qF "$message" <<<"$err" || fail "$mode: said \"$err\", not \"$message\""
  fi
done
FAKE_MODE=joining
rm -f "$work/calls"
echo "$sleeper" >"$work/cluster/node2/mariadb.pid"
ready_seconds=30
wait_until_ready 2 2>/dev/null
[ "$(cat "$work/calls")" -eq 4 ] || fail "the joining node was asked $(cat "$work/calls") times, not until it synced"

# A password left unset must not be reported as set: neither when reading the accounts
# is refused though a later statement gets through, nor when there is no root account.
for mode in prepared-late no-root; do
  rm -f "$work/calls"
  export FAKE_MODE=$mode
  if set_root_password "$work/cluster/node2/mariadb.sock" 2>/dev/null; then
    fail "set_root_password reported success for a node that answered $mode"
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "readiness and password checks passed"
