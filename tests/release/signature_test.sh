#!/usr/bin/env bash
# The signed program as tools/sign-release makes it: it verifies with a SHA-256 digest; one
# flipped byte, in a part the signature covers or in the signature itself, fails verification;
# signing the same unsigned file again with the same certificate and no time stamp gives the same
# bytes (with a time-stamp server, the signature carries a verified time stamp); and the signed
# program still installs, runs and uninstalls under Wine, its version
# resource and manifest intact (the win.release.* cases, run on the signed file).
#
# Usage: signature_test.sh <unsigned starter.exe> <release_win_test.exe>   (inside tools/wine-session)
# By default the unsigned program is signed with a throwaway certificate made here. Under
# ./dev release, STARTER_RELEASE_PROGRAM names the signed file about to ship (signed from the
# same unsigned program) and STARTER_SIGN_CERT, STARTER_SIGN_KEY, STARTER_SIGN_CAFILE and
# STARTER_SIGN_TIMESTAMP_URL what it was signed with; then that file is the one checked.
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
unsigned=${1:?usage: signature_test.sh <unsigned starter.exe> <release_win_test.exe>}
win_test=${2:?usage: signature_test.sh <unsigned starter.exe> <release_win_test.exe>}
work=$(mktemp -d "${TMPDIR:-/tmp}/starter-signature.XXXXXX")
tsa_pid=""
trap '[ -n "$tsa_pid" ] && kill "$tsa_pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
say() { printf 'signature_test: %s\n' "$*"; }
check() { local what=$1; shift; if "$@"; then say "ok: $what"; else say "FAILED: $what"; failures=$((failures + 1)); fi; }

if [ -n "${STARTER_RELEASE_PROGRAM:-}" ]; then
  signed=$STARTER_RELEASE_PROGRAM
else
  read -r cert key < <("$top/tools/sign-release" --test-certificate "$work/cert")
  export STARTER_SIGN_CERT=$cert STARTER_SIGN_KEY=$key STARTER_SIGN_CAFILE=$cert
  unset STARTER_SIGN_TIMESTAMP_URL
  signed=$work/signed.exe
  "$top/tools/sign-release" "$unsigned" "$signed" || { say "FAILED: signing"; exit 1; }
fi
ca=${STARTER_SIGN_CAFILE:-/etc/ssl/certs/ca-certificates.crt}
verifies() { osslsigncode verify -CAfile "$ca" -in "$1" >"$work/verify.log" 2>&1; }

check "the signed file verifies" verifies "$signed"
check "with a SHA-256 digest" grep -q '^Message digest algorithm *: SHA256' "$work/verify.log"
check "over the unsigned program's bytes" test "$(stat -c %s "$signed")" -gt "$(stat -c %s "$unsigned")"

# Offsets worth a flip: a byte of the code, of the resources (the version texts), of the COFF
# header's time stamp field (which the build leaves at zero) and one in the middle of the
# signature block.
read -r code resources header signature < <(python3 - "$signed" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
pe = struct.unpack_from('<I', data, 0x3c)[0]
sections, optional_size = struct.unpack_from('<H', data, pe + 6)[0], struct.unpack_from('<H', data, pe + 20)[0]
optional = pe + 24
cert_offset, cert_size = struct.unpack_from('<II', data, optional + 96 + 4 * 8)
raw = {}
for i in range(sections):
    entry = optional + optional_size + 40 * i
    name = data[entry:entry + 8].rstrip(b'\0').decode()
    raw[name] = struct.unpack_from('<I', data, entry + 20)[0]
print(raw['.text'] + 0x200, raw['.rsrc'] + 0x40, pe + 8, cert_offset + cert_size // 2)
PY
)
for place in code resources header signature; do
  offset=${!place}
  python3 - "$signed" "$work/flipped-$place.exe" "$offset" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
data[int(sys.argv[3])] ^= 0x01
open(sys.argv[2], 'wb').write(data)
PY
  check "a flipped byte in the $place (offset $offset) fails verification" bash -c "! osslsigncode verify -CAfile '$ca' -in '$work/flipped-$place.exe' >/dev/null 2>&1"
done

if [ -n "${STARTER_SIGN_TIMESTAMP_URL:-}" ]; then
  say "skipped: signing again gives the same bytes (a time stamp differs from run to run)"
else
  "$top/tools/sign-release" "$unsigned" "$work/again.exe" >/dev/null
  check "signing the same file again gives the same bytes" cmp -s "$signed" "$work/again.exe"
fi

# An encrypted key, its pass phrase in a file: the same signature.
if [ -z "${STARTER_RELEASE_PROGRAM:-}" ]; then
  echo "pass phrase of the test key" >"$work/passphrase"
  openssl pkey -in "$STARTER_SIGN_KEY" -aes256 -passout "file:$work/passphrase" -out "$work/encrypted-key.pem"
  STARTER_SIGN_KEY=$work/encrypted-key.pem STARTER_SIGN_KEY_PASSFILE=$work/passphrase \
    "$top/tools/sign-release" "$unsigned" "$work/from-encrypted-key.exe" </dev/null >/dev/null
  check "an encrypted key with its pass-phrase file signs the same" cmp -s "$signed" "$work/from-encrypted-key.exe"
fi

# With a time-stamp server configured the signature carries an RFC 3161 time stamp: here a
# local server (tsa_server.py) with a throwaway time-stamping certificate of its own.
if [ -z "${STARTER_RELEASE_PROGRAM:-}" ]; then
  tsa=$work/tsa
  mkdir -p "$tsa"
  openssl req -x509 -newkey rsa:2048 -sha256 -days 30 -nodes -subj "/CN=Tarmelo Zabaweko test time stamps" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=critical,timeStamping" \
    -keyout "$tsa/key.pem" -out "$tsa/cert.pem" >/dev/null 2>&1
  echo 01 >"$tsa/serial"
  cat >"$tsa/tsa.cnf" <<CNF
[ tsa ]
default_tsa = local
[ local ]
serial = $tsa/serial
crypto_device = builtin
signer_cert = $tsa/cert.pem
signer_key = $tsa/key.pem
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
  coproc TSA { exec python3 "$top/tests/release/tsa_server.py" "$tsa/tsa.cnf"; }
  tsa_pid=$TSA_PID
  read -r port <&"${TSA[0]}"
  STARTER_SIGN_TIMESTAMP_URL=http://127.0.0.1:$port/ "$top/tools/sign-release" "$unsigned" "$work/stamped.exe" >/dev/null
  stamped_verifies() {
    osslsigncode verify -CAfile "$ca" -TSA-CAfile "$tsa/cert.pem" -in "$work/stamped.exe" >"$work/stamped.log" 2>&1 &&
      grep -qiE 'timestamp (time|verified|server signature)' "$work/stamped.log"
  }
  check "with a time-stamp server the signature carries a time stamp that verifies" stamped_verifies
  kill "$tsa_pid" 2>/dev/null
  wait "$tsa_pid" 2>/dev/null
fi

# Under Wine: the signed file's resources as the system reads them, and a whole install and
# uninstall (the win.release.* cases).
STARTER_RELEASE_PROGRAM=$signed wine "$win_test" >"$work/wine.log" 2>&1
status=$?
grep -E '^\[( +OK|  FAILED|  PASSED) ' "$work/wine.log" | sed 's/^/signature_test: wine: /'
check "the signed program installs, runs and uninstalls under Wine" test "$status" = 0
[ "$status" = 0 ] || tail -n 40 "$work/wine.log"

if [ "$failures" -gt 0 ]; then say "$failures check(s) failed"; exit 1; fi
say "every check passed"
