// The few POSIX file operations the publisher needs, with errors as text for its messages.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/unique_resource.h"
#include "publish/byte_sink.h"

// Owners of the POSIX handle kinds, as platform/handles.h has them for Windows. A close whose
// result matters (a written file) is done on release().
struct FdTraits {
    using Type = int;
    static Type Invalid() { return -1; }
    static bool IsValid(Type fd) { return fd >= 0; }
    static void Close(Type fd) { ::close(fd); }
};
using UniqueFd = UniqueResource<FdTraits>;

struct DirTraits {
    using Type = DIR*;
    static Type Invalid() { return nullptr; }
    static bool IsValid(Type dir) { return dir != nullptr; }
    static void Close(Type dir) { ::closedir(dir); }
};
using UniqueDir = UniqueResource<DirTraits>;

// The names of the entries of folder ("." and ".." left out), sorted by their bytes. False, with
// errno's text in error, when the folder cannot be read. The one folder listing of the publisher:
// the game folder's scan and the staging folder's clean-up both go through it.
bool ListFolder(const std::string& folder, std::vector<std::string>& names, std::string& error);

// A new file opened for writing with mode 0644 whatever the umask, since the mirrors' worker
// user must read it. Not copyable; closes on destruction.
class CFileSink : public CByteSink {
public:
    CFileSink() = default;
    CFileSink(const CFileSink&) = delete;
    CFileSink& operator=(const CFileSink&) = delete;

    // Creates path, which must not exist yet. False with error set otherwise.
    bool Create(const std::string& path, std::string& error);
    bool Write(const void* data, std::size_t size) override;
    // Flushes to stable storage first when sync is set. False (error set) when any write failed.
    bool Close(bool sync, std::string& error);
    std::uint64_t Size() const { return m_size; }

private:
    UniqueFd m_fd;
    int m_errno = 0;
    std::uint64_t m_size = 0;
};

// Calls consume with the file's bytes in order, in pieces of at most 1 MiB. False with error set
// when the file cannot be opened or read, or consume returns false.
bool ReadFileInPieces(const std::string& path, const std::function<bool(const unsigned char*, std::size_t)>& consume,
                      std::string& error);

// The whole file; false when it cannot be read (missing included).
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Creates the folders of path's folder part that are missing, with mode 0755.
bool MakeParentFolders(const std::string& path, std::string& error);

// "text" of errno as strerror gives it.
std::string ErrnoText(int error);
