// The manifests as text: what the publisher writes, and what it reads back from a previous
// publication whose state file was lost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line the publisher writes. (The client's ManifestLine, update/manifest_directive.h, is what
// a line says when read.)
struct PublishedLine {
    enum class Kind { Delete, File, Unpack, Include } kind;
    std::string name;
    std::uint32_t number = 0;  // File only
    std::string comment = {};  // written after the line as " # " + comment when not empty
};

// The manifest's bytes: a comment naming the file, then the lines in the order given, each
// ended by "\n" (the client reads the manifest in text mode and drops any "\r"). Names are
// CP1250 and already checked.
// prologue, when given, comes before everything else (lines ending in "\n").
std::string ManifestText(const std::string& fileName, const std::vector<PublishedLine>& lines,
                         const std::string& prologue = std::string());

// The "file:", "include common:", "delete absolete:" and "unpack:" lines of a manifest, read
// with the client's own line rules (PrepareManifestLine, ParseManifestLine), so the publisher
// sees the numbers and names the players' clients saw. Other lines are skipped; comments are not
// kept.
std::vector<PublishedLine> ReadManifestLines(const std::string& text);
