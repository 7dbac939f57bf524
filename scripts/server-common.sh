# What scripts/db and scripts/cluster share to run a MariaDB server of Debian's packages on
# 127.0.0.1: sourced by them, not run. Set `top` (the work tree) before sourcing.

# Debian puts the server programs (mariadbd, and on some releases mariadb-install-db) in
# /usr/sbin, which is not on an ordinary user's PATH.
PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"

# Says which of the programs is missing; false then.
require_programs() {
  local program
  for program in "$@"; do
    if ! command -v "$program" >/dev/null 2>&1; then
      echo "$program not found (is mariadb-server installed? scripts/setup installs it)" >&2
      return 1
    fi
  done
}

# The first-run default password, as the build sets it.
default_password() {
  local cache value
  for cache in "$top"/build/release/CMakeCache.txt "$top"/build/asan/CMakeCache.txt; do
    if [ -f "$cache" ]; then
      value=$(sed -n 's/^VELMOR_DEFAULT_PASSWORD:STRING=//p' "$cache")
      [ -n "$value" ] && { printf '%s' "$value"; return; }
    fi
  done
  sed -n 's/^set(VELMOR_DEFAULT_PASSWORD "\([^"]*\)".*/\1/p' "$top/CMakeLists.txt"
}

# Whether something takes connections on 127.0.0.1:PORT.
answers() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Whether the process of PIDFILE runs.
pid_running() {
  [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null
}

# mariadbd refuses to run as root unless told to.
as_root_flag() {
  if [ "$(id -u)" -eq 0 ]; then echo "--user=root"; fi
}

# Makes a fresh data directory DATADIR, with temporary files in TMPDIR ("": the system's).
# Extra arguments are a command that runs the server's programs as an ordinary user (who
# then needs no flag to be root).
initialise_datadir() {
  local datadir=$1 tmpdir=$2 flags=()
  shift 2
  [ $# -eq 0 ] && flags+=($(as_root_flag))
  [ -n "$tmpdir" ] && flags+=(--tmpdir="$tmpdir")
  echo "Creating the MariaDB data directory $datadir" >&2
  "$@" mariadb-install-db --no-defaults --datadir="$datadir" "${flags[@]}" \
    --auth-root-authentication-method=normal --skip-test-db >"$datadir/install.log" 2>&1 || {
      cat "$datadir/install.log" >&2
      return 1
    }
}

# Gives root the first-run password on the server of SOCKET. A fresh data directory has
# root accounts for several hosts (localhost, 127.0.0.1, ::1 and the host's name); every
# one a client can reach gets the password, in one session, so no account is left open.
# False, saying why, when the accounts cannot be read or changed: a password left unset
# must never be recorded as set.
set_root_password() {
  local socket=$1 password sql
  password=$(default_password)
  sql=$(mariadb --no-defaults --socket="$socket" -uroot -N -B \
        -e "SELECT CONCAT('ALTER USER ''root''@''', REPLACE(Host, '''', ''''''), ''' IDENTIFIED BY ''', REPLACE('$(printf '%s' "$password" | sed "s/'/''/g")', '''', ''''''), ''';') FROM mysql.user WHERE User = 'root';") ||
    { echo "Root's accounts on $socket could not be read." >&2; return 1; }
  [ -n "$sql" ] || { echo "The server on $socket has no root account." >&2; return 1; }
  printf '%s\nFLUSH PRIVILEGES;\n' "$sql" | mariadb --no-defaults --socket="$socket" -uroot ||
    { echo "Root's password could not be set on $socket." >&2; return 1; }
}

# Waits until the server of process PID answers on SOCKET and PORT, as long as it runs, at
# most SECONDS; says what its LOG says when it does not, and then ends it.
wait_for_server() {
  local pid=$1 socket=$2 port=$3 log=$4 seconds=$5 i
  for i in $(seq 1 $((seconds * 10))); do
    if [ -S "$socket" ] && answers "$port"; then return 0; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  echo "MariaDB on port $port did not start; its log says:" >&2
  tail -n 20 "$log" >&2 || true
  return 1
}

# Stops the server of PIDFILE, waiting at most SECONDS; false when it does not end.
stop_server() {
  local pidfile=$1 seconds=$2 pid i
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || return 0
  for i in $(seq 1 $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  echo "MariaDB (pid $pid) did not stop in $seconds seconds." >&2
  return 1
}
