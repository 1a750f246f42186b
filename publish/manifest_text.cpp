/*
 * Converts between PublishedLine records and manifest text. ManifestText writes a header comment
 * and then one line per record. ReadManifestLines parses text back using the client's own line
 * preparation and parser, and keeps only the four directives the publisher writes. The header, the
 * prologue and the trailing comments are not read back.
 */
#include "publish/manifest_text.h"

#include "update/manifest_directive.h"

std::string ManifestText(const std::string& fileName, const std::vector<PublishedLine>& lines,
                         const std::string& prologue) {
    // The prologue is prepended unchanged, so it must already end in a newline for the header
    // comment to start a line of its own.
    std::string text =
        prologue + "# " + fileName + ": written by publish; edits here are lost at the next publication\n";
    for (const PublishedLine& line : lines) {
        switch (line.kind) {
        case PublishedLine::Kind::Delete:
            text += "delete absolete: " + line.name;
            break;
        case PublishedLine::Kind::File:
            text += "file: " + std::to_string(line.number) + " " + line.name;
            break;
        case PublishedLine::Kind::Unpack:
            text += "unpack: " + line.name;
            break;
        case PublishedLine::Kind::Include:
            text += "include common: " + line.name;
            break;
        }
        // For example, a File line with number 7, name a.exe and comment "size=3" becomes "file: 7
        // a.exe # size=3".
        if (!line.comment.empty()) text += " # " + line.comment;
        text += "\n";
    }
    return text;
}

std::vector<PublishedLine> ReadManifestLines(const std::string& text) {
    std::vector<PublishedLine> lines;
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(begin, end - begin);
        // A last line without "\n" is still read, and begin then passes text.size(), which ends
        // the loop.
        begin = end + 1;
        PrepareManifestLine(line);
        const ManifestLine parsed = ParseManifestLine(line);
        const std::string name(parsed.name);
        switch (parsed.directive) {
        case ManifestDirective::File:
            lines.push_back({PublishedLine::Kind::File, name, parsed.number});
            break;
        case ManifestDirective::IncludeCommon:
            lines.push_back({PublishedLine::Kind::Include, name});
            break;
        case ManifestDirective::DeleteObsolete:
            lines.push_back({PublishedLine::Kind::Delete, name});
            break;
        case ManifestDirective::Unpack:
            lines.push_back({PublishedLine::Kind::Unpack, name});
            break;
        // Other directives, blank lines and comment lines are dropped.
        default:
            break;
        }
    }
    return lines;
}
