// The rule by which a one-line text file is read, over bytes already read in text mode.
#pragma once

#include <string>
#include <string_view>

// With limit 0 or less: the first line without its "\n". With a positive limit: the first line
// cut to at most limit - 1 characters, its "\n" kept when it fits (the fgets rule, which the
// version file relies on).
std::string TakeFirstLine(std::string_view text, int limit);
