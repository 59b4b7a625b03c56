#!/usr/bin/env bash
# Head office's night: BENCH_NIGHT_PACKAGES branch packages (1000 by default)
# of BENCH_NIGHT_BILLS bills each (500) waiting on a local FTP server, merged
# by one `tavexdata download`, against a skilled administrator's script doing
# the same work with standard tools, side by side in one run:
#
# - the packages are made once per run by the product's own upload: one
#   SQLite branch database per branch B0001... (`tavexdata sample-db`, one
#   business day), each `tavexdata upload` to the FTP server, the packages
#   kept in a store folder and copied into ForDownload/HQ before every night;
# - head office on SQLite and on a throwaway PostgreSQL cluster, each with its
#   receiving tables as the sample schema has them (primary keys and indexes)
#   and without any index or primary key on them; every night starts from the
#   same head office (a copy of the file, a database made from a template);
# - PostgreSQL script: one psql session and one transaction after curl, zstd
#   -d and sqlite3 -csv (one CSV per table, every package appended): \copy
#   into temporary tables, the package's deletes run set-based, one INSERT
#   ... SELECT per table;
# - SQLite script: one sqlite3 session: every package attached in turn and
#   its rows copied into temporary tables, then the set-based deletes and one
#   INSERT ... SELECT per table in one transaction.
#
# Prints per backend and variant the download's wall-clock time, the
# script's, their ratio, and the ratio of the night without indexes to the
# night with them; checks that the download and the script leave head office
# with the same row counts per table (exit 1 otherwise, or when a run fails).
# BENCH_NIGHT_ROUNDS rounds (2 by default) of each night, download and
# script side by side; the table at the end keeps each one's best round (the
# script's curl now and then stalls for seconds, even minutes, on this
# loopback server: its time is shown apart).
#
# Needs sqlite3, zstd, curl, bc, /usr/bin/python3 with pyftpdlib and
# PostgreSQL 15. BENCH_SQLITE=0 or BENCH_POSTGRES=0 leaves a backend out;
# BENCH_NIGHT_KEEP=1 keeps the work folder (packages, head offices, logs);
# BENCH_NIGHT_STORE=DIR keeps the packages in DIR and takes them from there
# in later runs of the same size instead of making them again;
# BENCH_NIGHT_VARIANTS="indexed" (or "unindexed") runs one head office only.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

packages=${BENCH_NIGHT_PACKAGES:-1000}
bills=${BENCH_NIGHT_BILLS:-500}

source scripts/bench-ftp.sh
bench_build

source scripts/pg-cluster.sh
work="$(mktemp -d "${TMPDIR:-/tmp}/tavex-bench-night.XXXXXX")"
pg=""
cleanup() {
  ftp_stop
  if [ -n "$pg" ]; then pg_stop "$pg" || true; fi
  if [ -n "${BENCH_NIGHT_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config"

fail() {
  echo "bench-night: $*" >&2
  exit 1
}
now() { date +%s.%N; }
seconds() { printf '%.2f' "$(echo "$2 - $1" | bc)"; }
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

ftp_start night night
ftp="ftp://$user:$password@127.0.0.1:$port"

set_server() {
  "$T" settings --db "$1" --set 1001=127.0.0.1 --set 1002="$user" --set 1003="$password" >/dev/null
}

# ---- 1. the packages, made by the branches' own upload ----------------------

# Branches first, first+2, ... up to $packages: each a sample database of one
# business day, uploaded and removed again. Two such workers run side by side.
make_branches() {
  local first=$1 home="$work/gen/home-$1" i branch db
  make_home "$home"
  for ((i = first; i <= packages; i += 2)); do
    branch=$(printf 'B%04d' "$i")
    db="$work/gen/$branch.db"
    "$T" sample-db --db "sqlite:$db" --branch "$branch" --bills "$bills" --days 1 --seed "$i" \
      >/dev/null
    set_server "sqlite:$db"
    "$T" upload --db "sqlite:$db" --home "$home" >"$work/gen/upload-$first.out" 2>&1 ||
      { cat "$work/gen/upload-$first.out" >&2; return 1; }
    rm -f "$db"
  done
}

store="${BENCH_NIGHT_STORE:-$work/store}"
mkdir -p "$store"
if [ "$(find "$store" -name '*.pkg' | wc -l)" != "$packages" ]; then
  echo "== $packages packages of $bills bills, made by tavexdata upload"
  rm -f "$store"/*.pkg
  mkdir -p "$work/gen"
  start=$(now)
  make_branches 1 &
  worker=$!
  make_branches 2 || fail "making the packages failed"
  wait "$worker" || fail "making the packages failed"
  mv "$work"/ftp/ForUpload/*.pkg "$store/"
  echo "made in $(seconds "$start" "$(now)") s"
fi
made=$(find "$store" -name '*.pkg' | wc -l)
[ "$made" = "$packages" ] || fail "$made packages made, $packages expected"
printf '%s packages, %.1f MB\n' "$made" "$(echo "$(du -sb "$store" | cut -f1) / 1000000" | bc -l)"

# What a package carries: its tables and their columns, read from one of them.
sample_pkg=$(find "$store" -name '*.pkg' | sort | sed -n 1p)
zstd -d -q -f "$sample_pkg" -o "$work/sample.mdb"
mapfile -t tables < <(sqlite3 "$work/sample.mdb" \
  "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'ExPackage%' ORDER BY name")
expected="bi_Bill bi_BillItem bi_BillPayment bi_OctopusPayment bi_Shift bi_ShiftLog bi_ShiftSum \
bi_SubBill bi_UnCheckBill bi_UnCheckBillItem bi_UnCheckBillPayment"
[ "${tables[*]}" = "$expected" ] ||
  fail "the package's tables changed (${tables[*]}): update the script's deletes"
declare -A columns
for table in "${tables[@]}"; do
  columns[$table]=$(sqlite3 "$work/sample.mdb" \
    "SELECT group_concat(name, ', ') FROM (SELECT name FROM pragma_table_info('$table') ORDER BY cid)")
done

# The package's deletes (its kind-5 statements, one per incoming row), run
# once each against every incoming row: `$1` prefixes the incoming tables.
set_based_deletes() {
  local in=$1
  cat <<EOF
DELETE FROM bi_SubBill WHERE BillItemID IN
  (SELECT BillItemID FROM bi_BillItem WHERE BillID IN (SELECT BillID FROM ${in}bi_Bill));
DELETE FROM bi_BillItem WHERE BillID IN (SELECT BillID FROM ${in}bi_Bill);
DELETE FROM bi_BillPayment WHERE BillID IN (SELECT BillID FROM ${in}bi_Bill);
DELETE FROM bi_Bill WHERE BillID IN (SELECT BillID FROM ${in}bi_Bill);
DELETE FROM bi_UnCheckBill WHERE UnCheckBillID IN (SELECT UnCheckBillID FROM ${in}bi_UnCheckBill);
DELETE FROM bi_UnCheckBillItem WHERE UnCheckBillID IN
  (SELECT UnCheckBillID FROM ${in}bi_UnCheckBill);
DELETE FROM bi_UnCheckBillPayment WHERE UnCheckBillID IN
  (SELECT UnCheckBillID FROM ${in}bi_UnCheckBill);
DELETE FROM bi_OctopusPayment WHERE (BillID, CardID, DeviceID) IN
  (SELECT BillID, CardID, DeviceID FROM ${in}bi_OctopusPayment);
DELETE FROM bi_ShiftSum WHERE ShiftID IN (SELECT ShiftID FROM ${in}bi_Shift);
DELETE FROM bi_ShiftLog WHERE ShiftID IN (SELECT ShiftID FROM ${in}bi_Shift);
DELETE FROM bi_Shift WHERE ShiftID IN (SELECT ShiftID FROM ${in}bi_Shift);
EOF
}
inserts() {
  local in=$1 table
  for table in "${tables[@]}"; do
    printf 'INSERT INTO %s (%s) SELECT %s FROM %s%s;\n' "$table" "${columns[$table]}" \
      "${columns[$table]}" "$in" "$table"
  done
}

# Puts the night's packages on the server for head office.
serve_packages() {
  rm -f "$work"/ftp/ForDownload/HQ/*
  cp "$store"/*.pkg "$work/ftp/ForDownload/HQ/"
}

# The script's first steps on both backends: every package waiting for head
# office fetched and unpacked into folder $1.
fetch_and_unpack() {
  local dir=$1 name
  mkdir -p "$dir"
  curl -s -S -l "$ftp/ForDownload/HQ/" | tr -d '\r' | grep '\.pkg$' | while read -r name; do
    printf 'url = "%s/ForDownload/HQ/%s"\noutput = "%s/%s.mdb.zst"\n' "$ftp" "$name" "$dir" "${name%.pkg}"
  done >"$dir.curl"
  # Four connections side by side: this curl (7.88), reusing one connection
  # for file after file, often waits a whole second before a data connection.
  # Its time is shown apart (report).
  local started
  started=$(now)
  curl --no-progress-meter -Z --parallel-max 4 -K "$dir.curl"
  echo "$(now) - $started" | bc >"$work/script-fetch"
  zstd -d -q --rm "$dir"/*.mdb.zst
}

# Row counts of the receiving tables, one "table rows" line each, from the
# SQL client command given.
row_counts() {
  local table
  for table in "${tables[@]}"; do
    printf '%s %s\n' "$table" "$("$@" "SELECT COUNT(*) FROM $table")"
  done
}

declare -A download_time script_time
status=0
rounds=${BENCH_NIGHT_ROUNDS:-2}

# keep_best ARRAY KEY "real cpu": keeps the times in ARRAY[KEY] unless it
# holds a quicker round.
keep_best() {
  local -n times=$1
  local previous=${times[$2]:-}
  if [ -z "$previous" ] || [ "$(echo "${3%% *} < ${previous%% *}" | bc)" = 1 ]; then
    times[$2]=$3
  fi
}

# Compares the row counts of the download's night and the script's.
compare_counts() {
  local label=$1 bill_rows
  if cmp -s "$work/counts-download" "$work/counts-script"; then
    bill_rows=$(awk '$1 == "bi_Bill" { print $2 }' "$work/counts-download")
    echo "$label: the download and the script leave the same row counts in all ${#tables[@]}" \
      "tables ($bill_rows bills)"
    [ "$bill_rows" -ge $((packages * bills)) ] ||
      { echo "$label: fewer bills than sent ($bill_rows)" >&2; status=1; }
  else
    echo "$label: the download and the script leave different row counts (download | script):"
    paste -d'|' "$work/counts-download" "$work/counts-script"
    status=1
  fi
}

# Wall-clock and processor time (user + system of the process and its
# children, not the database server's) of the command given, as "real cpu";
# its output goes to a file, whose end is shown when it fails.
TIMEFORMAT='%R %U %S'
timed() {
  local real user system
  { time "$@" >"$work/timed.out" 2>&1; } 2>"$work/times" ||
    { tail -n 20 "$work/timed.out" >&2; return 1; }
  read -r real user system <"$work/times"
  printf '%s %.2f\n' "$real" "$(echo "$user + $system" | bc)"
}

# Runs the whole download into head office $1 (a connection name); prints
# "real cpu".
night_download() {
  local db=$1
  make_home "$work/hq-home"
  serve_packages
  sync
  timed "$T" download --db "$db" --home "$work/hq-home" || fail "the download failed"
  [ -z "$(ls -A "$work/ftp/ForDownload/HQ")" ] || fail "the download left packages on the server"
}

# The script of a night: $1 the function, $2 head office; prints "real cpu".
night_script() {
  serve_packages
  rm -rf "$work/unpacked"
  sync
  timed "$1" "$2" "$work/unpacked" || fail "the script failed"
  rm -rf "$work/unpacked"
}

# Prints one round's line: $1 and $2 the download's and the script's "real
# cpu".
report() {
  local download download_cpu script script_cpu
  read -r download download_cpu <<<"$1"
  read -r script script_cpu <<<"$2"
  printf 'download %s s (cpu %s s), script %s s (cpu %s s; curl %.1f s), ratio %s (target <= 1.5)\n' \
    "$download" "$download_cpu" "$script" "$script_cpu" "$(cat "$work/script-fetch")" \
    "$(ratio "$download" "$script")"
}

# ---- 2. head office on SQLite ---------------------------------------------

# Removes every index and primary key of the receiving tables of SQLite
# database $1: each table made again from its own definition without
# PRIMARY KEY, its rows copied over (its indexes go with the old table).
drop_sqlite_indexes() {
  local db=$1 table definition
  for table in "${tables[@]}"; do
    definition=$(sqlite3 "$db" "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '$table'")
    definition=${definition//PRIMARY KEY/}
    definition=${definition/CREATE TABLE $table/CREATE TABLE ${table}_new}
    sqlite3 "$db" "PRAGMA legacy_alter_table = ON; BEGIN; $definition; INSERT INTO ${table}_new SELECT * FROM $table;
      DROP TABLE $table; ALTER TABLE ${table}_new RENAME TO $table; COMMIT;"
  done
  local left
  left=$(sqlite3 "$db" "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name IN
    ($(printf "'%s'," "${tables[@]}" | sed 's/,$//'))")
  [ "$left" = 0 ] || fail "$left indexes left on the receiving tables of $db"
}

sqlite_script() {
  local hq=$1 dir=$2 first mdb table
  fetch_and_unpack "$dir"
  first=$(find "$dir" -name '*.mdb' | sort | sed -n 1p)
  {
    echo "ATTACH '$first' AS p;"
    for table in "${tables[@]}"; do
      echo "CREATE TEMP TABLE in_$table AS SELECT * FROM p.$table WHERE 0;"
    done
    echo "DETACH p;"
    for mdb in "$dir"/*.mdb; do
      echo "ATTACH '$mdb' AS p;"
      for table in "${tables[@]}"; do
        echo "INSERT INTO in_$table SELECT * FROM p.$table;"
      done
      echo "DETACH p;"
    done
    echo "BEGIN;"
    set_based_deletes in_
    inserts in_
    echo "COMMIT;"
  } >"$dir.sql"
  sqlite3 -bail "$hq" <"$dir.sql"
}

if [ "${BENCH_SQLITE:-1}" != 0 ]; then
  mkdir -p "$work/hq"
  "$T" sample-db --db "sqlite:$work/hq/indexed.db" --branch HQ --bills 0 >/dev/null
  set_server "sqlite:$work/hq/indexed.db"
  cp "$work/hq/indexed.db" "$work/hq/unindexed.db"
  drop_sqlite_indexes "$work/hq/unindexed.db"
  for variant in ${BENCH_NIGHT_VARIANTS:-indexed unindexed}; do
    for ((round = 1; round <= rounds; round++)); do
      echo "== SQLite head office, $variant, round $round"
      cp "$work/hq/$variant.db" "$work/hq/night.db"
      download=$(night_download "sqlite:$work/hq/night.db")
      row_counts sqlite3 "$work/hq/night.db" >"$work/counts-download"
      cp "$work/hq/$variant.db" "$work/hq/night.db"
      script=$(night_script sqlite_script "$work/hq/night.db")
      row_counts sqlite3 "$work/hq/night.db" >"$work/counts-script"
      report "$download" "$script"
      compare_counts "SQLite, $variant"
      keep_best download_time "sqlite-$variant" "$download"
      keep_best script_time "sqlite-$variant" "$script"
    done
  done
  rm -f "$work"/hq/*.db
fi

# ---- 3. head office on PostgreSQL -----------------------------------------

if [ "${BENCH_POSTGRES:-1}" != 0 ] && pg_installed; then
  pg="$work/pg"
  pg_start "$pg"
  psql_on() { psql -X -q -A -t -v ON_ERROR_STOP=1 "postgresql:///$1?host=$pg&user=postgres" "${@:2}"; }
  conninfo() { echo "postgresql:///$1?host=$pg&user=postgres"; }
  fresh_database() {
    psql_on postgres -c "DROP DATABASE IF EXISTS $1" -c "CREATE DATABASE $1 ${2:+TEMPLATE $2}"
  }

  fresh_database indexed
  "$T" sample-db --db "$(conninfo indexed)" --branch HQ --bills 0 >/dev/null
  set_server "$(conninfo indexed)"
  fresh_database unindexed indexed
  # Every primary key and index of the receiving tables (names fold to lower
  # case on PostgreSQL).
  receiving=$(printf "'%s'," "${tables[@],,}" | sed 's/,$//')
  psql_on unindexed <<EOF
DO \$\$
DECLARE r record;
BEGIN
  FOR r IN SELECT conrelid::regclass AS t, conname FROM pg_constraint
           WHERE contype IN ('p', 'u') AND conrelid::regclass::text IN ($receiving) LOOP
    EXECUTE format('ALTER TABLE %s DROP CONSTRAINT %I', r.t, r.conname);
  END LOOP;
  FOR r IN SELECT indexrelid::regclass AS i FROM pg_index
           WHERE indrelid::regclass::text IN ($receiving) LOOP
    EXECUTE format('DROP INDEX %s', r.i);
  END LOOP;
END
\$\$;
EOF
  left=$(psql_on unindexed -c "SELECT COUNT(*) FROM pg_index WHERE indrelid::regclass::text IN ($receiving)")
  [ "$left" = 0 ] || fail "$left indexes left on the receiving tables on PostgreSQL"

  postgresql_script() {
    local database=$1 dir=$2 first mdb table
    fetch_and_unpack "$dir"
    first=$(find "$dir" -name '*.mdb' | sort | sed -n 1p)
    # One sqlite3 session gathers every package's rows and writes one CSV
    # per table.
    {
      echo "PRAGMA journal_mode = OFF;"
      echo "PRAGMA synchronous = OFF;"
      echo "ATTACH '$first' AS p;"
      for table in "${tables[@]}"; do
        echo "CREATE TABLE $table AS SELECT * FROM p.$table WHERE 0;"
      done
      echo "DETACH p;"
      for mdb in "$dir"/*.mdb; do
        echo "ATTACH '$mdb' AS p;"
        for table in "${tables[@]}"; do
          echo "INSERT INTO $table SELECT * FROM p.$table;"
        done
        echo "DETACH p;"
      done
      echo ".mode csv"
      for table in "${tables[@]}"; do
        echo ".once '$dir/$table.csv'"
        echo "SELECT * FROM $table;"
      done
    } >"$dir.dump"
    sqlite3 -bail "$dir/all.db" <"$dir.dump" >/dev/null
    {
      echo "BEGIN;"
      for table in "${tables[@]}"; do
        echo "CREATE TEMP TABLE in_$table (LIKE $table) ON COMMIT DROP;"
        echo "\\copy in_$table (${columns[$table]}) FROM '$dir/$table.csv' CSV"
      done
      echo "ANALYZE in_bi_Bill, in_bi_UnCheckBill, in_bi_OctopusPayment, in_bi_Shift;"
      set_based_deletes in_
      inserts in_
      echo "COMMIT;"
    } >"$dir.sql"
    psql_on "$database" -f "$dir.sql"
  }

  for variant in ${BENCH_NIGHT_VARIANTS:-indexed unindexed}; do
    for ((round = 1; round <= rounds; round++)); do
      echo "== PostgreSQL head office, $variant, round $round"
      fresh_database night "$variant"
      download=$(night_download "$(conninfo night)")
      row_counts psql_on night -c >"$work/counts-download"
      fresh_database night "$variant"
      script=$(night_script postgresql_script night)
      row_counts psql_on night -c >"$work/counts-script"
      report "$download" "$script"
      compare_counts "PostgreSQL, $variant"
      keep_best download_time "postgresql-$variant" "$download"
      keep_best script_time "postgresql-$variant" "$script"
    done
  done
  psql_on postgres -c "DROP DATABASE night" -c "DROP DATABASE indexed" -c "DROP DATABASE unindexed"
fi

# ---- 4. the figures ---------------------------------------------------------

echo "== head office's night, $packages packages of $bills bills, best of $rounds rounds; load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-24s %10s %10s %7s %10s %10s %7s %12s\n' "head office" download script ratio \
  "cpu, dl" "cpu, script" ratio "unindexed /"
for backend in sqlite postgresql; do
  for variant in ${BENCH_NIGHT_VARIANTS:-indexed unindexed}; do
    key=$backend-$variant
    [ -n "${download_time[$key]:-}" ] || continue
    read -r download download_cpu <<<"${download_time[$key]}"
    read -r script script_cpu <<<"${script_time[$key]}"
    against=""
    if [ "$variant" = unindexed ]; then
      against=$(ratio "$download" "${download_time[$backend-indexed]%% *}")
    fi
    printf '%-24s %9ss %9ss %7s %9ss %9ss %7s %12s\n' "$backend, $variant" "$download" "$script" \
      "$(ratio "$download" "$script")" "$download_cpu" "$script_cpu" \
      "$(ratio "$download_cpu" "$script_cpu")" "$against"
  done
done
exit $status
