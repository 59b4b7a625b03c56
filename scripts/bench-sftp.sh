#!/usr/bin/env bash
# Measures the exchange over SFTP against the same over FTP, side by side in
# one run on loopback: `tavexdata upload` of a SQLite branch database with
# 100,000 bills (BENCH_BILLS chooses another number) and `tavexdata download`
# of the package it sent into a head-office database, each once over a local
# FTP server (pyftpdlib, the tests' server) and once over a local OpenSSH
# server (sshd, key login, host key pinned), in alternated rounds
# (BENCH_ROUNDS, 3 by default) whose medians count. Also sends and fetches
# the package file alone with curl over both, which shows what the protocol
# itself costs. Prints the times (wall clock, and the processor time of
# tavexdata: user + system) and the SFTP / FTP ratios; nothing is asserted.
#
# Needs sqlite3, curl, /usr/bin/python3 with pyftpdlib, OpenSSH's server and
# ssh-keygen, and GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVEX_SANITIZE=OFF \
  -DTAVEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target tavexdata
tavexdata="$root/$build/src/cli/tavexdata"

bills=${BENCH_BILLS:-100000}
rounds=${BENCH_ROUNDS:-3}
work="$(mktemp -d "${TMPDIR:-/tmp}/tavex-bench-sftp.XXXXXX")"
ftp_pid=""
sshd_pid=""
cleanup() {
  for pid in $ftp_pid $sshd_pid; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The two servers, each serving a tree of its own with the exchange's
# folders.
for tree in ftp sftp; do mkdir -p "$work/$tree/ForUpload" "$work/$tree/ForDownload/HQ"; done
coproc FTP { exec /usr/bin/python3 "$root/tests/support/ftp_server.py" --root "$work/ftp" \
  --user bench --password bench; }
ftp_pid=$FTP_PID
read -r ftp_port <&"${FTP[0]}"

ssh="$work/ssh"
mkdir -p "$ssh"
chmod 700 "$ssh"
ssh-keygen -q -t ed25519 -N '' -C bench -f "$ssh/host_ed25519"
ssh-keygen -q -t ed25519 -N '' -C bench -f "$ssh/client_key"
cp "$ssh/client_key.pub" "$ssh/authorized_keys"
user=$(id -un)
sftp_port=$(/usr/bin/python3 -c \
  'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
if [ "$(id -u)" -eq 0 ]; then mkdir -p -m 755 /run/sshd; fi
printf '%s\n' "Port $sftp_port" "ListenAddress 127.0.0.1" "HostKey $ssh/host_ed25519" \
  "PidFile $ssh/sshd.pid" "AuthorizedKeysFile $ssh/authorized_keys" "StrictModes no" \
  "UsePAM no" "UseDNS no" "PasswordAuthentication no" "KbdInteractiveAuthentication no" \
  "PermitRootLogin prohibit-password" "AllowUsers $user" "DisableForwarding yes" \
  "PermitTTY no" "Subsystem sftp internal-sftp -d $work/sftp" \
  "ForceCommand internal-sftp -d $work/sftp" >"$ssh/sshd_config"
/usr/sbin/sshd -D -E "$ssh/sshd.log" -f "$ssh/sshd_config" &
sshd_pid=$!
for _ in $(seq 100); do
  grep -q "Server listening" "$ssh/sshd.log" 2>/dev/null && break
  sleep 0.1
done
grep -q "Server listening" "$ssh/sshd.log" || { cat "$ssh/sshd.log" >&2; exit 1; }
printf '[127.0.0.1]:%s %s\n' "$sftp_port" "$(cut -d' ' -f1,2 "$ssh/host_ed25519.pub")" \
  >"$ssh/known_hosts"
host_sha256=$(ssh-keygen -l -E sha256 -f "$ssh/host_ed25519.pub" | cut -d' ' -f2 | cut -d: -f2)

# A plug-in folder per site and protocol, saying how to reach the server.
for site in branch hq; do
  mkdir -p "$work/$site-ftp/Octopus" "$work/$site-sftp/Octopus"
  printf '[FTP]\nPort=%s\nTimeOut=60\n' "$ftp_port" >"$work/$site-ftp/Octopus/MAIN.INI"
  printf '[FTP]\nProtocol=sftp\nPort=%s\nTimeOut=60\nKnownHosts=%s\nPrivateKey=%s\n' \
    "$sftp_port" "$ssh/known_hosts" "$ssh/client_key" >"$work/$site-sftp/Octopus/MAIN.INI"
done
mkdir -p "$work/config"
export XDG_CONFIG_HOME="$work/config"

# Account settings for protocol $2 in database $1.
account() {
  if [ "$2" = ftp ]; then
    "$tavexdata" settings --db "sqlite:$1" --set 1001=127.0.0.1 --set 1002=bench \
      --set 1003=bench >/dev/null
  else
    "$tavexdata" settings --db "sqlite:$1" --set 1001=127.0.0.1 --set 1002="$user" \
      --set 1003=never-sent >/dev/null
  fi
}

echo "== $bills bills; FTP on port $ftp_port, SFTP (OpenSSH) on port $sftp_port"
sqlite3 "$work/branch.db" <schema/sqlite.sql
sed "s/@bills/$bills/g" bench/generate_bills.sql | sqlite3 "$work/branch.db"
sqlite3 "$work/branch.db" <bench/generate_upload_extras.sql
"$tavexdata" settings --db "sqlite:$work/branch.db" --set 801=B01 --set 802=旺角分店 >/dev/null
for protocol in ftp sftp; do
  cp "$work/branch.db" "$work/branch-$protocol.db"
  account "$work/branch-$protocol.db" "$protocol"
done
sqlite3 "$work/hq.db" <schema/sqlite.sql
"$tavexdata" settings --db "sqlite:$work/hq.db" --set 801=HQ --set 802=总部 >/dev/null
for protocol in ftp sftp; do
  cp "$work/hq.db" "$work/hq-$protocol.template.db"
  account "$work/hq-$protocol.template.db" "$protocol"
done

# Runs tavexdata with the arguments given; prints "wall cpu" in seconds.
timed() {
  sync
  if ! /usr/bin/time -o "$work/time" -f '%e %U %S' "$tavexdata" "$@" >"$work/run.out" \
    2>"$work/run.err"; then
    cat "$work/run.out" "$work/run.err" >&2
    return 1
  fi
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time"
}

# One upload of protocol $1: every bill unsent, the server's folder empty.
upload() {
  local protocol=$1 db="$work/branch-$1.db"
  sqlite3 "$db" "UPDATE bi_Bill SET IsUploaded=0; UPDATE bi_OctopusPayment SET IsUploaded=0;"
  rm -f "$work/$protocol"/ForUpload/*
  timed upload --db "sqlite:$db" --home "$work/branch-$protocol"
  [ "$(sqlite3 "$db" 'SELECT COUNT(*) FROM bi_Bill WHERE IsUploaded=0')" = 0 ] ||
    { echo "the $protocol upload left bills unmarked" >&2; exit 1; }
}

# One download of protocol $1: the package waiting, head office as before.
download() {
  local protocol=$1 db="$work/hq-$1.db"
  cp "$work/hq-$protocol.template.db" "$db"
  rm -rf "$work/hq-$protocol/BckPackage" "$work/hq-$protocol/Temp"
  cp "$work/package.pkg" "$work/$protocol/ForDownload/HQ/B01-1.pkg"
  timed download --db "sqlite:$db" --home "$work/hq-$protocol"
  [ "$(sqlite3 "$db" "SELECT COUNT(*) FROM bi_Bill WHERE BillID LIKE 'B01-%'")" = "$bills" ] ||
    { echo "the $protocol download did not merge every bill" >&2; exit 1; }
}

# The package file alone, sent and fetched with curl.
curl_put() {
  if [ "$1" = ftp ]; then
    curl -s -S -T "$work/package.pkg" "ftp://bench:bench@127.0.0.1:$ftp_port/ForUpload/raw.pkg"
  else
    curl -s -S --key "$ssh/client_key" --hostpubsha256 "$host_sha256" -u "$user:" \
      -T "$work/package.pkg" "sftp://127.0.0.1:$sftp_port/~/ForUpload/raw.pkg"
  fi
}
curl_get() {
  if [ "$1" = ftp ]; then
    curl -s -S -o "$work/raw.pkg" "ftp://bench:bench@127.0.0.1:$ftp_port/ForUpload/raw.pkg"
  else
    curl -s -S --key "$ssh/client_key" --hostpubsha256 "$host_sha256" -u "$user:" \
      -o "$work/raw.pkg" "sftp://127.0.0.1:$sftp_port/~/ForUpload/raw.pkg"
  fi
}
stopwatch() {
  local start end
  sync
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
list() { paste -sd' ' "$1"; }

for part in upload download curl-put curl-get; do
  for protocol in ftp sftp; do : >"$work/$part-$protocol.wall"; : >"$work/$part-$protocol.cpu"; done
done
for ((round = 1; round <= rounds; round++)); do
  for protocol in ftp sftp; do
    upload "$protocol" >"$work/times"
    read -r wall cpu <"$work/times"
    echo "$wall" >>"$work/upload-$protocol.wall"
    echo "$cpu" >>"$work/upload-$protocol.cpu"
  done
  # The download fetches the package the first round sent.
  if [ "$round" = 1 ]; then cp "$work"/ftp/ForUpload/B01-*.pkg "$work/package.pkg"; fi
  for protocol in ftp sftp; do
    download "$protocol" >"$work/times"
    read -r wall cpu <"$work/times"
    echo "$wall" >>"$work/download-$protocol.wall"
    echo "$cpu" >>"$work/download-$protocol.cpu"
  done
  for protocol in ftp sftp; do
    stopwatch curl_put "$protocol" >>"$work/curl-put-$protocol.wall"
    stopwatch curl_get "$protocol" >>"$work/curl-get-$protocol.wall"
    cmp -s "$work/raw.pkg" "$work/package.pkg" || { echo "curl $protocol: bytes differ" >&2; exit 1; }
  done
done

printf 'package %.1f MB\n' "$(echo "$(stat -c %s "$work/package.pkg") / 1000000" | bc -l)"
for part in upload download; do
  f=$(median <"$work/$part-ftp.wall")
  s=$(median <"$work/$part-sftp.wall")
  fc=$(median <"$work/$part-ftp.cpu")
  sc=$(median <"$work/$part-sftp.cpu")
  printf 'tavexdata %-8s FTP %s s (%s), SFTP %s s (%s): SFTP/FTP %s; cpu %s s / %s s = %s\n' \
    "$part" "$f" "$(list "$work/$part-ftp.wall")" "$s" "$(list "$work/$part-sftp.wall")" \
    "$(echo "scale=2; $s / $f" | bc)" "$sc" "$fc" "$(echo "scale=2; $sc / $fc" | bc)"
done
for part in curl-put curl-get; do
  f=$(median <"$work/$part-ftp.wall")
  s=$(median <"$work/$part-sftp.wall")
  printf '%-18s FTP %.3f s, SFTP %.3f s: SFTP/FTP %s\n' "$part (file only)" "$f" "$s" \
    "$(echo "scale=2; $s / $f" | bc)"
done
