// Which relative names from the servers (manifest lines, pack entries) may become local files.
#pragma once

#include <cstddef>
#include <string_view>

// True when name is a relative file path that stays inside the folder it is appended to and
// names the same file on every Windows: not empty; not absolute ("/x", "\x"); not a folder
// ("x/"); no ":" (drive or stream); no "." or ".." step; no device name (CON, PRN, AUX, NUL,
// COM0-9, LPT0-9, CONIN$, CONOUT$; any case, also with an extension) as a step; no control
// character nor any of < > " | ? *; no step ending in "." or " " (Windows drops those, so two
// names would meet); and folderLength + the name's length within 259 characters. "/" and "\"
// both separate steps.
bool IsSafeRelativeName(std::string_view name, std::size_t folderLength);
