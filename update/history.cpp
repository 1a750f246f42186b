#include "update/history.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/unique_resource.h"
#include "update/manifest_directive.h"
#include "update/manifest_reader.h"

namespace {

// Every line that is not empty once normalised is kept, whatever it says: a history may carry
// lines this release does not write (hand-edited ones, those of another release), and a rewrite
// gives them back as they were. Only a line that cannot be held is dropped, so a file that is not
// a history at all (a damaged disk, a file put there by mistake) costs neither unbounded memory
// nor time; the files it may have named are fetched again.
void AppendEntry(BoundedLine& line, std::vector<std::string>& entries) {
    if (!line.TooLong()) {
        std::string& text = line.Text();
        PrepareManifestLine(text);
        if (!text.empty()) entries.push_back(text);
    }
    line.Clear();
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

    BoundedLine line;
    char chunk[4096];
    std::size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        const char* next = chunk;
        const char* end = chunk + count;
        while (const void* found = std::memchr(next, '\n', static_cast<std::size_t>(end - next))) {
            const char* lineEnd = static_cast<const char*>(found);
            line.Append(next, static_cast<std::size_t>(lineEnd - next));
            AppendEntry(line, entries);
            next = lineEnd + 1;
        }
        line.Append(next, static_cast<std::size_t>(end - next));
    }
    if (std::ferror(file.get())) return false;
    AppendEntry(line, entries);  // a last line without a line break
    return true;
}
