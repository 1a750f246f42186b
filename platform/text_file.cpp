#include "platform/text_file.h"

#include <share.h>

#include <cstdio>
#include <cstring>

#include "platform/first_line.h"
#include "platform/path_text.h"
#include "platform/unique_resource.h"

bool ReadTextFile(const std::string& path, std::string& out, int limit) {
    if (path.size() > kLongestPath) return false;
    UniqueFile file(_fsopen(path.c_str(), "rt", _SH_DENYNO));
    if (!file) return false;

    // Only the first line matters: stop at the first chunk that holds a line end.
    std::string text;
    char chunk[512];
    std::size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        text.append(chunk, count);
        if (std::memchr(chunk, '\n', count)) break;
    }
    out = TakeFirstLine(text, limit);
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    if (path.size() > kLongestPath) return false;
    UniqueFile file(std::fopen(path.c_str(), "wt"));
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    // Buffered bytes reach the disk in fclose, so its result is part of the write.
    return std::fclose(file.release()) == 0 && written;
}
