#!/usr/bin/env bash
# A 256 MiB update under Wine with verification (signed publication, the launcher's key set)
# against the same update without (no key), in the same run: UpdateGameSet, the real fetcher and
# bcrypt against the loopback test server. Prints the times and the ratio unsigned / signed
# (goal >= 0.95); nothing passes or fails.
#
# Builds Release trees under $STARTER_BENCH_DIR (default /tmp/starter-bench) and runs in a fresh
# Wine session unless it is already inside one. SIGNED_BENCH_MIB (default 256) and
# SIGNED_BENCH_ROUNDS (default 3) change size and repetitions.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/build.sh"
mib=${SIGNED_BENCH_MIB:-256}
rounds=${SIGNED_BENCH_ROUNDS:-3}
host=bench.tarmelo.test

[ -n "${STARTER_WINE_SESSION:-}" ] || bench_build_native publish
bench_in_wine_session signed_update_bench "$@"

run="$work/signed"
rm -rf "$run"
mkdir -p "$run/game" "$run/dest"
echo "== $mib MiB of random bytes, published signed"
bench_random_file "$run/game/big.bin" "$mib"
"$work/native/publish/publish" keygen "$run/key.pem" "$run/key.pub"
"$work/native/publish/publish" -q --no-progress --sign-key "$run/key.pem" "$run/game" "$run/root"
rm -rf "$run/game"
grep '^file:' "$run/root/wejscie-g.cfg"

bench_start_test_server "$run/root" "$host" "$run/ready"

echo "== under Wine: UpdateGameSet unsigned and signed, $rounds rounds"
BENCH_BASE_URL="http://127.0.0.1:$port/g/" BENCH_HOST="$host" BENCH_ROUNDS="$rounds" BENCH_BYTES=$((mib * 1048576)) \
  BENCH_KEY="$(cat "$run/key.pub")" BENCH_DEST="$(wine_path "$run/dest")\\" BENCH_RESULTS="$(wine_path "$run/results")" \
  wine "$work/cross/bench/signed_update_bench.exe" </dev/null >/dev/null 2>&1 || true
cat "$run/results"
grep -qx ok "$run/results" || { echo "signed_update_bench failed"; exit 1; }
read -r _ hash_seconds < <(grep "^hash " "$run/results")
LC_ALL=C awk -v mib="$mib" -v h="$hash_seconds" 'BEGIN { printf "bcrypt SHA-256 alone, from memory: %.0f MB/s\n", mib * 1.048576 / h }'
for kind in median best; do
  read -r _ _ plain _ verified < <(grep "^$kind " "$run/results")
  LC_ALL=C awk -v k="$kind" -v mib="$mib" -v p="$plain" -v v="$verified" 'BEGIN {
    printf "%s: unsigned %.0f MB/s, signed %.0f MB/s; ratio unsigned / signed time: %.3f (goal >= 0.95)\n",
      k, mib * 1.048576 / p, mib * 1.048576 / v, p / v }'
done
