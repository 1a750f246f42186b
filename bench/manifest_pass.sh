#!/usr/bin/env bash
# The manifest interpreter's no-op pass (every line already in the history) over a 1,000,000-line
# manifest with a 1,000,000-line history, against awk computing the same set difference of the
# same two files in the same run; then 2,000,000 lines against 1,000,000 for linearity. Prints
# the times and their ratios (best of MANIFEST_BENCH_ROUNDS, default 3); nothing passes or fails.
#
# Builds a native Release tree without sanitizers under $STARTER_BENCH_DIR (default
# /tmp/starter-bench).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/build.sh"
rounds=${MANIFEST_BENCH_ROUNDS:-3}

echo "== building (native Release, no sanitizers)"
bench_build_native manifest_pass
pass="$work/native/bench/manifest_pass"

# lines N: a manifest of N "file:" lines as the mirrors publish them (comments, spacing) and the
# history a previous pass wrote for it (the same lines, normalised).
make_set() {
  local dir=$1 lines=$2
  rm -rf "$dir"
  mkdir -p "$dir"
  awk -v n="$lines" 'BEGIN {
    for (i = 1; i <= n; i++) {
      if (i % 1000 == 1) print "# block " i;
      printf "file: %d data/%03d/file%07d.dat\n", i % 97, i % 1000, i;
    }
  }' >"$dir/source.cfg"
  awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++) printf "file: %d data/%03d/file%07d.dat\n", i % 97, i % 1000, i }' \
    >"$dir/top.cfg.his"
}

# Prints "<wall> <cpu>": the best of the rounds for each, in seconds.
best_awk() {
  local dir=$1 wall="" cpu="" line
  for _ in $(seq "$rounds"); do
    line=$( { /usr/bin/time -f "%e %U %S" \
      awk 'NR == FNR { seen[$0]; next } /^file:/ && !($0 in seen)' "$dir/top.cfg.his" "$dir/source.cfg" \
      >"$dir/awk.out"; } 2>&1 | tail -1)
    wall=$(echo "$line $wall" | awk '{ w = $1; if ($4 != "" && $4 < w) w = $4; print w }')
    cpu=$(echo "$line $cpu" | awk '{ c = $2 + $3; if ($4 != "" && $4 < c) c = $4; print c }')
  done
  [ -s "$dir/awk.out" ] && { echo "awk found lines not in the history" >&2; exit 1; }
  echo "$wall $cpu"
}

best_pass() {
  "$pass" "$1" "$rounds" | awk '/^pass_seconds/ { print $2, $3 }'
}

awk_name=$(readlink -f "$(command -v awk)")
for n in 1000000 2000000; do
  echo "== $n manifest lines, $n history lines"
  make_set "$work/manifest-$n" "$n"
done

read -r p1 p1c <<<"$(best_pass "$work/manifest-1000000")"
read -r a1 a1c <<<"$(best_awk "$work/manifest-1000000")"
read -r p2 p2c <<<"$(best_pass "$work/manifest-2000000")"
read -r a2 a2c <<<"$(best_awk "$work/manifest-2000000")"
# The history is rewritten by every pass; it must still hold exactly the lines it had.
cmp -s <(awk -v n=1000000 'BEGIN { for (i = 1; i <= n; i++) printf "file: %d data/%03d/file%07d.dat\n", i % 97, i % 1000, i }') \
  "$work/manifest-1000000/top.cfg.his" || { echo "history changed by a no-op pass" >&2; exit 1; }

echo
echo "load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; awk is $awk_name"
echo "best of $rounds rounds            wall s     cpu s"
printf '%-32s %8s %9s\n' "pass, 1M manifest + 1M history" "$p1" "$p1c"
printf '%-32s %8s %9s\n' "awk set difference, same files" "$a1" "$a1c"
printf '%-32s %8s %9s\n' "pass, 2M manifest + 2M history" "$p2" "$p2c"
printf '%-32s %8s %9s\n' "awk set difference, 2M" "$a2" "$a2c"
awk -v p1="$p1" -v a1="$a1" -v p2="$p2" -v a2="$a2" -v p1c="$p1c" -v a1c="$a1c" -v p2c="$p2c" -v a2c="$a2c" 'BEGIN {
  printf "ratio                            wall      cpu\n";
  printf "pass / awk (1M), goal <= 1     %6.2f   %6.2f\n", p1 / a1, p1c / a1c;
  printf "pass 2M / pass 1M, goal <= 2.2 %6.2f   %6.2f\n", p2 / p1, p2c / p1c;
  printf "awk 2M / awk 1M, for scale     %6.2f   %6.2f\n", a2 / a1, a2c / a1c;
}'
