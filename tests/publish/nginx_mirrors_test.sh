#!/usr/bin/env bash
# The mirrors' nginx deployment serving a publisher's output, checked with curl on loopback:
# exact bytes and lengths on the right host name, nothing for any other, no compression, no
# ranges, no conditional answers, and one mirror going down while the other stays.
# Usage: nginx_mirrors_test.sh <publish> <run-mirrors>. Exit 77 (skipped) without nginx or curl.
set -euo pipefail
publish=$1
run_mirrors=$2
for tool in nginx curl python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (./dev installs it)"; exit 77; }
done

work=$(mktemp -d /tmp/publish-nginx-XXXXXX)
chmod 755 "$work"
prefix="$work/prefix"
cleanup() {
  "$run_mirrors" stop --prefix "$prefix" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check <description> <command...>
  if "${@:2}"; then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
p_port=$(free_port)
s_port=$(free_port)
while [ "$s_port" = "$p_port" ]; do s_port=$(free_port); done
p_host=primary.mirror.test
s_host=secondary.mirror.test

# A small game set: a client, a compressible and an incompressible file, a name in CP1250.
mkdir -p "$work/game/wejscie" "$work/game/dane"
head -c 200000 /dev/zero | tr '\0' 'w' >"$work/game/wejscie/wejscie.exe"
head -c 70000 /dev/urandom >"$work/game/dane/losowe.bin"
printf 'gra' >"$work/game/dane/żółw.txt"
: >"$work/game/dane/pusty"
"$publish" --no-progress -q "$work/game" "$work/out"
"$run_mirrors" start --prefix "$prefix" --root "$work/out" \
  --primary "$p_host:$p_port" --secondary "$s_host:$s_port"

# fetch <port> <host> <path> [curl options...]: body to $work/body, headers to $work/headers,
# curl's exit code to $rc. Host "-" sends an HTTP/1.0 request without any Host header.
fetch() {
  local port=$1 host=$2 path=$3
  shift 3
  local host_options=(-H "Host: $host")
  [ "$host" != - ] || host_options=(-0 -H 'Host:')
  rc=0
  curl -sS -o "$work/body" -D "$work/headers" "${host_options[@]}" "$@" "http://127.0.0.1:$port/g/$path" \
    2>"$work/curl.err" || rc=$?
}
header() { tr -d '\r' <"$work/headers" | sed -n "s/^$1: //Ip" | tail -1; }
status() { tr -d '\r' <"$work/headers" | sed -n '1s/^HTTP\/[0-9.]* \([0-9]*\).*/\1/p'; }

serves_exactly() {  # serves_exactly <port> <host> <path> <file>
  fetch "$1" "$2" "$3" -H 'Accept-Encoding: gzip, deflate'
  [ "$rc" = 0 ] && [ "$(status)" = 200 ] && cmp -s "$work/body" "$4" &&
    [ "$(header Content-Length)" = "$(stat -c %s "$4")" ] && [ -z "$(header Content-Encoding)" ] &&
    [ "$(header Cache-Control)" = no-store ] && [ -z "$(header ETag)" ]
}
for f in wejscie-g.cfg wejscie/wejscie.exe wejscie/wejscie.exe.comp dane/losowe.bin dane/pusty; do
  check "primary serves $f exactly" serves_exactly "$p_port" "$p_host" "$f" "$work/out/$f"
  check "secondary serves $f exactly" serves_exactly "$s_port" "$s_host" "$f" "$work/out/$f"
done
# The client asks for the manifest's CP1250 bytes; escaped or raw they name the same file.
cp1250_name=$(printf 'dane/\xbf\xf3\xb3w.txt')
check "a CP1250 name, escaped" serves_exactly "$p_port" "$p_host" "dane/%BF%F3%B3w.txt" "$work/out/$cp1250_name"
check "a host name with the port" serves_exactly "$p_port" "$p_host:$p_port" wejscie-g.cfg "$work/out/wejscie-g.cfg"
check "host names ignore case" serves_exactly "$p_port" "PRIMARY.Mirror.TEST" wejscie-g.cfg "$work/out/wejscie-g.cfg"

refused() {  # refused <port> <host|-> <path>: no answer at all (444 closes the connection)
  fetch "$1" "$2" "$3"
  [ "$rc" = 52 ]
}
check "primary port refuses the secondary's name" refused "$p_port" "$s_host" wejscie-g.cfg
check "secondary port refuses the primary's name" refused "$s_port" "$p_host" wejscie-g.cfg
check "an unknown name is refused" refused "$p_port" www.example.test wejscie-g.cfg
check "a request without Host is refused" refused "$p_port" - wejscie-g.cfg

answers() {  # answers <status> <port> <host> <path> [curl options...]
  local want=$1
  shift
  fetch "$@"
  [ "$rc" = 0 ] && [ "$(status)" = "$want" ]
}
check "the publisher's state is not served" answers 404 "$p_port" "$p_host" .publish-state
check "a missing file is 404" answers 404 "$p_port" "$p_host" brak.txt
check "nothing outside /g/" answers 404 "$p_port" "$p_host" ../wejscie-g.cfg --path-as-is

whole_file_despite() {  # whole_file_despite <curl options...>: still 200 with every byte
  fetch "$p_port" "$p_host" wejscie/wejscie.exe "$@"
  [ "$(status)" = 200 ] && cmp -s "$work/body" "$work/out/wejscie/wejscie.exe"
}
check "a Range header gets the whole file" whole_file_despite -H 'Range: bytes=0-9'
check "If-Modified-Since gets the whole file" whole_file_despite -H 'If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT'

logged() { grep -q "	$p_host	$p_host	GET /g/dane/losowe.bin HTTP/1.1	200	70000" "$prefix/logs/primary-access.log"; }
check "the access log names host, request, status and bytes" logged

# One mirror off the air: its port refuses connections, the other still serves.
"$run_mirrors" down --prefix "$prefix" primary >/dev/null
connection_refused() { fetch "$p_port" "$p_host" wejscie-g.cfg; [ "$rc" = 7 ]; }
check "the primary is down" connection_refused
check "the secondary serves while the primary is down" serves_exactly "$s_port" "$s_host" wejscie-g.cfg "$work/out/wejscie-g.cfg"
"$run_mirrors" up --prefix "$prefix" primary >/dev/null
check "the primary is back" serves_exactly "$p_port" "$p_host" wejscie-g.cfg "$work/out/wejscie-g.cfg"

# A republication is served at once: nginx keeps no cache of files or their lengths.
printf 'nowa treść' >"$work/game/dane/losowe.bin"
"$publish" --no-progress -q "$work/game" "$work/out"
check "a republished file is served new" serves_exactly "$p_port" "$p_host" dane/losowe.bin "$work/out/dane/losowe.bin"

pid=$(cat "$prefix/nginx.pid")
"$run_mirrors" stop --prefix "$prefix" >/dev/null
gone() { ! kill -0 "$pid" 2>/dev/null && ! (exec 3<>"/dev/tcp/127.0.0.1/$s_port") 2>/dev/null; }
check "stop ends nginx and closes its ports" gone

[ "$failures" = 0 ] || { echo "$failures check(s) failed; nginx error log:"; cat "$prefix/logs/error.log"; exit 1; }
echo "all checks passed"
