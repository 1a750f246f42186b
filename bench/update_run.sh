#!/usr/bin/env bash
# A full update of a game set of UPDATE_BENCH_FILES (default 5000) small files from a loopback
# server: one UpdateGameSet pass under Wine (the real fetcher and its WinINet requests, the
# history and the manifest written at the end), against curl fetching the same files in one
# process, one at a time (--parallel --parallel-max 1 over a URL list). Prints the times and
# their ratio; nothing passes or fails.
#
# Builds a Release cross tree under $STARTER_BENCH_DIR (default /tmp/starter-bench) and runs in a
# fresh Wine session (tools/wine-session) unless it is already inside one.
set -euo pipefail
export LC_ALL=C  # decimal points in the figures, whatever the Wine session's locale
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/build.sh"
files=${UPDATE_BENCH_FILES:-5000}
rounds=${UPDATE_BENCH_ROUNDS:-3}
host=bench.tarmelo.test

bench_in_wine_session update_run_bench "$@"

run="$work/update-run"
rm -rf "$run"
mkdir -p "$run/root" "$run/curl" "$run/wine"
echo "== $files files of 1-8 KiB and their manifest"
awk -v n="$files" 'BEGIN { for (i = 1; i <= n; i++) printf "file: 1 data/%02d/f%05d.dat\n", i % 50, i }' >"$run/root/top.cfg"
python3 - "$run/root" "$files" <<'PY'
import os, random, sys
root, n = sys.argv[1], int(sys.argv[2])
random.seed(5)
for i in range(1, n + 1):
    path = os.path.join(root, "data", "%02d" % (i % 50), "f%05d.dat" % i)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        # Not starting with the gzip signature, so nothing is decompressed.
        f.write(b"x" + os.urandom(random.randint(1024, 8192) - 1))
PY
total_kib=$(du -sk "$run/root/data" | cut -f1)

server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT
# A static server without the tests' server's 40 ms wait on kept-alive connections (see there).
/usr/bin/python3 "$top/bench/update_run_server.py" "$run/root" "$host" "$run/ready" >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 200); do [ -s "$run/ready" ] && break; sleep 0.05; done
port=$(sed -n 's/^ready \([0-9]*\).*/\1/p' "$run/ready")
base="http://127.0.0.1:$port/g/"

echo "== curl, one process, one transfer at a time"
awk -v base="$base" -v out="$run/curl" '{ print "url = \"" base $3 "\""; print "output = \"" out "/" $3 "\"" }' \
  "$run/root/top.cfg" >"$run/curl.list"
curl_best=""
for r in $(seq "$rounds"); do
  rm -rf "$run/curl" && mkdir -p "$run/curl"
  start=$(date +%s%N)
  curl -s --no-progress-meter --create-dirs --parallel --parallel-max 1 -H "Host: $host" -K "$run/curl.list" 2>/dev/null
  end=$(date +%s%N)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
  echo "curl round $r: $t s"
  if [ -z "$curl_best" ] || awk -v t="$t" -v b="$curl_best" 'BEGIN { exit !(t < b) }'; then curl_best=$t; fi
done
diff -rq "$run/curl/data" "$run/root/data" >/dev/null || { echo "curl: the copies differ"; exit 1; }

echo "== UpdateGameSet under Wine"
wine "$work/cross/bench/update_run_bench.exe" "$(wine_path "$run/wine")" "$base" "$host" "$rounds" \
  </dev/null 2>/dev/null | tr -d '\r' | tee "$run/results"
diff -rq "$run/wine/1/data" "$run/root/data" >/dev/null || { echo "UpdateGameSet: the copies differ"; exit 1; }
pass_best=$(awk '$1 == "round" && $4 == '"$files"' { if (b == "" || $3 < b) b = $3 } END { print b }' "$run/results")
fetch_only=$(awk '$1 == "fetchonly" && $3 == '"$files"' { print $2 }' "$run/results")

echo
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
awk -v n="$files" -v kib="$total_kib" -v c="$curl_best" -v p="$pass_best" -v f="$fetch_only" 'BEGIN {
  printf "%d files, %d KiB; best of the rounds:\n", n, kib
  printf "curl (one process, sequential):      %8.3f s  %7.0f files/s\n", c, n / c
  printf "UpdateGameSet under Wine:             %8.3f s  %7.0f files/s\n", p, n / p
  printf "the same files by FetchFile alone:    %8.3f s  %7.0f files/s\n", f, n / f
  printf "ratio UpdateGameSet / curl:           %8.2f\n", p / c
  printf "ratio UpdateGameSet / FetchFile loop: %8.2f   (what the interpreter adds)\n", p / f
}'
