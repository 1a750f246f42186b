/*
 * Defines the manifest language's white space and strips each line to its content, dropping
 * leading blanks, any "#" comment and then the blanks the cut leaves behind.
 */
#include "update/manifest_line.h"

bool IsManifestWhiteSpace(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
            return true;
        default:
            return false;
    }
}

void NormaliseManifestLine(std::string& line) {
    std::size_t begin = 0;
    while (begin < line.size() && IsManifestWhiteSpace(line[begin])) ++begin;
    line.erase(0, begin);

    const std::size_t comment = line.find('#');
    if (comment != std::string::npos) line.erase(comment);

    // Trimming runs after the comment cut, so "file: 1 x  # note" ends at "x" rather than keeping
    // the blanks before "#".
    std::size_t end = line.size();
    while (end > 0 && IsManifestWhiteSpace(line[end - 1])) --end;
    line.erase(end);
}
