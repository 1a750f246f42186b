#!/usr/bin/env bash
# Reproducible build: clean builds of the same source in folders of different names (and path
# lengths), at different times, in different time zones, give the same starter.exe byte for
# byte. The source is this work tree's checked-in and new files, copied. No compiler cache: the
# environment's compiler launchers are dropped, so each build compiles everything itself.
#
# Usage: reproducible_build.sh <source dir> [<starter.exe to match>]
#   Builds twice and compares the two. Given a program (the build tree's, which ./dev release
#   signs), that must match as well: what ships is what a clean build gives.
# Prints one "sha256 <hash> <what>" line per program; exit status 1 when they differ.
set -euo pipefail
top=$(cd "${1:?usage: reproducible_build.sh <source dir> [<reference starter.exe>]}" && pwd)
reference=${2:-}
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER CMAKE_RC_COMPILER_LAUNCHER
jobs=${STARTER_BUILD_JOBS:-$(nproc)}

work=$(mktemp -d "${TMPDIR:-/tmp}/starter-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

# build_in <folder> <time zone>: prints the path of the starter.exe built there.
build_in() {
  local dir=$1 zone=$2
  mkdir -p "$dir/src"
  # Tracked and new files (not ignored ones, so no build folders); files deleted in the work
  # tree are skipped.
  (cd "$top" && git ls-files -z --cached --others --exclude-standard) |
    tar -C "$top" --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$dir/src" -xf -
  TZ=$zone cmake -S "$dir/src" -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$dir/src/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log" >&2; return 1; }
  TZ=$zone cmake --build "$dir/build" -j"$jobs" --target starter >"$dir/build.log" 2>&1 ||
    { tail -n 50 "$dir/build.log" >&2; return 1; }
  echo "$dir/build/app/starter.exe"
}

sum() { sha256sum "$1" | cut -d' ' -f1; }

started=$SECONDS
first=$(build_in "$work/a" UTC)
second=$(build_in "$work/second-build-in-a-longer-folder" Pacific/Kiritimati)
echo "reproducible_build: two clean builds took $((SECONDS - started)) s"
echo "sha256 $(sum "$first") first clean build"
echo "sha256 $(sum "$second") second clean build"
[ -n "$reference" ] && echo "sha256 $(sum "$reference") $reference"
same() { # same <a> <b> <what>
  cmp -s "$1" "$2" && return 0
  echo "reproducible_build: $3 differ; first differing bytes (offset, octal values):" >&2
  cmp -l "$1" "$2" | head -n 20 >&2 || true
  return 1
}
status=0
same "$first" "$second" "the two clean builds" || status=1
if [ -n "$reference" ]; then same "$first" "$reference" "a clean build and $reference" || status=1; fi
[ "$status" = 0 ] && echo "reproducible_build: identical"
exit "$status"
