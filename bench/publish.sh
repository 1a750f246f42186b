#!/usr/bin/env bash
# publish on a game tree of 20,000 files and 2 GiB, against `cp -r` of the tree plus `gzip -k` of
# its .exe and .pack files (the least any publisher must do: copy everything, compress the
# variants), measured in the same run; then republishing the unchanged tree (nothing to
# rewrite) and republishing after ten files changed. Builds its own Release tree under
# $STARTER_BENCH_DIR (default /tmp/starter-bench), reuses the generated tree when it is there,
# and prints figures; nothing passes or fails. PUBLISH_BENCH_MIB sets the tree's size
# (default 2048; the script shrinks it when the disk has less than five times that free).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/build.sh"
mib=${PUBLISH_BENCH_MIB:-2048}
files=20000
mkdir -p "$work"

free_mib=$(df -Pm "$work" | awk 'NR == 2 {print $4}')
if [ $((mib * 5)) -gt "$free_mib" ]; then
  mib=$((free_mib / 5))
  echo "== only $free_mib MiB free in $work: the tree shrinks to $mib MiB"
fi
tree="$work/publish-tree-$mib"

echo "== building publish (Release, no sanitizers)"
bench_build_native publish
publish="$work/native/publish/publish"

if [ ! -f "$tree/.complete" ]; then
  echo "== generating $files files, $mib MiB in $tree"
  rm -rf "$tree"
  # 40% of the bytes in 100 .exe and .pack files of the game folder (compressible code and
  # data), one folder of 2,000 small files delivered as a pack, the rest ordinary files of
  # every size from a few bytes to a few MiB, half text-like, half incompressible.
  python3 - "$tree/game" "$mib" "$files" <<'PY'
import os, random, sys
root, mib, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
total = mib << 20
random.seed(20261212)
words = [b"file:", b"tekstura", b"mapa", b"wejscie", b"dzwiek", b"poziom", b"gracz", b"punkty"]
alphabet = bytes(range(0, 256, 16))
text = bytearray()
while len(text) < 8 << 20:
    text += b" ".join(random.choice(words) + str(random.randrange(9999)).encode() for _ in range(8)) + b"\n"
    text += os.urandom(256).translate(bytes(alphabet[b % 16] for b in range(256)))
text = bytes(text[: 8 << 20])
noise = os.urandom(8 << 20)
def piece(size, compressible):
    source = text if compressible else noise
    out, at = bytearray(), random.randrange(len(source))
    while len(out) < size:
        take = min(size - len(out), len(source) - at)
        out += source[at : at + take]
        at = 0
    return bytes(out)
def put(name, data):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
big = total * 40 // 100
for i in range(100):
    ext = ".exe" if i < 20 else ".pack"
    put(f"bin/prog{i:03}{ext}" if ext == ".exe" else f"archives/data{i:03}{ext}", piece(big // 100, True))
packed = 2000
for i in range(packed):
    put(f"ui/icons/set{i // 100:02}/icon{i:04}.bmp", piece(8192 + random.randrange(8192), i % 2 == 0))
rest = count - 100 - packed
left = total - big - packed * 12288
sizes = [random.paretovariate(1.2) for _ in range(rest)]
scale = left / sum(sizes)
for i, s in enumerate(sizes):
    put(f"data/area{i % 40:02}/part{i // 40:03}/file{i:05}.dat", piece(max(1, int(s * scale)), i % 2 == 0))
PY
  touch "$tree/.complete"
fi
game="$tree/game"
echo "== tree: $(find "$game" -type f | wc -l) files, $(du -sm "$game" | cut -f1) MiB; $(nproc) cores"

# seconds <command...>: wall time including the write-back of what it wrote; output kept in last.txt.
seconds() { /usr/bin/time -f %e -o "$work/time.txt" bash -c '"$@" && sync' _ "$@" >"$work/last.txt" 2>&1; cat "$work/time.txt"; }
ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }
warm() { find "$game" -type f -print0 | xargs -0 cat >/dev/null; }

rm -rf "$work/pub-out" "$work/cp-out"
warm
peer_s=$(seconds bash -c "cp -r '$game' '$work/cp-out' && find '$work/cp-out' \\( -name '*.exe' -o -name '*.pack' \\) -print0 | xargs -0 gzip -k")
rm -rf "$work/cp-out"
warm
first_s=$(seconds "$publish" --no-progress --pack ui/icons "$game" "$work/pub-out")
again_s=$(seconds "$publish" --no-progress --pack ui/icons "$game" "$work/pub-out")
changed=$(find "$game/data" -type f | sort | sed -n '1~1800p' | head -10)
for f in $changed; do printf 'changed' >>"$f"; done
ten_s=$(seconds "$publish" --no-progress --pack ui/icons "$game" "$work/pub-out")
sed 's/^/   after 10 changed: /' "$work/last.txt"

echo "cp -r + gzip -k of .exe/.pack   ${peer_s} s"
echo "publish, first time             ${first_s} s   time ratio (publish / cp+gzip) $(ratio "$first_s" "$peer_s")"
echo "publish again, nothing changed  ${again_s} s   time ratio (again / first) $(ratio "$again_s" "$first_s")"
echo "publish after 10 files changed  ${ten_s} s   time ratio (ten / first) $(ratio "$ten_s" "$first_s")"
echo "served tree: $(du -sm "$work/pub-out" | cut -f1) MiB"
rm -rf "$work/pub-out"
