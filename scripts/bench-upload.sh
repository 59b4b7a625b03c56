#!/usr/bin/env bash
# Measures `tavexdata upload` from a SQLite branch database against the same
# work done by hand with standard tools (sqlite3 staging and ATTACH copy,
# zstd -3, curl, sqlite3 marks), both sending to the same local FTP server,
# at 100,000 and 1,000,000 bills (BENCH_SIZES chooses others; BENCH_ROUNDS the
# number of alternated rounds, 3 by default, whose medians count). Prints the
# wall-clock times, the ratio of their medians and the median of the rounds'
# own ratios (steadier when the machine's load changes between rounds), and
# the upload's peak resident memory.
#
# Then a till test: a till writing one bill every 50 ms with a 2 s busy
# time-out into the same database while the upload sends a 20,000-bill
# package over an FTP server limited to 300 kB/s (BENCH_TILL_BILLS and
# BENCH_TILL_RATE change them, BENCH_TILL_RUNS repeats it, 1 by default;
# BENCH_TILL=0 skips it). Prints the till's writes, failed writes and longest
# wait.
#
# BENCH_COMPARE names another build of tavexdata (one of an earlier commit,
# say) to measure side by side with this one: it runs in the same rounds on
# its own copy of the branch database, and in turn with this one in the till
# test.
#
# Then what signing adds to an upload: the same upload run by a branch with
# a key (every package signed) and without one, alternated, at 50 and
# 100,000 bills (BENCH_KEY_SIZES; BENCH_KEY_ROUNDS rounds, 9 by default,
# whose medians count; BENCH_KEYS=0 skips it).
#
# Needs sqlite3, zstd, curl, /usr/bin/python3 with pyftpdlib, and GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVEX_SANITIZE=OFF \
  -DTAVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target tavexdata
tavexdata="$root/$build/src/cli/tavexdata"

work="$(mktemp -d "${TMPDIR:-/tmp}/tavex-bench-upload.XXXXXX")"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the FTP server on a free port with an optional byte rate limit.
start_server() {
  local rate="$1"
  mkdir -p "$work/ftp/ForUpload"
  coproc FTP { exec /usr/bin/python3 "$root/tests/support/ftp_server.py" --root "$work/ftp" \
    --user bench --password bench --rate "$rate"; }
  server_pid=$FTP_PID
  read -r port <&"${FTP[0]}"
}
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

# A branch database with $1 bills, none uploaded yet, set up to send to the
# running server; a plug-in folder at $work/home says which port.
make_branch() {
  local bills="$1" db="$2"
  rm -f "$db"
  sqlite3 "$db" <schema/sqlite.sql
  sed "s/@bills/$bills/g" bench/generate_bills.sql | sqlite3 "$db"
  sqlite3 "$db" <bench/generate_upload_extras.sql
  mkdir -p "$work/home/Octopus" "$work/config"
  printf '[FTP]\nPort=%s\nTimeOut=60\n' "$port" >"$work/home/Octopus/MAIN.INI"
  XDG_CONFIG_HOME="$work/config" "$tavexdata" settings --db "sqlite:$db" --set 801=B01 \
    --set 802=旺角分店 --set 1001=127.0.0.1 --set 1002=bench --set 1003=bench >/dev/null
}

unmark() {
  sqlite3 "$1" "UPDATE bi_Bill SET IsUploaded=0; UPDATE bi_OctopusPayment SET IsUploaded=0;"
  rm -f "$work"/ftp/ForUpload/*
}

# Prints "seconds peak-KiB" for one upload run of ours, with the plug-in
# folder $2 ($work/home unless given) and the build $3 ($tavexdata unless
# given).
ours() {
  local db="$1" home="${2:-$work/home}" build="${3:-$tavexdata}" out
  sync
  out="$( { TAVEX_HOME="$home" XDG_CONFIG_HOME="$work/config" /usr/bin/time -f '%e %M' \
    "$build" upload --db "sqlite:$db" --home "$home" >/dev/null 2>"$work/ours.err"; } 2>&1)"
  tail -n 1 "$work/ours.err"
  [ "$(sqlite3 "$db" 'SELECT COUNT(*) FROM bi_Bill WHERE IsUploaded=0')" = 0 ] ||
    { echo "upload left bills unmarked" >&2; cat "$work/ours.err" >&2; exit 1; }
  : "$out"
}

# Prints the seconds the standard tools take for the same upload.
baseline() {
  local db="$1" package="$work/base.mdb" start end
  rm -f "$package" "$package.zst"
  sync
  start=$(date +%s.%N)
  sed "s|@package|$package|" bench/upload_baseline.sql | sqlite3 "$db" >/dev/null
  zstd -q -3 "$package" -o "$package.zst"
  curl -s -S --ftp-pasv -T "$package.zst" "ftp://bench:bench@127.0.0.1:$port/ForUpload/base.pkg"
  sqlite3 "$db" <bench/upload_baseline_mark.sql
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The median of the rounds' own ratios of the times in files $1 and $2, line
# by line: each round's two runs share the machine's load of the moment.
round_ratio() { paste "$1" "$2" | awk '{ printf "%.3f\n", $1 / $2 }' | median; }

status=0
start_server 0
for bills in ${BENCH_SIZES:-100000 1000000}; do
  echo "== upload, $bills bills"
  make_branch "$bills" "$work/ours.db"
  cp "$work/ours.db" "$work/base.db"
  if [ -n "${BENCH_COMPARE:-}" ]; then cp "$work/ours.db" "$work/other.db"; fi
  : >"$work/t-ours"
  : >"$work/t-base"
  : >"$work/t-other"
  : >"$work/peak"
  : >"$work/peak-other"
  for ((round = 1; round <= ${BENCH_ROUNDS:-3}; round++)); do
    unmark "$work/ours.db"
    read -r seconds peak < <(ours "$work/ours.db")
    echo "$seconds" >>"$work/t-ours"
    echo "$peak" >>"$work/peak"
    unmark "$work/base.db"
    baseline "$work/base.db" >>"$work/t-base"
    if [ -n "${BENCH_COMPARE:-}" ]; then
      unmark "$work/other.db"
      read -r seconds peak < <(ours "$work/other.db" "$work/home" "$BENCH_COMPARE")
      echo "$seconds" >>"$work/t-other"
      echo "$peak" >>"$work/peak-other"
    fi
  done
  t_ours=$(median <"$work/t-ours")
  t_base=$(median <"$work/t-base")
  peak=$(sort -g "$work/peak" | tail -n 1)
  ratio=$(echo "scale=2; $t_ours / $t_base" | bc)
  printf 'ours %s s (rounds: %s), baseline %s s (rounds: %s), ratio %s (target <= 1.5), of the rounds %s, peak %.1f MiB (target < 64); load %s\n' \
    "$t_ours" "$(paste -sd' ' "$work/t-ours")" "$t_base" "$(paste -sd' ' "$work/t-base")" \
    "$ratio" "$(round_ratio "$work/t-ours" "$work/t-base")" "$(echo "$peak / 1024" | bc -l)" \
    "$(cut -d' ' -f1 /proc/loadavg)"
  if [ "$(echo "$ratio > 1.5" | bc)" = 1 ] || [ "$peak" -ge 65536 ]; then status=1; fi
  if [ -n "${BENCH_COMPARE:-}" ]; then
    t_other=$(median <"$work/t-other")
    printf 'compared build %s s (rounds: %s), ratio %s, of the rounds %s, peak %.1f MiB\n' \
      "$t_other" "$(paste -sd' ' "$work/t-other")" "$(echo "scale=2; $t_other / $t_base" | bc)" \
      "$(round_ratio "$work/t-other" "$work/t-base")" \
      "$(echo "$(sort -g "$work/peak-other" | tail -n 1) / 1024" | bc -l)"
  fi
  rm -f "$work/ours.db" "$work/base.db" "$work/other.db"
done
stop_server

if [ "${BENCH_KEYS:-1}" != 0 ]; then
  start_server 0
  for bills in ${BENCH_KEY_SIZES:-50 100000}; do
    echo "== upload with a key and without, $bills bills"
    make_branch "$bills" "$work/keys.db"
    rm -rf "$work/home-keyed"
    mkdir -p "$work/home-keyed/Octopus"
    cp "$work/home/Octopus/MAIN.INI" "$work/home-keyed/Octopus/"
    "$tavexdata" keys init --home "$work/home-keyed" >/dev/null
    : >"$work/t-home"
    : >"$work/t-keyed"
    for ((round = 1; round <= ${BENCH_KEY_ROUNDS:-9}; round++)); do
      for home in home home-keyed; do
        unmark "$work/keys.db"
        sync
        start=$(date +%s.%N)
        TAVEX_HOME="$work/$home" XDG_CONFIG_HOME="$work/config" "$tavexdata" upload \
          --db "sqlite:$work/keys.db" --home "$work/$home" >"$work/keys.out" 2>&1 ||
          { cat "$work/keys.out" >&2; exit 1; }
        end=$(date +%s.%N)
        echo "$end - $start" | bc >>"$work/t-${home#home-}"
      done
    done
    mv "$work/t-home" "$work/t-plain"
    head -c 4 "$work"/ftp/ForUpload/*.pkg | od -An -tx1 | grep -q '5d 2a 4d 18' ||
      { echo "the keyed upload sent an unsigned package" >&2; status=1; }
    t_plain=$(median <"$work/t-plain")
    t_keyed=$(median <"$work/t-keyed")
    added=$(echo "scale=1; 100 * ($t_keyed - $t_plain) / $t_plain" | bc)
    printf 'without a key %s s (rounds: %s), with one %s s (rounds: %s): signing adds %s%% (target under 2%%)\n' \
      "$t_plain" "$(paste -sd' ' "$work/t-plain")" "$t_keyed" "$(paste -sd' ' "$work/t-keyed")" "$added"
    rm -f "$work/keys.db"
  done
  stop_server
fi

if [ "${BENCH_TILL:-1}" != 0 ]; then
  bills=${BENCH_TILL_BILLS:-20000}
  rate=${BENCH_TILL_RATE:-300000}
  echo "== till during an upload of $bills bills at $rate B/s"
  rm -rf "$work/ftp"
  start_server "$rate"
  builds=("$tavexdata")
  if [ -n "${BENCH_COMPARE:-}" ]; then builds+=("$BENCH_COMPARE"); fi
  for ((run = 1; run <= ${BENCH_TILL_RUNS:-1}; run++)); do
    for build in "${builds[@]}"; do
      rm -f "$work"/ftp/ForUpload/*
      make_branch "$bills" "$work/till.db"
      /usr/bin/python3 bench/till.py --db "$work/till.db" --interval 0.05 --busy 2 \
        >"$work/till.out" &
      till=$!
      start=$(date +%s.%N)
      TAVEX_HOME="$work/home" XDG_CONFIG_HOME="$work/config" "$build" upload \
        --db "sqlite:$work/till.db" --home "$work/home" >"$work/till-upload.out" 2>&1 ||
        { cat "$work/till-upload.out" >&2; status=1; }
      end=$(date +%s.%N)
      kill -TERM "$till"
      wait "$till"
      size=$(stat -c %s "$work"/ftp/ForUpload/*.pkg)
      read -r writes failed longest < <(sed 's/[a-z]*=//g' "$work/till.out")
      label=""
      if [ "$build" != "$tavexdata" ]; then label="compared build: "; fi
      printf '%supload %.1f s, package %.1f MB; till: %s writes, %s failed (target 0), longest wait %s s (target <= 0.5); load %s\n' \
        "$label" "$(echo "$end - $start" | bc)" "$(echo "$size / 1000000" | bc -l)" "$writes" \
        "$failed" "$longest" "$(cut -d' ' -f1 /proc/loadavg)"
      if [ "$build" = "$tavexdata" ] &&
        { [ "$failed" != 0 ] || [ "$(echo "$longest > 0.5" | bc)" = 1 ]; }; then
        status=1
      fi
    done
  done
  stop_server
fi
exit $status
