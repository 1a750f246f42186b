// Which relative names (CP1250, "/" between folders) the publisher may put on the mirrors and into
// a manifest. Stricter than what the client accepts: a name is refused here when any player's
// client would misread it, refuse it or store it under another name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A path on a player's disk holds at most this many characters (the client's 260-byte buffers).
inline constexpr std::size_t kLongestClientPath = 259;

// Length of the install root the publisher assumes when it checks path lengths:
// "C:\Program Files (x86)\Tarmelo Zabaweko\Bazaro\", the default install root as the 32-bit
// client sees it on 64-bit Windows.
inline constexpr std::size_t kDefaultRootLength = 47;

// Why name cannot be published (a sentence fragment such as `holds "#", which starts a comment
// in the manifest`), or empty when it can. Checks characters and steps only, not lengths.
std::string NameProblem(std::string_view name);
