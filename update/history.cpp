#include "update/history.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/unique_resource.h"
#include "update/manifest_directive.h"
#include "update/manifest_reader.h"

namespace {

// Keeps the lines a pass can have recorded: "file:" lines, the only kind ever written here. A
// history that is partly or wholly something else (a damaged disk, a file put there by mistake)
// then costs neither memory nor time on every start, and the next rewrite leaves it clean.
void AppendEntry(std::string& line, bool tooLong, std::vector<std::string>& entries) {
    if (!tooLong) {
        NormaliseManifestLine(line);
        if (!line.empty() && ParseManifestLine(line).directive == ManifestDirective::File) entries.push_back(line);
    }
    line.clear();
}

// Adds [begin, end) to the line being read unless that makes it too long to be kept.
void Gather(std::string& line, bool& tooLong, const char* begin, const char* end) {
    if (tooLong) return;
    if (line.size() + static_cast<std::size_t>(end - begin) > kLongestTextLine) {
        tooLong = true;
        std::string().swap(line);
        return;
    }
    line.append(begin, end);
}

}  // namespace

bool LoadHistory(const std::string& path, std::vector<std::string>& entries) {
    // Text mode: on Windows "\r\n" arrives as "\n"; elsewhere the "\r" is white space to the
    // normalisation, so the same file gives the same entries everywhere.
    errno = 0;
    UniqueFile file(std::fopen(path.c_str(), "r"));
    // Only a file that is not there is a first run; one that is there but cannot be read must not
    // pass for an empty history, or every file of the game set would be fetched again.
    if (!file) return errno == ENOENT;

    std::string line;
    bool tooLong = false;  // the line being read is past kLongestTextLine: it is skipped
    char chunk[4096];
    std::size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        const char* next = chunk;
        const char* end = chunk + count;
        while (const void* found = std::memchr(next, '\n', static_cast<std::size_t>(end - next))) {
            const char* lineEnd = static_cast<const char*>(found);
            Gather(line, tooLong, next, lineEnd);
            AppendEntry(line, tooLong, entries);
            tooLong = false;
            next = lineEnd + 1;
        }
        Gather(line, tooLong, next, end);
    }
    if (std::ferror(file.get())) return false;
    AppendEntry(line, tooLong, entries);  // a last line without a line break
    return true;
}
