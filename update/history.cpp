#include "update/history.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/unique_resource.h"

namespace {

void AppendEntry(std::string& line, std::vector<std::string>& entries) {
    NormaliseManifestLine(line);
    if (!line.empty()) entries.push_back(line);
    line.clear();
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
    char chunk[4096];
    std::size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        const char* next = chunk;
        const char* end = chunk + count;
        while (const void* found = std::memchr(next, '\n', static_cast<std::size_t>(end - next))) {
            const char* lineEnd = static_cast<const char*>(found);
            line.append(next, lineEnd);
            AppendEntry(line, entries);
            next = lineEnd + 1;
        }
        line.append(next, end);
    }
    if (std::ferror(file.get())) return false;
    AppendEntry(line, entries);  // a last line without a line break
    return true;
}
