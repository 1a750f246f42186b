// Reading one text value from the registry. The system writes none here.
#pragma once

#include <windows.h>

#include <string>

// Where the Program Files folder is read from (under HKEY_LOCAL_MACHINE).
inline constexpr char kProgramFilesKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
inline constexpr char kProgramFilesValue[] = "ProgramFilesDir";

// True and out = the value's text (up to its first zero byte; its type is not examined), or
// false and out unchanged when the key or value is missing or the value exceeds 260 bytes.
// The key is opened for query only. Any thread.
bool ReadRegistryText(HKEY root, const std::string& keyPath, const std::string& valueName, std::string& out);
