#!/usr/bin/env bash
# Builds the signed publication the Windows tests of signed updates serve, with the native
# publisher: two key pairs, a game set with a file, an include, a pack and the sample client,
# the launcher, and the variants a test cannot sign itself (the signature of the other key, a
# signed manifest with a line that has no digest, one without the launcher line).
# Usage: make_signed_fixture.sh <publish> <sample client exe> <output folder>
set -euo pipefail
publish=$1 client=$2 out=$3
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cd "$out.tmp"
"$publish" keygen key.pem key.pub
"$publish" keygen other.pem other.pub
mkdir -p game/data game/sub game/grafika game/wejscie
printf 'alpha\n' >game/data/a.txt
printf 'bravo\n' >game/sub/b.txt
printf 'obraz\n' >game/grafika/tlo.txt
cp "$client" game/wejscie/wejscie.exe
printf 'MZ the launcher as the portal serves it\n' >launcher.exe
"$publish" -q --no-progress --sign-key key.pem --launcher launcher.exe --include sub --pack grafika game mirror
# The same manifest under the other key's signature.
mkdir -p other
cp mirror/wejscie-g.cfg other/wejscie-g.cfg
"$publish" sign other.pem other/wejscie-g.cfg
# A signed manifest with one "file:" line that carries no digest.
mkdir -p nodigest
{ cat mirror/wejscie-g.cfg; printf 'file: 9 data/a.txt\n'; } >nodigest/wejscie-g.cfg
"$publish" sign key.pem nodigest/wejscie-g.cfg
# A signed manifest that names no launcher (published without --launcher).
mkdir -p nolauncher
grep -v '^# launcher ' mirror/wejscie-g.cfg >nolauncher/wejscie-g.cfg
"$publish" sign key.pem nolauncher/wejscie-g.cfg
rm -rf game
cd ..
rm -rf "$out"
mv "$out.tmp" "$out"
