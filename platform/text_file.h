// One-line text files such as the install markers and the version file.
#pragma once

#include <string>

// Reads the first line of the file in text mode ("\r\n" arrives as "\n"), leaving it open to
// other readers and writers. limit <= 0: out = the line without its line end; limit > 0: out =
// at most limit - 1 characters of it, a line end that fits kept. True also for an empty file;
// false (out unchanged) when it cannot be opened or the path is longer than kLongestPath.
bool ReadTextFile(const std::string& path, std::string& out, int limit);

// Creates or truncates the file and writes the text in text mode (each "\n" becomes "\r\n").
// False when it cannot be opened, the write fails or the path is longer than kLongestPath.
bool WriteTextFile(const std::string& path, const std::string& text);
