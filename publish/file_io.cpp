/*
 * Thin wrappers over POSIX open, read, write, fsync, readdir and mkdir that turn failures into
 * text built from errno for the publisher's messages. Handles are held in UniqueFd and UniqueDir,
 * so every early return closes them. CFileSink is used in the order Create, any number of Write
 * calls, then Close. Write keeps the first errno instead of reporting it at once, and Close turns
 * it into the error text, so a caller may check only Close. ReadWholeFile is ReadFileInPieces with
 * a consumer that appends.
 */
#include "publish/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

std::string ErrnoText(int error) {
    return std::strerror(error);
}

bool ListFolder(const std::string& folder, std::vector<std::string>& names, std::string& error) {
    names.clear();
    const UniqueDir dir(::opendir(folder.c_str()));
    if (!dir) {
        error = "cannot be read: " + ErrnoText(errno);
        return false;
    }
    // readdir gives entries in no fixed order, and the sort below makes the listing the same from
    // run to run.
    while (const dirent* entry = ::readdir(dir.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end());
    return true;
}

bool CFileSink::Create(const std::string& path, std::string& error) {
    // O_EXCL makes Create fail when path already exists, so a leftover file is never overwritten.
    // The mode given to open is cut by the umask, so fchmod then sets exactly 0644.
    m_fd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!m_fd || ::fchmod(m_fd.get(), 0644) != 0) {
        error = path + ": cannot be created: " + ErrnoText(errno);
        return false;
    }
    return true;
}

bool CFileSink::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    // A short write moves the pointer on and loops, and EINTR retries. Any other failure is kept
    // in m_errno, which stops this Write and every later one until Close reports it. m_size counts
    // only the bytes actually written.
    while (size > 0 && m_errno == 0) {
        const ssize_t written = ::write(m_fd.get(), bytes, size);
        if (written < 0) {
            if (errno != EINTR) m_errno = errno;
            continue;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        m_size += static_cast<std::uint64_t>(written);
    }
    return m_errno == 0;
}

bool CFileSink::Close(bool sync, std::string& error) {
    // The fsync is skipped once a write has failed. The close still runs, and its errno is kept
    // only when nothing failed earlier, so the first error is the one reported. release() hands
    // the descriptor out, so UniqueFd does not close it a second time.
    if (m_errno == 0 && sync && ::fsync(m_fd.get()) != 0) m_errno = errno;
    if (::close(m_fd.release()) != 0 && m_errno == 0) m_errno = errno;
    if (m_errno != 0) error = "cannot be written: " + ErrnoText(m_errno);
    return m_errno == 0;
}

bool ReadFileInPieces(const std::string& path, const std::function<bool(const unsigned char*, std::size_t)>& consume,
                      std::string& error) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        error = "cannot be read: " + ErrnoText(errno);
        return false;
    }
    constexpr std::size_t kPiece = 1 << 20;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kPiece]);
    bool ok = true;
    while (ok) {
        const ssize_t got = ::read(fd.get(), buffer.get(), kPiece);
        // An interrupted read is retried. A consumer that returns false stops the loop without
        // setting error, so the message is left to the consumer.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "cannot be read: " + ErrnoText(errno);
            ok = false;
        } else if (got == 0) {
            break;
        } else if (!consume(buffer.get(), static_cast<std::size_t>(got))) {
            ok = false;
        }
    }
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::string error;
    return ReadFileInPieces(
        path,
        [&](const unsigned char* data, std::size_t size) {
            bytes.append(reinterpret_cast<const char*>(data), size);
            return true;
        },
        error);
}

bool MakeParentFolders(const std::string& path, std::string& error) {
    // Each '/' after the first character ends one folder prefix, so for "a/b/c.txt" the folders
    // "a" and then "a/b" are made in that order. The search starts at 1, so a leading '/' does not
    // give an empty name. The last part, the file itself, is never made.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0755) == 0) {
            ::chmod(folder.c_str(), 0755);  // the umask may have taken bits the mirrors need
            continue;
        }
        struct stat info;
        // An existing entry is accepted only when it is a folder. An existing file is reported as
        // ENOTDIR, since the text for EEXIST would not say what is wrong.
        if (errno != EEXIST || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            error = folder + ": cannot be made a folder: " + ErrnoText(errno == EEXIST ? ENOTDIR : errno);
            return false;
        }
    }
    return true;
}
