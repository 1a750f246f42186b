#!/bin/sh
# starter.exe may import statically only DLLs that Windows maps from its KnownDLLs list
# (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs). The loader resolves static
# imports before any of the program's code runs; a DLL that is not a KnownDLL is then looked for
# in the program's own folder first, which for the installer is the user's Downloads folder.
#   static_imports.sh <objdump> <starter.exe>
set -eu
objdump=$1 exe=$2

# Each of these is in the KnownDLLs list of Windows 7 and of every later Windows, so it always
# comes from the system's mapped section, never from a folder search:
#   kernel32, user32, gdi32, advapi32 - the core of the Win32 API;
#   shell32, shlwapi, ole32           - the shell and COM (shlwapi is a KnownDLL from Windows 7);
#   msvcrt                            - the C runtime MinGW programs use;
#   ws2_32                            - Winsock, should the fetcher ever need it directly.
# Not here, and delay-loaded from the system folder instead (app/CMakeLists.txt): wininet (not
# a KnownDLL on current Windows), comctl32 (version 6 comes from the side-by-side store
# through the manifest, but it is not a KnownDLL, so it is not imported statically either);
# bcrypt is loaded at run time from the system folder.
accepted="kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll shlwapi.dll ole32.dll msvcrt.dll ws2_32.dll"

imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$imports" ] || { echo "no import table read from $exe" >&2; exit 1; }
status=0
for dll in $imports; do
  case " $accepted " in
    *" $dll "*) echo "static import $dll: KnownDLL" ;;
    *) echo "static import $dll: NOT a KnownDLL; load it after start-up restricts the DLL search" >&2; status=1 ;;
  esac
done
# The delay-loaded ones must really be there, or the check above proves nothing about them.
for dll in wininet comctl32; do
  if ! strings -a "$exe" | grep -qix "$dll.dll"; then
    echo "$dll.dll is named nowhere in $exe: neither imported nor delay-loaded" >&2; status=1
  fi
done
exit $status
