#!/usr/bin/env bash
# The uninstall's removal of a tree of UNINSTALL_BENCH_FILES (default 20000) files under Wine,
# with the real progress window taking one title report per entry as the uninstall job sends
# them, against `cmd /c rd /s /q` of an identical tree in the same Wine session. Prints the times
# and their ratio; nothing passes or fails.
#
# Builds a Release cross tree under $STARTER_BENCH_DIR (default /tmp/starter-bench) and runs in a
# fresh Wine session (tools/wine-session) unless it is already inside one.
set -euo pipefail
export LC_ALL=C
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/build.sh"
files=${UNINSTALL_BENCH_FILES:-20000}
rounds=${UNINSTALL_BENCH_ROUNDS:-3}

bench_in_wine_session uninstall_bench "$@"

run="$work/uninstall"
make_tree() {  # make_tree <folder>: 100 files of 1-4 KiB per folder, folders two levels deep
  python3 - "$1" "$files" <<'PY'
import os, random, sys
root, n = sys.argv[1], int(sys.argv[2])
random.seed(7)
for i in range(n):
    folder = os.path.join(root, "d%02d" % (i // 1000), "e%02d" % (i // 100 % 10))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "f%05d.dat" % i), "wb") as f:
        f.write(b"x" * random.randint(1024, 4096))
PY
}

echo "== $rounds rounds: $files files in 200 folders, removed by RemoveFolderTree and by cmd /c rd /s /q"
best_ours="" best_rd=""
for r in $(seq "$rounds"); do
  rm -rf "$run"
  mkdir -p "$run"
  make_tree "$run/ours"
  make_tree "$run/peer"
  UNINSTALL_BENCH_OURS="$(wine_path "$run/ours")\\" UNINSTALL_BENCH_PEER="$(wine_path "$run/peer")\\" \
    UNINSTALL_BENCH_RESULTS="$(wine_path "$run/results")" \
    wine "$work/cross/bench/uninstall_bench.exe" </dev/null >/dev/null 2>&1 || true
  cat "$run/results"
  grep -qx ok "$run/results" || { echo "uninstall_bench failed"; exit 1; }
  read -r _ _ _ ours _ rd < <(head -1 "$run/results")
  if [ -z "$best_ours" ] || awk -v a="$ours" -v b="$best_ours" 'BEGIN { exit !(a < b) }'; then best_ours=$ours; fi
  if [ -z "$best_rd" ] || awk -v a="$rd" -v b="$best_rd" 'BEGIN { exit !(a < b) }'; then best_rd=$rd; fi
done
rm -rf "$run"
awk -v ours="$best_ours" -v rd="$best_rd" -v n="$files" 'BEGIN {
  printf "best of the rounds: RemoveFolderTree with the progress window %.3f s, cmd /c rd /s /q %.3f s\n", ours, rd
  printf "ratio RemoveFolderTree / rd /s /q: %.2f (goal <= 1.5)\n", ours / rd
  printf "per entry: %.0f us against %.0f us\n", ours * 1e6 / n, rd * 1e6 / n
}'
