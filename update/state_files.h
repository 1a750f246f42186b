// Names of the files the update engine keeps in a game set's folder, and the installed
// starter's version. Pure file-name work and one small read; no Windows calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The four files of one manifest, M = manifest name + ".cfg", each a full path in the
// destination folder.
struct ManifestFiles {
    std::string local;        // M: the manifest last processed completely
    std::string fetched;      // M + ".new": the copy fetched at the start of a pass
    std::string history;      // M + ".his": the processed "file:" lines
    std::string historyTemp;  // M + ".his.tmp": the new history before it replaces the old one
};

// destFolder ends in a separator.
ManifestFiles GetManifestFiles(const std::string& destFolder, const std::string& manifestName);

// Relative names of the starter's files: starter + "/" + starter + ".ver" (the installed
// version) and + ".nv" (the new version, fetched when the published number differs).
std::string StarterVersionName(const std::string& starter);
std::string StarterNewVersionName(const std::string& starter);

// The leading decimal number of text by the C runtime's atoi rule (leading white space, an
// optional sign, digits; out-of-range values saturate at INT_MAX / INT_MIN), as the 32-bit value
// the manifest's "%u" numbers are compared with. 0 when text does not start with a number.
std::uint32_t ParseStarterVersion(std::string_view text);

// ParseStarterVersion of the first line of destFolder + StarterVersionName(starter); 0 when that
// file is missing, unreadable or empty. Any thread.
std::uint32_t ReadStarterVersion(const std::string& destFolder, const std::string& starter);
