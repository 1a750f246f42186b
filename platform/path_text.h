// Path texts as the program handles them: 8-bit Windows paths in which "/" and "\" are both
// separators. Pure text work, no file system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Platform calls fill 260-character buffers (MAX_PATH), so no path here is longer than this;
// longer ones are refused by the operations that touch the file system.
inline constexpr std::size_t kLongestPath = 259;

// True for "/" and "\".
bool IsPathSeparator(char c);

// True when the text is not empty and its last character is a separator.
bool EndsWithSeparator(std::string_view path);

// Position of the last "/" or "\", or std::string_view::npos when there is none.
std::size_t FindLastSeparator(std::string_view path);

// Cuts the text back to its parent folder, keeping the separator: "C:\a\b\" and "C:\a\b" both
// become "C:\a\"; a text without separators becomes empty, an empty one stays empty.
void CutLastPathPart(std::string& path);

// Everything up to and including the last separator; empty when there is none.
std::string RemoveNamePart(std::string_view path);

// The last part of the path without its extension (from the last "." of that part on):
// "C:\x\rudedav-e.exe" gives "rudedav-e".
std::string FileStem(std::string_view path);
