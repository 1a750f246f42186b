// Which relative names from the servers (manifest lines, pack entries) may become local files.
#pragma once

#include <cstddef>
#include <string_view>

// True when name is a relative path that stays inside the folder it is appended to: not empty,
// no drive, stream or other ":" use, not absolute, no "." or ".." step, no device name (CON, NUL,
// COM1 ...), no control characters, and folderLength + name length within 259 characters.
bool IsSafeRelativeName(std::string_view name, std::size_t folderLength);
