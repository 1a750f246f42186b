// The game-files folder as the publisher reads it: every regular file below it, with the name
// players' clients will know it by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the publisher remembers of a file to tell, without reading it, that it has not changed
// since its bytes were last hashed: the file system changes ctime on every write, and nobody can
// set it back.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileStamp& other) const {
        return size == other.size && mtimeNs == other.mtimeNs && ctimeNs == other.ctimeNs && device == other.device &&
               inode == other.inode;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

struct SourceFile {
    std::string path;      // on disk: the game folder + "/" + relative
    std::string relative;  // relative UTF-8 name with "/" between folders, as shown in messages
    std::string name;      // the same name in CP1250: what manifests, packs and the mirrors carry
    FileStamp stamp;
};

// Lists every regular file below gameFolder (symbolic links followed), sorted by CP1250 name.
// Each file or folder that cannot be published is described in problems as
// "<relative name>: <why>" and left out: unreadable folders, things that are neither files nor
// folders, names that are not UTF-8 or have no CP1250 form, names NameProblem refuses.
std::vector<SourceFile> ScanGameFolder(const std::string& gameFolder, std::vector<std::string>& problems);

// stat() of path as a FileStamp; false (errno set) when it cannot be read.
bool StampOf(const std::string& path, FileStamp& stamp);
