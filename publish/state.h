// The publisher's memory between runs, kept beside the output as ".publish-state" (a dot-name,
// so the mirrors never serve it). Text, one record a line, the name last:
//
//   publish-state 1
//   serial <S>                         highest number handed out so far
//   n <N> <content> <input> <name>      a published "file:" line: its number, the SHA-256 of the
//                                       bytes a player ends up with, and of what it was made of
//                                       (a pack: its entry list; a file: its content)
//   s <sha256> <size> <mtime> <ctime> <device> <inode> <name>
//                                       a game file hashed before, and its stamp at that time
//   g <name>                            a name published once and gone: a "delete absolete:" line
//   o <size> <mtime> <inode> <name>     a file this publisher put on the mirrors
//   m <name>                            a manifest this publisher put on the mirrors
//
// Names are CP1250 bytes without blanks, so a line splits at its first fields' blanks.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "publish/source_tree.h"

struct NumberRecord {
    std::uint32_t number = 0;
    std::string content;  // SHA-256, hex
    std::string input;    // SHA-256, hex
};

struct HashRecord {
    std::string sha256;
    FileStamp stamp;
};

struct OutputRecord {
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t inode = 0;
};

struct PublishState {
    std::uint32_t serial = 0;
    std::map<std::string, NumberRecord> numbers;
    std::map<std::string, HashRecord> hashes;
    std::set<std::string> gone;
    std::map<std::string, OutputRecord> outputs;
    std::set<std::string> manifests;
};

std::string FormatState(const PublishState& state);

// Parses FormatState's text. False, with error naming the line, for anything else: a state the
// publisher cannot read is never taken for an empty one, which would restart the numbering.
bool ParseState(const std::string& text, PublishState& state, std::string& error);
