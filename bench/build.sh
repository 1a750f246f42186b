# Sourced by the benchmark scripts: the Release trees they build their programs in, under
# $STARTER_BENCH_DIR (default /tmp/starter-bench), kept between runs.
#   bench_build_native <target>...   native, without sanitizers, in $work/native
#   bench_build_cross <target>...    cross-built for Wine, in $work/cross
#   bench_in_wine_session <target> <script arguments>...
#                                    outside a Wine session: builds the cross target and runs the
#                                    calling script again in a fresh tools/wine-session
work=${STARTER_BENCH_DIR:-/tmp/starter-bench}

bench_build_native() {
  cmake -S "$top" -B "$work/native" -DCMAKE_BUILD_TYPE=Release -DSTARTER_SANITIZE=OFF >/dev/null
  cmake --build "$work/native" -j"$(nproc)" --target "$@" >/dev/null
}

bench_build_cross() {
  cmake -S "$top" -B "$work/cross" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" >/dev/null
  cmake --build "$work/cross" -j"$(nproc)" --target "$@" >/dev/null
}

bench_in_wine_session() {
  [ -n "${STARTER_WINE_SESSION:-}" ] && return 0
  local target=$1
  shift
  echo "== building (Release)"
  bench_build_cross "$target"
  exec "$top/tools/wine-session" "$0" "$@"
}
