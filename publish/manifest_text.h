// The manifests as text: what the publisher writes, and what it reads back from a previous
// publication whose state file was lost.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct ManifestLine {
  enum Kind { Delete, File, Unpack, Include } kind;
  std::string name;
  std::uint32_t number = 0;  // File only
  std::string comment = {};  // written after the line as " # " + comment when not empty
};

// The manifest's bytes: a comment naming the file, then the lines in the order given, each
// ended by "\n" (the client reads the manifest in text mode and drops any "\r"). Names are
// CP1250 and already checked.
// prologue, when given, comes before everything else (lines ending in "\n").
std::string ManifestText(const std::string& fileName, const std::vector<ManifestLine>& lines,
                         const std::string& prologue = std::string());

// The lines of a manifest as the client reads them: leading white space, everything from the
// first "#" and trailing white space removed, then matched as "file: %u %s",
// "include common: %s", "delete absolete: %s" and "unpack: %s". Other lines are skipped.
std::vector<ManifestLine> ReadManifestLines(const std::string& text);
