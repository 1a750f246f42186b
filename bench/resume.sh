#!/usr/bin/env bash
# FetchFile under Wine on a line that resets every RESUME_BENCH_EVERY_MIB (default 16) MiB, for a
# file of RESUME_BENCH_MIB (default 256) MiB from the loopback test server: once with a server
# that honours byte ranges (the fetch resumes), once with one that ignores them, which gives the
# restart-from-zero behaviour the fetcher had before it resumed. Prints the bytes the server sent
# over the file's size for both; nothing passes or fails.
#
# Builds a Release cross tree under $STARTER_BENCH_DIR (default /tmp/starter-bench) and runs in a
# fresh Wine session (tools/wine-session) unless it is already inside one.
set -euo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/build.sh"
mib=${RESUME_BENCH_MIB:-256}
every=${RESUME_BENCH_EVERY_MIB:-16}
host=bench.tarmelo.test

bench_in_wine_session fetch_bench "$@"

run="$work/resume"
rm -rf "$run"
mkdir -p "$run/root" "$run/local"
bench_random_file "$run/root/big.bin" "$mib"

bench_start_test_server "$run/root" "$host" "$run/ready" --log "$run/log"
url="http://127.0.0.1:$port/g/big.bin"

fetch_once() {  # fetch_once <label> <rule fields>
  curl -s -X POST -d "{\"path\": \"/g/big.bin\", \"mode\": \"reset\", \"after\": $((every * 1024 * 1024))$2}" \
    "http://127.0.0.1:$control/__control/rule" >/dev/null
  : >"$run/log"
  rm -f "$run/local/big.bin" "$run/results"
  FETCH_BENCH_SINGLE=1 FETCH_BENCH_URL="$url" FETCH_BENCH_HOST="$host" \
    FETCH_BENCH_TARGET="$(wine_path "$run/local/big.bin")" FETCH_BENCH_RESULTS="$(wine_path "$run/results")" \
    wine "$work/cross/bench/fetch_bench.exe" </dev/null >/dev/null 2>&1 || true
  curl -s "http://127.0.0.1:$control/__control/log" >/dev/null  # waits until every answer is logged
  read -r _ result seconds <"$run/results"
  local same=differs
  cmp -s "$run/local/big.bin" "$run/root/big.bin" && same="identical"
  awk -F'\t' -v label="$1" -v size=$((mib * 1024 * 1024)) -v result="$result" -v seconds="$seconds" \
    -v same="$same" '{ sent += $6; n++ } END {
    printf "%-40s result %d in %.1f s, %d requests, %.0f MiB sent: on the wire / file size %.2f, local file %s\n",
      label, result, seconds, n, sent / 1048576, sent / size, same }' "$run/log"
}

echo "== $mib MiB, the connection reset after every $every MiB sent"
fetch_once "ranges honoured (resume):" ""
fetch_once "ranges ignored (restart from zero):" ', "range": "ignore"'
echo "goal: on the wire / file size <= 1.1 with resume"
