// Names travel to the players in code page 1250: the manifest is CP1250 text and the client
// appends those bytes to its folder and to the mirrors' base URL. Names on the publishing
// machine's disk are UTF-8.
#pragma once

#include <string>
#include <string_view>

// Converts a UTF-8 name to CP1250. False when utf8 is not valid UTF-8 or holds a character
// CP1250 cannot carry; problem then describes the first such character ("U+0434 ...").
bool Utf8ToCp1250(std::string_view utf8, std::string& cp1250, std::string& problem);

// The name with every letter folded to lower case the way Windows compares file names, so two
// names that give the same fold are one file on a player's disk (ASCII and CP1250 letters).
std::string FoldCp1250Case(std::string_view cp1250);
