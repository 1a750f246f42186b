#!/usr/bin/env bash
# FetchFile under Wine, with the real progress window taking one report per 10240-byte read,
# against the floor (a bare WinINet loop with the same buffer that sends one report per chunk to a
# window that returns at once), in the same run, on a 256 MiB file from the loopback test server;
# the bare loop alone and curl -o of the same file for reference. Also the cost of a report alone,
# to the real window and to the idle one. Prints figures and ratios; nothing passes or fails.
#
# Builds a Release cross tree under $STARTER_BENCH_DIR (default /tmp/starter-bench) and runs in a
# fresh Wine session (tools/wine-session) unless it is already inside one.
# FETCH_BENCH_MIB (default 256) and FETCH_BENCH_ROUNDS (default 3) change size and repetitions.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/build.sh"
mib=${FETCH_BENCH_MIB:-256}
rounds=${FETCH_BENCH_ROUNDS:-3}
host=bench.tarmelo.test

bench_in_wine_session fetch_bench "$@"

run="$work/fetch"
rm -rf "$run"
mkdir -p "$run/root" "$run/local"
echo "== $mib MiB of random bytes (not starting like gzip, so nothing is decompressed)"
bench_random_file "$run/root/big.bin" "$mib"

bench_start_test_server "$run/root" "$host" "$run/ready"
url="http://127.0.0.1:$port/g/big.bin"

echo "== curl -o (reference)"
curl_seconds=$(LC_ALL=C curl -s -o "$run/local/curl.bin" -H "Host: $host" -w '%{time_total}' "$url")
cmp -s "$run/local/curl.bin" "$run/root/big.bin" || echo "curl: the copy differs"
rm -f "$run/local/curl.bin"

echo "== under Wine: bare WinINet loop, alone and with a send per chunk; FetchFile with the progress window, an idle receiver, no window"
FETCH_BENCH_URL="$url" FETCH_BENCH_HOST="$host" FETCH_BENCH_ROUNDS="$rounds" \
  FETCH_BENCH_TARGET="$(wine_path "$run/local/big.bin")" FETCH_BENCH_RESULTS="$(wine_path "$run/results")" \
  wine "$work/cross/bench/fetch_bench.exe" </dev/null >/dev/null 2>&1 || true
cat "$run/results"
grep -qx ok "$run/results" || { echo "fetch_bench failed"; exit 1; }

read -r _ reports _ to_window _ to_idle < <(grep "^reports " "$run/results")
LC_ALL=C awk -v n="$reports" -v w="$to_window" -v i="$to_idle" 'BEGIN {
  printf "reports alone (%d, no transfer): to the progress window %.1f us each, to a window that returns at once %.1f us each; the window'"'"'s own share %.1f us\n",
    n, w * 1e6 / n, i * 1e6 / n, (w - i) * 1e6 / n }'

summary() {  # summary <median|best>
  read -r _ _ bare _ window _ nowindow _ channel _ flush _ floor < <(grep "^$1 " "$run/results")
  echo "-- $1 of $rounds rounds"
  LC_ALL=C awk -v mib="$mib" -v bare="$bare" -v window="$window" -v nowindow="$nowindow" -v channel="$channel" \
    -v flush="$flush" -v floor="$floor" -v curl="$curl_seconds" 'BEGIN {
    mb = mib * 1.048576
    printf "MB/s: curl -o %.0f | bare WinINet loop %.0f | floor (bare loop + a send per chunk to a window that returns at once) %.0f | FetchFile: progress window %.0f, idle receiver %.0f, no window %.0f\n",
      mb / curl, mb / bare, mb / floor, mb / window, mb / channel, mb / nowindow
    printf "ratio FetchFile with the progress window / floor:    %.2f (goal >= 0.9)\n", floor / window
    printf "ratio floor / bare loop:                             %.2f\n", bare / floor
    printf "ratio FetchFile with the progress window / bare loop: %.2f\n", bare / window
    printf "ratio FetchFile with an idle receiver / bare loop:    %.2f\n", bare / channel
    printf "ratio FetchFile without a window / bare loop:         %.2f\n", bare / nowindow
    printf "flush of the %d MiB file before the replacement: %.3f s\n", mib, flush
    reports = mib * 1048576 / 10240
    printf "per report (%d, one per 10240-byte read): channel alone %.0f us, with the progress window %.0f us\n",
      reports, (channel - nowindow) * 1e6 / reports, (window - nowindow) * 1e6 / reports
  }'
}
summary median
summary best
