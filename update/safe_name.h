// Which relative names from the servers (manifest lines, pack entries) may become local files.
#pragma once

#include <cstddef>
#include <string_view>

// The ANSI code page to judge device names in when it is not the running process's own (the
// publisher does not know its players'): a name counts as a device if it is one in any code page.
inline constexpr unsigned kAnyAnsiCodePage = 0;

// True when name is a relative file path that stays inside the folder it is appended to and
// names one file there: not empty; no two separators at its start (UNC "\\server", device paths
// "\\.\", "\\?\"); not a folder ("x/", "x/."); no ":" (drive or stream); no ".." step, nor one
// that Windows turns into ".." or into another name by dropping trailing dots and blanks (".. ",
// "...", "a."); no device name (IsWindowsDeviceName in ansiCodePage) as a step; no control
// character nor any of < > " | ? *; and folderLength + the name's length within 259 characters.
// "/" and "\" both separate steps. A single leading separator and "." steps are accepted: the
// folder is put in front, and Windows reads "G\/a" and "G\./a" as "G\a".
bool IsSafeRelativeName(std::string_view name, std::size_t folderLength, unsigned ansiCodePage);

// True when Windows opens a device, not a file, for this one path step in any folder: CON, PRN,
// AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM0-9 and LPT0-9, and COM/LPT with a superscript 1, 2 or 3
// as that code page writes it (bytes B9, B2, B3 in 1252 and its Latin-1 kin; none in 1250, where
// those bytes are the letters ą, ˛, ł), in any case, whatever follows the first "." and with
// blanks before it ("nul.txt", "con .log"). ansiCodePage is the process's ANSI code page (GetACP),
// or kAnyAnsiCodePage.
bool IsWindowsDeviceName(std::string_view step, unsigned ansiCodePage);
