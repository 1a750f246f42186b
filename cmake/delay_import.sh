#!/bin/sh
# Makes a delay-load import library for one system DLL from MinGW's ordinary import library.
#   delay_import.sh <nm> <dlltool> <import library> <DLL name> <output folder> <stem>
# Writes <stem>.def (every stdcall export of the import library), lib<stem>_delay.a (dlltool
# --output-delaylib) and <stem>_delay.ld, a linker script that names every thunk of that library
# as undefined. The script is needed because ld drops a "jmp *__imp_X" thunk of an import
# library when nothing calls the thunk by name, and code compiled against dllimport
# declarations calls through __imp_X only: the delay slot would then point at nothing. Naming
# the thunks also pulls them in before any ordinary import library on the link line is searched,
# so the position of the files on that line does not matter.
set -eu
nm=$1 dlltool=$2 implib=$3 dll=$4 out=$5 stem=$6
mkdir -p "$out"
names=$("$nm" "$implib" | sed -n 's/^.* I __imp__\(.*@[0-9][0-9]*\)$/\1/p' | LC_ALL=C sort -u)
{ echo "LIBRARY $dll"; echo "EXPORTS"; echo "$names"; } >"$out/$stem.def"
# Run from the output folder with names relative to it: dlltool names its symbols after the
# library's path, which would otherwise put the build folder into the program.
(cd "$out" && "$dlltool" --kill-at --temp-prefix "$stem" --input-def "$stem.def" --dllname "$dll" \
  --output-delaylib "lib${stem}_delay.a")
{ echo "/* Every delay-load thunk of $dll, so that ld keeps them (see cmake/delay_import.sh). */"
  echo "$names" | sed 's/^\(.*\)$/EXTERN("_\1")/'; } >"$out/${stem}_delay.ld"
