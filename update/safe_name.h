// Which relative names from the servers (manifest lines, pack entries) may become local files.
#pragma once

#include <cstddef>
#include <string_view>

// True when name is a relative file path that stays inside the folder it is appended to and
// names the same file on every Windows: not empty; not absolute ("/x", "\x"); not a folder
// ("x/"); no ":" (drive or stream); no "." or ".." step; no device name (CON, PRN, AUX, NUL,
// COM0-9, LPT0-9, CONIN$, CONOUT$, CLOCK$; any case, also with an extension) as a step; no control
// character nor any of < > " | ? *; no step ending in "." or " " (Windows drops those, so two
// names would meet); and folderLength + the name's length within 259 characters. "/" and "\"
// both separate steps.
bool IsSafeRelativeName(std::string_view name, std::size_t folderLength);

// True when Windows opens a device, not a file, for this one path step in any folder: CON, PRN,
// AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM0-9 and LPT0-9 (also with a superscript digit), in any
// case, whatever follows the first "." and with blanks before it ("nul.txt", "con .log").
bool IsWindowsDeviceName(std::string_view step);
