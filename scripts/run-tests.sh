#!/usr/bin/env bash
# Sets up, builds and runs every test suite. The store suites run on SQLite and on a
# throwaway PostgreSQL cluster started here on loopback (and removed afterwards).
set -euo pipefail
cd "$(dirname "$0")/.."
# As on a bare machine: no locale of the caller's reaches the build, the cluster or the tests.
unset LANG LC_ALL LANGUAGE
scripts/setup.sh
BUILD_DIR=${VELORA_BUILD_DIR:-build}

PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
PGWORK=""
stop_pg() {
  if [ -n "$PGWORK" ] && [ -d "$PGWORK/data" ]; then
    as_pg "$PGBIN/pg_ctl" -D "$PGWORK/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$PGWORK"
  fi
}
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
if [ -z "${VELORA_TEST_PG:-}" ] && [ -n "$PGBIN" ]; then
  PGWORK=$(mktemp -d /tmp/velora-pg.XXXXXX)
  [ "$(id -u)" -eq 0 ] && chown postgres "$PGWORK"
  trap stop_pg EXIT
  PORT=$((20000 + RANDOM % 20000))
  # UTF-8 whatever the machine's locale: column widths then count characters, not bytes.
  as_pg "$PGBIN/initdb" -D "$PGWORK/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 --no-sync >/dev/null
  as_pg "$PGBIN/pg_ctl" -D "$PGWORK/data" -l "$PGWORK/server.log" -w \
    -o "-p $PORT -k $PGWORK -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null
  export VELORA_TEST_PG="host=127.0.0.1 port=$PORT user=postgres dbname=postgres"
  echo "PostgreSQL test cluster on port $PORT"
fi

cd "$BUILD_DIR"
set +e
ctest --output-on-failure --timeout 600 "$@" | tee ctest.log
status=${PIPESTATUS[0]}
set -e
# The closing line CI reads.
passed=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' ctest.log || true)
failed=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*(\*\*\*|Failed|Exception|Timeout)' ctest.log || true)
echo "$passed passed, $failed failed"
exit "$status"
