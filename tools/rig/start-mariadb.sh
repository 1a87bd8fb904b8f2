# Sourced by tools/test: a MariaDB server on 127.0.0.1 with the stand-in of
# the track database, plus a spare copy that a test may start, stop and
# restart on its own (server restarts under a live connection).
# Exports KV_MYSQL_HOST/PORT/USER/PASS/DB/SOCK and KV_MYSQL_SPARE_START/PORT.

rig_mariadb_start() {
  local d=$1 port=$2
  mkdir -p "$d/tmp"
  /usr/sbin/mariadbd --no-defaults --datadir="$d/data" --tmpdir="$d/tmp" --user=root --bind-address=127.0.0.1 --port="$port" \
    --socket="$d/mysqld.sock" --pid-file="$d/mysqld.pid" --log-error="$d/err.log" --skip-name-resolve \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci --innodb-buffer-pool-size=32M 2>>"$d/stderr.log" &
  RIG_MARIADB_PID=$!
  rig_wait 60 mariadb-admin --no-defaults -S "$d/mysqld.sock" -uroot ping
}

rig_mariadb_setup() {
  local M="$RIG_DIR/mariadb" spare="$RIG_DIR/mariadb-spare"
  local schema; schema="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/tests/db/schema.sql"
  if ! [ -x /usr/sbin/mariadbd ]; then echo "start-mariadb: mariadbd missing" >&2; return 0; fi
  # Each rig's temporary tables in its own folder: rigs started side by side
  # would otherwise meet in /tmp under the same names.
  mkdir -p "$M/tmp" "$spare/tmp"
  if ! mariadb-install-db --no-defaults --datadir="$M/data" --tmpdir="$M/tmp" --user=root --skip-test-db --skip-name-resolve \
       >"$M/install.log" 2>&1; then
    echo "start-mariadb: install failed, see $M/install.log" >&2; return 0
  fi
  # First run: users, database and schema; then a copy for the spare server.
  if ! rig_mariadb_start "$M" 3307; then echo "start-mariadb: server did not start" >&2; return 0; fi
  mariadb --no-defaults -S "$M/mysqld.sock" -uroot -e "CREATE DATABASE kalvora CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci; \
    CREATE USER 'kalvora'@'127.0.0.1' IDENTIFIED BY 'Kv-Secret-1'; GRANT ALL ON kalvora.* TO 'kalvora'@'127.0.0.1';"
  mariadb --no-defaults -S "$M/mysqld.sock" -uroot kalvora <"$schema"
  kill -TERM "$RIG_MARIADB_PID"; wait "$RIG_MARIADB_PID" 2>/dev/null || true
  cp -a "$M/data" "$spare/data"

  rig_mariadb_start "$M" 3307 || { echo "start-mariadb: server did not restart" >&2; return 0; }
  rig_track "$RIG_MARIADB_PID"

  cat >"$spare/start.sh" <<EOS
#!/bin/sh
# Runs the spare server in the foreground (the caller owns and stops it).
exec /usr/sbin/mariadbd --no-defaults --datadir="$spare/data" --tmpdir="$spare/tmp" --user=root --bind-address=127.0.0.1 --port=3308 \\
  --socket="$spare/mysqld.sock" --pid-file="$spare/mysqld.pid" --log-error="$spare/err.log" --skip-name-resolve \\
  --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci --innodb-buffer-pool-size=32M 2>>"$spare/stderr.log"
EOS
  chmod +x "$spare/start.sh"

  export KV_MYSQL_HOST=127.0.0.1 KV_MYSQL_PORT=3307 KV_MYSQL_USER=kalvora KV_MYSQL_PASS=Kv-Secret-1 KV_MYSQL_DB=kalvora
  export KV_MYSQL_SOCK="$M/mysqld.sock"
  export KV_MYSQL_SPARE_START="$spare/start.sh" KV_MYSQL_SPARE_PORT=3308
}
rig_mariadb_setup
