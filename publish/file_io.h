// The few POSIX file operations the publisher needs, with errors as text for its messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "publish/byte_sink.h"

// A new file opened for writing with mode 0644 whatever the umask, since the mirrors' worker
// user must read it. Not copyable; closes on destruction.
class CFileSink : public CByteSink {
 public:
  CFileSink() = default;
  ~CFileSink() override;
  CFileSink(const CFileSink&) = delete;
  CFileSink& operator=(const CFileSink&) = delete;

  // Creates path, which must not exist yet. False with error set otherwise.
  bool Create(const std::string& path, std::string& error);
  bool Write(const void* data, std::size_t size) override;
  // Flushes to stable storage first when sync is set. False (error set) when any write failed.
  bool Close(bool sync, std::string& error);
  std::uint64_t Size() const { return m_size; }

 private:
  int m_fd = -1;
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
