# Sourced by the benchmark scripts: the Release trees they build their programs in, under
# $STARTER_BENCH_DIR (default /tmp/starter-bench), kept between runs.
#   bench_build_native <target>...   native, without sanitizers, in $work/native
#   bench_build_cross <target>...    cross-built for Wine, in $work/cross
#   bench_in_wine_session <target> <script arguments>...
#                                    outside a Wine session: builds the cross target and runs the
#                                    calling script again in a fresh tools/wine-session
#   bench_random_file <path> <MiB>   random bytes that do not start like gzip (never unpacked)
#   bench_start_test_server <root> <host> <ready file> [test_server.py options]...
#                                    the tests' HTTP server on a free loopback port, serving root
#                                    as mirror "bench", stopped when the script ends; sets $port
#                                    and $control
#   wine_path <unix path>            the path as Wine's Z: drive names it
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

bench_random_file() {
  { printf 'x'; head -c $(($2 * 1024 * 1024 - 1)) /dev/urandom; } >"$1"
}

bench_start_test_server() {
  local root=$1 host=$2 ready=$3
  shift 3
  /usr/bin/python3 "$top/tests/server/test_server.py" --serve "bench=0:$host:$root" "$@" \
    --ready-file "$ready" >/dev/null &
  bench_server_pid=$!
  trap 'kill "$bench_server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 200); do [ -s "$ready" ] && break; sleep 0.05; done
  port=$(sed -n 's/.*bench=\([0-9]*\).*/\1/p' "$ready")
  control=$(sed -n 's/.*control=\([0-9]*\).*/\1/p' "$ready")
}

wine_path() { echo "Z:${1//\//\\}"; }
