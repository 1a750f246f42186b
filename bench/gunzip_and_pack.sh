#!/usr/bin/env bash
# GunzipFile against gzip -dc on a 256 MiB file (natively, and under Wine when it is installed),
# and the peak memory of gunzipping 1 GiB and of unpacking a pack archive with one 1 GiB entry.
# Builds its own trees and inputs under $STARTER_BENCH_DIR (default /tmp/starter-bench), reuses
# inputs that are already there, and prints figures; nothing passes or fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/build.sh"
data="$work/data"
out="$work/out"
mkdir -p "$data" "$out"
runs=3

echo "== building (Release, no sanitizers)"
bench_build_native gunzip_bench pack_bench
wine_bench=""
if command -v wine >/dev/null && command -v i686-w64-mingw32-g++-posix >/dev/null; then
  bench_build_cross gunzip_bench
  wine_bench="$work/cross/bench/gunzip_bench.exe"
fi

echo "== inputs in $data"
# A 16 MiB block of manifest-like text and low-entropy binary, compressing about as game data
# does; repeating it does not help deflate, whose window is 32 KiB.
if [ ! -s "$data/block" ]; then
  python3 - "$data/block" <<'PY'
import os, random, sys
random.seed(20240611)
words = [b"file:", b"data/", b"plik", b".bin", b"tekstura", b"mapa", b"wejscie", b"dzwiek", b"poziom", b"# stare"]
alphabet = bytes(range(0, 256, 16))
parts, size = [], 0
while size < 16 << 20:
    text = b"\n".join(b" ".join(random.choice(words) + str(random.randrange(9999)).encode()
                                for _ in range(6)) for _ in range(48))
    binary = os.urandom(4096).translate(bytes(alphabet[b % 16] for b in range(256)))
    parts += [text, binary]
    size += len(text) + len(binary)
with open(sys.argv[1], "wb") as f:
    f.write(b"".join(parts)[: 16 << 20])
PY
fi
repeat() {  # repeat <count> <target>
  [ -s "$2" ] && return 0
  for _ in $(seq "$1"); do cat "$data/block"; done >"$2"
}
repeat 16 "$data/d256"
repeat 64 "$data/d1g"
[ -s "$data/d256.gz" ] || gzip -6 -c "$data/d256" >"$data/d256.gz"
[ -s "$data/d1g.gz" ] || gzip -1 -c "$data/d1g" >"$data/d1g.gz"
if [ ! -s "$data/one1g.pack" ]; then
  # Leading byte, name length, name, 32-bit little-endian length, then the data.
  python3 -c 'import sys,struct; n=b"big.bin"; sys.stdout.buffer.write(b"\x01"+bytes([len(n)])+n+struct.pack("<I", 1<<30))' \
    >"$data/one1g.pack"
  cat "$data/d1g" >>"$data/one1g.pack"
fi
for f in "$data"/d256.gz "$data"/d1g.gz "$data"/one1g.pack; do cat "$f" >/dev/null; done  # into the cache

# measure <command...>: sets secs and kib (peak resident set) of the command, output discarded.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >/dev/null
  read -r secs kib <"$work/time.txt"
}
best() { sort -g | head -1; }
ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }

echo "== GunzipFile vs gzip -dc, 256 MiB of output, best of $runs"
gzip_times=() ours_times=()
for _ in $(seq $runs); do
  rm -f "$out/d256"
  /usr/bin/time -f "%e" -o "$work/time.txt" gzip -dc "$data/d256.gz" >"$out/d256"
  gzip_times+=("$(cat "$work/time.txt")")
  rm -f "$out/d256"
  measure "$work/native/bench/gunzip_bench" "$data/d256.gz" "$out/d256"
  ours_times+=("$secs")
done
cmp -s "$out/d256" "$data/d256" || echo "!! GunzipFile output differs from the original"
gzip_s=$(printf '%s\n' "${gzip_times[@]}" | best)
ours_s=$(printf '%s\n' "${ours_times[@]}" | best)
echo "gzip -dc            ${gzip_s} s"
echo "GunzipFile native   ${ours_s} s   speed ratio (gzip time / ours) $(ratio "$gzip_s" "$ours_s")"

if [ -n "$wine_bench" ]; then
  # gzip -dc and the Windows build take turns inside one Wine session, so both meet the same load.
  winpath() { printf 'Z:%s' "${1//\//\\}"; }
  cat >"$work/wine_runs.sh" <<'SH'
# wine_runs.sh <exe> <runs> <source> <target> <windows source> <windows target>
for _ in $(seq "$2"); do
  LC_ALL=C /usr/bin/time -f "gzip %e" gzip -dc "$3" 2>&1 >"$4" | tail -1
  wine "$1" "$5" "$6" </dev/null 2>/dev/null | tr -d '\r' | awk '/^result 0/ {print "wine", $4}'
done
SH
  "$top/tools/wine-session" bash "$work/wine_runs.sh" "$wine_bench" "$runs" "$data/d256.gz" "$out/d256" \
    "$(winpath "$data/d256.gz")" "$(winpath "$out/d256w")" >"$work/wine_times.txt"
  cmp -s "$out/d256w" "$data/d256" || echo "!! GunzipFile (Wine) output differs from the original"
  gzip_w=$(awk '$1 == "gzip" {print $2}' "$work/wine_times.txt" | best)
  wine_s=$(awk '$1 == "wine" {print $2}' "$work/wine_times.txt" | best)
  echo "gzip -dc (Wine run) ${gzip_w} s"
  echo "GunzipFile Wine     ${wine_s} s   speed ratio (gzip time / ours) $(ratio "$gzip_w" "$wine_s")"
  rm -f "$out/d256w"
fi
rm -f "$out/d256"

echo "== peak memory, 1 GiB (goal: at most 32 MiB)"
measure gzip -dc "$data/d1g.gz"
echo "gzip -dc 1 GiB                       ${secs} s  peak $((kib / 1024)) MiB (for reference)"
measure "$work/native/bench/gunzip_bench" "$data/d1g.gz" "$out/d1g"
echo "GunzipFile 1 GiB                     ${secs} s  peak $((kib / 1024)) MiB ($kib KiB)"
rm -f "$out/d1g"

# The unpacking writes 1 GiB; so does its peer, cat to a file. They take turns, each after a sync.
pack_times=() cat_times=()
for _ in 1 2; do
  rm -rf "$out/pack" && mkdir -p "$out/pack" && sync
  /usr/bin/time -f "%e %M" -o "$work/time.txt" cat "$data/d1g" >"$out/pack/copy"
  read -r cat_s cat_kib <"$work/time.txt"
  cat_times+=("$cat_s")
  rm -rf "$out/pack" && mkdir -p "$out/pack" && sync
  measure "$work/native/bench/pack_bench" "$data/one1g.pack" "$out/pack/"
  pack_times+=("$secs")
done
cmp -s "$out/pack/big.bin" "$data/d1g" || echo "!! unpacked entry differs from the original"
rm -rf "$out/pack"
pack_s=$(printf '%s\n' "${pack_times[@]}" | best)
cat_s=$(printf '%s\n' "${cat_times[@]}" | best)
echo "pack reader, one 1 GiB entry         ${pack_s} s  peak $((kib / 1024)) MiB ($kib KiB)"
echo "cat of the same 1 GiB to a file      ${cat_s} s  peak $((cat_kib / 1024)) MiB   time ratio (cat / ours) $(ratio "$cat_s" "$pack_s")"
